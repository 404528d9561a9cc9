/*
 * Checks a saved summary definition before it is loaded and reports problems as a text for the
 * caller. SavedSummaryDamage reads the file and compares its counts with its sections;
 * OpenSavedSummary runs that check first and only then creates the document and prepares its graph
 * data. A null summary comes with the reason in Why.
 */
#include "SbaSavedSummary.h"

#include <cerrno>

#include "IniFiles.h"
#include "RegularFile.h"
#include "SbaConstants.h"
#include "SbaSummaryData.h"
#include "SbaSummaryField.h"
#include "SummaryCounts.h"
#include "SysUtils.h"

namespace sba {

namespace {

constexpr char kDataSection[] = "SummaryData";

// A count of a saved summary: one below 0 is damage, as one above what the file holds is.
int32_t ReadSavedCount(const TCustomIniFile& ini, const std::string& section, const std::string& key) {
    const int32_t count = ReadEntryCount(ini, section, key, 0);
    if (count < 0) throw EIniFileException("[" + section + "] " + key + "=" + std::to_string(count) + " is negative");
    return count;
}

// What the sections of a definition lack that its counts list; "" when nothing.
std::string MissingSections(const TCustomIniFile& ini) {
    const auto missing = [](const std::string& section) { return "[" + section + "] is missing"; };
    // Sections are named by zero-based position: NumberOfLine=2 needs Line0 and Line1, and
    // FieldCount=1 in Line1 needs Line1_Field0. The first gap found ends the search.
    const int32_t lines = ReadSavedCount(ini, kDataSection, "NumberOfLine");
    for (int32_t i = 0; i < lines; ++i) {
        const std::string line = "Line" + IntToStr(i);
        if (!ini.SectionExists(line)) return missing(line);
        const int32_t fields = ReadSavedCount(ini, line, "FieldCount");
        for (int32_t j = 0; j < fields; ++j) {
            const std::string field = line + "_Field" + IntToStr(j);
            if (!ini.SectionExists(field)) return missing(field);
            const int32_t type = ini.ReadInteger(field, "FieldType", -1);
            // The field is created only to learn whether its type is known, and is destroyed at
            // once.
            if (!CreateFieldOfType(type, nullptr))
                return "[" + field + "] FieldType=" + ini.ReadString(field, "FieldType", "") + " is no field type";
            if (type == sftSQL && !ini.SectionExists(field + " SQL Definitions"))
                return missing(field + " SQL Definitions");
        }
    }
    const int32_t filters = ReadSavedCount(ini, kDataSection, "NumFilters");
    for (int32_t k = 0; k < filters; ++k)
        if (!ini.SectionExists("SDFilter" + IntToStr(k))) return missing("SDFilter" + IntToStr(k));
    const int32_t notes = ReadSavedCount(ini, kDataSection, "Notes");
    // Notes are keys of one shared section, not sections of their own, so the test is for the
    // value.
    for (int32_t n = 0; n < notes; ++n)
        if (!ini.ValueExists("Notes", "Notes" + IntToStr(n))) return "[Notes] Notes" + IntToStr(n) + " is missing";
    return "";
}

}  // namespace

std::string SavedSummaryDamage(const std::string& file) {
    std::string text;
    // errno is read straight after the failed read, before another call can change it.
    if (!ReadRegularFile(file, text, MaxSideFileBytes, false))
        return errno == ENOENT || errno == ENOTDIR ? std::string() : "it " + RegularFileRefusal(errno);
    // Another encoding (UTF-16) or binary bytes are no definition of ours.
    if (text.find('\0') != std::string::npos) return "it is not a text file";
    TMemIniFile ini;
    // The text already read is parsed, so the checks below see the same content as the tests
    // above.
    ini.SetText(text);
    ini.Rename(file, false);
    if (!ini.SectionExists(kDataSection)) return "it has no [SummaryData] section";
    // A negative count throws in ReadSavedCount; its message becomes the answer here.
    try {
        return MissingSections(ini);
    } catch (const std::exception& e) {
        return e.what();
    }
}

std::unique_ptr<TSba_SummaryData> OpenSavedSummary(TSba_Result* result, const std::string& sessionFile,
                                                   TSba_ChartFactory* factory, std::string& why) {
    why = SavedSummaryDamage(TSba_SummaryData::DefinitionFileName(sessionFile));
    if (!why.empty()) return nullptr;
    try {
        auto summary = std::make_unique<TSba_SummaryData>(result, sessionFile);
        // A line that fails to load sets ErrorCode instead of throwing, so this case is tested
        // apart from the catch below.
        if (summary->ErrorCode == kSummaryLoadFailed) {
            why = summary->ErrorText;
            return nullptr;
        }
        // Set before BuildData, which makes a factory of its own when this is null. A cancelled
        // build still returns the summary, with ErrorCode kSummaryCancelled.
        summary->ChartFactory = factory;
        summary->BuildData();
        return summary;
    } catch (const std::exception& e) {
        why = e.what();
    }
    return nullptr;
}

}  // namespace sba
