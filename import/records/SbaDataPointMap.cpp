/*
 * Owns the six data-point sets and decides which of them answers for a name. The constructor loads
 * them all from one folder, and the order in which it adds them is the order of lookup and of
 * damage reports. The typed pointers it keeps are plain views of objects that sets_ owns.
 */
#include "SbaDataPoints.h"

#include <algorithm>

namespace sba {

TSba_DataPointMap::TSba_DataPointMap(const std::string& definitionFolder) {
    sets_.push_back(std::make_unique<TSba_WebDataPoint>(definitionFolder));
    auto user = std::make_unique<TSba_UserDefinedDataPoint>(definitionFolder);
    // Taken before the move, which empties the local pointer; the set itself stays in place when
    // the vector grows.
    user_ = user.get();
    sets_.push_back(std::move(user));
    auto resource = std::make_unique<TSba_ResourceDataPoint>(definitionFolder);
    resource_ = resource.get();
    sets_.push_back(std::move(resource));
    sets_.push_back(std::make_unique<TSba_SegmentNetWorkDataPoint>(definitionFolder));
    sets_.push_back(std::make_unique<TSba_TimeOutDataPoint>(definitionFolder));
    auto network = std::make_unique<TSba_NetWorkDataPoint>(definitionFolder);
    network_ = network.get();
    sets_.push_back(std::move(network));
}

TSba_GeneralDataPoint* TSba_DataPointMap::FindSet(const std::string& name) const {
    for (const auto& set : sets_)
        if (set->Knows(name)) return set.get();
    // Wildcard labels are tried only after every set has failed on the exact name, so they cannot
    // hide a name of a later set.
    return user_->MatchLabel(name, true) >= 0 ? user_ : nullptr;
}

TSba_NetWorkDataPoint* TSba_DataPointMap::GetNetworkSet(const std::string& text) const {
    return text == "network" ? network_ : nullptr;
}

std::vector<TDamagedFile> TSba_DataPointMap::DamagedFiles() const {
    std::vector<TDamagedFile> files;
    // Several sets read the same top-level files, so one damaged file can turn up in more than one
    // set; the path decides and the first entry stays.
    for (const auto& set : sets_)
        for (const TDamagedFile& file : set->DamagedFiles())
            if (std::none_of(files.begin(), files.end(), [&](const TDamagedFile& f) { return f.Path == file.Path; }))
                files.push_back(file);
    return files;
}

bool TSba_DataPointMap::PointDefinitionsDamaged() const {
    const std::vector<TDamagedFile> files = DamagedFiles();
    return std::any_of(files.begin(), files.end(), [](const TDamagedFile& file) {
        return !TSba_ResourceDataPoint::IsMonitorDefinition(file.Path);
    });
}

TSba_GeneralDataPoint* TSba_DataPointMap::GetSet(int i) const {
    return i >= 0 && i < GetSetCount() ? sets_[i].get() : nullptr;
}

}  // namespace sba
