// Data-point sets read from a definition folder, "UserDefinedDP.ini" and the product ini.
#include <gtest/gtest.h>

#include <filesystem>

#include <set>

#include "GenRun.h"
#include "IniFiles.h"
#include "Registry.h"
#include "SbaDataPoints.h"
#include "SbaSettings.h"
#include "SettingsLog.h"
#include "SysUtils.h"
#include "TestSupport.h"

using namespace sba;

namespace {

// Entry 0 has a label ending in "*" and fills all the keys. Entry 1 has a title but an empty
// label. Entry 2 leaves out the replicate, table code and granularity keys and names another
// aggregation event than entry 0, so the two usable entries differ in their aggregated flag.
const std::string UserIni =
    "[UserDefinedDataPoints]\nNumOfDataPoints=3\n"
    "DataPointLabel_0=Disk*\nMeasurementName_0=Disk\nMeasurementType_0=UserType\nDataPointReplicate_0=rep\n"
    "DPFactTableCode_0=2\nGranulartyMode_0=1\nAggEfectingEvent_0=DataPointAgg\n"
    "DataPointLabel_1=\nMeasurementName_1=skipped\n"
    "DataPointLabel_2=MyPoint\nMeasurementName_2=My point\nMeasurementType_2=Other\nAggEfectingEvent_2=WebAgg\n";

// Each test gets a temporary folder that holds its registry file, windows folder, data folder and
// result folder. A TSba_DataPointMap takes its sets from these files, so a test writes them first
// and builds the map afterwards; a changed file is checked with a new map.
class DataPoints : public ::testing::Test {
protected:
    void SetUp() override {
        // The scoped SBA_REGISTRY_FILE variable names a file in the temporary folder, which is new
        // for each test, so the key has to be created here before DataPath can be written.
        TRegistry reg(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(SbaRegKey, true));
        reg.WriteString("DataPath", dir.file("data"));
        // MonitorDefinitions relies on both entries: the menu title UnixRes1 leads to Unix7,
        // reported as type "Unix", and a cm_j2ee graph titled "/EJB/..." is reported as cm_ejb.
        dir.write("data/GeneralSettings.txt", "[MonMap]\nMap=UnixRes1=Unix7\n[General]\nEnableJ2EEToEjbBD=1\n");
        dir.write("data/UserDefinedDP.ini", UserIni);
        // DataPointAgg=1 and WebAgg=0 make the first entry of UserIni aggregated and the last one
        // not. The log file named here is read back by the CommonDirectory test.
        dir.write("windows/" + std::string(ProductIniName),
                  "[Log]\nEnabled=1\nFileName=" + dir.file("settings.log") +
                      "\n[Data Config]\nUseAggregation=1\nAutoLoadConfig=0\nDataPointAgg=1\nWebAgg=0\n");
        // This has to come after the product ini is written, or the log settings would not point
        // at this test's settings.log.
        LoadLogSettings();
    }
    // Runs while the scoped variables and the folder still exist. Emptying the ini and loading it
    // again keeps later tests from logging into a folder that is about to go.
    void TearDown() override {
        dir.write("windows/" + std::string(ProductIniName), "");
        LoadLogSettings();
    }

    // A graph definition file of the result folder.
    void Def(const std::string& name, const std::string& keys) { dir.write("run/" + name, "[Graph definition]\n" + keys); }
    // The path only; nothing creates the folder here. Tests that write no definition file create
    // it themselves.
    std::string Run() const { return dir.file("run"); }

    // Must stay the first member: the two variables below call dir.file() while they are
    // initialized, and members are built in order of declaration. Destruction runs the other way,
    // so the variables go before the folder.
    test::TempDir dir;
    test::ScopedEnv registry{"SBA_REGISTRY_FILE", dir.file("registry.ini")};
    test::ScopedEnv windows{"SBA_WINDOWS_DIR", dir.file("windows")};
};

}  // namespace

