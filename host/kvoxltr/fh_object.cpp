/*
 * Keeps objects attached to records under markers, and matches the names that identify classes.
 * Attachments form a list made on the first mark; lookups walk it from the end, so a later entry
 * hides earlier ones under an equal marker until it is discarded. Owned objects are deleted by
 * discard or with the list, others are left alone.
 */
#include "fh_object.h"

#include "bl_ostream.h"

#include <cstring>

const char* FH_CatDesc::name(int index) const
{
    const char* chosen = index == 0 ? long_ : index == 1 ? short_ : alternate_;
    return chosen ? chosen : long_;
}

int FH_CatDesc::match(const char* text) const
{
    if (!text)
        return 0;
    for (const char* n : {long_, short_, alternate_})
        if (n && std::strcmp(n, text) == 0)
            return 1;
    return 0;
}

FH_CatDesc FH_Object::name() const
{
    return FH_CatDesc("FH_OBJECT");
}

void FH_Object::debug(BL_OStream& out) const
{
    out << this << ":\n";
}

// Equal pointers settle the common case and two null keys; otherwise the text decides. The key is
// not copied, so the descriptor's long name must outlive the marker.
bool FH_Marker::operator==(const FH_Marker& other) const
{
    return key_ == other.key_ || (key_ && other.key_ && std::strcmp(key_, other.key_) == 0);
}

// One shared empty list lets entries() return a reference without allocating for records that have
// no attachments.
const BL_Stack<FH_InfoBase::Entry>& FH_InfoBase::no_entries()
{
    static const BL_Stack<Entry> none;
    return none;
}

FH_InfoBase::~FH_InfoBase()
{
    if (!entries_)
        return;
    for (int i = entries_->n_entry() - 1; i >= 0; --i)
        if (entries_->var(i).owned)
            delete entries_->var(i).object;
}

// Adds without replacing. An object may be marked as owned only once, since each owned entry
// deletes its object.
void FH_InfoBase::mark(const FH_Marker& marker, FH_Object* object, bool owned)
{
    if (!entries_) {
        // Complex instances carry a few components: room for them at once.
        entries_ = std::make_unique<BL_Stack<Entry>>();
        entries_->reserve(3);
    }
    entries_->push({marker, object, owned});
}

int FH_InfoBase::test(const FH_Marker& marker) const
{
    // Judges the newest entry alone: a null attached last gives 0 here even over an older object,
    // while holds still gives 1.
    return object(marker) ? 1 : 0;
}

int FH_InfoBase::holds(const FH_Marker& marker) const
{
    const BL_Stack<Entry>& list = entries();
    for (int i = list.n_entry() - 1; i >= 0; --i)
        if (list.var(i).marker == marker)
            return 1;
    return 0;
}

FH_Object* FH_InfoBase::object(const FH_Marker& marker) const
{
    const BL_Stack<Entry>& list = entries();
    for (int i = list.n_entry() - 1; i >= 0; --i)
        if (list.var(i).marker == marker)
            return list.var(i).object;
    return nullptr;
}

void FH_InfoBase::discard(const FH_Marker& marker)
{
    if (!entries_)
        return;
    for (int i = entries_->n_entry() - 1; i >= 0; --i) {
        if (entries_->var(i).marker == marker) {
            // Copied because remove takes the entry out of the list; the object is deleted only
            // once the list no longer refers to it.
            Entry entry = entries_->var(i);
            entries_->remove(i);
            if (entry.owned)
                delete entry.object;
            return;
        }
    }
}

void FH_RecNode::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n";
    for (int i = 0; i < info_.entries().n_entry(); ++i)
        out << "\t" << info_.entries().var(i).marker.key() << " " << info_.entries().var(i).object << "\n";
}
