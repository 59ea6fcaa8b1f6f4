/*
 * Turns the text of STEP tokens into values and some values back into text. The list and comment
 * functions move the position of the token stream they are given, while the value functions look
 * at one piece of text and change no token. Most methods of the parse token hand their text to a
 * free function or to a table of words, so the same rules hold for callers that have only a string
 * view. Malformed text is reported through BL_Error::post, and the code relies on that call not
 * returning: several functions have no return statement after it.
 */
#include "IfUtil/st_parse.h"

#include "bl_error.h"

#include <cstring>

namespace {

// Each store hands out blocks of one fixed size, that of its class.
BL_Free_Store step_parse_store("ST_StepParse", sizeof(ST_StepParse));
BL_Free_Store str_token_store("ST_StrToken", sizeof(ST_StrToken));

// The codes are private to each table: ".UNSPECIFIED." is 4 among the curve forms, 6 among the
// surface forms and 3 among the knot types. A code must go back through the table it came from.
const st_word transition_words[] = {{".DISCONTINUOUS.", 0},
                                    {".CONT_SAME_GRADIENT_SAME_CURVATURE.", 1},
                                    {".CONT_SAME_GRADIENT.", 2},
                                    {".CONTINUOUS.", 3}};
const st_word curve_form_words[] = {{".ELLIPTIC_ARC.", 0}, {".POLYLINE_FORM.", 1}, {".PARABOLIC_ARC.", 2},
                                    {".CIRCULAR_ARC.", 3}, {".UNSPECIFIED.", 4},   {".HYPERBOLIC_ARC.", 5}};
const st_word surface_form_words[] = {{".SURF_OF_LINEAR_EXTRUSION.", 0}, {".PLANE_SURF.", 1},
                                      {".GENERALISED_CONE.", 2},         {".TOROIDAL_SURF.", 3},
                                      {".CONICAL_SURF.", 4},             {".SPHERICAL_SURF.", 5},
                                      {".UNSPECIFIED.", 6},              {".RULED_SURF.", 7},
                                      {".SURF_OF_REVOLUTION.", 8},       {".CYLINDRICAL_SURF.", 9},
                                      {".QUADRATIC_SURF.", 10}};
const st_word knot_type_words[] = {{".UNIFORM_KNOTS.", 0},
                                   {".QUASI_UNIFORM_KNOTS.", 1},
                                   {".PIECEWISE_BEZIER_KNOTS.", 2},
                                   {".UNSPECIFIED.", 3}};
const st_word si_unit_words[] = {
    {".HERTZ.", 0},   {".DEGREE_CELSIUS.", 1}, {".SIEMENS.", 2},   {".SIEVERT.", 3}, {".LUX.", 4},
    {".WATT.", 5},    {".OHM.", 6},            {".SECOND.", 7},    {".BECQUEREL.", 8}, {".PASCAL.", 9},
    {".HENRY.", 10},  {".TESLA.", 11},         {".VOLT.", 12},     {".JOULE.", 13},  {".KELVIN.", 14},
    {".AMPERE.", 15}, {".GRAM.", 16},          {".STERADIAN.", 17}, {".MOLE.", 18},  {".LUMEN.", 19},
    {".GRAY.", 20},   {".CANDELA.", 21},       {".FARAD.", 22},    {".RADIAN.", 23}, {".NEWTON.", 24},
    {".METRE.", 25},  {".WEBER.", 26},         {".COULOMB.", 27}};
// The "$" entry makes an absent prefix an ordinary code, 16, which is also written back as "$".
const st_word si_prefix_words[] = {
    {".EXA.", 0},    {".PICO.", 1},   {".MEGA.", 2},  {".FEMTO.", 3}, {".ATTO.", 4},  {".CENTI.", 5},
    {".NANO.", 6},   {".HECTO.", 7},  {".MICRO.", 8}, {".TERA.", 9},  {".GIGA.", 10}, {".MILLI.", 11},
    {".PETA.", 12},  {".DECI.", 13},  {".KILO.", 14}, {".DECA.", 15}, {"$", 16}};
// Several words share a code here, and the digits run against it: "1" gives 0 and "0" gives 1.
const st_word sense_words[] = {{"reversed", 0}, {"reverse_v", 0}, {"1", 0},       {"angled", 0},
                               {"forward", 1},  {"forward_v", 1}, {"0", 1},       {"normal", 1}};
const st_word precision_words[] = {{"single", 1}, {"double", 0}};
const st_word side_words[] = {{"in", 1}, {"out", 0}};
// These codes, like those of the bounds below, start at 1, so 0 is not a valid result.
const st_word closure_words[] = {{"open", 1}, {"closed", 2}, {"periodic", 3}, {"unknown", 4}};
const st_word bounds_words[] = {{"none", 1}, {"low", 2}, {"high", 3}, {"both", 4}};

// Compares whole words from the top of the table. An empty or unknown word is an error, with the
// label in the message; there is no default code.
template <std::size_t N>
int lookup_word(const st_word (&table)[N], const FH_StrParse& token, const char* what)
{
    if (token.length() == 0)
        BL_Error::post("BL_PARSE_ERROR", std::string("empty ") + what);
    for (const st_word& entry : table)
        if (token.text() == entry.word)
            return entry.code;
    BL_Error::post("BL_PARSE_ERROR", std::string(what) + " '" + token.text().str() + "'");
}

// The way back from code to word. An unknown code gives a null pointer and no error, so callers
// have to check before they use it as text.
template <std::size_t N>
const char* word_of(const st_word (&table)[N], int code)
{
    for (const st_word& entry : table)
        if (entry.code == code)
            return entry.word;
    return nullptr;
}

void require_text(const FH_StrParse& token, const char* what)
{
    if (token.length() == 0)
        BL_Error::post("BL_PARSE_ERROR", std::string("empty ") + what);
}

}  // namespace

