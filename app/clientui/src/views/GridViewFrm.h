#pragma once
// The grid view: a graph's values as a table of texts, one column per series and one row per x
// value (time step, x value or category), with copy, copy-all and Save As a spreadsheet. It is a
// tab of the graph window, and the report writer exports a graph's data through it.
#include <string>
#include <vector>

#include "Grids.h"
#include "Menus.h"
#include "SbaChartView.h"
#include "SbaSeries.h"
#include "SbaSeriesInfo.h"

namespace sba {

class TSba_ChartData;

class TGridViewForm : public TSba_ChartView {
public:
    explicit TGridViewForm(TComponent* owner = nullptr);
    ~TGridViewForm() override;
    std::string ClassName() const override { return "TGridViewForm"; }

    // A grid view with Owner showing Chart (nil without a chart, see TSba_ChartView).
    static TGridViewForm* CreateWithChart(TComponent* owner, TSba_Document* chart) {
        return TSba_ChartView::CreateWithChart<TGridViewForm>(owner, chart);
    }

    // The table of the attached chart; an empty grid without a chart, while its data is not
    // ready, for a Schema chart and without series info.
    uint8_t Rebuild() override;
    // The whole grid to the clipboard.
    void CopyToClipboard() override;

    // ---- Handlers
    void pmnuCopyClick(TObject* sender);
    void CopyMenuClick(TObject* sender);
    void CheckIfHasDoc(TObject* sender);
    void mnuSaveAsClick(TObject* sender);

    // ---- Components
    TStringGrid* StringGridView = nullptr;
    TPopupMenu* GridPopupMenu = nullptr;
    TMenuItem* pmnuCopy = nullptr;
    TMenuItem* CopyMenu = nullptr;
    TMenuItem* mnuSaveAs = nullptr;

    // The series infos shown (not owned) and their series in column order.
    TSba_SeriesInfoArray Infos;
    TSba_SeriesList SeriesList{false};

private:
    using TTable = std::vector<std::vector<std::string>>;

    void CollectSeries(TSba_ChartData& data, uint8_t chartType);
    // Column C + 1's caption: the name, the graph-name prefix with several infos, the
    // standardized suffix.
    std::string SeriesHeader(TSba_ChartData& data, int32_t c, bool withGraphName) const;
    const TSba_SeriesInfo& InfoOf(int32_t c) const;
    void ContinuousLayout(TSba_ChartData& data);
    void PairsLayout(TSba_ChartData& data);
    void CategoryLayout(TSba_ChartData& data);
    void MeasurementTableLayout(TSba_ChartData& data);

    std::vector<int32_t> infoOfSeries_;  // the position in Infos of each series of SeriesList
};

}  // namespace sba
