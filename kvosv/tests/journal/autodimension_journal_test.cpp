// What the journal shows of proposed dimensions: the weight and proposal
// callbacks with their argument kinds, and the host's add_d inside a proposal
// as a call nested in the callback.

#include "../autodimension_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// The journal's logical lines: a line ending in a backslash goes on in the next.
std::vector<std::string> journal_lines()
{
    // A physical line that ends in a backslash is kept in held without it and with one space
    // added, so "a\" followed by "b" comes out as "a b", over as many continuations as there are.
    // A continued line at the very end of the file, with nothing after it, is dropped.
    std::vector<std::string> out;
    std::ifstream in("zem.jou");
    std::string held;
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\\') {
            held += l.substr(0, l.size() - 1) + " ";
            continue;
        }
        out.push_back(held + l);
        held.clear();
    }
    return out;
}

// Counts leading spaces; a blank line would give npos, but callers pass only lines in which a text
// was found.
std::size_t indent(const std::string& l) { return l.find_first_not_of(' '); }

std::vector<std::string> words(const std::string& l)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    // Runs of spaces separate words as one. At the last word j is npos: substr cuts the length at
    // the end of the string, and the next search from npos ends the loop.
    while ((i = l.find_first_not_of(' ', i)) != std::string::npos) {
        const std::size_t j = l.find(' ', i);
        out.push_back(l.substr(i, j - i));
        i = j;
    }
    return out;
}

TEST(autodimension_journal, each_proposal_is_one_callback_line_with_the_hosts_add_d_inside)
{
    sketch_builder s;
    ASSERT_EQ(SOLVjournal(s.system), 1);
    g_node* a = s.add_point(0.0, 0.0);
    g_node* b = s.add_point(4.0, 0.0);
    s.add_point(1.0, 3.0);
    // With a and b fixed, only the third point can move. It has two degrees of freedom, so two
    // distances locate it, hence two adopted proposals.
    s.fix(a);
    s.fix(b);
    s.evaluate();
    proposal_host host(s.system);
    host.accept = [](const proposal_call&) { return true; };
    ASSERT_EQ(s.system->autodimension(), ZEM_AUTODIM_COMPLETED);
    ASSERT_EQ(host.adopted.size(), 2u);
    SOLVjournal(s.system);
    const std::vector<std::string> lines = journal_lines();
    int calls = 0, proposals = 0, nested = 0, weights = 0;
    std::size_t proposal_indent = 0;
    bool inside = false;
    for (const std::string& l : lines) {
        // The text occurs on the call line and again on the return line. The first match opens the
        // window and the second closes it, so callbacks outside the run are not counted.
        if (l.find("-> autodimension(") != std::string::npos) {
            ++calls;
            inside = calls == 1;
            continue;
        }
        if (!inside)
            continue;
        weights += l.find("ZEM_autodim_weight( ZEM_DISTANCE") != std::string::npos;
        if (l.find("ZEM_automatic_dimension(") != std::string::npos) {
            ++proposals;
            proposal_indent = indent(l);
            // number, name, then d_type dbl void* void* void* void* vec vec dbl dbl.
            const std::vector<std::string> w = words(l);
            // Must be an ASSERT, since the checks below index up to w[12].
            ASSERT_EQ(w.size(), 13u) << l;
            EXPECT_EQ(w[2], "ZEM_DISTANCE") << l;
            // Words 4 to 7 are the two nodes and two geometries; rfind from position 0 tests the
            // prefix only.
            for (int i = 4; i < 8; ++i)
                EXPECT_EQ(w[i].rfind("%0x", 0), 0u) << l;
            // Both ends are points, which carry no help place.
            EXPECT_EQ(w[8], "NULL") << l;
            EXPECT_EQ(w[9], "NULL") << l;
            EXPECT_EQ(w[12], ")") << l;
        }
        // Leaving out lines with " : " counts each add_d once, not again at its return.
        if (l.find("-> add_d(") != std::string::npos && l.find(" : ") == std::string::npos) {
            ++nested;
            // Deeper indentation than the latest proposal line is what shows the call ran inside
            // that callback.
            EXPECT_GT(indent(l), proposal_indent) << l;
        }
    }
    EXPECT_EQ(calls, 2) << "the call line and its return line";
    EXPECT_EQ(weights, 2);
    EXPECT_EQ(proposals, 2);
    EXPECT_EQ(nested, 2);
}

TEST(autodimension_journal, autoconstrain_shows_its_call_and_one_proposal_per_accepted_candidate)
{
    sketch_builder s;
    ASSERT_EQ(SOLVjournal(s.system), 1);
    s.fix(s.add_point(0.0, 0.0));
    // Two pairs of a fixed and a free point, with gaps of 2e-4 and 1e-4, both under the 1e-3
    // passed below. The pairs lie about 7 apart, so only two candidates arise.
    s.add_point(2e-4, 0.0);
    s.fix(s.add_point(5.0, 5.0));
    s.add_point(5.0, 5.0 + 1e-4);
    s.evaluate();
    proposal_host host(s.system);
    host.accept = [](const proposal_call&) { return true; };
    s.system->autoconstrain(1e-3, 1e-3, ZEM_IDENTICAL);
    ASSERT_EQ(host.adopted.size(), 2u);
    SOLVjournal(s.system);
    int calls = 0, proposals = 0;
    for (const std::string& l : journal_lines()) {
        if (l.find("-> autoconstrain(") != std::string::npos) {
            ++calls;
            if (calls == 1) {
                // system, arrow, name, the three arguments, ")".
                const std::vector<std::string> w = words(l);
                // One word stands ahead of the system, which puts the name at index 3, the
                // arguments at 4 to 6 and the bracket at 7.
                ASSERT_EQ(w.size(), 8u) << l;
                EXPECT_EQ(w[3], "autoconstrain(") << l;
                EXPECT_EQ(w[6], "ZEM_IDENTICAL") << l;
            }
        }
        // Counts only between the call and its return. The request names ZEM_IDENTICAL, while the
        // proposals arrive as ZEM_COINCIDENT.
        if (calls == 1 && l.find("ZEM_automatic_dimension( ZEM_COINCIDENT") != std::string::npos)
            ++proposals;
    }
    EXPECT_EQ(calls, 2) << "the call line and its return line";
    EXPECT_EQ(proposals, 2);
}

}  // namespace
