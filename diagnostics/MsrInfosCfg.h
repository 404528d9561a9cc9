#pragma once
// Measurement-tree configurations: the settings of one tree window (TTreeProps) joined with copies
// of graph data, from which a configuration builds a private tree of the measured items with their
// statistics: the transaction tree, or the callees or callers of a root method or sub-area, with
// percentages and the worst path. TJ2EEMsrInfosCfg and TSARMMsrInfosCfg differ in the kind of a
// root item, the data family holding the statistics and one column caption.
//
// A configuration owns its graph data: releasing it drops every graph's result table and frees the
// data and the private tree. The apartment thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ComObject.h"
#include "ComPtr.h"
#include "MsrInfo.h"
#include "MsrInfosForMsrsTree.h"
#include "MsrTreeStatistics.h"
#include "TreeChartData.h"
#include "TreeProps.h"

namespace sba {

using TTreeChartDatas = std::vector<std::unique_ptr<ITreeChartData>>;

class TMsrInfosCfg : public TComImplements<TComObject, IMsrInfosCfg> {
public:
    ~TMsrInfosCfg() override;

    // Rebuilds the private tree from the graph data and the settings. A graph whose build or
    // series info raises contributes nothing; other exceptions pass on.
    void Refresh() override;
    // A configuration of the same class with copies of the settings and the graph data, rebuilt.
    TComPtr<IMsrInfosCfg> Clone() override;
    TComPtr<IMsrInfos> GetMsrInfos() override;
    // The settings themselves: change them, then Refresh.
    TTreeProps* GetTreeProps() override { return &Props; }
    void SetTreeProps(TTreeProps* props) override;
    // 0, 8, 3, 2.
    TComPtr<IMsrProps> GetDefaultColumns() override;
    // 0, 2, 3, 4, 5, 6, 7, 9, 8.
    TComPtr<IMsrProps> GetAllColumns() override;

    // The caption of a column under the current settings.
    std::string ColumnCaption(int32_t column) const;
    // Takes the graph data over.
    void SetChartDatas(TTreeChartDatas chartDatas) { ChartDatas = std::move(chartDatas); }
    TMsrsTree& Tree() const { return *Infos->GetTree(); }

    TComPtr<TMsrInfosForMsrsTree> Infos;
    TTreeProps Props;
    TTreeChartDatas ChartDatas;

protected:
    TMsrInfosCfg();
    // The kind of a root item: 2 a J2EE method, 5 a SARM area.
    virtual uint8_t RootKind() const = 0;
    virtual TMsrDataFamily Family() const = 0;
    // Column 8 of a method tree.
    virtual std::string RootPercentCaption() const = 0;
    virtual TComPtr<TMsrInfosCfg> NewOfSameClass() const = 0;

private:
    void Prepare(ITreeChartData& chartData);
    // Builds the data and its series info; false when either raised.
    bool BuildSeries(ITreeChartData& chartData);
    void AddPoints(const ITreeChartData& chartData);
    // The private item of the id, with its missing ancestors copied from the process-wide tree;
    // nil for an id that tree lacks or whose item has no path to its root.
    TMsrTreeItem* PrivateItem(int32_t id);
    TComPtr<IMsrProps> Columns(const std::vector<int32_t>& columns) const;
};

class TJ2EEMsrInfosCfg : public TMsrInfosCfg {
protected:
    uint8_t RootKind() const override;
    TMsrDataFamily Family() const override { return TMsrDataFamily::J2EE; }
    std::string RootPercentCaption() const override { return "% of Root Method"; }
    TComPtr<TMsrInfosCfg> NewOfSameClass() const override;
};

class TSARMMsrInfosCfg : public TMsrInfosCfg {
protected:
    uint8_t RootKind() const override;
    TMsrDataFamily Family() const override { return TMsrDataFamily::SARM; }
    std::string RootPercentCaption() const override { return "% of Root Sub-Area"; }
    TComPtr<TMsrInfosCfg> NewOfSameClass() const override;
};

// Copy Props, take the graph data over, rebuild. If the rebuild raises, the configuration is
// released (its graph data with it) and the exception passes on.
TComPtr<IMsrInfosCfg> CreateJ2EEMsrInfosCfg(const TTreeProps& props, TTreeChartDatas chartDatas);
TComPtr<IMsrInfosCfg> CreateSARMMsrInfosCfg(const TTreeProps& props, TTreeChartDatas chartDatas);

}  // namespace sba