// An empty result folder still gives all six sets; the web set and the user-defined set work
// without any definition file.
TEST_F(DataPoints, WebAndUserDefinedNames) {
    std::filesystem::create_directories(Run());
    TSba_DataPointMap map(Run());
    ASSERT_EQ(map.GetSetCount(), 6);
    // The position of a set is part of the contract: other tests in this file reach sets by
    // number, such as GetSet(5) for the network set. A position past the last answers nullptr.
    const int kinds[] = {dpkWeb, dpkUserDefined, dpkResource, dpkSegment, dpkTimeout, dpkNetwork};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(map.GetSet(i)->Kind(), kinds[i]);
    EXPECT_EQ(map.GetSet(6), nullptr);

    TSba_GeneralDataPoint* web = map.FindSet("HTTP_200");
    ASSERT_EQ(web, map.GetSet(0));
    // Select stores the match in the set and the Selected getters read it back, so each Select
    // replaces the previous answer. A title may differ from the name, as "mic_conn" with "Hits"
    // shows, and an unknown name leaves empty strings.
    web->Select("HTTP_200");
    EXPECT_EQ(web->SelectedType(), "Web");
    EXPECT_EQ(web->SelectedTitle(), "HTTP_200");
    EXPECT_EQ(web->SelectedDescribeId(), -1);
    web->Select("mic_conn");
    EXPECT_EQ(web->SelectedTitle(), "Hits");
    web->Select("unknown");
    EXPECT_EQ(web->SelectedName(), "");
    EXPECT_EQ(web->SelectedType(), "");
    try {
        // The web set has no aggregated flag, and asking for it raises instead of answering false.
        // ADD_FAILURE catches the case where nothing is raised.
        web->IsAggregationEfected();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "IsAggregationEfected Not suported in child class");
    }

    // Labels ending in "*": FindSet with regard to case, Select without.
    TSba_UserDefinedDataPoint* user = map.GetUserDefinedSet();
    EXPECT_EQ(map.FindSet("DiskQueue"), user);
    EXPECT_EQ(map.FindSet("diskQueue"), nullptr);
    EXPECT_EQ(map.FindSet("nothing"), nullptr);
    user->Select("diskQueue");
    // For a label with "*" the title is the selected name itself, not the MeasurementName "Disk";
    // that one is still what GetTitle(0) gives below. The exact label "MyPoint" does show its
    // MeasurementName.
    EXPECT_EQ(user->SelectedName(), "diskQueue");
    EXPECT_EQ(user->SelectedTitle(), "diskQueue");
    EXPECT_EQ(user->SelectedType(), "UserType");
    EXPECT_EQ(user->SelectedDescribeId(), -1);
    EXPECT_EQ(user->SelectedReplicate(), "rep");
    EXPECT_EQ(user->SelectedFactTableCode(), 2);
    EXPECT_EQ(user->SelectedGranularityMode(), 1);
    EXPECT_TRUE(user->IsAggregationEfected());

    // An empty label is skipped and the entries stay numbered without gaps.
    EXPECT_EQ(user->DefinitionCount(), 3);
    // DefinitionCount repeats NumOfDataPoints, 3, while Count holds the entries kept, 2. MyPoint
    // has number 2 in the ini but index 1 here, and index 2 is past the end and gives an empty
    // title.
    ASSERT_EQ(user->Count(), 2);
    EXPECT_EQ(user->GetTitle(0), "Disk");
    EXPECT_EQ(user->GetTitle(1), "My point");
    EXPECT_EQ(user->GetTitle(2), "");
    user->Select("MyPoint");
    EXPECT_EQ(user->SelectedTitle(), "My point");
    // Entry 2 names WebAgg, which the product ini sets to 0.
    EXPECT_FALSE(user->IsAggregationEfected());

    TStringList events;
    events.Add("TransAgg");
    events.Add("webagg");
    // The list takes the place of the ini's switches: "webagg" turns on MyPoint's WebAgg without
    // regard to case, and DataPointAgg, missing from the list, turns the Disk entry off.
    map.SetAggregatedEvents(events);
    EXPECT_FALSE(user->IsAggregationEfected());  // the selection keeps its flag until selected again
    user->Select("MyPoint");
    EXPECT_TRUE(user->IsAggregationEfected());
    user->Select("DiskX");
    EXPECT_FALSE(user->IsAggregationEfected());
    // A name without a match clears the earlier selection: the table code is 0 again, not the 2
    // that DiskX had.
    user->Select("nothing");
    EXPECT_EQ(user->SelectedType(), "");
    EXPECT_EQ(user->SelectedFactTableCode(), 0);
}

