// The text lines of a single graph: the results it reads, its breaking measurement, its filter and
// its group-by.
#include "SbaData.h"
#include "SbaMetadataInfo.h"
#include "SbaResult.h"
#include "SbaSingleChartData.h"
#include "SbaTexts.h"

namespace sba {

namespace {

constexpr uint16_t TextCurrentResults = 65160;
constexpr uint16_t TextBreakingMeasurement = 65379;
constexpr uint16_t TextFilters = 65380;
constexpr uint16_t TextGroupBy = 65381;

// The separator goes in front of each item except the first, so "a" and "b" with ", " give "a, b",
// a single item stays bare and an empty list gives an empty string.
std::string Joined(const TStringList& list, const std::string& separator) {
    std::string text;
    for (int i = 0; i < list.Count(); ++i) text += (i ? separator : "") + list[i];
    return text;
}

}  // namespace

// The caller's list is emptied before the result check, so without a result it comes back empty
// rather than keeping old lines. The label stands only on the first path's line.
void TSba_SingleChartData::GetDataAsText(TStringList& lines) {
    lines.Clear();
    if (!Result) return;
    const TStringList& paths = Result->GetSessionResultPaths();
    for (int i = 0; i < paths.Count(); ++i)
        lines.Add(i == 0 ? LoadSbaText(TextCurrentResults) + "\t" + paths[i] : "\t\t" + paths[i]);
}

// Hands the caller a new list of two lines, filter then group-by, or four when a breaking
// measurement and its blank spacer come first.
std::unique_ptr<TStringList> TSba_SingleChartData::GetSeriesAsText() {
    auto lines = std::make_unique<TStringList>();
    TSba_Data& data = DataSource();
    TSba_FilterData& filter = data.Filter.Additional;
    const TSba_SeriesInfo* first = GetSeriesInfo(0);
    if (first && first->SingleValueDimensions.Count() > 0 && first->DisplayOptions.BDMsrShow) {
        TDimensionList metadata;
        data.Metadata.FillDimensionList(metadata);
        TStringList texts;
        filter.GetDimensionTexts(first->SingleValueDimensions, &metadata, true, texts);
        if (texts.Count() > 0) {
            lines->Add(LoadSbaText(TextBreakingMeasurement) + "\t\t" + Joined(texts, ", "));
            lines->Add("");
        }
    }
    // Dimensions read their value texts through the session's catalogue when they have none.
    const TSba_MetadataInfo* session = Result ? Result->GetMetadataInfo() : nullptr;
    // Must run before GetDescription below, which needs the value texts. It changes the data
    // source's own filter, not a copy; dimensions that already have a module keep it.
    if (session)
        for (int32_t i = 0; i < filter.GetDimensionCount(); ++i)
            if (TSba_Dimension* d = filter.GetDimension(i); d && !d->MetadataModule())
                d->SetMetadataModule(session->MetadataModule());
    std::string description;
    filter.GetDescription(&data.NamesMap.HiddenNames, &data.Metadata.Functions, description);
    lines->Add(LoadSbaText(TextFilters) + "\t\t" + description);
    std::string groupBy;
    data.GroupBy.Additional.GetText(groupBy);
    // Added even if the group-by text is empty, leaving just the label and tabs.
    lines->Add(LoadSbaText(TextGroupBy) + "\t\t" + groupBy);
    return lines;
}

}  // namespace sba
