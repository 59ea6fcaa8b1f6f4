#pragma once
// The MFC subset the modules are written against: one include, as with MFC.

#include "afx_object.h"
#include "afx_string.h"
#include "afx_file.h"
#include "afx_message.h"
#include "afx_coll.h"
#include "afx_archive.h"
#include "afx_dialog.h"
#include "afx_module.h"
