#pragma once
// The adapters that show a measurement tree through the list interfaces: TMsrInfosForMsrsTree owns
// a tree and reports its top-level items to listeners when the tree is replaced;
// TMsrInfoForMsrTreeItem is the one wrapper of a tree item.
#include <cstdint>
#include <memory>
#include <vector>

#include "ComObject.h"
#include "ComPtr.h"
#include "MsrInfo.h"

namespace sba {

class TMsrTreeItem;
class TMsrsTree;

// Reads its item directly. Once the item is freed the wrapper answers empty values and nil.
class TMsrInfoForMsrTreeItem : public TComImplements<TComObject, IMsrInfo> {
public:
    explicit TMsrInfoForMsrTreeItem(TMsrTreeItem* item) : item_(item) {}

    // Without a data object answering the column: column 0 the name, with " (Client)" for type
    // "Transaction" and " (Server)" for "J2EE Transaction"; column 12 false; any other empty.
    Variant GetValue(int32_t column) override;
    void SetValue(int32_t column, const Variant& value) override;
    // As GetValue; column 13 the third field text of a URL request with more than two fields.
    std::string GetText(int32_t column) override;
    // The parent's wrapper (the root's for a top-level item); nil without parent.
    TComPtr<IMsrInfo> GetParent() override;
    int32_t GetChildCount() override;
    TComPtr<IMsrInfo> GetChild(int32_t index) override;  // nil outside the children
    int32_t GetIndex() override;
    TComPtr<IMsrData> GetData() override;
    int32_t GetTag() override { return tag_; }
    void SetTag(int32_t tag) override { tag_ = tag; }
    int32_t GetSubId() override;

    TMsrTreeItem* Item() const { return item_; }
    // Called by the item as it is freed.
    void DetachItem() { item_ = nullptr; }

private:
    bool DataAnswers(int32_t column) const;
    TMsrTreeItem* item_;
    int32_t tag_ = 0;
};

class TMsrInfosForMsrsTree : public TComImplements<TComObject, IMsrInfos> {
public:
    TMsrInfosForMsrsTree() = default;
    ~TMsrInfosForMsrsTree() override;

    int32_t GetCount() override;
    TComPtr<IMsrInfo> GetItem(int32_t index) override;  // nil outside the top-level items
    // Appends (a listener may be added twice); nil is ignored.
    void AddNotify(IMsrInfosNotify* listener) override;
    // Removes the first occurrence; nothing when absent.
    void RemoveNotify(IMsrInfosNotify* listener) override;
    int32_t GetSelCount() override { return static_cast<int32_t>(selection_.size()); }
    TComPtr<IMsrInfo> GetSel(int32_t index) override;
    bool IsTree() override { return true; }
    // Raises for false.
    void SetIsTree(bool isTree) override;
    // The wrapper of the item registered under Id (the root under -1); nil when none.
    TComPtr<IMsrInfo> FindById(int32_t id) override;
    bool GetOption1() override { return false; }
    bool GetOption2() override { return false; }
    TComPtr<IUnknown> GetExtension1() override { return nullptr; }
    TComPtr<IUnknown> GetExtension2() override { return nullptr; }

    TMsrsTree* GetTree() const { return tree_.get(); }
    // Takes Tree over (unless it is the current one, which changes nothing): the listeners hear
    // ItemRemoved for the old top-level items that have wrappers, last first; the old tree is
    // freed; then they hear ItemAdded for every new top-level item, first first.
    void SetTree(TMsrsTree* tree);

private:
    std::unique_ptr<TMsrsTree> tree_;
    std::vector<TComPtr<IUnknown>> selection_;  // never filled by this class
    std::vector<TComPtr<IMsrInfosNotify>> listeners_;
};

}  // namespace sba
