// Summary-data configuration: graph lookup, web graph choice, column maps and response-time ranges.
#include <gtest/gtest.h>

#include "IniFiles.h"
#include "SbaEvents.h"
#include "SbaSDConfig.h"
#include "SbaSettings.h"
#include "SysUtils.h"
#include "TextUtils.h"

using namespace sba;

namespace {

// Builds an ini in memory, so each test can show its configuration next to the values it expects.
TMemIniFile Ini(const std::string& text) {
    TMemIniFile ini;
    ini.SetText(text);
    return ini;
}

// Each graph stands for one lookup rule: a prefix, an ignored prefix, an ignored exact name, a
// monitor graph, the catch-all and a plain name. AllOthers carries the ignore flag on purpose, to
// show that the flag does not stop the catch-all.
const char* const Config = R"([General]
NumOfGraphs=6
[graph_0]
ESName=MON_
UseAsPrefix=1
[graph_1]
ESName=skip_
UseAsPrefix=1
IgnoreGraph=1
[graph_2]
ESName=hidden
IgnoreGraph=1
[graph_3]
ESName=sdmon
IsSDMonGraph=1
[graph_4]
ESName=AllOthers
IgnoreGraph=1
[graph_5]
ESName=es_tr_response_time
[AggProps]
GroupedFields=Vuser ID,Host ID
)";

// Gives the section name, such as graph_0, and not the ESName. A null result becomes "nil", so the
// expectations can be plain strings.
std::string Found(const TSba_SDConfigData& config, const std::string& type, bool includeIgnored, bool isSDMon) {
    const TGraphSDMetaData* graph = config.FindGraphMeta(type, includeIgnored, isSDMon);
    return graph == nullptr ? "nil" : graph->Name;
}

}  // namespace

