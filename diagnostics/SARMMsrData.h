#pragma once
// The data object of the SARM items of the measurement tree: transactions, requests and the areas
// and sub-areas of the application server, with the statistics a tree configuration gives them.
// It answers the interface id it shares with IJ2EEMsrData (see J2EEMsrData.h) with ISARMMsrData.
#include <cstdint>
#include <string>

#include "ComObject.h"
#include "ComPtr.h"
#include "J2EEMsrData.h"
#include "MsrInfo.h"
#include "MsrStatistics.h"

namespace sba {

struct ISARMMsrData : IMsrData {
    static constexpr IID InterfaceID = IID_DiagnosticsMsrData;
    using InterfaceBase = IMsrData;

    virtual uint8_t GetKind() = 0;
    virtual std::string GetLayerName() = 0;
    virtual std::string GetRowText3() = 0;
    virtual std::string GetAreaName() = 0;
    virtual std::string GetRowText5() = 0;
    virtual std::string GetSubAreaName() = 0;
    virtual void SetLayerName(const std::string& name) = 0;
    virtual void SetRowText3(const std::string& text) = 0;
    virtual void SetAreaName(const std::string& name) = 0;
    virtual void SetRowText5(const std::string& text) = 0;
    virtual void SetSubAreaName(const std::string& name) = 0;
    virtual TMsrStatistics GetStatistics() = 0;
    virtual void SetStatistics(const TMsrStatistics& stats) = 0;

protected:
    ~ISARMMsrData() = default;
};

// SARM kinds: 0 unclassified, 1 transaction, 2 request, 3 "Database", 4 "SarmIO",
// 5 "SiebelServer", 6 "WebServer", 7 "Infra".
class TSARMMsrData : public TComImplements<TComObject, ISARMMsrData> {
public:
    explicit TSARMMsrData(uint8_t kind = 0) : Kind(kind) {}

    // Kind 0 and at least six fields: fields 1 to 5 by position, then the kind from the layer name
    // (unchanged when no layer matches). Otherwise nothing changes.
    void LoadFromRecord(TAdoDataSet& recordset, const TArrayMapIdToVars& maps) override;
    TComPtr<IMsrData> Clone() override;
    bool IsSARMData() override { return true; }
    // Comma text of layer, area and sub-area.
    std::string GetKey() override;
    // Layer kinds: "layer.area.sub-area"; "" for other kinds.
    std::string GetName() override;
    bool HasColumn(int32_t column) override;
    Variant GetValue(int32_t column) override;
    void SetValue(int32_t column, const Variant& value) override;
    std::string GetText(int32_t column) override;

    uint8_t GetKind() override { return Kind; }
    std::string GetLayerName() override { return LayerName; }
    std::string GetRowText3() override { return RowText3; }
    std::string GetAreaName() override { return AreaName; }
    std::string GetRowText5() override { return RowText5; }
    std::string GetSubAreaName() override { return SubAreaName; }
    void SetLayerName(const std::string& name) override { LayerName = name; }
    void SetRowText3(const std::string& text) override { RowText3 = text; }
    void SetAreaName(const std::string& name) override { AreaName = name; }
    void SetRowText5(const std::string& text) override { RowText5 = text; }
    void SetSubAreaName(const std::string& name) override { SubAreaName = name; }
    TMsrStatistics GetStatistics() override { return Statistics; }
    void SetStatistics(const TMsrStatistics& stats) override { Statistics = stats; }

    uint8_t Kind;
    std::string LayerName;
    std::string AreaName;
    std::string RowText3;
    std::string SubAreaName;
    std::string RowText5;
    TMsrStatistics Statistics;

private:
    std::string DottedName() const { return AreaName + "." + SubAreaName; }
};

// The factories of the SARM family: areas (kind 0 until loaded), transactions, requests.
TComPtr<IMsrData> CreateSARMAreaData();
TComPtr<IMsrData> CreateSARMTransactionData();
TComPtr<IMsrData> CreateSARMRequestData();

// The object's SARM interface; nil for nil and for J2EE data.
TComPtr<ISARMMsrData> AsSARMMsrData(IMsrData* data);

}  // namespace sba
