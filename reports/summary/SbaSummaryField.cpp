/*
 * Loads and saves the settings that the kinds of summary field share, gives them default
 * operations to override, and turns numbers into regional text and table cells. InitNamed sets a
 * few starting values, LoadFromIni then overwrites them from the field's section, and SaveToIni
 * writes the same keys back. Numbers pass from FormatValueText through FormatNumberText and
 * FormatNumber to NumberText, which rounds a string of decimal digits instead of the double
 * itself. ValueCellHTML wraps text that is already formatted.
 */
#include "SbaSummaryField.h"

#include <algorithm>

#include "ChartTextCap.h"
#include "FloatText.h"
#include "IniFiles.h"
#include "RegionalSettings.h"
#include "SbaChartData.h"
#include "SummaryCounts.h"
#include "SysUtils.h"

namespace sba {

TSba_SummaryField::TSba_SummaryField(TSba_SummaryLine* owner) : Owner(owner) {}

TSba_SummaryField::~TSba_SummaryField() = default;

// Touches four members; FieldType, SeeFraction and the cell attributes keep what they held.
void TSba_SummaryField::InitNamed(const std::string& name) {
    FieldName = name;
    SpacesCount = 2;
    BoldenName = false;
    DefinitionOnly = false;
}

// A key missing from the section does not keep the member's earlier value: the fallback given here
// replaces it, even the name set by InitNamed.
void TSba_SummaryField::LoadFromIni(const TCustomIniFile& ini, const std::string& s) {
    TChartTextCap text(ini.FileName());
    FieldName = text.Read(ini, s, "FieldName", "");
    BoldenName = ini.ReadBool(s, "BoldenName", false);
    SpacesCount = ReadPageCount(ini, s, "SpacesCount", 2, kMaxSummaryBlanks);
    FieldType = ini.ReadInteger(s, "FieldType", -1);
    // A section without this key shows fractions, while a field that was never loaded starts from
    // the class default of false and shows whole numbers.
    SeeFraction = ini.ReadBool(s, "SeeFraction", true);
    fwidth = text.Read(ini, s, "fwidth", "");
    FontClass = text.Read(ini, s, "FontClass", "");
    borderColor = text.Read(ini, s, "borderColor", "");
    align = text.Read(ini, s, "align", "");
    Headers = text.Read(ini, s, "Headers", "");
    Id = text.Read(ini, s, "Id", "");
    IsTableHeader = ini.ReadBool(s, "IsTableHeader", false);
    alt = text.Read(ini, s, "alt", "");
    TdClass = text.Read(ini, s, "TdClass", "");
    ImgClass = text.Read(ini, s, "ImgClass", "");
    LinkClass = text.Read(ini, s, "LinkClass", "");
    HeaderRowClass = text.Read(ini, s, "HeaderRowClass", "");
    EvenRowClass = text.Read(ini, s, "EvenRowClass", "");
    UnEvenRowClass = text.Read(ini, s, "UnEvenRowClass", "");
}

void TSba_SummaryField::CapCellTexts(TChartTextCap&) {}

// Keys and value types have to match LoadFromIni, or a saved definition reads back differently.
// DefinitionOnly is not stored and does not affect these base keys.
void TSba_SummaryField::SaveToIni(TCustomIniFile& ini, const std::string& s) {
    ini.WriteString(s, "FieldName", FieldName);
    ini.WriteBool(s, "BoldenName", BoldenName);
    ini.WriteInteger(s, "SpacesCount", SpacesCount);
    ini.WriteInteger(s, "FieldType", FieldType);
    ini.WriteBool(s, "SeeFraction", SeeFraction);
    ini.WriteString(s, "fwidth", fwidth);
    ini.WriteString(s, "FontClass", FontClass);
    ini.WriteString(s, "borderColor", borderColor);
    ini.WriteString(s, "align", align);
    ini.WriteString(s, "Headers", Headers);
    ini.WriteString(s, "Id", Id);
    ini.WriteBool(s, "IsTableHeader", IsTableHeader);
    ini.WriteString(s, "alt", alt);
    ini.WriteString(s, "TdClass", TdClass);
    ini.WriteString(s, "ImgClass", ImgClass);
    ini.WriteString(s, "LinkClass", LinkClass);
    ini.WriteString(s, "HeaderRowClass", HeaderRowClass);
    ini.WriteString(s, "EvenRowClass", EvenRowClass);
    ini.WriteString(s, "UnEvenRowClass", UnEvenRowClass);
}

// The defaults from here to GetPercentile let a line call an operation on a field without knowing
// its kind. Setters drop their argument and getters answer with empty text, false, null or a fixed
// number; ClearList is the one that acts.
bool TSba_SummaryField::GetValues(TStringList&) { return false; }
void TSba_SummaryField::SetAggregate(uint8_t) {}
void TSba_SummaryField::SetTemplateName(const std::string&) {}
std::string TSba_SummaryField::GetTemplateName() const { return ""; }
void TSba_SummaryField::SetImageFile(const std::string&) {}
void TSba_SummaryField::SetLink(const std::string&) {}
std::string TSba_SummaryField::GetLink() const { return ""; }
bool TSba_SummaryField::IsGraphLink() const { return false; }
std::string TSba_SummaryField::GetImageFile() const { return ""; }
void TSba_SummaryField::SetTableName(const std::string&) {}
void TSba_SummaryField::SetTimeBased(bool) {}
void TSba_SummaryField::SetAdditionalFilter(const std::string&) {}
void TSba_SummaryField::SetRequestId(int32_t) {}
TSba_ChartData* TSba_SummaryField::GetChartData() const { return nullptr; }
// The unnamed parameter owns the chart data and destroys it, so a raw pointer kept by the caller
// dangles after this default has run.
void TSba_SummaryField::SetChartData(std::unique_ptr<TSba_ChartData>) {}
int32_t TSba_SummaryField::GetRequestId() const { return -1; }
void TSba_SummaryField::RebindDatabase() {}
int32_t TSba_SummaryField::ReservedInteger() const { return 1; }
bool TSba_SummaryField::IsNumeric() const { return false; }
void TSba_SummaryField::PrepareValue(TSba_Result*, TSba_ChartFactory*) {}
void TSba_SummaryField::ReleaseData() {}
void TSba_SummaryField::ClearList(TStringList& list) { list.Clear(); }
void TSba_SummaryField::SetGlobalFilter(TSba_FilterData*) {}
bool TSba_SummaryField::UsesGlobalFilter(TSba_Result*) { return false; }
void TSba_SummaryField::ReservedHook() {}
void TSba_SummaryField::ConvertVersion(int16_t) {}
// Leaves the caller's variable unchanged, so it needs a value before the call if it is read
// afterwards.
void TSba_SummaryField::GetPercentile(int16_t&) const {}

std::string TSba_SummaryField::GetSpaces(int32_t count) const {
    // Just -1 is replaced; -2 gives empty text, and so does a SpacesCount that is itself negative,
    // because the loop then never runs.
    if (count == -1) count = SpacesCount;
    std::string text;
    for (int32_t i = 0; i < count; ++i) text += "&nbsp;";
    return text;
}

namespace {

// Rounds the digits to Keep significant digits, halves away from zero (Keep may be 0 or less).
void RoundDigitsHalfUp(detail::DecimalDigits& d, int keep) {
    // A negative keep means the value is below half a unit of the last place, so it becomes zero.
    // With 3 decimals 0.00006 has exponent -4 and keep -1. A keep of 0 must go on, since its first
    // digit can still round up.
    if (keep < 0 || d.digits.empty()) {
        d.digits.clear();
        return;
    }
    if (keep >= static_cast<int>(d.digits.size())) return;
    // The deciding digit has to be read before the resize drops it.
    const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
    d.digits.resize(static_cast<size_t>(keep));
    if (up) {
        // The carry runs left through nines: 1299 followed by a 7 becomes 1300, and the trailing
        // zeros are stripped below.
        int i = keep - 1;
        for (; i >= 0; --i) {
            if (d.digits[static_cast<size_t>(i)] != '9') {
                ++d.digits[static_cast<size_t>(i)];
                break;
            }
            d.digits[static_cast<size_t>(i)] = '0';
        }
        // No digit took the carry, so a new leading 1 moves the point: 999 becomes 1 with the
        // exponent one higher. With keep 0 the loop is skipped and 0.0006 (exponent -3) becomes a
        // 1 at exponent -2, which is 0.001.
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
}

// The value with thousands separators and Decimals decimals, at most Precision significant
// digits; the general form when the integer part has more digits than that.
std::string NumberText(double value, int precision, int decimals, char decimalPoint, char thousands) {
    // Fifteen digits are what a double holds reliably, so 1.0005 is rounded from its decimal
    // digits and gives 1.001 at 3 decimals.
    detail::DecimalDigits d = detail::ToDecimal(value, 15);
    if (d.nan || d.infinite || d.exponent > precision)
        return FloatToStrF(value, TFloatFormat::ffGeneral, precision, 0, decimalPoint);
    // The exponent counts the integer digits, so exponent plus decimals reaches the last decimal
    // place. For 1234567.891 with precision 9 and 3 decimals the smaller limit is 9, which leaves
    // 1234567.89.
    RoundDigitsHalfUp(d, std::min(precision, d.exponent + decimals));
    // Tested again because rounding can add an integer digit: 999999999.6 at precision 9 passes
    // the first test with exponent 9 and carries to exponent 10.
    if (d.exponent > precision) return FloatToStrF(value, TFloatFormat::ffGeneral, precision, 0, decimalPoint);
    // Digit k (0-based) of d.digits stands at 10^(exponent - 1 - k).
    // Digit k of d.digits stands for 10^(exponent - 1 - k).
    auto digit = [&](int k) { return k >= 0 && k < static_cast<int>(d.digits.size()) ? d.digits[static_cast<size_t>(k)] : '0'; };
    // At least one integer digit is kept, so values below 1 start with a 0. Places beyond the
    // stored digits read as 0: digits 12 with exponent 7 give 1200000.
    std::string intPart(static_cast<size_t>(std::max(d.exponent, 1)), '0');
    for (int k = 0; k < d.exponent; ++k) intPart[static_cast<size_t>(k)] = digit(k);
    std::string fracPart(static_cast<size_t>(decimals), '0');
    for (int q = 0; q < decimals; ++q) fracPart[static_cast<size_t>(q)] = digit(d.exponent + q);
    std::string text;
    // A negative value rounded away to nothing, such as -0.0004 at 3 decimals, has no digits left
    // and gets no minus sign.
    if (d.negative && !d.digits.empty()) text.push_back('-');
    text.append(detail::GroupThousands(intPart, thousands));
    if (decimals > 0) {
        text.push_back(decimalPoint);
        text.append(fracPart);
    }
    return text;
}

}  // namespace

std::string TSba_SummaryField::FormatNumber(double value) const {
    const char point = RegionalSettings().DecimalSeparator();
    const char thousands = RegionalSettings().ThousandSeparator();
    // With a comma for thousands, 1234.5 gives 1,235 here and 1,234.5 in the fraction form below.
    if (!SeeFraction) return NumberText(value, 11, 0, point, thousands);
    std::string text = NumberText(value, 9, 3, point, thousands);
    // In scientific form the last zeros belong to the exponent, and stripping them would change
    // the value. Otherwise the three decimals guarantee a separator that stops the stripping
    // before the integer digits.
    if (text.find_first_of("Ee") == std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    return text;
}

std::string TSba_SummaryField::FormatNumberText(const std::string& text) const {
    double value = 0;
    if (!TryStrToFloat(text, value, RegionalSettings().DecimalSeparator())) return text;
    std::string formatted = FormatNumber(value);
    // FormatNumber cuts a bare point but not a bare decimal comma, so a whole number such as 5 can
    // arrive here as "5," in a region that uses one.
    if (!formatted.empty() && (formatted.back() == ',' || formatted.back() == '.')) formatted.pop_back();
    return formatted;
}

std::string TSba_SummaryField::FormatValueText(double value) const {
    // Text is written and read back with the same decimal separator; a different one could make
    // the parse fail and return the text unformatted.
    return FormatNumberText(FloatToStr(value, RegionalSettings().DecimalSeparator()));
}

std::string TSba_SummaryField::ValueCellHTML(const std::string& text, bool closeSpan) const {
    std::string html = "        <td";
    if (!Headers.empty()) html += Attribute("headers", Headers);
    // A cell class replaces width, border colour and alignment altogether; they are ignored even
    // when set.
    if (HasTdClass()) {
        html += Attribute("class", TdClass);
    } else {
        if (!fwidth.empty()) html += Attribute("width", fwidth);
        if (!borderColor.empty()) html += Attribute("bordercolor", borderColor);
        if (!align.empty()) html += Attribute("align", align);
    }
    html += ">";
    // The span depends on TdClass alone, so it is written with an empty class when FontClass is
    // empty too.
    if (HasNoTdClass()) html += "<span" + Attribute("class", FontClass) + ">";
    html += text;
    if (HasNoTdClass() && closeSpan) html += "</span>";
    return html + "</td>";
}

std::string TSba_SummaryField::Attribute(const std::string& name, const std::string& value) {
    return " " + name + "=\"" + value + "\"";
}

}  // namespace sba
