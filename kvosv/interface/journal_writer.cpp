/*
 * Builds the text of one system's journal lines and hands them to the shared journal stream.
 * Starting opens the stream and, once per writer, records how the system was created. Each
 * journalled call is then a pair, write_call before the work and write_return after it, tied
 * together by the call number and by a depth counter that must rise and fall in step.
 */
#include "interface/journal_writer.h"

#include "model/system_core.h"

#include <cstdio>

namespace {
std::string number_text(const char* format, double a, double b)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return buffer;
}
}  // namespace

std::string journal_node_result(void* const& node) { return journal_pointer(node); }

std::string journal_double_result(const double& value)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.16g", value);
    return buffer;
}

std::string journal_int_result(const int& value) { return std::to_string(value); }
std::string journal_logical_result(const int& value) { return print_logical(value); }

int journal_writer::start()
{
    journal_stream* js = journal_stream::current();
    const engine_settings& s = *owner_->settings();
    if (!js || !js->open(s.res_linear, s.res_angular))
        return 0;
    on_ = 1;
    if (creation_pending_) {
        void* application = owner_->state_record()->application;
        if (application == static_cast<void*>(system_))
            application = nullptr;
        // A system that is its own application is written with a null application pointer. With
        // res_linear 1e-6 and res_angular 1e-9 the line begins "dimension_system( 1e-06 1000 ".
        js->write_line(number_text("dimension_system( %g %g ", s.res_linear, s.res_linear / s.res_angular) +
                       journal_pointer(application) + ") : " + journal_pointer(system_));
        creation_pending_ = 0;
    }
    return js->is_open() ? 1 : 0;
}

std::string journal_writer::line(int n, const char* name, const char* signature, std::initializer_list<jarg> args,
                                 const std::string* result)
{
    journal_stream* js = journal_stream::current();
    std::string text(static_cast<std::size_t>(depth_) * 12, ' ');
    text += std::to_string(n) + " " + journal_pointer(system_) + " -> " + name + "(";
    if (signature) {
        text += " " + js->format_arguments(signature, args) + " )";
        // format_arguments appends to the stream's scratch text, so it is emptied once copied;
        // otherwise the next line would repeat these arguments.
        js->reset_scratch();
    } else {
        text += " )";
    }
    if (result)
        text += " : " + *result;
    return text;
}

int journal_writer::write_call(const char* name, const char* signature, std::initializer_list<jarg> args)
{
    journal_stream* js = journal_stream::current();
    // Handed back to the caller so that the return line carries the same number even if the
    // counter moves on during the call.
    int n = js->call_counter;
    js->write_line(line(n, name, signature, args, nullptr));
    ++depth_;
    return n;
}

void journal_writer::write_return(int n, const char* name, const char* signature, std::initializer_list<jarg> args,
                                  const std::string* result)
{
    journal_stream* js = journal_stream::current();
    // Undoes the step taken after the call line was written, so both lines get the same indent:
    // none at depth 0, 12 blanks at depth 1.
    --depth_;
    js->write_line(line(n, name, signature, args, result));
}

int journal_writer::journal()
{
    if (on_) {
        int n = write_call("journal", nullptr, {});
        // Switching off here does not lose the return line, because write_return does not look at
        // on_.
        stop();
        std::string result = "FALSE";
        write_return(n, "journal", "", {}, &result);
        return 0;
    }
    if (!start())
        return 0;
    int n = write_call("journal", nullptr, {});
    std::string result = "TRUE";
    write_return(n, "journal", "", {}, &result);
    // A write that failed on the way closed the file: journalling is not on.
    check_file();
    return on_;
}

void journal_writer::delete_dimension_system()
{
    int n = write_call("delete_dimension_system", nullptr, {});
    write_return(n, "delete_dimension_system", nullptr, {}, nullptr);
}
