/*
 * Loads, saves and renders a table cell that holds a link, or plain text when its target is the
 * NotCreated marker. The base class reads and writes the shared field settings first, and this
 * code adds its own keys to the same ini section. Rendering writes either the cell's class or its
 * explicit attributes, then wraps the name in the inline tag that fits the target.
 */
#include "SbaLinkField.h"

#include "ChartTextCap.h"
#include "IniFiles.h"

namespace sba {

TSba_LinkField::TSba_LinkField(TSba_SummaryLine* owner) : TSba_SummaryField(owner) { FieldType = sftLink; }

void TSba_LinkField::LoadFromIni(const TCustomIniFile& ini, const std::string& s) {
    TSba_SummaryField::LoadFromIni(ini, s);
    TChartTextCap text(ini.FileName());
    Url = text.Read(ini, s, "Url", "");
    DefFontClass = text.Read(ini, s, "DefFontClass", "Verbl8");
    DepOnGraphExist = ini.ReadBool(s, "DepOnGraphExist", false);
}

void TSba_LinkField::SaveToIni(TCustomIniFile& ini, const std::string& s) {
    TSba_SummaryField::SaveToIni(ini, s);
    ini.WriteString(s, "Url", Url);
    ini.WriteString(s, "DefFontClass", DefFontClass);
    ini.WriteBool(s, "DepOnGraphExist", DepOnGraphExist);
}

std::string TSba_LinkField::GetHTML(bool, const std::string&) {
    std::string html = IsTableHeader ? "        <th" + Attribute("id", Id) : "        <td";
    if (HasTdClass()) {
        html += Attribute("class", TdClass);
    } else {
        if (!align.empty()) html += Attribute("align", align);
        if (!fwidth.empty()) html += Attribute("width", fwidth) + " ";
        if (!borderColor.empty()) html += Attribute("bordercolor", borderColor) + " ";
    }
    html += ">" + GetSpaces(-1);
    // Only the marker turns the link off, so an empty Url still gives an anchor.
    const bool linked = Url != kNotCreatedLink;
    if (HasNoTdClass())
        html += linked ? "<a" + Attribute("href", Url) + " span" + Attribute("class", FontClass) + ">"
                       : "<span" + Attribute("class", DefFontClass) + ">";
    else if (linked)
        html += "<a" + Attribute("href", Url) + ">";
    html += HasNoTdClass() && BoldenName ? "<b>" + FieldName + "</b>" : FieldName;
    // Uses the same tests as the opening tag above, so that an unlinked cell which opened no span
    // closes none.
    if (linked)
        html += "</a>";
    else if (HasNoTdClass())
        html += "</span>";
    return html + (IsTableHeader ? "</th>" : "</td>");
}

bool TSba_LinkField::GetValues(TStringList& values) {
    if (DepOnGraphExist || (!Url.empty() && Url[0] == '#')) return false;
    values.Clear();
    values.Add(FieldName);
    return true;
}

}  // namespace sba
