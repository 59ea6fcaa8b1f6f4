#pragma once
// Raw stand-in classes for the tests of real files: for every keyword of a
// text that has no class of the library (entity or component), a class that
// keeps the record's parameter text and resolves the references in it, written
// back as read with the records' new numbers. Registered on lines of their own
// for the length of a scope.

#include "st_test_support.h"

#include <memory>
#include <string>
#include <vector>

class st_raw_lines {
public:
    explicit st_raw_lines(const std::string& text);
    ~st_raw_lines();
    st_raw_lines(const st_raw_lines&) = delete;
    st_raw_lines& operator=(const st_raw_lines&) = delete;

private:
    FH_AssemLine entity_line_;
    FH_AssemLine component_line_;
    std::vector<std::unique_ptr<FH_CatDesc>> descs_;
    std::vector<std::unique_ptr<FH_ObjRslv>> regs_;
};
