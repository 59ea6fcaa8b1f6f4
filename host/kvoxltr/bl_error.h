#pragma once
// Errors of the translator framework. A failure is posted by its code name and
// travels as a BL_Error object to whoever runs the transfer; a broken internal
// condition is an assertion, reported to the error manager and then posted as
// BL_ASSERTION_FAILURE so that it ends the transfer the same way.

#include "kvoxltr_api.h"

#include <exception>
#include <string>

class KVOXLTR_API BL_Error : public std::exception {
public:
    // Receives assertions (source file, line) before the transfer ends.
    class Manager {
    public:
        virtual ~Manager() = default;
        virtual void report(const char* file, int line, const char* condition) = 0;
    };

    explicit BL_Error(std::string code, std::string where = {});
    ~BL_Error() override;

    [[noreturn]] static void post(const char* code);
    [[noreturn]] static void post(const char* code, std::string where);
    [[noreturn]] static void assertion(const char* file, int line, const char* condition);

    // The installed manager, null when none; install returns the previous one.
    static Manager* Mgr();
    static Manager* install(Manager* manager);
    // Called for an assertion when no manager is installed.
    static void trap(const char* file, int line, const char* condition);
    static int trap_count();

    const std::string& code() const { return code_; }
    // Where the error arose (record, line, source), empty when unknown.
    const std::string& where() const { return where_; }
    // Adds a place to the error; the innermost place comes first.
    void add_where(const std::string& place);
    // Number and message from the error table, 0 and "" when the code is unknown.
    unsigned number() const;
    std::string message() const;
    const char* what() const noexcept override { return text_.c_str(); }

private:
    void update_text();
    std::string code_;
    std::string where_;
    std::string text_;
};

// One entry of the error table: the code name, its number and its message.
// Entries are process-wide objects that register themselves when constructed.
class KVOXLTR_API KV_ErrorEntry {
public:
    KV_ErrorEntry(const char* name, unsigned number, const char* message);
    ~KV_ErrorEntry();
    KV_ErrorEntry(const KV_ErrorEntry&) = delete;
    KV_ErrorEntry& operator=(const KV_ErrorEntry&) = delete;

    const char* name() const { return name_; }
    unsigned number() const { return number_; }
    const char* message() const { return message_; }

    static const KV_ErrorEntry* find(const std::string& name);
    static int count();

private:
    const char* name_;
    unsigned number_;
    const char* message_;
};

#define BL_ASSERT(condition)                                           \
    do {                                                               \
        if (!(condition))                                              \
            BL_Error::assertion(__FILE__, __LINE__, #condition);       \
    } while (0)
