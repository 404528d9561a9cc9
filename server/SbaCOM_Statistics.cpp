/*
 * Looks up what named measurements of one graph are worth at given values of another graph's
 * measurement. GetMsrsCorrelatedValues builds both charts from definition files over the session's
 * first result, narrows the second to the wanted names, merges the two and sets the time range.
 * FillCorrelationMatrix then builds the merged data and maps its series by measurement name, and
 * FillMatrixFromSeries interpolates one row for each name. The charts live for the one call, and
 * the caller's matrix receives the array only once it is full.
 */
#include "SbaCOM_Statistics.h"

#include <memory>
#include <vector>

#include "OleVariant.h"
#include "PathNames.h"
#include "SbaCOM_ReportManager.h"
#include "SbaCOM_ResultManager.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaChartFactory.h"
#include "SbaChartViewFactory.h"
#include "SbaCorrelateData.h"
#include "SbaData.h"
#include "SbaDimensionTool.h"
#include "SbaResultMgr.h"
#include "SbaSeries.h"
#include "SbaSeriesInfo.h"
#include "SbaSettings.h"
#include "SbaSingleChartData.h"
#include "Sba_KestrelCOMInterface.h"
#include "SettingsLog.h"
#include "StringList.h"
#include "SysUtils.h"
#include "TextUtils.h"
#include "WideString.h"

