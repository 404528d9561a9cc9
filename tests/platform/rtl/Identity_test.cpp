// Random identities: their form, and that only an equal whole identity is the same.
#include "Identity.h"

#include <gtest/gtest.h>

#include <set>

namespace sba {
namespace {

TEST(Identity, NewIdentitiesAreWellFormedAndDistinct) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string id = NewIdentity();
        EXPECT_TRUE(IsIdentity(id)) << id;
        EXPECT_TRUE(seen.insert(id).second) << id;
    }
}

TEST(Identity, OnlyWholeEqualIdentitiesAreTheSame) {
    const std::string id = NewIdentity();
    std::string other = id;
    other[31] = other[31] == '0' ? '1' : '0';
    struct Case {
        std::string a, b;
        bool same;
    } const cases[] = {
        {id, id, true},
        {id, other, false},
        {id, id.substr(0, 31), false},         // a prefix
        {id + "0", id + "0", false},           // too long to be one
        {"", "", false},                       // nothing proves nothing
        {std::string(32, 'G'), std::string(32, 'G'), false},
        {"0123456789ABCDEF0123456789ABCDEF", "0123456789ABCDEF0123456789ABCDEF", false},  // not our spelling
    };
    for (const Case& c : cases) EXPECT_EQ(SameIdentity(c.a, c.b), c.same) << c.a << " / " << c.b;
}

}  // namespace
}  // namespace sba
