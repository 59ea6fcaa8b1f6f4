#pragma once
// Classes of old documents that this library no longer reads or writes: their
// class records let a loader recognise and refuse them.

#include "afx.h"
#include "kvosmm_api.h"

// Storing or loading one is refused (message 20010).
class KVOSMM_API moBend_c : public CObject {
    DECLARE_SERIAL(moBend_c)
public:
    void Serialize(CArchive& ar) override;
};

class KVOSMM_API moUnBendData_c : public CObject {
    DECLARE_SERIAL(moUnBendData_c)
public:
    void Serialize(CArchive& ar) override;
};

class KVOSMM_API moUnbend_c : public CObject {
    DECLARE_SERIAL(moUnbend_c)
public:
    void Serialize(CArchive& ar) override;
};
