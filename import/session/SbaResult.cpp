/*
 * Builds one result either from its session-file section or from a finished import, writes it
 * back, takes back what its import made, and derives time ranges and default granularities from
 * it. An import goes through the owner's data builder: the owner's settings go in, the builder's
 * LoadInfo is copied out, and the collection mode the import really used goes back into the
 * owner's DataConfig. Scenario times are held shifted by the time zone and shifted back for
 * saving, so ScenarioTimeZone must not change in between. The owner is a plain pointer and must
 * outlive the result.
 */
#include "SbaResult.h"

#include <algorithm>
#include <exception>

#include "AutoGranularity.h"
#include "Dialogs.h"
#include "FileSystem.h"
#include "Forms.h"
#include "IniFiles.h"
#include "PathNames.h"
#include "Rounding.h"
#include "SbaDataBuilder.h"
#include "SbaDimension.h"
#include "SbaDirsCollection.h"
#include "SbaFilter.h"
#include "SbaGlobalMetaDataInfo.h"
#include "SbaMetadataInfo.h"
#include "SbaRCDimensionData.h"
#include "SbaResultError.h"
#include "SbaResultMgr.h"
#include "SbaResultSeams.h"
#include "SbaSessionFile.h"
#include "SbaTexts.h"
#include "SbaTimeConv.h"
#include "SettingsLog.h"
#include "SilentMessages.h"
#include "SysUtils.h"

