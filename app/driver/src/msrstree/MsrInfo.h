#pragma once
// The interfaces through which the tree windows see measurements (IMsrInfos, IMsrInfo), the data
// object of a tree node (IMsrData), the listeners of a measurement list, the column lists
// (IMsrProps, with TMsrProps as the plain list) and the configuration of a tree window.
// These are in-process interfaces: they carry engine types, answer through return values and may
// raise, unlike the automation interfaces. A column is a 32-bit number; column 0 is the name.
#include <cstdint>
#include <string>
#include <vector>

#include "ComObject.h"
#include "ComPtr.h"
#include "ComTypes.h"
#include "StringList.h"
#include "Unknown.h"
#include "Variant.h"

namespace sba {

class TAdoDataSet;
class TMapIdToVars;
class TTreeProps;

// The id maps that data objects look names up in; borrowed, passed through unchanged.
using TArrayMapIdToVars = std::vector<TMapIdToVars*>;

// A list of (item, name) pairs; the column lists pair column numbers with captions.
struct IMsrProps : IUnknown {
    static constexpr IID InterfaceID = MakeGUID("{3B5BE914-7145-4B9B-B6A3-2B22C193D917}");
    using InterfaceBase = IUnknown;

    virtual int32_t GetCount() = 0;
    virtual void Add(intptr_t item, const std::string& name) = 0;
    virtual void Delete(int32_t index) = 0;
    virtual void Clear() = 0;
    virtual intptr_t GetItem(int32_t index) = 0;
    virtual std::string GetName(int32_t index) = 0;
    virtual void SetName(int32_t index, const std::string& name) = 0;
    // The first index whose item equals Item, -1 when none.
    virtual int32_t IndexOf(intptr_t item) = 0;

protected:
    ~IMsrProps() = default;
};

// The data object of one tree node, made by a registered factory.
struct IMsrData : IUnknown {
    static constexpr IID InterfaceID = MakeGUID("{425EE54F-6856-4752-A2A1-EB8838E22FD7}");
    using InterfaceBase = IUnknown;

    // Reads the item's row of its kind's map table (the record set's current row).
    virtual void LoadFromRecord(TAdoDataSet& recordset, const TArrayMapIdToVars& maps) = 0;
    virtual TComPtr<IMsrData> Clone() = 0;
    virtual bool IsSARMData() = 0;
    virtual std::string GetKey() = 0;
    virtual std::string GetName() = 0;
    virtual bool HasColumn(int32_t column) = 0;
    virtual Variant GetValue(int32_t column) = 0;
    virtual void SetValue(int32_t column, const Variant& value) = 0;
    virtual std::string GetText(int32_t column) = 0;

protected:
    ~IMsrData() = default;
};

// One measurement of a list or tree.
struct IMsrInfo : IUnknown {
    static constexpr IID InterfaceID = MakeGUID("{82C4EFB2-293C-4B05-B207-46C1EEDB1319}");
    using InterfaceBase = IUnknown;

    virtual Variant GetValue(int32_t column) = 0;
    virtual void SetValue(int32_t column, const Variant& value) = 0;
    virtual std::string GetText(int32_t column) = 0;
    virtual TComPtr<IMsrInfo> GetParent() = 0;
    virtual int32_t GetChildCount() = 0;
    virtual TComPtr<IMsrInfo> GetChild(int32_t index) = 0;
    virtual int32_t GetIndex() = 0;
    virtual TComPtr<IMsrData> GetData() = 0;
    virtual int32_t GetTag() = 0;
    virtual void SetTag(int32_t tag) = 0;
    virtual int32_t GetSubId() = 0;

protected:
    ~IMsrInfo() = default;
};

// Told when a top-level measurement of a list comes or goes.
struct IMsrInfosNotify : IUnknown {
    static constexpr IID InterfaceID = MakeGUID("{381BD03C-3DD0-4DBE-BA09-48726451AEAA}");
    using InterfaceBase = IUnknown;

    virtual void ItemAdded(IMsrInfo* info) = 0;
    virtual void ItemRemoved(IMsrInfo* info) = 0;

protected:
    ~IMsrInfosNotify() = default;
};

// A list (or tree) of measurements with its listeners and selection.
struct IMsrInfos : IUnknown {
    static constexpr IID InterfaceID = MakeGUID("{31934A66-954C-48A7-AB06-10EB72E1EF3C}");
    using InterfaceBase = IUnknown;

    virtual int32_t GetCount() = 0;
    virtual TComPtr<IMsrInfo> GetItem(int32_t index) = 0;
    virtual void AddNotify(IMsrInfosNotify* listener) = 0;
    virtual void RemoveNotify(IMsrInfosNotify* listener) = 0;
    virtual int32_t GetSelCount() = 0;
    virtual TComPtr<IMsrInfo> GetSel(int32_t index) = 0;
    virtual bool IsTree() = 0;
    virtual void SetIsTree(bool isTree) = 0;
    virtual TComPtr<IMsrInfo> FindById(int32_t id) = 0;
    // Four further operations whose meaning belongs to the lists of the tree windows.
    virtual bool GetOption1() = 0;
    virtual bool GetOption2() = 0;
    virtual TComPtr<IUnknown> GetExtension1() = 0;
    virtual TComPtr<IUnknown> GetExtension2() = 0;

protected:
    ~IMsrInfos() = default;
};

// The configuration behind one tree window.
struct IMsrInfosCfg : IUnknown {
    static constexpr IID InterfaceID = MakeGUID("{A8E4F564-11A3-45B7-A416-9A447E432E04}");
    using InterfaceBase = IUnknown;

    // Rebuilds the tree from the chart data and the tree settings.
    virtual void Refresh() = 0;
    virtual TComPtr<IMsrInfosCfg> Clone() = 0;
    virtual TComPtr<IMsrInfos> GetMsrInfos() = 0;
    // Borrowed.
    virtual TTreeProps* GetTreeProps() = 0;
    // Copies Props, then refreshes.
    virtual void SetTreeProps(TTreeProps* props) = 0;
    virtual TComPtr<IMsrProps> GetDefaultColumns() = 0;
    virtual TComPtr<IMsrProps> GetAllColumns() = 0;

protected:
    ~IMsrInfosCfg() = default;
};

// The plain list of (item, name) pairs; an index outside the list raises EStringListError.
class TMsrProps : public TComImplements<TComObject, IMsrProps> {
public:
    int32_t GetCount() override { return static_cast<int32_t>(items_.size()); }
    void Add(intptr_t item, const std::string& name) override;
    void Delete(int32_t index) override;
    void Clear() override;
    intptr_t GetItem(int32_t index) override;
    std::string GetName(int32_t index) override;
    void SetName(int32_t index, const std::string& name) override;
    int32_t IndexOf(intptr_t item) override;

private:
    void CheckIndex(int32_t index) const;
    std::vector<intptr_t> items_;
    TStringList names_;
};

}  // namespace sba
