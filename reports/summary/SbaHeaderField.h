#pragma once
// The header field (FieldType 3): a caption in a data or header cell, with non-breaking spaces
// before and after it. Computes nothing.
#include "SbaSummaryField.h"

namespace sba {

inline constexpr char kScenarioNameHeaderId[] = "SbaScenarioName";

class TSba_HeaderField : public TSba_SummaryField {
public:
    explicit TSba_HeaderField(TSba_SummaryLine* owner);
    // In result mode 2 a header with Id "SbaScenarioName" reads every "Scenario" of its caption
    // (any case) as "Step".
    void LoadFromIni(const TCustomIniFile& ini, const std::string& section) override;
    void SaveToIni(TCustomIniFile& ini, const std::string& section) override;
    bool Calculate() override { return false; }
    // Without TdClass an empty align becomes "left" and stays so.
    std::string GetHTML(bool inReport, const std::string& dir) override;
    bool GetValues(TStringList& values) override;

    int32_t SpacesBefore = 0;  // -1: SpacesCount
    int32_t SpacesAfter = 0;
};

}  // namespace sba