TEST_F(DataPoints, LabelPatternsAndTheAggregatedFlag) {
    // Only a "*" at the end acts as a wildcard, and it also stands for nothing, so "Disk*" takes
    // "Disk". A "*" further in is an ordinary character, a lone "*" matches no name, and "A*B*"
    // with two of them does not take "A*Bc".
    const struct {
        std::string label, name;
        bool matches;
    } cases[] = {
        {"*", "anything", false}, {"Di*sk", "Di*sk", true}, {"Di*sk", "Dixsk", false},
        {"A*B*", "A*Bc", false},  {"Disk*", "Disk", true},  {"Disk*", "Dis", false},
    };
    std::filesystem::create_directories(Run());
    for (const auto& c : cases) {
        dir.write("data/UserDefinedDP.ini", "[UserDefinedDataPoints]\nNumOfDataPoints=1\nDataPointLabel_0=" + c.label +
                                                "\nMeasurementType_0=T\n");
        TSba_DataPointMap map(Run());
        // Comparing with the user-defined set itself makes nullptr and a match in another set both
        // count as no match.
        EXPECT_EQ(map.FindSet(c.name) == map.GetUserDefinedSet(), c.matches) << c.label << " " << c.name;
    }

    // A huge entry count reads only the entries present, in number order; "07" names no entry.
    dir.write("data/UserDefinedDP.ini", "[UserDefinedDataPoints]\nNumOfDataPoints=2147483647\n"
                                        "DataPointLabel_7000000=B\nDataPointLabel_0=A\nDataPointLabel_07=C\n");
    {
        TSba_DataPointMap map(Run());
        TSba_UserDefinedDataPoint* user = map.GetUserDefinedSet();
        EXPECT_EQ(user->DefinitionCount(), 2147483647);
        // B stands first in the file but has the higher number, 7000000, so A comes first in the
        // list.
        ASSERT_EQ(user->Count(), 2);
        EXPECT_EQ((*user->GetLabels())[0], "A");
        EXPECT_EQ((*user->GetLabels())[1], "B");
        EXPECT_EQ(map.FindSet("C"), nullptr);
    }

    // The flag needs aggregation on, the configuration not loaded automatically and an event name.
    const struct {
        std::string dataConfig;
        bool aggregated;
    } flags[] = {
        {"UseAggregation=1\nAutoLoadConfig=0\nDataPointAgg=1\n", true},
        {"UseAggregation=0\nAutoLoadConfig=0\nDataPointAgg=1\n", false},
        {"UseAggregation=1\nDataPointAgg=1\n", false},
        {"UseAggregation=1\nAutoLoadConfig=0\n", false},
    };
    // The label cases above replaced this file. Disk1 below needs the "Disk*" entry, whose event
    // is DataPointAgg.
    dir.write("data/UserDefinedDP.ini", UserIni);
    for (const auto& f : flags) {
        // Each case changes one setting of the first. Leaving out AutoLoadConfig gives false, so a
        // missing key counts as loading automatically, and a missing DataPointAgg counts as off.
        dir.write("windows/" + std::string(ProductIniName), "[Data Config]\n" + f.dataConfig);
        TSba_DataPointMap map(Run());
        map.GetUserDefinedSet()->Select("Disk1");
        EXPECT_EQ(map.GetUserDefinedSet()->IsAggregationEfected(), f.aggregated) << f.dataConfig;
    }
}

