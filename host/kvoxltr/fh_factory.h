#pragma once
// Registries of record classes. A factory is a stack of assembly lines; each
// line holds registrations (descriptor and create function). A lookup searches
// from the top line down, so a pushed line overrides the classes below it for
// the names it registers.

#include "kvoxltr_api.h"
#include "fh_object.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class FH_ObjRslv;

class KVOXLTR_API FH_AssemLine {
public:
    FH_AssemLine() = default;
    ~FH_AssemLine();
    FH_AssemLine(const FH_AssemLine&) = delete;
    FH_AssemLine& operator=(const FH_AssemLine&) = delete;

    void add(FH_ObjRslv* registration);
    void remove(FH_ObjRslv* registration);
    FH_ObjRslv* lookup(std::string_view name) const;
    FH_ObjRslv* lookup(const char* name) const { return name ? lookup(std::string_view(name)) : nullptr; }
    const std::vector<FH_ObjRslv*>& registrations() const { return registrations_; }

private:
    std::vector<FH_ObjRslv*> registrations_;
    // Keyed by the descriptors' own names, which live as long as their registrations.
    std::unordered_map<std::string_view, FH_ObjRslv*> by_name_;
};

class KVOXLTR_API FH_Factory {
public:
    FH_Factory() { lines_.push(&default_line_); }
    FH_Factory(const FH_Factory&) = delete;
    FH_Factory& operator=(const FH_Factory&) = delete;

    void push(FH_AssemLine* line);
    void pop();  // the default line stays
    FH_AssemLine& top() { return *lines_.top(); }
    int n_lines() const { return lines_.n_entry(); }
    // The registration of the name on the highest line that has one, or null.
    FH_ObjRslv* lookup(std::string_view name) const;
    FH_ObjRslv* lookup(const char* name) const { return name ? lookup(std::string_view(name)) : nullptr; }
    // Selects the written name of every descriptor registered on any line.
    void set_primary_index(int index);
    int primary_index() const { return primary_; }

private:
    FH_AssemLine default_line_;
    BL_Stack<FH_AssemLine*> lines_;
    int primary_ = 0;
    // The answers of recent lookups: a file names a few entities over and
    // over. An answer holds while no line or registration changed (the
    // generation of the factory's registrations).
    struct recent_answer {
        std::string_view name;  // the registration's own name
        FH_ObjRslv* registration = nullptr;
        unsigned long generation = 0;
    };
    mutable recent_answer recent_[64];
};

// Counts changes of any assembly line or factory stack (a registration made
// or removed, a line pushed or popped).
KVOXLTR_API unsigned long fh_registration_generation();

using FH_CreateFunction = FH_Object* (*)();

class KVOXLTR_API FH_ObjRslv {
public:
    // Registers on the top line of the factory.
    FH_ObjRslv(FH_Factory& factory, FH_CatDesc& desc, FH_CreateFunction create);
    // Registers on a line of its own (an applet's line, pushed later).
    FH_ObjRslv(FH_AssemLine& line, FH_CatDesc& desc, FH_CreateFunction create);
    ~FH_ObjRslv();
    FH_ObjRslv(const FH_ObjRslv&) = delete;
    FH_ObjRslv& operator=(const FH_ObjRslv&) = delete;

    FH_Object* create_object() const { return create_(); }
    FH_CatDesc& desc() const { return *desc_; }
    void detach() { line_ = nullptr; }

private:
    FH_AssemLine* line_;
    FH_CatDesc* desc_;
    FH_CreateFunction create_;
};

// Construct-on-first-use storage of one factory: the first registration of a
// library makes it, whatever the order of static initialisation.
template <class Tag>
struct KVOXLTR_API FH_ObjResolver {
    static FH_Factory& factory()
    {
        static FH_Factory instance;
        return instance;
    }
};
