// A single graph's dependent graph without a database: the per-count function making, keeping and
// freeing it, the slice it is given, the merged group-by, the count-divided series info; the
// external-dependency graph's companion file; the single graph's drill into a breakdown level.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FileSystem.h"
#include "IniFiles.h"
#include "MyMemIniFile.h"
#include "Registry.h"
#include "SbaConstants.h"
#include "SbaData.h"
#include "SbaDimeFunc.h"
#include "SbaDiscreteDimension.h"
#include "SbaExtDependData.h"
#include "SbaFilter.h"
#include "SbaIdsDimension.h"
#include "SbaResult.h"
#include "SbaResultMgr.h"
#include "SbaSettings.h"
#include "SbaSingleChartData.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace sba {
namespace {

// A loadable definition of a graph with that title; Extra lines join [Graph Definitions].
std::string TitledDefinition(const std::string& title, const std::string& extra = "") {
    // Extra goes in ahead of the [SelectString0] header, so its lines still belong to [Graph
    // Definitions]. Each extra line must end in a newline, or the header would be glued to it and
    // the only select string would be lost.
    return "[BasicInfo]\nChartGroup=Transactions\nTitle=" + title +
           "\n[Graph Definitions]\nMainFactTableName=Event_meter\nNumSelectStrings=1\n" + extra +
           "[SelectString0]\nDimension=Value\nAggregateFunction=Avg\nTitle=RT\n";
}

// A single graph that answers Build without a query and series infos the test gives it.
class TNoQueryGraph : public TSba_SingleChartData {
public:
    // The comma operator counts the call and then yields 0 as the result, so a test can check how
    // often a build was asked for.
    int32_t Build() override { return ++Builds, 0; }
    // Hands out a plain pointer while Counts stays the owner. It is null until the test fills
    // Counts, and it is valid only as long as this graph lives.
    TSba_SeriesInfo* UpdateSeriesInfo(const TDisplayOptions&) override { return Counts.get(); }
    int Builds = 0;
    std::unique_ptr<TSba_SeriesInfo> Counts;
};

// Each test gets its own data directory, registry file and result, so loading a graph by name
// depends only on the files written here.
class DependentGraph : public ::testing::Test {
protected:
    // The order matters: the definition files and the DataPath value are in place before the two
    // settings getters are called, and the result is created last, over the manager it points to.
    DependentGraph() : registry_("SBA_REGISTRY_FILE", dir_.file("registry.ini")), mgr_(true) {
        dir_.write("data/GeneralSettings.txt", "");
        dir_.write("data/ChartGroups.ini", "[Transactions]\nDimension=Event Type\nDimensionTableName=Event_map\n"
                                           "DimensionValue=Transaction\n");
        dir_.write("data/Counts.def", TitledDefinition("Counts"));
        dir_.write("data/Other.def", TitledDefinition("Other"));
        TRegistry reg(HKEY_LOCAL_MACHINE);
        reg.OpenKey(SbaRegKey, true);
        reg.WriteString("DataPath", dir_.file("data") + "/");
        GetGeneralSettingsIni(true);
        GetChartGroupsIni(true);
        TMemIniFile ini;
        ini.WriteString("Result0", "ResultPath", "/runs/run1.lrr");
        result_ = std::make_unique<TSba_Result>(ini, "Result0", &mgr_);
        // The slice test sets a granularity of 30, which differs from this default, so a 30 in the
        // dependent graph can only have been carried over.
        result_->DefaultGranularity = 5;
        mgr_.IsSummaryData = false;
    }
    // The destructor body runs before the members are destroyed, so the settings are released
    // while the temporary directory and the registry variable still exist.
    ~DependentGraph() override { FreeSettingsIniFiles(); }

    // Reads from the same data directory that DataPath names, so a graph loaded here and one named
    // by a per-count function come from the same definitions.
    std::unique_ptr<TSba_SingleChartData> Load(const std::string& name) {
        return TSba_SingleChartData::CreateFromFile(result_.get(), dir_.file("data/" + name + ".def"), false);
    }
    static void AddDimension(TSba_SingleChartData& graph, const std::string& name) {
        // Dimensions are registered by hand, which lets a test decide which names each of the two
        // graphs knows. The argument is a temporary, so only the metadata's copy survives the
        // call.
        graph.Data->Metadata.AddDimensionCopy(TSba_DiscreteDimension(name, "Event_map", nullptr));
    }
    static std::string BasicGroupBy(TSba_SingleChartData& graph) {
        std::string text;
        graph.Data->GroupBy.Basic.GetText(text);
        return text;
    }
    // The label is free text; the option's value is what names the definition, so "Counts" leads
    // to data/Counts.def.
    static std::unique_ptr<TSba_DimFuncPerCount> PerCount(const std::string& value) {
        auto f = std::make_unique<TSba_DimFuncPerCount>();
        f->AddOption("per " + value, value);
        return f;
    }

