// The window's display options, 3D settings, subtitle and the display settings saved with a
// graph's definition file.
#include <algorithm>

#include "MyMemIniFile.h"
#include "SbaChart.h"
#include "SbaChartForm.h"
#include "SbaConstants.h"
#include "StringList.h"

namespace sba {

void TSba_ChartForm::GetDisplayOptions(TDisplayOptions& options) {
    if (TSba_Chart* chart = GetChart())
        chart->GetDisplayOptions(options);
    else
        options = TDisplayOptions{};
}

// Without a chart the options are dropped silently; nothing keeps them for a chart that appears
// later.
void TSba_ChartForm::SetDisplayOptions(const TDisplayOptions& options) {
    if (TSba_Chart* chart = GetChart()) chart->SetDisplayOptions(options);
}

// Without a chart the caller gets default options, so nothing already in the argument survives.
void TSba_ChartForm::GetTypeDisplayOptions(TDisplayType displayType, TDisplayOptions& options) {
    if (TSba_Chart* chart = GetChart())
        chart->GetDisplayOptionsFor(displayType, options);
    else
        options = TDisplayOptions{};
}

void TSba_ChartForm::Apply3D(bool view3D) {
    MainChart->View3D = view3D;
    const TSba_Chart* chart = GetChart();
    // The floor of 1 covers both a missing chart and a stored 0; a stored 40 stays 40.
    MainChart->Chart3DPercent = std::max(chart ? chart->Chart3dPercent : 0, 1);
    // The flag is only ever switched on here; a pie keeps whatever value the chart already has.
    if (GetDisplayType() != sbPie) MainChart->Orthogonal = true;
    MainChart->InvalidateLayout();
}

void TSba_ChartForm::SetSubTitle(TChart& chart, const TDisplayOptions& defaults, const TDisplayOptions& current) {
    chart.SubTitle.Text.clear();
    std::string names;
    const TDisplayType type = current.DisplayType;
    // Names are gathered only when the options differ from the defaults, and not for these three
    // types; otherwise the subtitle stays empty.
    if (type != sbLine && type != sbScatter && type != sbNoPoints && !SameDisplayOptions(current, defaults))
        for (int t = 0; t < ValueTypeCount; ++t)
            if (current.Values.Contains(static_cast<TValueType>(t))) {
                if (!names.empty()) names += ",";
                names += ValueTypeUINames[t];
            }
    const std::string text = names.empty() ? std::string() : "Showing - " + names;
    if (!text.empty()) {
        chart.SubTitle.Text.insert(chart.SubTitle.Text.begin(), text);
        chart.SubTitle.Font = chart.Title.Font;
    }
    chart.InvalidateLayout();
}

// The entries pass through a TMyMemIniFile copy, the form SaveToIni is given here, and the
// resulting lines replace the contents of the caller's ini.
void TSba_ChartForm::SaveMoreUiInfos(TMemIniFile& ini) {
    TStringList lines;
    ini.GetStrings(lines);
    TMyMemIniFile copy;
    copy.SetStrings(lines);
    UIInfos.SaveToIni(copy, DataGeneration);
    lines.Clear();
    copy.GetStrings(lines);
    ini.SetStrings(lines);
    // These two values are written after SetStrings, because the lines put in by that call come
    // from the copy, which does not have them.
    ini.WriteBool("MoreUiInfos", "ShowPieMarks", PieMarksVisible);
    ini.WriteInteger("MoreUiInfos", "XSelectScnTimeOrig", XSelectScnTimeOrig);
}

}  // namespace sba
