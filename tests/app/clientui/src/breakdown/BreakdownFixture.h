/*
 * Builds a complete breakdown window from literal data, so a test can predict every caption,
 * colour and width. DetailInfo turns series specs into a series info, PageTree supplies the
 * component tree, and TBreakdownWindow wires both into one chart data, chart and form.
 * Construction leaves the chart detached: a test first alters Graphs, Data or Form, then calls
 * Attach, which starts the rebuild. Component names such as "logo.gif" and "css" link the tree to
 * the series names and point labels.
 */
#pragma once
// A web page breakdown in memory: a breakdown chart data over a page graph and the four detail
// graphs (known by their template names), in component mode on a page of a small breakdown tree,
// with series infos the test shapes, and the breakdown window attached to it.
#include <memory>
#include <string>
#include <vector>

#include "FakeChartData.h"
#include "SbaBreakdownData.h"
#include "SbaBreakdownForm.h"
#include "SbaBreakdownTree.h"
#include "SbaChart.h"
#include "SbaIdsDimension.h"
#include "SbaSeries.h"

namespace sba::test {

class TDetailGraph : public TFakeChartData {
public:
    // Ignores the requested display options and hands back the info the test installed, so changes
    // made to it through Graphs reach the window.
    TSba_SeriesInfo* UpdateSeriesInfo(const TDisplayOptions&) override { return GetSeriesInfo(0); }
    void GetTemplateNames(TStringList& lines) override {
        lines.Clear();
        lines.Add(Template);
    }
    std::string Template;
};

struct TSeriesSpec {
    std::string Name;
    std::vector<double> Values;
    std::vector<std::string> Labels;  // point labels (components), optional
};

// The type is written to the info and to each series alike; a test that changes one afterwards has
// to change the other too.
inline std::unique_ptr<TSba_SeriesInfo> DetailInfo(TDisplayType type, const std::vector<TSeriesSpec>& series) {
    auto info = std::make_unique<TSba_SeriesInfo>();
    info->DisplayOptions.DisplayType = type;
    // Bars are plotted per component, so just the other types get a time axis.
    info->HasTimeAxis = type != sbBar;
    info->TimeBasedX = true;
    info->SetAxisTitle(0, "Elapsed Time");
    info->SetAxisTitle(1, "Seconds");
    for (const TSeriesSpec& spec : series) {
        auto* s = new TSba_Series();
        s->Name = spec.Name;
        s->DisplayKind = type;
        for (size_t i = 0; i < spec.Values.size(); ++i) {
            // A value without a matching label becomes a plain point with its index as X: three
            // values without labels land at X 0, 1 and 2.
            if (i < spec.Labels.size())
                s->AddLabeledPoint(spec.Labels[i], clNone, spec.Values[i], 0, -1);
            else
                s->AddValue(static_cast<double>(i), spec.Values[i]);
        }
        info->AddSeries(s);
    }
    return info;
}

// Page ids: "home" 3 (under transaction "login" 1), "other" 6 (under the top node).
inline constexpr int32_t kHomePage = 3;
// The ids must match those given to AddChild in PageTree, because TBreakdownWindow puts the page
// id into the component path filter.
inline constexpr int32_t kOtherPage = 6;

// The pages come out in tree order, so index 0 is "home" and index 1 is "other".
inline std::unique_ptr<TBreakdownTree> PageTree() {
    auto tree = std::make_unique<TBreakdownTree>();
    TBreakdownComponent& top = tree->ReplaceRoot(kComponentBreakdown, "Web Page Breakdown", -1);
    TBreakdownComponent* login = top.AddChild("", kBreakdownKindTransaction, "login", 1);
    TBreakdownComponent* home = login->AddChild("http://h/home", kBreakdownKindPage, "home", kHomePage);
    // The three components cover the path cases: a web address, an empty detail and a local file.
    home->AddChild("http://h/logo.gif", "Image", "logo.gif", 4);
    home->AddChild("", "Text", "css", 5);
    home->AddChild("file:///etc/passwd", "Text", "local", 7);
    top.AddChild("http://h/other", kBreakdownKindPage, "other", kOtherPage);
    // Runs last, once both pages and their parents are in the tree.
    tree->RebuildPages();
    return tree;
}

// Point labels of the bar graph, in the order of the three values in each of its series.
inline const std::vector<std::string> kComponents = {"logo.gif", "css", "big.js"};

// Graph 0 and the four detail graphs; Infos gives the count of graphs (1 to 5).
struct TBreakdownWindow {
    // All five infos are built, but just the first graphsCount are moved into graphs. The infos
    // and templates share one index, so their orders must stay in step: 1 bar, 2 response time, 3
    // line, 4 network and server.
    explicit TBreakdownWindow(size_t graphsCount = 5, int32_t page = kHomePage) {
        const char* templates[] = {"WebPageDownloadTime", kBreakdownBarTemplate, kBreakdownResponseTimeTemplate,
                                   kBreakdownLineTemplate, kBreakdownNetworkServerTemplate};
        std::vector<std::unique_ptr<TSba_SeriesInfo>> infos;
        infos.push_back(DetailInfo(sbLine, {{"home", {1, 2, 3}, {}}, {"other", {2, 2, 2}, {}}, {"third", {3, 1, 0}, {}}}));
        infos.push_back(DetailInfo(sbBar, {{"[DNS Resolution Time]", {1, 0.5, 3}, kComponents},
                                           {"[Connection Time]", {1, 0.5, 1}, kComponents},
                                           {"[Component Size (KB)]", {12.34567, 2, 40}, kComponents}}));
        infos.push_back(DetailInfo(sbLine, {{"logo.gif", {1, 2}, {}}, {"css", {2, 1}, {}}}));
        // "nodot" has no dot to split at and so ends up as a group of its own.
        infos.push_back(DetailInfo(sbLine, {{"logo.gif.[DNS Resolution Time]", {1, 2}, {}},
                                            {"logo.gif.[Connection Time]", {1, 1}, {}},
                                            {"css.[DNS Resolution Time]", {2, 2}, {}},
                                            {"css.[Connection Time]", {0, 1}, {}},
                                            {"nodot", {1, 1}, {}}}));
        infos.push_back(DetailInfo(sbLine, {{"logo.gif.[Network Time]", {1, 2}, {}},
                                            {"logo.gif.[Server Time]", {1, 1}, {}},
                                            {"css.[Network Time]", {2, 2}, {}},
                                            {"css.[Server Time]", {0, 1}, {}}}));
        TChartDataList graphs;
        for (size_t i = 0; i < graphsCount; ++i) {
            auto graph = std::make_unique<TDetailGraph>();
            graph->Template = templates[i];
            graph->Title = templates[i];
            graph->AddInfo(std::move(infos[i]));
            // The raw pointer is taken before the move; from then on the graph list owns the graph
            // and Graphs merely refers to it.
            Graphs.push_back(graph.get());
            graphs.push_back(std::move(graph));
        }
        // Needs graph 1 to hold the filter; a negative page leaves the path dimension out
        // altogether.
        if (graphsCount > 1 && page >= 0) {
            auto* path = Graphs[1]->FakeFilter.AddDimension(TSba_IdsDimension("Component Hierarchical Path", "", nullptr),
                                                            false);
            static_cast<TSba_IdsDimension*>(path)->AddId(page);
        }
        auto data = std::make_unique<TSba_BreakdownData>(std::move(graphs));
        data->SetBreakdownTree(PageTree());
        data->NotReady = false;
        // Data is kept as a raw pointer because the next line moves ownership into the chart.
        Data = data.get();
        Chart = TSba_Chart::CreateWithData(std::move(data), 5);
        Chart->Title = "Breakdown";
        Form = MakeComponent<TSba_BreakdownForm>(nullptr);
        Form->MainChart->Width = 700;
        Form->MainChart->Height = 300;
    }
    void Attach() { Form->AttachChart(Chart.get()); }
    // The index is that of the graph, 0 being the main chart; at() throws when the rebuild made
    // fewer charts.
    TChart& Detail(size_t i) { return *Form->Charts.at(i); }

    std::vector<TDetailGraph*> Graphs;
    TSba_BreakdownData* Data = nullptr;
    std::unique_ptr<TSba_Chart> Chart;
    // Declared after Chart and therefore destroyed before it, so the window goes while its chart
    // still exists.
    TComponentPtr<TSba_BreakdownForm> Form;
};

}  // namespace sba::test
