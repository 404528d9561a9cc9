// The callback helpers of the current-generation loader: reader texts, path and error names, the
// SQL breakdown information tags, the breakdown settings and the user-defined granularity points.
#include "SbaLoader7Texts.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

using namespace sba;

TEST(Loader7Texts, NilTextsHopPairsAndErrorNames) {
    // A null pointer must come out as an empty string, because building a std::string from null is
    // undefined behaviour.
    EXPECT_EQ(ReaderText(nullptr), "");
    EXPECT_EQ(ReaderText("a;b"), "a;b");

    // One missing end is replaced by N/A, but a pair with both ends missing gives no text at all,
    // not "(N/A->N/A)". The leading space and the three trailing ones are part of the result.
    const struct {
        const char *a, *b, *expected;
    } pairs[] = {
        {"src", "dst", " (src->dst)   "}, {"", "dst", " (N/A->dst)   "}, {"src", "", " (src->N/A)   "}, {"", "", ""}};
    for (const auto& c : pairs) EXPECT_EQ(FormatHopPair(c.a, c.b), c.expected) << c.a << "|" << c.b;

    // Colons are dropped and each tab turns into one space without merging, so the two tabs before
    // "refused" leave two spaces.
    EXPECT_EQ(CleanErrorMessage("Error:\tconnection\t\trefused: x::"), "Error connection  refused x");
    EXPECT_EQ(CleanErrorMessage(""), "");
    // Zero has its own wording; other codes are printed as they are, with the sign kept.
    EXPECT_EQ(ErrorEventName(0), "Error (unidentified)");
    EXPECT_EQ(ErrorEventName(-26), "Error -26");
    EXPECT_EQ(ErrorEventName(17), "Error 17");
}

TEST(Loader7Texts, SqlBreakdownInformationTags) {
    TSba_BreakdownSettings on;
    TSba_BreakdownSettings off;
    off.SiebelEnable = false;
    off.OracleEnabled = false;

    auto siebel = ParseSqlBreakdownInfo("SSQLBD session-7", on);
    EXPECT_EQ(siebel.Kind, TSba_SqlBreakdownInfo::Siebel);
    EXPECT_EQ(siebel.SiebelSession, "session-7");

    // The entries after the tag are split at commas. The padding comes before file_ind here, and
    // the bare word "other" must not disturb either value.
    auto ora = ParseSqlBreakdownInfo("ora_bd wasted_time_padding=0.5,file_ind=3,other", on);
    EXPECT_EQ(ora.Kind, TSba_SqlBreakdownInfo::Oracle);
    // With value_or an absent value shows up as a mismatch against "?" instead of an exception.
    EXPECT_EQ(ora.OracleFileInd.value_or("?"), "3");
    EXPECT_EQ(ora.OraclePadding.value_or("?"), "0.5");

    // Padding alone marks no Oracle breakdown but is kept.
    auto padding = ParseSqlBreakdownInfo("ora_bd wasted_time_padding=2", on);
    EXPECT_EQ(padding.Kind, TSba_SqlBreakdownInfo::None);
    EXPECT_EQ(padding.OraclePadding.value_or("?"), "2");

    // A tag without its content counts as no breakdown: no session after SSQLBD, no entries after
    // ora_bd, or a file_ind without "=" and a value.
    for (const char* nothing : {"", "SSQLBD", "SSQLBD ", "ora_bd ", "xxxxxxxxxx", "ora_bd file_ind"})
        EXPECT_EQ(ParseSqlBreakdownInfo(nothing, on).Kind, TSba_SqlBreakdownInfo::None) << nothing;
    // The tags are well formed, so only the disabled settings can turn the result into None.
    EXPECT_EQ(ParseSqlBreakdownInfo("SSQLBD session-7", off).Kind, TSba_SqlBreakdownInfo::None);
    EXPECT_EQ(ParseSqlBreakdownInfo("ora_bd file_ind=1", off).Kind, TSba_SqlBreakdownInfo::None);
}

