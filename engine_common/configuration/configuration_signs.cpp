/*
 * Converts between configuration codes and sign triples. Both families share one index, a bit per
 * positive sign: the coded family adds it to 10, the plain family looks it up in a table that must
 * stay the inverse of the sign table. Flipping an end goes from code to signs and back.
 */
#include "configuration/configuration_signs.h"

namespace {

// s1, s2, s3 of the plain codes 1 to 8.
constexpr int plain_signs[8][3] = {
    {-1, 1, 1}, {1, -1, -1}, {-1, -1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, -1, 1},
};

// The plain code of (s1 > 0) + 2 (s2 > 0) + 4 (s3 > 0).
constexpr int plain_code_of_index[8] = {6, 2, 7, 5, 3, 8, 1, 4};

int positive_bits(int s1, int s2, int s3)
{
    return (s1 > 0 ? 1 : 0) + (s2 > 0 ? 2 : 0) + (s3 > 0 ? 4 : 0);
}

}  // namespace

void configuration_signs(int code, int& s1, int& s2, int& s3)
{
    if (code >= 1 && code <= 8) {
        s1 = plain_signs[code - 1][0];
        s2 = plain_signs[code - 1][1];
        s3 = plain_signs[code - 1][2];
    } else if (is_coded_configuration(code)) {
        // Code 15 gives t = 5, binary 101, so the signs are 1, -1, 1.
        const int t = code - 10;
        s1 = (t & 1) ? 1 : -1;
        s2 = (t & 2) ? 1 : -1;
        s3 = (t & 4) ? 1 : -1;
    } else {
        s1 = 0;
        s2 = 0;
        s3 = 1;
    }
}

int code_from_signs(int coded, int s1, int s2, int s3)
{
    const int index = positive_bits(s1, s2, s3);
    return coded ? 10 + index : plain_code_of_index[index];
}

int flip_configuration_end(int code, int end)
{
    int s[3];
    configuration_signs(code, s[0], s[1], s[2]);
    if (end == 0) {
        for (int& sign : s)
            sign = -sign;
    } else if (end >= 1 && end <= 3) {
        // Code 4 with end 2 turns (1, 1, 1) into (1, -1, 1), index 5, which is plain code 8.
        s[end - 1] = -s[end - 1];
    }
    return code_from_signs(is_coded_configuration(code), s[0], s[1], s[2]);
}

int is_plain_configuration(int code)
{
    return code >= 0 && code <= 8 ? 1 : 0;
}

int is_coded_configuration(int code)
{
    return code >= 10 && code <= 17 ? 1 : 0;
}
