#pragma once
// The chart data of a multi-display graph (class and method breakdowns): its base graphs' measurements
// are shown in panels of their own on one time scale, whose unit text it keeps.
#include <memory>
#include <string>

#include "SbaOverlayData.h"

namespace sba {

inline constexpr char kMultiDispDataClass[] = "TSba_MultiDispData";

class TSba_MultiDispData : public TSba_OverlayData {
public:
    TSba_MultiDispData();
    explicit TSba_MultiDispData(TChartDataList graphs);
    static std::unique_ptr<TSba_MultiDispData> CreateFromFile(TSba_Result* result, const std::string& defFile,
                                                              bool applyGlobalFilter);

    std::string ClassName() const override { return kMultiDispDataClass; }
    // The multi graph's, then [Graph Definitions] DispTimeScale (default "(ms)").
    void LoadFromIni(const std::string& defFile) override;
    void SaveToIni(TCustomIniFile& ini, bool flag) override;
    // Only from a multi-display graph.
    void Assign(const TPersistent& source) override;
    int32_t Build() override;
    double GetGranularityValue() override { return 1.0; }
    void GetDataAsText(TStringList& lines) override { lines.Clear(); }
    // True when every base graph answers true (also for none).
    bool AddResultNameGroupBy() override;
    bool CanStandardize() override { return false; }
    bool CanFindCorrelation() override { return false; }
    bool HasAppSightLink() override { return false; }
    bool HasAppSightLinkForSeries(const std::string&) override { return false; }

    std::string DispTimeScale;
};

}  // namespace sba
