/*
 * Checks safe arrays of one and two dimensions: creation with free lower bounds, element access,
 * deep copies and refusal of bad indexes or shapes. Make2D builds the matrices and ExpectBounds
 * reads back the limits of one dimension. Elements are copied in and out, so the tests free what
 * they read as well as the arrays they create.
 */
#include <gtest/gtest.h>

#include "OleAuto.h"
#include "OleVariant.h"
#include "WideString.h"

using namespace sba;

namespace {

SAFEARRAY* Make2D(VARTYPE vt, int32_t lb0, uint32_t n0, int32_t lb1, uint32_t n1) {
    // A SAFEARRAYBOUND holds the element count first and the lower bound second, the reverse of
    // this function's parameter order.
    SAFEARRAYBOUND b[2] = {{n0, lb0}, {n1, lb1}};
    return SafeArrayCreate(vt, 2, b);
}

// Dimensions are numbered from 1. The upper bound is inclusive: lower bound 0 with 10 elements
// gives 0 + 10 - 1 = 9.
void ExpectBounds(SAFEARRAY* a, uint32_t dim, int32_t lo, int32_t hi) {
    int32_t l = 0, u = 0;
    EXPECT_EQ(SafeArrayGetLBound(a, dim, &l), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(a, dim, &u), S_OK);
    EXPECT_EQ(l, lo) << "dimension " << dim;
    EXPECT_EQ(u, hi) << "dimension " << dim;
}

}  // namespace

TEST(SafeArray, VariantMatrixOfDoublesAndCurrencyCopiesAndReadsBack) {
    SAFEARRAY* a = Make2D(VT_VARIANT, 1, 3, 0, 10);  // [1..3, 0..9]
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(SafeArrayGetDim(a), 2u);
    for (int32_t i = 1; i <= 3; ++i)
        for (int32_t j = 0; j <= 9; ++j) {
            int32_t idx[2] = {i, j};
            // Odd columns hold currency and even ones doubles, so one matrix mixes types. The
            // doubles encode their position: row 2, column 4 holds 24, so swapped indexes would
            // show.
            OleVariant cell = (j % 2) ? OleVariant(CY{-100000000}) : OleVariant(i * 10.0 + j);
            ASSERT_EQ(SafeArrayPutElement(a, idx, &cell.Raw()), S_OK);
        }
    SAFEARRAY* c = nullptr;
    ASSERT_EQ(SafeArrayCopy(a, &c), S_OK);
    // The source is destroyed before the copy is read, so cells still shared between the two would
    // be noticed.
    SafeArrayDestroy(a);
    ExpectBounds(c, 1, 1, 3);
    ExpectBounds(c, 2, 0, 9);
    for (int32_t i = 1; i <= 3; ++i)
        for (int32_t j = 0; j <= 9; ++j) {
            int32_t idx[2] = {i, j};
            VARIANT v;
            ASSERT_EQ(SafeArrayGetElement(c, idx, &v), S_OK);
            if (j % 2) {
                EXPECT_EQ(v.vt, VT_CY);
                EXPECT_EQ(v.cyVal.int64, -100000000);
            } else {
                EXPECT_EQ(v.vt, VT_R8);
                EXPECT_EQ(v.dblVal, i * 10.0 + j);
            }
            VariantClear(&v);
        }
    VARTYPE vt = 0;
    SafeArrayGetVartype(c, &vt);
    EXPECT_EQ(vt, VT_VARIANT);
    SafeArrayDestroy(c);
}

