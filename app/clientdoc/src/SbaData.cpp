/*
 * Turns a graph's stored request into a query on its driver. The select, filter, group-by,
 * granularity and range entries have their macros expanded through NamesMap and go into the
 * driver's lists. Execute rebuilds these lists while NeedsLists is set, adds the percentile
 * settings and runs the driver; ExecuteRawData fills the driver by itself for a row query over an
 * interval of one dimension. Both paths take the main fact table from Metadata, so Metadata has to
 * be built or assigned before a run.
 */
#include "SbaData.h"

#include <algorithm>
#include <set>

#include "FileUtils.h"
#include "SbaContinuousDimension.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDiscreteDimension.h"
#include "SbaDimension.h"
#include "SbaMainFactTableInfo.h"
#include "SbaMetadataDataModule.h"
#include "SettingsLog.h"
#include "SysUtils.h"

namespace sba {

namespace {

constexpr const char* EventNameDimension = "Event Name";

struct TAggregateColumn {
    const char* Name;
    const char* Column;
};
// The first entry also serves as the probe in AddAggregateColumns, which treats the four as all
// present or all missing.
constexpr TAggregateColumn AggregateColumns[] = {
    {"Aggregated Maximum", "Amaximum"},
    {"Aggregated Minimum", "Aminimum"},
    {"Aggregated Sum of Squares", "AsumSq"},
    {"Count", "Acount"},
};

}  // namespace

TSba_Data::TSba_Data() : driver_(std::make_unique<TSba_DriverDataModule>()) {
    driver_->EventName.clear();
    driver_->SingleValue.clear();
    Reset();
}

// Delegating to the default constructor makes sure driver_ exists before SetDatabase uses it.
TSba_Data::TSba_Data(TSba_DatabaseDataModule* database) : TSba_Data() { SetDatabase(database); }

TSba_Data::~TSba_Data() = default;

std::unique_ptr<TSba_Data> TSba_Data::CreateCopy(const TSba_Data& source) {
    if (!source.database_) return std::make_unique<TSba_Data>();
    auto copy = std::make_unique<TSba_Data>(source.database_);
    copy->Assign(source);
    return copy;
}

void TSba_Data::SetDatabase(TSba_DatabaseDataModule* database) {
    if (!database) return;
    // The driver goes first: if it throws, database_ keeps its former value.
    driver_->SetDatabase(database);
    database_ = database;
}

// RawDataDimension, HiddenFunctions, NeedsLists and FirstRun are not taken over; they keep this
// object's values.
void TSba_Data::Assign(const TPersistent& source) {
    const auto* s = dynamic_cast<const TSba_Data*>(&source);
    // Self-assignment has to stop here, because Reset would clear the very state that is to be
    // copied.
    if (!s || s == this) return;
    // Must precede the copying: it sets PercentileSet to false and Top to -1, which the lines
    // below then replace with the source's values.
    Reset();
    if (s->PercentileSet) SetPercentileArgs(s->ValueField, s->ResultSetColumnName, s->DivideInQuery, s->CountField);
    Filter.Assign(s->Filter);
    GroupBy.Assign(s->GroupBy);
    DimensionRanges.Assign(s->DimensionRanges);
    Granularity.Assign(s->Granularity);
    SelectString.Assign(s->SelectString);
    NamesMap.Assign(s->NamesMap);
    Metadata.Assign(s->Metadata);
    driver_->EventName = s->driver_->EventName;
    driver_->SingleValue = s->driver_->SingleValue;
    driver_->RawDataOption = s->driver_->RawDataOption;
    driver_->OptionByte = s->driver_->OptionByte;
    // Sets this object's name only; the driver's MainFactTable follows from Metadata when the
    // lists are built.
    MainFactTableName = s->MainFactTableName;
    Top = s->Top;
}

// The four percentile field names stay, only their flag is cleared. That lets BuildQueryLists
// reset and then just put the flag back.
void TSba_Data::Reset() {
    driver_->Reset();
    GroupByCount = 0;
    GranularityCount = 0;
    PercentileSet = false;
    Top = -1;
}

void TSba_Data::SetMainFactTableName(const std::string& name) {
    // The name is held twice: the driver has one for its query, and KeptDistributionsAsk and
    // PercentileNote read the one here.
    driver_->MainFactTable = name;
    MainFactTableName = name;
}

void TSba_Data::BuildMetaData(const TSba_MainFactTableInfo* group, const std::string& section) {
    // With no value or with several, the driver keeps the event-name text it had.
    if (TSba_Dimension* d = Filter.Basic.FindDimension(EventNameDimension); d && d->GetCount() == 1) {
        std::string text;
        d->GetValueText(0, text);
        driver_->EventName = text;
    }
    Metadata.Build(group, Filter.Basic, &NamesMap, section, HiddenFunctions);
    // Without a group the main fact table name becomes empty.
    SetMainFactTableName(group ? group->TableName() : std::string());
}

void TSba_Data::SetPercentileArgs(const std::string& valueField, const std::string& resultSetColumnName,
                                  const std::string& divideInQuery, const std::string& countField) {
    ValueField = valueField;
    ResultSetColumnName = resultSetColumnName;
    DivideInQuery = divideInQuery;
    CountField = countField;
    PercentileSet = true;
}

// Does not look at PercentileSet, so after a Reset it still gives the last names that were set.
void TSba_Data::GetPercentileArgs(std::string& valueField, std::string& resultSetColumnName,
                                  std::string& divideInQuery, std::string& countField) const {
    valueField = ValueField;
    resultSetColumnName = ResultSetColumnName;
    divideInQuery = DivideInQuery;
    countField = CountField;
}

void TSba_Data::SetResultTableName(const std::string& name, bool temporary, std::string& used) {
    // With the unique number 57 a temporary table is called "T57T", and the given name is not
    // used.
    used = temporary ? "T" + GetUniqueName() + "T" : name;
    driver_->SetGraphTableName(used);
}

bool TSba_Data::IsResultTableName(const std::string& name) {
    // The empty test has to come first, since back() is undefined on an empty string. The closing
    // T is tested here, the rest of the form is left to IsGraphTableName.
    return !name.empty() && name.back() == 'T' && IsGraphTableName(name);
}

// ---- Query lists

void TSba_Data::BuildQueryLists() {
    // Reset turns PercentileSet off, so the flag is carried across it; otherwise Execute would
    // skip the percentile setup that follows the list build.
    const bool percentile = PercentileSet;
    // Empties the lists first, as the steps below only append; a second run would otherwise double
    // the entries and the counters.
    Reset();
    PercentileSet = percentile;
    SetMainFactTableName(Metadata.MainFactTableName);
    AddSelects();
    // The raw-data filters belong to ExecuteRawData alone and are left out here.
    AddConditions(false);
    AddGroupBys();
    AddGranularities();
    AddRanges();
}

void TSba_Data::AddSelects() {
    const TSba_SelectStringData& select = SelectString.Data;
    for (int32_t p = 0; p < select.OrderCount(); ++p) {
        TSelectStringStructure rec;
        select.GetSelectRecord(p, rec);
        driver_->AddSelect(ExpandMacros(rec.Expression), ExpandMacros(rec.Alias), ExpandMacros(rec.Factor),
                           rec.AggregateFunction, rec.ResultSetFunction);
    }
}

// Adds one where entry per dimension, with macros expanded in both the field and the condition
// text.
void TSba_Data::AddFilterConditions(TSba_FilterData& filter, bool effectiveOnly) {
    for (int32_t i = 0; i < filter.GetDimensionCount(); ++i) {
        TSba_Dimension* d = filter.GetDimension(i);
        if (effectiveOnly && !d->Effective) continue;
        const TFilterStructure condition = d->GetCondition(false, true);
        driver_->AddWhere(ExpandMacros(condition.Field), ExpandMacros(condition.Condition));
    }
}

void TSba_Data::AddConditions(bool rawData) {
    AddFilterConditions(Filter.Basic, true);
    AddFilterConditions(Filter.Additional, false);
    if (rawData) AddFilterConditions(Filter.RawData, false);
}

void TSba_Data::AddGroupBys() {
    // Basic entries go in before additional ones, and GroupByCount runs over both lists: two basic
    // and one additional entry give 3.
    for (TSba_GroupByData* list : {&GroupBy.Basic, &GroupBy.Additional}) {
        for (int i = 0; i < list->Count(); ++i) {
            TGroupByStructure s;
            list->GetGroupByStructure(i, s);
            driver_->AddGroupBy(ExpandMacros(s.Field), ExpandMacros(s.Expression), ExpandMacros(s.Alias));
            ++GroupByCount;
        }
    }
}

// Looks in the basic filter, then the additional one, then the metadata. A dimension of that name
// that is not continuous counts as not found, so the search goes on to the next place.
TSba_Dimension* TSba_Data::FindContinuousDimension(const std::string& name) const {
    auto continuous = [](TSba_Dimension* d) { return dynamic_cast<TSba_ContinuousDimension*>(d) ? d : nullptr; };
    if (TSba_Dimension* d = continuous(Filter.Basic.FindDimension(name))) return d;
    if (TSba_Dimension* d = continuous(Filter.Additional.FindDimension(name))) return d;
    return continuous(Metadata.FindDimension(name));
}

void TSba_Data::AddGranularities() {
    const TSba_GranularityData& granularity = Granularity.Data;
    for (int i = 0; i < granularity.Count(); ++i) {
        std::string dimension;
        granularity.GetDimension(i, dimension);
        TGranularityStructure s;
        granularity.GetGranularityStructure(i, s);
        TContinuousDimensionValue range;
        bool found = false;
        // Only the first value's range is used. Without a continuous dimension that has a value,
        // the granularity is still added, with found false and the range as constructed.
        if (TSba_Dimension* d = FindContinuousDimension(dimension); d && d->GetCount() > 0) {
            d->GetValueRange(0, range);
            found = true;
        }
        driver_->AddGranularity(ExpandMacros(s.Field), ExpandMacros(s.Granularity), ExpandMacros(s.Alias), found,
                                range.Min, range.Max);
        ++GranularityCount;
    }
}

void TSba_Data::AddRanges() {
    for (int i = 0; i < DimensionRanges.GetCount(); ++i) {
        // Macros are expanded in a copy, so the stored ranges keep their macro text and can be
        // expanded anew in the next build. The driver's list takes ownership of the copy.
        auto copy = std::make_unique<TDimensionRanges>();
        copy->Assign(*DimensionRanges.GetItem(i));
        copy->DimensionName = ExpandMacros(copy->DimensionName);
        for (TOneRange& r : copy->Ranges) r.Name = ExpandMacros(r.Name);
        driver_->GetRanges()->Add(std::move(copy));
    }
}

// ---- Kept distributions

std::optional<TSba_KeptDistributionsAsk> TSba_Data::KeptDistributionsAsk() {
    // Nothing is asked unless the percentile is over "Value" of Event_meter with no "Divide" in
    // the query text. The table and field names are compared without case, "Divide" with case.
    if (!database_ || !SameText(MainFactTableName, "Event_meter") || !SameText(ValueField, "Value") ||
        DivideInQuery.find("Divide") != std::string::npos)
        return std::nullopt;
    // With exactly one entry over both lists, the list that is not empty holds it.
    if (GroupBy.Basic.Count() + GroupBy.Additional.Count() != 1) return std::nullopt;
    TGroupByStructure by;
    (GroupBy.Basic.Count() ? GroupBy.Basic : GroupBy.Additional).GetGroupByStructure(0, by);
    // The expression is expanded and lower-cased first, so a macro or a different spelling of the
    // column's case still matches.
    if (LowerCase(ExpandMacros(by.Expression)).find("[event name]") == std::string::npos) return std::nullopt;
    TSba_KeptDistributionsAsk ask;
    // A set makes the comparisons below independent of the order and repetition of the selected
    // values.
    auto values = [](TSba_Dimension& d) {
        std::set<std::string> list;
        std::string text;
        for (int32_t i = 0; i < d.GetCount(); ++i) {
            d.GetValueText(i, text);
            list.insert(text);
        }
        return list;
    };
    std::set<std::string> statuses;
    bool statusFiltered = false;
    for (TSba_FilterData* filter : {&Filter.Basic, &Filter.Additional}) {
        for (int32_t i = 0; i < filter->GetDimensionCount(); ++i) {
            TSba_Dimension* d = filter->GetDimension(i);
            // Skips the same dimensions as AddFilterConditions, so the ask describes the filters
            // that the query really applies.
            if (filter == &Filter.Basic && !d->Effective) continue;
            // An ask holds only lists of names and status ids, so a dimension that is not discrete
            // cannot be expressed in it.
            if (!dynamic_cast<TSba_DiscreteDimension*>(d)) return std::nullopt;
            const std::set<std::string> selected = values(*d);
            if (SameText(d->Dimension, "Event Type")) {
                // The selection must be exactly "Transaction"; a further type, an empty selection
                // or a negated one ends the ask.
                if (d->Negated || selected != std::set<std::string>{"Transaction"}) return std::nullopt;
            } else if (SameText(d->Dimension, "Transaction End Status")) {
                // A second status filter would have to be combined with the first, which one list
                // cannot show, so the ask is given up.
                if (d->Negated || statusFiltered) return std::nullopt;
                statusFiltered = true;
                statuses = selected;
            } else if (SameText(d->Dimension, "Transaction Name")) {
                // AllNames also marks whether a name filter was met; a second one ends the ask.
                if (!ask.AllNames) return std::nullopt;
                ask.AllNames = false;
                // A negated name filter is kept as an exclusion list, unlike the status filter,
                // which is refused when negated.
                ask.NamesExcluded = d->Negated;
                ask.Names = selected;
            } else {
                // Any other dimension ends the ask, since leaving it out would answer for more
                // rows than the graph shows.
                return std::nullopt;
            }
        }
    }
    if (statusFiltered) {
        // The loader's filter tests the status column of an Event_meter row.
        std::set<int32_t> ids;
        try {
            auto rows = database_->Connection().ExecuteQuery(
                "SELECT [Status1], [Transaction End Status] FROM [TransactionEndStatus]");
            // Turns status names into ids by exact comparison. If the table held 0 "Pass" and 1
            // "Fail", a filter on "Pass" would give the id list {0}.
            for (; !rows->Eof(); rows->Next())
                if (statuses.count(rows->Fields(1).AsString())) ids.insert(rows->Fields(0).AsInteger());
        } catch (const std::exception& e) {
            WriteLogLine(std::string("The transaction end statuses could not be read: ") + e.what(), llWarning);
            // Without the ids the filter cannot be stated, so nothing is asked rather than asking
            // without it.
            return std::nullopt;
        }
        ask.Filter = LoaderFilterText({4}, {std::vector<int32_t>(ids.begin(), ids.end())});
    }
    return ask;
}

std::string TSba_Data::PercentileNote() {
    if (!PercentileSet || !database_) return std::string();
    try {
        TAdoConnection& connection = database_->Connection();
        const std::optional<TSba_KeptDistributionsAsk> ask = KeptDistributionsAsk();
        // Without an ask the marks still give the slot of the session's results.
        TSba_KeptDistributionsAnswer answer;
        std::set<int32_t> results;
        // The call is made with or without an ask because it fills answer, but its result counts
        // only when there is an ask.
        if (KeptDistributionsCover(connection, ask ? *ask : TSba_KeptDistributionsAsk(), answer, results) && ask)
            return std::string();
        // A positive slot length gives the note, 60 for instance ending in "slots of 60 s"; zero
        // gives none, and a negative one falls through to the sample count test.
        if (answer.SlotSeconds > 0)
            return "Approximate percentiles: from aggregated slots of " + IntToStr(answer.SlotSeconds) + " s";
        if (answer.SlotSeconds == 0) return std::string();
        const std::string count = ExpandMacros("@" + CountField + "@");
        // Without a usable count column there is nothing to query, so no note is given.
        if (CountField.empty() || count.empty() || count == "[]") return std::string();
        auto most = connection.ExecuteQuery("SELECT Max(" + count + ") FROM " + QuoteName(MainFactTableName));
        // A largest count of 1 means no row stands for several samples; a count of 5 gives the
        // note. An empty table or a null maximum gives none.
        if (most->Eof() || most->Fields(0).IsNull() || !(most->Fields(0).AsFloat() > 1)) return std::string();
        return "Approximate percentiles: from rows of several samples each";
    } catch (const std::exception& e) {
        // The note is only an addition to the graph, so a failed read is logged and not passed on.
        WriteLogLine(std::string("Whether the percentiles are approximate could not be read: ") + e.what(), llWarning);
        return std::string();
    }
}

// ---- Execution

bool TSba_Data::Execute(int32_t, int32_t, bool keepTable) {
    // Busy covers the preparation only; it is off again before the driver runs, and also when the
    // preparation throws.
    Busy = true;
    try {
        if (NeedsLists) BuildQueryLists();
        // Comes after the list build, which refreshes the MainFactTableName that
        // KeptDistributionsAsk tests.
        if (PercentileSet) {
            driver_->SetPercentileMode(ExpandMacros("@" + ValueField + "@"), ExpandMacros("@" + ResultSetColumnName + "@"),
                                       DivideInQuery, ExpandMacros("@" + CountField + "@"));
            if (std::optional<TSba_KeptDistributionsAsk> ask = KeptDistributionsAsk()) driver_->SetKeptDistributionsAsk(*ask);
        }
    } catch (...) {
        Busy = false;
        throw;
    }
    Busy = false;
    // FirstRun stays true until a run succeeds, so no table is dropped here before that.
    if (!FirstRun && !keepTable) driver_->DropGraphTable();
    if (!driver_->Execute()) return false;
    // Points into the driver, so it is valid only as long as this object lives.
    ResultDataSource = &driver_->MainResultSetDataSource;
    FirstRun = false;
    return true;
}

bool TSba_Data::ExecuteRawData(int32_t, int32_t, double from, double to) {
    if (!RawDataDimension) throw Exception("The graph has no raw-data dimension");
    // Resets the driver alone: this class's own Reset would also set Top to -1 before the next
    // line passes it on, and clear PercentileSet.
    driver_->Reset();
    driver_->Top = Top;
    SetMainFactTableName(Metadata.MainFactTableName);
    for (const std::string& name : Metadata.RawDataDimes) {
        const std::string column = ExpandMacros("@" + name + "@");
        driver_->AddSelect(column, "", "", agNone, rsYValue);
        driver_->AddTable(column);
    }
    AddConditions(true);
    const std::string t = "@" + RawDataDimension->Dimension + "@";
    // Both ends are included. For a dimension "Elapsed" from 1.5 to 2.5 the text before expansion
    // is "(@Elapsed@ >= 1.5) and (@Elapsed@ <= 2.5)".
    driver_->AddWhere(ExpandMacros(t), ExpandMacros("(" + t + " >= " + FloatToDotText(from) + ") and (" + t +
                                                    " <= " + FloatToDotText(to) + ")"));
    // On for this one run only; both the normal and the throwing path turn it off, or a later
    // Execute would run with it.
    driver_->RawDataOption = true;
    bool ok = false;
    try {
        ok = driver_->Execute();
    } catch (...) {
        driver_->RawDataOption = false;
        throw;
    }
    driver_->RawDataOption = false;
    // After a failed run the former ResultDataSource stays.
    if (ok) ResultDataSource = &driver_->MainResultSetDataSource;
    return ok;
}

// ---- Names and columns

void TSba_Data::GetSelectColumnName(int32_t position, std::string& name) const {
    const std::string alias = SelectString.Data.GetAlias(position);
    if (!alias.empty()) {
        name = "[" + alias + "]";
        return;
    }
    std::string macro;
    TSba_SelectStringData::GetFunctionMacro(SelectString.Data.GetExpression(position), macro);
    ExpandMacros(macro, name);
}

void TSba_Data::AddAggregateColumns() {
    // The names map and the raw-data list are tested separately, as one may already have the
    // columns while the other lacks them. A repeated call adds nothing.
    if (!NamesMap.IsColumnName(AggregateColumns[0].Column))
        for (const auto& c : AggregateColumns) NamesMap.AddName(c.Name, c.Column);
    if (Metadata.RawDataDimes.IndexOf(AggregateColumns[0].Name) < 0)
        for (const auto& c : AggregateColumns) Metadata.RawDataDimes.Add(c.Name);
}

// ---- Catalogue calls

bool TSba_Data::LoadPairMatrix(TSba_CorrMat& matrix, const std::string& table) {
    return driver_->Metadata().LoadPairMatrix(table, matrix);
}

int32_t TSba_Data::GetEventId(const std::string& meterTable, const std::string& eventName) {
    // The driver's metadata module takes these two arguments in the opposite order.
    return driver_->Metadata().GetEventId(eventName, meterTable);
}

void TSba_Data::GetEventNameIds(const std::string& mapTable, TStringList& list, bool flag) {
    driver_->Metadata().GetEventNameIds(mapTable, list, flag);
}

TAdoDataSet* TSba_Data::OpenDescription() { return driver_->Metadata().OpenDescription(); }

void TSba_Data::DropTable(const std::string& name) { driver_->Metadata().DropTable(name); }

}  // namespace sba
