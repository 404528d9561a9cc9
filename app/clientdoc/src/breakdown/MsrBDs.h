#pragma once
// The measurement-breakdown definitions of "MsrBDs.mdb": template groups and graphs, UI items with
// their icons, and the breakdown definitions that link them, each kind in an id map that owns its
// objects; links between objects never own. TMsrBDADO reads the six tables once into the maps and
// the icons into an image list.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ImgList.h"
#include "OrderedMaps.h"
#include "StringList.h"

namespace sba {

class TAdoConnection;

class TMsrBDsBase {
public:
    TMsrBDsBase() = default;
    virtual ~TMsrBDsBase() = default;
    TMsrBDsBase(const TMsrBDsBase&) = delete;
    TMsrBDsBase& operator=(const TMsrBDsBase&) = delete;
    int32_t Id = -1;
};

// Id to object of kind T (a TMsrBDsBase); the map owns its objects.
template <class T>
class TIdToMsrBDsBase : public TMapIndToData<std::unique_ptr<T>> {
public:
    // The object of Id, made and inserted when there is none.
    T* FindOrAdd(int32_t id) { return TMapIndToData<std::unique_ptr<T>>::Find(id, true)->get(); }
    // Nil when absent.
    T* Find(int32_t id) const {
        const std::unique_ptr<T>* item = TMapIndToData<std::unique_ptr<T>>::Find(id);
        return item ? item->get() : nullptr;
    }
    T* GetAt(const TBucketPos& position) const { return this->ItemAtPos(position).get(); }

protected:
    const int32_t& GetKey(const std::unique_ptr<T>& item) const override { return item->Id; }
    std::unique_ptr<T> CreateItem(const int32_t& key) override {
        auto item = std::make_unique<T>();
        item->Id = key;
        return item;
    }
};

class TTemplateGraph : public TMsrBDsBase {
public:
    std::string Name;  // a graph template's name
};

class TTemplateGroup : public TMsrBDsBase {
public:
    // Slots, empty ones included.
    int32_t Count() const { return static_cast<int32_t>(Graphs.size()); }
    // EListError outside the slots; nil for an empty slot.
    TTemplateGraph* GetItem(int32_t index) const;
    // Nothing when Graph is held already; otherwise empty slots up to Position, then Graph at
    // Position (later slots move up).
    void InsertAt(int32_t position, TTemplateGraph* graph);
    // The first slot whose graph is named Name (with case); -1 when none.
    int32_t IndexOfGraph(const std::string& name) const;

    std::vector<TTemplateGraph*> Graphs;  // not owned
    std::string Name;
};

class TUIItem : public TMsrBDsBase {
public:
    std::string Caption;
    std::string Category;
    int32_t ImageIndex = -1;  // into the reader's Images
};

class TMsrBD : public TMsrBDsBase {
public:
    TUIItem* UIItem1 = nullptr;
    TUIItem* UIItem2 = nullptr;
    std::string KeyDimension;
    TStringList KeyValues;  // empty: every key value
    TTemplateGroup* SourceGroup = nullptr;
    std::string ValueDimension;
    std::string BreakdownDimension;
    TTemplateGroup* TargetGroup = nullptr;
    TMsrBD* Parent = nullptr;
    bool Enabled = false;
    std::string Name;
};

class TMsrBDADO {
public:
    TMsrBDADO();
    ~TMsrBDADO();
    TMsrBDADO(const TMsrBDADO&) = delete;
    TMsrBDADO& operator=(const TMsrBDADO&) = delete;

    void SetConnection(TAdoConnection* connection) { Connection = connection; }
    // Reads "TempalteGroups", "TemplateGraphs", "TemplateGroupGraphs", "Images", "UIItem" and
    // "MsrBD" in that order, fields by position. A table that cannot be read raises out of Load, as
    // does a Null id, position or text (EConvertError; Null texts of "MsrBD" read as empty); what
    // was read before stays. A link position outside 0..10000 skips its row with a trace-log line;
    // a missing or unreadable icon leaves its items without an image.
    void Load();

    TAdoConnection* Connection = nullptr;  // not owned
    TIdToMsrBDsBase<TTemplateGroup> TemplateGroups;
    TIdToMsrBDsBase<TMsrBD> MsrBDs;
    TIdToMsrBDsBase<TTemplateGraph> TemplateGraphs;
    TIdToMsrBDsBase<TUIItem> UIItems;
    TImageList Images;

private:
    void LoadGroups();
    void LoadGraphs();
    void LoadGroupGraphs();
    void LoadImages(TStringList& imageIndexes);
    void LoadUIItems(const TStringList& imageIndexes);
    void LoadDefinitions();
};

}  // namespace sba
