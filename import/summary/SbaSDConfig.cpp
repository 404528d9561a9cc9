/*
 * Turns an ini configuration into a list of graph descriptions and answers, for a summary record,
 * which value goes into each fact-table column. Read builds the graphs in section order, and
 * FindGraphMeta walks them in that order, so the first name match decides. ChooseWebGraphs then
 * changes the IgnoreGraph flags that later lookups test. For values, a record is bound with
 * BindRecord and fetched with GetIntValue or GetDoubleValue, which follow the column map.
 * Response-time ranges have to be read before binding, because BindRecord writes them into the
 * record.
 */
#include "SbaSDConfig.h"

#include "SbaEvents.h"
#include "SbaSettings.h"
#include "TextUtils.h"

namespace sba {

namespace {

// Upper case of the letters a to z only.
std::string AsciiUpper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

void AppendSection(const TCustomIniFile& ini, const std::string& section, TStringList& lines) {
    lines.Add("[" + section + "]");
    TStringList values;
    ini.ReadSectionValues(section, values);
    lines.AddStrings(values);
}

}  // namespace

// The fields come from the main section alone; further sections add only their text to Lines.
TGraphSDMetaData::TGraphSDMetaData(const TCustomIniFile& ini, const std::string& section) : Name(section) {
    AppendSection(ini, section, Lines);
    std::string sub = section + "_sub_0";
    for (int j = 1; ini.SectionExists(sub); ++j) {
        AppendSection(ini, sub, Lines);
        sub = section + "_" + std::to_string(j);
    }
    ESName = ini.ReadString(section, "ESName", "");
    EventType = ini.ReadString(section, "EventType", "");
    ParentEventType = ini.ReadString(section, "ParentEventType", "");
    FactTableName = ini.ReadString(section, "FactTableName", "");
    IgnoreGraph = ini.ReadBool(section, "IgnoreGraph", false);
    IsSDMonGraph = ini.ReadBool(section, "IsSDMonGraph", false);
    UseAsPrefix = ini.ReadBool(section, "UseAsPrefix", false);
    UIName = ini.ReadString(section, "UIName", "");
    const std::string map = ini.ReadString(section, "EventToTableMap", "");
    // Without a map the array keeps its initial entries, which read record slot 0, not the -1
    // constants that ReadEventToTableMap starts from.
    if (!map.empty()) ReadEventToTableMap(map);
}

// Items "column<?source": the character after "<" is skipped; a source in double quotes is a
// constant. A column outside the map is ignored.
void TGraphSDMetaData::ReadEventToTableMap(const std::string& map) {
    // Columns the map does not name become constants: -1 as an integer, 0.0 as a double.
    EventToTableMap.fill(TSDColumnSource{-1, 0.0, 1});
    TStringList items;
    SplitCommaList(map, items, false);
    for (int i = 0; i < items.Count(); ++i) {
        const std::string& item = items[i];
        const std::string columnText = item.substr(0, item.find('<'));
        const int32_t column = StrToInt(columnText);
        // The 2 covers "<" and the character after it: "3<-5" gives column "3" and rest "5", so
        // column 3 reads record slot 5.
        std::string rest = item.size() > columnText.size() + 2 ? item.substr(columnText.size() + 2) : "";
        TSDColumnSource source;
        if (rest.find('"') != std::string::npos) {
            rest = StringReplace(rest, "\"", "", true);
            const int32_t c = StrToInt(rest);
            // A constant is stored twice because GetIntValue returns FieldIndex and GetDoubleValue
            // returns Constant. Thus 4<-"7" yields 7 or 7.0 without touching a record.
            source = {c, static_cast<double>(c), 1};
        } else {
            source = {StrToInt(rest), 0.0, 0};
        }
        if (column >= 0 && column < MapColumns) EventToTableMap[static_cast<size_t>(column)] = source;
    }
}

void TGraphSDMetaData::ReadResponseTimeRanges(const TCustomIniFile& summaryIni, const std::string& section) {
    // Set even if no range can be read; BindRecord then finds no match and leaves the record as it
    // is.
    HasResponseTimeRanges = true;
    const int32_t n = summaryIni.ReadInteger(section, "Measurement_num", 0);
    for (int32_t j = 0; j < n; ++j) {
        std::string s = summaryIni.ReadString(section, "Measurement_" + std::to_string(j), "");
        const size_t last = s.rfind(',');
        // A text without a comma has no id.
        if (s.empty() || last == std::string::npos) continue;
        // The id field after the last comma packs five pieces, of which 0, 2 and 3 are used:
        // "name,7#a#0.5#2.5#b" gives measurement 7 with minimum 0.5 and maximum 2.5.
        TStringList pieces;
        SplitString(s.substr(last + 1), pieces, "#", false);
        // A text that does not give five pieces ends the reading; the ranges read so far stay.
        if (pieces.Count() != 5) return;
        ResponseTimeRanges.push_back({StrToInt(pieces[0]), StrToFloat(pieces[2]), StrToFloat(pieces[3])});
    }
}

// The pointer is kept, not copied, so the record must outlive the value reads that follow. Slots 4
// and 5 are overwritten in the caller's record itself, and the first range with the id wins if
// there are several.
void TGraphSDMetaData::BindRecord(TSba_Event* record) {
    BoundRecord = record;
    if (!HasResponseTimeRanges || record == nullptr) return;
    const int32_t id = record->GetInteger(0);
    for (const TSDResponseTimeRange& range : ResponseTimeRanges) {
        if (range.MeasurementId != id) continue;
        record->SetDouble(4, range.Minimum);
        record->SetDouble(5, range.Maximum);
        return;
    }
}

const TSDColumnSource& TGraphSDMetaData::Source(int column) const {
    if (column < 0 || column >= MapColumns)
        throw Exception("Summary data column " + std::to_string(column) + " is out of range");
    return EventToTableMap[static_cast<size_t>(column)];
}

int32_t TGraphSDMetaData::GetIntValue(int column) const {
    const TSDColumnSource& source = Source(column);
    // For a constant, FieldIndex is the value itself and not a slot, so this test must come before
    // the record is used.
    if (source.IsConstant != 0) return source.FieldIndex;
    if (BoundRecord == nullptr) throw Exception("No summary record is bound");
    return BoundRecord->GetInteger(source.FieldIndex);
}

double TGraphSDMetaData::GetDoubleValue(int column) const {
    const TSDColumnSource& source = Source(column);
    if (source.IsConstant != 0) return source.Constant;
    if (BoundRecord == nullptr) throw Exception("No summary record is bound");
    return BoundRecord->GetDouble(source.FieldIndex);
}

TSba_SDConfigData::TSba_SDConfigData() {
    const TMemIniFile ini(GetDataPath() + FileName);
    Read(ini);
}

TSba_SDConfigData::TSba_SDConfigData(const TCustomIniFile& ini) { Read(ini); }

void TSba_SDConfigData::Read(const TCustomIniFile& ini) {
    int32_t n = ini.ReadInteger("General", "NumOfGraphs", 0);
    // A count beyond the sections the file holds cannot name real graphs.
    TStringList sections;
    ini.ReadSections(sections);
    // The limit only bounds the loop, since other sections such as "General" count too. A negative
    // count builds no graph.
    if (n > sections.Count()) n = sections.Count();
    for (int32_t i = 0; i < n; ++i)
        Graphs.push_back(std::make_unique<TGraphSDMetaData>(ini, "graph_" + std::to_string(i)));
    SplitCommaList(ini.ReadString("AggProps", "GroupedFields", ""), GroupedFields, false);
}

TGraphSDMetaData* TSba_SDConfigData::FindGraphMeta(const std::string& graphType, bool includeIgnored,
                                                   bool isSDMon) const {
    const std::string upperType = AsciiUpper(graphType);
    for (const auto& graph : Graphs) {
        if (graph->UseAsPrefix) {
            // The upper-cased name may stand anywhere in the type, and case is ignored. The plain
            // comparison further down is exact and case-sensitive.
            if (upperType.find(AsciiUpper(graph->ESName)) == std::string::npos) continue;
            // The first name match ends the search even when its flags reject it: the result is
            // then nullptr and the catch-all is not tried. includeIgnored has no effect on this
            // branch.
            return !graph->IgnoreGraph && graph->IsSDMonGraph == isSDMon ? graph.get() : nullptr;
        }
        if (graph->ESName != graphType) continue;
        return (!graph->IgnoreGraph || includeIgnored) && graph->IsSDMonGraph == isSDMon ? graph.get() : nullptr;
    }
    // Monitor graphs have no catch-all, so an unknown type gives nullptr. For other graphs the
    // "AllOthers" entry is returned without testing its flags.
    if (isSDMon) return nullptr;
    for (const auto& graph : Graphs)
        if (graph->ESName == CatchAllName) return graph.get();
    return nullptr;
}

void TSba_SDConfigData::ChooseWebGraphs(const TCustomIniFile& summaryIni, const TStringList& sections) {
    WebHits = true;
    bool offline = false, httpRc = false;
    for (int i = 0; i < sections.Count(); ++i) {
        const std::string type = summaryIni.ReadString(sections[i], "GraphType", "es_tr_runtime_vusers");
        offline = offline || type == "Http_and_hit_per_sec_for_offline";
        httpRc = httpRc || type == "HTTP_RC";
    }
    // The offline graph takes precedence over "HTTP_RC": web hits stay on and no IgnoreGraph flag
    // changes.
    if (offline) return;
    if (httpRc) {
        // The lookup has to include ignored graphs, as the aim is to clear that very flag.
        if (TGraphSDMetaData* graph = FindGraphMeta("HTTP_RC", true, false)) graph->IgnoreGraph = false;
        return;
    }
    // With neither web graph in the run, web hits are switched off and "mic_conn" is enabled.
    WebHits = false;
    if (TGraphSDMetaData* graph = FindGraphMeta("mic_conn", true, false)) graph->IgnoreGraph = false;
}

void TSba_SDConfigData::ReadResponseTimeRanges(const TCustomIniFile& summaryIni, const std::string& section) {
    // Version must be set before this call; at its initial 0 the ranges are read.
    if (Version > 0) return;
    if (TGraphSDMetaData* graph = FindGraphMeta("es_tr_response_time", false, false))
        graph->ReadResponseTimeRanges(summaryIni, section);
}

}  // namespace sba
