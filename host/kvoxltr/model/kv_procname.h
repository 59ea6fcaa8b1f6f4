#pragma once
// The framework's name of a file being transferred.

#include "kvoxltr_model_api.h"

#include "bl_string.h"
#include "fh_object.h"

class KVOXLTR_MODEL_API KV_ProcName : public FH_Object {
public:
    KV_ProcName() = default;
    explicit KV_ProcName(BL_String text) : name_(std::move(text)) {}
    FH_CatDesc name() const override;
    // The path as given.
    const BL_String& text() const { return name_; }

private:
    BL_String name_{""};
};
