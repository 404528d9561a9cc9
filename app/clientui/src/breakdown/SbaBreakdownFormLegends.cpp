// The breakdown window's detail charts and their legend panels: the series of a series info on any
// chart of the window, the bar table of the download-time parts, the legend window of the
// component response times and the grouped selectors of the parts over time.
#include <algorithm>
#include <cmath>

#include "ChildControls.h"
#include "ColorTable.h"
#include "Rounding.h"
#include "SbaBreakdownData.h"
#include "SbaBreakdownForm.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaSeries.h"
#include "SbaSeriesInfo.h"
#include "SysUtils.h"
#include "TextUtils.h"

namespace sba {

namespace {

constexpr int kLabelHeight = 13;
constexpr int kSelectorPitch = 14;
constexpr int kNameColumn = 180;
constexpr char kTimeWord[] = " Time";

std::string WithoutTimeWord(const std::string& title) { return ReplaceAll(title, kTimeWord, ""); }

// Works by scaling, rounding to a whole number and scaling back: 1.23456 becomes 1234.56, then
// 1235, then 1.235. It serves the texts shown only; bar widths and sorting use the unrounded
// values.
double RoundedToThousandths(double v) { return static_cast<double>(RoundHalfEven(v * 1000)) / 1000; }

// The charting series of a chart in its own colour, the line pen in it as well.
TFont ArialEight() {
    TFont font;
    font.Name = "Arial";
    font.Size = 8;
    return font;
}

}  // namespace

// A series info without series leaves the chart untouched. The member MainChart is redirected for
// the length of the call, so nothing that runs inside AddSeriesToChart may count on it being the
// window's real main chart.
void TSba_BreakdownForm::AddSeriesToChartOf(int32_t index, TSba_SeriesInfo& info, bool onBottomAxis,
                                            bool onRightAxis, TChart& chart) {
    if (info.SeriesCount() == 0) return;
    // The base routine places the series on the window's main chart: it runs on Chart for now.
    const bool mainChart = &chart == MainChart;
    // The comparison with MainChart has to come before this swap; afterwards it would hold for
    // whichever chart was passed, and the charset step at the end would never run.
    TChart* saved = MainChart;
    MainChart = &chart;
    try {
        AddSeriesToChart(index, info, onBottomAxis ? 1 : 0, onRightAxis);
    } catch (...) {
        // The pointer is put back on the failure path too. Otherwise a failed build would leave a
        // detail chart standing in as the main chart for the rest of the window's life.
        MainChart = saved;
        throw;
    }
    MainChart = saved;
    if (!mainChart) chart.BottomAxis.LabelsFont.Charset = DEFAULT_CHARSET;
}

// Frees what the bar table and the grouped legend created and empties their lists. Both builders
// append to these lists without clearing them, so leftovers from an earlier build would mix with
// the new labels and shift the group indexes. ScrollBox1 and the legend window are not touched.
void TSba_BreakdownForm::ClearLegendControls() {
    for (auto it = ValueLabels.rbegin(); it != ValueLabels.rend(); ++it) (*it)->Free();
    ValueLabels.clear();
    for (auto& row : RowLabels)
        for (auto it = row.rbegin(); it != row.rend(); ++it) (*it)->Free();
    RowLabels.clear();
    // The header array has a fixed size and is not cleared like the vectors, so each entry must
    // become null here; a second call then finds nothing to free.
    for (TLabel*& header : HeaderLabels)
        if (header) FreeAndNil(header);
    for (auto it = GroupSelectors.rbegin(); it != GroupSelectors.rend(); ++it) (*it)->Free();
    GroupSelectors.clear();
    GroupNames.clear();
    GroupMembers.clear();
}

// The form owns the label, while the parent passed in decides where it shows. Callers store the
// result in ValueLabels, RowLabels or HeaderLabels, from which ClearLegendControls frees it.
// Automatic sizing is off so that a bar keeps exactly the width it was given, even 0; negative
// widths are raised to 0.
TLabel* TSba_BreakdownForm::NewLegendLabel(TWinControl* parent, int left, int top, int width, int height) {
    auto* label = Create<TLabel>(this);
    label->AutoSize = false;
    label->Transparent = false;
    label->SetBounds(left, top, std::max(width, 0), height);
    label->Font = ArialEight();
    label->SetParent(parent);
    return label;
}

// ---- Bar table

void TSba_BreakdownForm::BuildBarTable() {
    // Needs a selected page and a filled detail chart, because the point count, the labels and the
    // colours below are all read from the chart's series.
    if (SelectedPage < 0 || !m_SecChart || m_SecChart->SeriesCount() == 0) return;
    TChart& chart = *m_SecChart;
    const int seriesCount = chart.SeriesCount();
    const int components = chart.Series(0)->Count();
    const int parts = seriesCount - 1;  // the last series holds the component size
    // A series may have fewer points than the first one, which sets the row count. The missing
    // points count as 0 instead of being read past the end.
    const auto value = [&chart](int s, int p) {
        const TChartSeries& series = *chart.Series(s);
        return p >= 0 && static_cast<size_t>(p) < series.Count() ? series.YValues[static_cast<size_t>(p)] : 0.0;
    };
    // A component's total is the sum over the parts without the size series: parts of 0.2, 0.5 and
    // 0.3 seconds give 1.0. Including the size would mix kilobytes into seconds.
    std::vector<double> totals(static_cast<size_t>(components), 0);
    for (int p = 0; p < components; ++p)
        for (int s = 0; s < parts; ++s) totals[static_cast<size_t>(p)] += value(s, p);
    std::vector<int> order(static_cast<size_t>(components));
    // Only this index list is sorted; the chart's points stay where they are, so order[row] leads
    // back to the point. Totals of 1, 3 and 2 turn the order 0, 1, 2 into 1, 2, 0.
    for (int p = 0; p < components; ++p) order[static_cast<size_t>(p)] = p;
    // Neighbours swap while the later total is strictly larger: equal totals keep their order.
    for (int pass = 0; pass < components; ++pass)
        for (int i = 0; i + 1 < components; ++i)
            if (totals[static_cast<size_t>(order[static_cast<size_t>(i + 1)])] >
                totals[static_cast<size_t>(order[static_cast<size_t>(i)])])
                std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(i + 1)]);
    // After the sort the first row has the largest total, and its bars set the scale for the whole
    // table.
    const double largest = components > 0 ? totals[static_cast<size_t>(order[0])] : 0;

    // The scroll box is shared with the grouped legend, which moves it into LegendPanel, so it has
    // to be brought back under the chart panel here.
    ScrollBox1->SetParent(TChartPanel);
    ScrollBox1->SetBounds(20, 20, TChartPanel->Width - 40, TChartPanel->Height - 43);
    // The longest row of bars gets 60 percent of the width right of the names. A box 680 wide
    // gives (680 - 180) * 0.6 = 300 pixels, so bars starting at 182 end near 482, before the size
    // column at 530.
    const int barArea = static_cast<int>(RoundHalfEven((ScrollBox1->Width - kNameColumn) * 0.6));

    const char* headers[3] = {"Component", "Download Time (seconds)", "Component Size (KB)"};
    // These positions are relative to the chart panel, so the box's own Left is added. The offset
    // 182 is the name column plus the gap of 2 at which the bars start inside the box.
    const int headerLeft[3] = {ScrollBox1->Left, ScrollBox1->Left + 182, ScrollBox1->Left + ScrollBox1->Width - 150};
    for (int h = 0; h < 3; ++h) {
        HeaderLabels[static_cast<size_t>(h)] =
            NewLegendLabel(TChartPanel, headerLeft[h], ScrollBox1->Top - 15, 150, kLabelHeight);
        HeaderLabels[static_cast<size_t>(h)]->Caption = headers[h];
        HeaderLabels[static_cast<size_t>(h)]->Transparent = true;
    }
    int left = ScrollBox1->Left;
    const int partsTop = ScrollBox1->Top + ScrollBox1->Height + 6;
    // Builds the colour key under the table, one swatch and name per part. The labels go into
    // ValueLabels, not RowLabels, because the click handler below treats the first label of each
    // row as a component name.
    for (int s = 0; s < parts; ++s) {
        TLabel* swatch = NewLegendLabel(TChartPanel, left, partsTop, 13, kLabelHeight);
        swatch->Color = chart.Series(s)->SeriesColor;
        ValueLabels.push_back(swatch);
        TLabel* name = NewLegendLabel(TChartPanel, left + 15, partsTop, 0, kLabelHeight);
        name->Transparent = true;
        name->Caption = WithoutTimeWord(chart.Series(s)->Title);
        // The width can be measured only once the caption and font are set, hence the 0 at
        // creation. A name label 40 wide puts the next swatch 15 + 40 + 8 = 63 pixels further
        // right.
        name->Width = TextWidth(name->Caption, name->Font) + 2;
        ValueLabels.push_back(name);
        left += 15 + name->Width + 8;
    }

    int top = 0;
    for (int p : order) {
        std::vector<TLabel*> row;
        const std::string component = p < static_cast<int>(chart.Series(0)->Labels.size())
                                          ? chart.Series(0)->Labels[static_cast<size_t>(p)]
                                          : std::string();
        TLabel* name = NewLegendLabel(ScrollBox1, 0, top, kNameColumn, kLabelHeight);
        name->Caption = component;
        name->PopupMenu = PopupWebResource;
        // SelectedName outlives a rebuild of the table, so the component picked earlier is
        // highlighted again when it is still listed.
        const bool selected = !SelectedName.empty() && component == SelectedName;
        name->Color = selected ? clHighlight : clWindow;
        name->Font.Color = selected ? clWindow : clWindowText;
        // The handler belongs to the label it captures, so the captured pointer is valid whenever
        // a click arrives. It resets the name label of every row before marking its own, which
        // keeps at most one row highlighted.
        name->OnClick = [this, name](TObject*) {
            for (auto& other : RowLabels)
                if (!other.empty()) {
                    other[0]->Color = clWindow;
                    other[0]->Font.Color = clWindowText;
                }
            name->Color = clHighlight;
            name->Font.Color = clWindow;
            SelectedName = name->Caption;
        };
        // The name must be the row's first entry, since the click handler recolours other[0].
        row.push_back(name);
        int x = kNameColumn + 2;
        for (int s = 0; s < parts; ++s) {
            const double v = value(s, p);
            // With 300 pixels for bars and a largest total of 2 seconds, a part of 0.5 seconds is
            // 75 pixels wide. When every total is 0 the widths are 0, which avoids dividing by
            // zero. Each part is rounded on its own, so a full row can differ from the bar area by
            // a few pixels.
            const int width = largest == 0 ? 0 : static_cast<int>(RoundHalfEven(v * barArea / largest));
            TLabel* bar = NewLegendLabel(ScrollBox1, x, top, width, kLabelHeight);
            bar->Color = chart.Series(s)->SeriesColor;
            bar->ShowHint = true;
            bar->Hint = component + "\n" + "Average" + " " + WithoutTimeWord(chart.Series(s)->Title) + " = " +
                        FloatToStr(RoundedToThousandths(v)) + " " + "seconds";
            row.push_back(bar);
            // The next part starts where this one ends, so the bars of a row form one stacked bar.
            x += width;
        }
        // Coordinates here are relative to the box. With its Left at 20 this comes to Width - 150,
        // directly below the size header.
        TLabel* size = NewLegendLabel(ScrollBox1, ScrollBox1->Width - 150 - ScrollBox1->Left + 20, top, 120, kLabelHeight);
        size->Transparent = true;
        size->Caption = FloatToStr(RoundedToThousandths(value(seriesCount - 1, p)));
        row.push_back(size);
        RowLabels.push_back(std::move(row));
        top += kLabelHeight + 2;
    }
    ScrollBox1->Visible = true;
}

