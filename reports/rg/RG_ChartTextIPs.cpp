/*
 * Writes a chart's texts into its report section: the description and the notes as one paragraph
 * each, the data text as a two-column table. Missing notes or data lines add nothing, while the
 * description paragraph is written even when its text is empty.
 */
#include "RG_ChartTextIPs.h"

#include "SbaChartView.h"
#include "StringList.h"
#include "TextUtils.h"

namespace sba {

namespace {
constexpr char kDetailsStyle[] = "2";
}  // namespace

HRESULT TRG_ChartDescIP::Run() {
    std::string description;
    FChart->GetDescription(description);
    FSectionNode.Child("para").SetText(description);
    return S_OK;
}

HRESULT TRG_ChartNotesIP::Run() {
    const TStringList* notes = FChart->GetNotes();
    if (!notes) return S_OK;
    std::string text;
    for (int32_t i = 0; i < notes->Count(); ++i) text += (*notes)[i] + "\r\n";
    FSectionNode.Child("para").SetText(text);
    return S_OK;
}

HRESULT TRG_ChartDetailsIP::Run() {
    TStringList lines;
    FChart->GetDataAsText(lines);
    if (lines.Count() == 0) return S_OK;
    const TRG_Node tgroup = BeginTable(FSectionNode, kDetailsStyle, 2);
    for (int32_t i = 0; i < lines.Count(); ++i) {
        if (lines[i].empty()) continue;
        const std::string line = RemoveChar(lines[i], '\t');
        // Only the first colon splits: "Start:10:30" gives the caption "Start:" and the value
        // "10:30". A line without a colon becomes a value with an empty caption.
        const size_t colon = line.find(':');
        const std::string caption = colon == std::string::npos ? std::string() : line.substr(0, colon + 1);
        const std::string value = colon == std::string::npos ? line : line.substr(colon + 1);
        TRG_Node row = BodyRow(tgroup);
        AddEntry(row, caption);
        AddChunkedValue(tgroup, row, value);
    }
    return S_OK;
}

}  // namespace sba