// Declared noexcept, so when the store returns null the new expression yields null without running
// the constructor. The size argument is ignored; a larger derived class needs operators of its
// own.
void* ST_StrToken::operator new(std::size_t) noexcept
{
    return str_token_store.allocate();
}

void ST_StrToken::operator delete(void* object) noexcept
{
    str_token_store.discard(object);
}

void* ST_StepParse::operator new(std::size_t) noexcept
{
    return step_parse_store.allocate();
}

void ST_StepParse::operator delete(void* object) noexcept
{
    step_parse_store.discard(object);
}

// Cuts out the next parenthesised list, outer parentheses included, and moves the position just
// behind it. From the start of "A(1,(2,3)),B" it returns "(1,(2,3))" and leaves the position at
// 10, on the comma.
ST_StrToken list_group(FH_StrToken& token)
{
    const std::string_view text = token.view();
    std::size_t i = token.position();
    while (i < text.size() && text[i] != '(')
        ++i;
    // No list ahead is not an error: the result is an empty token and the stream stands at its
    // end.
    if (i >= text.size()) {
        token.set_position(text.size());
        return ST_StrToken(token.part(text.size(), text.size(), st_ws::list));
    }
    const std::size_t open = i;
    int depth = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\'' || c == '"') {
            // Quoted text goes in whole, whatever it holds.
            i = fh_quoted_end(text, i);
            // The index is already behind the quoted text, so the increment at the bottom must not
            // run.
            continue;
        }
        if (c == '(') {
            // The scan starts on the opening parenthesis, so the depth is at least 1 whenever a
            // closing one is met. It reaches 0 only at the partner of the first.
            ++depth;
        } else if (c == ')' && --depth == 0) {
            token.set_position(i + 1);
            return ST_StrToken(token.part(open, i + 1, st_ws::list));
        }
        ++i;
    }
    // Moved before the error is posted, so the unclosed list is not met again from this stream.
    token.set_position(text.size());
    BL_Error::post("BL_PARSE_ERROR", "list without closing \")\"");
}

// Answers 1 after moving past a comment, and 0 with the position unchanged when the rest does not
// begin with one. It takes one comment per call.
int skip_comment(FH_StrToken& token)
{
    const std::string_view rest = token.rest_view();
    if (rest.compare(0, 2, "/*") != 0)
        return 0;
    if (rest.size() < 4)
        BL_Error::post("BL_PARSE_ERROR", "comment too short");
    const std::size_t close = rest.find("*/", 2);
    if (close == std::string_view::npos)
        BL_Error::post("BL_PARSE_ERROR", "comment without \"*/\"");
    token.set_position(token.view().size() - rest.size() + close + 2);
    return 1;
}

// Gives repeated texts the same stored string where it can. The table lives as long as the program
// and has no lock, so calls must not overlap between threads.
BL_String st_shared_text(std::string_view text)
{
    // A small table of recent texts, by a hash of their length and ends.
    static BL_String recent[64];
    // The hash below reads the first and last character, which an empty text does not have.
    if (text.empty())
        return BL_String(text);
    // "NONE" gives 4 * 31 + 78 * 7 + 69 = 739, slot 35. "NICE" has the same length and ends and
    // lands there too, so the full comparison decides, and the newer text replaces the older.
    const std::size_t slot =
        (text.size() * 31 + static_cast<unsigned char>(text.front()) * 7 + static_cast<unsigned char>(text.back())) % 64;
    BL_String& known = recent[slot];
    if (!known.is_null() && known.view() == text)
        return known;
    known = BL_String(text);
    return known;
}

// Gives 42 for "#42" and -2 for an omitted or derived value, "$" or "*". A digit must follow the
// "#", which rules out signs such as "#-5" before the number is parsed.
long st_reference_value(std::string_view t)
{
    if (!t.empty() && (t[0] == '$' || t[0] == '*'))
        return -2;
    long number = -1;
    if (t.size() < 2 || t[0] != '#' || t[1] < '0' || t[1] > '9' || !fh_parse_integer(t.substr(1), number))
        BL_Error::post("BL_MALINDEXED_RECORDS", "reference '" + std::string(t) + "'");
    return number;
}