// ---- Response-time legend

void TSba_BreakdownForm::BuildResponseTimeLegend() {
    TSba_ChartData* data = Data();
    if (!data || !m_SecChart) return;
    // The pen width is set on the series info, which is kept apart from the chart's own series;
    // those are set up further down by SetupLineSeries.
    if (TSba_SeriesInfo* info = data->GetSeriesInfo(DetailIndex()))
        for (int32_t i = 0; i < info->SeriesCount(); ++i) info->GetSeries(i)->PenWidth = 1;
    LegendPanel->Width = 240;
    if (LegendWindow) {
        LegendWindow->Visible = true;
    }
    TChart& chart = *m_SecChart;
    // The chart's built-in legend is switched off because LegendWindow lists the series instead.
    // The chart is still prepared when there is no legend window; only the row selection at the
    // end is skipped.
    chart.Legend.Visible = false;
    for (int s = 0; s < chart.SeriesCount(); ++s) SetupLineSeries(*chart.Series(s));
    chart.Align = alClient;
    chart.View3D = false;
    ApplyChartColors(chart);
    chart.Legend.Alignment = TLegendAlignment::laBottom;
    chart.Legend.Color = chart.BackColor();
    chart.Legend.Frame.Visible = false;
    chart.BottomAxis.Title.Caption.clear();
    chart.LeftAxis.Title.Caption = MainChart->LeftAxis.Title.Caption;
    chart.LeftAxis.Automatic = true;
    chart.OnAfterDraw = [this](TObject* s) { SecChartAfterDraw(s); };
    chart.Title.Visible = false;
    chart.Visible = true;
    chart.Refresh();

    if (!LegendWindow) return;
    TListView& list = *LegendWindow->Legend;
    list.BeginUpdate();
    // Focus is cleared on every row first, so a row left over from an earlier choice does not stay
    // focused beside the new one.
    for (int i = 0; i < list.Count(); ++i) list.Items(i)->SetFocused(false);
    if (!SelectedName.empty())
        for (int i = 0; i < list.Count(); ++i) {
            const TLineInfo* line = LegendWindow->LineOf(list.Items(i));
            if (!line || line->Name != SelectedName) continue;
            list.Items(i)->SetFocused(true);
            if (list.Count() > 1) {
                // The row height is taken from the distance between the first two rows, which is
                // why a list of one row is not scrolled.
                const int rowHeight = list.ItemRect(1).Top - list.ItemRect(0).Top;
                // Scrolling is relative, so the list first goes up by its full height to reach the
                // top from any position. With 10 rows of 17 pixels and a match in row 4, it moves
                // by -170 and then by 68.
                list.Scroll(0, -rowHeight * list.Count());
                list.Scroll(0, rowHeight * i);
            }
            break;
        }
    list.EndUpdate();
}

