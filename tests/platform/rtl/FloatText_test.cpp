// Reading numbers as std::from_chars does: the short decimal forms read directly give the library's
// value, end and error to the bit, in every form the import files and hostile files hold.
#include "FloatText.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace sba::detail {
namespace {

uint64_t Bits(double v) {
    uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Both readers over the whole text: the same error, end and value.
void ExpectAsLibrary(const std::string& text) {
    double want = 12345.678, got = 12345.678;  // untouched on an error
    const auto w = std::from_chars(text.data(), text.data() + text.size(), want);
    const auto g = DecimalFromChars(text.data(), text.data() + text.size(), got);
    ASSERT_EQ(static_cast<int>(g.ec), static_cast<int>(w.ec)) << "'" << text << "'";
    ASSERT_EQ(g.ptr - text.data(), w.ptr - text.data()) << "'" << text << "'";
    ASSERT_EQ(Bits(got), Bits(want)) << "'" << text << "'";
}

TEST(DecimalFromChars, EdgeFormsReadAsTheLibraryReadsThem) {
    for (const char* text :
         {"0", "-0", "0.0", "-0.000", "5", "5.", ".5", "-.5", "-", "", ".", "+1", "1.5", "-1.5", "007.25",
          "123456789012345", "1234567890123456", "12345678901234567890", "0.123456789012345", "0.1234567890123456",
          "99999999999999.9", "999999999999999", "1e3", "1.5E-0001", " 1.50000000000000E+0002", "2.5e", "1.5.5",
          "0x10", "inf", "-nan", "12abc", "3.25,7", "3.25\r\n", "1.7976931348623157", "0.000000000000001",
          "4503599627370497", "9007199254740993", "0.30000000000000004", "1.005", "-2.675", "100000000000000.5"})
        ExpectAsLibrary(text);
}

TEST(DecimalFromChars, ValuesInTheFormsWrittenReadAsTheLibraryReadsThem) {
    std::mt19937_64 random(85);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    char buf[64];
    for (int i = 0; i < 200000; ++i) {
        // Durations and times of a run, money-like values, tiny and huge ones, either sign.
        const double scale = std::pow(10.0, static_cast<int>(random() % 24) - 8);
        double v = unit(random) * scale * (random() % 2 ? 1 : -1);
        if (i % 3 == 0) v = std::round(v * 1000) / 1000;
        ExpectAsLibrary(std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr));
        ExpectAsLibrary(std::string(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15).ptr));
        ExpectAsLibrary(std::string(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, i % 17).ptr));
        // Random digit strings with a point somewhere, up to 18 digits.
        std::string digits = (random() % 2 ? "-" : "");
        const int n = 1 + static_cast<int>(random() % 18);
        const int point = static_cast<int>(random() % static_cast<uint64_t>(n + 1));
        for (int d = 0; d < n; ++d) {
            if (d == point && d > 0) digits += '.';
            digits += static_cast<char>('0' + random() % 10);
        }
        ExpectAsLibrary(digits);
    }
}

}  // namespace
}  // namespace sba::detail
