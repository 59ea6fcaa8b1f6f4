#pragma once
// The journal of one system's public calls: a call line with the arguments, the
// implementation, a return line with the arguments as they are afterwards and
// the result. Lines are indented by the depth of this system's open journalled
// calls.

#include "interface/journal_stream.h"
#include "interface/zem_codes.h"

#include <initializer_list>
#include <string>

class system_core;
class dimension_system;

// How a wrapper prints its call: name, the two signatures and the result text.
template <class R>
struct journal_call {
    const char* name;
    const char* call_signature;  // null: the call line has no arguments
    const char* return_signature;
    std::string (*result)(const R&);  // null: no result
};

class journal_writer {
public:
    journal_writer(system_core* owner, dimension_system* system) : owner_(owner), system_(system) {}

    int on() const { return on_; }
    // Opens the journal; writes the creation line the first time. 0 when the
    // file cannot be opened (the writer stays off).
    int start();
    void stop() { on_ = 0; }
    // Off when the shared file has been closed by a failed write.
    void check_file()
    {
        if (on_ && (!journal_stream::current() || !journal_stream::current()->is_open()))
            on_ = 0;
    }

    template <class R, class F>
    R wrap(const journal_call<R>& call, std::initializer_list<jarg> call_args, std::initializer_list<jarg> return_args,
           F&& body)
    {
        int n = write_call(call.name, call.call_signature, call_args);
        R r = body();
        std::string result = call.result ? call.result(r) : std::string();
        write_return(n, call.name, call.return_signature, return_args, call.result ? &result : nullptr);
        return r;
    }

    template <class F>
    void wrap_void(const char* name, const char* call_signature, std::initializer_list<jarg> call_args,
                   const char* return_signature, std::initializer_list<jarg> return_args, F&& body)
    {
        int n = write_call(name, call_signature, call_args);
        body();
        write_return(n, name, return_signature, return_args, nullptr);
    }

    // The special wrappers.
    int journal();
    void delete_dimension_system();
    template <class F>
    int autodimension(F&& body)
    {
        int n = write_call("autodimension", nullptr, {});
        int r = body();
        std::string result = print_autodim_status(r);
        write_return(n, "autodimension", "", {}, &result);
        return r;
    }

    // A null signature writes "name( )"; an empty one "name(  )".
    int write_call(const char* name, const char* signature, std::initializer_list<jarg> args);
    void write_return(int n, const char* name, const char* signature, std::initializer_list<jarg> args,
                      const std::string* result);

private:
    std::string line(int n, const char* name, const char* signature, std::initializer_list<jarg> args,
                     const std::string* result);

    system_core* owner_;
    dimension_system* system_;
    int on_ = 0;
    int creation_pending_ = 1;
    int depth_ = 0;
};

// Result texts.
std::string journal_node_result(void* const& node);
std::string journal_double_result(const double& value);
std::string journal_int_result(const int& value);
std::string journal_logical_result(const int& value);
