/*
 * Holds a summary in memory: loads it from its ini definition, prepares its graphs, computes its
 * values and saves it again. The constructor loads at once, reading the filter, the lines and the
 * notes and then handing the filter to the lines; BuildData and Calculate are left to the caller.
 * A line that fails to load and a cancelled build are recorded in ErrorCode. Lines receive a raw
 * pointer to the document's filter, and graphs may come from a factory the document owns, so the
 * order of destruction matters.
 */
#include "SbaSummaryData.h"

#include <algorithm>
#include <cmath>

#include "Apartment.h"
#include "ChartTextCap.h"
#include "FileUtils.h"
#include "IniFiles.h"
#include "PathNames.h"
#include "Rounding.h"
#include "SbaChartData.h"
#include "SbaChartFactory.h"
#include "SbaData.h"
#include "SbaFilter.h"
#include "SbaGraphSQLField.h"
#include "SbaMultiGraphField.h"
#include "SbaGlobalMetaDataInfo.h"
#include "SbaMetadataInfo.h"
#include "SbaResult.h"
#include "SbaResultMgr.h"
#include "SettingsLog.h"
#include "SummaryCounts.h"
#include "SysUtils.h"
#include "UIProgress.h"

namespace sba {

namespace {

constexpr char kSummarySection[] = "SummaryData";
constexpr char kNotesSection[] = "Notes";
constexpr char kFilterPrefix[] = "SDFilter";
constexpr char kFunctionsSection[] = "DimensionFunctions";

std::string LineSection(int32_t index) { return "Line" + std::to_string(index); }

}  // namespace

std::string TSba_SummaryData::DefinitionFileName(const std::string& fileName) {
    // "run.ses" gives "run.asc"; "run" has no dot, so one is added first and the result is the
    // same.
    const size_t dot = fileName.rfind('.');
    return (dot == std::string::npos ? fileName + "." : fileName.substr(0, dot + 1)) + "asc";
}

TSba_SummaryData::TSba_SummaryData(TSba_Result* result, const std::string& fileName)
    : Result(result), SDFilter(std::make_unique<TSba_FilterData>()) {
    SetNotes(TStringList());
    Load(fileName);
}

TSba_SummaryData::~TSba_SummaryData() {
    // The cached tables go first, because DropOwnCacheTables reads table names from the fields.
    // The lines go before the filter, since ApplyFilters gave them its raw pointer.
    if (ownFactory_) DropOwnCacheTables();
    Lines.clear();
    SDFilter.reset();
}

void TSba_SummaryData::DropOwnCacheTables() {
    // Collects the tables that fields still name, which must outlive the document. A graph field
    // contributes both its TableNum and its chart's result table, a multi-graph field its whole
    // list.
    std::vector<std::string> kept;
    for (auto& line : Lines)
        for (auto& field : line->Fields)
            if (auto* graph = dynamic_cast<TSba_GraphSQLField*>(field.get())) {
                kept.push_back(graph->TableNum);
                kept.push_back(graph->ChartResultTable());
            } else if (auto* table = dynamic_cast<TSba_MultiGraphField*>(field.get())) {
                kept.insert(kept.end(), table->TableNums.begin(), table->TableNums.end());
            }
    for (int32_t i = 0; i < ownFactory_->CacheCount(); ++i) {
        TSba_ChartData& cached = ownFactory_->CachedGraph(i);
        TSba_Data* data = cached.GetData();
        const std::string table = data ? data->GetResultTableName() : "";
        if (table.empty() || std::find(kept.begin(), kept.end(), table) != kept.end()) continue;
        // Caught per table, so one failed drop does not keep the remaining ones from being tried
        // or escape into the destructor that calls this.
        try {
            cached.DropResultTable();
        } catch (const std::exception& e) {
            WriteLogLine("The summary's cached graph table " + table + " was not dropped: " + e.what(), llWarning);
        }
    }
    ownFactory_->ClearCache();
}

void TSba_SummaryData::Load(const std::string& fileName) {
    TMemIniFile ini(DefinitionFileName(fileName));
    LoadFilter(ini);
    TChartTextCap text(ini.FileName());
    TableLeft = text.Read(ini, kSummarySection, "TableLeft", "17");
    height = text.Read(ini, kSummarySection, "height", "20");
    VerNo = ini.ReadInteger(kSummarySection, "VerNo", 0);
    // Has to come before ApplyFilters, which reaches only the lines already in Lines.
    LoadLines(ini, fileName);
    LoadNotes(ini);
    ApplyFilters();
}

// Only the filter's own sections are read: dimension functions and the single value of the file
// have no effect.
void TSba_SummaryData::LoadFilter(const TCustomIniFile& ini) {
    const int32_t count = ReadEntryCount(ini, kSummarySection, "NumFilters", 0);
    if (count <= 0) return;
    TMemIniFile filterIni;
    for (int32_t k = 0; k < count; ++k) {
        const std::string section = kFilterPrefix + std::to_string(k);
        TStringList lines;
        ini.ReadSectionValues(section, lines);
        filterIni.WriteSectionLines(section, lines);
    }
    SDFilter->LoadFromIni(filterIni, count, kFilterPrefix, kFunctionsSection);
}

bool TSba_SummaryData::SessionHasLineData(const std::string& eventType, const std::string& fileResExt) const {
    const TSba_ResultMgr* mgr = Result ? Result->Owner() : nullptr;
    // When both conditions are given, both must hold: a found file still leaves the event type to
    // check. A line with neither is kept; a line with either one is dropped when there is no
    // result manager.
    if (!fileResExt.empty()) {
        if (!mgr) return false;
        if (!IsPlainFileName(fileResExt)) {
            WriteLogLine("A summary line asks for files of the mask " + fileResExt + ", which is no plain name",
                         llWarning);
            return false;
        }
        bool found = false;
        // A saved session is searched only in the session file's folder; otherwise the folder of
        // each result path is tried until one has a match.
        if (mgr->IsSavedSession()) {
            found = DirHasFileWithExt(ExtractFilePath(mgr->SessionFile), fileResExt, false);
        } else {
            for (int32_t i = 0; i < mgr->ResultPaths.Count() && !found; ++i)
                found = DirHasFileWithExt(ExtractFilePath(mgr->ResultPaths[i]), fileResExt, false);
        }
        if (!found) return false;
    }
    if (!eventType.empty()) return mgr && mgr->HasEventType(eventType);
    return true;
}

void TSba_SummaryData::LoadLines(const TCustomIniFile& ini, const std::string& fileName) {
    const TSba_ResultMgr* mgr = Result ? Result->Owner() : nullptr;
    const int32_t count = ReadEntryCount(ini, kSummarySection, "NumberOfLine", 0);
    // Follows the tables as the definition lays them out, dropped lines included, so a table
    // opened by a dropped line still counts as open until its LastLine.
    bool tableOpen = false;
    for (int32_t i = 0; i < count; ++i) {
        const std::string s = LineSection(i);
        const std::string eventType = ini.ReadString(s, "EventType", "");
        const bool lastLine = ini.ReadBool(s, "LastLine", false);
        const std::string fileResExt = ini.ReadString(s, "FileResExt", "");
        if (!tableOpen) tableOpen = ini.ReadBool(s, "FirstLine", false);
        bool added = false;
        if (SessionHasLineData(eventType, fileResExt)) {
            std::unique_ptr<TSba_SummaryLine> line = TSba_SummaryLine::CreateFromIni(this, ini, s, mgr);
            if (line->LoadError) {
                // The first load error sets ErrorCode, and the tests below then reject this line
                // and the later ones. Lines added before it stay in the document.
                line.reset();
                ErrorText = kSummaryLoadError + fileName;
                ErrorCode = kSummaryLoadFailed;
            }
            // A line left without fields is dropped just like one whose data the session lacks.
            if (ErrorCode == kSummaryNoError && line->FieldCount() > 0) {
                line->EventType = eventType;
                line->FileResExt = fileResExt;
                Lines.push_back(std::move(line));
                added = true;
            }
        }
        // A closing line that goes hands the closing of the open table to the last line kept.
        if (!added && ErrorCode == kSummaryNoError && lastLine && tableOpen && !Lines.empty() &&
            !Lines.back()->LastLine) {
            // If Line0 opens a table and its closing Line2 is dropped, Line1 takes over as last
            // line. If a whole table is dropped, the last kept line may already close an earlier
            // table, and the LastLine test then leaves it alone.
            Lines.back()->LastLine = true;
            Lines.back()->CloseHTMLTable = true;
        }
        if (lastLine) tableOpen = false;
    }
}

void TSba_SummaryData::LoadNotes(const TCustomIniFile& ini) {
    const int32_t count = ReadEntryCount(ini, kSummarySection, "Notes", 0);
    TStringList notes;
    TChartTextCap text(ini.FileName());
    // A missing note is added as an empty text, so the list still has one entry per counted note.
    for (int32_t n = 0; n < count; ++n) notes.Add(text.Read(ini, kNotesSection, "Notes" + std::to_string(n), ""));
    SetNotes(notes);
}

void TSba_SummaryData::ApplyFilters() {
    // The pointer is not owned by the lines, and a line added later needs another call to get it.
    for (auto& line : Lines) line->SetGlobalFilter(SDFilter.get());
}

void TSba_SummaryData::BuildData() {
    if (!ChartFactory) {
        // Made once and reused by later builds. Its existence is also what makes the destructor
        // drop cached tables; a factory set by the caller is left alone.
        if (!ownFactory_) ownFactory_ = std::make_unique<TSba_ChartFactory>();
        ChartFactory = ownFactory_.get();
    }
    const int32_t count = LineCount();
    for (int32_t i = 0; i < count; ++i) {
        Lines[static_cast<size_t>(i)]->BuildData(Result, ChartFactory);
        // Checked after each line, so a cancel leaves the following lines in the document but
        // unprepared.
        if (ProgressFormCancelled()) {
            ErrorCode = kSummaryCancelled;
            CloseProgress();
            return;
        }
        if (GetUIProgress()) {
            // Maps the lines onto the range from 80 to 95. With 4 lines the steps are 80, 84, 88
            // and 91; for i = 2 the share is 7.5, rounded to 8. The cast keeps the division from
            // being cut to whole numbers, and count cannot be 0 inside the loop.
            SetProgress(static_cast<int32_t>(80 + RoundHalfEven(static_cast<long double>(i) * 15 / count)));
            ProcessMessages();
        }
    }
}

bool TSba_SummaryData::BuiltUnsavedTables() const {
    for (const auto& line : Lines)
        for (const auto& field : line->Fields)
            if (const auto* graph = dynamic_cast<const TSba_GraphSQLField*>(field.get()); graph && graph->BuiltUnsavedTable())
                return true;
    return false;
}

int32_t TSba_SummaryData::Calculate() {
    // The result is 0 whatever the lines did, so it does not tell whether a query ran or an old
    // value was kept.
    for (auto& line : Lines) line->Calculate();
    return 0;
}

void TSba_SummaryData::WriteLinesAndFilter(TCustomIniFile& ini, bool useIds) {
    // The count has to match the sections written next, since LoadLines reads Line0 up to count -
    // 1 and nothing beyond.
    ini.WriteInteger(kSummarySection, "NumberOfLine", LineCount());
    for (int32_t i = 0; i < LineCount(); ++i) Lines[static_cast<size_t>(i)]->SaveToIni(ini, LineSection(i));
    ini.WriteInteger(kSummarySection, "NumFilters", SDFilter->GetDimensionCount());
    SDFilter->SaveToIni(ini, SDFilter->GetDimensionCount(), kFilterPrefix, kFunctionsSection, useIds);
}

void TSba_SummaryData::SaveToIni(TCustomIniFile& ini, bool useIds) {
    // Stored before the lines are written, because SQL fields read it back from the document while
    // they save.
    UseIds = useIds;
    ini.WriteInteger(kSummarySection, "VerNo", VerNo);
    ini.WriteString(kSummarySection, "TableLeft", TableLeft);
    ini.WriteString(kSummarySection, "height", height);
    WriteLinesAndFilter(ini, useIds);
    const TStringList* notes = Notes();
    const int32_t count = notes ? notes->Count() : 0;
    // The name Notes is used twice: here as the count in the summary section, and below as the
    // section that holds the texts.
    ini.WriteInteger(kSummarySection, "Notes", count);
    for (int32_t n = 0; n < count; ++n) ini.WriteString(kNotesSection, "Notes" + std::to_string(n), (*notes)[n]);
}

void TSba_SummaryData::SaveToFile(const std::string& fileName, bool useIds) {
    // The file holds this document alone, and the new one replaces the old through a rename.
    TMemIniFile ini(DefinitionFileName(fileName));
    ini.Clear();
    SaveToIni(ini, useIds);
    ini.UpdateFile();
}

void TSba_SummaryData::SaveDefinitionToFile(const std::string& fileName) {
    // SQL fields read this during the save, so it has to agree with the false passed to
    // WriteLinesAndFilter.
    UseIds = false;
    TMemIniFile ini(DefinitionFileName(fileName));
    ini.WriteInteger(kSummarySection, "VerNo", VerNo);
    // The flag is switched on only for this save and taken back on both paths; left on, it would
    // make a later full save omit the values. After an exception UpdateFile is not reached.
    for (auto& line : Lines) line->SetDefinitionOnly(true);
    try {
        WriteLinesAndFilter(ini, false);
    } catch (...) {
        for (auto& line : Lines) line->SetDefinitionOnly(false);
        throw;
    }
    for (auto& line : Lines) line->SetDefinitionOnly(false);
    ini.UpdateFile();
}

void TSba_SummaryData::ConvertFields(int16_t percentile) {
    for (auto& line : Lines)
        for (auto& field : line->Fields) field->ConvertVersion(percentile);
}

TSba_SummaryLine* TSba_SummaryData::GetLine(int32_t index) const {
    if (index < 0) throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    if (index >= LineCount()) return nullptr;
    return Lines[static_cast<size_t>(index)].get();
}

void TSba_SummaryData::GetDescription(std::string& text) const {
    TSba_MetadataInfo* info = Result ? Result->GetMetadataInfo() : nullptr;
    for (int32_t i = 0; i < SDFilter->GetDimensionCount(); ++i) {
        // Although the method is const, it changes the filter's dimensions: those without a
        // metadata module get the result's one before the description is made.
        TSba_Dimension* dimension = SDFilter->GetDimension(i);
        if (!dimension->MetadataModule() && info) dimension->SetMetadataModule(info->MetadataModule());
    }
    TSba_GlobalMetaDataInfo* global = Result ? Result->GetGlobalMetaDataInfo() : nullptr;
    TStringList excluded;
    std::string description;
    // Without a result or its global metadata, a null functions pointer is passed.
    SDFilter->GetDescription(&excluded, global ? &global->Functions : nullptr, description);
    text = "Filters:\t\t" + description;
}

}  // namespace sba
