// The span-bars field: the cross table sorted by row totals and drawn as bars with a legend.
#include <cmath>
#include <cstdio>

#include "ColorTable.h"
#include "HtmlText.h"
#include "SBTypes.h"
#include "SbaMultiGraphSpanField.h"
#include "SortStats.h"
#include "StrAppender.h"
#include "TextUtils.h"

namespace sba {

namespace {


// The sort and the bar scale share this sum, so the row sorted first is also the one the bars are
// scaled to. No values give 0.
double RowTotal(const std::vector<double>& values) {
    double total = 0;
    for (double v : values) total += v;
    return total;
}

// HTML wants the red byte first, hence the swap. The mask keeps the low 24 bits and the format
// pads with zeros, so the text has exactly six digits.
std::string HexColour(TColor colour) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(SwapRedBlue(colour)) & 0xFFFFFFu);
    return text;
}

}  // namespace

TSba_MultiGraphSpanBarsField::TSba_MultiGraphSpanBarsField(TSba_SummaryLine* owner) : TSba_MultiGraphSpanField(owner) {
    FieldType = sftMultiGraphSpanBars;
}

// The sort must follow the pivot, which fills both Rows and SpanValues. After a failed pivot only
// the caption row is left and the sort returns at once.
bool TSba_MultiGraphSpanBarsField::Calculate() {
    const bool answer = TSba_MultiGraphSpanField::Calculate();
    SortRowsByTotal();
    return answer;
}

void TSba_MultiGraphSpanBarsField::SortRowsByTotal() {
    const size_t data = Rows.size() > 1 ? Rows.size() - 1 : 0;
    // Rows can hold data while SpanValues is empty, for instance after loading a summary without
    // span titles; indexing SpanValues by row would then run past its end.
    if (data == 0 || SpanValues.size() != data) return;
    TDoubleArray totals(data);
    TIntegerArray index(data);
    for (size_t r = 0; r < data; ++r) {
        totals[r] = RowTotal(SpanValues[r]);
        index[r] = static_cast<int32_t>(r);
    }
    // Only the index is used afterwards, and it is read from its end to put the largest total
    // first: totals 5, 9, 2 give the index 2, 0, 1 and so the row order 1, 0, 2.
    MergeSortDoublesIndexed(totals, 0, static_cast<int32_t>(data) - 1, index);
    TSba_TextRows rows{Rows[0]};
    std::vector<std::vector<double>> values;
    // The test comes before the decrement, so the unsigned p runs from data - 1 down to 0 without
    // wrapping. The + 1 below steps over the caption row.
    for (size_t p = data; p-- > 0;) {
        rows.push_back(Rows[static_cast<size_t>(index[p]) + 1]);
        values.push_back(SpanValues[static_cast<size_t>(index[p])]);
    }
    // Both are replaced together: GetHTML takes SpanValues[r - 1] as the values of Rows[r].
    Rows = std::move(rows);
    SpanValues = std::move(values);
}

// Stops at the shortest of SpanCount, the titles and the values, since the three can differ in
// length. Spans without a positive value are left out, as they have no segment in the bar either.
std::string TSba_MultiGraphSpanBarsField::SpanValuesText(const std::vector<double>& values) const {
    std::string text;
    for (int32_t s = 0; s < SpanCount && s < SpanTitles.Count() && static_cast<size_t>(s) < values.size(); ++s) {
        const double v = values[static_cast<size_t>(s)];
        if (!(v > 0)) continue;
        text += (text.empty() ? "" : ", ") + HtmlEscape(SpanTitles[s]) + " " + FormatNumber(v);
    }
    return text;
}

// The largest total is 300 wide and the rest is in proportion: 50 of 200 gives 75. A tiny share
// still gets 1, so 1 of 1000 (0.3, rounded to 0) stays visible; a bar with many such segments can
// therefore come out slightly wider than its share.
int32_t TSba_MultiGraphSpanBarsField::SegmentWidth(double value, double maxTotal) {
    if (!(maxTotal > 0)) return 0;
    const double width = std::nearbyint(value * 300 / maxTotal);  // halves to the even neighbour
    return static_cast<int32_t>(std::max(1.0, width));
}

