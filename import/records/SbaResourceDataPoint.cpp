// The monitor (resource) data points: the "offl_" definition files of a definition folder.
#include "DefinitionFiles.h"
#include "SbaDataPoints.h"
#include "SbaSettings.h"
#include "TextUtils.h"
#include <algorithm>

namespace sba {

namespace {

constexpr const char* MonitorFilePrefix = "offl_";

// Used on monitor types: "cm_ejb12" becomes "cm_ejb", and a text of digits alone becomes empty.
std::string CutTrailingDigits(std::string s) {
    while (!s.empty() && s.back() >= '0' && s.back() <= '9') s.pop_back();
    return s;
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

TSba_ResourceDataPoint::TSba_ResourceDataPoint(const std::string& folder) : TSba_GeneralDataPoint(301) {
    if (!folder.empty()) LoadDefinitions(folder);
}

// The type map and the EJB switch are read first, because LoadFile uses both.
void TSba_ResourceDataPoint::LoadDefinitions(const std::string& folder) {
    TMemIniFile settings(GetDataPath() + GeneralSettingsFileName);
    graphTypeMap_.SetCommaText(settings.ReadString("MonMap", "Map", ""));
    enableJ2EEToEjbBD_ = settings.ReadBool("General", "EnableJ2EEToEjbBD", true);
    const std::string dir = IncludeTrailingPathDelimiter(folder);
    for (const std::string& path : ListDefinitionFiles(dir))
        if (IsMonitorDefinition(path)) LoadFile(path);
}

// Looks at the file name alone, so a folder called "offl_x" does not make the files in it match.
bool TSba_ResourceDataPoint::IsMonitorDefinition(const std::string& path) {
    return StartsWith(FileNameOf(path), MonitorFilePrefix);
}

void TSba_ResourceDataPoint::LoadFile(const std::string& path) {
    const TIniSectionIndex ini = ReadDefinitionSection(path, damaged_);
    const std::string graphTitle = ini.ReadString("GraphTitle");
    const std::string hostName = ini.ReadString("HostName");
    std::string type = ini.ReadString("GraphType");
    if (type.empty()) type = ini.ReadString("GraphGroupMenuTitle");
    // The lookup uses the name with its digits, and the digits are then cut from the mapped value:
    // an entry "A1=cm_ejb2" turns the type "A1" into "cm_ejb".
    if (graphTypeMap_.IndexOfName(type) >= 0) type = graphTypeMap_.Values(type);
    type = CutTrailingDigits(type);

    uint16_t kind = mkOther;
    // This test ignores case, while the ones below are exact. A "cm_j2ee" bean graph is stored
    // under the type "cm_ejb", so afterwards only its kind, mkJ2eeAsEjb, tells it from a graph
    // that was "cm_ejb" in the file.
    if (SameText(type, "cm_ejb")) {
        kind = mkEjb;
    } else if (enableJ2EEToEjbBD_ && type == "cm_j2ee" &&
               (StartsWith(graphTitle, "/EJB/SessionBean") || StartsWith(graphTitle, "/EJB/EntityBean"))) {
        type = "cm_ejb";
        kind = mkJ2eeAsEjb;
    } else if (type == "COMPlusMonitor") {
        kind = mkComPlus;
    } else if (type == "NetMonitor" && std::count(graphTitle.begin(), graphTitle.end(), '\\') == 3) {
        // Needs exactly three backslashes in the title, as in a\b\c\d.
        kind = mkNetMonitor;
    }

    if (graphTitle.empty()) return;
    // Entries are numbered from 1 without gaps: with labels 1, 2 and 4 only the first two are
    // loaded. An entry without a line title ends the loading in the same way.
    for (int i = 1;; ++i) {
        const std::string n = std::to_string(i);
        const std::string label = ini.ReadString("DataPointLabel_" + n);
        const std::string lineTitle = ini.ReadString("LineTitle_" + n);
        if (label.empty() || lineTitle.empty()) return;
        // The lists filled below are later read by this index, so each must gain one item per
        // added point, at position k.
        const int k = AddDataPoint(label, graphTitle);
        if (k < 0) return;
        monitorTypes_.Add(type);
        lineTitles_.push_back(lineTitle);
        monitorKinds_.push_back(kind);
        hostNames_.push_back(hostName);
        descriptions_.resize(k + 1);
        // Both EJB kinds get the fixed text N\A; the file's own description is not read for them.
        descriptions_[k] = kind == mkEjb || kind == mkJ2eeAsEjb
                               ? std::string("N\\A")
                               : ini.ReadString("DataPointDescr_" + n);
    }
}

// A negative k resets the fields to empty and mkOther. Any other k must be a valid index, as the
// lists are read without a range test.
void TSba_ResourceDataPoint::SelectExtra(int k) {
    selectedLineTitle_ = k >= 0 ? lineTitles_[k] : std::string();
    selectedMonitorKind_ = k >= 0 ? monitorKinds_[k] : mkOther;
    selectedHostName_ = k >= 0 ? hostNames_[k] : std::string();
}

bool TSba_ResourceDataPoint::HasSpecialMonitors() const {
    for (uint16_t kind : monitorKinds_)
        if (kind != mkOther) return true;
    return false;
}

std::string TSba_ResourceDataPoint::GetMonitorType(int index) const {
    return index >= 0 && index < monitorTypes_.Count() ? monitorTypes_[index] : std::string();
}

// The names are compared with the types as LoadFile stored them, after mapping and digit cutting,
// so "cm_ejb2" finds nothing.
bool TSba_ResourceDataPoint::ContainsAnyType(const TStringList& types) const {
    for (int i = 0; i < types.Count(); ++i)
        if (monitorTypes_.IndexOf(types[i]) >= 0) return true;
    return false;
}

// "CPU: a,b" becomes "CPU| a_b". A second pass changes nothing, as neither replaced character is
// left.
std::string TSba_ResourceDataPoint::SanitizeTitle(const std::string& title) {
    std::string t = title;
    for (char& c : t) {
        if (c == ':') c = '|';
        else if (c == ',') c = '_';
    }
    return t;
}

void TSba_ResourceDataPoint::SanitizeTitles() {
    for (std::string& t : titles_) t = SanitizeTitle(t);
}

// Keeps the part of the old title before its last "/" as the description: "/EJB/SessionBean/Foo"
// leaves "/EJB/SessionBean", and a title without "/" leaves an empty one. The title must be
// replaced last, because old refers to that same string. An index out of range is ignored.
void TSba_ResourceDataPoint::ReplaceTitle(const std::string& newTitle, int index) {
    if (index < 0 || index >= Count()) return;
    const std::string& old = titles_[index];
    const size_t slash = old.rfind('/');
    if (index >= static_cast<int>(descriptions_.size())) descriptions_.resize(index + 1);
    descriptions_[index] = slash == std::string::npos ? std::string() : old.substr(0, slash);
    titles_[index] = SanitizeTitle(newTitle);
}

std::string TSba_ResourceDataPoint::GetLineTitle(int index) const {
    return index >= 0 && index < static_cast<int>(lineTitles_.size()) ? lineTitles_[index] : std::string();
}

uint16_t TSba_ResourceDataPoint::GetMonitorKind(int index) const {
    return index >= 0 && index < static_cast<int>(monitorKinds_.size()) ? monitorKinds_[index] : mkOther;
}

std::string TSba_ResourceDataPoint::GetHostName(int index) const {
    return index >= 0 && index < static_cast<int>(hostNames_.size()) ? hostNames_[index] : std::string();
}

}  // namespace sba
