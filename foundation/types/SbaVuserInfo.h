#pragma once
// What the loaders keep for every virtual user met in a result, and the index from (group, vuser id)
// to it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SBTypes.h"

namespace sba {

class TVUserTransMap;
class TSba_PointGranularity;

class TSba_VuserInfo {
public:
    TSba_VuserInfo();
    virtual ~TSba_VuserInfo();
    TSba_VuserInfo(const TSba_VuserInfo&) = delete;
    TSba_VuserInfo& operator=(const TSba_VuserInfo&) = delete;

    // Creates the transaction map on the first call only.
    void CreateTransMap();
    // "Host:" + Host + ", Group:" + Group + ", Script:" + Script + ", ID:" + Id.
    std::string GetDescription() const;
    void SetStatus(uint16_t status);

    // The point granularities of the current-generation loader; the base has none.
    virtual void CreatePointGranularities(const std::vector<GranularityConfigRec>& configs);
    virtual TSba_PointGranularity* GetPointGranularity(const std::string& name);

    bool IsStatus3 = false;
    uint16_t Status = 0;
    std::unique_ptr<TVUserTransMap> TransMap;
    bool TransMapCreated = false;
    std::string Group;
    std::string Host;
    std::string Script;
    int32_t Id = 0;

    // State kept by the loaders while they read the user's events.
    int32_t CurState = 0;
    std::string Location;
    int32_t HostId = -1;
    int32_t GroupId = -1;
    int32_t VuserIdId = -1;
    int32_t ScriptId = -1;
    int32_t StateOpen = 0;
};

// The users of one group: vuser id -> stored value (-1 none).
class TSba_VuserLocation {
public:
    explicit TSba_VuserLocation(std::string group);
    virtual ~TSba_VuserLocation() = default;

    static constexpr int32_t InitialCapacity = 200;

    std::vector<int32_t> Indexes;
    int32_t Capacity = InitialCapacity;
    std::string Group;
};

class TSba_VuserInfoAccess {
public:
    TSba_VuserInfoAccess() = default;
    virtual ~TSba_VuserInfoAccess() = default;

    // Vuser ids at or above this are refused: they come from damaged raw files.
    static constexpr int32_t MaxVuserId = 1000000;

    // Stores Value for (Group, VuserId), the group found by exact name or appended. Negative ids and
    // ids of MaxVuserId or more are not stored (the latter with a warning in the settings log);
    // false then.
    bool SetIndex(const std::string& group, int32_t vuserId, int32_t value);
    // The stored value, or -1 for a group not held or an id outside the array.
    int32_t GetIndex(const std::string& group, int32_t vuserId) const;
    int32_t GroupCount() const { return static_cast<int32_t>(Groups.size()); }
    // The vuser ids known in any group as runs: "1-3#5#7-8"; empty without groups.
    void GetVuserIdRanges(std::string& text) const;

    std::vector<std::unique_ptr<TSba_VuserLocation>> Groups;

private:
    const TSba_VuserLocation* FindGroup(const std::string& group) const;
};

}  // namespace sba
