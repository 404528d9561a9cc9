// The chart-data keys of graph definition files, read and written by a single chart data over a
// result without a database: the loading errors, the defaults, the template, the granularity keys
// and the order and content of a saved definition.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AutoGranularity.h"
#include "FileSystem.h"
#include "IniFiles.h"
#include "MyMemIniFile.h"
#include "Registry.h"
#include "SbaConstants.h"
#include "SbaData.h"
#include "SbaResult.h"
#include "SbaResultMgr.h"
#include "SbaSettings.h"
#include "SbaSingleChartData.h"
#include "SettingsLog.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "TraceLogger.h"

namespace sba {
namespace {

// The smallest loadable definition; Extra lines join [Graph Definitions].
std::string Definition(const std::string& extra = "", const std::string& basicInfo = "ChartGroup=Transactions\n") {
    // The second parameter replaces the whole body of [BasicInfo], so a caller that passes it must
    // repeat ChartGroup unless its absence is the point of the test.
    return "[BasicInfo]\n" + basicInfo +
           "[Graph Definitions]\nMainFactTableName=Event_meter\nNumSelectStrings=1\n" + extra +
           "[SelectString0]\nDimension=Value\nAggregateFunction=Avg\nTitle=RT\n";
}

// Definitions under test are written to graphs/, while data/ plays the installed template
// directory. The difference decides whether a graph counts as loaded from its own template.
class ChartDefinition : public ::testing::Test {
protected:
    // The registry value and both settings files exist before the settings getters are called, and
    // the result is created after that.
    ChartDefinition() : registry_("SBA_REGISTRY_FILE", dir_.file("registry.ini")), mgr_(true) {
        dir_.write("data/GeneralSettings.txt", "");
        dir_.write("data/ChartGroups.ini", "[Transactions]\nDimension=Event Type\nDimensionTableName=Event_map\n"
                                           "DimensionValue=Transaction\n");
        TRegistry reg(HKEY_LOCAL_MACHINE);
        reg.OpenKey(SbaRegKey, true);
        reg.WriteString("DataPath", DataDir());
        GetGeneralSettingsIni(true);
        GetChartGroupsIni(true);
        TMemIniFile ini;
        ini.WriteString("Result0", "ResultPath", "/runs/run1.lrr");
        result_ = std::make_unique<TSba_Result>(ini, "Result0", &mgr_);
        result_->DefaultGranularity = 5;
        // The result and the manager both describe a run of 600 seconds. That is under an hour,
        // which the axis title test relies on, and it is the length used for the automatic
        // granularity.
        result_->ElapsedStart = 0;
        result_->ElapsedEnd = 600;
        mgr_.IsSummaryData = false;
        mgr_.SessionStartTime = 0;
        mgr_.SessionEndTime = 600;
        // The delimiter is a global that tests change, so each test starts from a known value.
        DataDelimiter = ',';
    }
    // The globals outlive the fixture. Putting them back here also covers a test that leaves early
    // through a failed assertion.
    ~ChartDefinition() override {
        DataDelimiter = ',';
        SavedDataDelimiter = ',';
        FreeSettingsIniFiles();
    }

    std::string DataDir() const { return dir_.file("data") + "/"; }
    // Returns the full path, so the result can go straight into a loader or an ini object.
    std::string Write(const std::string& name, const std::string& text) {
        dir_.write(name, text);
        return dir_.file(name);
    }
    // Successive loads overwrite the same graphs/Mine.def unless a name is given. The returned
    // graph has already been read by then, but two graphs that need different file names must pass
    // them.
    std::unique_ptr<TSba_SingleChartData> Load(const std::string& text, const std::string& name = "graphs/Mine.def") {
        return TSba_SingleChartData::CreateFromFile(result_.get(), Write(name, text), false);
    }
    // The exception class and message of loading Text.
    std::string LoadError(const std::string& text) {
        // Handlers are tried from top to bottom, so the specific classes stand before the general
        // ones; with std::exception first, the prefixes could no longer tell the kinds of error
        // apart.
        try {
            Load(text);
        } catch (const EIniDataMissingException& e) {
            return std::string("missing: ") + e.what();
        } catch (const EBadIniData& e) {
            return std::string("bad: ") + e.what();
        } catch (const EIniFileException& e) {
            return std::string("ini: ") + e.what();
        } catch (const std::exception& e) {
            return std::string("other: ") + e.what();
        }
        return "none";
    }
    // Key names of a section of a saved file, in file order.
    static std::vector<std::string> KeysOf(const std::string& file, const std::string& section) {
        // The file is read as plain text because the order of the keys is what the caller
        // compares.
        std::ifstream in(file);
        std::vector<std::string> keys;
        std::string line;
        bool inside = false;
        while (std::getline(in, line)) {
            if (!line.empty() && line[0] == '[') {
                // Each header sets the flag anew, so keys are collected until the next section
                // begins, and a section that is missing gives an empty list.
                inside = line == "[" + section + "]";
                continue;
            }
            // Only the part before the first equals sign is kept, so a value may contain further
            // ones.
            if (inside && line.find('=') != std::string::npos) keys.push_back(line.substr(0, line.find('=')));
        }
        return keys;
    }