namespace sba {

namespace {

constexpr uint8_t kCorrelationMerge = 1;

// The array of variants a VARIANT holds, read through a reference; nil for any other kind.
SAFEARRAY* VariantArray(const VARIANT& value) {
    // Follows variants that refer to other variants until a value or a null pointer is met. The
    // array returned still belongs to the caller's VARIANT and must not be destroyed here.
    const VARIANT* v = &value;
    while (v->vt == (VT_VARIANT | VT_BYREF) && v->pvarVal) v = v->pvarVal;
    if (v->vt == (VT_ARRAY | VT_VARIANT)) return v->parray;
    if (v->vt == (VT_ARRAY | VT_VARIANT | VT_BYREF) && v->pparray) return *v->pparray;
    return nullptr;
}

// The one-dimensional array of variants of Value; Exception naming Argument and the type found.
SAFEARRAY* NeedVariantArray(const VARIANT& value, const char* argument) {
    SAFEARRAY* array = VariantArray(value);
    if (!array)
        throw Exception(std::string(argument) + " Variant type is not array of Variants. Type is - " +
                        VarTypeAsText(value.vt));
    // Element and Bounds work with a single index, so an array of more dimensions is refused
    // before they see it.
    if (SafeArrayGetDim(array) != 1)
        throw Exception(std::string(argument) + " is not a one-dimensional array");
    return array;
}

// Both ends are inclusive. An empty array reports an upper bound one below its lower bound, so
// loops of the form lo..hi run zero times.
void Bounds(SAFEARRAY* array, int32_t& lo, int32_t& hi) {
    OleCheck(SafeArrayGetLBound(array, 1, &lo));
    OleCheck(SafeArrayGetUBound(array, 1, &hi));
}

OleVariant Element(SAFEARRAY* array, int32_t index) {
    VARIANT v;
    VariantInit(&v);
    // SafeArrayGetElement makes a copy, which has to be released by its receiver; the OleVariant
    // returned takes it on.
    OleCheck(SafeArrayGetElement(array, &index, &v));
    return OleVariant::Adopt(v);
}

// The currency type marks the gap, not just the number: a measured -10000 arrives as a double and
// can still be told apart.
OleVariant NoValue() { return OleVariant(CY{kNoCorrelatedValue}); }

// The cell of Series at X, K the search position carried from the previous base value.
OleVariant CellAt(const TSba_Series& series, double x, int32_t& k) {
    // The position k only moves forward, which lets one row be filled in a single pass over the
    // curve. This needs ascending X values in the series and, for the same k, an x that is not
    // below the one before.
    const int32_t n = series.Count();
    const double* xs = series.XValues();
    const double* ys = series.YValues();
    while (k < n && xs[k] < x) ++k;
    // Beyond the last point there is no value: the curve is not extended. The test for k == 0
    // below does the same before the first point.
    if (k == n) return NoValue();
    if (xs[k] == x) return OleVariant(ys[k]);
    if (k == 0) return NoValue();
    // Here x lies between points k - 1 and k. With points (10, 2) and (20, 6) and x = 15, dx is 10
    // and the cell is 2 + 4 / 10 * 5 = 4.
    const double dx = xs[k] - xs[k - 1];
    if (dx == 0) return NoValue();
    return OleVariant(ys[k - 1] + (ys[k] - ys[k - 1]) / dx * (x - xs[k - 1]));
}

// A chart that the call made, freed on every path with the result tables it made: the call
// leaves the database as it found it.
struct TChartDrop {
    void operator()(TSba_Chart* chart) const {
        if (!chart) return;
        try {
            // The tables are dropped through the chart's data, so this has to come before the
            // delete.
            if (TSba_ChartData* data = chart->GetChartData()) data->DropMadeResultTables();
        } catch (const std::exception& e) {
            // This runs inside the unique_ptr's destructor, where an escaping exception would end
            // the process. The failure is logged and the chart is still deleted.
            WriteLogLine(std::string("TSba_Statistics: a result table of the call was not dropped: ") + e.what(), 2);
        }
        delete chart;
    }
};
using TOwnedChart = std::unique_ptr<TSba_Chart, TChartDrop>;

// The definition file of a template name; a name that is no plain path component is missing.
std::string DefinitionFile(BSTR name) {
    const std::string text = BstrToUtf8(name);
    // A name "Load" becomes the data path followed by "Load.def". Whether that file exists is not
    // tested here.
    const std::string file = GetDataPath() + text + ".def";
    if (!IsPlainFileName(text)) {
        WriteLogLine("TSba_Statistics: the graph definition name " + text + " is no plain file name", 3);
        throw Exception("Missing graph definition file " + file);
    }
    return file;
}

}  // namespace

void TSba_Statistics::RestrictToNames(TSba_Chart& chart, const VARIANT& msrNames) {
    // An argument of the wrong kind is no error at this point; the chart just stays whole.
    // FillCorrelationMatrix raises for it later.
    SAFEARRAY* names = VariantArray(msrNames);
    auto* single = dynamic_cast<TSba_SingleChartData*>(chart.GetChartData());
    if (!names || !single || !single->GetData() || single->GetData()->GroupBy.Basic.Count() == 0) return;
    std::string dimension;
    single->GetData()->GroupBy.Basic.GetItem(0, dimension);
    TSba_Dimension* d = single->AddFilterValue(dimension, Variant::Null(), false, true);
    if (!d) return;
    int32_t lo = 0, hi = -1;
    // Element indexes follow the client's own lower bound, which need not be 0.
    Bounds(names, lo, hi);
    TDimensionTool tool(d);
    for (int32_t i = lo; i <= hi; ++i) tool.AddValues(OleToVariant(Element(names, i).Raw()));
    single->SetModified(true);
}

void TSba_Statistics::ApplyTimeRange(TSba_CorrelateData& data, double from, double to) {
    if (from < 0 && to < 0) return;
    double lo = 0, hi = 0;
    // With a current range of 0 to 600, a call with -1 and 300 sets 0 to 300. A call with 400 and
    // 200 is no range and changes nothing, and neither does 0 and 600.
    data.GetTimeFilterRange(lo, hi);
    if (from < 0) from = lo;
    if (to < 0) to = hi;
    if (from <= to && (from != lo || to != hi)) data.SetTimeFilterRange(false, from, to);
}

TSba_Statistics::TSba_Statistics(TSbaCOM_ReportManager* reportManager) : TKestrelAutoObject("TSba_Statistics") {
    WriteLogLine("TSba_Statistics.Create - begin", 3);
    reportManager_ = TComPtr<TSbaCOM_ReportManager>(reportManager);
    WriteLogLine("TSba_Statistics.Create - end", 3);
}

TSba_Statistics::~TSba_Statistics() {
    WriteLogLine("TSba_Statistics.Destroy - begin", 3);
    reportManager_ = nullptr;
    WriteLogLine("TSba_Statistics.Destroy - end", 3);
}

HRESULT TSba_Statistics::GetMsrsCorrelatedValues(BSTR DefFileNameBase, BSTR DefFileNameTo, VARIANT MsrNames,
                                                 VARIANT BaseMsrValues, double FromTime, double ToTime,
                                                 VARIANT* Matrix) {
    return Guard(
        ISba_Statistics::InterfaceID,
        [&] {
            if (!Matrix) throw EOleSysError("Invalid pointer", E_POINTER);
            // An out parameter arrives with no meaningful content, so it is overwritten without
            // being cleared. From here on it has a valid type, which the later VariantClear
            // depends on.
            Matrix->vt = VT_NULL;
            if (!reportManager_) throw Exception("The statistics object has no report manager");
            TSba_KestrelCOMInterface* session = reportManager_->Session();
            TSbaCOM_ResultManager* resultManager = session ? session->ResultManager() : nullptr;
            TSba_ResultMgr* results = resultManager ? resultManager->GetResultMgr() : nullptr;
            if (!results) throw Exception("The statistics object has no session");
            if (results->GetCount() == 0) throw Exception("The session has no result");
            // Only the session's first result is examined, however many there are.
            const TSba_ResultArray first{results->GetResult(0)};

            TSba_ChartFactory& factory = reportManager_->ViewFactory().ChartFactory();
            // The charts are destroyed in reverse order of declaration: the merged one first, then
            // b and a, so both sources outlive the chart made from them.
            TOwnedChart a(factory.CreateChartFromFile(DefinitionFile(DefFileNameBase), first).release());
            TOwnedChart b(factory.CreateChartFromFile(DefinitionFile(DefFileNameTo), first).release());
            // Done before the merge, so the merged chart is made from the narrowed one.
            RestrictToNames(*b, MsrNames);
            TOwnedChart merged(factory.MergeCharts(kCorrelationMerge, a.get(), b.get(), "").release());
            auto* cd = merged ? dynamic_cast<TSba_CorrelateData*>(merged->GetChartData()) : nullptr;
            if (!cd) throw Exception("The graphs cannot be merged into a correlation");

            ApplyTimeRange(*cd, FromTime, ToTime);
            FillCorrelationMatrix(*merged, MsrNames, BaseMsrValues, Matrix);
        },
        Matrix);
}

void TSba_Statistics::FillCorrelationMatrix(TSba_Chart& chart, const VARIANT& msrNames, const VARIANT& baseMsrValues,
                                            VARIANT* matrix) {
    // Both arguments are checked before Build, so a wrong type is reported without building the
    // data first.
    NeedVariantArray(msrNames, "MsrNames");
    NeedVariantArray(baseMsrValues, "BaseMsrValues");
    auto* cd = dynamic_cast<TSba_CorrelateData*>(chart.GetChartData());
    if (!cd) throw Exception("The chart data is not a correlation");
    cd->Build();
    TSba_SeriesInfo* info = nullptr;
    try {
        TDisplayOptions options;
        cd->GetDefaultDisplayOptions(options);
        info = cd->UpdateSeriesInfo(options);
    } catch (const std::exception&) {
        // Missing series information is not a failure of the call: the map stays empty and each
        // cell of the answer is then "no value".
        info = nullptr;
    }
    std::map<std::string, const TSba_Series*> byKey;
    if (info) {
        TStringList parts;
        for (int32_t i = 0; i < info->SeriesCount(); ++i) {
            const TSba_Series* series = info->GetSeries(i);
            if (!series) continue;
            cd->SplitMeasurementName(series->Name, parts, true, true);
            if (parts.Count() == 0) continue;
            std::string name, key;
            SplitNameValue(parts[0], name, key, true);
            // The key is what a client's name is compared with. When two series yield the same
            // key, the later one replaces the earlier.
            byKey[key] = series;
        }
    }
    FillMatrixFromSeries(byKey, msrNames, baseMsrValues, matrix);
}

void TSba_Statistics::FillMatrixFromSeries(const std::map<std::string, const TSba_Series*>& series,
                                           const VARIANT& msrNames, const VARIANT& baseMsrValues, VARIANT* matrix) {
    SAFEARRAY* names = NeedVariantArray(msrNames, "MsrNames");
    SAFEARRAY* values = NeedVariantArray(baseMsrValues, "BaseMsrValues");
    int32_t nLo = 0, nHi = -1, bLo = 0, bHi = -1;
    Bounds(names, nLo, nHi);
    Bounds(values, bLo, bHi);
    std::vector<double> xs;
    // Converted once, since each row uses the same base values; xs counts from 0 whatever the
    // array's lower bound is.
    for (int32_t j = bLo; j <= bHi; ++j) xs.push_back(Element(values, j).AsDouble());

    // The answer takes over the bounds of the arguments: names 0 to 2 and values 1 to 4 give a 3
    // by 4 array, indexed 0 to 2 and 1 to 4.
    SAFEARRAYBOUND bounds[2] = {{static_cast<uint32_t>(nHi - nLo + 1), nLo}, {static_cast<uint32_t>(bHi - bLo + 1), bLo}};
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
    if (!array) throw EOleSysError("Out of memory", E_OUTOFMEMORY);
    OleVariant answer = OleVariant::FromArray(array);
    for (int32_t i = nLo; i <= nHi; ++i) {
        // The lookup needs the exact key. An unknown name still gets its row, filled with "no
        // value".
        const auto found = series.find(Element(names, i).AsString());
        const TSba_Series* s = found == series.end() ? nullptr : found->second;
        // Each name has a curve of its own, so the search starts again at its first point.
        int32_t k = 0;
        for (int32_t j = bLo; j <= bHi; ++j) {
            OleVariant cell = s && s->Count() > 0 ? CellAt(*s, xs[static_cast<size_t>(j - bLo)], k) : NoValue();
            // The name index comes first and the value index second, as in bounds.
            // SafeArrayPutElement stores a copy, so cell may go at the end of the turn.
            const int32_t at[2] = {i, j};
            OleCheck(SafeArrayPutElement(array, at, cell.Ptr()));
        }
    }
    // Reached only when all cells are in place; an exception before this leaves the caller's
    // matrix as it was.
    VariantClear(matrix);
    answer.DetachTo(matrix);
}

}  // namespace sba