namespace sba {
namespace {

// Text ids, not names: LoadSbaText turns them into the dimension names that the granularity
// methods look up.
constexpr uint16_t txtScenarioElapsedTime = 65123;
constexpr uint16_t txtTransactionResponseTime = 65135;
constexpr const char* GoalOriented = "Goal Oriented";
constexpr const char* Manual = "Manual";
constexpr const char* FunctionsSection = "DimensionFunctions";
constexpr const char* CannotOpen = "Analysis could not open result directory: ";

// The constructor counts and reads the filter sections by this prefix and SaveToIni writes them by
// it; changing it leaves filters of saved sessions unread.
std::string FilterPrefix(const std::string& section) { return section + "_GLOBALFILTER"; }

// A path below a folder: plain components joined by "/".
bool IsPlainRelativePath(const std::string& path) {
    // "a/b" puts "a" and then "b" to IsPlainFileName, and one refusal refuses the whole path. A
    // leading or doubled slash gives an empty component, which goes through the same test.
    size_t from = 0;
    for (;;) {
        const size_t slash = path.find('/', from);
        if (!IsPlainFileName(path.substr(from, slash == std::string::npos ? std::string::npos : slash - from)))
            return false;
        if (slash == std::string::npos) return true;
        from = slash + 1;
    }
}

}  // namespace

// Leaves the fields at their defaults for CreateAndImport; there is no global filter until the
// build has ended.
TSba_Result::TSba_Result(TSba_ResultMgr* owner) : owner_(owner) {}

// The owner must have its SessionFile set already: the work file paths and DbPath are derived from
// it here.
TSba_Result::TSba_Result(TCustomIniFile& ini, const std::string& section, TSba_ResultMgr* owner) : owner_(owner) {
    if (!owner) throw ESba_ResultError("A result needs its result manager");
    const auto str = [&](const char* key, const std::string& def = "") { return ini.ReadString(section, key, def); };
    const auto num = [&](const char* key, int32_t def) { return ini.ReadInteger(section, key, def); };
    const auto flag = [&](const char* key) { return ini.ReadBool(section, key, false); };
    ResultPath = str("ResultPath");
    ResultCWPath = str("ResultCWPath", ResultPath);
    WebGran = num("WebGran", -1);
    ScenarioTimeZone = num("ScenarioTimeZone", MachineBias);
    DaylightSavingSecsAddition = num("DaylightSavingSecsAddition", 0);
    ScenarioStartTime = num("ScenarioStartTime", 0);
    ScenarioEndTime = num("ScenarioEndTime", -1);
    ResInSD = flag("ResInSD");
    FilterEdge = flag("FilterEdge");
    FSartTime = num("FSartTime", 0);
    ElapsedStart = 0;
    // Without stored times the defaults 0 and -1 give -1, which the manager's
    // RecomputeSessionRange takes for unknown times. The subtraction runs in 64 bits because two
    // int32_t values can lie further apart than an int32_t holds.
    ElapsedEnd = static_cast<int32_t>(static_cast<int64_t>(ScenarioEndTime) - ScenarioStartTime);
    FEndTime = num("FEndTime", ElapsedEnd);
    CWTestID = num("CWTestID", -1);
    CWRunID = num("CWRunID", -1);
    IsKavelResult = flag("IsKavelResult");
    // A section written before results kept their row id names its rows by the result path.
    RemoveByPath = !ini.ValueExists(section, "ResultID");
    ResultID = num("ResultID", -1);
    TSba_ScenarioSummaryInfo& s = ScenarioSummary;
    // Any text other than "Goal Oriented", a missing key included, reads as manual, type 1.
    s.ScenarioType = str("Scenario Type") == GoalOriented ? 0 : 1;
    if (s.ScenarioType == 0) {
        s.LoadBehavior = str("Load Behavior");
        s.ScenarioDuration = str("Scenario Duration");
        s.GoalProfileName = str("Goal Profile Name");
        s.Goal = str("Goal");
        s.MinVusers = str("Min Number of Vusers");
        s.MaxVusers = str("Max Number of Vusers");
    } else {
        s.ScheduleName = str("Schedule Name");
        s.Mode = str("Mode");
        s.LoadBehavior = str("Load Behavior");
        s.ScenarioDuration = str("Scenario Duration");
    }
    // The work files and folder keys its import made, relative to the session's folder.
    const std::string folder = ExtractFilePath(owner->SessionFile);
    // Each entry is a key of the section: the counts are bounded by the keys it holds.
    TStringList keys;
    ini.ReadSection(section, keys);
    for (int32_t i = 0, n = ReadSessionCount(ini, section, "NumWorkFiles", 0, keys.Count()); i < n; ++i) {
        const std::string name = str(("WorkFile" + IntToStr(i)).c_str());
        // RemoveFromDatabase deletes these paths later, so a stored name is taken only when it is
        // made of plain components below the session's folder; another one is dropped without a
        // message.
        if (IsPlainRelativePath(name)) ImportWorkFiles.push_back(folder + name);
    }
    for (int32_t i = 0, n = ReadSessionCount(ini, section, "NumWorkDirKeys", 0, keys.Count()); i < n; ++i)
        ImportWorkDirKeys.push_back(str(("WorkDirKey" + IntToStr(i)).c_str()));
    // Filters lie in sections of their own, so this count is bounded by the numbered sections
    // present and not by the keys.
    const int32_t numFilters =
        ReadSessionCount(ini, section, "NumFilters", 0, NumberedSections(ini, FilterPrefix(section)));
    // SessionStem keeps the final dot: "a/s.lra" gives "a/s." and so "a/s.mdb".
    DbPath = TSba_ResultMgr::SessionStem(owner->SessionFile) + "mdb";
    // Shifted only after ElapsedEnd was taken from the stored pair; GetStoredStartTime and
    // GetStoredEndTime undo this for SaveToIni.
    ScenarioStartTime = ApplyTimeZoneBias(ScenarioStartTime, ScenarioTimeZone, true);
    ScenarioEndTime = ApplyTimeZoneBias(ScenarioEndTime, ScenarioTimeZone, true);
    globalFilter_ = std::make_unique<TSba_FilterData>();
    globalFilter_->LoadFromIni(ini, numFilters, FilterPrefix(section), FunctionsSection);
}

// Defined here because the header only declares the filter and range classes, and the unique_ptr
// members need their full types to delete them.
TSba_Result::~TSba_Result() = default;

// Uses the owner's DataConfig both ways: it is handed to the builder before the build and adjusted
// from LoadInfo afterwards. The result is not yet in the manager's list; AddResult puts it there,
// also when ImportStatus tells of a failure.
std::unique_ptr<TSba_Result> TSba_Result::CreateAndImport(const std::string& resultPath, TSba_ResultMgr* owner,
                                                         const std::string& sessionFile) {
    if (!owner || !owner->DataBuilder()) throw ESba_ResultError("The session cannot import: it has no data builder");
    // The constructor used is private, which std::make_unique could not call.
    std::unique_ptr<TSba_Result> r(new TSba_Result(owner));
    r->CWTestID = -1;
    r->CWRunID = -1;
    r->ResultPath = resultPath;
    r->ResultCWPath = resultPath;
    r->rangeHolder_ = std::make_unique<TSba_RCDimensionData>();
    r->DbPath = TSba_ResultMgr::SessionStem(sessionFile) + "mdb";
    r->IsKavelResult = IsKavelResultFile(resultPath);

    TSbaDataBuilder& builder = *owner->DataBuilder();
    builder.SetDataConfig(owner->DataConfig);
    // The builder gets a plain pointer to an object this result owns. It is set back to null after
    // the build and in both handlers, because the builder lives on in the manager while a failed
    // result is destroyed.
    builder.SetRangeHolder(r->rangeHolder_.get());
    builder.SessionResultCount = owner->ResultPaths.Count();
    builder.TimeFormat = owner->TimeFormat;
    r->ResInSD = owner->DataConfig.CollectionMode == 1;
    try {
        builder.Build(resultPath, r->ResInSD);
    } catch (const ESba_ResultError&) {
        builder.SetRangeHolder(nullptr);
        throw;
    } catch (const std::exception&) {
        builder.SetRangeHolder(nullptr);
        SilentMessageBox(CannotOpen + resultPath, Application().Title(), MB_OK | MB_ICONINFORMATION);
        throw;
    }
    builder.SetRangeHolder(nullptr);
    r->globalFilter_ = std::make_unique<TSba_FilterData>();

    const LoadInfoRec& info = builder.LoadInfo;
    r->ScenarioTimeZone = info.ScenarioTimeZone;
    r->DaylightSavingSecsAddition = info.DaylightSavingSecsAddition;
    r->ElapsedStart = info.ElapsedStart;
    // The same shift as for a result read from the session file, so both kinds hold comparable
    // times.
    r->ScenarioStartTime = ApplyTimeZoneBias(info.ScenarioStartTime, info.ScenarioTimeZone, true);
    r->ElapsedEnd = info.ElapsedEnd;
    r->ScenarioEndTime = ApplyTimeZoneBias(info.ScenarioEndTime, info.ScenarioTimeZone, true);
    r->WebGran = info.WebGran;
    r->ImportErrorText = info.ErrorText;
    r->ImportFailureReason = info.FailureReason;
    // These two lists are what RemoveFromDatabase later deletes and forgets, and SaveToIni keeps
    // them for a later session.
    r->ImportWorkFiles = info.WorkFilesMade;
    r->ImportWorkDirKeys = info.WorkDirKeysMade;
    r->ImportFileProblems = info.FileProblems;
    r->ImportFileProblemLines = info.FileProblemLines;
    r->ScenarioSummary = info.ScenarioSummary;
    r->FilterEdge = info.FilterEdge;
    r->FSartTime = info.FSartTime;
    r->FEndTime = info.FEndTime;
    r->ImportStatus = info.Status;
    r->ResultID = info.ResultID;
    // With this false, a ResultID of -1 means that no row was written, and RemoveFromDatabase then
    // leaves the database alone.
    r->RemoveByPath = false;

    DataCollectionCfgRec& config = owner->DataConfig;
    // Mode 3 makes LoadAggregatedGroups and GetIgnoredUIFields follow the aggregation. A
    // granularity of 0 or less changes the mode alone and keeps the other settings.
    if (info.Aggregated) {
        config.CollectionMode = 3;
        if (info.AggSecGran > 0) {
            config.IngnoreFlds = "Vuser ID";
            config.IngnoreUIFlds = "VuserID";
            config.TransAgg = config.DataPointAgg = config.WebAgg = true;
            config.MonAgg = config.ErrAgg = false;
            config.AggSecGran = info.AggSecGran;
        }
    } else {
        // ResInSD was taken before the build, so a mode 3 left by an earlier aggregated import
        // becomes 2 here: 3 is not 1, ResInSD is false, the mode is 2.
        config.CollectionMode = r->ResInSD ? 1 : 2;
    }
    return r;
}

// Must mirror the keys the constructor reads. The elapsed times are not written: the constructor
// takes the start as 0 and the end as the difference of the stored scenario times. The import's
// status and error texts are not kept either.
void TSba_Result::SaveToIni(TCustomIniFile& ini, const std::string& section) const {
    ini.WriteString(section, "ResultPath", ResultPath);
    ini.WriteString(section, "ResultCWPath", ResultCWPath);
    ini.WriteInteger(section, "NumFilters", globalFilter_ ? globalFilter_->GetDimensionCount() : 0);
    ini.WriteInteger(section, "ScenarioTimeZone", ScenarioTimeZone);
    ini.WriteInteger(section, "DaylightSavingSecsAddition", DaylightSavingSecsAddition);
    ini.WriteInteger(section, "ScenarioStartTime", GetStoredStartTime());
    ini.WriteInteger(section, "ScenarioEndTime", GetStoredEndTime());
    ini.WriteBool(section, "ResInSD", ResInSD);
    ini.WriteInteger(section, "WebGran", WebGran);
    ini.WriteBool(section, "FilterEdge", FilterEdge);
    ini.WriteInteger(section, "FSartTime", FSartTime);
    ini.WriteInteger(section, "FEndTime", FEndTime);
    ini.WriteInteger(section, "CWTestID", CWTestID);
    ini.WriteInteger(section, "CWRunID", CWRunID);
    ini.WriteBool(section, "IsKavelResult", IsKavelResult);
    // A result still named by its path keeps that form until it is imported again.
    if (!RemoveByPath) ini.WriteInteger(section, "ResultID", ResultID);
    // What deleting the result removes of the work folders that other sessions may share.
    const std::string folder = owner_ ? ExtractFilePath(owner_->SessionFile) : std::string();
    // Names are stored relative to the session's folder: with folder "/s/", "/s/run/a.dat" becomes
    // "run/a.dat". Files elsewhere are left out before numbering, so the WorkFile keys run from 0
    // without gaps, as the constructor's loop expects.
    std::vector<std::string> files;
    for (const std::string& file : ImportWorkFiles)
        if (!folder.empty() && file.compare(0, folder.size(), folder) == 0) files.push_back(file.substr(folder.size()));
    ini.WriteInteger(section, "NumWorkFiles", static_cast<int32_t>(files.size()));
    for (size_t i = 0; i < files.size(); ++i) ini.WriteString(section, "WorkFile" + IntToStr(static_cast<int32_t>(i)), files[i]);
    ini.WriteInteger(section, "NumWorkDirKeys", static_cast<int32_t>(ImportWorkDirKeys.size()));
    for (size_t i = 0; i < ImportWorkDirKeys.size(); ++i)
        ini.WriteString(section, "WorkDirKey" + IntToStr(static_cast<int32_t>(i)), ImportWorkDirKeys[i]);
    const TSba_ScenarioSummaryInfo& s = ScenarioSummary;
    if (s.ScenarioType == 0) {
        ini.WriteString(section, "Scenario Type", GoalOriented);
        ini.WriteString(section, "Goal Profile Name", s.GoalProfileName);
        ini.WriteString(section, "Goal", s.Goal);
        ini.WriteString(section, "Min Number of Vusers", s.MinVusers);
        ini.WriteString(section, "Max Number of Vusers", s.MaxVusers);
        ini.WriteString(section, "Load Behavior", s.LoadBehavior);
        ini.WriteString(section, "Scenario Duration", s.ScenarioDuration);
    } else {
        ini.WriteString(section, "Scenario Type", Manual);
        ini.WriteString(section, "Schedule Name", s.ScheduleName);
        ini.WriteString(section, "Mode", s.Mode);
        ini.WriteString(section, "Load Behavior", s.LoadBehavior);
        ini.WriteString(section, "Scenario Duration", s.ScenarioDuration);
    }
    if (globalFilter_) {
        const int32_t count = globalFilter_->GetDimensionCount();
        globalFilter_->SaveToIni(ini, count, FilterPrefix(section), FunctionsSection, false);
    }
}

bool TSba_Result::IsKavelResultFile(const std::string& resultPath) {
    if (!FileExists(resultPath)) return false;
    const std::string product = LowerCase(TMemIniFile(resultPath).ReadString("Scenario", "Product", ""));
    return product.find("kavel") != std::string::npos || product.find("tuning") != std::string::npos;
}

// Two independent halves: first the work files and folder keys, then the database rows. A failure
// in the first is logged and does not stop the second. The lists are cleared even if something
// stays, so a second call does not try the same files again.
void TSba_Result::RemoveFromDatabase() {
    {
        // Latest first: a folder goes only once it is empty.
        for (auto it = ImportWorkFiles.rbegin(); it != ImportWorkFiles.rend(); ++it)
            if (!(DirectoryExists(*it) ? RemoveDir(*it) : DeleteFile(*it)))
                WriteLogLine("The work file " + *it + " of the import of " + ResultPath + " stays", llWarning);
        ImportWorkFiles.clear();
        try {
            // The collection is asked for only when there are keys to forget, because
            // GetDirsCollection creates it when there is none.
            if (TSba_DirsCollection* dirs = owner_ && !ImportWorkDirKeys.empty() ? owner_->GetDirsCollection() : nullptr)
                for (const std::string& key : ImportWorkDirKeys) dirs->ForgetDirectory(key);
        } catch (const std::exception& e) {
            WriteLogLine("The work folder keys of the import of " + ResultPath + " stay: " + e.what(), llWarning);
        }
        ImportWorkDirKeys.clear();
    }
    if (ResultID == -1 && !RemoveByPath) return;  // the import wrote no Result row
    try {
        TSba_DatabaseDataModule* db = owner_ ? owner_->GetDatabase() : nullptr;
        TSba_DirsCollection* dirs = db ? owner_->GetDirsCollection() : nullptr;
        if (!db || !dirs) return;
        // The id is passed when the result has one; -1 leaves the path to name the rows, which is
        // the case of a section saved without ResultID.
        if (!RemoveResultRows(*db, *dirs, ResultPath, RemoveByPath ? -1 : ResultID, true))
            WriteLogLine("No row removal is available: the rows of " + ResultPath + " stay", llWarning);
    } catch (const std::exception& e) {
        WriteLogLine("Removing the rows of " + ResultPath + " failed: " + e.what(), llWarning);
    } catch (...) {
    }
}

// Ownership moves to the caller, and RangeHolder() returns null from then on.
std::unique_ptr<TSba_RCDimensionData> TSba_Result::TakeRangeHolder() { return std::move(rangeHolder_); }

void TSba_Result::ComputeDefaultGranularities() {
    ComputeTimeGranularity();
    ComputeResponseTimeGranularity();
}

// Starts from the catalogue's end time, or ElapsedEnd without a catalogue, and narrows it by the
// edge filter and then by the elapsed-time filter. With an end of 3600, an edge filter of 600 to
// 1800 leaves 1200, and a filter range 300 wide then leaves 300.
void TSba_Result::ComputeTimeGranularity() {
    const TSba_MetadataInfo* metadata = GetMetadataInfo();
    int64_t span = metadata ? metadata->EndTime : ElapsedEnd;
    if (FilterEdge) span = std::min<int64_t>(FEndTime, span) - FSartTime;
    if (globalFilter_ && globalFilter_->HasContinuousDimension()) {
        if (TSba_Dimension* d = globalFilter_->FindDimension(LoadSbaText(txtScenarioElapsedTime));
            d && d->GetCount() > 0) {
            TContinuousDimensionValue range;
            d->GetValueRange(0, range);
            // At least 1, so an empty range does not bring the span to 0; the minimum on the next
            // line lets the filter shorten the span but not lengthen it.
            const int64_t width = std::max<int64_t>(1, RoundHalfEven(static_cast<long double>(range.Max) - range.Min));
            span = std::min(span, width);
        }
    }
    // Brings the 64-bit span into range before the cast, which would otherwise change its value.
    span = std::clamp<int64_t>(span, INT32_MIN, INT32_MAX);
    DefaultGranularity = GranularityForDuration(static_cast<int32_t>(span));
}

float TSba_Result::ResponseTimeGranularityFor(double low, double high) {
    // From 0 to 900, v is 45; 1, 10 and 30 fit and 60 does not, so the result is 30. The last
    // fitting step wins, so the list must stay ascending.
    const double v = (high - low) / 20;
    float result = 1;
    for (float g : {1.0f, 10.0f, 30.0f, 60.0f, 120.0f, 600.0f, 3600.0f})
        if (g <= v) result = g;
    return result;
}

void TSba_Result::ComputeResponseTimeGranularity() {
    const TSba_GlobalMetaDataInfo* global = owner_ ? owner_->GetGlobalMetaDataInfo() : nullptr;
    const TSba_Dimension* d = global ? global->FindDimension(LoadSbaText(txtTransactionResponseTime)) : nullptr;
    if (!d) return;
    // Start values for the search: with no values in the dimension they give (0 - 1000) / 20 =
    // -50, below each step, and the granularity is 1.
    double low = 1000, high = 0;
    for (int32_t i = 0; i < d->GetCount(); ++i) {
        TRelatedContinuousDimensionValue value;
        d->GetValueRecord(i, value);
        low = std::min(low, value.Min);
        high = std::max(high, value.Max);
    }
    ResponseTimeGranularity = ResponseTimeGranularityFor(low, high);
}

// Intersects the run with its own edge filter: 0 to 3600 with a filter of 600 to 5000 gives 600 to
// 3600. The bounds are not ordered afterwards, so a filter from 4000 to 5000 gives 4000 to 3600.
void TSba_Result::GetTimeRange(int32_t& from, int32_t& to) const {
    if (FilterEdge) {
        from = std::max(ElapsedStart, FSartTime);
        to = std::min(ElapsedEnd, FEndTime);
    } else {
        from = ElapsedStart;
        to = ElapsedEnd;
    }
}

void TSba_Result::GetDefaultGranularity(int32_t& value, int32_t& scale, int32_t requested) const {
    // DefaultGranularity is 0 until ComputeTimeGranularity has run; the cast drops any fraction.
    value = static_cast<int32_t>(requested > 0 ? GranularityForDuration(requested) : DefaultGranularity);
    scale = 2;
}

int32_t TSba_Result::GetStoredStartTime() const { return ApplyTimeZoneBias(ScenarioStartTime, ScenarioTimeZone, false); }
int32_t TSba_Result::GetStoredEndTime() const { return ApplyTimeZoneBias(ScenarioEndTime, ScenarioTimeZone, false); }

// Fixed granularity, no owner or an unknown measurement give 5. A measurement's own step counts
// only if the run is at least that long: with 60 and a run of 45, GetAutoGranularity(45) decides.
int32_t TSba_Result::GetWebGranularity(const std::string& measurementName) const {
    if (!owner_ || owner_->DataConfig.FixedWebGranularity) return 5;
    int32_t granularity = 5;
    for (const TSba_WebMeasurement& m : owner_->WebMeasurements)
        if (m.UIName == measurementName) {
            granularity = m.Granularity;
            break;
        }
    return granularity > ElapsedEnd ? GetAutoGranularity(ElapsedEnd) : granularity;
}

TSba_DatabaseDataModule* TSba_Result::GetDatabase() const { return owner_ ? owner_->GetDatabase() : nullptr; }
TSba_MetadataInfo* TSba_Result::GetMetadataInfo() const { return owner_ ? owner_->GetMetadataInfo() : nullptr; }
TSba_GlobalMetaDataInfo* TSba_Result::GetGlobalMetaDataInfo() const {
    return owner_ ? owner_->GetGlobalMetaDataInfo() : nullptr;
}
DataCollectionCfgRec TSba_Result::GetDataConfig() const { return owner_ ? owner_->DataConfig : DataCollectionCfgRec{}; }

// Mode 1 uses the grouped fields that the manager's LoadAggregatedGroups read from
// SummaryData.ini, so they are empty before that has run.
std::string TSba_Result::GetIgnoredUIFields() const {
    const DataCollectionCfgRec c = GetDataConfig();
    if (c.CollectionMode == 3) return c.IngnoreUIFlds;
    if (c.CollectionMode == 1) return c.GroupedFieldsUI;
    return std::string();
}

bool TSba_Result::IsAggregatedGroup(const std::string& groupName) const {
    // The list does not exist until LoadAggregatedGroups has run; until then no group counts as
    // aggregated.
    return owner_ && owner_->AggregatedGroups && owner_->AggregatedGroups->IndexOf(groupName) >= 0;
}

int32_t TSba_Result::GetAggregationGranularity(const std::string& groupName) const {
    // Checked first because the manager also fills AggregatedGroups for summary data, where
    // AggSecGran must not apply.
    if (ResInSD) return 1;
    return IsAggregatedGroup(groupName) ? owner_->DataConfig.AggSecGran : 1;
}

// The session's filter, which RecomputeSessionRange widens over the results, and not this result's
// own fields.
TSba_TimeFilter TSba_Result::GetTimeFilter() const {
    const DataCollectionCfgRec c = GetDataConfig();
    return {c.FilterEdge, c.FSartTime, c.FEndTime};
}

// From here on the accessors use the owner unchecked; both ways of making a result refuse a null
// one.
const TStringList& TSba_Result::GetSessionResultPaths() const { return owner_->ResultPaths; }
void TSba_Result::GetSessionResultNames(TStringList& list) const { owner_->GetResultPathList(list); }
bool TSba_Result::SessionHasSeveralResults() const { return owner_->HasSeveralResults(); }
bool TSba_Result::IsSummaryData() const { return owner_->IsSummaryData; }
int32_t TSba_Result::GetTimeFormat() const { return owner_->TimeFormat; }
std::string TSba_Result::GetSessionDir() const { return ExcludeTrailingPathDelimiter(ExtractFilePath(owner_->SessionFile)); }
std::string TSba_Result::GetSessionFile() const { return owner_->SessionFile; }

void TSba_Result::GetSessionTimeRange(int32_t& start, int32_t& end) const {
    start = owner_->SessionStartTime;
    end = owner_->SessionEndTime;
}

bool TSba_Result::HasEventType(const std::string& eventType) const { return owner_->HasEventType(eventType); }

std::string TSba_Result::GetTimeAxisFormat(int32_t minEnd) const {
    // A session of 0 to 3600 still shows "nn:ss" and one of 0 to 3601 shows "hh:nn"; minEnd can
    // lengthen the span but not shorten it.
    const int64_t span = static_cast<int64_t>(std::max(owner_->SessionEndTime, minEnd)) - owner_->SessionStartTime;
    return span < 3601 ? "nn:ss" : "hh:nn";
}

}  // namespace sba