TEST_F(DataPoints, MonitorDefinitions) {
    // The digit at the end of cm_ejb2 is dropped from the type. For this kind the DataPointDescr
    // is not taken, and the description is "N\A".
    Def("offl_ejb.def", "GraphTitle=EJB - host1\nGraphType=cm_ejb2\nHostName=host1\n"
                        "DataPointLabel_1=ejb_calls\nLineTitle_1=Calls\nDataPointDescr_1=ignored\n"
                        "DataPointLabel_2=ejb_time\nLineTitle_2=Time\n");
    // Without a GraphType the type comes from the menu title through MonMap. Point 2 has no
    // LineTitle, which drops it and ends the reading, so point 3 is lost although it is complete.
    Def("offl_unix.def", "GraphTitle=a:b,c\nGraphGroupMenuTitle=UnixRes1\n"
                         "DataPointLabel_1=cpu\nLineTitle_1=CPU\nDataPointDescr_1=Processor time\n"
                         "DataPointLabel_2=mem\nDataPointDescr_2=no line title: the file ends here\n"
                         "DataPointLabel_3=never\nLineTitle_3=Never\n");
    // This file and the next share the GraphType; the title decides. "/EJB/" makes it an EJB
    // monitor of kind mkJ2eeAsEjb, while "/Web/Servlet" stays cm_j2ee.
    Def("offl_j2ee.def", "GraphTitle=/EJB/SessionBean/Cart\nGraphType=cm_j2ee\nDataPointLabel_1=bean\nLineTitle_1=Bean\n");
    Def("offl_web.def", "GraphTitle=/Web/Servlet\nGraphType=cm_j2ee\nDataPointLabel_1=servlet\nLineTitle_1=S\n");
    Def("offl_com.def", "GraphTitle=COM\nGraphType=COMPlusMonitor\nDataPointLabel_1=com\nLineTitle_1=C\n");
    // The title has three parts after its leading backslash and gives mkNetMonitor. The next
    // file's title has one part and gives mkOther, though both keep the type "NetMonitor".
    Def("offl_net3.def", "GraphTitle=\\srv\\eth0\\in\nGraphType=NetMonitor\nDataPointLabel_1=net3\nLineTitle_1=N\n");
    Def("offl_net1.def", "GraphTitle=\\srv\nGraphType=NetMonitor\nDataPointLabel_1=net1\nLineTitle_1=N\n");
    // Without a GraphTitle none of the file's points are taken. The file after it is complete, but
    // its name lacks the "offl_" start of the others, and its point reaches no set.
    Def("offl_notitle.def", "GraphType=X\nDataPointLabel_1=untitled\nLineTitle_1=U\n");
    Def("other.def", "GraphTitle=Other\nGraphType=X\nDataPointLabel_1=other\nLineTitle_1=O\n");
    TSba_DataPointMap map(Run());
    TSba_ResourceDataPoint* mon = map.GetResourceSet();
    const struct {
        std::string label, type;
        uint16_t kind;
        std::string title, lineTitle, description, host;
    } cases[] = {
        {"ejb_calls", "cm_ejb", mkEjb, "EJB - host1", "Calls", "N\\A", "host1"},
        {"ejb_time", "cm_ejb", mkEjb, "EJB - host1", "Time", "N\\A", "host1"},
        {"cpu", "Unix", mkOther, "a:b,c", "CPU", "Processor time", ""},
        {"bean", "cm_ejb", mkJ2eeAsEjb, "/EJB/SessionBean/Cart", "Bean", "N\\A", ""},
        {"servlet", "cm_j2ee", mkOther, "/Web/Servlet", "S", "", ""},
        {"com", "COMPlusMonitor", mkComPlus, "COM", "C", "", ""},
        {"net3", "NetMonitor", mkNetMonitor, "\\srv\\eth0\\in", "N", "", ""},
        {"net1", "NetMonitor", mkOther, "\\srv", "N", "", ""},
    };
    // The exact count shows that none of the dropped points was kept under some other name.
    EXPECT_EQ(mon->Count(), static_cast<int>(std::size(cases)));
    for (const auto& c : cases) {
        EXPECT_EQ(map.FindSet(c.label), mon) << c.label;
        mon->Select(c.label);
        EXPECT_EQ(mon->SelectedType(), c.type) << c.label;
        EXPECT_EQ(mon->SelectedMonitorKind(), c.kind) << c.label;
        EXPECT_EQ(mon->SelectedTitle(), c.title) << c.label;
        EXPECT_EQ(mon->SelectedLineTitle(), c.lineTitle) << c.label;
        EXPECT_EQ(mon->SelectedHostName(), c.host) << c.label;
        EXPECT_EQ(mon->SelectedDescribeId(), -1);
    }
    for (const char* missing : {"mem", "never", "untitled", "other"}) EXPECT_EQ(map.FindSet(missing), nullptr) << missing;
    EXPECT_TRUE(mon->HasSpecialMonitors());
    EXPECT_TRUE(mon->HasDescriptions());

    // Descriptions by index (the index of a case: its title and line title).
    for (const auto& c : cases) {
        // The index is searched for, so the test does not depend on the order in which the files
        // were read. Title and line title together are unique among the cases.
        int k = 0;
        while (k < mon->Count() && !(mon->GetTitle(k) == c.title && mon->GetLineTitle(k) == c.lineTitle)) ++k;
        ASSERT_LT(k, mon->Count()) << c.label;
        EXPECT_EQ(mon->GetDescription(k), c.description) << c.label;
        EXPECT_EQ(mon->GetMonitorType(k), c.type) << c.label;
    }
    TStringList types;
    types.Add("comPlusMonitor");
    // Types are compared whole and without regard to case: "comPlusMonitor" finds COMPlusMonitor,
    // but "cm_j2ee2" does not find cm_j2ee, as no digit is dropped from the list's side.
    EXPECT_TRUE(mon->ContainsAnyType(types));
    types.Clear();
    types.Add("cm_j2ee2");
    EXPECT_FALSE(mon->ContainsAnyType(types));

    // Changes the stored titles: ":" becomes "|" and "," becomes "_". The point is selected again
    // before its title is read.
    mon->SanitizeTitles();
    mon->Select("cpu");
    EXPECT_EQ(mon->SelectedTitle(), "a|b_c");
    mon->Select("bean");
    const int bean = [&] {
        for (int k = 0; k < mon->Count(); ++k)
            if (mon->GetTitle(k) == "/EJB/SessionBean/Cart") return k;
        return -1;
    }();
    ASSERT_GE(bean, 0);
    // The new title goes through the same replacement as SanitizeTitles. The description changes
    // from "N\A" to the old title without its last part, so "/EJB/SessionBean/Cart" leaves
    // "/EJB/SessionBean".
    mon->ReplaceTitle("Cart:buy,now", bean);
    EXPECT_EQ(mon->GetTitle(bean), "Cart|buy_now");
    EXPECT_EQ(mon->GetDescription(bean), "/EJB/SessionBean");

    // Describe ids grow on demand and answer -1 beyond.
    mon->SetDescribeId(3, 17);
    EXPECT_EQ(mon->GetDescribeId(3), 17);
    EXPECT_EQ(mon->GetDescribeId(50000), -1);
    mon->ClearDescriptions();
    EXPECT_FALSE(mon->HasDescriptions());
    EXPECT_EQ(mon->GetDescription(0), "");
}

