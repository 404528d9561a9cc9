/*
 * Checks that template names come back in the reverse order of pushing, that 30 are kept and
 * further ones dropped, and that popping with none left empties the caller's string.
 */
#include "TemplateNames.h"

#include <gtest/gtest.h>

using namespace sba;

TEST(TemplateNamesTest, LastInFirstOutAndBounded) {
    std::string name = "unchanged";
    PopTemplateName(name);
    EXPECT_EQ(name, "");
    for (int i = 0; i < 31; ++i) PushTemplateName("t" + std::to_string(i));  // the 31st is dropped
    for (int i = 29; i >= 0; --i) {
        PopTemplateName(name);
        EXPECT_EQ(name, "t" + std::to_string(i));
    }
    PopTemplateName(name);
    EXPECT_EQ(name, "");
}
