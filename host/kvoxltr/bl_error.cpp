/*
 * Builds and throws coded errors and keeps the process-wide table that gives a code its number and
 * message. Table entries add themselves to one shared list, and an error looks its code up there
 * each time its text is rebuilt. A failed assertion goes first to the installed manager, or else
 * to a trap counter, and is then thrown like any other error.
 */
#include "bl_error.h"

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <vector>

namespace {

BL_Error::Manager* installed_manager = nullptr;
int traps = 0;

std::vector<const KV_ErrorEntry*>& error_entries()
{
    // A function-local static exists before the first entry finishes constructing, whichever
    // source file holds that entry, and is therefore destroyed after static entries have removed
    // themselves.
    static std::vector<const KV_ErrorEntry*> entries;
    return entries;
}

const char* base_name(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

}  // namespace

BL_Error::BL_Error(std::string code, std::string where) : code_(std::move(code)), where_(std::move(where))
{
    update_text();
}

BL_Error::~BL_Error() = default;

void BL_Error::post(const char* code)
{
    throw BL_Error(code ? code : "BL_ASSERTION_FAILURE");
}

void BL_Error::post(const char* code, std::string where)
{
    throw BL_Error(code ? code : "BL_ASSERTION_FAILURE", std::move(where));
}

void BL_Error::assertion(const char* file, int line, const char* condition)
{
    const char* source = base_name(file);
    if (installed_manager)
        installed_manager->report(source, line, condition);
    else
        trap(source, line, condition);
    // Reached only if the manager's report returns. The place reads like "a.cpp:12 (n > 0)".
    post("BL_ASSERTION_FAILURE", std::string(source) + ":" + std::to_string(line) + " (" + condition + ")");
}

BL_Error::Manager* BL_Error::Mgr()
{
    return installed_manager;
}

BL_Error::Manager* BL_Error::install(Manager* manager)
{
    Manager* previous = installed_manager;
    installed_manager = manager;
    return previous;
}

void BL_Error::trap(const char*, int, const char*)
{
    ++traps;
}

int BL_Error::trap_count()
{
    return traps;
}

void BL_Error::add_where(const std::string& place)
{
    where_ = where_.empty() ? place : where_ + ", " + place;
    update_text();
}

unsigned BL_Error::number() const
{
    const KV_ErrorEntry* entry = KV_ErrorEntry::find(code_);
    return entry ? entry->number() : 0;
}

std::string BL_Error::message() const
{
    const KV_ErrorEntry* entry = KV_ErrorEntry::find(code_);
    return entry ? entry->message() : "";
}

void BL_Error::update_text()
{
    // Rebuilt from scratch, so a pointer obtained earlier from what() must not be kept across
    // add_where.
    text_ = code_;
    const KV_ErrorEntry* entry = KV_ErrorEntry::find(code_);
    if (entry)
        text_ += " (" + std::to_string(entry->number()) + ") " + entry->message();
    if (!where_.empty())
        text_ += " at " + where_;
}

KV_ErrorEntry::KV_ErrorEntry(const char* name, unsigned number, const char* message)
    : name_(name), number_(number), message_(message)
{
    error_entries().push_back(this);
}

KV_ErrorEntry::~KV_ErrorEntry()
{
    auto& entries = error_entries();
    entries.erase(std::remove(entries.begin(), entries.end(), this), entries.end());
}

const KV_ErrorEntry* KV_ErrorEntry::find(const std::string& name)
{
    // With duplicate names the entry registered first wins.
    for (const KV_ErrorEntry* entry : error_entries())
        if (name == entry->name())
            return entry;
    return nullptr;
}

int KV_ErrorEntry::count()
{
    return static_cast<int>(error_entries().size());
}
