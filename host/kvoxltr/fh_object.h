#pragma once
// Records of the framework: catalogue descriptors, objects, attachments.

#include "kvoxltr_api.h"
#include "bl_containers.h"

#include <memory>

class BL_OStream;

// The names of a class of records: long name (the Part 21 keyword), short name
// and an alternate name; the primary index selects the name written.
class KVOXLTR_API FH_CatDesc {
public:
    FH_CatDesc(const char* long_name, const char* short_name = nullptr, const char* alternate = nullptr)
        : long_(long_name), short_(short_name), alternate_(alternate)
    {
    }
    // 0 the long name, 1 the short name, any other index the alternate name;
    // a name the descriptor lacks gives the long name.
    const char* name(int index) const;
    const char* primary_name() const { return name(primary_); }
    int primary_index() const { return primary_; }
    void set_primary_index(int index) { primary_ = index; }
    // Nonzero when the text is one of the descriptor's names.
    int match(const char* text) const;
    const char* long_name() const { return long_; }
    const char* short_name() const { return short_; }
    const char* alternate_name() const { return alternate_; }

private:
    const char* long_;
    const char* short_;
    const char* alternate_;
    int primary_ = 0;
};

class KVOXLTR_API FH_Object {
public:
    virtual ~FH_Object() = default;
    virtual FH_CatDesc name() const;
    virtual int sanity() const { return 1; }
    virtual void debug(BL_OStream& out) const;
};

// Key of an attachment, made from a descriptor (equal long names, equal keys).
class KVOXLTR_API FH_Marker {
public:
    explicit FH_Marker(const FH_CatDesc& desc) : key_(desc.long_name()) {}
    bool operator==(const FH_Marker& other) const;
    const char* key() const { return key_; }

private:
    const char* key_;
};

// Objects attached to a record under markers, in attach order. An attachment
// may be owned (destroyed with the record) or only referred to.
class KVOXLTR_API FH_InfoBase {
public:
    struct Entry {
        FH_Marker marker;
        FH_Object* object;
        bool owned;
    };
    FH_InfoBase() = default;
    ~FH_InfoBase();
    FH_InfoBase(const FH_InfoBase&) = delete;
    FH_InfoBase& operator=(const FH_InfoBase&) = delete;

    void mark(const FH_Marker& marker, FH_Object* object, bool owned = false);
    // 1 when a (non-null) object is attached under the marker.
    int test(const FH_Marker& marker) const;
    // 1 when anything is attached under the marker, a null object included.
    int holds(const FH_Marker& marker) const;
    // The object last attached under the marker, null when none.
    FH_Object* object(const FH_Marker& marker) const;
    // Detaches the object last attached under the marker (destroying it when owned).
    void discard(const FH_Marker& marker);
    const BL_Stack<Entry>& entries() const { return entries_ ? *entries_ : no_entries(); }
    void swap(FH_InfoBase& other) { entries_.swap(other.entries_); }

private:
    static const BL_Stack<Entry>& no_entries();
    // Made at the first attachment: most records never have one.
    std::unique_ptr<BL_Stack<Entry>> entries_;
};

class KVOXLTR_API FH_RecNode : public FH_Object {
public:
    FH_RecNode() = default;
    ~FH_RecNode() override = default;
    FH_RecNode(const FH_RecNode&) = delete;
    FH_RecNode& operator=(const FH_RecNode&) = delete;

    FH_InfoBase& info() { return info_; }
    const FH_InfoBase& info() const { return info_; }
    virtual void exchange_info(FH_RecNode& other) { info_.swap(other.info_); }
    void debug(BL_OStream& out) const override;

private:
    FH_InfoBase info_;
};
