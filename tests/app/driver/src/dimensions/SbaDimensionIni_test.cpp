// Dimensions stored in ini sections: key order and defaults of each kind, value lists, errors.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "IniFiles.h"
#include "RegionalSettings.h"
#include "SbaConstants.h"
#include "SbaContinuousDimension.h"
#include "SbaDimensionClasses.h"
#include "SbaDiscreteDimension.h"
#include "SbaIdsDimension.h"
#include "SbaRelatedContinuousDimension.h"
#include "SbaSettings.h"

namespace sba {
namespace {

// Data delimiter and decimal point back to their defaults after each test.
class DimensionIni : public ::testing::Test {
protected:
    // The delimiter and the regional settings are process-wide, so they are reset before a test as
    // well: a suite that ran earlier without this fixture may have left other values behind.
    void SetUp() override {
        ResetSettingsGlobals();
        RegionalSettings().Reset();
    }
    void TearDown() override {
        ResetSettingsGlobals();
        RegionalSettings().Reset();
    }

    // Returns the key names in the order the section holds them, so comparing the result with a
    // literal vector checks the order of writing as well as the set of keys.
    static std::vector<std::string> Keys(const TMemIniFile& ini, const std::string& section) {
        TStringList keys;
        ini.ReadSection(section, keys);
        std::vector<std::string> r;
        for (int i = 0; i < keys.Count(); ++i) r.push_back(keys[i]);
        return r;
    }
    // Gives the whole section as one text of key=value lines. Comparing two such texts covers
    // names, order and values at once, including keys a test does not list.
    static std::string Section(const TMemIniFile& ini, const std::string& section) {
        TStringList pairs;
        ini.ReadSectionValues(section, pairs);
        return pairs.Text();
    }
    // As the filter reader does: the class of the kind name, then the flags of codes 1, 2 and 5.
    static std::unique_ptr<TSba_Dimension> ReadAsFilter(TMemIniFile& ini, const std::string& section) {
        // A section without DimensionType gives an empty kind, which the loop below then compares
        // like any other text.
        const std::string kind = ini.ReadString(section, "DimensionType", "");
        // Indexed by kind code in parallel with DimensionKindNames, so both tables must keep the
        // same order. Codes 0 to 2 share one class, as do 4 and 5; the class name alone therefore
        // cannot restore the kind, and the flags are set after reading.
        static const char* const classes[DimensionKindCount] = {
            "TSba_DiscreteDimension",   "TSba_DiscreteDimension",   "TSba_DiscreteDimension",
            "TSba_IdsDimension",        "TSba_ContinuousDimension", "TSba_ContinuousDimension",
            "TSba_RelatedContinuousDimension"};
        for (int code = 0; code < DimensionKindCount; ++code) {
            if (kind != DimensionKindNames[code]) continue;
            auto d = CreateDimensionFromIniByClassName(classes[code], ini, section, nullptr);
            // The casts are to references, so a wrong class throws std::bad_cast and fails the
            // test instead of giving a null pointer.
            if (code == 1) dynamic_cast<TSba_DiscreteDimension&>(*d).IsNumber = true;
            if (code == 2) dynamic_cast<TSba_DiscreteDimension&>(*d).Sequential = true;
            if (code == 5) dynamic_cast<TSba_ContinuousDimension&>(*d).IsContinuous = false;
            return d;
        }
        // Null means that no kind name matched; the caller asserts on it before using the result.
        return nullptr;
    }
};

// Builds the expected key list: the five leading keys, then those of the kind. Optional keys must
// be passed in their written position, for example Effective ahead of DimensionType.
std::vector<std::string> Common(std::initializer_list<std::string> more) {
    std::vector<std::string> keys = {"InternalDimName", "Dimension", "EqualFlag", "DimensionTableName", "NumValues"};
    keys.insert(keys.end(), more);
    return keys;
}

// Each case is saved to section A, read back the way a filter is, and saved again to section B.
// Besides the literal expectations, A and B must be identical, which catches a property that is
// written but not restored.
TEST_F(DimensionIni, EachKindRoundTripsWithItsKeysInOrder) {
    struct TCase {
        const char* Name;
        std::function<std::unique_ptr<TSba_Dimension>()> Make;
        std::vector<std::string> Keys;
        const char* Values;
    };
    const TCase cases[] = {
        {"discrete, escaped values",
         [] {
             auto d = std::make_unique<TSba_DiscreteDimension>("Event Name", "Event_map", nullptr);
             d->Negated = true;
             // Three of the values need escaping: the comma becomes \c, the backslash is doubled
             // and the line feed becomes \n. The slash in N/A is written as it is. Without the
             // escape for the comma, the first value would be read back as two.
             for (const char* v : {"a,b", "c\\d", "line\nfeed", "N/A"}) d->AddValue(v);
             return d;
         },
         Common({"DimensionType", "Values", "UseEscapeSequence"}), "a\\cb,c\\\\d,line\\nfeed,N/A"},
        {"discrete number in range, not effective",
         [] {
             auto d = std::make_unique<TSba_DiscreteDimension>("Status", "Event_meter", nullptr);
             // IsNumber gets no key of its own and is carried by the DimensionType text. InRange
             // and Effective=false do add keys, which is why this case lists two more than the
             // plain discrete one.
             d->IsNumber = true;
             d->InRange = true;
             d->Effective = false;
             d->AddValue("1");
             d->AddValue("5");
             return d;
         },
         Common({"Effective", "DimensionType", "Values", "InRange", "UseEscapeSequence"}), "1,5"},
        {"sequential",
         [] {
             auto d = std::make_unique<TSba_DiscreteDimension>("Step", "Event_meter", nullptr);
             // The keys are the same as for a plain discrete dimension, so only the DimensionType
             // text tells the two apart.
             d->Sequential = true;
             d->AddValue("x");
             return d;
         },
         Common({"DimensionType", "Values", "UseEscapeSequence"}), "x"},
        {"ids",
         [] {
             auto d = std::make_unique<TSba_IdsDimension>("Tree Path ID", "MsrsTreePath", nullptr);
             // The ids are written neither in the order of adding nor in numeric order: the
             // negative one comes first and 1003 stands between 3 and 7. The expected text pins
             // that order.
             for (int id : {7, -5, 3, 1003}) d->AddId(id);
             d->AsParent = false;
             return d;
         },
         Common({"DimensionType", "Values", "AsParent", "BasedOnTableName"}), "-5,3,1003,7"},
        {"continuous",
         [] {
             auto d = std::make_unique<TSba_ContinuousDimension>("End Time", "Event_meter", nullptr);
             // Ranges become a flat list of minimum and maximum pairs in the order they were
             // added, with no sorting or merging although these two overlap. Whole numbers have no
             // decimal part and 1e20 is written as 1E20.
             d->AddRange(0.5, 12);
             d->AddRange(-3, 1e20);
             return d;
         },
         Common({"DimensionType", "Values"}), "0.5,12,-3,1E20"},
        {"continuous number",
         [] {
             auto d = std::make_unique<TSba_ContinuousDimension>("Value", "Event_meter", nullptr);
             d->IsContinuous = false;
             d->AddRange(1, 2);
             return d;
         },
         Common({"DimensionType", "Values"}), "1,2"},
        {"related",
         [] {
             auto d = std::make_unique<TSba_RelatedContinuousDimension>("Transaction Response Time", "Event_meter",
                                                                        nullptr);
             // Each record is written as a triple with the name last, so 0.25 to 3 for login
             // becomes 0.25,3,login. The base dimension has its own key after the values.
             d->SetBaseDimension("Event Name");
             d->AddRecord("login", 0.25, 3);
             d->AddRecord("logout", 1, 2);
             return d;
         },
         Common({"DimensionType", "Values", "BaseDimension"}), "0.25,3,login,1,2,logout"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMemIniFile ini;
        auto d = c.Make();
        d->SaveToIni(ini, "A", true);
        EXPECT_EQ(Keys(ini, "A"), c.Keys);
        // The default "?" differs from any expected list, so a missing key cannot pass for an
        // empty value.
        EXPECT_EQ(ini.ReadString("A", "Values", "?"), c.Values);
        EXPECT_EQ(ini.ReadString("A", "NumValues", "?"), IntToStr(d->NumValues));
        // The file holds the positive form: EqualFlag is true when the dimension is not negated.
        EXPECT_EQ(ini.ReadBool("A", "EqualFlag", false), !d->Negated);

        auto back = ReadAsFilter(ini, "A");
        // This has to be an ASSERT because the lines below dereference the pointer.
        ASSERT_NE(back, nullptr);
        EXPECT_STREQ(back->ClassName(), d->ClassName());
        EXPECT_EQ(back->GetCount(), d->GetCount());
        EXPECT_EQ(back->Negated, d->Negated);
        EXPECT_EQ(back->Effective, d->Effective);
        // Writing the copy to a second section also compares what the getters above do not look
        // at, such as InRange, AsParent, the base dimension and the kind name.
        back->SaveToIni(ini, "B", true);
        EXPECT_EQ(Section(ini, "B"), Section(ini, "A"));
    }
}

// Both sections hold little more than the names and the values. NumValues is absent too, so the
// count has to come from splitting the list.
TEST_F(DimensionIni, AbsentKeysReadAsTheirDefaults) {
    TMemIniFile ini;
    ini.SetText(
        "[D]\nDimension=Event Name\nDimensionTableName=Event_map\nValues=a\n"
        "[I]\nDimension=Tree Path ID\nDimensionTableName=MsrsTreePath\nValues=4\n");
    auto d = TSba_DiscreteDimension::CreateFromIni(ini, "D", nullptr);
    EXPECT_FALSE(d->Negated);
    EXPECT_TRUE(d->Effective);
    EXPECT_FALSE(d->InRange);
    EXPECT_EQ(d->InternalDimName, "");
    auto ids = TSba_IdsDimension::CreateFromIni(ini, "I", nullptr);
    EXPECT_TRUE(ids->AsParent);
    // The section has no BasedOnTableName key, and the dimension read from it is a tree.
    EXPECT_TRUE(ids->IsTree());
    EXPECT_TRUE(ids->ContainsId(4));
}

// Some keys are written in one state only: Effective when it is false, InRange when it is true.
// Saving over an existing section must therefore remove them when the state changes, or the old
// value would be read back.
TEST_F(DimensionIni, KeysWrittenInOneStateOnlyDoNotSurviveAWriteOver) {
    TMemIniFile ini;
    TSba_DiscreteDimension d("Event Name", "Event_map", nullptr);
    d.AddValue("a");
    d.Effective = false;
    d.InRange = true;
    d.SaveToIni(ini, "S", true);
    // A separator key left from an earlier write would make the reader look for <#> in "a,b" and
    // find a single value. The count of 2 below shows that saving removed it.
    ini.WriteString("S", "ValuesSeperator", "<#>");
    d.Effective = true;
    d.InRange = false;
    d.AddValue("b");
    d.SaveToIni(ini, "S", true);
    auto back = TSba_DiscreteDimension::CreateFromIni(ini, "S", nullptr);
    EXPECT_TRUE(back->Effective);
    EXPECT_FALSE(back->InRange);
    EXPECT_EQ(back->NumValues, 2);

    TSba_IdsDimension ids("Host ID", "Host", nullptr);
    ids.AddId(2);
    // With UseIds=0 the reader takes the list as names instead of numbers. The key has to go when
    // ids are written, or the 2 would be looked up as a name.
    ini.WriteBool("I", "UseIds", false);
    ids.SaveToIni(ini, "I", true);
    EXPECT_FALSE(ini.ValueExists("I", "UseIds"));
    EXPECT_TRUE(TSba_IdsDimension::CreateFromIni(ini, "I", nullptr)->ContainsId(2));
}

TEST_F(DimensionIni, MalformedSectionsRaise) {
    // The first two rows lack a dimension or table name. The next two announce a count without
    // values. In the rest the number of items does not fit: ranges need pairs, so 1,2,3 fails, and
    // related ranges need triples, so both 1,2,a,b and 1,2 fail.
    struct {
        const char* ClassName;
        const char* Text;
        const char* Message;
    } cases[] = {
        {"TSba_DiscreteDimension", "DimensionTableName=T\nValues=a\n", "Dimension not defined correctly in file"},
        {"TSba_IdsDimension", "Dimension=D\nDimensionTableName=\nValues=1\n", "Dimension not defined correctly in file"},
        {"TSba_DiscreteDimension", "Dimension=D\nDimensionTableName=T\nNumValues=2\n", "No dimension Values defined"},
        {"TSba_ContinuousDimension", "Dimension=D\nDimensionTableName=T\nValues=\nNumValues=1\n",
         "No dimension Values defined"},
        {"TSba_ContinuousDimension", "Dimension=D\nDimensionTableName=T\nValues=1,2,3\n",
         "Dimension Values not formatted correctly"},
        // Without a catalogue the related names cannot be repaired.
        {"TSba_RelatedContinuousDimension", "Dimension=D\nDimensionTableName=T\nValues=1,2,a,b\n",
         "Dimension Values not formatted correctly"},
        {"TSba_RelatedContinuousDimension", "Dimension=D\nDimensionTableName=T\nValues=1,2\n",
         "Dimension Values not formatted correctly"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        TMemIniFile ini;
        ini.SetText(std::string("[S]\n") + c.Text);
        // A try block is used instead of EXPECT_THROW because the message is compared too. An
        // exception of another type is not caught here and fails the test.
        try {
            CreateDimensionFromIniByClassName(c.ClassName, ini, "S", nullptr);
            ADD_FAILURE() << "no exception";
        } catch (const EIniFileException& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
    // Values that are no numbers give the conversion error.
    for (const auto& c : {std::pair{"TSba_ContinuousDimension", "1,x"}, std::pair{"TSba_IdsDimension", "1,x"},
                          std::pair{"TSba_RelatedContinuousDimension", "1,x,n"}}) {
        // These lists have a valid number of items, a pair for the ranges and a triple for the
        // related ones, so the check of the count passes and the conversion of x is what raises.
        TMemIniFile ini;
        ini.SetText(std::string("[S]\nDimension=D\nDimensionTableName=T\nValues=") + c.second + "\n");
        EXPECT_THROW(CreateDimensionFromIniByClassName(c.first, ini, "S", nullptr), EConvertError) << c.first;
    }
    // Empty values and no count: no values, no error.
    TMemIniFile ini;
    // The difference from the failing rows above is the absent NumValues: an empty list is an
    // error only when a count above zero was announced.
    ini.SetText("[S]\nDimension=D\nDimensionTableName=T\n");
    for (const char* cls : {"TSba_DiscreteDimension", "TSba_ContinuousDimension", "TSba_IdsDimension"})
        EXPECT_TRUE(CreateDimensionFromIniByClassName(cls, ini, "S", nullptr)->IsEmpty()) << cls;
}

TEST_F(DimensionIni, ListsSplitOnTheDataDelimiterOrOnTheSeparatorKey) {
    // With the semicolon as delimiter a comma is ordinary text, so a,b;c splits into "a,b" and
    // "c".
    DataDelimiter = ';';
    TMemIniFile ini;
    ini.SetText(
        "[Plain]\nDimension=D\nDimensionTableName=T\nValues=a,b;c\n"
        "[Sep]\nDimension=D\nDimensionTableName=T\nValuesSeperator=|\nValues=a,b;c|d\n"
        "[EmptySep]\nDimension=D\nDimensionTableName=T\nValuesSeperator=\nValues=a;b<#>c\n");
    // Reads one section and returns its values as texts, so that each splitting rule can be
    // compared with a plain list.
    auto texts = [&](const char* section) {
        auto d = TSba_DiscreteDimension::CreateFromIni(ini, section, nullptr);
        std::vector<std::string> r;
        for (int i = 0; i < d->NumValues; ++i) {
            std::string t;
            d->GetValueText(i, t);
            r.push_back(t);
        }
        return r;
    };
    EXPECT_EQ(texts("Plain"), (std::vector<std::string>{"a,b", "c"}));
    // The separator key takes precedence over the data delimiter: the semicolon stays inside the
    // first value and only the bar splits.
    EXPECT_EQ(texts("Sep"), (std::vector<std::string>{"a,b;c", "d"}));
    // A key that is present but empty is not the same as an absent one: the list is then split at
    // <#>, and the semicolon stays in the text.
    EXPECT_EQ(texts("EmptySep"), (std::vector<std::string>{"a;b", "c"}));
}

TEST_F(DimensionIni, UnescapedListIsWrittenEscapedTheNextTime) {
    TMemIniFile ini;
    // Without the C++ escapes the list reads C:\run\a,b. As UseEscapeSequence is 0, its
    // backslashes are plain characters and must not be taken as the start of an escape.
    ini.SetText("[S]\nDimension=D\nDimensionTableName=T\nUseEscapeSequence=0\nValues=C:\\run\\a,b\n");
    auto d = TSba_DiscreteDimension::CreateFromIni(ini, "S", nullptr);
    std::string t;
    d->GetValueText(0, t);
    EXPECT_EQ(t, "C:\\run\\a");
    // The flag in the file governs only how that list is read. The dimension itself comes back
    // with escaping on, so the next save doubles the backslashes and writes the flag as true,
    // which keeps text and flag in step.
    EXPECT_TRUE(d->UseEscapeSequence);
    d->SaveToIni(ini, "S", true);
    EXPECT_EQ(ini.ReadString("S", "Values", ""), "C:\\\\run\\\\a,b");
    EXPECT_TRUE(ini.ReadBool("S", "UseEscapeSequence", false));
    auto again = TSba_DiscreteDimension::CreateFromIni(ini, "S", nullptr);
    // Reading the rewritten section has to undo the doubling exactly once and give the same value
    // as before.
    again->GetValueText(0, t);
    EXPECT_EQ(t, "C:\\run\\a");
}

TEST_F(DimensionIni, NumbersUseTheRegionalDecimalPointAndIdsFollowTheDelimiter) {
    // The decimal comma requires another data delimiter: with a comma for both, 1,5 and 2,25 would
    // split into four numbers and be read as two ranges.
    RegionalSettings().SetDecimalSeparator(',');
    DataDelimiter = ';';
    TMemIniFile ini;
    TSba_ContinuousDimension c("End Time", "Event_meter", nullptr);
    c.AddRange(1.5, 2.25);
    c.SaveToIni(ini, "C", true);
    EXPECT_EQ(ini.ReadString("C", "Values", ""), "1,5;2,25");
    auto back = TSba_ContinuousDimension::CreateFromIni(ini, "C", nullptr);
    TContinuousDimensionValue r;
    back->GetValueRange(0, r);
    EXPECT_EQ(r.Min, 1.5);
    EXPECT_EQ(r.Max, 2.25);

    TSba_IdsDimension ids("Host ID", "Host", nullptr);
    // Added as 3, 1, 2 and written as 1;2;3, so the text does not depend on the order of adding.
    for (int id : {3, 1, 2}) ids.AddId(id);
    ids.SaveToIni(ini, "I", true);
    EXPECT_EQ(ini.ReadString("I", "Values", ""), "1;2;3");
    auto idsBack = TSba_IdsDimension::CreateFromIni(ini, "I", nullptr);
    EXPECT_TRUE(idsBack->IsEqual(ids));
    // A list with both delimiters, ids out of order, reads in order.
    ini.WriteString("I", "Values", "1003;3,-2");
    idsBack = TSba_IdsDimension::CreateFromIni(ini, "I", nullptr);
    EXPECT_EQ(idsBack->GetIdCount(), 3);
    for (int id : {1003, 3, -2}) EXPECT_TRUE(idsBack->ContainsId(id)) << id;
    // The count of negative ids is kept up while reading as well, here for -2.
    EXPECT_EQ(idsBack->NegativeCount, 1);
}

// NumValues counts the items of the list and not the distinct ones: a,a,b stays three values.
TEST_F(DimensionIni, ReadingKeepsDuplicates) {
    TMemIniFile ini;
    ini.SetText("[S]\nDimension=D\nDimensionTableName=T\nValues=a,a,b\n");
    auto d = TSba_DiscreteDimension::CreateFromIni(ini, "S", nullptr);
    EXPECT_EQ(d->NumValues, 3);
}

}  // namespace
}  // namespace sba