    // dir_ comes first because registry_ needs its path, and result_ comes last so that it is
    // destroyed before the manager it refers to.
    test::TempDir dir_;
    test::ScopedEnv registry_;
    TSba_ResultMgr mgr_;
    std::unique_ptr<TSba_Result> result_;
};

// Each text leaves out or spoils one thing in a definition that would otherwise go further, so the
// message shows which check stopped it.
TEST_F(ChartDefinition, LoadingErrors) {
    const std::string select = "[SelectString0]\nDimension=Value\n";
    // An absent or empty key is reported as missing, while an unknown word or a count that is too
    // large is bad. Select strings are numbered from 0, so a count of 2 with only [SelectString0]
    // present reports SelectString1. An explicit Percentile=0 behaves like no Percentile key.
    const struct {
        std::string Text;
        std::string Error;
    } cases[] = {
        {"[BasicInfo]\nChartGroup=Transactions\n", "missing: Graph Definition Section"},
        {"[BasicInfo]\nChartGroup=Transactions\n[Graph Definitions]\nNumSelectStrings=1\n" + select,
         "missing: MainFactTableName"},
        {Definition("", "Title=x\n"), "missing: ChartGroup"},
        {Definition("DefaultDisplayType=\n"), "missing: DefaultDisplayType"},
        {Definition("DefaultDisplayType=Curve\n"), "bad: DefaultDisplayType"},
        {"[BasicInfo]\nChartGroup=Transactions\n[Graph Definitions]\nMainFactTableName=Event_meter\n",
         "missing: NumSelectStrings"},
        {"[BasicInfo]\nChartGroup=Transactions\n[Graph Definitions]\nMainFactTableName=Event_meter\n"
         "NumSelectStrings=0\n",
         "missing: Select String"},
        {"[BasicInfo]\nChartGroup=Transactions\n[Graph Definitions]\nMainFactTableName=Event_meter\n"
         "NumSelectStrings=0\nPercentile=0\n",
         "missing: Select String"},
        {"[BasicInfo]\nChartGroup=Transactions\n[Graph Definitions]\nMainFactTableName=Event_meter\n"
         "NumSelectStrings=102\n",
         "bad: NumSelectStrings"},
        {"[BasicInfo]\nChartGroup=Transactions\n[Graph Definitions]\nMainFactTableName=Event_meter\n"
         "NumSelectStrings=2\n" + select,
         "missing: SelectString1"},
        {Definition("HasGranularity=1\n"), "ini: Granularity not defined in " + dir_.file("graphs/Mine.def")},
        {Definition("ProduceRealStatis=1\n") + "", "none"},
    };
    for (const auto& c : cases) EXPECT_EQ(LoadError(c.Text), c.Error) << c.Text;
    // The unchanged definition loads, so the errors above come from what each case altered.
    EXPECT_EQ(LoadError(Definition()), "none");
}

// With ProduceRealStatis each select string grows to five columns, and the limit applies to the
// grown number. 21 strings give 105 columns, which is refused although 21 is far below the 102
// rejected as a plain count.
TEST_F(ChartDefinition, StatisticsColumnsPastTheSelectCapacity) {
    std::string text = "[BasicInfo]\nChartGroup=Transactions\n[Graph Definitions]\nMainFactTableName=Event_meter\n"
                       "ProduceRealStatis=1\nNumSelectStrings=21\n";
    // All 21 sections are really there, numbered 0 to 20, so the error cannot come from a missing
    // one.
    for (int i = 0; i < 21; ++i)
        text += "[SelectString" + IntToStr(i) + "]\nDimension=Value\nAggregateFunction=Avg\nCountField=Acount\n";
    EXPECT_EQ(LoadError(text), "bad: NumSelectStrings");  // 21 x 5 entries
}

// Covers what a graph holds when its definition leaves the keys out, then how a monitor graph and
// a graph with a stored table differ from that.
TEST_F(ChartDefinition, Defaults) {
    // The lower-case spelling is deliberate: display type names are read without regard to case.
    auto chart = Load(Definition("DefaultDisplayType=bar\n"));
    // Without a TemplateName key the file's base name is used, here from Mine.def.
    EXPECT_EQ(chart->TemplateName, "Mine");
    EXPECT_FALSE(chart->LoadedFromTemplate);
    EXPECT_TRUE(chart->EnabledInSD);
    EXPECT_TRUE(chart->ForceCompleteValsOnArea);
    EXPECT_TRUE(chart->IdsToStrs);
    EXPECT_TRUE(chart->UserGranularity);
    EXPECT_FALSE(chart->StdMonitor);
    EXPECT_TRUE(chart->KeepStatistics);  // a bar graph
    EXPECT_EQ(chart->MinimumGranularity, 1);
    TDisplayOptions options;
    chart->GetDefaultDisplayOptions(options);
    EXPECT_EQ(options.DisplayType, sbBar);
    EXPECT_EQ(options.Values, (TValueTypeSet{vtAvg}));
    EXPECT_TRUE(chart->Modified);  // no table yet: the first build runs the query
    EXPECT_FALSE(chart->Committed);
    // A made-up table name starts and ends with T and has at least one character between them. The
    // size is asserted first because front and back need a string that is not empty.
    ASSERT_GE(chart->ResultTable.size(), 3u);
    EXPECT_EQ(chart->ResultTable.front(), 'T');
    EXPECT_EQ(chart->ResultTable.back(), 'T');
    // The chart and its data object must agree on the table name.
    EXPECT_EQ(chart->Data->GetResultTableName(), chart->ResultTable);
    // An unknown result-set role reads as a value column.
    auto unknownRole = Load("[BasicInfo]\nChartGroup=Transactions\n[Graph Definitions]\nMainFactTableName=Event_meter\n"
                            "NumSelectStrings=1\n[SelectString0]\nDimension=Value\nResultSetAggregateFunction=Peak\n");
    EXPECT_EQ(unknownRole->Data->SelectString.Data.GetResultSetCode(0), rsYValue);

    // Neither this group nor its fact table occurs in the settings written by the fixture, yet the
    // graph loads and is marked as a standard monitor.
    auto monitor = Load("[BasicInfo]\nChartGroup=Monitors\n[Graph Definitions]\nMainFactTableName=Monitor_meter\n"
                        "NumSelectStrings=1\n[SelectString0]\nDimension=Value\n");
    EXPECT_TRUE(monitor->StdMonitor);

    // A TableName key means that the query's result already exists. The name is taken as it
    // stands, and the graph starts unmodified and committed, the opposite of the defaults above.
    auto saved = Load(Definition("TableName=T12T\n"));
    EXPECT_EQ(saved->ResultTable, "T12T");
    EXPECT_FALSE(saved->Modified);
    EXPECT_TRUE(saved->Committed);
}

TEST_F(ChartDefinition, FilterValuesWithoutTemplateNameSplitAtComma) {
    const std::string filter =
        "NumAdditionalFilters=1\n[AdditionalFilter0]\nDimension=Transaction Name\nDimensionType=Discrete\n"
        "DimensionTableName=Event_map\nInternalDimName=Event Name\nValues=login,logout\n";
    // The configured delimiter differs from the comma in the file, so the number of values shows
    // which of the two was used: 2 when split at the comma, 1 when "login,logout" stays whole.
    DataDelimiter = ';';
    auto chart = Load(Definition(filter));
    // The comma holds only during the load; afterwards the global has its configured value again.
    EXPECT_EQ(DataDelimiter, ';');
    TSba_Dimension* d = chart->Data->Filter.Additional.FindDimension("Transaction Name");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetCount(), 2);

