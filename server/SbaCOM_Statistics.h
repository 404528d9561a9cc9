#pragma once
// TSba_Statistics: what the named measurements of one graph are worth at given values of another
// graph's measurement. The two graph definitions are merged into a correlation graph (X from the
// first, Y from the second) whose curves are interpolated at the requested X values; the answer
// is a two-dimensional array of variants, a double per cell or the currency -10000 for none.
#include <cstdint>
#include <map>
#include <string>

#include "ComPtr.h"
#include "KestrelCOM_IMP.h"

namespace sba {

class TSba_Chart;
class TSba_CorrelateData;
class TSba_Series;
class TSbaCOM_ReportManager;

// The currency cell of "no value": -10000 (stored times 10000).
inline constexpr int64_t kNoCorrelatedValue = -100000000;

class TSba_Statistics : public TKestrelAutoObject<ISba_Statistics> {
public:
    // Keeps a counted reference to ReportManager; one made by its class factory has none and
    // answers every call with a failing HRESULT.
    explicit TSba_Statistics(TSbaCOM_ReportManager* reportManager = nullptr);
    ~TSba_Statistics() override;

    HRESULT GetMsrsCorrelatedValues(BSTR DefFileNameBase, BSTR DefFileNameTo, VARIANT MsrNames, VARIANT BaseMsrValues,
                                    double FromTime, double ToTime, VARIANT* Matrix) override;

    // Matrix := the values of the series of Chart's correlation data (built here) named by
    // MsrNames at the values BaseMsrValues. Raises for arguments that are no arrays of variants
    // and for chart data that is no correlation.
    static void FillCorrelationMatrix(TSba_Chart& chart, const VARIANT& msrNames, const VARIANT& baseMsrValues,
                                      VARIANT* matrix);
    // B keeps only the named measurements when it is a single graph with a basic group-by: the
    // additional filter of its first basic group-by dimension holds exactly the names (only a
    // discrete dimension takes them). Otherwise B stays whole.
    static void RestrictToNames(TSba_Chart& chart, const VARIANT& msrNames);
    // The time range From..To (a negative end from the graph's current range) set on every graph
    // of Data when it is a range and differs from the current one; both negative change nothing.
    static void ApplyTimeRange(TSba_CorrelateData& data, double from, double to);
    // The same over series found by key (the measurement's name).
    static void FillMatrixFromSeries(const std::map<std::string, const TSba_Series*>& series, const VARIANT& msrNames,
                                     const VARIANT& baseMsrValues, VARIANT* matrix);

private:
    TComPtr<TSbaCOM_ReportManager> reportManager_;
};

}  // namespace sba