TEST(SafeArray, StringMatrixAndVectorFromFive) {
    SAFEARRAY* s = Make2D(VT_BSTR, 0, 3, 0, 4);  // [0..2, 0..3]
    for (int32_t i = 0; i <= 2; ++i)
        for (int32_t j = 0; j <= 3; ++j) {
            int32_t idx[2] = {i, j};
            WideString text("r" + std::to_string(i) + "c" + std::to_string(j) + "\xE2\x82\xAC");
            // The array stores its own copy of the string, which is why text may free its buffer
            // at the end of each pass.
            BSTR b = text.Get();
            ASSERT_EQ(SafeArrayPutElement(s, idx, &b), S_OK);
        }
    SAFEARRAY* c = nullptr;
    ASSERT_EQ(SafeArrayCopy(s, &c), S_OK);
    SafeArrayDestroy(s);
    // The last cell of the matrix, the one an error in the size or offset calculation would hit
    // first.
    int32_t idx[2] = {2, 3};
    BSTR out = nullptr;
    ASSERT_EQ(SafeArrayGetElement(c, idx, &out), S_OK);
    EXPECT_EQ(BstrToUtf8(out), "r2c3\xE2\x82\xAC");
    SysFreeString(out);
    SafeArrayDestroy(c);

    SAFEARRAY* v = SafeArrayCreateVector(VT_R8, 5, 4);  // [5..8]
    ExpectBounds(v, 1, 5, 8);
    for (int32_t i = 5; i <= 8; ++i) {
        // Index 7 therefore holds 7 / 4.0 = 1.75, the value looked up in the copy below.
        double d = i / 4.0;
        ASSERT_EQ(SafeArrayPutElement(v, &i, &d), S_OK);
    }
    OleVariant asVariant = OleVariant::FromArray(v);
    OleVariant copy = asVariant;  // a deep copy through the variant
    EXPECT_EQ(VarTypeAsText(copy.Type()), "Array Double");
    int32_t i = 7;
    double d = 0;
    ASSERT_EQ(SafeArrayGetElement(copy.Raw().parray, &i, &d), S_OK);
    EXPECT_EQ(d, 1.75);
    // Different array pointers show that copying the variant duplicated the array and not just the
    // pointer to it.
    EXPECT_NE(copy.Raw().parray, asVariant.Raw().parray);
}

TEST(SafeArray, BadIndexesAndShapes) {
    SAFEARRAY* a = Make2D(VT_I4, -1, 2, 10, 3);  // [-1..0, 10..12]
    // The first four pairs step just outside one limit while the other index stays valid, and the
    // last uses both integer extremes.
    const int32_t bad[][2] = {{-2, 10}, {1, 10}, {0, 9}, {0, 13}, {INT32_MIN, INT32_MAX}};
    int32_t value = 4;
    for (const auto& idx : bad) {
        EXPECT_EQ(SafeArrayPutElement(a, idx, &value), DISP_E_BADINDEX);
        EXPECT_EQ(SafeArrayGetElement(a, idx, &value), DISP_E_BADINDEX);
    }
    int32_t bound = 0;
    // With two dimensions only 1 and 2 are valid, so 3 and 0 are refused on either side.
    EXPECT_EQ(SafeArrayGetLBound(a, 3, &bound), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayGetUBound(a, 0, &bound), DISP_E_BADINDEX);
    int32_t good[2] = {0, 12};
    EXPECT_EQ(SafeArrayPutElement(a, good, &value), S_OK);
    value = 0;
    EXPECT_EQ(SafeArrayGetElement(a, good, &value), S_OK);
    EXPECT_EQ(value, 4);
    SafeArrayDestroy(a);

    SAFEARRAY* empty = SafeArrayCreateVector(VT_BSTR, 0, 0);  // a count of 0 is allowed
    ASSERT_NE(empty, nullptr);
    int32_t ub = 7;
    EXPECT_EQ(SafeArrayGetUBound(empty, 1, &ub), S_OK);
    // The upper bound of an empty vector is 0 + 0 - 1 = -1, so a loop from lower to upper bound
    // runs zero times.
    EXPECT_EQ(ub, -1);
    int32_t zero = 0;
    BSTR b = nullptr;
    EXPECT_EQ(SafeArrayGetElement(empty, &zero, &b), DISP_E_BADINDEX);
    SafeArrayDestroy(empty);

    SAFEARRAYBOUND three[3] = {{1, 0}, {1, 0}, {1, 0}};
    // Three dimensions are refused here, and so are interface elements on the next line.
    EXPECT_EQ(SafeArrayCreate(VT_I4, 3, three), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_DISPATCH, 1, three), nullptr);
    // 0x10000 * 0x10000 is 2 to the power of 32, which would wrap to 0 in a 32-bit count and make
    // a huge request look tiny.
    SAFEARRAYBOUND huge[2] = {{0x10000, 0}, {0x10000, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_VARIANT, 2, huge), nullptr);
}
