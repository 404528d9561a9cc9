/*
 * Keeps the per-user records of a load and maps a group name and vuser id to a stored number. Each
 * group owns an array indexed by vuser id, in which -1 marks a free slot. SetIndex creates groups
 * and grows arrays on demand, GetIndex reads them without changing anything, and GetVuserIdRanges
 * merges the ids of all groups into one text.
 */
#include "SbaVuserInfo.h"

#include <algorithm>

#include "IdRanges.h"
#include "SettingsLog.h"
#include "SysUtils.h"
#include "VUserTransMap.h"

namespace sba {

namespace {

void VuserIdRefused(const std::string& group, int32_t vuserId) {
    WriteLogLine("Vuser ID " + IntToStr(vuserId) + " of group " + group + " ignored: vuser IDs must be below " +
                     IntToStr(TSba_VuserInfoAccess::MaxVuserId),
                 llWarning);
}

}  // namespace

TSba_VuserInfo::TSba_VuserInfo() = default;

// Defined here because the header only forward-declares TVUserTransMap, and unique_ptr needs the
// complete type to delete it.
TSba_VuserInfo::~TSba_VuserInfo() = default;

void TSba_VuserInfo::CreateTransMap() {
    // The flag decides, not the pointer: a map released elsewhere is not made again while the flag
    // stays true.
    if (TransMapCreated) return;
    TransMap = std::make_unique<TVUserTransMap>();
    TransMapCreated = true;
}

std::string TSba_VuserInfo::GetDescription() const {
    return "Host:" + Host + ", Group:" + Group + ", Script:" + Script + ", ID:" + IntToStr(Id);
}

// Keeps IsStatus3 in step with Status; writing the Status field directly would leave the flag
// stale.
void TSba_VuserInfo::SetStatus(uint16_t status) {
    Status = status;
    IsStatus3 = status == 3;
}

void TSba_VuserInfo::CreatePointGranularities(const std::vector<GranularityConfigRec>&) {}

TSba_PointGranularity* TSba_VuserInfo::GetPointGranularity(const std::string&) { return nullptr; }

TSba_VuserLocation::TSba_VuserLocation(std::string group)
    : Indexes(static_cast<size_t>(InitialCapacity), -1), Group(std::move(group)) {}

const TSba_VuserLocation* TSba_VuserInfoAccess::FindGroup(const std::string& group) const {
    for (const auto& g : Groups)
        if (g->Group == group) return g.get();
    return nullptr;
}

bool TSba_VuserInfoAccess::SetIndex(const std::string& group, int32_t vuserId, int32_t value) {
    if (vuserId < 0) return false;
    if (vuserId >= MaxVuserId) {
        VuserIdRefused(group, vuserId);
        return false;
    }
    // FindGroup is const because GetIndex shares it. The cast is valid since the groups are
    // created as non-const objects.
    TSba_VuserLocation* loc = const_cast<TSba_VuserLocation*>(FindGroup(group));
    if (!loc) {
        Groups.push_back(std::make_unique<TSba_VuserLocation>(group));
        loc = Groups.back().get();
    }
    if (vuserId >= loc->Capacity) {
        // Leaves spare room so that rising ids do not resize each time: id 250 in a new group
        // gives 350 slots, the added ones set to -1.
        loc->Capacity = vuserId + 100;
        loc->Indexes.resize(static_cast<size_t>(loc->Capacity), -1);
    }
    loc->Indexes[static_cast<size_t>(vuserId)] = value;
    return true;
}

int32_t TSba_VuserInfoAccess::GetIndex(const std::string& group, int32_t vuserId) const {
    const TSba_VuserLocation* loc = FindGroup(group);
    if (!loc || vuserId < 0 || vuserId >= static_cast<int32_t>(loc->Indexes.size())) return -1;
    return loc->Indexes[static_cast<size_t>(vuserId)];
}

void TSba_VuserInfoAccess::GetVuserIdRanges(std::string& text) const {
    text.clear();
    // Finds the highest id in use. Each group is scanned from its end down to the best so far, so
    // spare slots do not count.
    int32_t hi = -1;
    for (const auto& g : Groups)
        for (int32_t id = static_cast<int32_t>(g->Indexes.size()) - 1; id > hi; --id)
            if (g->Indexes[static_cast<size_t>(id)] != -1) {
                hi = id;
                break;
            }
    if (hi < 0) return;
    // One flag per id from 0 to hi, so an id known in several groups appears once. Group A with 1
    // and 3 and group B with 2 give four flags, the last three set.
    std::vector<bool> known(static_cast<size_t>(hi) + 1, false);
    for (const auto& g : Groups) {
        const int32_t n = std::min<int32_t>(static_cast<int32_t>(g->Indexes.size()), hi + 1);
        for (int32_t id = 0; id < n; ++id)
            if (g->Indexes[static_cast<size_t>(id)] != -1) known[static_cast<size_t>(id)] = true;
    }
    text = FlagsToIdRanges(known);
}

}  // namespace sba
