/*
 * Turns measurement definitions and their records into fact rows. Init reads the section's default
 * configuration and its filters, AddMeasurement keeps each definition under its id, and
 * ProcessRecord looks up the definition of a record and writes the row. At its first record a
 * measurement is resolved: the first matching filter, or else the default, supplies the tables,
 * and the secondary rows are built. Their ids stay in the definition's assignments and serve all
 * later records. A definition must therefore come before its records, as a record with an unknown
 * id is dropped.
 */
#include "SbaMsrsLoader.h"

#include <cmath>

#include "SbaDbLoader6.h"
#include "SbaEvents.h"
#include "SbaTexts.h"
#include "SysUtils.h"
#include "TextUtils.h"

namespace sba {

namespace {

constexpr uint16_t NoSqlText = 65302;
constexpr const char* TransactionItemName = "szTransName";

bool IsIntegerKind(uint8_t kind) { return kind == CellKindInteger || kind == 3; }

}  // namespace

void TMsrsLoader::Init(const TCustomIniFile& ini, const std::string& section) {
    TableInfo.Init(ini, section);
    ValuesProfile.SetText(ini.ReadString(section, "ValuesProfile", ""));
    std::string name = section + "_sub_0";
    for (int i = 0; ini.SectionExists(name);) {
        auto filter = std::make_unique<TSba_SDMonFilter>();
        filter->Init(ini, name, Loader);
        // The order matters, because ResolveMeasurement takes the first filter that matches.
        Filters.push_back(std::move(filter));
        ++i;
        name = section + "_" + IntToStr(i);
    }
    TreePaths.Init(ini, section);
    // Takes TableInfo, which must have been read before.
    SecondaryTables.Init(ini, TableInfo, Loader);
}

// The last counted value is the measurement's id and those before it describe it: with a Count of
// 4, Values[3] is the id and three values are kept.
void TMsrsLoader::AddMeasurement(TSDEvent& event) {
    if (event.Count < 1 || static_cast<size_t>(event.Count) > event.Values.size()) return;
    const int32_t id = event.Values[static_cast<size_t>(event.Count) - 1].AsInt();
    if (id < 0) return;
    // Creates an empty pointer for a new id, which is filled below.
    auto& entry = Measurements[id];
    if (entry) return;  // the first definition of an id wins
    entry = std::make_unique<TSba_SDMonEventProps>();
    entry->Count = event.Count - 1;
    entry->Values.assign(event.Values.begin(), event.Values.begin() + entry->Count);
}

TSba_SDMonEventProps* TMsrsLoader::FindMeasurement(int32_t id) const {
    const auto it = Measurements.find(id);
    return it == Measurements.end() ? nullptr : it->second.get();
}

void TMsrsLoader::ProcessRecord(TSDEvent& event) {
    // A record without its id and time cannot be placed.
    if (event.Count < 2 || event.Values.size() < 2) return;
    const int32_t id = event.Values[0].AsInt();
    TSba_SDMonEventProps* props = id < 0 ? nullptr : FindMeasurement(id);
    if (!props) return;

    double t = event.Values[1].AsDouble() - Loader->FScenarioStart;
    // Times outside the run are moved to its edges, not dropped: with a start of 1000 and a
    // duration of 600, 998.5 becomes 0 and 1700.25 becomes 600. The filter below therefore tests
    // the moved time.
    t = std::max(0.0, t);
    t = CutToMilliseconds(t);
    t = std::min(t, static_cast<double>(Loader->FDuration));
    if (Loader->FFilterEdge && (t < Loader->FFilterStart || t > Loader->FFilterEnd)) return;

    const TConfiguration config = ResolveMeasurement(*props);
    TSba_DbFactTable* fact = config.SecondaryTables->FactTable;
    if (!fact) return;
    TSba_ValuesProfile& profile = *config.ValuesProfile;
    // The profile reads its column values from this record. The guard below clears the pointer on
    // every way out, exceptions included, so that the profile does not keep an event that belongs
    // to the caller.
    profile.Record = &event;
    struct TRecordReset {
        TSba_ValuesProfile& profile;
        ~TRecordReset() { profile.Record = nullptr; }
    } reset{profile};

    const int32_t resultColumn = config.SecondaryTables->ResultIdColumn;
    // Columns 0 and 2 and the result id column are filled here, and the loop below leaves them
    // alone.
    fact->SetInt(0, Loader->FEventCounter);
    fact->SetFloat(2, t);
    if (resultColumn >= 0) fact->SetInt(resultColumn, Loader->FResultId);
    // Assignments are taken in ascending column order: one whose column does not come up in that
    // order is not used, and neither are those after it.
    size_t j = 0;
    for (int c = 1; c < fact->ColumnCount; ++c) {
        if (c == 2 || c == resultColumn) continue;
        // With assignments for columns 3, 1 and 5, only column 3 gets its id: the loop then waits
        // for column 1, which has passed, and columns 1 and 5 are filled from the profile.
        if (j < props->Assignments.size() && c == props->Assignments[j].Column) {
            fact->SetInt(c, props->Assignments[j].Id);
            ++j;
            continue;
        }
        const uint8_t kind = fact->GetCellKind(c);
        if (IsIntegerKind(kind)) fact->SetInt(c, profile.GetInt(c));
        else if (kind == CellKindFloat) fact->SetFloat(c, profile.GetFloat(c));
    }
    // Tests the cells just set, so it has to follow the loop. A rejected row does not use up an
    // event counter.
    if (!ValidateRow(*fact, *props, *config.TableInfo, id)) return;
    fact->WriteRow(true);
    ++Loader->FEventCounter;
}

bool TMsrsLoader::ValidateRow(TSba_DbFactTable& fact, const TSba_SDMonEventProps& props,
                              const TSba_TableInfo& tableInfo, int32_t id) {
    // Without both columns there is nothing to test.
    if (fact.ACountColumn < 0 || fact.AMinimumColumn < 0) return true;
    // A positive count is enough; the minimum only decides which message a rejected row gets.
    if (fact.GetFloat(fact.ACountColumn) > 0) return true;
    const double minimum = fact.GetFloat(fact.AMinimumColumn);
    // NaN or a value from 1e100 up is reported as missing; any other minimum is reported as a
    // count of 0.
    const bool missing = std::isnan(minimum) || minimum >= 1e100;
    std::string line = missing ? "Error. Measurement value is missing. Details: Time = "
                               : "Error. Measurement with Count = 0. Data is discarded. Details: Time = ";
    line += IntToStr(static_cast<int64_t>(std::trunc(fact.GetFloat(2))));
    line += ", MsrDescShort - (" + props.MsrDescShort + "), Graph - " + tableInfo.ESName + ", ReqId - " + IntToStr(id);
    Loader->WriteErrorLog(line);
    return false;
}

// The filter search and the table building run once per measurement; later calls only turn
// FilterIndex into pointers to the tables, profile and table info. These belong to this loader or
// its filter and are not copies.
TMsrsLoader::TConfiguration TMsrsLoader::ResolveMeasurement(TSba_SDMonEventProps& props) {
    if (!props.Resolved) {
        Scratch.Clear();
        // Scratch is shared by all measurements. It holds this one's values only during the first
        // call, for the filters and then for BuildMeasurement.
        for (int32_t i = 0; i < props.Count; ++i) Scratch.Add(props.Values[static_cast<size_t>(i)].AsString());
        for (size_t f = 0; f < Filters.size(); ++f)
            if (Filters[f]->Matches(Scratch)) {
                props.FilterIndex = static_cast<int32_t>(f);
                break;
            }
    }
    TConfiguration config{&SecondaryTables, &ValuesProfile, &TableInfo};
    if (props.FilterIndex >= 0) {
        TSba_SDMonFilter& filter = *Filters[static_cast<size_t>(props.FilterIndex)];
        config = TConfiguration{&filter.SecondaryTables, &filter.ValuesProfile, &filter.TableInfo};
    }
    if (!props.Resolved) {
        BuildMeasurement(*config.SecondaryTables, props, Scratch);
        props.Resolved = true;
    }
    return config;
}

// Fills one row in each secondary table, in their configured order, and records its id as an
// assignment. The order counts, since a later table may use the row id of an earlier one or the
// transaction path it found.
void TMsrsLoader::BuildMeasurement(TSba_SDMonSecondaryTables& secTables, TSba_SDMonEventProps& props,
                                   const TStringList& items) {
    props.MsrDescShort.clear();
    std::string transPath;
    TSba_SDMonSecondaryTable* transTable = nullptr;
    int32_t treeIndex = -1;
    size_t treePos = 0;
    for (const auto& table : secTables.Items) {
        TSba_SDMonSecondaryTable& s = *table;
        TSba_DbSecondaryTable& sec = *s.SecTable;
        for (size_t k = 0; k < s.Props.size(); ++k) {
            const TSDTableColumn& prop = s.Props[k];
            const std::string text = prop.Value.AsString();
            // Column 0 holds the row's id, so the first item goes into column 1.
            const int column = static_cast<int>(k) + 1;
            std::string value;
            switch (prop.Kind) {
            case sdpItemByName:
                value = items.Values(text);
                if (text == TransactionItemName && !value.empty()) {
                    if (!secTables.FactTable || secTables.FactTable->TableName == "Event_meter") {
                        // The whole name is kept for the tree path before the value is cut to its
                        // last part: "A.B.Login" stays in transPath, while the column gets
                        // "Login".
                        transPath = value;
                        transTable = &s;
                    }
                    const size_t dot = value.rfind('.');
                    if (dot != std::string::npos) value = value.substr(dot + 1);
                }
                break;
            case sdpItemByIndex: {
                const int32_t index = StrToInt(text);
                // Negative indexes count from the end: with 5 items -1 means item 4, while -6
                // gives -1 and raises the error.
                const int64_t i = index < 0 ? static_cast<int64_t>(index) + items.Count() : index;
                if (i < 0 || i >= items.Count()) throw EStringListError("List index out of bounds (" + IntToStr(i) + ")");
                std::string name;
                SplitNameValue(items[static_cast<int>(i)], name, value, false);
                break;
            }
            case sdpText: value = text; break;
            case sdpTreePath:
                treeIndex = StrToInt(text);
                // A transaction's path is built from its name parts; any other measurement asks
                // the configured tree path for its id. transTable is set together with transPath,
                // so it is there whenever the first way is taken.
                value = IntToStr(transPath.empty() ? TreePaths[treeIndex].GetPathId(items)
                                                   : BuildTransactionPath(transPath, *transTable, s));
                // This table's assignment is added only after its last column, at this position.
                treePos = props.Assignments.size();
                break;
            case sdpEarlierRowId: {
                const int32_t index = StrToInt(text);
                // Only tables already finished have an assignment; index 0 is the first of them.
                if (index < 0 || static_cast<size_t>(index) >= props.Assignments.size())
                    throw EInvalidSummaryData("PropInd_" + IntToStr(static_cast<int64_t>(k)) + "=" + text +
                                              " names no earlier secondary table of " + s.SecTableName);
                value = IntToStr(props.Assignments[static_cast<size_t>(index)].Id);
                break;
            }
            default: break;
            }

            // For a linked column the text goes into the last column of the joined table, and the
            // id of that row takes its place here. An empty text becomes -1.
            if (TSba_DbSecondaryTable* joined = sec.GetLinkedTable(column)) {
                if (!value.empty()) {
                    joined->SetString(joined->ColumnCount - 1, value);
                    value = IntToStr(joined->WriteRow(true));
                } else {
                    value = "-1";
                    // Gives the references of -1 a row to point to, added once.
                    if (joined->TableName == "J2EE_SQLs" && !joined->HasMinusOneId) {
                        joined->SetInt(0, -1);
                        joined->SetString(1, LoadSbaText(NoSqlText));
                        joined->SetString(2, "");
                        joined->AddRowWithId(true);
                    }
                }
            }

            const uint8_t kind = sec.GetCellKind(column);
            if (IsIntegerKind(kind)) {
                sec.SetInt(column, StrToInt(value));
            } else if (kind == CellKindFloat) {
                sec.SetFloat(column, StrToFloat(value));
            } else {
                sec.SetString(column, value);
                // Only text columns enter the description, which ValidateRow prints when it
                // rejects a row.
                if (!props.MsrDescShort.empty()) props.MsrDescShort += ", ";
                props.MsrDescShort += sec.GetColumnName(column) + "=" + value;
            }
        }
        props.Assignments.push_back(TSDAssignment{s.FactColumnInd, sec.GetOrAddIdCleaned(-1, false)});
        // The path id is known only once its row exists. treePos still names the right assignment
        // when further tables follow.
        if (treeIndex >= 0) TreePaths[treeIndex].SetPathId(items, props.Assignments[treePos].Id);
    }
    props.Resolved = true;
}

// Adds one node per part of the dotted name, each under the one before: for "A.B", A gets the
// parent -1 and B the id of A's path, and B's path id is returned. Columns 1 to 3 of the current
// rows in both tables are overwritten; BuildMeasurement sets the tree path column and those after
// it only afterwards.
int32_t TMsrsLoader::BuildTransactionPath(const std::string& path, TSba_SDMonSecondaryTable& transTable,
                                          TSba_SDMonSecondaryTable& s) {
    int32_t parent = -1;
    if (path.empty()) return parent;
    TStringList pieces;
    SplitString(path, pieces, ".", false);
    TSba_DbSecondaryTable& names = *transTable.SecTable;
    TSba_DbSecondaryTable& paths = *s.SecTable;
    for (const std::string& piece : pieces) {
        names.SetString(1, "Transaction");
        names.SetString(2, piece);
        names.SetInt(3, -1);
        // An existing row with the same values is reused, so transactions that share leading parts
        // share those nodes.
        const int32_t node = names.GetOrAddIdCleaned(-1, false);
        paths.SetInt(1, parent);
        paths.SetInt(2, 0);
        paths.SetInt(3, node);
        parent = paths.GetOrAddIdCleaned(-1, false);
    }
    return parent;
}

}  // namespace sba
