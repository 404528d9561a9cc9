#pragma once
// One line of a summary document: a row of fields inside the HTML table that a line marked
// FirstLine opens and a line marked CloseHTMLTable closes, or a table line (IsTable) whose one
// field writes a table of its own. The line makes its fields by FieldType from its section of the
// definition, leaves out the fields whose graphs the session lacks, writes the HTML around them and
// hands them the preparing, calculating, filtering and saving.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Persistent.h"
#include "SbaSummaryField.h"

namespace sba {

class TCustomIniFile;
class TSba_ChartFactory;
class TSba_FilterData;
class TSba_Result;
class TSba_ResultMgr;
class TSba_SummaryData;

class TSba_SummaryLine : public TPersistent {
public:
    static constexpr int32_t MaxFields = 40;

    explicit TSba_SummaryLine(TSba_SummaryData* owner);
    ~TSba_SummaryLine() override;

    // The line of Section with its fields. A field section whose EventName names graphs of which
    // the session (ResultMgr; nil: no session) has no data is left out silently; a field that
    // cannot be made sets LoadError and ends the reading of field sections.
    static std::unique_ptr<TSba_SummaryLine> CreateFromIni(TSba_SummaryData* owner, const TCustomIniFile& ini,
                                                           const std::string& section, const TSba_ResultMgr* resultMgr);

    // False for a 41st field, a second field of a table line and a FieldType without a kind.
    virtual bool AddField(const std::string& fieldName, int32_t fieldType);
    // Nil outside the fields.
    virtual TSba_SummaryField* GetField(int32_t index) const;
    // The session page's HTML of the line: header, each field's HTML and CR LF, footer.
    virtual std::string GetHTML(const std::string& dir);
    std::string GetHeaderHTML(const std::string& browserKind) const;
    std::string GetFooterHTML(const std::string& browserKind) const;
    // "<br>" EmptyLinesCount times.
    std::string GetEmptyLinesHTML() const;

    // The line's keys, then each field as Section + "_Field" + its index.
    void SaveToIni(TCustomIniFile& ini, const std::string& section);
    void Calculate();
    // Each field's PrepareFieldData, processing pending messages first while progress is shown.
    void BuildData(TSba_Result* result, TSba_ChartFactory* chartFactory);
    // Gives a graph-template field with a template name its chart data (rebuilt over its kept table
    // when it has one and the template is simple, else from the factory; none without a factory),
    // then PrepareValue of the field. Fields of other kinds keep their template name and get no
    // chart data.
    void PrepareFieldData(int32_t index, TSba_Result* result, TSba_ChartFactory* chartFactory);
    void SetGlobalFilter(TSba_FilterData* filter);
    void SetDefinitionOnly(bool flag);
    int32_t FieldCount() const { return static_cast<int32_t>(Fields.size()); }

    TSba_SummaryData* Owner;
    std::vector<std::unique_ptr<TSba_SummaryField>> Fields;
    int32_t EmptyLinesCount = 1;
    bool IsTable = false;
    std::string EventType;
    bool FirstLine = false;
    bool LastLine = false;
    bool CloseHTMLTable = false;
    std::string bgcolor;
    std::string cols;
    std::string fwidth;
    std::string height;
    std::string Background;
    std::string Border;
    std::string borderColorDark;
    std::string cellPadding;
    std::string cellSpacing;
    std::string borderColor;
    std::string align;
    std::string borderColorLight;
    std::string TrHight;
    std::string TableLeft;
    std::string NameAsTarget;
    TSba_FilterData* GlobalFilter = nullptr;  // not owned
    std::string TableSummary;
    std::string TableClass;
    bool NoHTML = false;
    std::string FileResExt;
    bool LoadError = false;
};

}  // namespace sba
