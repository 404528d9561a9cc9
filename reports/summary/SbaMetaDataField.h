#pragma once
// The session information field (FieldType 2): one fact of the session itself, chosen by RequestId:
// 0 the scenario start, 1 its end, 2 the result files, 3 the duration with the parts the session's
// time filter cuts off, 4 the period; any other value an empty text.
#include "SbaSummaryField.h"

namespace sba {

class TSba_ResultMgr;

class TSba_MetaDataField : public TSba_SummaryField {
public:
    explicit TSba_MetaDataField(TSba_SummaryLine* owner);
    ~TSba_MetaDataField() override;
    void LoadFromIni(const TCustomIniFile& ini, const std::string& section) override;
    void SaveToIni(TCustomIniFile& ini, const std::string& section) override;
    // The session of Result (nil: none).
    void PrepareValue(TSba_Result* result, TSba_ChartFactory* chartFactory) override;
    // FValue from the session; without one the fact is an empty text. False.
    bool Calculate() override;
    // The cell; the value is escaped, and no "</span>" closes its span.
    std::string GetHTML(bool inReport, const std::string& dir) override;
    bool GetValues(TStringList& values) override;
    void SetTableName(const std::string& name) override { TableName = name; }
    void SetTimeBased(bool value) override { TimeBased = value; }
    void SetRequestId(int32_t id) override { RequestId = id; }
    int32_t GetRequestId() const override { return RequestId; }

    // The duration text of a scenario of SessionEndTime seconds with the time filter given.
    static std::string DurationText(int32_t sessionEndTime, bool filterEdge, int32_t startCut, int32_t endTime);

    std::string TableName;
    std::string FValue;
    bool TimeBased = false;
    int32_t RequestId = -1;
    TSba_ResultMgr* ResultMgr = nullptr;  // not owned
};

}  // namespace sba
