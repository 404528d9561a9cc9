// The select list of a single chart data: the statistics columns that follow its value columns and
// the dimension functions that rewrite it before a query.
#include "SbaColumnsInfo.h"
#include "SbaData.h"
#include "SbaSingleChartData.h"
#include "SysUtils.h"

namespace sba {

namespace {

constexpr char EventNameColumn[] = "[Event Name]";
constexpr char DescribeId[] = "Describe ID";

// One select column with the six values that GetSelect fills and AddSelect takes. Flag is 1 on the
// columns generated here, which is how a later pass recognizes and drops them.
struct TSelectEntry {
    std::string Expression;
    uint8_t Aggregate = agNone;
    std::string CountField;
    uint8_t Role = rsNone;
    std::string Title;
    uint8_t Flag = 0;
};

TSelectEntry EntryAt(const TSba_SelectStringData& select, int32_t position) {
    TSelectEntry e;
    select.GetSelect(position, e.Expression, e.Aggregate, e.CountField, e.Role, e.Title, e.Flag);
    return e;
}

// Generated columns are left out when a list is rebuilt from itself, otherwise each pass would add
// another set of statistics. A y value column stays whatever its flag.
bool Kept(const TSelectEntry& e) { return e.Flag == 0 || e.Role == rsYValue; }

bool IsCountGLike(uint8_t aggregate) { return aggregate == agCountG || aggregate == agSumG; }

// A list that passes its capacity is a bad definition, not a failed addition.
void Add(TSba_SelectStringData& target, const TSelectEntry& e) {
    // The check comes before the addition, so a list may be filled exactly to Capacity and only
    // the next entry throws.
    if (target.Count() >= TSba_SelectStringData::Capacity) throw EBadIniData("NumSelectStrings");
    target.AddSelect(e.Expression, e.Aggregate, e.CountField, e.Role, e.Title, e.Flag);
}

// Uses the expression when there is no title. Only a text that starts with "!" is stripped:
// "![Response Time]" becomes "Response Time", while "Time [s]" keeps its brackets.
std::string StatisticsTitle(const TSelectEntry& e) {
    std::string t = e.Title.empty() ? e.Expression : e.Title;
    if (t.empty() || t[0] != '!') return t;
    std::string plain;
    for (char c : t)
        if (c != '!' && c != '[' && c != ']') plain += c;
    return plain;
}

}  // namespace

void TSba_SingleChartData::DisableStatistics() { SetStatisticsDisabled(true); }

void TSba_SingleChartData::EnableStatistics() { SetStatisticsDisabled(false); }

// The flag changes only with the list: a list that cannot be made leaves both as they were.
void TSba_SingleChartData::SetStatisticsDisabled(bool disabled) {
    // RegenerateSelectString fills a separate list and assigns it last, so after an exception only
    // the flag has to be put back.
    const bool before = StatisticsDisabled;
    StatisticsDisabled = disabled;
    try {
        RegenerateSelectString();
    } catch (...) {
        StatisticsDisabled = before;
        throw;
    }
}

// Appends the statistics of the entry at the given position directly behind it in the target. That
// adjacency is a rule: the row reader assigns statistics columns to the value column before them.
// Nothing is added for other aggregates, for other roles than the y value, or while statistics are
// off.
void TSba_SingleChartData::AddStatisticsColumns(const TSba_SelectStringData& source, TSba_SelectStringData& target,
                                                int32_t position) {
    // The entry is a copy, because ApplyDimensionFunctions passes the same list as source and
    // target and the additions below change it.
    const TSelectEntry e = EntryAt(source, position);
    const bool countG = IsCountGLike(e.Aggregate);
    if (!(e.Aggregate == agAvg || e.Aggregate == agSum || countG) || e.Role != rsYValue || !ProduceRealStatis ||
        StatisticsDisabled)
        return;
    const std::string t = StatisticsTitle(e);
    TSba_Data& data = DataSource();
    TSba_ColumnsInfo columns(data.MainFactTableName);
    std::string macro;
    TSba_SelectStringData::GetFunctionMacro(e.Expression, macro);
    // When the fact table has an entry for this value, the four statistics come from its entries
    // with these prefixes, each with its own expression and aggregate.
    if (!countG && columns.FindValue(data.ExpandMacros(macro))) {
        const struct {
            const char* Prefix;
            uint8_t Role;
            const char* Title;
        } sets[] = {{"Min_", rsMinValue, "Minimum - "},
                    {"Max_", rsMaxValue, "Maximum - "},
                    {"Count_", rsCountValue, "Count of - "},
                    {"SSqr_", rsSumSquaresValue, "SSqr - "}};
        for (const auto& s : sets) {
            columns.LoadEntry(s.Prefix);
            Add(target, {columns.Expression, columns.Aggregate, columns.CountField, s.Role, s.Title + t, 1});
        }
    } else if (!countG) {
        // With a count field, each row already stands for several measurements, so the counts are
        // summed: rows with 3 and 5 give 8, where counting rows would give 2.
        const bool counted = !e.CountField.empty();
        Add(target, {e.Expression, agMin, "", rsMinValue, "Minimum - " + t, 1});
        Add(target, {e.Expression, agMax, "", rsMaxValue, "Maxsimum - " + t, 1});
        if (counted)
            Add(target, {e.CountField, agSum, "", rsCountValue, "Count of - " + t, 1});
        else
            Add(target, {e.Expression, agCount, "", rsCountValue, "Count of - " + t, 1});
        Add(target, {e.Expression, agSumSquares, e.CountField, rsSumSquaresValue, "SSqr - " + t, 1});
    } else {
        // The per-granularity aggregates get a single column, an interval in the count role,
        // instead of the set of four.
        Add(target, {"1", agInterval, "", rsCountValue, "Interval - " + t, 1});
    }
}

// In effect the column is added when statistics are enabled, no percentile is set, the driver asks
// for it or real statistics are produced, and a basic group-by stands for the event name.
void TSba_SingleChartData::AddDescribeIdColumn(TSba_SelectStringData& target) {
    TSba_Data& data = DataSource();
    const bool wanted = data.Driver().DescFromFID || (ProduceRealStatis && !StatisticsDisabled);
    if (!wanted || data.PercentileSet || StatisticsDisabled) return;
    bool eventName = false;
    for (int i = 0; i < data.GroupBy.Basic.Count() && !eventName; ++i) {
        std::string name;
        data.GroupBy.Basic.GetItem(i, name);
        // The expanded macro is compared rather than the group-by's name, so another name that
        // expands to the same column also matches.
        eventName = data.ExpandMacros("@" + name + "@") == EventNameColumn;
    }
    if (!eventName) return;
    std::string title;
    for (int32_t p = 0; p < target.OrderCount() && title.empty(); ++p)
        if (target.GetResultSetCode(p) == rsYValue) title = StatisticsTitle(EntryAt(target, p));
    // It goes to the end of the list, so the row reader meets it after the last value column's
    // statistics and stores it as that series' description id.
    Add(target, {DescribeId, agGroupBy, "", rsDescribeId, title + " - " + DescribeId, 1});
}

// Rebuilds the list from its kept entries: each value column is followed by fresh statistics, and
// the describe id column closes the list. Source refers to the live list, so the result is
// collected apart and assigned only when it is complete.
void TSba_SingleChartData::RegenerateSelectString() {
    TSba_Data& data = DataSource();
    const TSba_SelectStringData& source = data.SelectString.Data;
    TSba_SelectStringData target;
    for (int32_t p = 0; p < source.OrderCount(); ++p) {
        const TSelectEntry e = EntryAt(source, p);
        if (!Kept(e)) continue;
        Add(target, e);
        AddStatisticsColumns(source, target, p);
    }
    AddDescribeIdColumn(target);
    data.SelectString.Data.Assign(target);
}

// Each fragment function rewrites the whole select list and stores it before the next one runs, so
// their effects build on each other in the order of the metadata.
void TSba_SingleChartData::ApplyDimensionFunctions() {
    TSba_Data& data = DataSource();
    const TSba_DimeFuncList& functions = data.Metadata.Functions;
    for (int32_t f = 0; f < functions.GetCount(); ++f) {
        const TSba_DimeFunc* function = functions.GetItem(f);
        // Null when the filter has no counterpart for this function; the fragment and per-count
        // branches both accept that.
        const TSba_DimeFunc* chosen = data.Filter.Additional.DimeFuncs.Find(function);
        if (const auto* fragment = dynamic_cast<const TSba_DimeFuncFragment*>(function)) {
            const TSba_SelectStringData& source = data.SelectString.Data;
            TSba_SelectStringData rewritten;
            TSba_ColumnsInfo columns(data.MainFactTableName);
            for (int32_t p = 0; p < source.OrderCount(); ++p) {
                TSelectEntry e = EntryAt(source, p);
                if (!Kept(e)) continue;
                std::string expression;
                fragment->ApplyFragments(chosen, e.Expression, expression);
                e.Expression = expression;
                std::string macro;
                TSba_SelectStringData::GetFunctionMacro(e.Expression, macro);
                // The rewritten expression may match a column the fact table already has. It is
                // replaced only if that entry also supports the aggregate; otherwise the
                // expression stays as the fragments left it.
                if (columns.FindValue(data.ExpandMacros(macro)) && columns.SelectForAggregate(e.Aggregate)) {
                    e.Expression = columns.Expression;
                    e.Aggregate = columns.Aggregate;
                    e.CountField = columns.CountField;
                }
                Add(rewritten, e);
                // The entry just added is the last one, and its statistics must be derived from
                // the rewritten expression, not from the source's.
                AddStatisticsColumns(rewritten, rewritten, rewritten.OrderCount() - 1);
            }
            AddDescribeIdColumn(rewritten);
            data.SelectString.Data.Assign(rewritten);
            // A percentile also works on the value field, so it needs the same rewriting as the
            // select list.
            if (data.PercentileSet) {
                std::string valueField;
                fragment->ApplyFragments(chosen, data.ValueField, valueField);
                data.ValueField = valueField;
            }
        } else if (dynamic_cast<const TSba_DimFuncPerCount*>(function) &&
                   (!chosen || dynamic_cast<const TSba_DimFuncPerCount*>(chosen))) {
            // The cast is valid because the condition admits only null or an object of this type,
            // and null stays null.
            ApplyPerCountFunction(static_cast<const TSba_DimFuncPerCount*>(chosen));
        }
    }
}

}  // namespace sba
