#pragma once
// Configuration codes of distance dimensions, shared by both engines. A code
// names which side of each circle a distance is measured to and whether the
// centres lie in the dimension's direction or against it, as three signs:
// the value v between ends of radii r1, r2 whose centres are D apart means
//     v = s3 * D + s1 * r1 - s2 * r2,  so  D = s3 * (v - s1 * r1 + s2 * r2).
// Codes 1-8 are the plain family (1-6 relative positions of two circles),
// 10-17 the help-point family (signs from the low bits of code - 10), 0 none.

// The signs of a code, each -1, 0 or 1; any code outside 1-8 and 10-17 gives
// (0, 0, 1).
void configuration_signs(int code, int& s1, int& s2, int& s3);

// The code of three signs: in the help-point family when coded is nonzero,
// else in the plain family. Only whether each sign is positive counts.
int code_from_signs(int coded, int s1, int s2, int s3);

// end 0 reverses all three signs, end 1, 2 or 3 the one sign alone; the result
// stays in the family of code. Any other end leaves the signs as they are.
int flip_configuration_end(int code, int end);

// 0 to 8 inclusive.
int is_plain_configuration(int code);
// 10 to 17 inclusive.
int is_coded_configuration(int code);
