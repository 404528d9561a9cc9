#include "SbaMetadataInfo.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "Apartment.h"
#include "DbBackend.h"
#include "SbaConstants.h"
#include "SbaContinuousDimension.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDiscreteDimension.h"
#include "SbaMetadataDataModule.h"
#include "SbaRCDimensionData.h"
#include "RegularFile.h"
#include "SettingsLog.h"
#include "StringList.h"
#include "SysUtils.h"
#include "TextUtils.h"

namespace sba {

namespace {

std::string TableSection(int32_t index) { return "Table_" + IntToStr(index); }

// Trunc into the 32-bit bounds; a value that is no number gives 0.
int32_t TruncTime(double value) {
    if (!std::isfinite(value)) return 0;
    const double t = std::trunc(value);
    if (t <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    if (t >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(t);
}

// The text of the cache file; false with Why set when there is none to read: empty Why for a
// missing file, else what is wrong with what stands there (a link, a FIFO, a folder, binary bytes).
// Regular is false when what stands there is no regular file of its own.
bool ReadCacheText(const std::string& path, std::string& text, std::string& why, bool& regular) {
    why.clear();
    regular = true;
    if (!ReadRegularFile(path, text, MaxSideFileBytes, false)) {
        const int error = errno;
        regular = error != ELOOP && error != EISDIR && error != ENODEV;
        if (error != ENOENT && error != ENOTDIR) why = "it " + RegularFileRefusal(error);
        return false;
    }
    // Another encoding (UTF-16) or binary bytes are no cache of ours.
    if (text.find('\0') != std::string::npos) {
        why = "it is not a text file";
        return false;
    }
    return true;
}

// The items of a "*DimName=" entry: separated by ";" or blanks, a double-quoted item may hold blanks.
void SplitDimNameItems(const std::string& text, TStringList& items) {
    items.Delimiter = ';';
    items.QuoteChar = '"';
    items.StrictDelimiter = false;
    items.SetDelimitedText(text);
}

}  // namespace

// ---- Construction

TSba_MetadataInfo::TSba_MetadataInfo(TSba_DatabaseDataModule* database) { BuildFromDatabase(database); }

TSba_MetadataInfo::TSba_MetadataInfo(TSba_DatabaseDataModule* database, const TSba_MetadataInfo& previous,
                                     const TRowMarks& marks, int32_t resultId) {
    const TMerge merge{previous, marks, resultId};
    BuildFromDatabase(database, &merge);
}

TSba_MetadataInfo::TSba_MetadataInfo(TFromCache, TSba_DatabaseDataModule* database) : database_(database) {}

TSba_MetadataInfo::~TSba_MetadataInfo() {
    factTables_.clear();
    metadataModule_.reset();
}

void TSba_MetadataInfo::BuildFromDatabase(TSba_DatabaseDataModule* database, const TMerge* merge) {
    factTables_.clear();
    database_ = database;
    metadataModule_ = std::make_unique<TSba_MetadataDataModule>();
    metadataModule_->SetDatabase(database);
    ProcessMessages();
    std::vector<std::string> names;
    metadataModule_->OpenMainFactTables();
    TAdoDataSet& query = metadataModule_->MetaDataQuery();
    for (; query.Active() && !query.Eof() && static_cast<int32_t>(names.size()) < MaxFactTables; query.Next())
        names.push_back(query.Fields(0).AsString());
    query.Close();
    for (const std::string& name : names) {
        TSba_MainFactTableInfo::TMergeSource source;
        if (merge) {
            const auto mark = std::find_if(merge->Marks.begin(), merge->Marks.end(),
                                           [&name](const TRowMark& m) { return m.Table == name; });
            for (const auto& p : merge->Previous.factTables_)
                if (p->TableName() == name) source.Previous = p.get();
            if (mark != merge->Marks.end()) {
                source.AddedRows = TSba_MetadataDataModule::AddedRowsCondition(name, mark->Mark, merge->ResultId);
                source.PreviousHadRows = mark->HadRows;
            }
        }
        factTables_.push_back(std::make_unique<TSba_MainFactTableInfo>(metadataModule_.get(), name, false, source));
    }
    metadataModule_->MetaDataQuery().Close();
    CacheOutOfDate = true;
}

std::string TSba_MetadataInfo::MetadataCacheName(const std::string& databasePath) {
    return ChangeFileExt(databasePath, ".mtd");
}

std::unique_ptr<TSba_MetadataInfo> TSba_MetadataInfo::CreateFromCache(const std::string& databasePath,
                                                                      TSba_DatabaseDataModule* database) {
    const std::string cacheName = MetadataCacheName(databasePath);
    std::string text, why;
    bool regular = true, listsTables = true;
    if (ReadCacheText(cacheName, text, why, regular)) {
        std::unique_ptr<TSba_MetadataInfo> info(new TSba_MetadataInfo(TFromCache{}, database));
        TMemIniFile ini;
        ini.SetText(text);
        if (info->ReadCache(ini, why, listsTables)) {
            info->fromCache_ = true;
            info->ValuesFromRows = ini.ReadBool("General", "ValuesFromRows", false);
            info->RowValuesKept = ini.ReadBool("General", "RowValuesKept", false);
            info->CacheOutOfDate = false;
            return info;
        }
    }
    if (!why.empty())
        WriteLogLine("The metadata cache " + cacheName + " cannot be read (" + why + "): it is rebuilt from the database",
                     llWarning);
    // A cache is made again from the database. A file of the cache's own that held tables is not
    // rewritten on that account when the session closes (an older session's cache waits for its
    // upgrade, which removes it); one that lists none, and what stands in the place of a file (a
    // link, a FIFO), are written over as a missing cache is. A save of the session writes the cache
    // anew, without what the damaged file held.
    auto info = std::make_unique<TSba_MetadataInfo>(database);
    info->rebuilt_ = !why.empty();
    if (!why.empty() && regular && listsTables) info->CacheOutOfDate = false;
    return info;
}

bool TSba_MetadataInfo::ReadCache(TCustomIniFile& ini, std::string& why, bool& listsTables) {
    try {
        metadataModule_ = std::make_unique<TSba_MetadataDataModule>();
        metadataModule_->SetDatabase(database_);
        const int32_t listed = ini.ReadInteger("General", "TableCount", 2);
        listsTables = listed >= 1;
        if (!listsTables) throw EIniFileException("[General] TableCount=" + IntToStr(listed) + " lists no table");
        const int32_t count = std::min(listed, MaxFactTables);
        for (int32_t i = 0; i < count; ++i) {
            const std::string section = TableSection(i);
            if (ini.ReadString(section, "FactTableName", "").empty())
                throw EIniFileException("[" + section + "] names no fact table");
            factTables_.push_back(TSba_MainFactTableInfo::CreateFromIni(ini, section, metadataModule_.get()));
            // A cache that does not match its database is as damaged as one that cannot be read.
            if (const std::string mismatch = factTables_.back()->CacheMismatch(); !mismatch.empty())
                throw EIniFileException(mismatch);
        }
        return true;
    } catch (const std::exception& e) {
        why = e.what();
        factTables_.clear();
        metadataModule_.reset();
        return false;
    }
}

void TSba_MetadataInfo::SaveMetadataCache(const std::string& databasePath) {
    TMemIniFile ini(MetadataCacheName(databasePath));
    if (rebuilt_) ini.Clear();
    ini.WriteInteger("General", "TableCount", Count());
    ini.WriteBool("General", "ValuesFromRows", ValuesFromRows);
    ini.WriteBool("General", "RowValuesKept", RowValuesKept);
    for (int32_t i = 0; i < Count(); ++i) factTables_[static_cast<size_t>(i)]->SaveToIni(ini, TableSection(i));
    ini.UpdateFile();
    CacheOutOfDate = false;
    rebuilt_ = false;
}

// ---- Tables

TSba_MainFactTableInfo* TSba_MetadataInfo::FindFactTable(const std::string& name) const {
    for (const auto& t : factTables_)
        if (SameText(t->TableName(), name)) return t.get();
    for (const auto& t : factTables_)
        if (SameText(t->TableName(), DefaultFactTable)) return t.get();
    return nullptr;
}

TSba_MainFactTableInfo* TSba_MetadataInfo::GetFactTable(int32_t index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return factTables_[static_cast<size_t>(index)].get();
}

std::string TSba_MetadataInfo::GetEventTypeDimension(const TSba_MainFactTableInfo* factTable) {
    return factTable && factTable->TableName() == "URL_meter" ? "URL Type" : "Event Type";
}

// ---- Questions of the graphs and templates

bool TSba_MetadataInfo::HasEventType(const std::string& value, const std::string& dimensionName) const {
    for (const auto& t : factTables_) {
        TSba_Dimension* d =
            t->FindDimension(dimensionName.empty() ? GetEventTypeDimension(t.get()) : dimensionName);
        if (!d) continue;
        auto* discrete = dynamic_cast<TSba_DiscreteDimension*>(d);
        if (!discrete) throw EInvalidCast("Invalid class typecast");
        if (discrete->ContainsValue(value)) return true;
    }
    return false;
}

bool TSba_MetadataInfo::HasTemplateData(const std::string& eventType, const std::string& names) const {
    // An empty list names no graph (the comma split of "" would give one empty entry).
    if (names.empty()) return false;
    TStringList entries;
    SplitCommaList(names, entries, false);
    for (int i = 0; i < entries.Count(); ++i)
        if (HasGraphData(eventType, entries[i])) return true;
    return false;
}

bool TSba_MetadataInfo::HasGraphData(const std::string& eventType, const std::string& name) const {
    if (eventType == "BreakDown") {
        TSba_MainFactTableInfo* t = FindFactTable("BREAKDOWN_METER");
        if (!t) return false;
        int points = 0;
        if (TSba_Dimension* d = t->FindDimension("Event Name"); d && !d->IsEmpty()) ++points;
        for (const char* rangeName : {"First Buffer", "Size"}) {
            TSba_Dimension* d = t->FindDimension(rangeName);
            if (!d) continue;
            TContinuousDimensionValue range;
            d->GetValueRange(0, range);
            if (range.Max > 0) ++points;
        }
        return points >= 2;
    }
    if (!eventType.empty() && !HasEventType(eventType, "")) return false;
    if (name.empty()) return true;
    static const std::string dimNamePrefix = "*DimName=";
    if (name.compare(0, dimNamePrefix.size(), dimNamePrefix) == 0) {
        TStringList items;
        SplitDimNameItems(name.substr(dimNamePrefix.size()), items);
        if (items.Count() != 2) return false;
        TSba_MainFactTableInfo* t = FindFactTable(items[0]);
        if (!t) return false;
        auto* d = dynamic_cast<TSba_ContinuousDimension*>(t->FindDimension(items[1]));
        if (!d || d->IsEmpty()) return false;
        if (d->NumValues > 1) return true;
        TContinuousDimensionValue range;
        d->GetValueRange(0, range);
        return range.Max >= 0;
    }
    TSba_MainFactTableInfo* eventMeter = FindFactTable("Event_meter");
    TSba_Dimension* events = eventMeter ? eventMeter->FindDimension("Event Name") : nullptr;
    if (!events) return false;
    const bool prefix = name.back() == '*';
    const std::string wanted = prefix ? name.substr(0, name.size() - 1) : name;
    for (int32_t i = 0; i < events->NumValues; ++i) {
        std::string text;
        events->GetValueText(i, text);
        if (prefix ? StartsWith(text, wanted) : text == wanted) return true;
    }
    return false;
}

// ---- Values loaded after construction

void TSba_MetadataInfo::LoadTimeRange(int32_t start, int32_t end) {
    StartTime = start;
    EndTime = end;
    bool loaded = false;
    for (const auto& t : factTables_) {
        if (!t->LoadEndTimeRange(start, end)) {
            loaded = true;
            break;
        }
    }
    if (!loaded || !metadataModule_) return;
    std::string table, field;
    if (metadataModule_->GetElapsedTimeColumn(table, field)) {
        TSba_MainFactTableInfo* t = FindFactTable(table);
        auto* d = t ? dynamic_cast<TSba_ContinuousDimension*>(t->FindDimension(field)) : nullptr;
        if (d) {
            // The table that loaded its end times need not be this one (the catalogue gives the
            // tables in no fixed order on every database kind).
            if (d->IsEmpty()) d->LoadValuesFromDB(d->DimensionTableName, "", true);
            TContinuousDimensionValue range;
            d->GetValueRange(0, range);
            StartTime = TruncTime(range.Min);
            EndTime = TruncTime(range.Max);
        }
    }
    metadataModule_->MetaDataQuery().Close();
}

void TSba_MetadataInfo::LoadValueDimensions(const TSba_RCDimensionData* holder) {
    // On the file kind the next import finds the rows added since by their row ids: the values of
    // these rows, kept apart from the holder's, spare it reading them again.
    const bool keep = holder && database_ && BackendOfProvider(database_->Connection().Provider()) == TDbBackendKind::Sqlite;
    bool kept = keep;
    for (const auto& t : factTables_) {
        if (!t->FindDimension("Value")) continue;
        // False: the values came from the rows.
        if (t->LoadValueDimension(holder, keep) && !t->KeepsRowValues()) kept = false;
    }
    LoadFatherIds(holder);
    // Values read from the cache stay what the cache says they are.
    if (holder) {
        ValuesFromRows = false;
        RowValuesKept = kept;
    } else if (!fromCache_) {
        ValuesFromRows = true;
        RowValuesKept = false;
    }
}

void TSba_MetadataInfo::LoadFatherIds(const TSba_RCDimensionData* holder) {
    TSba_MainFactTableInfo* eventMeter = FindFactTable("Event_meter");
    TSba_Dimension* father = eventMeter ? eventMeter->FindDimension("Father ID") : nullptr;
    if (!father) return;
    if (!holder) {
        father->LoadValuesFromDB(father->DimensionTableName, "", true);
        return;
    }
    TStringList used;
    holder->GetUsedIndexes(&used);
    father->ClearValues();
    for (int i = 0; i < used.Count(); ++i) father->AddValue(used[i]);
}

TSba_MetadataInfo::TRowMarks TSba_MetadataInfo::MarkRows() const {
    TRowMarks marks;
    if (!metadataModule_) return marks;
    for (const auto& t : factTables_) {
        TRowMark m{t->TableName(), metadataModule_->GetRowMark(t->TableName()), true};
        m.HadRows = m.Mark >= 0 ? m.Mark > 0 : metadataModule_->HasRows(m.Table);
        // The server kind merges the rows of the next result: they are found by an index.
        if (m.Mark < 0) metadataModule_->IndexResultRows(m.Table);
        marks.push_back(m);
    }
    return marks;
}

void TSba_MetadataInfo::MergeValueDimensions(const TSba_MetadataInfo& previous, const TRowMarks& marks,
                                             int32_t resultId) {
    for (const auto& t : factTables_) {
        if (!t->FindDimension("Value")) continue;
        const TSba_MainFactTableInfo* before = nullptr;
        for (const auto& p : previous.factTables_)
            if (p->TableName() == t->TableName()) before = p.get();
        const auto mark =
            std::find_if(marks.begin(), marks.end(), [&t](const TRowMark& m) { return m.Table == t->TableName(); });
        const std::string added =
            before && mark != marks.end() ? TSba_MetadataDataModule::AddedRowsCondition(t->TableName(), mark->Mark, resultId)
                                          : std::string();
        if (added.empty() || !t->MergeValueDimension(*before, added, mark->HadRows, mark->Mark))
            t->LoadValueDimension(nullptr);
    }
    LoadFatherIds(nullptr);
    ValuesFromRows = true;
    RowValuesKept = false;
}

bool TSba_MetadataInfo::HasSeveralResults() const {
    TSba_MainFactTableInfo* t = FindFactTable(DefaultFactTable);
    TSba_Dimension* result = t ? t->FindDimension("Result Name") : nullptr;
    if (!result) return false;
    std::unique_ptr<TSba_Dimension> copy = result->CreateCopy(false);
    copy->LoadValuesFromDB(DefaultFactTable, "", false);
    return copy->GetCount() > 1;
}

}  // namespace sba