    // Declaration order is part of the setup: registry_ is initialized from dir_, and result_ is
    // destroyed before mgr_, whose address it was given.
    test::TempDir dir_;
    test::ScopedEnv registry_;
    TSba_ResultMgr mgr_;
    std::unique_ptr<TSba_Result> result_;
};

// One graph goes through the whole life of a dependent graph: none, made, kept, replaced, freed,
// and then three names that cannot be loaded.
TEST_F(DependentGraph, PerCountFunctionMakesKeepsAndFreesIt) {
    auto graph = Load("Other");
    graph->ApplyPerCountFunction(nullptr);
    EXPECT_EQ(graph->DependentGraph, nullptr);
    // The function object is a temporary that dies at the end of this statement, so the dependent
    // graph checked below has to live on without it.
    graph->ApplyPerCountFunction(PerCount("Counts").get());
    ASSERT_NE(graph->DependentGraph, nullptr);
    EXPECT_EQ(graph->DependentGraph->TemplateName, "Counts");
    EXPECT_EQ(graph->DependentGraph->Title, "Counts");
    EXPECT_TRUE(graph->KeepCounts);
    // The next call passes a different function object with the same value. The address must not
    // change, which shows that the decision rests on the value and not on the object's identity.
    const TSba_SingleChartData* kept = graph->DependentGraph.get();
    graph->ApplyPerCountFunction(PerCount("Counts").get());
    EXPECT_EQ(graph->DependentGraph.get(), kept);
    const auto other = PerCount("Other");
    graph->ApplyPerCountFunction(other.get());
    EXPECT_EQ(graph->DependentGraph->TemplateName, "Other");
    // A per-count function without an option names no definition, and it frees the existing
    // dependent graph.
    const TSba_DimFuncPerCount none;
    graph->ApplyPerCountFunction(&none);
    EXPECT_EQ(graph->DependentGraph, nullptr);

    // "Missing" is a plain name without a file. The other two carry a path, and "../Counts" and
    // "sub/Counts" end in the same message as a file that is not there.
    for (const char* name : {"../Counts", "Missing", "sub/Counts"}) {
        // Written out instead of using EXPECT_THROW, because the text of the message is checked
        // too. ADD_FAILURE catches the case where nothing is thrown.
        try {
            graph->ApplyPerCountFunction(PerCount(name).get());
            ADD_FAILURE() << name;
        } catch (const EIniFileException& e) {
            EXPECT_NE(std::string(e.what()).find("Missing graph definition file"), std::string::npos) << e.what();
        }
        // After a failed load the graph must be left without a dependent graph, not with a
        // half-loaded one.
        EXPECT_EQ(graph->DependentGraph, nullptr) << name;
    }

    // An external-dependency graph keeps its own.
    TSba_ExtDependData ext;
    // The pointer is only compared, never followed, so the check holds whatever the graph starts
    // with. Neither a null function nor one naming "Other" may change it.
    const TSba_SingleChartData* own = ext.DependentGraph.get();
    ext.ApplyPerCountFunction(nullptr);
    ext.ApplyPerCountFunction(other.get());
    EXPECT_EQ(ext.DependentGraph.get(), own);
}

// First the graph's filter, group-by and time settings are passed down to the dependent graph,
// then the dependent graph's group-by names are merged back up into the graph.
TEST_F(DependentGraph, SliceAndMergedGroupBy) {
    auto graph = Load("Other");
    graph->DependentGraph = Load("Counts");
    TSba_SingleChartData& counts = *graph->DependentGraph;
    // Location is registered in the main graph only. Its filter value and its group-by entry must
    // therefore stay behind when the slice is passed on, while Host, known to both, goes across.
    for (const char* name : {"Host", "Location", "Script"}) AddDimension(*graph, name);
    AddDimension(counts, "Host");
    AddDimension(counts, "Script");
    graph->AddFilterValue("Host", std::string("h1"), false, false);
    graph->AddFilterValue("Location", std::string("far"), false, false);
    // A leftover from an earlier slice: the main graph has no Script filter, so this value must be
    // gone after the sync although the counts graph knows the dimension.
    counts.AddFilterValue("Script", std::string("old"), false, false);
    graph->AddGroupBy("Location", false);
    graph->AddGroupBy("Host", false);
    graph->SetGranularityValue("Time", 0, 30);
    graph->SetAbsoluteTime(true);
    // The two flags are set to opposite values on purpose. After the sync the counts graph must
    // read as unmodified even though its filter and group-by were just changed.
    graph->SetModified(false);
    counts.SetModified(true);

    graph->SyncDependentGraph();
    const TSba_FilterData& filter = counts.Data->Filter.Additional;
    ASSERT_EQ(filter.GetDimensionCount(), 1);
    EXPECT_EQ(filter.GetDimension(0)->Dimension, "Host");
    EXPECT_EQ(filter.GetDimension(0)->GetCount(), 1);
    std::string text;
    counts.Data->GroupBy.Additional.GetText(text);
    EXPECT_EQ(text, "Host");
    EXPECT_EQ(counts.GetGranularityValue(), 30);
    EXPECT_TRUE(counts.IsAbsoluteTime());
    EXPECT_FALSE(counts.Modified);

    // The dependent graph's extra names first, then the graph's own; none twice.
    struct Case {
        std::vector<std::string> Dependent, Own;
        std::string Merged;
    };
    // In the second case the repeated A, the shared B and also Host drop out; Host is in the
    // additional group-by of both graphs since the sync above. In the last case the own names take
    // 10 of the 11 places, so only X fits and Y and Z are dropped.
    const Case cases[] = {
        {{"A"}, {"B"}, "A, B"},
        {{"A", "B", "Host", "A"}, {"B"}, "A, B"},
        {{}, {"B"}, "B"},
        {{"A", "C"}, {}, "A, C"},
        // Eleven names at most: the graph's own names all stay.
        {{"X", "Y", "Z"}, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, "X, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10"},
    };
    for (const Case& c : cases) {
        // The merge writes its result into the graph's own basic list, so both lists are emptied
        // for each case. Otherwise names from the previous case would count as already present.
        counts.Data->GroupBy.Basic.Clear();
        for (const std::string& n : c.Dependent) counts.Data->GroupBy.Basic.Add(n);
        graph->Data->GroupBy.Basic.Clear();
        for (const std::string& n : c.Own) graph->Data->GroupBy.Basic.Add(n);
        graph->MergeDependentGroupBy();
        EXPECT_EQ(BasicGroupBy(*graph), c.Merged) << c.Merged;
    }
}

// Dividing takes the numbers from two series infos, the labels from the graph and most of the
// layout from the info passed in, so each source gets values that can be told apart.
TEST_F(DependentGraph, CountDividedSeriesInfo) {
    auto graph = Load("Other");
    graph->Title = "Response per hit";
    graph->TemplateTitle = "Response";
    auto counts = std::make_unique<TNoQueryGraph>();
    // This graph is not loaded from a definition, so its result and its fact table have to be set
    // by hand.
    counts->SetResult(result_.get());
    counts->Data->MainFactTableName = "Event_meter";
    counts->Counts = std::make_unique<TSba_SeriesInfo>();
    counts->Counts->AddDimensionName("Host");
    auto c = std::make_unique<TSba_Series>();
    // The dimension name, the series name and the X positions 0 and 5 are the same as in the value
    // info below, so each value has a count to be divided by.
    c->Name = "h1";
    c->AddValue(0, 2);
    c->AddValue(5, 4);
    // After release() the unique_ptr no longer frees the series; the series info has taken it
    // over.
    counts->Counts->AddSeries(c.release());
    // The local pointer is empty after the move, so the counts graph can be reached only through
    // the main graph from here on.
    graph->DependentGraph = std::move(counts);

    TSba_SeriesInfo info;
    info.AddDimensionName("Host");
    // These are recognizable values that must arrive in the divided info. AbsoluteTime and Layout
    // are the exceptions: they are set here to show that they come out as false and -1.
    info.TreePathIdIndex = 3;
    info.DescriptionIndex = 2;
    info.TimeBasedX = true;
    info.HasTimeAxis = true;
    info.AbsoluteTime = true;
    info.Layout = 2;
    info.SetAxisTitle(1, "Seconds");
    info.SingleValueDimensions.Add("Host");
    info.DisplayOptions.DisplayType = sbArea;
    auto v = std::make_unique<TSba_Series>();
    v->Name = "h1";
    v->AddValue(0, 10);
    v->AddValue(5, 10);
    info.AddSeries(v.release());

    std::unique_ptr<TSba_SeriesInfo> divided = graph->BuildCountDividedSeriesInfo(info);
    ASSERT_EQ(divided->SeriesCount(), 1);
    // 10 over 2 hits gives 5, and 10 over 4 hits gives 2.5.
    EXPECT_EQ(divided->GetSeries(0)->YValues()[0], 5);
    EXPECT_EQ(divided->GetSeries(0)->YValues()[1], 2.5);
    EXPECT_EQ(divided->GraphName, "Response per hit");
    EXPECT_EQ(divided->MonitorType, "Response");
    EXPECT_TRUE(divided->MonitorTypeSet);
    EXPECT_EQ(divided->Layout, -1);
    EXPECT_FALSE(divided->AbsoluteTime);
    EXPECT_TRUE(divided->TimeBasedX);
    EXPECT_TRUE(divided->HasTimeAxis);
    EXPECT_EQ(divided->DisplayOptions.DisplayType, sbArea);
    EXPECT_EQ(divided->GetAxisTitle(1), "Seconds");
    EXPECT_EQ(divided->TreePathIdIndex, 3);
    EXPECT_EQ(divided->DescriptionIndex, 2);
    EXPECT_EQ(divided->GetDimensionNames().Text(), "Host\n");
    EXPECT_EQ(divided->SingleValueDimensions.Text(), "Host\n");
    // The input has a title for axis 1 only, so this one is made during the division. rfind with
    // position 0 is a prefix test, and the second check makes sure that no "nn" is left in the
    // time format.
    const std::string x = divided->GetAxisTitle(0);
    EXPECT_EQ(x.rfind("Elapsed scenario time ", 0), 0u) << x;
    EXPECT_EQ(x.find("nn"), std::string::npos) << x;
}

TEST_F(DependentGraph, ExternalDependencyCompanionFile) {
    // TitledDefinition has no place for further [BasicInfo] lines, so a second block with that
    // header follows at the end.
    dir_.write("data/Ext.def", TitledDefinition("Ext", "DefaultDisplayType=Line\n") + "[BasicInfo]\nChartType=ExtDepend\n");
    // Wrapped in a lambda so that EXPECT_THROW gets a simple call and the returned graph is
    // dropped there.
    auto missing = [&] { TSba_ExtDependData::CreateFromFile(result_.get(), dir_.file("data/Ext.def"), false); };
    EXPECT_THROW(missing(), Exception);  // no ExtOD.def

    // The companion's name is the graph's base name plus "OD", in the same directory: Ext.def goes
    // with ExtOD.def.
    dir_.write("data/ExtOD.def", TitledDefinition("Hits"));
    auto ext = TSba_ExtDependData::CreateFromFile(result_.get(), dir_.file("data/Ext.def"), false);
    EXPECT_EQ(ext->ClassName(), "TSba_ExtDependData");
    EXPECT_TRUE(ext->IsExtDependency);
    EXPECT_EQ(ext->DependentGraph->Title, "Hits");
    EXPECT_EQ(ext->DependentGraph->GetResult(), result_.get());

    // The target starts as an empty file, so every key read back later was written by the save.
    const std::string saved = dir_.write("saved/X.def", "");
    {
        // The ini object keeps its changes in memory until UpdateFile, so that call has to come
        // before the file is read again.
        TMyMemIniFile ini(saved);
        ext->SaveToIni(ini, false);
        ini.UpdateFile();
    }
    EXPECT_EQ(TMemIniFile(saved).ReadString("BasicInfo", "ChartType", ""), "ExtDepend");
    EXPECT_EQ(TMemIniFile(saved).ReadString("BasicInfo", "Title", ""), "Ext");
    // The naming rule for loading also holds for saving: X.def is joined by XOD.def, and the
    // X_Count.def used by an ordinary single graph must not appear.
    const std::string companion = dir_.file("saved/XOD.def");
    ASSERT_TRUE(FileExists(companion));
    EXPECT_EQ(TMemIniFile(companion).ReadString("BasicInfo", "Title", ""), "Hits");
    EXPECT_FALSE(FileExists(dir_.file("saved/X_Count.def")));

    TSba_ExtDependData copy;
    // Assign brings the dependent graph along as well as the graph's own fields.
    copy.Assign(*ext);
    EXPECT_EQ(copy.Title, "Ext");
    EXPECT_EQ(copy.DependentGraph->Title, "Hits");
    TSba_ExtDependData untouched;
    // The source is an ordinary single graph, so nothing is taken from it; a copied title would
    // read "Other".
    untouched.Assign(*Load("Other"));  // only from an external-dependency graph
    EXPECT_EQ(untouched.Title, "");
}

// Drilling replaces the path filter with the chosen id, drops filters that belong to the previous
// level and runs the build.
TEST_F(DependentGraph, SingleGraphDrillsIntoALevel) {
    TNoQueryGraph graph;
    graph.SetResult(result_.get());
    for (const char* name : {"Transaction Hierarchical Path", "Component Hierarchical Path"})
        graph.Data->Metadata.AddDimensionCopy(TSba_IdsDimension(name, "", nullptr));
    for (const char* name : {"Transaction Name", "Component Name", "Component Type"}) AddDimension(graph, name);
    TSba_FilterData& filter = *graph.GetFilter();
    // Gives "name:count", or "name:none" when the dimension is not in the filter at all, so a
    // removed dimension looks different from one that is present but empty.
    auto ids = [&](const std::string& name) {
        return std::string(name) + ":" +
               (filter.FindDimension(name) ? IntToStr(filter.FindDimension(name)->GetCount()) : "none");
    };

    // Both values belong to the level being left: id 3 must give way to id 7, and the name filter
    // must disappear.
    graph.AddFilterValue("Transaction Hierarchical Path", std::string("3"), false, false);
    graph.AddFilterValue("Transaction Name", std::string("login"), false, false);
    EXPECT_EQ(graph.ShowBreakdownLevel(7, false, "Transaction Breakdown"), 0);
    EXPECT_EQ(graph.Builds, 1);
    // FindDimension returns the general dimension type, while the id checks need the ids
    // dimension, hence the cast and the null check after it.
    auto* path = dynamic_cast<TSba_IdsDimension*>(filter.FindDimension("Transaction Hierarchical Path"));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->GetIdCount(), 1);
    EXPECT_TRUE(path->ContainsId(7));
    EXPECT_TRUE(path->IsTree());
    EXPECT_FALSE(path->AsParent);
    EXPECT_EQ(ids("Transaction Name"), "Transaction Name:none");

