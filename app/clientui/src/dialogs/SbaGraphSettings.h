#pragma once
// One page of "Graph Settings": the filter grid and the group-by lists of one graph of the
// attached chart, with copies of the graph's filter and additional group-by for Cancel.
#include <cstdint>
#include <memory>
#include <string>

#include "Buttons.h"
#include "ExtCtrls.h"
#include "SbaChartView.h"
#include "StdCtrls.h"

namespace sba {

class TFilterGridFrm;
class TSba_ChartData;
class TSba_FilterData;
class TSba_GraphMetaDataInfo;
class TSba_GroupByData;

// The text of the message that names the aggregated fields (List: comma-separated).
std::string AggregatedFieldsMessage(const std::string& list);

class TSba_GraphSettingsDlg : public TSba_ChartView {
public:
    explicit TSba_GraphSettingsDlg(TComponent* owner = nullptr);
    ~TSba_GraphSettingsDlg() override;
    std::string ClassName() const override { return "TSba_GraphSettingsDlg"; }

    // Fills the page from the chart data's current graph; the first fill takes the copies.
    uint8_t Rebuild() override;
    // The grid's rows into the graph's filter and the selected groups, in order, into its
    // additional group-by.
    void ApplyGroupBy();
    // The grid emptied and the graph's filter reset to its template's; the page filled again.
    void ResetToTemplate();
    // The copies back into the graph.
    void RestoreCopies();
    void CloseFilterDropDown();

    // The graph the page was last filled from.
    TSba_ChartData* Graph() const { return graph_; }
    TFilterGridFrm* FilterGrid() const { return grid_; }

    // ---- Handlers
    void DimensionListBoxClick(TObject* sender);
    void GroupByListBoxClick(TObject* sender);
    void AddGroupByItem(TObject* sender);
    void RemoveGroupByItem(TObject* sender);
    void btnGroupUpClick(TObject* sender);
    void btnGroupDownClick(TObject* sender);

    TLabel* Label4 = nullptr;
    TLabel* TitleLabel = nullptr;
    TPanel* FilterPanel = nullptr;
    TPanel* Panel1 = nullptr;
    TLabel* Label2 = nullptr;
    TListBox* DimensionListBox = nullptr;
    TLabel* Label3 = nullptr;
    TListBox* GroupByListBox = nullptr;
    TBitBtn* btnAdd = nullptr;
    TBitBtn* btnRemove = nullptr;
    TBitBtn* btnGroupUp = nullptr;
    TBitBtn* btnGroupDown = nullptr;
    TButton* BtnOk = nullptr;
    TButton* BtnCancel = nullptr;
    TButton* btnHelp = nullptr;
    TButton* BtnDefault = nullptr;

private:
    TSba_ChartData* ChartData();
    // Moves the selected item of From to the end of To.
    static bool MoveItem(TListBox& from, TListBox& to);
    void SwapSelected(int offset);

    TSba_ChartData* graph_ = nullptr;
    TSba_GraphMetaDataInfo* metadata_ = nullptr;
    TSba_FilterData* filter_ = nullptr;
    std::unique_ptr<TSba_FilterData> filterCopy_;
    std::unique_ptr<TSba_GroupByData> groupByCopy_;
    TFilterGridFrm* grid_ = nullptr;
};

}  // namespace sba
