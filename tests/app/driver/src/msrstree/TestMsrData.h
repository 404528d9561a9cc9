#pragma once
// A data object for the tree tests: it records its loads and answers the columns it was told to.
#include <set>
#include <string>
#include <vector>

#include "AdoDataSet.h"
#include "ComObject.h"
#include "MsrDataRegistry.h"
#include "MsrInfo.h"

namespace sba::test {

class TTestMsrData : public TComImplements<TComObject, IMsrData> {
public:
    explicit TTestMsrData(std::string tag = "", std::set<int32_t> columns = {})
        : Tag(std::move(tag)), Columns(std::move(columns)) {}

    void LoadFromRecord(TAdoDataSet& recordset, const TArrayMapIdToVars& maps) override {
        Loads.push_back(recordset.Fields(0).AsInteger());
        MapsSeen = maps.size();
    }
    TComPtr<IMsrData> Clone() override { return TComPtr<IMsrData>(NewComObject<TTestMsrData>(Tag, Columns).Get()); }
    bool IsSARMData() override { return false; }
    std::string GetKey() override { return "key:" + Tag; }
    std::string GetName() override { return "name:" + Tag; }
    bool HasColumn(int32_t column) override { return Columns.count(column) > 0; }
    Variant GetValue(int32_t column) override { return Variant("value:" + Tag + ":" + std::to_string(column)); }
    void SetValue(int32_t column, const Variant& value) override { Set.push_back({column, value.AsString()}); }
    std::string GetText(int32_t column) override { return "text:" + Tag + ":" + std::to_string(column); }

    std::string Tag;
    std::set<int32_t> Columns;
    std::vector<int32_t> Loads;  // the node id of each load
    size_t MapsSeen = 0;
    std::vector<std::pair<int32_t, std::string>> Set;
};

// Registrations made for one test and taken back at its end.
class TScopedRegistrations {
public:
    TScopedRegistrations() : saved_(MsrDataRegistry->Entries) { MsrDataRegistry->Entries.clear(); }
    ~TScopedRegistrations() { MsrDataRegistry->Entries = saved_; }
    TScopedRegistrations(const TScopedRegistrations&) = delete;
    TScopedRegistrations& operator=(const TScopedRegistrations&) = delete;

    // Registers a factory of data objects tagged Tag; every object made is kept in Made.
    void Add(uint8_t kind, const std::string& typeName, const std::string& tag, std::set<int32_t> columns = {}) {
        MsrDataRegistry->Register(kind, typeName, [this, tag, columns] {
            TComPtr<TTestMsrData> data = NewComObject<TTestMsrData>(tag, columns);
            Made.push_back(data);
            return TComPtr<IMsrData>(data.Get());
        });
    }

    std::vector<TComPtr<TTestMsrData>> Made;

private:
    TRegisteredCreateMsrDataRecs saved_;
};

}  // namespace sba::test
