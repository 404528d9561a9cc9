/*
 * Substitutes characters through two 256-entry lookup tables, one for each direction. ScrambleText
 * and UnscrambleText both get their table from Ready, which runs Build under call_once, so
 * concurrent first callers wait for the finished tables and later calls just read them.
 */
#include "Scramble.h"

#include <array>
#include <mutex>

namespace sba {

namespace {

// Position i replaces the character with code 48 + i (resp. 'a' + i).
constexpr char kUpperTable[] = ">5SCY@:?;TVX80ZH<FEJUB1LAK7NMQO2=PWG6R43I9D";
constexpr char kLowerTable[] = "uztmixaqvyefojhknpgbscwrdl";
// The extra 1 is the terminating null; a table that loses or gains a character stops the build
// here.
static_assert(sizeof kUpperTable == 43 + 1);
static_assert(sizeof kLowerTable == 26 + 1);

struct Tables {
    std::array<char, 256> forward{};
    std::array<char, 256> backward{};
};

Tables& TheTables() {
    static Tables tables;
    return tables;
}

std::once_flag builtOnce;

void Build() {
    Tables& t = TheTables();
    // Both tables start as the identity, so bytes outside the two filled ranges pass through
    // unchanged.
    for (int c = 0; c < 256; ++c) {
        t.forward[static_cast<size_t>(c)] = static_cast<char>(c);
        t.backward[static_cast<size_t>(c)] = static_cast<char>(c);
    }
    auto fill = [&](const char* table, int count, int firstCode) {
        for (int i = 0; i < count; ++i) {
            unsigned char plain = static_cast<unsigned char>(firstCode + i);
            unsigned char scrambled = static_cast<unsigned char>(table[i]);
            t.forward[plain] = static_cast<char>(scrambled);
            t.backward[scrambled] = static_cast<char>(plain);
        }
    };
    fill(kUpperTable, 43, 48);
    fill(kLowerTable, 26, 'a');
}

const Tables& Ready() {
    std::call_once(builtOnce, Build);
    return TheTables();
}

std::string Map(const std::string& s, const std::array<char, 256>& table) {
    std::string r = s;
    // The cast keeps bytes from 128 up from becoming negative indexes where char is signed.
    for (char& c : r) c = table[static_cast<unsigned char>(c)];
    return r;
}

}  // namespace

void InitScrambleTable() { Ready(); }

std::string ScrambleText(const std::string& s) { return Map(s, Ready().forward); }

std::string UnscrambleText(const std::string& s) { return Map(s, Ready().backward); }

}  // namespace sba
