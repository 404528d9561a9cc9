/*
 * Checks the list of time granularities, whose entries hold a dimension, a unit and the amount as
 * text. Amounts are converted both ways: SetGranularitySeconds turns seconds into an entry's unit,
 * and GetGranularityStructure turns an entry into seconds for a statement. The remaining tests
 * cover the capacity limit, copying, and storage in an ini section. Bad indexes and amounts are
 * expected to throw, and a refused change must leave the entry as it was.
 */
#include "SbaGranularity.h"

#include <gtest/gtest.h>

#include "IniFiles.h"
#include "SysUtils.h"

namespace sba {

// The unit is kept when the seconds make a whole number of it: 120 s is 2 minutes. Otherwise the
// entry switches to seconds: 90 s would be 1.5 minutes, so "90" in seconds is stored. The default
// unit and the unknown unit 9 count as seconds, yet 2.5 turns the default into tsSeconds.
TEST(GranularityData, SetGranularitySeconds) {
    struct Case {
        uint8_t unit;
        float seconds;
        const char* text;
        uint8_t unitAfter;
    } cases[] = {
        {tsMinutes, 120, "2", tsMinutes},
        {tsMinutes, 90, "90", tsSeconds},
        {tsMilliseconds, 0.5f, "500", tsMilliseconds},
        {tsMilliseconds, 0.0005f, "0.000500000023748726", tsSeconds},
        {tsHours, 7200, "2", tsHours},
        {tsHours, 1800, "1800", tsSeconds},
        {tsSeconds, 0.25f, "0.25", tsSeconds},
        {tsDefault, 5, "5", tsDefault},
        {tsDefault, 2.5f, "2.5", tsSeconds},
        {9, 7, "7", 9},
    };
    for (const auto& c : cases) {
        TSba_GranularityData g;
        g.AddEntry("Elapsed Time", "1", c.unit);
        g.SetGranularitySeconds(0, c.seconds);
        std::string dim, text;
        // No case expects 255, so a GetEntry that failed to write the unit would show up.
        uint8_t unit = 255;
        g.GetEntry(0, dim, unit, text);
        EXPECT_EQ(text, c.text) << int(c.unit) << " " << c.seconds;
        EXPECT_EQ(unit, c.unitAfter) << int(c.unit) << " " << c.seconds;
        EXPECT_EQ(dim, "Elapsed Time");
    }
}

TEST(GranularityData, SetGranularitySecondsRefusesBadArguments) {
    TSba_GranularityData g;
    g.AddEntry("Elapsed Time", "3", tsMinutes);
    try {
        // With one entry, index 1 is the first one past the end.
        g.SetGranularitySeconds(1, 60);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Index out of bounds for Granularity Array");
    }
    EXPECT_THROW(g.SetGranularitySeconds(-1, 60), Exception);
    EXPECT_THROW(g.SetGranularitySeconds(0, 0), Exception);
    EXPECT_THROW(g.SetGranularitySeconds(0, -60), Exception);
    std::string dim, text;
    uint8_t unit = 0;
    // After four refused calls the entry must still read 3 minutes.
    g.GetEntry(0, dim, unit, text);
    EXPECT_EQ(text, "3");
    EXPECT_EQ(unit, tsMinutes);
}

TEST(GranularityData, StatementRecordInSeconds) {
    struct Case {
        uint8_t unit;
        const char* text;
        const char* seconds;
    } cases[] = {
        {tsHours, "2", "7200"},      {tsMilliseconds, "250", "0.25"}, {tsMinutes, "2", "120"},
        {tsMinutes, "0.5", "30"},    {tsSeconds, "5", "5"},          {tsDefault, "10", "10"},
        {tsMilliseconds, "1", "0.001"}, {7, "4", "4"},
    };
    for (const auto& c : cases) {
        TSba_GranularityData g;
        // This first entry is a decoy: reading index 1 proves that the index is honoured.
        g.AddEntry("x", "1", tsSeconds);
        g.AddEntry("Elapsed Time", c.text, c.unit);
        TGranularityStructure s;
        // The record is filled with leftovers beforehand, because callers may reuse one and every
        // old field has to be overwritten.
        s.Alias = "stale";
        s.HasRange = true;
        s.RangeMin = 4;
        g.GetGranularityStructure(1, s);
        EXPECT_EQ(s.Field, "@Elapsed Time@");
        // Hours are multiplied by 3600 and milliseconds divided by 1000, so 2 hours give "7200"
        // and 250 ms give "0.25"; unknown unit 7 passes through unchanged.
        EXPECT_EQ(s.Granularity, c.seconds) << int(c.unit) << " " << c.text;
        EXPECT_EQ(s.Alias, "");
        EXPECT_FALSE(s.HasRange);
        EXPECT_EQ(s.RangeMin, 0);
        EXPECT_EQ(s.ColumnIndex, 0);
    }
    TSba_GranularityData bad;
    bad.AddEntry("T", "two", tsMinutes);
    bad.AddEntry("T", "x", tsMilliseconds);
    TGranularityStructure s;
    // Text that is not a number raises a conversion error when the record is requested; AddEntry
    // accepts it without complaint.
    EXPECT_THROW(bad.GetGranularityStructure(0, s), EConvertError);
    EXPECT_THROW(bad.GetGranularityStructure(1, s), EConvertError);
    EXPECT_THROW(bad.GetGranularityStructure(2, s), Exception);
}

TEST(GranularityData, EntriesCapacityAndAssign) {
    TSba_GranularityData g;
    for (int i = 0; i < MaxGranularityEntries; ++i) g.AddEntry("D" + IntToStr(i), IntToStr(i + 1), tsSeconds);
    // One entry beyond the limit throws and leaves the count at the maximum.
    EXPECT_THROW(g.AddEntry("D", "1", tsSeconds), Exception);
    EXPECT_EQ(g.Count(), MaxGranularityEntries);
    TSba_GranularityData copy(g);
    ASSERT_EQ(copy.Count(), MaxGranularityEntries);
    std::string name;
    copy.GetDimension(10, name);
    EXPECT_EQ(name, "D10");
    TSba_Granularity a, b;
    a.Data.AddEntry("Elapsed Time", "5", tsSeconds);
    b.Data.AddEntry("Other", "1", tsHours);
    b.Data.AddEntry("Other", "1", tsHours);
    // Assign replaces the target's entries instead of appending: two before, one after.
    b.Assign(a);
    ASSERT_EQ(b.Data.Count(), 1);
    b.Data.GetDimension(0, name);
    EXPECT_EQ(name, "Elapsed Time");
    g.Clear();
    EXPECT_EQ(g.Count(), 0);
    EXPECT_THROW(g.GetDimension(0, name), Exception);
}

TEST(GranularityData, IniRoundTripAndDefaults) {
    TMemIniFile ini;
    TSba_GranularityData empty;
    // Loading from a section that does not exist yet gives one default entry, not an empty list.
    // This has to run before the save below, which fills the same section.
    empty.LoadFromIni(ini, "Granularity");
    ASSERT_EQ(empty.Count(), 1);
    std::string dim = "x", text;
    uint8_t unit = 9;
    empty.GetEntry(0, dim, unit, text);
    EXPECT_EQ(dim, "");
    EXPECT_EQ(unit, 0);
    EXPECT_EQ(text, "1");

    TSba_GranularityData g;
    g.AddEntry("Elapsed Time", "250", tsMilliseconds);
    // Only the first entry goes into the ini section, so a list of two comes back as one.
    g.AddEntry("Not stored", "7", tsSeconds);
    g.SaveToIni(ini, "Granularity");
    EXPECT_EQ(ini.ReadString("Granularity", "Dimension", ""), "Elapsed Time");
    // The unit is written as its number, which ties existing ini files to the numeric values of
    // the unit constants.
    EXPECT_EQ(ini.ReadString("Granularity", "TimeScaleType", ""), "1");
    EXPECT_EQ(ini.ReadString("Granularity", "Granularity", ""), "250");
    TSba_GranularityData back;
    back.LoadFromIni(ini, "Granularity");
    ASSERT_EQ(back.Count(), 1);
    back.GetEntry(0, dim, unit, text);
    EXPECT_EQ(dim, "Elapsed Time");
    EXPECT_EQ(unit, tsMilliseconds);
    EXPECT_EQ(text, "250");
}

}  // namespace sba
