// The record line and the delimited scan.
#include <gtest/gtest.h>

#include "RegionalSettings.h"
#include "SbaLexAnalyzer.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "TokenFiles.h"

using namespace sba;

TEST(RecordLine, ATokenRecordGivesTypedFields) {
    test::TempDir dir;
    TSba_LexAnalyzer lex;
    // The second record is empty, so the first read ends after three fields and the next one meets
    // an end of record at once.
    test::WriteRecords(dir.file("r.eve"), {{7, 2.5, "text"}, {}});
    ASSERT_EQ(lex.OpenFile(dir.file("r.eve")), 0);
    TSba_FileString line;
    EXPECT_EQ(line.ReadRecord(lex.GetTokenProc()), 0);
    ASSERT_EQ(line.Count(), 3);
    EXPECT_EQ(line.FieldType(0), 3);
    EXPECT_EQ(line.FieldType(1), 3);
    EXPECT_EQ(line.FieldType(2), 2);
    EXPECT_EQ(line.GetDouble(0), 7.0);
    // Numbers share field type 3 whether written whole or with a fraction, so the same field can
    // be read through GetInteger and GetDouble. Text is type 2 and answers only to GetString; the
    // wrong getter raises instead of converting.
    EXPECT_EQ(line.GetInteger(0), 7);
    EXPECT_EQ(line.GetDouble(1), 2.5);
    EXPECT_EQ(line.GetString(2), "text");
    try {
        line.GetString(0);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "The Field type must be string");
    }
    EXPECT_THROW(line.GetInteger(2), Exception);
    EXPECT_THROW(line.GetDouble(3), Exception);  // beyond the record

    EXPECT_EQ(line.ReadRecord(lex.GetTokenProc()), 0);  // an end of record at once
    EXPECT_EQ(line.Count(), 0);
    // Code 2 marks the end of the file and is repeated on a further read, so a caller may ask
    // again without harm.
    EXPECT_EQ(line.ReadRecord(lex.GetTokenProc()), 2);
    EXPECT_EQ(line.ReadRecord(lex.GetTokenProc()), 2);
}

TEST(RecordLine, SetLineCutsAtRunsOfBlanks) {
    const struct {
        std::string text;
        std::vector<std::string> fields;
        std::vector<int> types;
    } cases[] = {
        {"  a  12   -3.5 ", {"a", "12", "-3.5"}, {2, 3, 3}},
        {"", {}, {}},
        {"   ", {}, {}},
        {"one", {"one"}, {2}},
        {"1e3 x1", {"1e3", "x1"}, {3, 2}},
    };
    for (const auto& c : cases) {
        TSba_FileString line(c.text);
        ASSERT_EQ(line.Count(), static_cast<int>(c.fields.size())) << c.text;
        for (int i = 0; i < line.Count(); ++i) {
            EXPECT_EQ(line.FieldType(i), c.types[i]) << c.text;
            if (c.types[i] == 2) {
                EXPECT_EQ(line.GetString(i), c.fields[i]);
            }
        }
    }
    TSba_FileString line("x -3.7");
    EXPECT_EQ(line.GetDouble(1), -3.7);
    // GetInteger drops the fraction towards zero: -3.7 gives -3, where rounding would give -4.
    EXPECT_EQ(line.GetInteger(1), -3);
    // The regional decimal separator decides what reads as a number.
    RegionalSettings().SetDecimalSeparator(',');
    // With the comma as separator the two fields swap roles: "2,5" reads as the number 2.5, while
    // "2.5" stays text of type 2.
    line.SetLine("2,5 2.5");
    EXPECT_EQ(line.FieldType(0), 3);
    EXPECT_EQ(line.GetDouble(0), 2.5);
    EXPECT_EQ(line.FieldType(1), 2);
    // The regional settings outlive this test, so the comma is taken back before other tests parse
    // numbers.
    RegionalSettings().Reset();
}

TEST(DelimitedFileScan, RecordsGrowTheArrayByTen) {
    test::TempDir dir;
    TSba_LexAnalyzer lex;
    test::Record big;
    // The fields cycle through integer, fraction and text by i % 3: index 0 gives 0, index 1 gives
    // 1.5 and index 2 gives "s2", the three values checked below.
    for (int i = 0; i < 25; ++i) big.push_back(i % 3 == 0 ? test::Tok(i) : i % 3 == 1 ? test::Tok(i + 0.5) : test::Tok("s" + std::to_string(i)));
    test::WriteRecords(dir.file("s.eve"), {big, {}, {1}});
    ASSERT_EQ(lex.OpenFile(dir.file("s.eve")), 0);
    TSba_DelimitedFileScan scan(&lex);
    TSDEvent record;
    ASSERT_TRUE(scan.ReadRecord(record));
    // Values is the allocated size and Count the fields in use: 25 fields need three steps of ten,
    // hence 30. Readers must stop at Count, because the array is not shrunk or cleared for a
    // shorter record.
    EXPECT_EQ(record.Values.size(), 30u);
    EXPECT_EQ(record.Count, 25);
    EXPECT_EQ(record.Values[0].Type(), VarType::Int32);
    EXPECT_EQ(record.Values[1].AsDouble(), 1.5);
    EXPECT_EQ(record.Values[2].AsString(), "s2");
    ASSERT_TRUE(scan.ReadRecord(record));
    EXPECT_EQ(record.Count, 0);
    ASSERT_TRUE(scan.ReadRecord(record));
    EXPECT_EQ(record.Count, 1);
    EXPECT_EQ(record.Values[1].AsDouble(), 1.5);  // values beyond the count stay
    EXPECT_FALSE(scan.ReadRecord(record));
}

TEST(DelimitedFileScan, ARecordWithANulInATextIsRefusedAndTheNextOneRead) {
    test::TempDir dir;
    TSba_LexAnalyzer lex;
    // The explicit lengths keep the NUL inside the strings; built from the bare literal, "a\0b"
    // would end after the a.
    test::WriteRecords(dir.file("n.eve"), {{1, std::string("a\0b", 3)}, {2, "ab"}, {std::string(1, '\0')}, {3}});
    TSba_DelimitedFileScan scan(&lex);
    ASSERT_EQ(scan.OpenFile(dir.file("n.eve")), 0);
    TSDEvent record;
    ASSERT_TRUE(scan.ReadRecord(record));
    EXPECT_EQ(record.Count, 2);
    EXPECT_EQ(record.Values[1].AsString(), "ab");
    ASSERT_TRUE(scan.ReadRecord(record));
    EXPECT_EQ(record.Count, 1);
    EXPECT_EQ(record.Values[0].AsInt(), 3);
    EXPECT_FALSE(scan.ReadRecord(record));
    EXPECT_FALSE(scan.Failed());
    EXPECT_EQ(scan.NulTexts().Count, 2);
    // The positions count from 1 and include the refused records: of the four written, the first
    // and the third hold a NUL.
    EXPECT_EQ(scan.NulTexts().First, (std::vector<int64_t>{1, 3}));
    // The next file counts its own.
    ASSERT_EQ(scan.OpenFile(dir.file("n.eve")), 0);
    EXPECT_EQ(scan.NulTexts().Count, 0);
}