TEST_F(DataPoints, NetworkSegmentAndTimeoutDefinitions) {
    // This file has no points of its own: CommonDirectory names a subfolder of the result folder,
    // and the points come from the definition file in there.
    Def("net.def", "GraphGroupMenuTitle=Network Delay\nCommonDirectory=netdir\n");
    dir.write("run/netdir/paths.def", "[Graph definition]\nDataPointLabel_1=np1\nLineTitle_1=Path 1\n"
                                      "DataPointLabel_2=np2\nLineTitle_2=Path 2\n");
    // The segment's points stand in the file itself. SelectedGraphTitle gives the title without
    // "Network Delay ", here "host1>srv".
    Def("seg.def", "GraphGroupMenuTitle=Network\nGraphTitle=Network Delay host1>srv\n"
                   "DataPointLabel_1=seg1\nLineTitle_1=Segment 1\n");
    Def("to.def", "GraphGroupMenuTitle=Timeouts\nCommonDirectory=anpt_timeout\n");
    dir.write("run/anpt_timeout/t.def", "[Graph definition]\nDataPointLabel_1=to1\nLineTitle_1=Timeout 1\n");
    Def("lower.def", "GraphGroupMenuTitle=network\nDataPointLabel_1=lower\nLineTitle_1=L\n");
    TSba_DataPointMap map(Run());

    const struct {
        std::string name;
        int kind;
        std::string type, title;
    } cases[] = {{"np1", dpkNetwork, "network", "Path 1"},
                 {"np2", dpkNetwork, "network", "Path 2"},
                 {"seg1", dpkSegment, "segment", "Segment 1"},
                 {"to1", dpkTimeout, "Timeout", "Timeout 1"}};
    for (const auto& c : cases) {
        TSba_GeneralDataPoint* set = map.FindSet(c.name);
        ASSERT_NE(set, nullptr) << c.name;
        EXPECT_EQ(set->Kind(), c.kind);
        // The title of these sets is the point's LineTitle, and the type is a fixed word per set,
        // with a capital only in "Timeout".
        set->Select(c.name);
        EXPECT_EQ(set->SelectedType(), c.type);
        EXPECT_EQ(set->SelectedTitle(), c.title);
    }
    EXPECT_EQ(map.FindSet("lower"), nullptr);  // "Network" is looked for with regard to case
    // The cast holds because the loop above has shown that seg1 belongs to the set of kind
    // dpkSegment.
    auto* seg = static_cast<TSba_SegmentNetWorkDataPoint*>(map.FindSet("seg1"));
    seg->Select("seg1");
    EXPECT_EQ(seg->SelectedGraphTitle(), "host1>srv");
    // np1 belongs to the network set, so selecting it here finds nothing and clears the graph
    // title.
    seg->Select("np1");
    EXPECT_EQ(seg->SelectedGraphTitle(), "");
    EXPECT_EQ(map.GetNetworkSet("Network"), nullptr);
    EXPECT_EQ(map.GetNetworkSet("network"), map.GetSet(5));
}

