/*
 * Checks the record of one Vuser and the lookup from a group name and a Vuser ID to an index. The
 * lookup keeps a growable table per group, in which -1 stands for no index, and the ID ranges are
 * written from all groups together. The test of refused IDs also loads log settings, because it
 * checks the warning as well as the result.
 */
#include "SbaVuserInfo.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "SettingsLog.h"
#include "VUserTransMap.h"

namespace sba {
namespace {

TEST(TSba_VuserInfo, CreateDescriptionAndStatus) {
    TSba_VuserInfo v;
    EXPECT_FALSE(v.IsStatus3);
    EXPECT_FALSE(v.TransMapCreated);
    EXPECT_EQ(v.TransMap, nullptr);
    EXPECT_EQ(v.HostId, -1);
    EXPECT_EQ(v.GroupId, -1);
    EXPECT_EQ(v.VuserIdId, -1);
    EXPECT_EQ(v.ScriptId, -1);
    v.Host = "gen1";
    v.Group = "g";
    v.Script = "login";
    v.Id = 12;
    EXPECT_EQ(v.GetDescription(), "Host:gen1, Group:g, Script:login, ID:12");
    v.SetStatus(3);
    EXPECT_TRUE(v.IsStatus3);
    v.SetStatus(2);
    EXPECT_FALSE(v.IsStatus3);
    EXPECT_EQ(v.Status, 2);
    EXPECT_EQ(v.GetPointGranularity("mic_conn"), nullptr);
}

TEST(TSba_VuserInfo, TransMapIsCreatedOnce) {
    TSba_VuserInfo v;
    v.CreateTransMap();
    ASSERT_NE(v.TransMap, nullptr);
    TVUserTransMap* first = v.TransMap.get();
    // The transaction marks this map: the same pointer and a count of 1 afterwards show that the
    // second call neither replaces nor empties it.
    first->AddTransaction(1, 1, 0, 0, 1, "", 0);
    v.CreateTransMap();
    EXPECT_EQ(v.TransMap.get(), first);
    EXPECT_EQ(v.TransMap->Count(), 1);
}

TEST(TSba_VuserInfoAccess, SetAndGetPerGroup) {
    TSba_VuserInfoAccess a;
    EXPECT_TRUE(a.SetIndex("g1", 5, 50));
    EXPECT_TRUE(a.SetIndex("G1", 5, 51));  // names compare with regard to case
    EXPECT_EQ(a.GroupCount(), 2);
    EXPECT_EQ(a.GetIndex("g1", 5), 50);
    EXPECT_EQ(a.GetIndex("G1", 5), 51);
    EXPECT_EQ(a.GetIndex("g1", 4), -1);
    EXPECT_EQ(a.GetIndex("g2", 5), -1);
    EXPECT_EQ(a.GetIndex("g1", 200), -1);  // above the capacity
    EXPECT_EQ(a.GetIndex("g1", -1), -1);
}

TEST(TSba_VuserInfoAccess, GrowsBeyondTheCapacity) {
    TSba_VuserInfoAccess a;
    ASSERT_TRUE(a.SetIndex("g", 250, 7));
    EXPECT_EQ(a.Groups[0]->Capacity, 350);
    EXPECT_EQ(a.GetIndex("g", 250), 7);
    // ID 349 is the last slot within the capacity of 350 and ID 350 the first beyond it; an unset
    // slot and a missing one both read as -1.
    EXPECT_EQ(a.GetIndex("g", 349), -1);
    EXPECT_EQ(a.GetIndex("g", 350), -1);
}

TEST(TSba_VuserInfoAccess, RefusesNegativeAndHugeIds) {
    test::TempDir dir;
    test::ScopedEnv windows("SBA_WINDOWS_DIR", dir.str());
    dir.write("RORudozaro80.ini", "[Log]\nEnabled=1\nFileName=" + dir.file("settings.log") + "\nLogMsgs=wrn\n");
    // The settings come from the folder in SBA_WINDOWS_DIR, so the variable and the ini file must
    // be in place first.
    LoadLogSettings();
    TSba_VuserInfoAccess a;
    EXPECT_FALSE(a.SetIndex("g", -1, 3));
    EXPECT_FALSE(a.SetIndex("g", TSba_VuserInfoAccess::MaxVuserId, 3));
    EXPECT_FALSE(a.SetIndex("g", 2147483647, 3));
    EXPECT_EQ(a.GroupCount(), 0);
    // The limit is exclusive: MaxVuserId itself was refused above, one less is stored.
    EXPECT_TRUE(a.SetIndex("g", TSba_VuserInfoAccess::MaxVuserId - 1, 3));
    EXPECT_EQ(a.GetIndex("g", TSba_VuserInfoAccess::MaxVuserId - 1), 3);
    const std::string log = test::ReadWholeFile(dir.file("settings.log"));
    EXPECT_NE(log.find("Vuser ID 2147483647 of group g ignored"), std::string::npos) << log;
    EXPECT_EQ(log.find("ID -1"), std::string::npos) << log;
}

TEST(TSba_VuserInfoAccess, IdRanges) {
    struct Case {
        std::vector<std::pair<const char*, int32_t>> ids;
        const char* text;
    };
    const Case cases[] = {
        {{}, ""},
        {{{"g", 7}}, "7"},
        {{{"g", 1}, {"g", 2}, {"g", 3}, {"g", 5}, {"g", 7}, {"g", 8}}, "1-3#5#7-8"},
        {{{"a", 1}, {"b", 2}, {"a", 4}}, "1-2#4"},
        {{{"a", 0}, {"b", 300}}, "0#300"},
    };
    for (const Case& c : cases) {
        TSba_VuserInfoAccess a;
        for (const auto& [group, id] : c.ids) a.SetIndex(group, id, 0);
        // Starting from other text shows that the call replaces the string, even when there are no
        // IDs.
        std::string text = "x";
        a.GetVuserIdRanges(text);
        EXPECT_EQ(text, c.text);
    }
}

TEST(TSba_VuserInfoAccess, RangesSkipCleared) {
    TSba_VuserInfoAccess a;
    a.SetIndex("g", 3, 1);
    a.SetIndex("g", 4, 1);
    // Storing -1 unsets ID 4 again; with it still set the text would be "3-4".
    a.SetIndex("g", 4, -1);
    std::string text;
    a.GetVuserIdRanges(text);
    EXPECT_EQ(text, "3");
}

}  // namespace
}  // namespace sba
