/*
 * Turns a chart document into a graph window that owns it. The factory's Create methods get a
 * chart from the chart factory and pass it to CreateViewForChart, which builds it and calls
 * CreateChartWindow to pick a creator by chart type, make the window and attach the chart.
 * Building has to come before attaching, and the chart changes hands only after the attach has
 * succeeded or reported no data. The creators sit in one process-wide table, so a registered
 * replacement affects every factory. The file and template-name paths add their own error texts
 * around this common route.
 */
#include "SbaChartViewFactory.h"

#include <array>

#include "PathNames.h"
#include "SbaBreakdownForm.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaChartForm.h"
#include "SbaChartTemplate.h"
#include "SbaConstants.h"
#include "SbaMetadataInfo.h"
#include "SbaResult.h"
#include "SbaSettings.h"
#include "SbaMultiDispFrm.h"
#include "SbaOverlayForm.h"
#include "SbaSingleChartFrm.h"
#include "TraceLogger.h"

namespace sba {

namespace {

// Every kind's window is this library's own; tests may register others.
std::array<TChartWindowCreator, 4>& Creators() {
    // Made on the first call, so a registration that runs during static initialization still finds
    // the table filled. The entries are indexed by the numeric value of TChartWindowKind and must
    // stay in the order of its enumerators.
    static std::array<TChartWindowCreator, 4> creators{
        [](TComponent* owner) -> TSba_ChartView* { return Create<TSba_SingleChartForm>(owner); },
        [](TComponent* owner) -> TSba_ChartView* { return Create<TSba_OverlayChartForm>(owner); },
        [](TComponent* owner) -> TSba_ChartView* { return Create<TSba_BreakdownForm>(owner); },
        [](TComponent* owner) -> TSba_ChartView* { return Create<TSba_MultiDispForm>(owner); }};
    return creators;
}

// Owned by the window: frees the chart the window was given after the window's own teardown.
class TOwnedChartHolder : public TComponent {
public:
    explicit TOwnedChartHolder(TComponent* owner) : TComponent(owner) {}
    std::string ClassName() const override { return "TOwnedChartHolder"; }
    // Empty until CreateChartWindow has attached the chart. Up to then the function's own
    // unique_ptr is the owner.
    std::unique_ptr<TSba_Chart> Chart;
};

// A definition's missing (EIniDataMissingException) or bad (EBadIniData) key, named with its file.
std::string MissingFromDefinition(std::string what, const std::string& file) {
    // Fits both message shapes to one sentence: "Title not defined!" loses its mark and, as it
    // already ends in " not defined", gets only the file, while plain "Title" gets both parts.
    // Each gives "Title not defined in a.def".
    if (!what.empty() && what.back() == '!') what.pop_back();
    const std::string said = " not defined";
    const bool saysIt = what.size() >= said.size() && what.compare(what.size() - said.size(), said.size(), said) == 0;
    return what + (saysIt ? "" : said) + " in " + file;
}
std::string BadInDefinition(const std::string& what, const std::string& file) { return what + " not valid in " + file; }

}  // namespace

TChartWindowCreator RegisterChartWindowCreator(TChartWindowKind kind, TChartWindowCreator creator) {
    // The slot is emptied into the result before the new creator goes in, so a caller can put the
    // old state back by registering what it was given.
    TChartWindowCreator& slot = Creators()[static_cast<size_t>(kind)];
    TChartWindowCreator previous = std::move(slot);
    slot = std::move(creator);
    return previous;
}

TChartWindowKind ChartWindowKindOf(uint8_t chartType) {
    switch (chartType) {
    case 2:
    case 3:
        return TChartWindowKind::Overlay;
    case 5:
        return TChartWindowKind::Breakdown;
    case 6:
        return TChartWindowKind::MultiDisplay;
    default:
        // Types 0, 1 and 7 end up here, and the single window tells them apart by the chart type
        // itself.
        return TChartWindowKind::Single;
    }
}

TSba_ChartViewFactory::TSba_ChartViewFactory() : chartFactory_(std::make_unique<TSba_ChartFactory>()) {}

TSba_ChartViewFactory::~TSba_ChartViewFactory() = default;

TComponentPtr<TSba_ChartView> TSba_ChartViewFactory::CreateViewForTemplate(const TSba_ChartTemplate& tmpl,
                                                                          const TSba_ResultArray& results) {
    return CreateViewForChart(chartFactory_->CreateChartFromTemplate(tmpl, results));
}

TComponentPtr<TSba_ChartView> TSba_ChartViewFactory::CreateViewFromFile(const std::string& defFile,
                                                                       const TSba_ResultArray& results,
                                                                       std::string* error) {
    // The try covers reading, building and attaching alike. The two definition errors are caught
    // ahead of std::exception so that their texts can name the file.
    try {
        TComponentPtr<TSba_ChartView> view = CreateViewForChart(chartFactory_->CreateChartFromFile(defFile, results));
        // A null chart is no exception: it comes through CreateViewForChart as a null view and
        // gets its own text.
        if (!view && error) *error = "it gives no graph";
        return view;
    } catch (const EIniDataMissingException& e) {
        if (error) *error = MissingFromDefinition(e.what(), defFile);
    } catch (const EBadIniData& e) {
        if (error) *error = BadInDefinition(e.what(), defFile);
    } catch (const std::exception& e) {
        if (error) *error = e.what();
    } catch (...) {
        if (error) *error = "unknown error";
    }
    return nullptr;
}

TComponentPtr<TSba_ChartView> TSba_ChartViewFactory::CreateMergedView(uint8_t kind, TSba_Chart* first,
                                                                     TSba_Chart* second, const std::string& title) {
    return CreateViewForChart(chartFactory_->MergeCharts(kind, first, second, title));
}

TComponentPtr<TSba_ChartView> TSba_ChartViewFactory::CreateViewFromTemplateName(const std::string& name,
                                                                               const TSba_ResultArray& results) {
    // The path is put together first because the error text needs it. Nothing is opened until the
    // name has passed the check.
    const std::string fileName = GetDataPath() + name + ".def";
    if (!IsPlainFileName(name)) {
        LogTraceError("Missing graph definition file " + fileName);
        throw EIniFileException("Missing graph definition file " + fileName);
    }
    // Stands outside the try below, so the reader's own errors reach the caller unchanged.
    const std::unique_ptr<TSba_ChartTemplate> tmpl = TSba_ChartTemplate::CreateFromFile(fileName);
    // Only the first result is asked. With no results, a null first one or no metadata the check
    // is skipped and the chart is built.
    if (!results.empty() && results[0])
        if (const TSba_MetadataInfo* info = results[0]->GetMetadataInfo())
            if (!info->HasTemplateData(tmpl->EventType, tmpl->EventName)) return nullptr;
    try {
        return CreateViewForChart(chartFactory_->CreateChartFromTemplate(*tmpl, results));
    } catch (const EIniDataMissingException& e) {
        throw EIniFileException(MissingFromDefinition(e.what(), fileName));
    } catch (const EBadIniData& e) {
        throw EIniFileException(BadInDefinition(e.what(), fileName));
    }
}

TComponentPtr<TSba_ChartView> TSba_ChartViewFactory::CreateViewForChart(std::unique_ptr<TSba_Chart> chart) {
    if (!chart) return nullptr;
    chart->Build();  // a raise frees the chart on its way out
    return CreateChartWindow(std::move(chart), WindowOwner, this);
}

TComponentPtr<TSba_ChartView> CreateChartWindow(std::unique_ptr<TSba_Chart> chart, TComponent* owner,
                                                TSba_ChartViewFactory* factory) {
    if (!chart) return nullptr;
    const uint8_t chartType = chart->GetChartType();
    const TChartWindowCreator& creator = Creators()[static_cast<size_t>(ChartWindowKindOf(chartType))];
    // Calling an empty std::function would raise bad_function_call, which does not tell the chart
    // type.
    if (!creator) throw Exception("No window class for chart type " + std::to_string(chartType));
    TComponentPtr<TSba_ChartView> window(creator(owner));
    if (!window) throw Exception("No window class for chart type " + std::to_string(chartType));
    auto* form = dynamic_cast<TSba_ChartForm*>(window.get());
    // Set before the attach, so the form already knows its factory while it takes in the chart.
    if (form) form->ViewFactory = factory;
    try {
        // The window gets a plain pointer here. The chart still belongs to this function, which
        // frees it if the attach fails.
        window->AttachChart(chart.get());
    } catch (const ESba_NoDataException&) {
        // No data is not a failure: control goes on below, and the window takes the chart as
        // usual.
        if (form) form->ShowNoData();
    } catch (...) {
        window.reset();  // never left holding the chart freed below
        throw;
    }
    // The holder is a component owned by the window, so the chart lives as long as the window
    // without the window class knowing of it.
    auto* holder = Create<TOwnedChartHolder>(window.get());
    holder->Chart = std::move(chart);
    return window;
}

}  // namespace sba
