#pragma once
// The "Drill Down Options" dialog: the user picks one row of a single graph (a point or a whole
// series) and the dimension by which the drilled graph is grouped. It changes no graph; the
// single chart window fills it, shows it and reads the two answers back.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Forms.h"
#include "StringList.h"

namespace sba {

class TSba_Series;
class TSba_SeriesInfo;
class TSba_SingleChartData;

// One drill-down candidate: the series it stands for (not owned), its point (or the point index
// handed to Fill for a whole series) and the row text.
struct tDrillDown {
    TSba_Series* Series = nullptr;
    int32_t PointIndex = -1;
    std::string Name;
};

class TDrillDownOption : public TForm {
public:
    explicit TDrillDownOption(TComponent* owner = nullptr);
    ~TDrillDownOption() override;
    std::string ClassName() const override { return "TDrillDownOption"; }

    // The candidate rows of SeriesInfo, in sorted order with one row per text, and the row
    // preselected for PointIndex and SeriesName.
    void Fill(TSba_SingleChartData& chartData, const TSba_SeriesInfo& seriesInfo, int32_t pointIndex,
              const std::string& seriesName);
    // Offers List's dimensions; an empty list disables the box.
    void SetGroupByList(const TStringList& list);
    void DisableGroups();
    // The selected row's candidate (owned by the dialog); nil without a selected row.
    tDrillDown* GetSelection();
    void GetGroupBy(std::string& name);
    // The widest row text in the list box's font plus 5 pixels becomes its horizontal extent.
    void UpdateScrollWidth();
    const std::vector<std::unique_ptr<tDrillDown>>& Candidates() const { return candidates_; }

    // ---- Handlers
    void OKButtonClick(TObject* sender);
    void CancelButtonClick(TObject* sender);
    void HelpClick(TObject* sender);

    TGroupBox* GroupBox1 = nullptr;
    TListBox* MeasurementsListBox = nullptr;
    TGroupBox* GroupBox2 = nullptr;
    TComboBox* GroupsComboBox = nullptr;
    TButton* OKButton = nullptr;
    TButton* CancelButton = nullptr;
    TButton* Button1 = nullptr;

private:
    std::vector<std::unique_ptr<tDrillDown>> candidates_;
};

}  // namespace sba
