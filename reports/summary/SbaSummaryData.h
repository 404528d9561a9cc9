#pragma once
// The summary document: the in-memory form of a summary definition (".asc", an ini file) of lines
// and fields, a filter applied to every field, and notes. It loads a definition and drops the lines
// whose data the session lacks, prepares the graph data of its fields, lets every field compute its
// value and saves the definition with the values ("FD.asc" after an import). Load problems are
// state (ErrorCode, ErrorText), not exceptions.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SbaDocument.h"
#include "SbaSummaryLine.h"

namespace sba {

class TSba_FilterData;
class TSba_Result;
class TSba_ChartFactory;

// ErrorCode values.
constexpr int32_t kSummaryNoError = 0;
constexpr int32_t kSummaryCancelled = 1;
constexpr int32_t kSummaryLoadFailed = 2;

// The style sheets and image every summary page links, whatever its fields.
inline constexpr const char* kSummaryPageFixedFiles[] = {"adv_properties.css", "Properties.css", "dot_trans.gif"};

inline constexpr char kSummaryLoadError[] = "Error reading the Summary Report file ";

// The character-set line of the page head for a language identifier; empty for a language without one.
std::string SummaryCharsetLine(uint16_t languageId);
// The folder of the page's support files: the parent of the data directory + "html/".
std::string SummarySupportSourceDir(const std::string& dataDir);

class TSba_SummaryData : public TSba_Document {
public:
    // Loads the definition FileName with its extension replaced by "asc" (a missing file is an
    // empty definition). Errors of the filter, line and field readers pass on.
    TSba_SummaryData(TSba_Result* result, const std::string& fileName);
    ~TSba_SummaryData() override;

    // Prepares the graph data of every line's fields; a cancel of the progress form stops it with
    // ErrorCode 1. Without a ChartFactory the document makes its own, whose cached graphs' tables go
    // with the document unless a field keeps them.
    void BuildData();
    // True when a graph field built a table the saved file does not name (a summary whose tables
    // were cleared, as an upgrade does): saving the file keeps those tables for the next opening.
    bool BuiltUnsavedTables() const;
    // Every line's Calculate; 0.
    int32_t Build() override { return Calculate(); }
    int32_t Calculate();
    // The whole document with its values; UseIds goes to the filter writer.
    void SaveToIni(TCustomIniFile& ini, bool useIds) override;
    // Writes SaveToIni into FileName with its extension replaced by "asc", replacing the file.
    void SaveToFile(const std::string& fileName, bool useIds);
    // Writes the definition without values into FileName with its extension replaced by "asc",
    // keeping what the file holds besides the keys written (TableLeft, height, notes, other sections).
    void SaveDefinitionToFile(const std::string& fileName);
    void ApplyFilters();
    void ConvertFields(int16_t percentile);
    // Nil past the last line; Exception "List index out of bounds" for a negative index.
    TSba_SummaryLine* GetLine(int32_t index) const;
    int32_t LineCount() const { return static_cast<int32_t>(Lines.size()); }
    // "Filters:", two tabs and the summary filter in words.
    void GetDescription(std::string& text) const override;

    // ---- The page
    // Writes the page into FileName (replaced when it exists) in the system's ANSI code page: the
    // session page without GraphNames, the report page with the template names of the report's
    // graphs in the order of their pages. BrowserKind ("IE" or "NC") changes nothing. The page is
    // written whole (a link in its place is replaced); EOutputError when it cannot be written.
    void WriteHTML(const std::string& fileName, const TStringList* graphNames, const std::string& browserKind);
    // The page's text (UTF-8); Dir is handed to the fields.
    std::string GetPageHTML(const TStringList* graphNames, const std::string& dir, const std::string& browserKind);
    // The image file of every image field, lines and fields in order, then "adv_properties.css",
    // "Properties.css" and "dot_trans.gif".
    std::unique_ptr<TStringList> GetHtmlSupportFiles() const;
    // Copies GetHtmlSupportFiles from SummarySupportSourceDir(GetDataPath()) into TargetDir,
    // replacing files; failing copies are passed over.
    void CopyHtmlSupportFiles(const std::string& targetDir);

    // The text up to and including the last "." of FileName (the whole name and "." without one),
    // followed by "asc".
    static std::string DefinitionFileName(const std::string& fileName);

    std::vector<std::unique_ptr<TSba_SummaryLine>> Lines;
    TSba_Result* Result;                             // not owned
    TSba_ChartFactory* ChartFactory = nullptr;  // not owned; nil: the document's own
    int32_t VerNo = 0;
    std::unique_ptr<TSba_FilterData> SDFilter;
    std::string ErrorText;
    int32_t ErrorCode = kSummaryNoError;
    std::string TableLeft = "17";
    std::string height = "20";
    bool UseIds = false;

private:
    // Drops the result tables of the own factory's cached graphs that no field keeps.
    void DropOwnCacheTables();
    void Load(const std::string& fileName);
    void LoadFilter(const TCustomIniFile& ini);
    void LoadLines(const TCustomIniFile& ini, const std::string& fileName);
    void LoadNotes(const TCustomIniFile& ini);
    // The line's FileResExt and EventType tests against the session.
    bool SessionHasLineData(const std::string& eventType, const std::string& fileResExt) const;
    void WriteLinesAndFilter(TCustomIniFile& ini, bool useIds);

    std::unique_ptr<TSba_ChartFactory> ownFactory_;
};

}  // namespace sba
