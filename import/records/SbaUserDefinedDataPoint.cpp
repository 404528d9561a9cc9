// The user-defined data points: "UserDefinedDP.ini" of the data directory, with labels that end
// in "*" matching names by their beginning.
#include "DefinitionFiles.h"
#include "RawTextFile.h"
#include "SbaDataPoints.h"
#include "SbaSettings.h"
#include "SettingsLog.h"
#include "SystemDirs.h"

namespace sba {

namespace {

constexpr const char* Section = "UserDefinedDataPoints";

// Folds the letters A to Z only, so other bytes have to match exactly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool PrefixMatches(const std::string& name, const std::string& prefix, bool caseSensitive) {
    if (name.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (caseSensitive ? name[i] != prefix[i] : Lower(name[i]) != Lower(prefix[i])) return false;
    }
    return true;
}

}  // namespace

TSba_UserDefinedDataPoint::TSba_UserDefinedDataPoint(const std::string& folder) {
    if (!folder.empty()) LoadDefinitions(folder);
}

// The folder argument is not used: the definitions come from the data directory, and the
// constructor only tests that the folder is not empty.
void TSba_UserDefinedDataPoint::LoadDefinitions(const std::string&) {
    const std::string path = GetDataPath() + UserDefinedDPFileName;
    const TRawText raw = ReadRawTextFile(path);
    TMemIniFile file;
    file.SetText(raw.Text);
    // A problem is recorded, but whatever text was read is still parsed.
    if (!raw.Problem().empty()) damaged_.push_back({path, raw.Problem()});
    const TIniSectionIndex ini(file, Section);
    TMemIniFile product(IncludeTrailingPathDelimiter(GetWindowsDir()) + ProductIniName);
    const bool useAggregation = product.ReadBool("Data Config", "UseAggregation", false);
    const bool autoLoadConfig = product.ReadBool("Data Config", "AutoLoadConfig", true);

    definitionCount_ = ini.ReadInteger("NumOfDataPoints", 0);
    // Only the entries whose label key is present can hold a label; so a huge count costs nothing.
    for (const int32_t i : ini.NumberedKeys("DataPointLabel_", definitionCount_)) {
        const std::string n = std::to_string(i);
        const std::string label = ini.ReadString("DataPointLabel_" + n);
        // An empty label skips this entry only, so gaps in the numbering are allowed here; a
        // negative answer from AddDataPoint ends the loading.
        if (label.empty()) continue;
        const int k = AddDataPoint(label, ini.ReadString("MeasurementName_" + n));
        if (k < 0) break;
        // Each list gains one item per added point, so that one index fits them all in Select and
        // SelectExtra.
        labels_.Add(label);
        measurementTypes_.Add(ini.ReadString("MeasurementType_" + n));
        replicates_.push_back(ini.ReadString("DataPointReplicate_" + n));
        factTableCodes_.push_back(ini.ReadInteger("DPFactTableCode_" + n, 0));
        // The key is looked up with this spelling; with another one, files that use this spelling
        // would give 0.
        granularityModes_.push_back(ini.ReadInteger("GranulartyMode_" + n, 0));
        const std::string aggEvent = ini.ReadString("AggEfectingEvent_" + n);
        aggEvents_.push_back(aggEvent);
        // True only when aggregation is on, automatic loading is off and the event's own switch is
        // set. With none of these keys in the product file the defaults give false.
        aggregated_.push_back(useAggregation && !autoLoadConfig && !aggEvent.empty() &&
                              product.ReadBool("Data Config", aggEvent, false));
    }
}

// Answers the first fitting label in list order, even when a later one has a longer prefix. "Web*"
// fits both "Web" and "WebHits"; "a*b*" is no pattern, as its first star is not its last
// character.
int TSba_UserDefinedDataPoint::MatchLabel(const std::string& name, bool caseSensitive) const {
    for (int k = 0; k < labels_.Count(); ++k) {
        const std::string& label = labels_[k];
        // Only a label whose one "*" ends it is a pattern; "*" alone matches nothing.
        if (label.size() < 2 || label.find('*') != label.size() - 1) continue;
        if (PrefixMatches(name, label.substr(0, label.size() - 1), caseSensitive)) return k;
    }
    return -1;
}

// A name known exactly wins over a pattern. For a pattern the selection takes the asked name, with
// the measurement type and extra values of label k.
void TSba_UserDefinedDataPoint::Select(const std::string& name) {
    if (Knows(name)) {
        TSba_GeneralDataPoint::Select(name);
        return;
    }
    const int k = MatchLabel(name, false);
    if (k < 0) {
        ClearSelection();
        return;
    }
    SetSelection(name, measurementTypes_[k], name, -1);
    SelectExtra(k);
}

void TSba_UserDefinedDataPoint::SelectExtra(int k) {
    selectedReplicate_ = k >= 0 ? replicates_[k] : std::string();
    selectedGranularityMode_ = k >= 0 ? granularityModes_[k] : 0;
    selectedFactTableCode_ = k >= 0 ? factTableCodes_[k] : 0;
    selectedAggregated_ = k >= 0 ? static_cast<bool>(aggregated_[k]) : false;
}

// Replaces the flags computed at load by list membership alone; the product file is not asked
// again. The current selection keeps its flag until SelectExtra runs again.
void TSba_UserDefinedDataPoint::SetAggregatedEvents(const TStringList& events) {
    for (size_t k = 0; k < aggEvents_.size(); ++k)
        aggregated_[k] = !aggEvents_[k].empty() && events.IndexOf(aggEvents_[k]) >= 0;
}

}  // namespace sba
