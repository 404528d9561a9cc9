#pragma once
// The chart data that draws the measurements of several base graphs in one chart on a common time
// axis: overlaid graphs (type name "Overlay"), tiled graphs ("Tile") and one graph opened over
// several results. Its series infos are the base graphs' own: its group never owns them, and is
// valid only until a base graph rebuilds its series info (BuildOverlay again after that).
#include <memory>
#include <string>
#include <vector>

#include "SbaMultiChartData.h"

namespace sba {

inline constexpr char kOverlayDataClass[] = "TSba_OverlayData";

class TSba_OverlayData : public TSba_MultiChartData {
public:
    TSba_OverlayData();
    // CreateFromCharts: takes over Graphs.
    explicit TSba_OverlayData(TChartDataList graphs);
    static std::unique_ptr<TSba_OverlayData> CreateCopy(const TSba_OverlayData& source);
    static std::unique_ptr<TSba_OverlayData> CreateFromFile(TSba_Result* result, const std::string& defFile,
                                                            bool applyGlobalFilter);

    std::string ClassName() const override { return kOverlayDataClass; }
    std::string GetTypeName() const override { return TypeName; }
    void SetTypeName(const std::string& name) override { TypeName = name; }
    // Base graph Index; EAssertionFailed outside the base graphs.
    TSba_ChartData* GetGraph(int32_t index) override;
    // Every base graph gets the group-by.
    void AddGroupBy(const std::string& name, bool basic) override;
    // Base graph 0's options, with one SDisplayTypes entry per base graph: the display type of its
    // series info 0, else of its own default options.
    void GetDefaultDisplayOptions(TDisplayOptions& options) const override;
    // Fills the group with the base graphs' series infos (nested overlays give all theirs), each
    // base graph drawn with its entry of Options.SDisplayTypes (Options' own type past the array).
    virtual void BuildOverlay(const TDisplayOptions& options, TSba_SeriesInfoArray& infos);
    // With exactly two series infos shown, the second one's series go to the left axis while
    // standardized and back to the right axis after Unstandardize.
    void Standardize() override;
    void Unstandardize() override;
    // With the bridge path set: true without base graphs, else whether a base graph offers it.
    bool HasAppSightLink() override;
    // The base graph of the series info holding a series named SeriesName answers.
    bool HasAppSightLinkForSeries(const std::string& seriesName) override;

    std::string TypeName;
};

}  // namespace sba