    // Without a tree the level is the component level; a lone "Page" type goes, another type stays.
    struct Case {
        std::vector<std::string> Types;
        std::string After;
    };
    const Case cases[] = {{{"Page"}, "Component Type:none"},
                          {{"Image"}, "Component Type:1"},
                          {{"Page", "Image"}, "Component Type:2"}};
    for (const Case& c : cases) {
        // All cases share one graph, so the type filter kept by the previous case is removed
        // first, and the name and path filters are added anew for the call to clear or replace.
        filter.RemoveDimension("Component Type");
        for (const std::string& t : c.Types) graph.AddFilterValue("Component Type", t, false, false);
        graph.AddFilterValue("Component Name", std::string("logo"), false, false);
        graph.AddFilterValue("Component Hierarchical Path", std::string("4"), false, false);
        graph.ShowBreakdownLevel(9, true, "");
        EXPECT_EQ(ids("Component Type"), c.After);
        EXPECT_EQ(ids("Component Name"), "Component Name:none");
        auto* component = dynamic_cast<TSba_IdsDimension*>(filter.FindDimension("Component Hierarchical Path"));
        ASSERT_NE(component, nullptr);
        EXPECT_EQ(component->GetIdCount(), 1);
        EXPECT_TRUE(component->ContainsId(9));
        // AsParent follows the second argument: true here, false in the transaction drill above.
        EXPECT_TRUE(component->AsParent);
    }
}

}  // namespace
}  // namespace sba
