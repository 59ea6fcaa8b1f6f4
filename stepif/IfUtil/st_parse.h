#pragma once
// Part 21 values from tokens (ST_StepParse) and the token-stream operations of
// the record readers (ST_StrToken: parenthesised groups, comments).

#include "bl_free_store.h"
#include "fh_token.h"

#include <string>

// Separator sets of the record readers. A carriage return counts as a blank
// everywhere: files from other systems end their lines with CR LF.
namespace st_ws {
inline constexpr FH_Separators blank{" \t\r\n"};
inline constexpr FH_Separators comma{","};
inline constexpr FH_Separators attributes{" \t\r\n,)"};
inline constexpr FH_Separators list{" \t\r\n,()"};
inline constexpr FH_Separators record_number{" \t\r\n=#"};
inline constexpr FH_Separators entity_name{" \t\r\n("};
}  // namespace st_ws

class ST_StrToken : public FH_StrToken {
public:
    ST_StrToken(BL_String text, const FH_Separators& separators) : FH_StrToken(std::move(text), separators) {}
    explicit ST_StrToken(const FH_StrToken& token) : FH_StrToken(token) {}

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* object) noexcept;
};

// A token stream over the next parenthesised group of the token (outer
// parentheses included), with " \t\r\n,()" as separators; the token moves
// past it. Quoted text is one piece: a parenthesis inside a string does not
// count. An empty stream when no "(" follows; a group that does not close
// posts BL_PARSE_ERROR. The stream shares the token's text.
ST_StrToken list_group(FH_StrToken& token);

// When the rest of the token begins with a comment, moves the token behind it
// and answers 1; else 0. An unclosed comment posts BL_PARSE_ERROR.
int skip_comment(FH_StrToken& token);

// The values of single tokens, read where they stand (the record readers'
// common attributes): a reference ("#n" gives n, "$" and "*" -2, anything else
// posts BL_MALINDEXED_RECORDS, as does a negative number), a real
// (BL_NOT_A_REAL) and a logical (".T." 1, ".F." and ".U." 0; anything else
// BL_MALFORMED_PTR, an empty token BL_PARSE_ERROR).
long st_reference_value(std::string_view token);
double st_real_value(std::string_view token);
int st_logical_value(std::string_view token);
// The content of a quoted token with doubled apostrophes undone; a null
// string when the token is not quoted. Mismatched quotes post BL_PARSE_ERROR.
BL_String st_string_value(std::string_view token);

// A shared string of a text read from a file. Texts recur (names such as
// 'NONE', context identifiers such as '2D SPACE'): a text met a moment ago is
// answered with the same shared string instead of a new copy.
BL_String st_shared_text(std::string_view text);

class ST_StepParse : public FH_StrParse {
public:
    explicit ST_StepParse(BL_String token) : FH_StrParse(std::move(token)) {}
    explicit ST_StepParse(std::string_view token) : FH_StrParse(BL_String(token)) {}

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* object) noexcept;

    int is_null() const;
    // n for "#n", -2 for "$" or "*"; anything else posts BL_MALINDEXED_RECORDS.
    long reference() const;
    int logical() const;
    // The text between the quotes with doubled apostrophes undone; a null
    // string when the token is not quoted.
    BL_String string() const;
    int transition() const;
    int curve_form() const;
    int surface_form() const;
    int knot_type() const;
    int si_unit() const;
    int si_prefix() const;
    int is_curve_3d() const;
    int sense() const;
    int precision() const;
    int side() const;
    int closure() const;
    int bounds() const;
};

// A text as a Part 21 string: between apostrophes, apostrophes doubled.
std::string st_string_text(const std::string& text);

// Word tables of the enumeration readers (for writers: the word of a code).
struct st_word {
    const char* word;
    int code;
};
const char* st_curve_form_word(int code);
const char* st_surface_form_word(int code);
const char* st_knot_type_word(int code);
const char* st_transition_word(int code);
const char* st_si_unit_word(int code);
const char* st_si_prefix_word(int code);
