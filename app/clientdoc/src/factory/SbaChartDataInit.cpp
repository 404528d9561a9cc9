/*
 * Registers the chart-data classes by name and installs the series-name formatting hooks, then
 * undoes both on unload. Each registry entry is a set of creator functions built from a class
 * template, so callers can make chart data from a class name alone. Start-up and unload build the
 * same entry list, which keeps what is unregistered in step with what was registered. A mutex
 * guards the shared use count, and each initialize call needs its own finalize call.
 */
#include "SbaChartDataInit.h"

#include <mutex>

#include "SbaBreakdownData.h"
#include "SbaChartDataClasses.h"
#include "SbaCorrelateData.h"
#include "SbaExtDependData.h"
#include "SbaMultiDispData.h"
#include "SbaOverlayData.h"
#include "SbaSingleChartData.h"

namespace sba {

namespace {

// Held for the whole of both routines, so a second caller returns only after the first has
// finished registering.
std::mutex initLock;
int initCount = 0;

constexpr char kBaseClass[] = "TSba_ChartData";

// Never returns a value; the return type is there only so that the lambdas in BaseClass fit the
// creator signatures.
std::unique_ptr<TSba_ChartData> AbstractClass() {
    throw ESba_ChartDataException(std::string(kBaseClass) + " is abstract and cannot be created");
}

// The registry entry of a combined class T.
template <class T>
TChartDataClass CombinedClass(const char* name) {
    // T needs a default constructor, Assign, a static CreateFromFile and a constructor that takes
    // a graph list.
    TChartDataClass entry;
    entry.Name = name;
    entry.Create = [] { return std::unique_ptr<TSba_ChartData>(std::make_unique<T>()); };
    entry.CreateCopy = [](const TSba_ChartData& source) {
        auto copy = std::make_unique<T>();
        copy->Assign(source);
        return std::unique_ptr<TSba_ChartData>(std::move(copy));
    };
    entry.CreateFromFile = [](TSba_Result* result, const std::string& defFile, bool applyGlobalFilter) {
        return std::unique_ptr<TSba_ChartData>(T::CreateFromFile(result, defFile, applyGlobalFilter));
    };
    // The raw pointers become owned here, so the caller must have released them and must not free
    // them afterwards.
    entry.CreateFromCharts = [](const std::vector<TSba_ChartData*>& graphs) {
        TChartDataList owned;
        for (TSba_ChartData* g : graphs) owned.emplace_back(g);
        return std::unique_ptr<TSba_ChartData>(std::make_unique<T>(std::move(owned)));
    };
    return entry;
}

// The registry entry of a single-graph class T.
template <class T>
TChartDataClass SingleClass(const char* name) {
    // CreateFromCharts stays unset, because a single graph is not made out of other graphs.
    TChartDataClass entry;
    entry.Name = name;
    entry.Create = [] { return std::unique_ptr<TSba_ChartData>(std::make_unique<T>()); };
    entry.CreateCopy = [](const TSba_ChartData& source) {
        auto copy = std::make_unique<T>();
        copy->Assign(source);
        return std::unique_ptr<TSba_ChartData>(std::move(copy));
    };
    entry.CreateFromFile = [](TSba_Result* result, const std::string& defFile, bool applyGlobalFilter) {
        return std::unique_ptr<TSba_ChartData>(T::CreateFromFile(result, defFile, applyGlobalFilter));
    };
    return entry;
}

// Looking up the base class by name succeeds, but all three creators set here throw.
TChartDataClass BaseClass() {
    TChartDataClass entry;
    entry.Name = kBaseClass;
    entry.Create = [] { return AbstractClass(); };
    entry.CreateCopy = [](const TSba_ChartData&) { return AbstractClass(); };
    entry.CreateFromFile = [](TSba_Result*, const std::string&, bool) { return AbstractClass(); };
    return entry;
}

// The classes in their order. The multi graph is only a parent and is not registered.
std::vector<TChartDataClass> RegisteredClasses() {
    std::vector<TChartDataClass> classes;
    classes.push_back(BaseClass());
    classes.push_back(CombinedClass<TSba_CorrelateData>(kCorrelateDataClass));
    classes.push_back(CombinedClass<TSba_OverlayData>(kOverlayDataClass));
    classes.push_back(SingleClass<TSba_SingleChartData>(kSingleChartDataClass));
    classes.push_back(CombinedClass<TSba_BreakdownData>(kBreakdownDataClass));
    classes.push_back(CombinedClass<TSba_MultiDispData>(kMultiDispDataClass));
    classes.push_back(SingleClass<TSba_ExtDependData>(kExtDependDataClass));
    return classes;
}

}  // namespace

void ChartDataInitialize() {
    std::lock_guard lock(initLock);
    // With two initialize calls the count goes 0, 1, 2 and only the first gets past this line.
    if (initCount++ > 0) return;
    for (TChartDataClass& entry : RegisteredClasses()) RegisterChartDataClass(std::move(entry));
    FormatSeriesNameHook = FormatSeriesName;
    FormatSeriesHintHook = FormatSeriesHint;
}

void ChartDataFinalize() {
    std::lock_guard lock(initLock);
    // A finalize without a matching initialize leaves the count at 0. After two initialize calls
    // the first finalize lowers 2 to 1 and returns; the second reaches 0 and does the work.
    if (initCount == 0 || --initCount > 0) return;
    FormatSeriesNameHook = nullptr;
    FormatSeriesHintHook = nullptr;
    for (const TChartDataClass& entry : RegisteredClasses()) UnregisterChartDataClass(entry.Name);
}

}  // namespace sba
