#pragma once
// The image field (FieldType 4): an image cell; the summary page copies its file beside the page.
#include "SbaSummaryField.h"

namespace sba {

// The class text that asks for no class attribute (and, on the image, no size either).
inline constexpr char kNoClass[] = "NA";

class TSba_ImageField : public TSba_SummaryField {
public:
    explicit TSba_ImageField(TSba_SummaryLine* owner);
    void LoadFromIni(const TCustomIniFile& ini, const std::string& section) override;
    void SaveToIni(TCustomIniFile& ini, const std::string& section) override;
    bool Calculate() override { return false; }
    std::string GetHTML(bool inReport, const std::string& dir) override;
    bool GetValues(TStringList&) override { return false; }
    void SetImageFile(const std::string& name) override { ImageLocation = name; }
    std::string GetImageFile() const override { return ImageLocation; }

    std::string ImageLocation;
    std::string ImageHight;
    std::string ImageWidth;
};

}  // namespace sba
