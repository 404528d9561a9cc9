/*
 * Moves the chart's own sections between memory and a graph definition file through pairs of free
 * functions, where the writing half produces the keys its reading half looks up. Stored counts are
 * limited by the keys really found, so a wrong count cannot make a loop run on. The legend readers
 * append to the caller's array and answer how many columns came in, which lets a caller try the
 * next source after a 0. Smart correlation spans two files: its settings lie in the ini file and
 * its matrix in a side file whose name is derived from the ini's own.
 */
#include "SbaChartIni.h"

#include <algorithm>

#include "ChartTextCap.h"
#include "FileSystem.h"
#include "PathNames.h"
#include "SbaChartData.h"
#include "SbaConstants.h"
#include "SbaSettings.h"
#include "SbaSingleChartData.h"
#include "TextUtils.h"
#include "TraceLogger.h"

namespace sba {

namespace {

constexpr const char* BasicInfo = "BasicInfo";
constexpr const char* NotesSection = "Notes";
constexpr const char* LegendSection = "Legend";
constexpr const char* DisplayOptionsSection = "ChartDisplayOptions";
constexpr const char* SmartCorrSection = "SmartCorrData";

// Index first, then the field: 0 and "Name" give "Column0Name".
std::string ColumnKey(int32_t i, const char* what) { return "Column" + std::to_string(i) + what; }

// An unknown or empty name gives sbNone.
TDisplayType DisplayTypeOfName(const std::string& name) {
    TDisplayType type = sbNone;
    return DisplayTypeFromName(name, type) ? type : sbNone;
}

// Reads a comma text of value names. A name that matches no key counts as vtAvg, because the type
// is set back to that before each search; an empty text gives the empty set, not the average.
TValueTypeSet ValuesOfText(const std::string& text) {
    TValueTypeSet values;
    if (text.empty()) return values;
    TStringList names;
    names.SetCommaText(text);
    for (const std::string& name : names) {
        TValueType type = vtAvg;
        for (int v = 0; v < ValueTypeCount; ++v)
            if (name == ValueTypeKeys[v]) type = static_cast<TValueType>(v);
        values.Include(type);
    }
    return values;
}

// Names come out in the order of the enumeration, whatever order they were read in.
std::string TextOfValues(TValueTypeSet values) {
    TStringList names;
    for (int v = 0; v < ValueTypeCount; ++v)
        if (values.Contains(static_cast<TValueType>(v))) names.Add(ValueTypeKeys[v]);
    return names.CommaText();
}

// A type past the key table is written under the name of sbNone, so the index stays inside the
// table.
const char* NameOfDisplayType(TDisplayType type) {
    return type < DisplayTypeCount ? DisplayTypeKeys[type] : DisplayTypeKeys[sbNone];
}

// The five keys of one record; Suffix is "" for the current record, else "Last" keys' index.
void ReadOptionKeys(const TCustomIniFile& ini, const std::string& prefix, const std::string& suffix,
                    TDisplayOptions& options) {
    // A missing key overwrites the field with the empty set or false, so nothing of the record's
    // earlier values survives here. DisplayType is left to the caller, which needs it first to
    // choose the record.
    options.Values = ValuesOfText(ini.ReadString(DisplayOptionsSection, prefix + "Values" + suffix, ""));
    options.IsMsr = ini.ReadBool(DisplayOptionsSection, prefix + "IsMsr" + suffix, false);
    options.AbsoluteTime = ini.ReadBool(DisplayOptionsSection, prefix + "AbsoluteTime" + suffix, false);
    options.BDMsrShow = ini.ReadBool(DisplayOptionsSection, prefix + "BDMsrShow" + suffix, false);
}

// Prefix "Last" with suffix "3" gives "LastDisplayType3", "LastValues3" and so on.
// ReadDisplayOptions finds its records by these same names, so both sides must change together.
void WriteOptionKeys(TCustomIniFile& ini, const std::string& prefix, const std::string& suffix,
                     const TDisplayOptions& options) {
    ini.WriteString(DisplayOptionsSection, prefix + "DisplayType" + suffix, NameOfDisplayType(options.DisplayType));
    ini.WriteString(DisplayOptionsSection, prefix + "Values" + suffix, TextOfValues(options.Values));
    ini.WriteBool(DisplayOptionsSection, prefix + "IsMsr" + suffix, options.IsMsr);
    ini.WriteBool(DisplayOptionsSection, prefix + "AbsoluteTime" + suffix, options.AbsoluteTime);
    ini.WriteBool(DisplayOptionsSection, prefix + "BDMsrShow" + suffix, options.BDMsrShow);
}

}  // namespace

// The list is cleared before the count is looked at, so an answer of false leaves it empty too. A
// count of 5 over a section of 3 keys reads Notes0 to Notes2; a number missing in between gives an
// empty line.
bool ReadNotes(const TCustomIniFile& ini, TStringList& notes) {
    notes.Clear();
    const int32_t count = ini.ReadInteger(BasicInfo, "Notes", 0);
    if (count <= 0) return false;
    TStringList keys;
    ini.ReadSection(NotesSection, keys);
    // A count past the section's keys reads no more than the keys there are.
    const int32_t lines = std::min(count, keys.Count());
    TChartTextCap cap(ini.FileName());
    for (int32_t i = 0; i < lines; ++i) notes.Add(cap.Read(ini, NotesSection, "Notes" + std::to_string(i), ""));
    return true;
}

void WriteNotes(TCustomIniFile& ini, const TStringList& notes) {
    if (notes.Count() == 0) return;
    ini.WriteInteger(BasicInfo, "Notes", notes.Count());
    // Keys of a longer former list are not erased. They do no harm on reading, since the count
    // written above ends the loop before them.
    for (int32_t i = 0; i < notes.Count(); ++i) ini.WriteString(NotesSection, "Notes" + std::to_string(i), notes[i]);
}

int32_t ReadLegendSection(const TCustomIniFile& ini, TLegendColumnsArray& columns) {
    if (!ini.SectionExists(LegendSection)) return 0;
    TStringList keys;
    ini.ReadSection(LegendSection, keys);
    // A count past the section's keys reads no more columns than there are column keys.
    const int32_t columnKeys = keys.Count() - (ini.ValueExists(LegendSection, "NumColumns") ? 1 : 0);
    // The upper bound counts keys, not whole columns: with NumColumns 9 and two columns of three
    // keys each the answer is 6, and columns 2 to 5 get an empty name and width 0. The count key
    // is subtracted just when it is present, because std::clamp needs an upper bound of at least
    // 0.
    const int32_t count = std::clamp(ini.ReadInteger(LegendSection, "NumColumns", 0), 0, columnKeys);
    TChartTextCap cap(ini.FileName());
    for (int32_t i = 0; i < count; ++i) {
        auto column = std::make_unique<TLegendColumn>();
        column->Name = cap.Read(ini, LegendSection, ColumnKey(i, "Name"), "");
        column->ColumnType = LegendColumnTypeFromName(ini.ReadString(LegendSection, ColumnKey(i, "Type"), ""));
        column->Width = ini.ReadInteger(LegendSection, ColumnKey(i, "Width"), 0);
        columns.push_back(std::move(column));
    }
    return count;
}

// An empty place is written as a column with no name, lcNoType and width 0, so that the columns
// after it keep their numbers. It reads back as a column object, not as an empty place. The
// Visible flag is not stored.
void WriteLegendSection(TCustomIniFile& ini, const TLegendColumnsArray& columns) {
    if (columns.empty()) return;
    ini.WriteInteger(LegendSection, "NumColumns", static_cast<int64_t>(columns.size()));
    for (size_t c = 0; c < columns.size(); ++c) {
        const int32_t i = static_cast<int32_t>(c);
        const TLegendColumn* column = columns[c].get();
        ini.WriteString(LegendSection, ColumnKey(i, "Name"), column ? column->Name : "");
        ini.WriteString(LegendSection, ColumnKey(i, "Type"), LegendColumnTypeName(column ? column->ColumnType : uint8_t{lcNoType}));
        ini.WriteInteger(LegendSection, ColumnKey(i, "Width"), column ? column->Width : 0);
    }
}

int32_t ReadTemplateLegend(const std::string& templateName, TLegendColumnsArray& columns) {
    // The name becomes part of a path, so it is checked before it is joined to the data directory.
    // An empty name is the ordinary case of a chart without a template and is passed over without
    // a log entry.
    if (!IsPlainFileName(templateName)) {
        if (!templateName.empty())
            LogTraceError("Template name \"" + templateName + "\" names no file; its legend is not read");
        return 0;
    }
    const std::string file = GetDataPath() + templateName + ".def";
    if (!FileExists(file)) return 0;
    TMemIniFile ini(file);
    return ReadLegendSection(ini, columns);
}

int32_t ReadGeneralSettingsLegend(TLegendColumnsArray& columns) {
    const TMemIniFile* ini = GetGeneralSettingsIni();
    // Absent settings give the same 0 as a missing section, so the caller needs one test for both.
    return ini ? ReadLegendSection(*ini, columns) : 0;
}

// Fills the current record first, then the records remembered by type. Fields without a key fall
// back to their defaults, with one exception: the SDisplayTypes list is replaced just when its key
// holds a text.
void ReadDisplayOptions(const TCustomIniFile& ini, TDisplayOptions& current, TDisplayOptionsByType& byType) {
    current.DisplayType = DisplayTypeOfName(ini.ReadString(DisplayOptionsSection, "DisplayType", ""));
    ReadOptionKeys(ini, "", "", current);
    const std::string types = ini.ReadString(DisplayOptionsSection, "SDisplayTypes", "");
    if (!types.empty()) {
        current.SDisplayTypes.clear();
        TStringList names;
        SplitString(types, names, ",", false);
        for (const std::string& name : names) current.SDisplayTypes.push_back(DisplayTypeOfName(name));
    }
    // The stored name chooses the slot, not the key's index; the loop ends at the first gap.
    for (int k = 0;; ++k) {
        const std::string key = "LastDisplayType" + std::to_string(k);
        if (!ini.ValueExists(DisplayOptionsSection, key)) break;
        // An unknown name lands in the slot of sbNone. When two keys carry the same name, the
        // later one overwrites the earlier.
        const TDisplayType type = DisplayTypeOfName(ini.ReadString(DisplayOptionsSection, key, ""));
        TDisplayOptions& slot = byType[type];
        slot.DisplayType = type;
        ReadOptionKeys(ini, "Last", std::to_string(k), slot);
    }
}

void WriteDisplayOptions(TCustomIniFile& ini, const TDisplayOptions& current, const TDisplayOptionsByType& byType) {
    // The section is emptied first because SDisplayTypes is written just for a filled list;
    // without the erase an old list would come back on the next read.
    ini.EraseSection(DisplayOptionsSection);
    WriteOptionKeys(ini, "", "", current);
    if (!current.SDisplayTypes.empty()) {
        std::string names;
        for (TDisplayType t : current.SDisplayTypes) names += (names.empty() ? "" : ",") + std::string(NameOfDisplayType(t));
        ini.WriteString(DisplayOptionsSection, "SDisplayTypes", names);
    }
    // One record for every display type, without gaps, since the reader stops at the first missing
    // index. Slot k returns to place k as long as its record carries type k.
    for (int k = 0; k < DisplayTypeCount; ++k) WriteOptionKeys(ini, "Last", std::to_string(k), byType[static_cast<size_t>(k)]);
}

// "Run.def" gives "Run_CorrMat.bin" in the same directory.
std::string CorrelationMatrixFileName(const std::string& defFile) { return ChangeFileExt(defFile, "_CorrMat.bin"); }

// Restores the settings and then looks for the matrix in two places: the database pair table
// first, the side file second. When neither has one, smart correlation is switched off again,
// whatever the ini said.
void ReadSmartCorrelation(const TCustomIniFile& ini, TSba_ChartData& data) {
    // An ini that has no file on disk leaves the chart data as it was, the smart-correlation flag
    // included.
    if (!FileExists(ini.FileName())) return;
    data.SetSmartCorrelation(ini.ReadBool(SmartCorrSection, "SmartCorrBool", false));
    if (!data.IsSmartCorrelation()) return;
    // The present value serves as the default from here on, so a missing key changes nothing.
    data.SmartCorrBase = ini.ReadInteger(SmartCorrSection, "SmartCorrBase", data.SmartCorrBase);
    data.SmartCorrBaseTitle = ini.ReadString(SmartCorrSection, "SmartCorrBaseTitle", data.SmartCorrBaseTitle);
    data.SmartCorrUseBaseGraph = ini.ReadBool(SmartCorrSection, "SmartCorrUseBaseGraph", data.SmartCorrUseBaseGraph);
    data.SmartCorrTopMeasurements =
        ini.ReadInteger(SmartCorrSection, "SmartCorrTopMeasurements", data.SmartCorrTopMeasurements);
    data.SmartCorrGoodValue = ini.ReadFloat(SmartCorrSection, "SmartCorrGoodValue", data.SmartCorrGoodValue);
    data.NumOfSeriesInfosInSmartCorrBaseGraph = ini.ReadInteger(SmartCorrSection, "NumOfSeriesInfosInSmartCorrBaseGraph",
                                                                data.NumOfSeriesInfosInSmartCorrBaseGraph);
    data.SmartCorrSelectedGranularity =
        ini.ReadInteger(SmartCorrSection, "SmartCorrSelectedGranularity", data.SmartCorrSelectedGranularity);

    const std::string sideFile = CorrelationMatrixFileName(ini.FileName());
    bool loaded = false;
    if (data.LoadCorrelationTable()) {
        // The older pair table moves into the side file.
        data.DropCorrelationTable();
        // Writes nothing unless the smart-correlation flag is on and the matrix is filled; the
        // flag was set from the ini above.
        data.SaveCorrelationMatrix(sideFile);
        loaded = true;
    } else if (TSba_ChartData::CorrelationMatrixFileExists(sideFile)) {
        // Its cells wait for the graph's series, which bound them.
        data.PendingCorrelationFile = sideFile;
        loaded = true;
    }
    if (loaded)
        data.SmartCorrReady = false;
    else
        data.SetSmartCorrelation(false);
    // Reached also when no matrix was found and the flag has just been cleared, so the query cache
    // is off in both cases.
    data.SetUseQueryCache(false);
}

void WriteSmartCorrelation(TCustomIniFile& ini, TSba_ChartData& data) {
    const bool on = data.IsSmartCorrelation();
    ini.WriteBool(SmartCorrSection, "SmartCorrBool", on);
    // Switched off, just the flag is written. Older settings may stay in the section, but the
    // reader returns after the flag and does not look at them.
    if (!on) return;
    ini.WriteInteger(SmartCorrSection, "SmartCorrBase", data.SmartCorrBase);
    ini.WriteString(SmartCorrSection, "SmartCorrBaseTitle", data.SmartCorrBaseTitle);
    ini.WriteBool(SmartCorrSection, "SmartCorrUseBaseGraph", data.SmartCorrUseBaseGraph);
    ini.WriteInteger(SmartCorrSection, "SmartCorrTopMeasurements", data.SmartCorrTopMeasurements);
    ini.WriteFloat(SmartCorrSection, "SmartCorrGoodValue", data.SmartCorrGoodValue);
    ini.WriteInteger(SmartCorrSection, "NumOfSeriesInfosInSmartCorrBaseGraph", data.NumOfSeriesInfosInSmartCorrBaseGraph);
    ini.WriteInteger(SmartCorrSection, "SmartCorrSelectedGranularity", data.SmartCorrSelectedGranularity);
    // Without a file name there is nothing to derive the side file from, so an ini held in memory
    // alone gets the settings and no matrix.
    if (!ini.FileName().empty()) data.SaveCorrelationMatrix(CorrelationMatrixFileName(ini.FileName()));
}

}  // namespace sba