TEST_F(DataPoints, ACommonDirectoryThatIsNoPlainNameNamesNoSubfolder) {
    // Both folders exist and hold a valid definition, so a path that was followed would show up as
    // a found point and not pass as a missing folder.
    dir.write("outside/evil.def", "[Graph definition]\nDataPointLabel_1=evil\nLineTitle_1=E\n");
    dir.write("run/sub/inner/evil.def", "[Graph definition]\nDataPointLabel_1=inner\nLineTitle_1=I\n");
    // A climb out of the run, an absolute path, a nested path with either separator, and the two
    // dot names. Each goes into its own file, bad0.def to bad5.def.
    const std::string values[] = {"../outside", dir.file("outside"), "sub/inner", "sub\\inner", "..", "."};
    int n = 0;
    for (const std::string& v : values) Def("bad" + std::to_string(n++) + ".def", "GraphGroupMenuTitle=Network\nCommonDirectory=" + v + "\n");
    TSba_DataPointMap map(Run());
    EXPECT_EQ(map.FindSet("evil"), nullptr);
    EXPECT_EQ(map.FindSet("inner"), nullptr);
    EXPECT_EQ(map.GetSet(5)->Count(), 0);
    const std::string log = test::ReadWholeFile(dir.file("settings.log"));
    // A refused value is also written to the log in quotes, which works only because SetUp turned
    // logging on.
    for (const std::string& v : values) EXPECT_NE(log.find("CommonDirectory \"" + v + "\""), std::string::npos) << v;
}

TEST_F(DataPoints, SetsKeepTheFirstOfTwinNamesAndAtMostTenThousandPoints) {
    std::string keys = "GraphTitle=Big\nGraphType=X\n";
    // Label 2 repeats p1, so the 10005 definitions hold 10004 names. The twin still takes a place:
    // p1, p1 and p3 to p10000 fill the set, and p10001 is the first one left out.
    for (int i = 1; i <= 10005; ++i)
        keys += "DataPointLabel_" + std::to_string(i) + "=" + (i == 2 ? std::string("p1") : "p" + std::to_string(i)) +
                "\nLineTitle_" + std::to_string(i) + "=L" + std::to_string(i) + "\n";
    Def("offl_big.def", keys);
    TSba_DataPointMap map(Run());
    TSba_ResourceDataPoint* mon = map.GetResourceSet();
    EXPECT_EQ(mon->Count(), TSba_GeneralDataPoint::MaxDataPoints);
    mon->Select("p1");
    EXPECT_EQ(mon->SelectedLineTitle(), "L1");  // the first definition of the name
    mon->Select("p10000");
    EXPECT_EQ(mon->SelectedLineTitle(), "L10000");
    EXPECT_EQ(map.FindSet("p10001"), nullptr);
}

TEST_F(DataPoints, AGeneratedRunsDefinitionsGiveTheManifestsCounts) {
    const gen::TGenKnobs knobs = gen::KnobsFromArgs({"seed=3", "monitors=8", "network=2", "timeouts=3", "hosts=2"});
    gen::GenerateRun(knobs, Run());
    TMemIniFile manifest(gen::ManifestPath(Run()));
    TSba_DataPointMap map(Run());
    const struct {
        const char* key;
        int set;
    } sets[] = {{"Monitor", 2}, {"Segment", 3}, {"Timeout", 4}, {"Network", 5}};
    for (const auto& s : sets) {
        // The default of -1 can't equal a count, so a key missing from the manifest fails. The
        // next check keeps two zeros from passing as agreement.
        EXPECT_EQ(map.GetSet(s.set)->Count(), manifest.ReadInteger("DataPointDefinitions", s.key, -1)) << s.key;
        EXPECT_GT(map.GetSet(s.set)->Count(), 0) << s.key;
    }
    // Eight monitor files: every kind, each with its host.
    TSba_ResourceDataPoint* mon = map.GetResourceSet();
    std::set<uint16_t> kinds;
    for (int k = 0; k < mon->Count(); ++k) {
        kinds.insert(mon->GetMonitorKind(k));
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(mon->GetHostName(k).rfind("mon_server", 0), 0u);
    }
    EXPECT_EQ(kinds, (std::set<uint16_t>{mkEjb, mkComPlus, mkJ2eeAsEjb, mkNetMonitor, mkOther}));
}
