#pragma once
// Classes of old documents that this library no longer reads or writes: their
// class records let a loader recognise and refuse them.

#include "afx.h"
#include "kvosmm_api.h"

class KVOSMM_API moBend_c : public CObject {
    DECLARE_SERIAL(moBend_c)
};

class KVOSMM_API moUnBendData_c : public CObject {
    DECLARE_SERIAL(moUnBendData_c)
};

class KVOSMM_API moUnbend_c : public CObject {
    DECLARE_SERIAL(moUnbend_c)
};
