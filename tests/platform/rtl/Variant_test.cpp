/*
 * Pins down how a Variant picks its kind from the C++ type it is built from, how it converts on
 * reading, and when two of them are equal. Empty and null values read as zero or empty text, while
 * text that doesn't parse and numbers that don't fit raise EConvertError.
 */
#include "Variant.h"

#include <gtest/gtest.h>

#include "SysUtils.h"

namespace sba {

TEST(Variant, KindsAndConversions) {
    EXPECT_TRUE(Variant().IsEmpty());
    EXPECT_TRUE(Variant::Null().IsNull());
    EXPECT_TRUE(Variant::Null().IsEmptyOrNull());
    EXPECT_EQ(Variant(5).Type(), VarType::Int32);
    EXPECT_EQ(Variant(int64_t(5)).Type(), VarType::Int64);
    EXPECT_EQ(Variant(size_t(5)).Type(), VarType::Int64);
    EXPECT_EQ(Variant(2.5).Type(), VarType::Double);
    EXPECT_EQ(Variant("x").Type(), VarType::Text);
    EXPECT_EQ(Variant(true).Type(), VarType::Bool);
    EXPECT_EQ(Variant::FromDate(25569.5).Type(), VarType::Date);

    EXPECT_EQ(Variant("12").AsInt(), 12);
    EXPECT_EQ(Variant(2.5).AsInt(), 2);  // halves to even
    EXPECT_EQ(Variant(3.5).AsInt(), 4);
    // Text with a fraction is accepted as an integer and rounded like a double, so the half goes
    // to the even 2.
    EXPECT_EQ(Variant("2.5").AsInt64(), 2);
    EXPECT_DOUBLE_EQ(Variant("1.25").AsDouble(), 1.25);
    EXPECT_EQ(Variant().AsInt(), 0);
    EXPECT_EQ(Variant::Null().AsString(), "");
    EXPECT_EQ(Variant(0.1).AsString(), "0.1");
    EXPECT_EQ(Variant(int64_t(-7)).AsString(), "-7");
    EXPECT_EQ(Variant(true).AsString(), "True");
    EXPECT_TRUE(Variant("true").AsBool());
    EXPECT_FALSE(Variant("0").AsBool());
    EXPECT_TRUE(Variant(3).AsBool());
    EXPECT_THROW(Variant("abc").AsInt(), EConvertError);
    EXPECT_THROW(Variant("abc").AsDouble(), EConvertError);
    EXPECT_THROW(Variant("maybe").AsBool(), EConvertError);
    // 2^40 needs more than 32 bits: AsInt raises instead of cutting off the upper bits.
    EXPECT_THROW(Variant(int64_t(1) << 40).AsInt(), EConvertError);
    EXPECT_THROW(Variant(1e300).AsInt64(), EConvertError);
}

TEST(Variant, Equality) {
    EXPECT_EQ(Variant(3), Variant(int64_t(3)));
    EXPECT_EQ(Variant(3), Variant(3.0));
    EXPECT_EQ(Variant("a"), Variant(std::string("a")));
    // Numbers compare by value across kinds, but text is not converted for a comparison, though
    // "3" would read as 3.
    EXPECT_FALSE(Variant("3") == Variant(3));
    EXPECT_FALSE(Variant() == Variant::Null());
    EXPECT_EQ(Variant(), Variant());
    TArrayOfVars arr{1, "two", 3.0};
    EXPECT_EQ(arr.size(), 3u);
    EXPECT_EQ(arr[1].AsString(), "two");
}

}  // namespace sba
