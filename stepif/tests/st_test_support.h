#pragma once
// Helpers of the entity-library tests: reading and writing Part 21 text in
// memory, and test entity classes registered on a line of their own that a
// fixture pushes onto the entity factory.

#include "IfUtil/st_stepfile.h"
#include "bl_error.h"
#include "entities/st_complexent.h"
#include "entities/st_nodechart.h"

#include <cstdio>
#include <functional>
#include <string>

// The test classes' assembly lines (entity and component), pushed by st_test_lines.
FH_AssemLine& st_test_entity_line();
FH_AssemLine& st_test_component_line();

// Pushes the test lines for the length of a scope.
class st_test_lines {
public:
    st_test_lines();
    ~st_test_lines();
    st_test_lines(const st_test_lines&) = delete;
    st_test_lines& operator=(const st_test_lines&) = delete;
};

// TEST_MAP ( #a, #b ): two references, no name (written like REPRESENTATION_MAP).
class ST_TestMapNode : public ST_RecNode {
    ST_ENTITY_CLASS(ST_TestMapNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    ST_RecNode* first = nullptr;
    ST_RecNode* second = nullptr;
};

// TEST_ITEM ( 'name', #ref, ( #list ), real ): the name attribute, then the rest.
class ST_TestItemNode : public ST_RecNode {
    ST_ENTITY_CLASS(ST_TestItemNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void link(ST_NodeChart&) override { ++links; }
    ST_RecNode* ref = nullptr;
    Cltn<ST_RecNode*> list{Ptr_obj_hndlr()};
    double value = 0.0;
    int links = 0;
};

// TEST_CONTEXT: a typed class standing for a complex instance.
class ST_TestContextNode : public ST_RecNode {
    ST_ENTITY_CLASS(ST_TestContextNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override { st_complex_write(*this, out, chart); }
    void link(ST_NodeChart& chart) override { st_complex_link(*this, chart); }
    int is_complex() const override { return 1; }
};

// TEST_USER ( 'name', #context ): claims its context as a TEST_CONTEXT.
class ST_TestUserNode : public ST_RecNode {
    ST_ENTITY_CLASS(ST_TestUserNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    ST_RecNode* context = nullptr;
};

// Reads Part 21 text into the chart (post_read included); BL_Error propagates.
void st_read_text(const std::string& text, ST_NodeChart& chart);
// Writes the chart with the header (clock fixed at 2026-12-21T08:30:00 UTC, the
// local clock of the administrative records too, in UTC).
std::string st_write_text(ST_NodeChart& chart, ST_FileHeader& header);
// A minimal file around a data section.
std::string st_file_around(const std::string& data);
// The code name a call posts, or "" when it posts nothing.
std::string st_posted(const std::function<void()>& call);
// The whole text of a file ("" when it cannot be read).
std::string st_file_text(const std::string& path);