    // With a template name the configured delimiter holds.
    auto named = Load(Definition(filter, "ChartGroup=Transactions\nTemplateName=Mine\n"));
    EXPECT_EQ(named->Data->Filter.Additional.FindDimension("Transaction Name")->GetCount(), 1);

    // A load that raises puts the delimiter back too.
    const std::string bad = "NumAdditionalFilters=1\n[AdditionalFilter0]\nDimension=X\nDimensionType=Strange\n"
                            "DimensionTableName=Event_map\n";
    EXPECT_NE(LoadError(Definition(bad)), "none");
    EXPECT_EQ(DataDelimiter, ';');
}

// A template is looked up by name in the data directory and supplies the template title and the
// basic group-by that the graph's own file lacks.
TEST_F(ChartDefinition, Template) {
    // The blanks around the comma are there to be trimmed: the second item must read "Host Name"
    // without a leading space.
    Write("data/ResponseTime.def", Definition("BasicGroupBy=Transaction Name , Host Name\n",
                                              "ChartGroup=Transactions\nTitle=Average Transaction Response Time\n"));
    auto fromTemplate = Load(Definition("", "ChartGroup=Transactions\nTemplateName=ResponseTime\n"));
    EXPECT_EQ(fromTemplate->TemplateTitle, "Average Transaction Response Time");
    ASSERT_EQ(fromTemplate->Settings.BasicGroupBy->Count(), 2);
    std::string name;
    fromTemplate->Settings.BasicGroupBy->GetItem(1, name);
    EXPECT_EQ(name, "Host Name");
    // Having a template is not the same as being one. The flag is set only for the graph loaded
    // straight from the data directory below.
    EXPECT_FALSE(fromTemplate->LoadedFromTemplate);

    auto itself = TSba_SingleChartData::CreateFromFile(result_.get(), DataDir() + "ResponseTime.def", false);
    EXPECT_TRUE(itself->LoadedFromTemplate);
    EXPECT_EQ(itself->TemplateName, "ResponseTime");

    // A template name that is no plain file name reads as a missing template, with a log line.
    Write("Outside.def", Definition("", "ChartGroup=Transactions\nTitle=Outside\n"));
    const std::string log = dir_.file("trace.log");
    test::ScopedEnv logEnv("ANALYSIS_LOG_FILE", log);
    // The logger is started after the variable naming its file is set, and it is stopped before
    // the file is read.
    InitTraceLogger();
    for (const char* bad : {"../Outside", "..", "sub/ResponseTime", "/abs/ResponseTime"}) {
        auto chart = Load(Definition("", std::string("ChartGroup=Transactions\nTemplateName=") + bad + "\n"));
        EXPECT_EQ(chart->TemplateTitle, "") << bad;
        EXPECT_EQ(chart->Settings.BasicGroupBy->Count(), 0) << bad;
        EXPECT_FALSE(chart->LoadedFromTemplate) << bad;
        // With no template found and no filter in the graph there is nothing to differ, so the
        // filter counts as matching.
        EXPECT_TRUE(chart->IsFilterAsTemplate()) << bad;
    }
    DoneTraceLogger();
    EXPECT_NE(test::ReadWholeFile(log).find("../Outside"), std::string::npos);
}

// Resetting replaces the additional filter and group-by with the template's. The argument decides
// whether filters on hidden dimensions survive.
TEST_F(ChartDefinition, ResetFilterToTemplate) {
    const std::string filter =
        "NumAdditionalFilters=1\nAdditionalGroupBy=Host Name\n[AdditionalFilter0]\nDimension=Transaction Name\n"
        "DimensionType=Discrete\nDimensionTableName=Event_map\nInternalDimName=Event Name\nValues=login\n";
    // The template has a filter and a group-by that the graph's own file lacks, so the two differ
    // right after loading.
    Write("data/Mine.def", Definition(filter, "ChartGroup=Transactions\nTemplateName=Mine\n"));
    auto chart = Load(Definition("HiddenDimensions=Event Type\n", "ChartGroup=Transactions\nTemplateName=Mine\n"));
    // The reference is used again after each reset, so the reset has to refill this object and not
    // put another in its place.
    TSba_FilterData& additional = chart->Data->Filter.Additional;
    EXPECT_FALSE(chart->IsFilterAsTemplate());
    // One filter on the hidden dimension and one on a visible dimension, neither of them in the
    // template; the two resets must treat them differently.
    additional.AddNewDimension(0, "Event Type", "Event Type", "Event_map", "")->AddValue("Transaction");
    additional.AddNewDimension(0, "Host Name", "Host Name", "Host", "")->AddValue("h1");
    chart->AddGroupBy("Script Name", false);

    // Cleared first so that the flag seen afterwards was set by the reset.
    chart->SetModified(false);
    chart->ResetFilterToTemplate(true);  // the hidden dimension stays
    EXPECT_TRUE(chart->Modified);
    EXPECT_NE(additional.FindDimension("Event Type"), nullptr);
    EXPECT_EQ(additional.FindDimension("Host Name"), nullptr);
    ASSERT_NE(additional.FindDimension("Transaction Name"), nullptr);
    // The script name added above is gone and the template's entry stands alone, so the list is
    // replaced and not extended.
    EXPECT_EQ(chart->GetGroupByList(false)->Text(), "Host Name\n");
    EXPECT_FALSE(chart->IsFilterAsTemplate());  // plus the hidden one

    chart->ResetFilterToTemplate(false);
    // Without the exception the hidden dimension goes too, which leaves only the template's
    // Transaction Name.
    EXPECT_EQ(additional.GetDimensionCount(), 1);
    EXPECT_TRUE(chart->IsFilterAsTemplate());
    // Same dimension, one more value: the comparison looks at the values and not just at the
    // dimension names.
    additional.FindDimension("Transaction Name")->AddValue("logout");
    EXPECT_FALSE(chart->IsFilterAsTemplate());
}

TEST_F(ChartDefinition, AxisTitles) {
    // On a time-based axis the title is worked out from the run's length and the step, so the one
    // in the file has no effect.
    auto elapsed = Load(Definition("TimeBasedXAxis=1\nXAxisTitle=ignored\n"));
    EXPECT_EQ(elapsed->XAxisTitle, "Elapsed scenario time mm:ss");
    // Two hours. Changing the manager's session end is enough to bring in the hours; the result's
    // own end stays at 600.
    mgr_.SessionEndTime = 7200;
    // Over an hour the times show the seconds only where the steps fall between whole minutes.
    const struct {
        // Steps of 5 and 64 seconds leave a remainder when divided by 60, so the seconds are
        // shown. Scale type 3 with a value of 2 means two minutes, the same step as 120 seconds,
        // and both drop them.
        const char* granularity;
        const char* title;
    } steps[] = {{"", "Elapsed scenario time hh:mm:ss"},  // the result's default of 5 s
                 {"HasGranularity=1\n[Granularity]\nDimension=End Time\nTimeScaleType=3\nGranularity=2\n",
                  "Elapsed scenario time hh:mm"},
                 {"HasGranularity=1\n[Granularity]\nDimension=End Time\nTimeScaleType=2\nGranularity=64\n",
                  "Elapsed scenario time hh:mm:ss"},
                 {"HasGranularity=1\n[Granularity]\nDimension=End Time\nTimeScaleType=2\nGranularity=120\n",
                  "Elapsed scenario time hh:mm"}};
    for (const auto& step : steps) {
        // The graph is loaded anew for each step because the title is checked as the load leaves
        // it.
        auto hours = Load(Definition(std::string("TimeBasedXAxis=1\n") + step.granularity));
        EXPECT_EQ(hours->XAxisTitle, step.title) << step.granularity;
    }
    // Without the time-based key the title from the file is used unchanged, even though the
    // session is now long.
    auto plain = Load(Definition("XAxisTitle=Vusers\n"));
    EXPECT_EQ(plain->XAxisTitle, "Vusers");
}

// Follows the step from its sources: the result's default, a minimum that can raise it, a value
// stored in the file, and a base value for monitors.
TEST_F(ChartDefinition, Granularity) {
    const std::string time = "HasGranularity=1\n[Granularity]\nDimension=Scenario Elapsed Time\n";
    auto chart = Load(Definition(time));
    EXPECT_EQ(chart->GetGranularityName(), "Scenario Elapsed Time");
    EXPECT_EQ(chart->GetGranularityValue(), 5);  // the result's default

    // The measurement behind the name "Hits" now sets a minimum of 10, so the default of 5 is
    // lifted to 10.
    mgr_.WebMeasurements[0].Granularity = 10;
    auto web = Load(Definition(time + "BaseGranularityUIName=Hits\n"));
    EXPECT_EQ(web->MinimumGranularity, 10);
    EXPECT_EQ(web->GetGranularityValue(), 10);  // raised to the minimum

    // A value of -2 asks for a minimum computed from the run's 600 seconds in place of the
    // measurement's 10.
    auto automatic = Load(Definition(time + "BaseGranularityUIName=Hits\nMinimumDefaultGranularity=-2\n"));
    EXPECT_EQ(automatic->MinimumGranularity, GetAutoGranularity(600));

    // A positive value is taken as the minimum itself. It overrides the measurement's 10, and as 5
    // is already above 3 the step stays at 5.
    auto fixed = Load(Definition(time + "BaseGranularityUIName=Hits\nMinimumDefaultGranularity=3\n"));
    EXPECT_EQ(fixed->MinimumGranularity, 3);
    EXPECT_EQ(fixed->GetGranularityValue(), 5);

    // Stored in minutes and returned in seconds: 2 x 60 = 120.
    auto stored = Load(Definition("HasGranularity=1\n[Granularity]\nDimension=End Time\nTimeScaleType=3\n"
                                  "Granularity=2\n"));
    EXPECT_EQ(stored->GetGranularityValue(), 120);

    // Set for both loads, but only the graph over the monitor table may pick it up; the
    // transaction graph keeps the result's default.
    MonBaseGranularity = 30;
    auto monitor = Load("[BasicInfo]\nChartGroup=Monitors\n[Graph Definitions]\nMainFactTableName=Monitor_meter\n"
                        "NumSelectStrings=1\nHasGranularity=1\n[SelectString0]\nDimension=Value\n"
                        "[Granularity]\nDimension=End Time\n");
    auto transactions = Load(Definition(time));
    // The global is put back before the checks, which is possible because both graphs took their
    // step while loading.
    MonBaseGranularity = -1;
    EXPECT_EQ(monitor->GetGranularityValue(), 30);
    EXPECT_EQ(transactions->GetGranularityValue(), 5);
}

TEST_F(ChartDefinition, Scale) {
    // The second series has no scale of its own, only the flag; one flagged series is enough to
    // make the graph standardized.
    auto chart = Load(Definition() + "[Scale]\nNumOfSeries=2\nSeries_0=2.5\nSeries_1_Standardized=1\n");
    ASSERT_EQ(chart->Scales.size(), 2u);
    EXPECT_EQ(chart->Scales[0].Scale, 2.5);
    EXPECT_TRUE(chart->IsStandardized());
    // A negative count gives an empty list instead of a failure.
    auto negative = Load(Definition() + "[Scale]\nNumOfSeries=-3\n");
    EXPECT_TRUE(negative->Scales.empty());
    EXPECT_FALSE(negative->IsStandardized());
}

// A saved scale of 0, also one too small to be held, is logged and read as 1; the other keys stay.
TEST_F(ChartDefinition, ScalesThatCannotBeFactorsAreLoggedAndIgnored) {
    // A directory of its own for the log settings and the log, apart from the fixture's data
    // files.
    test::TempDir logDir;
    test::ScopedEnv windows{"SBA_WINDOWS_DIR", logDir.str()};
    logDir.write(ProductIniName, "[Log]\nEnabled=1\nLogMsgs=wrn\nFileName=" + logDir.file("settings.log") + "\n");
    // Reads the file just written, so it has to follow both the variable and the write.
    LoadLogSettings();
    // 1e-400 is smaller than the smallest positive double and becomes 0, and -0.0 compares equal
    // to 0, so three of the four scales count as zero. Series 3 is the control: a negative factor
    // is allowed.
    auto chart = Load(Definition() +
                      "[Scale]\nNumOfSeries=4\nSeries_0=0\nSeries_1=1e-400\nSeries_1_AvgForScale1=7\nSeries_2=-0.0\n"
                      "Series_2_ScaleBeforeStandardized=0\nSeries_3=-2\nSeries_3_ScaleBeforeStandardized=3\n");
    // The settings are emptied and loaded again while the variable still points here, so that this
    // test's log setup does not carry over to the next one.
    logDir.write(ProductIniName, "");
    LoadLogSettings();
    ASSERT_EQ(chart->Scales.size(), 4u);
    // The zero scales turn into 1, as does the zero value before standardizing of series 2. Series
    // 0 and 1 have no such key and also read 1, and series 3 keeps -2 and 3.
    const struct {
        double scale, before;
    } expected[] = {{1, 1}, {1, 1}, {1, 1}, {-2, 3}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(chart->Scales[i].Scale, expected[i].scale) << i;
        EXPECT_EQ(chart->Scales[i].ScaleBeforeStandardized, expected[i].before) << i;
    }
    // A rejected scale does not cost the series its other keys.
    EXPECT_EQ(chart->Scales[1].AvgForScale1, 7);
    const std::string log = test::ReadWholeFile(logDir.file("settings.log"));
    // The log must quote the text as it stood in the file: once converted, 1e-400 could no longer
    // be told from a plain 0.
    for (const char* key : {"Series_0=0", "Series_1=1e-400", "Series_2=-0.0", "Series_2_ScaleBeforeStandardized=0"})
        EXPECT_NE(log.find(key), std::string::npos) << key << "\n" << log;
    EXPECT_EQ(log.find("Series_3"), std::string::npos) << log;
}

// A percentile graph may have no select strings at all; its single column is built from the
// [Percentile] section.
TEST_F(ChartDefinition, Percentile) {
    auto chart = Load("[BasicInfo]\nChartGroup=Transactions\n[Graph Definitions]\nMainFactTableName=Event_meter\n"
                      "NumSelectStrings=0\nPercentile=1\n[Percentile]\nValueField=Value\n"
                      "ResultSetColumnName=Percent\nDivideInQuery=1\nCountField=Acount\n");
    EXPECT_TRUE(chart->Percentile);
    EXPECT_TRUE(chart->Data->PercentileSet);
    // The step's name is set internally. The file has no granularity section, and saving must not
    // claim that it has one.
    EXPECT_EQ(chart->GetGranularityName(), "RecordCount");
    const TSba_SelectStringData& select = chart->Data->SelectString.Data;
    ASSERT_EQ(select.OrderCount(), 1);
    EXPECT_EQ(select.GetExpression(0), "Value");
    EXPECT_EQ(select.GetFlag(0), 1);

    const std::string file = Write("saved/Percentile.def", "");
    {
        TMemIniFile ini(file);
        chart->SaveToIni(ini, false);
        ini.UpdateFile();
    }
    TMemIniFile back(file);
    // The column in memory was derived, so the saved count stays 0. The fallbacks -1 here and true
    // for HasGranularity differ from the expected values, so a key that was not written would fail
    // the check.
    EXPECT_EQ(back.ReadInteger("Graph Definitions", "NumSelectStrings", -1), 0);
    EXPECT_TRUE(back.ReadBool("Graph Definitions", "Percentile", false));
    EXPECT_FALSE(back.ReadBool("Graph Definitions", "HasGranularity", true));
    EXPECT_EQ(back.ReadString("Percentile", "CountField", ""), "Acount");
    // The saved text goes through the loader once more, which shows that the derived column is not
    // needed in the file.
    auto again = Load(test::ReadWholeFile(file));
    EXPECT_TRUE(again->Data->PercentileSet);
}

// Saves into a file with content of its own, then into an empty one, and loads the second result
// back.
TEST_F(ChartDefinition, Saving) {
    auto chart = Load(Definition("DefaultDisplayType=bar\nProduceRealStatis=1\nHasGranularity=1\n"
                                 "BasicGroupBy=Transaction Name\nYAxisTitle=Seconds\n") +
                      "[Scale]\nNumOfSeries=1\nSeries_0=2\n[Granularity]\nDimension=End Time\n");
    // One select string has become five columns. Only the original one may be written, or each
    // save and load would multiply them again.
    ASSERT_EQ(chart->Data->SelectString.Data.OrderCount(), 5);  // with its statistics columns
    chart->Title = "Mine";
    // The existing title has to survive the save, and the old [Scale] section has to go, although
    // the graph itself holds a scale.
    const std::string file = Write("saved/Graph.def", "[BasicInfo]\nTitle=Kept title\n[Scale]\nNumOfSeries=1\n");
    {
        TMemIniFile ini(file);
        chart->SaveToIni(ini, false);
        ini.UpdateFile();
    }
    const std::vector<std::string> expected = {
        "MainFactTableName", "DefaultDisplayType", "UserGranularity", "RoundBarValues", "GraphDataCol1",
        "TableName", "AbsoluteTime", "DisableFilter", "SetPieToPercent", "DescFromFID", "NumSelectStrings",
        "ProduceRealStatis", "CompleteMissingValuesWithZeroes", "CompleteMissingValues", "ForceCompleteValsOnArea",
        "IdsToStrs", "StdMonitor", "HiddenFunctions", "NumBasicFilters", "NumAdditionalFilters",
        "NumRawDataFilters", "HiddenDimensions", "BasicGroupBy", "AdditionalGroupBy", "HasGranularity",
        "YAxisTitle", "TimeBasedXAxis", "XAxisTitle", "DisplayAsStairs", "RawDataDimension", "Scaling",
        "ZeroValue", "CompleteValFromLast", "Stacked", "BreakdownTree", "TransactionBreakdownGraph"};
    EXPECT_EQ(KeysOf(file, "Graph Definitions"), expected);
    // Title comes first because it was already in the file; the other two keys were added behind
    // it.
    EXPECT_EQ(KeysOf(file, "BasicInfo"), (std::vector<std::string>{"Title", "TemplateName", "ChartGroup"}));
    TMemIniFile back(file);
    EXPECT_EQ(back.ReadString("BasicInfo", "Title", ""), "Kept title");
    EXPECT_FALSE(back.SectionExists("Scale"));
    EXPECT_FALSE(back.SectionExists("SelectString1"));
    EXPECT_EQ(back.ReadInteger("Graph Definitions", "NumSelectStrings", -1), 1);
    // The file gets the standard spelling, not the lower-case word that was loaded.
    EXPECT_EQ(back.ReadString("Graph Definitions", "DefaultDisplayType", ""), "Bar");
    EXPECT_EQ(back.ReadString("Graph Definitions", "TableName", ""), chart->ResultTable);
    EXPECT_EQ(back.ReadString("SelectString0", "AggregateFunction", ""), "Avg");
    EXPECT_EQ(back.ReadString("SelectString0", "ResultSetAggregateFunction", ""), "Y Value");
    EXPECT_EQ(back.ReadString("SelectString0", "Title", ""), "RT");
    EXPECT_EQ(back.ReadString("Granularity", "Dimension", ""), "End Time");
    EXPECT_EQ(back.ReadInteger("Granularity", "MinimumDefaultGranularity", 0), 1);
    // The fallback "x" tells a key written with an empty value from one that is not there.
    EXPECT_EQ(back.ReadString("Graph Definitions", "AdditionalGroupBy", "x"), "");
    // No dependent graph, so no companion file.
    EXPECT_FALSE(FileExists(dir_.file("saved/Graph_Count.def")));

    // An empty title is filled in; the saved graph reads back.
    const std::string second = Write("saved/Second.def", "");
    {
        TMemIniFile ini(second);
        chart->SaveToIni(ini, false);
        ini.UpdateFile();
    }
    EXPECT_EQ(TMemIniFile(second).ReadString("BasicInfo", "Title", ""), "Mine");
    auto again = TSba_SingleChartData::CreateFromFile(result_.get(), second, false);
    EXPECT_EQ(again->ResultTable, chart->ResultTable);
    EXPECT_FALSE(again->Modified);
    // The file is called Second.def, so this name can only come from the TemplateName key that was
    // saved.
    EXPECT_EQ(again->TemplateName, "Mine");
    // The statistics columns are built again from the one saved select string.
    EXPECT_EQ(again->Data->SelectString.Data.OrderCount(), 5);
    EXPECT_EQ(again->GetGranularityName(), "End Time");
    EXPECT_TRUE(again->Scales.empty());
}

// An ordinary graph saves its dependent graph beside itself with "_Count" added to the base name:
// Graph.def and Graph_Count.def.
TEST_F(ChartDefinition, DependentGraphCompanion) {
    auto chart = Load(Definition());
    // Loaded under a file name of its own, which gives it the template name "Counts" checked at
    // the end.
    chart->DependentGraph = Load(Definition("", "ChartGroup=Transactions\nTitle=Counts\n"), "graphs/Counts.def");
    const std::string file = Write("saved/Graph.def", "");
    {
        TMemIniFile ini(file);
        chart->SaveToIni(ini, false);
        ini.UpdateFile();
    }
    const std::string companion = dir_.file("saved/Graph_Count.def");
    ASSERT_TRUE(FileExists(companion));
    EXPECT_EQ(TMemIniFile(companion).ReadString("BasicInfo", "Title", ""), "Counts");
    // After the save the graph also holds a copy of its dependent graph, with the template name
    // intact.
    ASSERT_NE(chart->DependentGraphCopy, nullptr);
    EXPECT_EQ(chart->DependentGraphCopy->TemplateName, "Counts");
}

}  // namespace
}  // namespace sba
