#pragma once
// The data object of the J2EE/.NET items of the measurement tree: transactions, URL requests and
// the methods called below them. A method knows its layer, class and method names and the id of
// its SQL logical name; every item carries the statistics a tree configuration gives it.
//
// IJ2EEMsrData and ISARMMsrData share one interface id: ask IsSARMData first, or use
// AsJ2EEMsrData / AsSARMMsrData, which do.
#include <cstdint>
#include <string>

#include "ComObject.h"
#include "ComPtr.h"
#include "MsrInfo.h"
#include "MsrStatistics.h"

namespace sba {

// The interface id of both data families' own interfaces.
constexpr IID IID_DiagnosticsMsrData = MakeGUID("{6E0D3B52-8A41-4F07-9C2E-5B1F7D2A9E34}");

struct IJ2EEMsrData : IMsrData {
    static constexpr IID InterfaceID = IID_DiagnosticsMsrData;
    using InterfaceBase = IMsrData;

    virtual uint8_t GetKind() = 0;
    virtual std::string GetLayerName() = 0;
    virtual void SetLayerName(const std::string& name) = 0;
    virtual std::string GetClassName() = 0;
    // Also sets the short class name: the part after the last ".".
    virtual void SetClassName(const std::string& name) = 0;
    virtual std::string GetShortClassName() = 0;
    virtual std::string GetMethodName() = 0;
    virtual void SetMethodName(const std::string& name) = 0;
    // Value 1 of the id's entry in the SQL logical-name map; "" without id, map or entry.
    virtual std::string GetSQLText() = 0;
    virtual TMsrStatistics GetStatistics() = 0;
    virtual void SetStatistics(const TMsrStatistics& stats) = 0;

protected:
    ~IJ2EEMsrData() = default;
};

// J2EE kinds: 0 unclassified, 1 transaction, 2 URL request, 3 "Web", 4 "Ejb", 5 "Db", 6 "JNDI",
// 7 any other layer.
class TJ2EEMsrData : public TComImplements<TComObject, IJ2EEMsrData> {
public:
    explicit TJ2EEMsrData(uint8_t kind = 0) : Kind(kind) {}

    // Kind 0 and at least five fields: the names from fields 1 to 3 (through maps 1 to 3 when Maps
    // is not empty) and the SQL id from field 4, then the kind from the layer name. Otherwise only
    // SQLNameId := -1. Conversion errors of the row pass on.
    void LoadFromRecord(TAdoDataSet& recordset, const TArrayMapIdToVars& maps) override;
    TComPtr<IMsrData> Clone() override;
    bool IsSARMData() override { return false; }
    // Comma text of layer, class, short class, method and SQL text.
    std::string GetKey() override;
    // Layer kinds: "layer.class.short.method", with "(" + logical name + ")" for an SQL id of 0 or
    // more; "" for other kinds.
    std::string GetName() override;
    bool HasColumn(int32_t column) override;
    Variant GetValue(int32_t column) override;
    // Column 12 sets Worst; other columns are ignored.
    void SetValue(int32_t column, const Variant& value) override;
    std::string GetText(int32_t column) override;

    uint8_t GetKind() override { return Kind; }
    std::string GetLayerName() override { return LayerName; }
    void SetLayerName(const std::string& name) override { LayerName = name; }
    std::string GetClassName() override { return ClassName; }
    void SetClassName(const std::string& name) override;
    std::string GetShortClassName() override { return ShortClassName; }
    std::string GetMethodName() override { return MethodName; }
    void SetMethodName(const std::string& name) override { MethodName = name; }
    std::string GetSQLText() override;
    TMsrStatistics GetStatistics() override { return Statistics; }
    void SetStatistics(const TMsrStatistics& stats) override { Statistics = stats; }

    uint8_t Kind;
    std::string LayerName;
    std::string ClassName;
    std::string ShortClassName;
    std::string MethodName;
    int32_t SQLNameId = 0;
    TMsrStatistics Statistics;

private:
    // Value Index of the SQL id's entry; false without id, map or two values.
    bool SqlNameValue(size_t index, std::string& text) const;
    std::string DottedName() const { return ShortClassName + "." + MethodName; }
};

// The factories of the J2EE family: methods (kind 0 until loaded), transactions, URL requests.
TComPtr<IMsrData> CreateJ2EEMethodData();
TComPtr<IMsrData> CreateJ2EETransactionData();
TComPtr<IMsrData> CreateJ2EEUrlRequestData();

// The object's J2EE interface; nil for nil and for SARM data.
TComPtr<IJ2EEMsrData> AsJ2EEMsrData(IMsrData* data);

}  // namespace sba
