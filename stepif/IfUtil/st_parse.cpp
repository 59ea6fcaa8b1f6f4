#include "IfUtil/st_parse.h"

#include "bl_error.h"

#include <cstring>

namespace {

BL_Free_Store step_parse_store("ST_StepParse", sizeof(ST_StepParse));
BL_Free_Store str_token_store("ST_StrToken", sizeof(ST_StrToken));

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
const st_word si_prefix_words[] = {
    {".EXA.", 0},    {".PICO.", 1},   {".MEGA.", 2},  {".FEMTO.", 3}, {".ATTO.", 4},  {".CENTI.", 5},
    {".NANO.", 6},   {".HECTO.", 7},  {".MICRO.", 8}, {".TERA.", 9},  {".GIGA.", 10}, {".MILLI.", 11},
    {".PETA.", 12},  {".DECI.", 13},  {".KILO.", 14}, {".DECA.", 15}, {"$", 16}};
const st_word sense_words[] = {{"reversed", 0}, {"reverse_v", 0}, {"1", 0},       {"angled", 0},
                               {"forward", 1},  {"forward_v", 1}, {"0", 1},       {"normal", 1}};
const st_word precision_words[] = {{"single", 1}, {"double", 0}};
const st_word side_words[] = {{"in", 1}, {"out", 0}};
const st_word closure_words[] = {{"open", 1}, {"closed", 2}, {"periodic", 3}, {"unknown", 4}};
const st_word bounds_words[] = {{"none", 1}, {"low", 2}, {"high", 3}, {"both", 4}};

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

ST_StrToken list_group(FH_StrToken& token)
{
    std::string group;
    int depth = 0;
    for (char c = token.next_char(); c != '\0'; c = token.next_char()) {
        if (c == '(')
            ++depth;
        if (depth == 0)
            continue;
        group.push_back(c);
        if (c == '\'' || c == '"') {
            // Quoted text goes in whole, whatever it holds.
            const char quote = c;
            for (char q = token.next_char(); q != '\0'; q = token.next_char()) {
                group.push_back(q);
                if (q == quote) {
                    if (quote == '\'' && token.text()[token.position()] == '\'') {
                        group.push_back(token.next_char());
                        continue;
                    }
                    break;
                }
            }
        } else if (c == ')' && --depth == 0) {
            return ST_StrToken(BL_String(std::move(group)), st_ws::list);
        }
    }
    if (depth > 0)
        BL_Error::post("BL_PARSE_ERROR", "list without closing \")\"");
    return ST_StrToken(BL_String(""), st_ws::list);
}

int skip_comment(FH_StrToken& token)
{
    const std::string rest = token.rest().str();
    if (rest.compare(0, 2, "/*") != 0)
        return 0;
    if (rest.size() < 4)
        BL_Error::post("BL_PARSE_ERROR", "comment too short");
    std::size_t close = rest.find("*/", 2);
    if (close == std::string::npos)
        BL_Error::post("BL_PARSE_ERROR", "comment without \"*/\"");
    std::string separators = token.separators();
    token = FH_StrToken(BL_String(rest.substr(close + 2)), separators.c_str());
    return 1;
}

int ST_StepParse::is_null() const
{
    require_text(*this, "null marker");
    if ((*this)[0] != '$')
        return 0;
    if (length() > 1)
        BL_Error::post("BL_PARSE_ERROR", "'" + text().str() + "' is not \"$\"");
    return 1;
}

long ST_StepParse::reference() const
{
    const char first = (*this)[0];
    if (first == '$' || first == '*')
        return -2;
    if (first != '#' || length() < 2)
        BL_Error::post("BL_MALINDEXED_RECORDS", "reference '" + text().str() + "'");
    FH_StrParse number(BL_String(text().str().substr(1)));
    if (!number.is_integer() || number[0] == '+')
        BL_Error::post("BL_MALINDEXED_RECORDS", "reference '" + text().str() + "'");
    try {
        return number.integer();
    } catch (const BL_Error&) {
        BL_Error::post("BL_MALINDEXED_RECORDS", "reference '" + text().str() + "' out of range");
    }
}

int ST_StepParse::logical() const
{
    require_text(*this, "logical");
    if (text() == ".T.")
        return 1;
    if (text() == ".F." || text() == ".U.")
        return 0;
    BL_Error::post("BL_MALFORMED_PTR", "logical '" + text().str() + "'");
}

BL_String ST_StepParse::string() const
{
    const std::string& t = text().str();
    if (t.size() < 2)
        return BL_String();
    const char first = t.front();
    const char last = t.back();
    const bool first_quote = first == '\'' || first == '"';
    const bool last_quote = last == '\'' || last == '"';
    if (!first_quote || !last_quote)
        return BL_String();
    BL_ASSERT(first == last);
    std::string content;
    content.reserve(t.size() - 2);
    for (std::size_t i = 1; i + 1 < t.size(); ++i) {
        content.push_back(t[i]);
        if (first == '\'' && t[i] == '\'' && i + 2 < t.size() && t[i + 1] == '\'')
            ++i;
    }
    return BL_String(std::move(content));
}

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

int ST_StepParse::is_curve_3d() const
{
    require_text(*this, "master representation");
    return text() == ".CURVE_3D." ? 1 : 0;
}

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

const char* st_curve_form_word(int code) { return word_of(curve_form_words, code); }
const char* st_surface_form_word(int code) { return word_of(surface_form_words, code); }
const char* st_knot_type_word(int code) { return word_of(knot_type_words, code); }
const char* st_transition_word(int code) { return word_of(transition_words, code); }
const char* st_si_unit_word(int code) { return word_of(si_unit_words, code); }
const char* st_si_prefix_word(int code) { return word_of(si_prefix_words, code); }
