/*
 * Loads the named data points of the web, timeout, network and segment sets and answers selections
 * by name. AddDataPoint gives each point an index shared by the parallel vectors, and the name
 * table maps a name to that index. Select looks the index up and copies the fields into the
 * selection, with TypeOf and SelectExtra supplying what differs between sets. The folder-based
 * sets split the top-level definition files among themselves by their CommonDirectory value.
 */
#include "SbaDataPoints.h"

#include <filesystem>

#include "DefinitionFiles.h"
#include "SbaFileString.h"
#include "SysUtils.h"

namespace sba {

// ---- TSba_GeneralDataPoint

TSba_GeneralDataPoint::TSba_GeneralDataPoint(int32_t buckets) : names_(buckets) {}

// An unknown name clears the former selection, so no values of an earlier name remain.
void TSba_GeneralDataPoint::Select(const std::string& name) {
    const int32_t k = names_.Find(name);
    if (k < 0) {
        ClearSelection();
        return;
    }
    SetSelection(name, TypeOf(k), titles_[k], GetDescribeId(k));
    SelectExtra(k);
}

std::string TSba_GeneralDataPoint::GetTitle(int index) const {
    return index >= 0 && index < Count() ? titles_[index] : std::string();
}

bool TSba_GeneralDataPoint::IsAggregationEfected() const {
    throw Exception("IsAggregationEfected Not suported in child class");
}

std::string TSba_GeneralDataPoint::GetDescription(int index) const {
    // Checked against the size of descriptions_, not Count(), because the descriptions may be
    // empty while titles exist.
    return index >= 0 && index < static_cast<int>(descriptions_.size()) ? descriptions_[index] : std::string();
}

void TSba_GeneralDataPoint::SetDescribeId(int index, int32_t id) {
    if (index < 0 || index >= MaxDataPoints) return;
    // Slots skipped by the growth get -1, the value for "no id": setting index 3 on an empty
    // vector leaves -1 at 0, 1 and 2.
    if (index >= static_cast<int>(describeIds_.size())) describeIds_.resize(index + 1, -1);
    describeIds_[index] = id;
}

int32_t TSba_GeneralDataPoint::GetDescribeId(int index) const {
    return index >= 0 && index < static_cast<int>(describeIds_.size()) ? describeIds_[index] : -1;
}

// A repeated name still takes a new index and title, so the vectors stay in step, but lookups by
// name keep returning the first index.
int TSba_GeneralDataPoint::AddDataPoint(const std::string& name, const std::string& title) {
    if (Count() >= MaxDataPoints) return -1;
    const int k = Count();
    // Under the name the records give it (a text cut as the token reader cuts it); a name defined
    // before keeps its first index.
    names_.Add(TokenTextOf(name), k);
    titles_.push_back(title);
    describeIds_.resize(k + 1, -1);
    return k;
}

void TSba_GeneralDataPoint::SetSelection(const std::string& name, const std::string& type, const std::string& title,
                                         int32_t describeId) {
    selectedName_ = name;
    selectedType_ = type;
    selectedTitle_ = title;
    selectedDescribeId_ = describeId;
}

void TSba_GeneralDataPoint::ClearSelection() {
    SetSelection("", "", "", -1);
    // Passing -1 lets a derived set empty its own selected fields as well.
    SelectExtra(-1);
}

// ---- Web

TSba_WebDataPoint::TSba_WebDataPoint(const std::string& folder) {
    // The web data points are fixed; like every set, it loads them when given a folder.
    if (!folder.empty()) LoadDefinitions(folder);
}

void TSba_WebDataPoint::LoadDefinitions(const std::string&) {
    AddDataPoint("mic_recv", "Throughput");
    AddDataPoint("HTTP_200", "HTTP_200");
    AddDataPoint("mic_conn", "Hits");
}

// ---- Timeout, network, segment

namespace {

// Label and line title per i from 1, both required.
template <class AddFn>
void ReadLabels(const TIniSectionIndex& ini, AddFn add) {
    // The numbering must have no gaps: with entries 1, 2 and 4 only the first two are read. A
    // missing key and an empty value look the same here, and a refusal from add, as when the set
    // is full, also ends the loop.
    for (int i = 1;; ++i) {
        const std::string n = std::to_string(i);
        const std::string label = ini.ReadString("DataPointLabel_" + n);
        const std::string title = ini.ReadString("LineTitle_" + n);
        if (label.empty() || title.empty()) return;
        if (!add(label, title)) return;
    }
}

}  // namespace

TSba_TimeOutDataPoint::TSba_TimeOutDataPoint(const std::string& folder) {
    // Called from this class's own constructor because a virtual call in the base constructor
    // would not reach this override.
    if (!folder.empty()) LoadDefinitions(folder);
}

void TSba_TimeOutDataPoint::LoadDefinitions(const std::string& folder) {
    const std::string dir = IncludeTrailingPathDelimiter(folder);
    for (const std::string& path : ListDefinitionFiles(dir)) {
        const TIniSectionIndex def = ReadDefinitionSection(path, damaged_);
        // A top-level file only opens the way to the subfolder; its own labels are not read here.
        // The comparison is exact, so the fixed folder name can be used for the path below.
        if (def.ReadString("CommonDirectory") != TimeoutFolderName) continue;
        for (const std::string& sub : ListDefinitionFiles(dir + TimeoutFolderName + "/")) {
            const TIniSectionIndex ini = ReadDefinitionSection(sub, damaged_);
            ReadLabels(ini, [this](const std::string& label, const std::string& title) {
                return AddDataPoint(label, title) >= 0;
            });
        }
    }
}

TSba_NetWorkDataPoint::TSba_NetWorkDataPoint(const std::string& folder) {
    if (!folder.empty()) LoadDefinitions(folder);
}

void TSba_NetWorkDataPoint::LoadDefinitions(const std::string& folder) {
    const std::string dir = IncludeTrailingPathDelimiter(folder);
    for (const std::string& path : ListDefinitionFiles(dir)) {
        const TIniSectionIndex def = ReadDefinitionSection(path, damaged_);
        // The search is case-sensitive and accepts "Network" anywhere in the menu title.
        if (def.ReadString("GraphGroupMenuTitle").find("Network") == std::string::npos)
            continue;
        const std::string common = def.ReadString("CommonDirectory");
        // These two cases belong to other sets: files without a subfolder go to the segment set,
        // and the timeout folder goes to the timeout set.
        if (common.empty() || common == TimeoutFolderName) continue;
        // Must come before the path is built, since the value is text from the file and could
        // otherwise lead out of the definition folder.
        if (!IsDefinitionSubfolder(path, common)) continue;
        for (const std::string& sub : ListDefinitionFiles(dir + common + "/")) {
            const TIniSectionIndex ini = ReadDefinitionSection(sub, damaged_);
            ReadLabels(ini, [this](const std::string& label, const std::string& title) {
                return AddDataPoint(label, title) >= 0;
            });
        }
    }
}

TSba_SegmentNetWorkDataPoint::TSba_SegmentNetWorkDataPoint(const std::string& folder) {
    if (!folder.empty()) LoadDefinitions(folder);
}

void TSba_SegmentNetWorkDataPoint::LoadDefinitions(const std::string& folder) {
    const std::string dir = IncludeTrailingPathDelimiter(folder);
    for (const std::string& path : ListDefinitionFiles(dir)) {
        const TIniSectionIndex def = ReadDefinitionSection(path, damaged_);
        if (def.ReadString("GraphGroupMenuTitle").find("Network") == std::string::npos)
            continue;
        // The reverse of the network set's condition: here the labels stand in the top-level file
        // itself, so no subfolder is read.
        if (!def.ReadString("CommonDirectory").empty()) continue;
        // A title of 14 bytes or fewer becomes empty.
        const std::string graphTitle = DropLeadingBytes(def.ReadString("GraphTitle"), 14);
        ReadLabels(def, [&](const std::string& label, const std::string& title) {
            // The graph title is stored only after the point was accepted, one for each point, so
            // graphTitles_ has the same indexes as titles_. SelectExtra relies on this when it
            // reads graphTitles_[k] without a range check.
            if (AddDataPoint(label, title) < 0) return false;
            graphTitles_.push_back(graphTitle);
            return true;
        });
    }
}

void TSba_SegmentNetWorkDataPoint::SelectExtra(int k) { selectedGraphTitle_ = k >= 0 ? graphTitles_[k] : std::string(); }

}  // namespace sba
