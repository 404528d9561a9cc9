// The conditions of the four dimension kinds: the SQL form over field macros, which the names map
// later expands, and the readable text form of filter descriptions and dialogs.
#include "MsrsTree.h"
#include "SbaContinuousDimension.h"
#include "SbaDiscreteDimension.h"
#include "SbaIdsDimension.h"
#include "SbaMetadataDataModule.h"
#include "SbaRelatedContinuousDimension.h"
#include "SysUtils.h"
#include "TextUtils.h"

namespace sba {

namespace {

// A text value inside single quotes: quotes doubled, then "@" escaped for the macro expansion.
std::string QuotedSqlValue(const std::string& value) {
    // For example, O'Neil@x becomes 'O''Neil@!@x'.
    return "'" + ReplaceAll(ReplaceAll(value, "'", "''"), "@", "@!@") + "'";
}

// An empty condition stays empty, since "not ()" would not be valid SQL. The parentheses make the
// negation cover all the terms joined by "or".
std::string NegatedIfSet(const std::string& condition, bool negated) {
    return negated && !condition.empty() ? "not (" + condition + ")" : condition;
}

// An empty condition marks the first term, which gets no separator.
void AppendTerm(std::string& condition, const std::string& term, const char* separator) {
    if (!condition.empty()) condition += separator;
    condition += term;
}

// SQL needs the dot whatever the regional setting, as a decimal comma would read as a separator
// there; the readable form follows the region.
std::string NumberText(double value, bool asText) { return asText ? DimensionFloatText(value) : FloatToDotText(value); }

// Ranges from this bound on have no upper limit.
constexpr double UnboundedMax = 1e100;

}  // namespace

TFilterStructure TSba_DiscreteDimension::GetCondition(bool asText, bool parenthesized) {
    TFilterStructure result;
    std::string value;
    if (asText) {
        result.Field = Dimension;
        // Shows just the first and last value, so 3, 4, 5 reads "From 3 to 5". The SQL form
        // ignores InRange and names each value.
        if (NumValues > 0 && InRange) {
            std::string last;
            GetValueText(0, value);
            GetValueText(NumValues - 1, last);
            result.Condition = Dimension + " = From " + value + " to " + last;
        } else if (NumValues > 0) {
            result.Condition = Dimension + (parenthesized ? " = (" : "=");
            for (int32_t i = 0; i < NumValues; ++i) {
                GetValueText(i, value);
                if (i > 0) result.Condition += ",";
                result.Condition += value;
            }
            if (parenthesized) result.Condition += ")";
        }
    } else {
        result.Field = GetFieldMacro();
        double number = 0;
        for (int32_t i = 0; i < NumValues; ++i) {
            GetValueText(i, value);
            // A number value that does not read as one is quoted like text, so it stays a value.
            const bool plainNumber = IsNumber && TryStrToFloat(value, number, '.');
            // Only the success of the parse matters: the value's own text goes into the SQL, not
            // the parsed number. "3,5" fails with the dot as decimal point and is quoted.
            const std::string literal = plainNumber ? value : QuotedSqlValue(value);
            AppendTerm(result.Condition, "(" + result.Field + " = " + literal + ")", " or ");
        }
    }
    result.Condition = NegatedIfSet(result.Condition, Negated);
    return result;
}

TFilterStructure TSba_DiscreteDimension::GetIdReferenceCondition(bool asText, bool parenthesized) const {
    TFilterStructure result;
    result.Field = asText ? Dimension : GetFieldMacro();
    const std::string mapTable = SameText(DimensionTableName, "Breakdown_meter") ? "Breakdown_map" : "Event_map";
    std::string value;
    // Without a catalogue no id can be turned into a name, so the loop does not run and the
    // condition stays empty. Values that are not integers are skipped.
    for (int32_t i = 0; i < NumValues && m_MetadataModule != nullptr; ++i) {
        GetValueText(i, value);
        int32_t id = 0;
        if (!TryStrToInt(value, id)) continue;
        std::string name;
        m_MetadataModule->GetEventName(mapTable, id, name);
        AppendTerm(result.Condition, parenthesized ? "(" + result.Field + " = " + name + ")" : result.Field + "=" + name,
                   " or ");
    }
    result.Condition = NegatedIfSet(result.Condition, Negated);
    return result;
}

// A range 5 to 10 gives "(5 <= @T@) and (10 >= @T@)" for a dimension T, with ">" under
// ExclusiveMax; a Max of 1e100 or more leaves only the lower bound. Ranges are joined by "or"
// without inner parentheses, which works because "and" binds tighter. The whole is not wrapped, so
// it needs parentheses before it is combined with another condition by "and".
TFilterStructure TSba_ContinuousDimension::GetCondition(bool asText, bool) {
    TFilterStructure result;
    result.Field = asText ? Dimension : GetFieldMacro();
    TContinuousDimensionValue range;
    for (int32_t i = 0; i < NumValues; ++i) {
        GetValueRange(i, range);
        std::string term = "(" + NumberText(range.Min, asText) + " <= " + result.Field + ")";
        if (range.Max < UnboundedMax)
            term += " and (" + NumberText(range.Max, asText) + (ExclusiveMax ? " > " : " >= ") + result.Field + ")";
        AppendTerm(result.Condition, term, " or ");
    }
    Negated = false;
    return result;
}

// Each record limits only the rows whose base dimension has its name; the exclusions let rows with
// any other base value through. One record A, 1 to 5, on dimension X with base B gives "(((1 <=
// @X@) and (5 >= @X@) and (@B@ = 'A')) or ((@B@ <> 'A')))". Without records the condition is
// empty.
TFilterStructure TSba_RelatedContinuousDimension::GetCondition(bool asText, bool) {
    TFilterStructure result;
    result.Field = asText ? Dimension : GetFieldMacro();
    const std::string base = asText ? BaseDimension : "@" + BaseDimension + "@";
    std::string terms, exclusions;
    TRelatedContinuousDimensionValue record;
    for (int32_t i = 0; i < NumValues; ++i) {
        GetValueRecord(i, record);
        const std::string name = asText ? "'" + record.Name + "'" : QuotedSqlValue(record.Name);
        AppendTerm(terms,
                   "((" + NumberText(record.Min, asText) + " <= " + result.Field + ") and (" +
                       NumberText(record.Max, asText) + " >= " + result.Field + ") and (" + base + " = " + name + "))",
                   " or ");
        AppendTerm(exclusions, "(" + base + " <> " + name + ")", " and ");
    }
    if (NumValues > 0) result.Condition = "(" + terms + " or (" + exclusions + "))";
    Negated = false;
    return result;
}

TFilterStructure TSba_IdsDimension::GetCondition(bool asText, bool) {
    TFilterStructure result;
    result.Field = asText ? Dimension : GetFieldMacro();
    // Only the SQL form replaces the selected ids by their direct children; the readable form
    // keeps the selected ids themselves.
    const bool children = !asText && IsTree() && AsParent;
    std::string list;
    auto contribute = [&list](int32_t id) {
        if (!list.empty()) list += ", ";
        list += IntToStr(id);
    };
    TIdPos pos;
    for (FirstId(pos); !IsEndId(pos); NextId(pos, pos)) {
        const int32_t id = IdAt(pos);
        if (!children) {
            contribute(id);
            continue;
        }
        const TMsrTreeItem* node = GlobalMsrsTree != nullptr ? GlobalMsrsTree->FindById(id) : nullptr;
        // An id the tree does not hold adds nothing, and neither does one without children.
        if (node == nullptr) continue;
        for (int32_t c = 0; c < node->Children.Count(); ++c) contribute(node->Children[c]->Id);
    }
    // No condition is made from an empty list, as "in ()" is not valid SQL. Negation is part of
    // the operator here, and Negated keeps its value.
    if (!list.empty()) result.Condition = result.Field + (Negated ? " not in (" : " in (") + list + ")";
    return result;
}

}  // namespace sba