// ---- Grouped legend

void TSba_BreakdownForm::BuildGroupedLegend(const std::string& templateName) {
    TSba_ChartData* data = Data();
    if (SelectedPage < 0 || !data || !m_SecChart) return;
    TChart& chart = *m_SecChart;
    LegendPanel->Width = 180;
    chart.Legend.Visible = false;
    TSba_SeriesInfo* info = data->GetSeriesInfo(DetailIndex());
    for (int s = 0; s < chart.SeriesCount(); ++s) {
        SetupLineSeries(*chart.Series(s));
        // All series start inactive, on the chart and in the series info alike; SelectGroup later
        // turns on the members of one group.
        chart.Series(s)->Active = false;
    }
    if (info)
        for (int32_t i = 0; i < info->SeriesCount(); ++i) info->GetSeries(i)->SetActive(false);
    chart.Align = alNone;
    chart.SetParent(TChartPanel);
    // The 16 pixels left free below the chart hold the row of part names, which starts 2 pixels
    // under it and is 13 high.
    chart.SetBounds(0, 0, TChartPanel->Width, TChartPanel->Height - 16);
    chart.View3D = false;
    ApplyChartColors(chart);
    chart.Legend.Alignment = TLegendAlignment::laBottom;
    chart.Legend.Color = chart.BackColor();
    chart.Legend.Frame.Visible = false;
    chart.LeftAxis.Title.Caption = info ? info->GetAxisTitle(1) : std::string();
    chart.Title.Visible = false;

    // Groups are numbered in the order in which they first appear, and GroupMembers holds chart
    // series indexes at the same position as the name. Titles "img.A", "img.B" and "page.A" give
    // the names "img" and "page" with the members 0, 1 and 2.
    for (int s = 0; s < chart.SeriesCount(); ++s) {
        const std::string group = BreakdownGroupName(chart.Series(s)->Title);
        auto it = std::find(GroupNames.begin(), GroupNames.end(), group);
        if (it == GroupNames.end()) {
            GroupNames.push_back(group);
            GroupMembers.emplace_back();
            it = GroupNames.end() - 1;
        }
        GroupMembers[static_cast<size_t>(it - GroupNames.begin())].push_back(s);
    }
    // Everything below reads group 0, so a chart without series must leave here.
    if (GroupNames.empty()) return;

    const bool networkServer = templateName == kBreakdownNetworkServerTemplate;
    TChart* firstDetail = Charts.size() > 1 ? Charts[1] : nullptr;
    // Series at the same position in their groups get the same colour, so one row of names can
    // explain every group. The colours come from the first group for the network and server chart,
    // otherwise from the first detail chart. A position without a counterpart there keeps the
    // colour it had.
    for (const auto& members : GroupMembers)
        for (size_t k = 0; k < members.size(); ++k) {
            TColor colour = clNone;
            if (networkServer) {
                colour = chart.Series(GroupMembers[0][std::min(k, GroupMembers[0].size() - 1)])->SeriesColor;
                if (k >= GroupMembers[0].size()) continue;
            } else if (firstDetail && static_cast<int>(k) < firstDetail->SeriesCount()) {
                colour = firstDetail->Series(static_cast<int>(k))->SeriesColor;
            } else {
                continue;
            }
            const int s = members[k];
            chart.Series(s)->SeriesColor = colour;
            if (auto* line = dynamic_cast<TLineSeries*>(chart.Series(s))) line->LinePen.Color = colour;
            // The series info gets the colour as well, so that it agrees with the chart. The two
            // are matched by index, and the bound covers an info with fewer series than the chart.
            if (info && s < info->SeriesCount()) info->GetSeries(s)->SetColor(colour);
        }

    int left = chart.Left;
    const int top = chart.Top + chart.Height + 2;
    const std::vector<int32_t>& first = GroupMembers[0];
    for (size_t k = 0; k < first.size(); ++k) {
        const TChartSeries& member = *chart.Series(first[k]);
        TLabel* swatch = NewLegendLabel(TChartPanel, left, top, 13, kLabelHeight);
        swatch->Color = member.SeriesColor;
        ValueLabels.push_back(swatch);
        left += 13 + 2;
        std::string name;
        if (networkServer) {
            const std::string& title = member.Title;
            // Skips the group name and two more characters, and the substr below drops the last
            // one: "page.(Server)" in group "page" is cut at 6 and leaves "Server". A title too
            // short for this gives an empty name.
            const size_t cut = GroupNames[0].size() + 2;
            name = title.size() > cut ? title.substr(cut, title.size() - cut - 1) : std::string();
        } else if (firstDetail && static_cast<int>(k) < firstDetail->SeriesCount()) {
            name = WithoutTimeWord(firstDetail->Series(static_cast<int>(k))->Title);
        }
        TLabel* text = NewLegendLabel(TChartPanel, left, top, 0, kLabelHeight);
        text->Color = clBtnFace;
        text->Caption = name;
        text->Width = TextWidth(name, text->Font) + 2;
        ValueLabels.push_back(text);
        left += text->Width + 5;
    }

    ScrollBox1->SetParent(LegendPanel);
    ScrollBox1->Align = alClient;
    const int count = static_cast<int>(GroupNames.size());
    // Selectors are 14 pixels apart, so 10 groups need 141 pixels. In a box no higher than that
    // they are 157 wide in the 180 pixel panel, leaving room for a scroll bar; otherwise they are
    // 173 wide.
    const int width = LegendPanel->Width - (kSelectorPitch * count + 1 >= ScrollBox1->Height ? 23 : 7);
    for (int g = 0; g < count; ++g) {
        auto* selector = Create<TRadioButton>(this);
        selector->SetBounds(3, 1 + kSelectorPitch * g, width, kLabelHeight);
        selector->SetParent(ScrollBox1);
        selector->Caption = GroupNames[static_cast<size_t>(g)];
        std::string path;
        // The hint shows the component's full path when the tree has one, and the plain group name
        // otherwise.
        selector->Hint = ComponentFullPath(GroupNames[static_cast<size_t>(g)], path) ? path
                                                                                      : GroupNames[static_cast<size_t>(g)];
        selector->ShowHint = true;
        selector->PopupMenu = PopupWebResource;
        selector->Tag = g;
        selector->OnClick = [this, g](TObject*) { SelectGroup(g); };
        GroupSelectors.push_back(selector);
    }
    HighlightSelectors();
    ScrollBox1->Visible = true;
    chart.Visible = true;

    // With no remembered name the first group is shown. A remembered name that is not among the
    // groups gives -1: no group is selected, the series stay inactive and SelectedName is kept.
    int initial = 0;
    if (!SelectedName.empty()) {
        const auto it = std::find(GroupNames.begin(), GroupNames.end(), SelectedName);
        initial = it == GroupNames.end() ? -1 : static_cast<int>(it - GroupNames.begin());
    }
    if (initial >= 0) {
        SelectGroup(initial);
        if (!SelectedName.empty() && GroupSelectors.size() > 1)
            ScrollBox1->VertScrollBar.Position =
                (GroupSelectors[1]->Top - GroupSelectors[0]->Top) * initial;
    }
}

