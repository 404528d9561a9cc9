#pragma once
// The grid field (FieldType 6): a small table of fixed texts (5 x 5 empty cells until the definition
// sizes it), written as a table of its own. Its template name is kept but gets no chart data from
// the line: only graph-template fields do.
#include <memory>
#include <string>
#include <vector>

#include "SbaSummaryField.h"

namespace sba {

class TSba_GridField : public TSba_SummaryField {
public:
    explicit TSba_GridField(TSba_SummaryLine* owner);
    ~TSba_GridField() override;

    // RowCount 0 keeps the table's size; the row texts are split at the data delimiter.
    void LoadFromIni(const TCustomIniFile& ini, const std::string& section) override;
    void CapCellTexts(TChartTextCap& cap) override;
    // The size always; the rows unless DefinitionOnly, joined by the data delimiter.
    void SaveToIni(TCustomIniFile& ini, const std::string& section) override;
    bool Calculate() override { return false; }
    std::string GetHTML(bool inReport, const std::string& dir) override;
    void SetTemplateName(const std::string& name) override { TemplateName = name; }
    std::string GetTemplateName() const override { return TemplateName; }
    TSba_ChartData* GetChartData() const override { return ChartData.get(); }
    void SetChartData(std::unique_ptr<TSba_ChartData> chartData) override;
    void ReleaseData() override;
    void RebindDatabase() override;
    int32_t ReservedInteger() const override { return 0; }

    int32_t RowCount() const { return static_cast<int32_t>(Cells.size()); }
    int32_t ColCount() const { return Cells.empty() ? 0 : static_cast<int32_t>(Cells.front().size()); }
    // Rows and columns below 1 are taken as 1; every cell becomes empty.
    void SetSize(int32_t rows, int32_t cols);
    std::string& Cell(int32_t col, int32_t row) { return Cells[static_cast<size_t>(row)][static_cast<size_t>(col)]; }

    std::string TemplateName;
    std::vector<std::vector<std::string>> Cells;  // by row, then column
    std::unique_ptr<TSba_ChartData> ChartData;
};

}  // namespace sba
