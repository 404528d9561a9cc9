/*
 * Prints an image in a cell of its own, with location and size taken from the definition as text.
 * For both the cell and the image, a class takes the place of explicit sizes.
 */
#include "SbaImageField.h"

#include "ChartTextCap.h"
#include "IniFiles.h"

namespace sba {

TSba_ImageField::TSba_ImageField(TSba_SummaryLine* owner) : TSba_SummaryField(owner) { FieldType = sftImage; }

void TSba_ImageField::LoadFromIni(const TCustomIniFile& ini, const std::string& s) {
    TSba_SummaryField::LoadFromIni(ini, s);
    TChartTextCap text(ini.FileName());
    ImageLocation = text.Read(ini, s, "ImageLocation", "");
    // Width and height stay text and go into the page as written, so "50%" works as well as "120".
    ImageHight = text.Read(ini, s, "ImageHight", "");
    ImageWidth = text.Read(ini, s, "ImageWidth", "");
}

void TSba_ImageField::SaveToIni(TCustomIniFile& ini, const std::string& s) {
    TSba_SummaryField::SaveToIni(ini, s);
    ini.WriteString(s, "ImageLocation", ImageLocation);
    ini.WriteString(s, "ImageHight", ImageHight);
    ini.WriteString(s, "ImageWidth", ImageWidth);
}

std::string TSba_ImageField::GetHTML(bool, const std::string&) {
    std::string html = "        <td";
    if (HasTdClass()) {
        // Three cases: a real class is written, "NA" writes neither class nor width, and no class
        // at all falls back to the width.
        if (TdClass != kNoClass) html += Attribute("class", TdClass);
    } else if (!fwidth.empty()) {
        html += Attribute("width", fwidth);
    }
    html += "><img" + Attribute("src", ImageLocation) + Attribute("alt", alt);
    if (HasImgClass()) {
        if (ImgClass != kNoClass) html += Attribute("class", ImgClass);
    } else {
        if (!ImageWidth.empty()) html += Attribute("WIDTH", ImageWidth);
        if (!ImageHight.empty()) html += Attribute("HEIGHT", ImageHight);
    }
    return html + "></td>";
}

}  // namespace sba
