#pragma once
// TSba_ScenarioDoc: which scripts ran in which Vuser groups of which results, read from the
// session's analysis database, as a tree of TScenarioItem (results, their groups, the groups'
// scripts by default) with each script's type, path and run-time settings file. The Scripts and
// RunTimeSettings processors build one per call. Database errors pass on.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sba {

class TSba_ResultMgr;

enum : uint8_t { kScenarioRoot = 0, kScenarioResult = 1, kScenarioGroup = 2, kScenarioScript = 3 };

class TScenarioItem {
public:
    explicit TScenarioItem(TScenarioItem* parent = nullptr) : FParent(parent) {}
    TScenarioItem* AddChild();
    TScenarioItem* GetChild(int32_t i) const { return FItems.at(static_cast<size_t>(i)).get(); }
    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    // The first child of that id and kind, or a new one (Added true).
    TScenarioItem* FindOrAdd(int32_t id, uint8_t kind, bool& added);

    std::vector<std::unique_ptr<TScenarioItem>> FItems;
    TScenarioItem* FParent;
    uint8_t FKind = kScenarioRoot;
    int32_t FId = 0;
    std::string FName;
    std::string FScriptType;
    std::string FRtsFileName;
    std::string FPathToScript;
    std::string FScriptName;
};

class TSba_ScenarioDoc {
public:
    explicit TSba_ScenarioDoc(TSba_ResultMgr& resultMgr) : resultMgr_(resultMgr) {}
    // An empty list stands for result, group, script.
    TScenarioItem& Build(const std::vector<uint8_t>& levels = {});
    // The run-time settings file's folder mapped through the session's directories collection,
    // followed by its own file name (the callers add ".cfg" and ".usp").
    std::string GetRtsFilePath(const TScenarioItem& item) const;

private:
    TSba_ResultMgr& resultMgr_;
    std::unique_ptr<TScenarioItem> root_;
};

// The script items of the tree, depth first, each item before its children.
void CollectScripts(const TScenarioItem& item, std::vector<const TScenarioItem*>& scripts);

}  // namespace sba
