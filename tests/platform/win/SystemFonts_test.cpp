/*
 * Checks that the GUI font charset is derived from the system language: id 1041 gives 128, while
 * 1033, 1042 and 0 give 0.
 */
#include "SystemFonts.h"

#include <gtest/gtest.h>

#include "RegionalSettings.h"

namespace sba {
namespace {

TEST(SystemFonts, TheGuiFontCharsetFollowsTheSystemLanguage) {
    struct Case {
        uint16_t languageId;
        uint8_t charset;
    } cases[] = {{1041, 128}, {1033, 0}, {1042, 0}, {0, 0}};
    for (const Case& c : cases) {
        RegionalSettings().SetSystemLanguage("Any", c.languageId);
        EXPECT_EQ(DefaultGuiFontCharset(), c.charset) << c.languageId;
    }
    RegionalSettings().Reset();
}

}  // namespace
}  // namespace sba
