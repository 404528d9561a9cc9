#pragma once
// One cell (or one whole table) of a summary line: the keys every field section of a summary
// definition holds, the operations each kind fills in, the number formatting and the pieces of the
// HTML cell the kinds share. A field is made by its line (CreateFieldOfType), reads its section,
// is prepared and calculated with the session, writes its HTML and saves itself with or without
// its computed values.
#include <cstdint>
#include <memory>
#include <string>

#include "Persistent.h"
#include "StringList.h"

namespace sba {

// Line end of the summary's HTML and text.
inline constexpr char kCrLf[] = "\r\n";

class TChartTextCap;
class TCustomIniFile;
class TSba_ChartData;
class TSba_ChartFactory;
class TSba_FilterData;
class TSba_Result;
class TSba_SummaryLine;

// Field kinds by their FieldType code.
enum TSba_SummaryFieldType : int32_t {
    sftGraphTemplate = 0,
    sftSQL = 1,
    sftMetaData = 2,
    sftHeader = 3,
    sftImage = 4,
    sftLink = 5,
    sftGrid = 6,
    sftMultiGraph = 7,
    sftMultiGraphSpanBars = 9,
};

class TSba_SummaryField : public TPersistent {
public:
    explicit TSba_SummaryField(TSba_SummaryLine* owner);
    ~TSba_SummaryField() override;

    // A field of the calling kind named Name: FieldName := Name, SpacesCount 2, BoldenName and
    // DefinitionOnly false.
    template <class T>
    static std::unique_ptr<T> CreateNamed(TSba_SummaryLine* owner, const std::string& name) {
        auto field = std::make_unique<T>(owner);
        field->InitNamed(name);
        return field;
    }
    void InitNamed(const std::string& name);

    // ---- The kinds' operations, in the order of the class.
    // The base keys, then the kind's keys; their texts cut to the cap of chart texts.
    virtual void LoadFromIni(const TCustomIniFile& ini, const std::string& section);
    // After LoadFromIni: the texts the kind took apart from its values (cells, column headers) cut
    // to Cap.
    virtual void CapCellTexts(TChartTextCap& cap);
    // The field's value from the prepared data; the answer is a status nobody reads.
    virtual bool Calculate() = 0;
    // InReport: the field is written into an HTML report's summary page; Dir: the page's folder.
    virtual std::string GetHTML(bool inReport, const std::string& dir) = 0;
    virtual bool GetValues(TStringList& values);
    virtual void SetAggregate(uint8_t code);
    virtual void SetTemplateName(const std::string& name);
    virtual std::string GetTemplateName() const;
    virtual void SetImageFile(const std::string& name);
    virtual void SetLink(const std::string& link);
    virtual std::string GetLink() const;
    virtual bool IsGraphLink() const;
    virtual std::string GetImageFile() const;
    virtual void SetTableName(const std::string& name);
    virtual void SetTimeBased(bool value);
    virtual void SetAdditionalFilter(const std::string& value);
    virtual void SetRequestId(int32_t id);
    virtual TSba_ChartData* GetChartData() const;
    // The field takes the chart data over (kinds without chart data free it).
    virtual void SetChartData(std::unique_ptr<TSba_ChartData> chartData);
    virtual int32_t GetRequestId() const;
    virtual void RebindDatabase();
    virtual int32_t ReservedInteger() const;
    virtual bool IsNumeric() const;
    // What the kind needs of the session, after the line has prepared the graph data.
    virtual void PrepareValue(TSba_Result* result, TSba_ChartFactory* chartFactory);
    virtual void ReleaseData();
    // The base keys, then the kind's; computed values are left out while DefinitionOnly.
    virtual void SaveToIni(TCustomIniFile& ini, const std::string& section);
    virtual void ClearList(TStringList& list);
    // The summary filter (not owned; nil for none).
    virtual void SetGlobalFilter(TSba_FilterData* filter);
    virtual bool UsesGlobalFilter(TSba_Result* result);
    virtual void ReservedHook();
    virtual void ConvertVersion(int16_t percentile);
    virtual void GetPercentile(int16_t& percentile) const;

    // ---- Shared by the kinds
    bool HasTdClass() const { return !TdClass.empty(); }
    bool HasNoTdClass() const { return TdClass.empty(); }
    bool HasImgClass() const { return !ImgClass.empty(); }
    bool HasHeaderRowClass() const { return !HeaderRowClass.empty(); }
    bool HasEvenRowClass() const { return !EvenRowClass.empty(); }
    bool HasUnEvenRowClass() const { return !UnEvenRowClass.empty(); }
    // "&nbsp;" Count times; -1 stands for SpacesCount; nothing for 0 or less.
    std::string GetSpaces(int32_t count) const;
    // With the regional separators: SeeFraction gives at most 9 significant digits and 3 decimals
    // (trailing "0"s and then a trailing "." removed), otherwise at most 11 significant digits and
    // no decimals; halves round away from zero; more integer digits give the general (scientific)
    // form.
    std::string FormatNumber(double value) const;
    // Text read as a regional number and formatted, a trailing "," or "." cut; Text itself when it
    // is no number.
    std::string FormatNumberText(const std::string& text) const;
    // FormatNumberText of the general text of Value (15 significant digits, regional decimal point).
    std::string FormatValueText(double value) const;
    // ` name="value"`: a blank, the name, "=" and the value in double quotes, as it stands.
    static std::string Attribute(const std::string& name, const std::string& value);
    // A value cell: `<td` with headers, then the TdClass or the width, border colour and alignment;
    // without TdClass the text stands in a span of FontClass, closed only when closeSpan says so.
    std::string ValueCellHTML(const std::string& text, bool closeSpan) const;

    TSba_SummaryLine* Owner;
    std::string FieldName;
    int32_t FieldType = -1;
    int32_t SpacesCount = 0;
    bool BoldenName = false;
    bool SeeFraction = false;
    std::string fwidth;
    std::string FontClass;
    std::string borderColor;
    std::string align;
    bool DefinitionOnly = false;
    std::string Headers;
    std::string Id;
    bool IsTableHeader = false;
    std::string alt;
    std::string TdClass;
    std::string ImgClass;
    std::string LinkClass;
    std::string HeaderRowClass;
    std::string EvenRowClass;
    std::string UnEvenRowClass;
};

// A new field of the class of FieldType, owned by Owner; nil for 8 and every code outside the kinds.
std::unique_ptr<TSba_SummaryField> CreateFieldOfType(int32_t fieldType, TSba_SummaryLine* owner);

}  // namespace sba
