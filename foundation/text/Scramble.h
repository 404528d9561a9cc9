#pragma once
// The reversible character substitution of session-file values. The table is a fixed permutation
// of the 43 characters "0" to "Z", so values written by one process read back in any other; the
// lower-case letters have a permutation of their own.
#include <string>

namespace sba {

// Each character from "0" to "Z" and from "a" to "z" replaced by its table character; others kept.
// The case of letters is kept, so UnscrambleText gives back exactly the text scrambled.
std::string ScrambleText(const std::string& s);
// The reverse. Texts scrambled by the older form (upper-cased first) hold no lower-case letters
// and read back as their upper-cased original.
std::string UnscrambleText(const std::string& s);
// Builds the tables (part of the foundation's start-up; the routines above build them on first
// use as well).
void InitScrambleTable();

}  // namespace sba
