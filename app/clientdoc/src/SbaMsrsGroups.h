#pragma once
// The measurement groups of the breakdown features: which fact table and dimensions make up a
// group, which graph templates go with it and how a measurement tree is built from groups. The
// components live on the breakdown data module (CreateShippedMsrsGroups) and never change
// afterwards. References to other components (a tree's action, its template group and its
// groups) are cleared when the component they name is freed.
#include <cstdint>
#include <memory>
#include <string>

#include "ActnList.h"
#include "Classes.h"
#include "Collections.h"
#include "StringList.h"

namespace sba {

// One dimension of a measurement group, by its display name.
class TSba_MsrProp : public TCollectionItem {
public:
    // From another measurement property: DimensionUIName. Other sources: EConvertError.
    void Assign(const TPersistent& source) override;

    std::string DimensionUIName;
};

class TSba_MsrProps : public TOwnedCollection {
public:
    explicit TSba_MsrProps(TObject* owner) : TOwnedCollection(owner) {}
    TSba_MsrProp* Add() { return static_cast<TSba_MsrProp*>(TCollection::Add()); }
    TSba_MsrProp* GetItem(int i) const { return static_cast<TSba_MsrProp*>(Items(i)); }

protected:
    std::unique_ptr<TCollectionItem> NewItem() const override { return std::make_unique<TSba_MsrProp>(); }
};

class TSba_MsrsGroup : public TComponent {
public:
    explicit TSba_MsrsGroup(TComponent* AOwner = nullptr) : TComponent(AOwner), MsrProps(this) {}
    std::string ClassName() const override { return "TSba_MsrsGroup"; }

    int32_t Id = 0;
    std::string FactTableName;
    TSba_MsrProps MsrProps;
    TStringList EventTypes;
    std::string DefaultChartTemplateName;
    std::string DefaultTreeTempalteName;  // the stored property's name
};

// A measurement group in a tree build's list.
class TSba_MsrsGroupCollectionItem : public TCollectionItem {
public:
    // From another such item: the MsrGroup reference. Other sources: EConvertError.
    void Assign(const TPersistent& source) override;

    TSba_MsrsGroup* MsrGroup() const { return msrGroup_; }
    // Also asks the component that holds the collection to hear when the group goes.
    void SetMsrGroup(TSba_MsrsGroup* group);

private:
    friend class TSba_MsrsGroupCollection;
    TSba_MsrsGroup* msrGroup_ = nullptr;
};

class TSba_MsrsGroupCollection : public TOwnedCollection {
public:
    // Owner: the component whose Notification calls GroupRemoved (or nullptr).
    explicit TSba_MsrsGroupCollection(TComponent* owner) : TOwnedCollection(owner), holder_(owner) {}
    TSba_MsrsGroupCollectionItem* Add() { return static_cast<TSba_MsrsGroupCollectionItem*>(TCollection::Add()); }
    TSba_MsrsGroupCollectionItem* GetItem(int i) const { return static_cast<TSba_MsrsGroupCollectionItem*>(Items(i)); }
    TComponent* Holder() const { return holder_; }
    // Clears every item that refers to Group.
    void GroupRemoved(const TComponent* group);

protected:
    std::unique_ptr<TCollectionItem> NewItem() const override {
        return std::make_unique<TSba_MsrsGroupCollectionItem>();
    }

private:
    TComponent* holder_;
};

class TSba_GroupOfTemplates : public TComponent {
public:
    explicit TSba_GroupOfTemplates(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
    std::string ClassName() const override { return "TSba_GroupOfTemplates"; }
    // From another template group: TemplateNames.
    void Assign(const TSba_GroupOfTemplates& source) { TemplateNames.Assign(source.TemplateNames); }

    TStringList TemplateNames;
};

class TSba_MsrsTreeBuild : public TComponent {
public:
    explicit TSba_MsrsTreeBuild(TComponent* AOwner = nullptr) : TComponent(AOwner), MsrsGroups(this) {}
    std::string ClassName() const override { return "TSba_MsrsTreeBuild"; }

    TAction* Action() const { return action_; }
    void SetAction(TAction* action);
    TSba_GroupOfTemplates* ForTemplates() const { return forTemplates_; }
    void SetForTemplates(TSba_GroupOfTemplates* group);

    TSba_MsrsGroupCollection MsrsGroups;
    std::string TrxDimName;
    std::string ServerDimName;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    TAction* action_ = nullptr;
    TSba_GroupOfTemplates* forTemplates_ = nullptr;
};

}  // namespace sba
