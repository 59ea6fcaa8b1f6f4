/*
 * Finds registrations by name through a stack of lines and remembers the answers in a small table
 * of slots. One counter ties this together: adding or removing a registration, or pushing or
 * popping a line, raises it and so makes all remembered answers stale at once. A registration
 * enters itself on its line when constructed and takes itself off when destroyed, unless the line
 * went first.
 */
#include "fh_factory.h"

#include <algorithm>

namespace {

// Starts at 1 because an unused slot holds generation 0 and so cannot match.
unsigned long generation = 1;

// The name must not be empty, since its first and last characters are read. "AB" gives 262 + 2015
// + 462 + 66 = 2805, which is slot 53.
std::size_t recent_slot(std::string_view name)
{
    const std::size_t n = name.size();
    return (n * 131 + static_cast<unsigned char>(name[0]) * 31 + static_cast<unsigned char>(name[n - 1]) * 7 +
            static_cast<unsigned char>(name[n / 2])) %
           64;
}

}  // namespace

unsigned long fh_registration_generation()
{
    return generation;
}

// Unties the registrations, whose destructors would otherwise call remove() on a line that is
// gone.
FH_AssemLine::~FH_AssemLine()
{
    for (FH_ObjRslv* registration : registrations_)
        registration->detach();
}

void FH_AssemLine::add(FH_ObjRslv* registration)
{
    ++generation;
    registrations_.push_back(registration);
    const FH_CatDesc& desc = registration->desc();
    // A name already on this line keeps its first registration, as emplace does not replace.
    for (const char* n : {desc.long_name(), desc.short_name(), desc.alternate_name()})
        if (n)
            by_name_.emplace(n, registration);
}

void FH_AssemLine::remove(FH_ObjRslv* registration)
{
    ++generation;
    registrations_.erase(std::remove(registrations_.begin(), registrations_.end(), registration),
                         registrations_.end());
    for (auto it = by_name_.begin(); it != by_name_.end();)
        it = it->second == registration ? by_name_.erase(it) : std::next(it);
}

FH_ObjRslv* FH_AssemLine::lookup(std::string_view name) const
{
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : it->second;
}

void FH_Factory::push(FH_AssemLine* line)
{
    BL_ASSERT(line);
    ++generation;
    lines_.push(line);
    // Descriptors registered straight on a line have not yet had this factory's index.
    set_primary_index(primary_);
}

void FH_Factory::pop()
{
    BL_ASSERT(lines_.n_entry() > 1);
    ++generation;
    lines_.pop();
}

FH_ObjRslv* FH_Factory::lookup(std::string_view name) const
{
    if (name.empty())
        return nullptr;
    recent_answer& recent = recent_[recent_slot(name)];
    // The generation is compared first, because the name in a stale slot may view text that is
    // gone.
    if (recent.generation == generation && recent.name == name)
        return recent.registration;
    for (int i = lines_.n_entry() - 1; i >= 0; --i) {
        if (FH_ObjRslv* found = lines_.var(i)->lookup(name)) {
            // Keyed by the registered name that matched, which lives as long
            // as the registration does.
            const FH_CatDesc& desc = found->desc();
            for (const char* n : {desc.long_name(), desc.short_name(), desc.alternate_name()})
                if (n && name == n)
                    recent = {std::string_view(n), found, generation};
            return found;
        }
    }
    return nullptr;
}

void FH_Factory::set_primary_index(int index)
{
    primary_ = index;
    for (int i = 0; i < lines_.n_entry(); ++i)
        for (FH_ObjRslv* registration : lines_.var(i)->registrations())
            registration->desc().set_primary_index(index);
}

FH_ObjRslv::FH_ObjRslv(FH_Factory& factory, FH_CatDesc& desc, FH_CreateFunction create)
    : FH_ObjRslv(factory.top(), desc, create)
{
    desc.set_primary_index(factory.primary_index());
}

FH_ObjRslv::FH_ObjRslv(FH_AssemLine& line, FH_CatDesc& desc, FH_CreateFunction create)
    : line_(&line), desc_(&desc), create_(create)
{
    line.add(this);
}

FH_ObjRslv::~FH_ObjRslv()
{
    if (line_)
        line_->remove(this);
}