double st_real_value(std::string_view t)
{
    double value = 0.0;
    if (!fh_parse_real(t, value))
        BL_Error::post("BL_NOT_A_REAL", "'" + std::string(t) + "'");
    return value;
}

int st_logical_value(std::string_view t)
{
    if (t.empty())
        BL_Error::post("BL_PARSE_ERROR", "empty logical");
    if (t == ".T.")
        return 1;
    // Unknown is read as false, so callers cannot tell the two apart.
    if (t == ".F." || t == ".U.")
        return 0;
    BL_Error::post("BL_MALFORMED_PTR", "logical '" + std::string(t) + "'");
}

// Text that is not quoted at both ends, "$" for example, gives an empty string without an error;
// only two different quote marks are refused.
BL_String st_string_value(std::string_view t)
{
    if (t.size() < 2)
        return BL_String();
    const char first = t.front();
    const char last = t.back();
    const bool first_quote = first == '\'' || first == '"';
    const bool last_quote = last == '\'' || last == '"';
    if (!first_quote || !last_quote)
        return BL_String();
    if (first != last)
        BL_Error::post("BL_PARSE_ERROR", "string " + std::string(t) + " opened and closed by different quotes");
    const std::string_view inside = t.substr(1, t.size() - 2);
    // Only text in apostrophes with an apostrophe inside needs rewriting; everything else can come
    // from the shared table.
    if (first != '\'' || inside.find('\'') == std::string_view::npos)
        return st_shared_text(inside);
    std::string content;
    content.reserve(inside.size());
    for (std::size_t i = 0; i < inside.size(); ++i) {
        content.push_back(inside[i]);
        // Skips the second of a doubled pair, so it''s becomes it's. A single apostrophe is kept.
        if (inside[i] == '\'' && i + 1 < inside.size() && inside[i + 1] == '\'')
            ++i;
    }
    return BL_String(std::move(content));
}

int ST_StepParse::is_null() const
{
    // Must come first, as the next test reads the first character.
    require_text(*this, "null marker");
    if ((*this)[0] != '$')
        return 0;
    // A "$" with anything after it is an error, not a value that happens to be present.
    if (length() > 1)
        BL_Error::post("BL_PARSE_ERROR", "'" + text().str() + "' is not \"$\"");
    return 1;
}

long ST_StepParse::reference() const
{
    return st_reference_value(text().view());
}

int ST_StepParse::logical() const
{
    return st_logical_value(text().view());
}

BL_String ST_StepParse::string() const
{
    return st_string_value(text().view());
}

// For this and the lookups that follow, the last argument serves only the error message.
int ST_StepParse::transition() const { return lookup_word(transition_words, *this, "transition"); }
int ST_StepParse::curve_form() const { return lookup_word(curve_form_words, *this, "curve form"); }
int ST_StepParse::surface_form() const { return lookup_word(surface_form_words, *this, "surface form"); }
int ST_StepParse::knot_type() const { return lookup_word(knot_type_words, *this, "knot type"); }
int ST_StepParse::si_unit() const { return lookup_word(si_unit_words, *this, "SI unit"); }
int ST_StepParse::si_prefix() const { return lookup_word(si_prefix_words, *this, "SI prefix"); }
int ST_StepParse::sense() const { return lookup_word(sense_words, *this, "sense"); }
int ST_StepParse::precision() const { return lookup_word(precision_words, *this, "precision"); }
int ST_StepParse::side() const { return lookup_word(side_words, *this, "side"); }
int ST_StepParse::closure() const { return lookup_word(closure_words, *this, "closure"); }
int ST_StepParse::bounds() const { return lookup_word(bounds_words, *this, "bounds"); }

// Any other word counts as "not the 3D curve" and gives 0; unlike the table lookups, only empty
// text is an error.
int ST_StepParse::is_curve_3d() const
{
    require_text(*this, "master representation");
    return text() == ".CURVE_3D." ? 1 : 0;
}

// The counterpart of st_string_value: it's becomes 'it''s', and reading that gives it's again.
std::string st_string_text(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        quoted.push_back(c);
        if (c == '\'')
            quoted.push_back('\'');
    }
    return quoted + "'";
}

// These return pointers to the table's literals, which stay valid and must not be freed.
const char* st_curve_form_word(int code) { return word_of(curve_form_words, code); }
const char* st_surface_form_word(int code) { return word_of(surface_form_words, code); }
const char* st_knot_type_word(int code) { return word_of(knot_type_words, code); }
const char* st_transition_word(int code) { return word_of(transition_words, code); }
const char* st_si_unit_word(int code) { return word_of(si_unit_words, code); }
const char* st_si_prefix_word(int code) { return word_of(si_prefix_words, code); }
