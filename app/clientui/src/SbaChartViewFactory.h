#pragma once
// The chart-view factory: a chart document (from a template, a definition file, a template name
// or two merged charts) built and wrapped in a new graph window of the class its chart type asks
// for. The window classes register their creators by window kind; the window owns the chart it
// was given. The factory never shows a window.
#include <functional>
#include <memory>
#include <string>

#include "Classes.h"
#include "SbaChartFactory.h"
#include "SbaChartView.h"

namespace sba {

class TSba_Chart;
class TSba_ChartTemplate;
class TSba_ResultMgr;

enum class TChartWindowKind : uint8_t { Single, Overlay, Breakdown, MultiDisplay };

// A new window of one kind with Owner (nil: none), not attached.
using TChartWindowCreator = std::function<TSba_ChartView*(TComponent* owner)>;

// Installs the creator of Kind (empty: none) and answers the previous one.
TChartWindowCreator RegisterChartWindowCreator(TChartWindowKind kind, TChartWindowCreator creator);
// 2 and 3 overlay, 5 breakdown, 6 multi-display, every other type single.
TChartWindowKind ChartWindowKindOf(uint8_t chartType);

class TSba_ChartViewFactory;

// Chart (already built) handed to a new window of its type's class made with Owner; the window
// owns the chart and remembers Factory (nil: none). No data gives the window with its no-data
// display; any other attach error frees the window, then the chart, and passes on.
TComponentPtr<TSba_ChartView> CreateChartWindow(std::unique_ptr<TSba_Chart> chart, TComponent* owner,
                                                TSba_ChartViewFactory* factory);

class TSba_ChartViewFactory {
public:
    TSba_ChartViewFactory();
    ~TSba_ChartViewFactory();
    TSba_ChartViewFactory(const TSba_ChartViewFactory&) = delete;
    TSba_ChartViewFactory& operator=(const TSba_ChartViewFactory&) = delete;

    TSba_ChartFactory& ChartFactory() { return *chartFactory_; }
    void SaveCacheIndex(const TSba_Result& result) { chartFactory_->SaveCacheIndex(result); }
    void ClearCache() { chartFactory_->ClearCache(); }

    // The owner of the windows made (the main form; nil in the automation server).
    TComponent* WindowOwner = nullptr;

    // Exceptions pass on.
    TComponentPtr<TSba_ChartView> CreateViewForTemplate(const TSba_ChartTemplate& tmpl, const TSba_ResultArray& results);
    // Nil for any failure, from reading the file to attaching the chart; Error (when given) then
    // says why.
    TComponentPtr<TSba_ChartView> CreateViewFromFile(const std::string& defFile, const TSba_ResultArray& results,
                                                     std::string* error = nullptr);
    // Kind 1 correlate, 2, 3, 5, 6, 7 overlay data; exceptions pass on.
    TComponentPtr<TSba_ChartView> CreateMergedView(uint8_t kind, TSba_Chart* first, TSba_Chart* second,
                                                   const std::string& title);
    // The data directory's Name + ".def"; nil when the first result's metadata has no data for
    // it. A name that is not one plain path component is a missing definition (logged).
    // The template reader's errors pass on; a key the definition lacks or holds a bad value of
    // becomes EIniFileException "<key> not defined in <file>" or "<key> not valid in <file>".
    TComponentPtr<TSba_ChartView> CreateViewFromTemplateName(const std::string& name, const TSba_ResultArray& results);
    // Builds Chart and hands it to a new window of its type's class. A chart whose build raises
    // is freed; no data gives the window with its no-data display; any other attach error frees
    // the window, then the chart, and passes on. "No window class for chart type " + the type
    // when its kind has no creator.
    TComponentPtr<TSba_ChartView> CreateViewForChart(std::unique_ptr<TSba_Chart> chart);

private:
    std::unique_ptr<TSba_ChartFactory> chartFactory_;
};

}  // namespace sba