void TSba_BreakdownForm::HighlightSelectors() {
    for (TRadioButton* selector : GroupSelectors) {
        const bool selected = !SelectedName.empty() && std::string(selector->Caption) == SelectedName;
        selector->Color = selected ? clHighlight : clWindow;
        selector->Font.Color = selected ? clWindow : clWindowText;
    }
}

// Shows one group by switching all series off and then its members on, in the chart and the series
// info together. An index outside the selectors is ignored and leaves the present choice as it is.
void TSba_BreakdownForm::SelectGroup(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(GroupSelectors.size()) || !m_SecChart) return;
    // Must be set before HighlightSelectors, which finds the selector to mark by comparing
    // captions with SelectedName.
    SelectedName = GroupSelectors[static_cast<size_t>(index)]->Caption;
    HighlightSelectors();
    TSba_ChartData* data = Data();
    TSba_SeriesInfo* info = data ? data->GetSeriesInfo(DetailIndex()) : nullptr;
    TChart& chart = *m_SecChart;
    for (int s = 0; s < chart.SeriesCount(); ++s) chart.Series(s)->Active = false;
    if (info)
        for (int32_t i = 0; i < info->SeriesCount(); ++i) info->GetSeries(i)->SetActive(false);
    for (int32_t s : GroupMembers[static_cast<size_t>(index)]) {
        chart.Series(s)->Active = true;
        if (info && s < info->SeriesCount()) info->GetSeries(s)->SetActive(true);
    }
    GroupSelectors[static_cast<size_t>(index)]->Checked = true;
    SelectedName = GroupNames[static_cast<size_t>(index)];
}

}  // namespace sba