TEST(Loader7Texts, BreakdownSettingsDefaultsAndEveryKey) {
    test::TempDir dir;
    // A file that does not exist yields the defaults rather than a failure.
    const TSba_BreakdownSettings defaults = ReadBreakdownSettings(dir.file("missing.ini"));
    EXPECT_EQ(defaults.SURLSize, 25);
    EXPECT_EQ(defaults.InstURLLen, 8);
    EXPECT_TRUE(defaults.LURL && defaults.CollectWPB && defaults.SiebelEnable && defaults.OracleEnabled &&
                defaults.SarmEnabled);
    EXPECT_FALSE(defaults.SiebelUseAppsSettings || defaults.SiebelRepErr || defaults.OracleRepErr || defaults.SarmRepErr);
    EXPECT_EQ(defaults.OracleTimScaleOverride, -1.0);
    EXPECT_EQ(defaults.OracleSyncPointSqlPart1, "select 'syncpoint");

    // Each on/off key is set to the opposite of its default, so a key that is not read shows up
    // below.
    dir.write("p.ini",
              "[WPB]\nSURLSize=40\nInstURLLen=4\nLURL=0\nCollectWPB=0\n"
              "[SiebelDBSQL]\nSEnable=0\nUseAppsSettings=1\nFilesTRange=3\nRepErr=1\n"
              "[OraDbBd]\nEnabled=0\nRepErr=1\nTimScaleOverride=2.5\nSetTraceSqlPart=a\nSetUnlimitedSqlPart=b\n"
              "SyncPointSqlPart1=c\nSyncPointSqlPart2=d\n"
              "[SarmBd]\nEnabled=0\nRepErr=1\n");
    const TSba_BreakdownSettings s = ReadBreakdownSettings(dir.file("p.ini"));
    EXPECT_EQ(s.SURLSize, 40);
    EXPECT_EQ(s.InstURLLen, 4);
    EXPECT_FALSE(s.LURL || s.CollectWPB || s.SiebelEnable || s.OracleEnabled || s.SarmEnabled);
    EXPECT_TRUE(s.SiebelUseAppsSettings && s.SiebelRepErr && s.OracleRepErr && s.SarmRepErr);
    EXPECT_EQ(s.SiebelFilesTRange, 3);
    // 2.5 has an exact binary form, so comparing for equality is sound.
    EXPECT_EQ(s.OracleTimScaleOverride, 2.5);
    // Joining the four one-letter texts checks them at once: a swapped or unread key changes
    // "abcd".
    EXPECT_EQ(s.OracleSetTraceSqlPart + s.OracleSetUnlimitedSqlPart + s.OracleSyncPointSqlPart1 +
                  s.OracleSyncPointSqlPart2,
              "abcd");
}

TEST(Loader7Texts, UserDefinedPointsWithAGranularity) {
    test::TempDir dir;
    EXPECT_TRUE(GetGranularityDataPoints(dir.path()).empty());
    dir.write("UserDefinedDP.ini",
              "[UserDefinedDataPoints]\nNumOfDataPoints=3\nDataPointLabel_0=a\nGranulartyMode_0=1\n"
              "DataPointLabel_1=b\nDataPointLabel_2=c\nGranulartyMode_2=2\n");
    // Point b has no mode key and is left out, while c after it is still found: a gap does not end
    // the scan.
    EXPECT_EQ(GetGranularityDataPoints(dir.path()), (std::vector<std::string>{"a", "c"}));
    // A count far beyond the keys ends with the keys.
    dir.write("UserDefinedDP.ini", "[UserDefinedDataPoints]\nNumOfDataPoints=2147483647\nDataPointLabel_0=a\nGranulartyMode_0=1\n");
    EXPECT_EQ(GetGranularityDataPoints(dir.path()), (std::vector<std::string>{"a"}));
}

TEST(Loader7Texts, VuserIdNotificationValue) {
    EXPECT_EQ(VuserIdNotificationValue("1-3#5", 0, std::nullopt), "1-3#5,Dummy2");
    // The result mixes both texts: the leading 1 is only in the first argument, the 9 only in the
    // third.
    EXPECT_EQ(VuserIdNotificationValue("1-3#5", 2, std::string("4#9,Dummy2")), "1-5#9,Dummy2");
    // Without a third text, a second argument of 2 yields just the two placeholders and nothing of
    // "1-3#5", unlike the call with 0.
    EXPECT_EQ(VuserIdNotificationValue("1-3#5", 2, std::nullopt), "Dummy1,Dummy2");
}
