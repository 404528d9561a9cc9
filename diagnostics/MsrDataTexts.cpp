/*
 * Turns layer names into kinds and statistics into column texts and values for the measurement
 * data objects. StatisticsText and StatisticsValue return false for a column outside the
 * statistics range, which lets a caller try them first and then handle its own columns.
 */
#include "MsrDataTexts.h"

#include "RegionalSettings.h"
#include "SysUtils.h"

namespace sba {

namespace {

std::string Fixed(double value, int decimals) {
    return FloatToStrF(value, TFloatFormat::ffFixed, 10, decimals, RegionalSettings().DecimalSeparator());
}

}  // namespace

// The first match wins, so a lower position goes before a later equal entry. A name without a dot
// is compared whole.
uint8_t LayerKindOf(const std::string& layerName, const TLayerTable& table, uint8_t unmatched) {
    const std::string head = UpperCase(layerName.substr(0, layerName.find('.')));
    for (size_t i = 0; i < table.size(); ++i)
        if (head == UpperCase(table[i])) return static_cast<uint8_t>(i);
    return unmatched;
}

bool StatisticsText(const TMsrStatistics& stats, int32_t column, std::string& text) {
    // Relies on the statistics columns being numbered without gaps from Avg to Total; the default
    // branch below then stands for Total alone.
    if (column < MsrColumnAvg || column > MsrColumnTotal) return false;
    if (!stats.HasData()) {
        // Still returns true: the column is a statistics column, it just has nothing to show.
        text.clear();
        return true;
    }
    switch (column) {
        case MsrColumnAvg: text = Fixed(stats.Avg, 3); break;
        case MsrColumnCount: text = Fixed(stats.Count, 0); break;
        case MsrColumnMin: text = Fixed(stats.Min, 3); break;
        case MsrColumnMax: text = Fixed(stats.Max, 3); break;
        case MsrColumnStd: text = Fixed(stats.Std, 3); break;
        case MsrColumnPctOfCaller: text = Fixed(stats.PctOfCaller, 1); break;
        case MsrColumnPctOfRoot: text = Fixed(stats.PctOfRoot, 1); break;
        // The total is not stored but derived: an Avg of 0.25 with a Count of 8 shows 2.000.
        default: text = Fixed(stats.Avg * stats.Count, 3); break;
    }
    return true;
}

bool StatisticsValue(const TMsrStatistics& stats, int32_t column, Variant& value) {
    switch (column) {
        case MsrColumnAvg: value = Variant(stats.Avg); return true;
        case MsrColumnCount: value = Variant(stats.Count); return true;
        case MsrColumnMin: value = Variant(stats.Min); return true;
        case MsrColumnMax: value = Variant(stats.Max); return true;
        case MsrColumnStd: value = Variant(stats.Std); return true;
        case MsrColumnPctOfCaller: value = Variant(stats.PctOfCaller); return true;
        case MsrColumnPctOfRoot: value = Variant(stats.PctOfRoot); return true;
        case MsrColumnTotal: value = Variant(stats.Avg * stats.Count); return true;
        default: return false;
    }
}

std::string NameColumnText(const std::string& name, const TMsrStatistics& stats) {
    // The doubled percent sign gives one literal "%" after the number.
    return Format("%0:s   %1:s%%", {name, Fixed(stats.PctOfCaller, 1)});
}

std::string WorstText(bool worst) { return worst ? "True" : "False"; }

}  // namespace sba