TEST(SDConfig, FindGraphMetaFollowsPrefixExactAndCatchAllRules) {
    const TSba_SDConfigData config(Ini(Config));
    ASSERT_EQ(config.Graphs.size(), 6u);
    EXPECT_EQ(config.GroupedFields.Count(), 2);
    EXPECT_EQ(config.GroupedFields[1], "Host ID");
    // A graph that matches by prefix or exact name but is refused by its flags ends the search
    // with null. The catch-all answers only when nothing matched: "hidden" without ignored graphs
    // gives nil, while "Hidden" matches no name and reaches graph_4.
    struct Case { const char* type; bool includeIgnored, isSDMon; const char* expected; };
    const Case cases[] = {
        {"x_mon_cpu", false, false, "graph_0"},   // prefix anywhere, other letter case
        {"MON_", false, true, "nil"},             // prefix found but not a monitor graph
        {"my_SKIP_it", true, false, "nil"},       // ignored prefix: nil, AllOthers not tried
        {"hidden", false, false, "nil"},
        {"hidden", true, false, "graph_2"},
        {"Hidden", true, false, "graph_4"},       // exact names are case-sensitive
        {"sdmon", false, true, "graph_3"},
        {"sdmon", false, false, "nil"},
        {"unknown", false, false, "graph_4"},     // catch-all, whatever its flags
        {"unknown", false, true, "nil"},          // never for a monitor search
        {"", false, false, "graph_4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Found(config, c.type, c.includeIgnored, c.isSDMon), c.expected) << c.type;
}

// The first sub-section is named with _sub_0, but the following ones are plain _1, _2 and so on.
// For g that gives g, g_sub_0, g_1 and g_2, which makes nine lines. The section g_sub_1 does not
// fit the pattern and is left out, although it stands between them in the file.
TEST(SDConfig, SubSectionsAreCollectedWhileTheyFollowOn) {
    const TMemIniFile ini = Ini("[g]\nESName=a\n[g_sub_0]\nk=0\n[g_1]\nk=1\n[g_sub_1]\nk=x\n[g_2]\nk=2\n"
                                "[h]\nESName=b\n[h_1]\nk=1\n");
    const TGraphSDMetaData g(ini, "g");
    TStringList expected;
    for (const char* line : {"[g]", "ESName=a", "[g_sub_0]", "k=0", "[g_1]", "k=1", "[g_2]", "k=2"}) expected.Add(line);
    ASSERT_EQ(g.Lines.Count(), expected.Count());
    for (int i = 0; i < expected.Count(); ++i) EXPECT_EQ(g.Lines[i], expected[i]);
    const TGraphSDMetaData h(ini, "h");
    EXPECT_EQ(h.Lines.Count(), 2);  // without "_sub_0" no sub-section is taken
}

TEST(SDConfig, ChooseWebGraphs) {
    // Both graphs start out ignored, so a loadable one can only be the work of ChooseWebGraphs.
    const char* const web = "[General]\nNumOfGraphs=2\n[graph_0]\nESName=HTTP_RC\nIgnoreGraph=1\n"
                            "[graph_1]\nESName=mic_conn\nIgnoreGraph=1\n";
    // HTTP_RC is preferred when both types are present, and mic_conn then stays ignored. If the
    // combined hits graph is there too, neither is made loadable, though WebHits is still true.
    struct Case { const char* types; bool webHits, httpLoadable, hitsLoadable; };
    const Case cases[] = {
        {"HTTP_RC,mic_conn", true, true, false},
        {"mic_conn", false, false, true},
        {"Http_and_hit_per_sec_for_offline,HTTP_RC", true, false, false},
        {"", false, false, true},  // a section without GraphType is the vuser graph
    };
    for (const Case& c : cases) {
        // ChooseWebGraphs changes the ignore flags, so every case needs a fresh configuration.
        TSba_SDConfigData config(Ini(web));
        TMemIniFile sum;
        TStringList sections, types;
        SplitString(c.types, types, ",", false);
        for (int i = 0; i < types.Count(); ++i) {
            const std::string section = "graph_" + std::to_string(i);
            sections.Add(section);
            sum.WriteString(section, "GraphType", types[i]);
        }
        // Writing another key makes the section exist while its GraphType stays missing.
        if (types.Count() == 0) { sections.Add("graph_0"); sum.WriteString("graph_0", "Measurement_num", "0"); }
        config.ChooseWebGraphs(sum, sections);
        EXPECT_EQ(config.WebHits, c.webHits) << c.types;
        EXPECT_EQ(!config.Graphs[0]->IgnoreGraph, c.httpLoadable) << c.types;
        EXPECT_EQ(!config.Graphs[1]->IgnoreGraph, c.hitsLoadable) << c.types;
    }
}

TEST(SDConfig, EventToTableMapTakesSlotsAndConstants) {
    // An entry reads column<-slot, or column<-"value" for a constant. Columns 31 and -1 are out of
    // range and must not upset the entries around them.
    const TGraphSDMetaData g(Ini("[g]\nEventToTableMap=3<-2,7<-\"1\",0<-0,31<-1,-1<-1\n"), "g");
    TSba_SummaryDataEvent record;
    record.SetDouble(2, 12.5);
    TGraphSDMetaData bound(Ini("[g]\nEventToTableMap=3<-2,7<-\"1\",0<-0\n"), "g");
    bound.BindRecord(&record);
    // Column 3 maps to slot 2, where 12.5 was stored. Column 7 is the quoted constant 1 and can be
    // read both as an integer and as a double.
    EXPECT_DOUBLE_EQ(bound.GetDoubleValue(3), 12.5);
    EXPECT_EQ(bound.GetIntValue(7), 1);
    EXPECT_DOUBLE_EQ(bound.GetDoubleValue(7), 1.0);
    EXPECT_EQ(bound.GetIntValue(0), 0);
    EXPECT_THROW(bound.GetIntValue(3), Exception);  // slot 2 holds a double
    // Unlisted columns are the constant -1; columns outside the map are ignored.
    EXPECT_EQ(g.EventToTableMap[5].IsConstant, 1);
    // For a constant, FieldIndex holds the value itself and not a slot number, so -1 here is the
    // value of the column.
    EXPECT_EQ(g.EventToTableMap[5].FieldIndex, -1);
    EXPECT_THROW(g.GetIntValue(30), Exception);
    // Without a map every column is slot 0.
    const TGraphSDMetaData none(Ini("[g]\nESName=x\n"), "g");
    EXPECT_EQ(none.EventToTableMap[9].IsConstant, 0);
    EXPECT_EQ(none.EventToTableMap[9].FieldIndex, 0);
    // Text that is not a number, on either side of the arrow, already fails in the constructor.
    EXPECT_THROW(TGraphSDMetaData(Ini("[g]\nEventToTableMap=a<-1\n"), "g"), EConvertError);
    EXPECT_THROW(TGraphSDMetaData(Ini("[g]\nEventToTableMap=1<-x\n"), "g"), EConvertError);
}

TEST(SDConfig, ResponseTimeRanges) {
    // The pieces are split at #. In the first line the name itself contains a comma, and the id is
    // the number after the last one, 17; the third and fourth pieces, 1.5 and 9.25, are the
    // minimum and maximum. The empty line and the one without an id are passed over, and reading
    // goes on to id 4.
    const TMemIniFile sum = Ini("[graph_0]\nMeasurement_num=5\nMeasurement_0=log,in,17#0#1.5#9.25#3\n"
                                "Measurement_1=\nMeasurement_2=noid\nMeasurement_3=b,4#1#2#3#4\n"
                                "Measurement_4=c,5#1#2\nMeasurement_5=d,6#1#2#3#4\n");
    TSba_SDConfigData config(Ini(Config));
    config.ReadResponseTimeRanges(sum, "graph_0");
    // The ranges are read from section graph_0 of the summary file but land in the
    // es_tr_response_time graph, which is number 5 in the configuration.
    const TGraphSDMetaData& g = *config.Graphs[5];
    ASSERT_TRUE(g.HasResponseTimeRanges);
    ASSERT_EQ(g.ResponseTimeRanges.size(), 2u);  // the five-piece break ends the reading
    EXPECT_EQ(g.ResponseTimeRanges[0].MeasurementId, 17);
    EXPECT_DOUBLE_EQ(g.ResponseTimeRanges[0].Minimum, 1.5);
    EXPECT_DOUBLE_EQ(g.ResponseTimeRanges[0].Maximum, 9.25);
    EXPECT_EQ(g.ResponseTimeRanges[1].MeasurementId, 4);

    TSba_SummaryDataEvent record;
    // The known ids are 17 and 4, so binding a record whose slot 0 is 0 must leave this value
    // untouched.
    record.SetDouble(4, 0.0);
    config.Graphs[5]->BindRecord(&record);  // slot 0 is 0: no range
    EXPECT_DOUBLE_EQ(record.GetDouble(4), 0.0);

    TSba_SDConfigData newer(Ini(Config));
    // The version has to be set before the call. With 1 the same input leaves the graph without
    // ranges.
    newer.Version = 1;
    newer.ReadResponseTimeRanges(sum, "graph_0");
    EXPECT_FALSE(newer.Graphs[5]->HasResponseTimeRanges);
    // The x stands where the minimum belongs. A bad number there raises an error, unlike a line
    // with too few pieces.
    EXPECT_THROW(TSba_SDConfigData(Ini(Config)).ReadResponseTimeRanges(Ini("[s]\nMeasurement_num=1\nMeasurement_0=a,1#0#x#2#3\n"), "s"),
                 EConvertError);
}

TEST(SDConfig, CountBeyondTheFileAndMissingFile) {
    // The count claims two billion graphs while one section exists, so the constructor must not
    // trust the number when it builds the list.
    const TSba_SDConfigData huge(Ini("[General]\nNumOfGraphs=2000000000\n[graph_0]\nESName=a\n"));
    EXPECT_LE(huge.Graphs.size(), 2u);
    EXPECT_EQ(Found(huge, "a", false, false), "graph_0");
    // With no graphs there is no catch-all either, so the lookup gives null.
    const TSba_SDConfigData empty(Ini(""));
    EXPECT_TRUE(empty.Graphs.empty());
    EXPECT_EQ(Found(empty, "a", false, false), "nil");
}

TEST(SDConfig, ShippedConfigurationDescribesTheGeneratedGraphs) {
    // Without an argument the constructor takes the shipped configuration instead of a text from
    // the test.
    const TSba_SDConfigData config;
    for (const char* type : {"es_tr_total_trpass", "es_tr_response_time", "es_tr_tprange_pass", "es_tr_aborted",
                             "es_tr_runtime_vusers", "mic_conn", "HTTP_RC"}) {
        // Ignored graphs are included, because the test asks whether a graph is described, not
        // whether it would be loaded.
        const TGraphSDMetaData* graph = config.FindGraphMeta(type, true, false);
        ASSERT_NE(graph, nullptr) << type;
        // Comparing the name shows that the type has its own entry and was not answered by the
        // catch-all.
        EXPECT_EQ(graph->ESName, type);
        EXPECT_FALSE(graph->FactTableName.empty()) << type;
        EXPECT_FALSE(graph->EventType.empty()) << type;
    }
    // An unknown type must give the last graph, so the catch-all has to stay at the end of the
    // shipped configuration.
    EXPECT_EQ(Found(config, "something_else", false, false), config.Graphs.back()->Name);
    ASSERT_EQ(config.GroupedFields.Count(), 1);
    EXPECT_EQ(config.GroupedFields[0], "Vuser ID");
}