std::string TSba_MultiGraphSpanBarsField::GetHTML(bool inReport, const std::string&) {
    if (Rows.empty()) return std::string();
    double maxTotal = 0;
    for (const auto& values : SpanValues) maxTotal = std::max(maxTotal, RowTotal(values));
    const int32_t linkCol = inReport ? -1 : ColAsLink;
    const int32_t titles = SpanTitles.Count();
    // PivotRows lays a row out as key cells, one cell per span title, then the total. With 2 key
    // cells and 3 titles a row has 6 cells, so the spans are columns 2 to 4 and the total is
    // column 5.
    const int32_t firstSpan = static_cast<int32_t>(Rows[0].size()) - titles - 1;
    const int32_t lastSpan = static_cast<int32_t>(Rows[0].size()) - 2;
    TStringList indexes;
    indexes.SetCommaText(SQLSpanIndexes);
    int32_t captionAt = -1;
    std::string spanCaption;
    // The third index is the span column of the source rows, and its source caption heads the bar
    // column. An index that is missing, not a number or out of range leaves the caption empty
    // instead of raising an error.
    if (indexes.Count() >= 3 && TryStrToInt(indexes[2], captionAt) && captionAt >= 0 &&
        static_cast<size_t>(captionAt) < ColumnHeaders.size())
        spanCaption = ColumnHeaders[static_cast<size_t>(captionAt)];
    TColorTable table;
    std::vector<std::string> colours;
    // Looked up once per title, so a bar segment and its legend entry at the same position share
    // one colour.
    for (int32_t t = 0; t < titles; ++t) colours.push_back(HexColour(table.GetColorForName(SpanTitles[t])));

    TStrAppender html(false, ' ');
    for (size_t r = 0; r < Rows.size(); ++r) {
        html.Append(OpenRowHTML(r));
        for (int32_t c = 0; c < static_cast<int32_t>(Rows[r].size()); ++c) {
            const bool isSpan = c >= firstSpan && c <= lastSpan && titles > 0;
            const int32_t span = isSpan ? c - firstSpan : -1;
            const std::string& cell = Rows[r][static_cast<size_t>(c)];
            if (r == 0) {
                // All span columns collapse into one bar column: the first of them carries the
                // caption, the others yield an empty text and write no cell.
                std::string caption = span < 0 ? cell : (span == 0 && !ColumnHeaders.empty() ? spanCaption : "");
                if (!caption.empty()) html.Append(HeaderCellHTML(caption));
                continue;
            }
            if (span < 0) {
                const std::string caption = static_cast<size_t>(c) < Rows[0].size() ? Rows[0][static_cast<size_t>(c)] : "";
                html.Append("        <td" + Attribute("headers", "Sba" + caption) + ">        <span" +
                            Attribute("class", "VerBl8") + ">" + HtmlEscape(cell) + "</td>" + kCrLf);
                continue;
            }
            // The whole bar is written at the first span column; the remaining span cells of the
            // row add nothing.
            if (span != 0 || ColumnHeaders.empty()) continue;
            html.Append("        <td" + Attribute("headers", "Sba" + spanCaption) + "><table" + Attribute("border", "0") +
                        Attribute("cellspacing", "0") + Attribute("cellpadding", "0") + "><tr" + Attribute("height", "10") +
                        ">");
            // Segments link to the row's key in cell 0, where PivotRows puts the joined key,
            // encoded as in GetRowsHTML. ColAsLink only switches the links on here.
            const std::string key = HtmlEscape(ReplaceAll(ReplaceAll(Rows[r][0], "//", "###@###"), "?", "@*$*@"));
            bool any = false;
            // Null when the row has no values, which then draws an empty bar.
            const std::vector<double>* values = r - 1 < SpanValues.size() ? &SpanValues[r - 1] : nullptr;
            for (int32_t s = 0; values && s < SpanCount && static_cast<size_t>(s) < values->size(); ++s) {
                const double v = (*values)[static_cast<size_t>(s)];
                if (!(v > 0)) continue;
                any = true;
                // The cell and the image inside its link take the same width, so the link covers
                // the whole segment.
                const std::string width = std::to_string(SegmentWidth(v, maxTotal));
                const std::string colour = static_cast<size_t>(s) < colours.size() ? colours[static_cast<size_t>(s)] : "";
                html.Append("<td" + Attribute("width", width) + Attribute("bgcolor", "#" + colour) + ">");
                if (linkCol != -1)
                    html.Append("        <a" + Attribute("href", LinkStringHead + key + LinkStringTail) + " span" +
                                Attribute("class", "Verdana2") + "><img" + Attribute("src", "dot_trans.gif") +
                                Attribute("width", width) + Attribute("height", "10") + Attribute("border", "0") + "></a>");
                html.Append(std::string("</td>") + kCrLf);
            }
            // Without a positive value no segment was written; the empty cell keeps the inner row
            // from having no cell at all.
            if (!any) html.Append(std::string("<td></td>") + kCrLf);
            // The bar's values beside it: its segments alone show no number.
            if (any && values)
                html.Append("<td" + Attribute("nowrap", "nowrap") + "><span" + Attribute("class", "VerBl8") + ">&nbsp;" +
                            SpanValuesText(*values) + "</span></td>" + kCrLf);
            html.Append(std::string("</tr>") + kCrLf + "</table>" + kCrLf);
        }
        html.Append(std::string("      </tr>") + kCrLf);
    }
    // The ending line belongs to the table's rows and so comes before the legend.
    html.Append(EndingLineHTML());
    html.Append(std::string("      <tr>") + kCrLf + "        <table" +
                Attribute("style", "margin-left: 17; background-color: ffffff;") + Attribute("border", "0") +
                Attribute("cellspacing", "0") + Attribute("cellpadding", "0") + ">" + kCrLf + "          <tr" +
                Attribute("height", "10") + ">" + kCrLf);
    // Each title takes four cells: a colour swatch, a narrow gap, the text and a wider gap before
    // the next title.
    for (int32_t t = 0; t < titles; ++t) {
        const std::string colour = colours[static_cast<size_t>(t)];
        html.Append("           <td" + Attribute("width", "10") + Attribute("bgcolor", "#" + colour) + "></td>" + kCrLf);
        html.Append("           <td" + Attribute("width", "5") + "></td>" + kCrLf);
        // Dark on the legend's white: the captions' class is white on their dark rows.
        html.Append("           <td><span" + Attribute("class", "VerBl8") + ">" + HtmlEscape(SpanTitles[t]) +
                    "</span></td>" + kCrLf);
        html.Append("           <td" + Attribute("width", "20") + "></td>" + kCrLf);
    }
    html.Append(std::string("          </tr>") + kCrLf + "        </table>" + kCrLf + "      </tr>" + kCrLf);
    return html.GetText();
}

}  // namespace sba
