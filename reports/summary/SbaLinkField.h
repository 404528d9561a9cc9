#pragma once
// The link field (FieldType 5): a link cell, typically to a graph page of the HTML report; the
// target "NotCreated" stands for a page that was not made and writes the text without a link.
#include "SbaSummaryField.h"

namespace sba {

inline constexpr char kNotCreatedLink[] = "NotCreated";

class TSba_LinkField : public TSba_SummaryField {
public:
    explicit TSba_LinkField(TSba_SummaryLine* owner);
    void LoadFromIni(const TCustomIniFile& ini, const std::string& section) override;
    void SaveToIni(TCustomIniFile& ini, const std::string& section) override;
    bool Calculate() override { return false; }
    std::string GetHTML(bool inReport, const std::string& dir) override;
    // False for a graph link and for an anchor ("#..."); otherwise (FieldName).
    bool GetValues(TStringList& values) override;
    void SetLink(const std::string& link) override { Url = link; }
    std::string GetLink() const override { return Url; }
    bool IsGraphLink() const override { return DepOnGraphExist; }

    std::string Url;
    std::string DefFontClass = "Verbl8";
    bool DepOnGraphExist = false;
};

}  // namespace sba
