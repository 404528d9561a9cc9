#pragma once
// The span table: the rows of a multi-graph table turned into a cross table of one row per key
// (key columns joined by ":"), one column per distinct span and a total per row; and the span-bars
// field (FieldType 9), which draws the spans of each row as one bar of coloured segments, the rows
// sorted by their total, with a colour legend under the table.
#include <vector>

#include "SbaMultiGraphField.h"

namespace sba {

class TSba_MultiGraphSpanField : public TSba_MultiGraphField {
public:
    explicit TSba_MultiGraphSpanField(TSba_SummaryLine* owner);
    ~TSba_MultiGraphSpanField() override;
    void LoadFromIni(const TCustomIniFile& ini, const std::string& section) override;
    // The table's texts and the span titles.
    void CapCellTexts(TChartTextCap& cap) override;
    void SaveToIni(TCustomIniFile& ini, const std::string& section) override;
    // The source rows (the joined select, else the whole table of graph 0) pivoted; the caption
    // row alone, with no span values, on any failure. False.
    bool Calculate() override;
    // The cross table of Rows; the number of span titles, 0 when none could be made (Rows stays
    // then). EConvertError for an index of SQLSpanIndexes that is no whole number.
    int32_t PivotRows();

    std::string SQLSpanIndexes;
    std::string SQLSpanColIdsDimName;
    int32_t SpanCount = 0;
    TStringList SpanTitles;                      // sorted, no duplicates, case ignored
    std::vector<std::vector<double>> SpanValues;  // [data row][span]

protected:
    // The cross table's width as the loader takes it: the source captions less one, and the spans.
    size_t SavedRowCells() const override;
    void FailToHeaderOnly();
    // Span cells (ids) of the source rows turned into the texts of SQLSpanColIdsDimName.
    void ResolveSpanIds(size_t spanCol);
};

class TSba_MultiGraphSpanBarsField : public TSba_MultiGraphSpanField {
public:
    explicit TSba_MultiGraphSpanBarsField(TSba_SummaryLine* owner);
    // The span table, its data rows then sorted by their totals from the largest (ties keep their
    // order).
    bool Calculate() override;
    std::string GetHTML(bool inReport, const std::string& dir) override;
    // The data rows and their span values sorted by the row totals, from the largest; rows of
    // equal totals keep their order. Nothing unless every data row has its values.
    void SortRowsByTotal();

    // The width of a bar segment of Value when the largest total is MaxTotal.
    static int32_t SegmentWidth(double value, double maxTotal);
    // The values of a row's segments as HTML text: each span's title and value ("Fail 3, Pass 97").
    std::string SpanValuesText(const std::vector<double>& values) const;
};

}  // namespace sba
