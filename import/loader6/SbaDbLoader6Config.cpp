// TSba_DbLoader6: the result file, the product ini's data configuration and the side files of a
// result folder ("RunInfo.ini", "HostLocation.txt", the scripts' run-time settings).
#include <algorithm>
#include <cctype>
#include <cerrno>

#include "AutoGranularity.h"
#include "BaseSyncThread.h"
#include "FileSystem.h"
#include "FileUtils.h"
#include "IniFiles.h"
#include "PathNames.h"
#include "Rounding.h"
#include "SbSmk.h"
#include "SbaDbLoader6.h"
#include "SbaDirsCollection.h"
#include "SbaLogFile.h"
#include "SbaSettings.h"
#include "SettingsLog.h"
#include "SysUtils.h"

namespace sba {
namespace {

// Used when the settings hold no StartAgg or hold one of zero or less, see GetAutoAggGranularity.
constexpr int32_t DefaultStartAgg = 200000;
constexpr int32_t AutoAggMinimumRows = 200000;  // fixed: StartAgg does not change it
// The granularity taken without asking when HideMessages is on and the summary data is missing or
// cannot be read; with messages on, the same case gives -1, which means no automatic aggregation.
constexpr int32_t SilentAggGranularity = 5;

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The divisions below depend on this,
// so a change of rounding shifts the chosen granularity.
int32_t RoundConfig(long double v) { return static_cast<int32_t>(RoundHalfEven(v)); }

// The integer text of a time key; an empty text counts as 0.
int64_t TimeOfText(const std::string& text) { return text.empty() ? 0 : StrToInt64(text); }

}  // namespace

// A false result tells the caller to keep its defaults: ReadRunInfo then returns 0.0 and
// ReadHostLocations leaves its map as it was. The load goes on, with the problem in the error log.
bool TSba_DbLoader6::SideFileRead(const TCustomIniFile& ini) {
    if (ini.ReadError().empty()) return true;
    WriteErrorLog("The file " + ini.FileName() + " " + ini.ReadError() + ": it is read as empty");
    return false;
}

// A negative attribute value counts as missing, whatever the reason the attributes could not be
// read.
bool TSba_DbLoader6::SideFileMissing(const std::string& path) { return FileGetAttr(path) < 0; }

// Builds the Result row field by field and writes it at the end, so the early return for a bad
// time leaves no row behind. It sets FResultId, which CopyRunTimeSettings uses for its folder name
// and rows, so it has to run first.
void TSba_DbLoader6::ReadResultFile() {
    TMemIniFile ini;
    ReadRawIniFile(ini, FResultFile);
    TSba_DbSecondaryTable* result = Secondary("Result");
    // An empty table starts at id 0; otherwise the table's next free id is taken.
    FResultId = result->RowCount > 0 ? result->NextId : 0;
    result->SetInt(0, FResultId);
    std::string path = ini.ReadString("Scenario", "Path", "");
    result->SetString(1, path.empty() ? "Not available" : path);
    FTimeZone = StrToInt(ini.ReadString("Scenario", "Time_Zone", "0"));
    result->SetInt(3, FTimeZone);

    // Scaled by 60 before it is subtracted from both times: a Daylight_Bias of -60 becomes -3600,
    // which moves the start and the stop 3600 later.
    FDaylightBias = ini.ReadInteger("Scenario", "Daylight_Bias", 0) * 60;
    struct {
        const char* key;
        const char* error;
        int column;
    } const times[] = {{"Start_time", "Error 75011: in file ", 4}, {"Stop_time", "Error 75012: in file ", 5}};
    for (const auto& t : times) {
        const std::string text = ini.ReadString("Scenario", t.key, "0");
        const int64_t value = TimeOfText(text) - FDaylightBias;
        // The limit is tested after the bias is taken off. A missing key reads as "0" and an empty
        // text also counts as 0, so both normally end here, and the message shows an empty text as
        // "empty".
        if (value < EarliestRunTime) {
            WriteErrorLog(std::string(t.error) + FResultFile + " the " + t.key + " is " + (text.empty() ? "empty" : text));
            // The flag is how the caller learns of the failure, since the method returns nothing.
            // The scenario summary is not read in this case.
            TSba_DbLoader::Fatal = true;
            return;
        }
        result->SetFloat(t.column, static_cast<double>(value));
    }
    // The file name goes in before the lookup below, because KeyOfRow builds the key from the
    // row's current fields.
    result->SetString(2, ExtractFileName(FResultFile));
    int32_t known = 0;
    // Whether the key exists decides the branch; the id returned in known is not used. For a
    // repeated key the base class's WriteRow is called by its qualified name, which bypasses any
    // override in the derived table.
    if (result->FindKey(result->KeyOfRow(), known)) {
        // A second result of the same file name still gets its own row.
        result->TSba_DbTable::WriteRow(false);
    } else {
        result->AddRowWithId(false);
    }
    // Set after either kind of write, so it stays untouched when a bad time ended the method
    // earlier.
    FResultRowWritten = true;

    if (ini.SectionExists("Scenario_summary")) {
        const char* s = "Scenario_summary";
        TSba_ScenarioSummaryInfo& info = FScenarioSummary;
        // The text must match exactly. Any other value, a missing key included, is handled as type
        // 1 with a schedule.
        const bool goal = ini.ReadString(s, "Scenario Type", "") == "Goal-Oriented Scenario";
        info.ScenarioType = goal ? 0 : 1;
        if (goal) {
            info.GoalProfileName = ini.ReadString(s, "Goal Profile Name", "");
            info.Goal = ini.ReadString(s, "Goal", "");
            info.MinVusers = ini.ReadString(s, "Min Number of Vusers", "");
            info.MaxVusers = ini.ReadString(s, "Max Number of Vusers", "");
        } else {
            // The schedule's name comes from the same key as the goal profile's name; the scenario
            // type decides which field receives it.
            info.ScheduleName = ini.ReadString(s, "Goal Profile Name", "");
            info.Mode = ini.ReadString(s, "Mode", "");
        }
        info.LoadBehavior = ini.ReadString(s, "Load Behavior", "");
        info.ScenarioDuration = ini.ReadString(s, "Scenario Duration", "");
    }
    result->Close(true);
}

// Reads the time filter first, then decides on aggregation. With summaryOnly it stops after the
// filter and leaves the aggregation fields alone. The automatic choice needs the virtual user
// index, the Script rows and FDuration, so these must be filled before a full call.
void TSba_DbLoader6::ReadDataConfig(bool summaryOnly) {
    TMemIniFile product(GetWindowsDir(true) + ProductIniName);
    const char* s = "Data Config";
    FFilterEdge = product.ReadBool(s, "FilterEdge", false);
    // The bounds are read just when the filter is on; CheckMonitorRecord looks at them under the
    // same flag.
    if (FFilterEdge) {
        FFilterStart = product.ReadInteger(s, "FSartTime", 0);
        FFilterEnd = product.ReadInteger(s, "FEndTime", 84600);
    }
    if (summaryOnly) return;
    bool aggregate = false;
    int32_t g = -1;
    if (product.ReadBool(s, "AutoLoadConfig", true)) {
        // The value -1 marks the web granularity as not chosen by the user, which makes
        // NeedsAutoWebGranularity return true.
        FWebGranularities[0].Granularity = -1;
        g = GetAutoAggGranularity();
        FAutoAggGranularity = g;
        // GetAutoAggGranularity answers -1 when aggregation would not pay off; the method then
        // ends below without an aggregator.
        aggregate = g != -1;
    } else {
        aggregate = product.ReadBool(s, "UseAggregation", true);
    }
    if (!aggregate) return;
    // At this point -1 can only mean the manual configuration, because an automatic -1 has already
    // left through the line above. A manual AggSecGran replaces it.
    if (g == -1) {
        FIgnoredFields = product.ReadString(s, "IngnoreFlds", "Vuser ID");
        g = product.ReadInteger(s, "AggSecGran", 5);
        FAggTransactions = product.ReadBool(s, "TransAgg", true);
        FAggDataPoints = product.ReadBool(s, "DataPointAgg", true);
        FAggWeb = product.ReadBool(s, "WebAgg", true);
        FAggMonitors = product.ReadBool(s, "MonAgg", false);
        FAggErrors = product.ReadBool(s, "ErrAgg", false);
        FAggDecision.SetNoAggOnFailedVuser(product.ReadBool(s, "NoAggOnFailedVu", false));
    } else {
        // The automatic mode ignores the user's switches: transactions, data points and web are
        // aggregated, monitors and errors are not.
        FIgnoredFields = "Vuser ID";
        FAggTransactions = FAggDataPoints = FAggWeb = true;
        FAggMonitors = FAggErrors = false;
        FAggDecision.SetNoAggOnFailedVuser(false);
    }
    FAggGranularity = g;
    // The aggregator serves the fact tables that hold the aggregate columns.
    std::vector<TSba_DbTable*> tables;
    // The tables are taken in index order and the loop stops at 31 of them, so the order decides
    // which ones are served if there are more. Null entries and tables without an "Acount" column
    // are passed over.
    for (int32_t i = 0; i < FactCount && tables.size() < 31; ++i) {
        TSba_DbFactTable* table = GetFactTable(i);
        if (table && table->FindColumn("Acount") >= 0) tables.push_back(table);
    }
    FAggObject = std::make_unique<TMainAggObject>(512, tables, FIgnoredFields);
    FAggObject->SetGranularity(g);
    // Set last, once the aggregator exists. SetAutoWebGranularity reads this flag, so it has to be
    // called after this method.
    FAggregate = true;
}

// Estimates from the summary data whether aggregation saves enough rows, and returns the
// granularity or -1. Example with N = 100, S = 5, D = 7200, A = 200000: g1 = 3600000 / 200000 =
// 18, g2 = 7200 / 900 = 8, so g = 8 and rows = 450000. An E of 1000000 exceeds 675000 and gives 8;
// an E of 600000 gives -1.
int32_t TSba_DbLoader6::GetAutoAggGranularity() {
    const int64_t groups = FVuserIndex.GroupCount();
    const int64_t scripts = Secondary("Script")->RowCount;
    // The smaller count is used, so neither groups without a script of their own nor unused
    // scripts raise the estimate.
    const long double S = static_cast<long double>(std::min(groups, scripts));
    const long double D = FDuration;
    int32_t A = GetGeneralSettingsIni()->ReadInteger("General", "StartAgg", DefaultStartAgg);
    // A is a divisor below, so zero must not get through; a negative setting is replaced as well.
    if (A <= 0) A = DefaultStartAgg;
    int64_t E = -1;
    int32_t N = -1;
    const std::string folder = FResultDir + "/sum_data/";
    if (SideFileMissing(folder + "sum_dat.ini")) return HideMessages ? SilentAggGranularity : -1;

    TMemIniFile ini;
    if (!ReadRawIniFile(ini, folder + "sum_dat.ini")) return HideMessages ? SilentAggGranularity : -1;
    const int32_t graphs = ini.ReadInteger("General", "GraphsNumber", 0);
    std::string totalText;
    bool totalFound = false;
    std::string rangeSection;
    // One pass picks out two graphs by type, in whatever order they stand. If a type occurs twice,
    // the later section wins.
    for (int32_t i = 0; i < graphs; ++i) {
        const std::string section = "graph_" + IntToStr(i);
        const std::string type = ini.ReadString(section, "GraphType", "");
        if (type == "es_tr_total_trpass") {
            totalText = ini.ReadString(section, "Measurement_0", "");
            totalFound = true;
        } else if (type == "es_tr_tprange_pass") {
            // N comes from this graph alone. Without it N stays -1 and the method returns -1, even
            // if a total was found.
            N = ini.ReadInteger(section, "Measurement_num", -1);
            rangeSection = section;
        }
    }
    // The total graph takes precedence over summing the range graph's data file. Its rate is the
    // text between the first two '#' signs: "12#0.5#9" gives 0.5, and a D of 3600 makes E = 1800.
    if (totalFound) {
        const size_t first = totalText.find('#');
        const size_t second = first == std::string::npos ? std::string::npos : totalText.find('#', first + 1);
        try {
            // Thrown to share the handler below with a rate that is no number. Both set N to -1
            // and so end in the result -1.
            if (second == std::string::npos) throw EConvertError("no rate in " + totalText);
            const double rate = StrToFloat(totalText.substr(first + 1, second - first - 1));
            E = RoundConfig(D * rate);
        } catch (const std::exception&) {
            N = -1;
        }
    } else if (!rangeSection.empty()) {
        E = SumSummaryDataFile(rangeSection);
    }
    // Also covers the case of neither graph being found, where E is still -1.
    if (N == -1 || E < AutoAggMinimumRows) return -1;
    // The granularity that would bring the estimated N * S * D rows down to about A. The lower
    // limit of 1 keeps the division by g below valid.
    const int32_t g1 = std::max(1, RoundConfig(N * S * D / A));
    // Limits the granularity so that the run keeps roughly this many intervals: 1800, or 900 above
    // 50 measurements and 450 above 100. For D = 7200 that is 4, 8 or 16.
    long double base = 1800;
    if (N > 50) base = 900;
    if (N > 100) base = 450;
    const int32_t g2 = std::max(1, RoundConfig(D / base));
    const int32_t g = std::min(g1, g2);
    const long double rows = RoundConfig(N * D * S / g);
    // Aggregation is worth it when the expected raw rows exceed the aggregated rows by more than
    // half.
    return static_cast<long double>(E) > 1.5L * rows ? g : -1;
}

// Judges by the first web entry, though SetAutoWebGranularity then replaces them all. A
// granularity equal to the duration is accepted. HideMessages suppresses the notice but not the
// override.
bool TSba_DbLoader6::NeedsAutoWebGranularity() {
    const int32_t g = FWebGranularities[0].Granularity;
    if (g == -1) return true;
    if (g > FDuration) {
        if (!HideMessages)
            SyncMessageDlg(
                "User defined Web granularity larger than Scenario duration - overriding with automatically calculated "
                "granularity",
                mtInformation, MsgDlgButtons({mbOK}));
        return true;
    }
    return false;
}

// With aggregation on, a fixed 5 is used and the duration plays no part.
void TSba_DbLoader6::SetAutoWebGranularity() {
    const int32_t g = FAggregate ? 5 : GetAutoGranularity(FDuration);
    for (GranularityConfigRec& web : FWebGranularities) web.Granularity = g;
}

// The result is 0.0, meaning no time difference, for a missing or unreadable file, a missing key,
// an empty text and a text that is no number. The value is read as text so that a bad number can
// be caught here.
double TSba_DbLoader6::ReadRunInfo() {
    const std::string path = FResultDir + "/RunInfo.ini";
    if (SideFileMissing(path)) return 0.0;
    TMemIniFile ini(path);
    if (!SideFileRead(ini)) return 0.0;
    const std::string text = ini.ReadString("TimeSync", "TimeDiff", "0");
    if (text.empty()) return 0.0;
    try {
        return StrToFloat(text);
    } catch (const std::exception&) {
        return 0.0;
    }
}

// Each section name is a location, and its keys Host0, Host1 and so on up to HostsCount - 1 name
// its hosts. The map holds the section's index in FHostLocations, so the list and the map must be
// replaced together.
void TSba_DbLoader6::ReadHostLocations() {
    const std::string path = FResultDir + "/HostLocation.txt";
    if (SideFileMissing(path)) return;
    TMemIniFile ini(path);
    if (!SideFileRead(ini)) return;
    FHostLocations = std::make_unique<TStringList>();
    ini.ReadSections(*FHostLocations);
    FHostToLocation.clear();
    for (int32_t i = 0; i < FHostLocations->Count(); ++i) {
        const std::string& section = (*FHostLocations)[i];
        const int32_t count = ini.ReadInteger(section, "HostsCount", 0);
        for (int32_t h = 0; h < count; ++h) {
            const std::string host = ini.ReadString(section, "Host" + IntToStr(h), "");
            // Gaps in the numbering are skipped. A host listed under two locations ends up with
            // the later one.
            if (!host.empty()) FHostToLocation[host] = i;
        }
    }
    // Set after the map is filled; until then HostLocation answers "N/A" for every host.
    FHostLocationsLoaded = true;
}

std::string TSba_DbLoader6::HostLocation(const std::string& host) const {
    if (!FHostLocationsLoaded || !FHostLocations) return "N/A";
    const auto it = FHostToLocation.find(host);
    return it == FHostToLocation.end() ? std::string("N/A") : (*FHostLocations)[it->second];
}

// Gets or makes the result's folder and records what was newly made: the key in FWorkDirKeysMade,
// the path in FWorkFilesMade. An empty result tells CopyRunTimeSettings to write its rows but copy
// no files.
std::string TSba_DbLoader6::RunTimeSettingsFolder(int32_t resultId) {
    if (!DirsCollection) return std::string();
    const std::string key = "RunTimeSettings" + IntToStr(resultId);
    // Both states must be taken before AddDirectory, which lists the key and may create the
    // folder. Afterwards, old and new could no longer be told apart.
    const bool listed = DirsCollection->HasDirectory(key);
    const bool existed =
        DirectoryExists(listed ? DirsCollection->GetDirectory(key) : DirsCollection->BaseDir() + key);
    std::string folder;
    // AddDirectory may have listed the key before it failed. The handler checks for that, so the
    // new key is still recorded as made here.
    try {
        folder = DirsCollection->AddDirectory(key, key);
    } catch (const Exception& e) {
        // A link or a file in the folder's place: no copy is made through it.
        if (!listed && DirsCollection->HasDirectory(key)) FWorkDirKeysMade.push_back(key);
        WriteErrorLog(e.Message() + ": the run-time settings are not copied");
        return std::string();
    }
    if (!listed) FWorkDirKeysMade.push_back(key);
    // A folder that was already on disk is left out, so the list names just what this load added.
    if (!existed) FWorkFilesMade.push_back(folder);
    return folder;
}

// Builds the same key as RunTimeSettingsFolder; the two must change together.
void TSba_DbLoader6::RemoveRunTimeSettingsFolder(int32_t resultId) {
    if (DirsCollection) DirsCollection->DeleteDirectory("RunTimeSettings" + IntToStr(resultId));
}

// Writes an RTSInfo row for each script in "Scripts_Types" and copies its settings files.
// FResultId must be set already, since the folder name and the rows carry it.
void TSba_DbLoader6::CopyRunTimeSettings() {
    TMemIniFile ini;
    ReadRawIniFile(ini, FResultFile);
    TStringList names;
    ini.ReadSection("Scripts_Types", names);
    TSba_DbSecondaryTable* rts = Secondary("RTSInfo");
    T_sb_smk smk;
    const std::string dir = RunTimeSettingsFolder(FResultId);
    const std::string folderName = "RunTimeSettings" + IntToStr(FResultId);
    // An existing copy is never replaced; a copy made here is listed.
    const auto copyOnce = [&](const std::string& file) {
        const std::string source = FResultDir + "/" + file;
        const std::string target = dir + "/" + file;
        // A source that does not exist is passed over silently; a failed copy of an existing one
        // is logged.
        if (SideFileMissing(source) || FileGetAttr(target) >= 0) return;
        if (CopyFile(source, target, true)) FWorkFilesMade.push_back(target);
        else WriteErrorLog("The file " + source + " " + RegularFileRefusal(errno) + ": it is not copied");
    };
    for (int32_t i = 0; i < names.Count(); ++i) {
        const std::string name = names[i];
        // The script keeps its row; its files are copied only under a name that names one file.
        const bool plain = IsPlainFileName(name);
        std::string type = ini.ReadString("Scripts_Types", name, "");
        if (type.empty()) type = "TAPESTEP";
        // The row the virtual users' records name: the script as the controller file's reader
        // delivers it.
        const int32_t scriptId = RowId("Script", TokenTextOf(name));
        rts->SetInt(1, FResultId);
        rts->SetInt(2, scriptId);
        // A relative path with a backslash is stored here, while the copying code joins its paths
        // with a slash.
        rts->SetString(3, folderName + "\\" + name);
        rts->SetString(4, type);
        rts->SetString(5, ini.ReadString("Scripts", name, ""));
        rts->WriteRow(false);
        if (!plain) {
            WriteErrorLog("The script name '" + name + "' in " + FResultFile +
                          " is not a plain file name: its run-time settings files are not copied");
            continue;
        }
        // Tested after the row is written, so a missing folder costs the files but not the row.
        if (dir.empty()) continue;
        for (const char* ext : {".cfg", ".usp"}) copyOnce(name + ext);
        std::string aed;
        // The .cfg is read from the result folder, not from the copy, so an older copy in the
        // target folder has no influence. The name found is file content and therefore gets the
        // same plain-name test as the script name.
        smk.GetAedFile(FResultDir + "/" + name + ".cfg", aed);
        if (aed.empty()) continue;
        if (!IsPlainFileName(aed)) {
            WriteErrorLog("The recorded data file '" + aed + "' of script '" + name + "' is not a plain file name: skipped");
            continue;
        }
        copyOnce(aed);
    }
    rts->Close(true);
    Secondary("Script")->Close(true);
}

// Adds the row under the fixed id -1, which is put into the id column before AddRowWithId is
// called. The Host table has a further text column, which gets the same "N/A" that MonitorHostId
// writes.
void TSba_DbLoader6::AddAggregatedDataRow(TSba_DbSecondaryTable& table) {
    table.SetInt(table.IdColumn, -1);
    table.SetString(1, "Aggregated Data");
    if (table.TableName == "Host") table.SetString(2, "N/A");
    table.Open();
    table.AddRowWithId(false);
}

}  // namespace sba
