/*
 * Prints a caption as a header or data cell, with blanks around it. LoadFromIni may reword the
 * caption once, in FieldName itself, so GetHTML and GetValues both show the changed text. GetHTML
 * uses either the cell's class or the single layout attributes, not both.
 */
#include "SbaHeaderField.h"

#include "IniFiles.h"
#include "SbaSettings.h"
#include "SummaryCounts.h"
#include "SysUtils.h"

namespace sba {

TSba_HeaderField::TSba_HeaderField(TSba_SummaryLine* owner) : TSba_SummaryField(owner) { FieldType = sftHeader; }

namespace {

// Every "Scenario" of Text, in any case, replaced by "Step".
std::string ScenarioAsStep(const std::string& text) {
    static const std::string word = "SCENARIO";
    // The search runs on an upper-case copy while the pieces are cut from the original, so other
    // words keep their case. This relies on UpperCase keeping every character at its position.
    const std::string upper = UpperCase(text);
    std::string out;
    size_t from = 0;
    for (size_t at = upper.find(word); at != std::string::npos; at = upper.find(word, from)) {
        // "Scenario 1, SCENARIOS" becomes "Step 1, Steps": part of a longer word is replaced too.
        out += text.substr(from, at - from) + "Step";
        from = at + word.size();
    }
    return out + text.substr(from);
}

}  // namespace

void TSba_HeaderField::LoadFromIni(const TCustomIniFile& ini, const std::string& s) {
    TSba_SummaryField::LoadFromIni(ini, s);
    if (ResultMode == 2 && Id == kScenarioNameHeaderId) FieldName = ScenarioAsStep(FieldName);
    SpacesAfter = ReadPageCount(ini, s, "SpacesAfter", 0, kMaxSummaryBlanks);
    SpacesBefore = ReadPageCount(ini, s, "SpacesBefore", 0, kMaxSummaryBlanks);
}

void TSba_HeaderField::SaveToIni(TCustomIniFile& ini, const std::string& s) {
    TSba_SummaryField::SaveToIni(ini, s);
    ini.WriteInteger(s, "SpacesAfter", SpacesAfter);
    ini.WriteInteger(s, "SpacesBefore", SpacesBefore);
}

std::string TSba_HeaderField::GetHTML(bool, const std::string&) {
    std::string html;
    if (IsTableHeader) {
        html = "        <th";
        // A header cell carries the id that data cells refer to through their headers attribute,
        // hence the two branches.
        if (!Id.empty()) html += Attribute("id", Id) + " ";
    } else {
        html = "        <td";
        if (!Headers.empty()) html += Attribute("headers", Headers);
    }
    if (HasTdClass()) {
        html += Attribute("class", TdClass);
    } else {
        if (align.empty()) align = "left";
        html += Attribute("align", align) + " ";
        if (!fwidth.empty()) html += Attribute("width", fwidth) + " ";
        if (!borderColor.empty()) html += Attribute("bordercolor", borderColor) + " ";
    }
    html += ">";
    if (HasNoTdClass()) {
        html += "<span" + Attribute("class", FontClass) + ">";
        if (BoldenName) html += "<b>";
    }
    html += GetSpaces(SpacesBefore) + FieldName + GetSpaces(SpacesAfter);
    // Tests the same two conditions as the opening tag, so bold is closed exactly when it was
    // opened.
    if (HasNoTdClass() && BoldenName) html += "</b>";
    return html + (IsTableHeader ? "</th>" : "</td>");
}

bool TSba_HeaderField::GetValues(TStringList& values) {
    values.Clear();
    // The bare caption, without the blanks GetHTML puts around it; an empty caption still gives
    // one entry.
    values.Add(FieldName);
    return true;
}

}  // namespace sba
