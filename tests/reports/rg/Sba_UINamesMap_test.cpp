// The display-names map: look-ups in any case, what a second load does, and the shipped file.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "IniFiles.h"
#include "Sba_UINamesMap.h"
#include "TestSupport.h"

namespace sba {
namespace {

// Passes only if GetName throws: a plain return reaches ADD_FAILURE. The error depends on the
// map's state, since on a loaded map an unknown key gives an empty text and no exception.
void ExpectNotLoaded(const ISba_UINamesMap& map) {
    try {
        map.GetName("ReportGenerator", "rgHits");
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Error: Names map was not loaded");
    }
}

TEST(UINamesMap, LooksUpInAnyCaseTrimmedAndEmptyWhenMissing) {
    test::TempDir dir;
    // The padding is deliberate: the spaces around the section line, before the key and on both
    // sides of the value must all go, so that "rgHits =  Total Hits:  " reads as "Total Hits:".
    const std::string file = dir.write("names.ini", "; a comment\n\n  [ReportGenerator]  \n rgHits =  Total Hits:  \n"
                                                    "rgEmpty=\n[Other]\nrgHits=other\n");
    const auto map = TSba_UINamesMapFactory::CreateNamesMap();
    map->Load(file);
    struct Case {
        const char *section, *key, *expected;
    };
    // rgHits stands in both sections with different values, so the last row shows that the section
    // takes part in the look-up. A key with no value and a missing key both give "", so a caller
    // cannot tell them apart.
    const Case cases[] = {{"ReportGenerator", "rgHits", "Total Hits:"}, {"REPORTGENERATOR", "RGHITS", "Total Hits:"},
                          {"reportgenerator", "rgEmpty", ""},           {"ReportGenerator", "rgMissing", ""},
                          {"Missing", "rgHits", ""},                    {"other", "rghits", "other"}};
    for (const Case& c : cases) EXPECT_EQ(map->GetName(c.section, c.key), c.expected) << c.section << " " << c.key;
}

TEST(UINamesMap, LoadsANewNameOnlyAndKeepsTheMapForAMissingOne) {
    test::TempDir dir;
    const auto map = TSba_UINamesMapFactory::CreateNamesMap();
    // Loading a file that is not there raises nothing; the map just stays unloaded, and the error
    // comes at the first GetName.
    map->Load(dir.file("missing.ini"));
    ExpectNotLoaded(*map);

    const std::string first = dir.write("a.ini", "[ReportGenerator]\nrgHits=A\n");
    map->Load(first);
    dir.write("a.ini", "[ReportGenerator]\nrgHits=edited\n");
    map->Load(first);
    EXPECT_EQ(map->GetName("ReportGenerator", "rgHits"), "A") << "the same name is not read again";
    map->Load(dir.file("missing.ini"));
    EXPECT_EQ(map->GetName("ReportGenerator", "rgHits"), "A");
    map->Load(dir.write("b.ini", "[ReportGenerator]\nrgHits=B\n"));
    EXPECT_EQ(map->GetName("ReportGenerator", "rgHits"), "B");
}

TEST(UINamesMap, TheProcessWideMapIsMadeOnceAndRGNameNeedsALoadedOne) {
    // The map is shared by the whole process, so one left by an earlier test is dropped first;
    // RGName must throw while there is none.
    UINamesMapFinalize();
    EXPECT_THROW(RGName("rgHits"), Exception);
    UINamesMapInitialize();
    ISba_UINamesMap* made = UINamesMap();
    UINamesMapInitialize();
    EXPECT_EQ(UINamesMap(), made);
    // Initializing only makes the map. Until Load is called it answers with the same error as any
    // unloaded map.
    ExpectNotLoaded(*made);
    made->Load(test::BinaryDir() + "/data/RG_UINames.ini");
    EXPECT_EQ(RGName("rgHits"), "Total Hits:");
    UINamesMapFinalize();
}

TEST(UINamesMap, TheShippedFileHasEveryKeyAndTheSummaryCaptions) {
    const TMemIniFile shipped(test::SourceDir() + "/data/RG_UINames.ini");
    const char* const keys[] = {"rgScenarioName",  "rgResultName",    "rgSessionName",  "rgScenarioDuration",
                                "rgMaxVUsers",     "rgThroughput",    "rgHits",         "rgStartedOn",
                                "rgEndedOn",       "rgSchedulerDuration", "rgLoadBehavior", "rgScriptName",
                                "rgScriptType",    "rgScriptFile",    "rgGroup",        "rgMsrName",
                                "rgMonitorType",   "rgMsrDesc",       "rgMaximumShort", "rgMaximumLong",
                                "rgMinimumShort",  "rgMinimumLong",   "rgAverageShort", "rgAverageLong",
                                "rgStdDevShort",   "rgStdDevLong",    "N/A"};
    for (const char* key : keys)
        EXPECT_FALSE(shipped.ReadString("ReportGenerator", key, "").empty()) << key;
    // The scenario summary finds its rows by these captions.
    std::ifstream summary(test::SourceDir() + "/data/AnalysisSummary.asc");
    std::set<std::string> labels;
    for (std::string line; std::getline(summary, line);) {
        // getline cuts at the line feed only, so a file with CRLF line ends leaves a carriage
        // return that would keep "Total Hits:" from matching.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // rfind from position 0 matches only at the start of the line, and "FieldName=" has 10
        // characters, so substr(10) is the bare caption.
        if (line.rfind("FieldName=", 0) == 0) labels.insert(line.substr(10));
    }
    // If the summary file could not be opened, labels is empty and each of these checks fails
    // instead of passing unnoticed.
    for (const char* key : {"rgMaxVUsers", "rgThroughput", "rgHits"})
        EXPECT_TRUE(labels.count(shipped.ReadString("ReportGenerator", key, ""))) << key;
}

}  // namespace
}  // namespace sba
