/*
 * Builds a modal dialog that turns the series of one graph into rows to drill into, and offers the
 * dimensions to group by. Fill collects the candidates in candidates_ and ties each row to one of
 * them, so the pointer GetSelection returns lives only as long as the dialog. SetGroupByList loads
 * the combo box and preselects an entry. The OK and Cancel handlers just set ModalResult; the
 * answers are read from the controls afterwards, before the dialog is freed.
 */
#include "Sba_DrillDownOptions.h"

#include <algorithm>

#include "SbaSeries.h"
#include "SbaSeriesInfo.h"
#include "SbaSingleChartData.h"

namespace sba {

namespace {

// Dimensions preferred for the new group-by, in the order they are looked for in each entry.
constexpr const char* kPreferredGroups[] = {"EJB Method", "COM+ Method", ".Net Method", "SQL Statement"};

// The value of a "dimension=value" pair.
std::string PairValue(const std::string& pair) {
    // Only the first '=' splits, so "a=b=c" gives "b=c"; a text without one comes back whole.
    const size_t equal = pair.find('=');
    return equal == std::string::npos ? pair : pair.substr(equal + 1);
}

}  // namespace

TDrillDownOption::TDrillDownOption(TComponent* owner) : TForm(owner) {
    Name = "DrillDownOption";
    Caption = "Drill Down Options";
    BorderStyle = TFormBorderStyle::bsDialog;
    BorderIcons = biSystemMenu;
    ClientWidth = 359;
    ClientHeight = 481;
    HelpContext = 520;
    GroupBox1 = Create<TGroupBox>(this);
    GroupBox1->Name = "GroupBox1";
    GroupBox1->Caption = "Drill Down on:";
    GroupBox1->SetParent(this);
    MeasurementsListBox = Create<TListBox>(this);
    MeasurementsListBox->Name = "MeasurementsListBox";
    MeasurementsListBox->SetParent(GroupBox1);
    GroupBox2 = Create<TGroupBox>(this);
    GroupBox2->Name = "GroupBox2";
    GroupBox2->Caption = "Group By:";
    GroupBox2->SetParent(this);
    GroupsComboBox = Create<TComboBox>(this);
    GroupsComboBox->Name = "GroupsComboBox";
    GroupsComboBox->Style = csDropDownList;
    GroupsComboBox->SetParent(GroupBox2);
    const auto button = [this](const char* name, const char* caption, TNotifyEvent onClick) {
        auto* made = Create<TButton>(this);
        made->Name = name;
        made->Caption = caption;
        made->OnClick = std::move(onClick);
        made->SetParent(this);
        return made;
    };
    OKButton = button("OKButton", "&OK", [this](TObject* s) { OKButtonClick(s); });
    CancelButton = button("CancelButton", "&Cancel", [this](TObject* s) { CancelButtonClick(s); });
    CancelButton->Cancel = true;
    Button1 = button("Button1", "Help", [this](TObject* s) { HelpClick(s); });
}

TDrillDownOption::~TDrillDownOption() = default;

// Rows follow the layout: in the time layout a series gives one row, otherwise each of its labels
// does. The sorted list texts decides which rows appear, candidates_ holds what they stand for,
// and the two are joined by text at the end.
void TDrillDownOption::Fill(TSba_SingleChartData& chartData, const TSba_SeriesInfo& seriesInfo, int32_t pointIndex,
                            const std::string& seriesName) {
    TStringList texts;
    texts.SetSorted(true);
    texts.Duplicates = TDuplicates::dupIgnore;
    const int32_t valueColumns = chartData.ValueColumnCount();
    const int32_t layout = seriesInfo.Layout;
    std::string wanted;
    for (int32_t s = 0; s < seriesInfo.SeriesCount(); ++s) {
        TSba_Series* series = seriesInfo.GetSeries(s);
        if (layout != kTimeLayout) {
            const size_t colon = series->Name.find(':');
            for (int32_t p = 0; p < series->Labels.Count(); ++p) {
                std::string text = series->Labels[p];
                // The series name from its first colon on tells equal labels apart: label "login"
                // in series "Time:host1" reads "login:host1". A negative layout keeps the bare
                // label.
                if (layout >= 0 && colon != std::string::npos) text += series->Name.substr(colon);
                candidates_.push_back(std::make_unique<tDrillDown>(tDrillDown{series, p, text}));
                texts.Add(text);
            }
            continue;
        }
        std::string text = series->Name;
        // With several value columns the name is cut to its values, last pair first: A=1, B=2, C=3
        // becomes "3:2:1". If the split yields no pairs, the series name stays.
        if (valueColumns > 1) {
            TStringList pairs;
            chartData.SplitMeasurementName(series->Name, pairs, true, true);
            if (pairs.Count() > 0) {
                text = PairValue(pairs[pairs.Count() - 1]);
                for (int i = pairs.Count() - 2; i >= 0; --i) text += ":" + PairValue(pairs[i]);
            }
        }
        // Noted before the duplicate test, so a series whose text is already listed can still have
        // its row preselected.
        if (series->Name == seriesName) wanted = text;
        if (texts.IndexOf(text) >= 0) continue;
        candidates_.push_back(std::make_unique<tDrillDown>(tDrillDown{series, pointIndex, text}));
        texts.Add(text);
    }

    MeasurementsListBox->Clear();
    for (int i = 0; i < texts.Count(); ++i) {
        const std::string& text = texts[i];
        // The search cannot fail, because each text was added together with a candidate of that
        // name. Where several points share a text, the row stands for the one collected first.
        const auto found = std::find_if(candidates_.begin(), candidates_.end(),
                                        [&](const std::unique_ptr<tDrillDown>& c) { return c->Name == text; });
        MeasurementsListBox->Items.AddObject(text, found->get());
    }
    UpdateScrollWidth();
    MeasurementsListBox->SetItemIndex(0);

    const int rows = MeasurementsListBox->Items.Count();
    if (seriesName.empty()) {
        MeasurementsListBox->SetItemIndex(0);
    } else if (layout == kTimeLayout) {
        const int row = MeasurementsListBox->Items.IndexOf(wanted);
        // An unmatched series name leaves wanted empty, and the first row stays selected.
        if (!wanted.empty() && row >= 0) MeasurementsListBox->SetItemIndex(row);
    } else if (pointIndex == -1) {
        for (int32_t s = 0; s < seriesInfo.SeriesCount(); ++s)
            if (seriesInfo.GetSeries(s)->Name == seriesName) {
                if (rows > s) MeasurementsListBox->SetItemIndex(s);
                break;
            }
    } else if (pointIndex >= 0 && rows > pointIndex) {
        MeasurementsListBox->SetItemIndex(pointIndex);
    }
}

void TDrillDownOption::UpdateScrollWidth() {
    int widest = 0;
    for (int i = 0; i < MeasurementsListBox->Items.Count(); ++i)
        widest = std::max(widest, TextWidth(MeasurementsListBox->Items[i], MeasurementsListBox->Font));
    MeasurementsListBox->HorizontalExtent = widest + 5;
}

void TDrillDownOption::SetGroupByList(const TStringList& list) {
    if (list.Count() == 0) {
        DisableGroups();
        return;
    }
    for (int i = 0; i < list.Count(); ++i) GroupsComboBox->Items.Add(list[i]);
    GroupsComboBox->SetItemIndex(0);
    // The first entry containing any preferred text wins, whatever that text's place in
    // kPreferredGroups: of "Host", "SQL Statement", "EJB Method", row 1 is chosen. The match is
    // case-sensitive; without one, row 0 stays.
    for (int i = 0; i < list.Count(); ++i) {
        const std::string& entry = list[i];
        if (entry.empty()) continue;
        const bool preferred = std::any_of(std::begin(kPreferredGroups), std::end(kPreferredGroups),
                                           [&](const char* text) { return entry.find(text) != std::string::npos; });
        if (preferred) {
            GroupsComboBox->SetItemIndex(i);
            break;
        }
    }
}

void TDrillDownOption::DisableGroups() { GroupsComboBox->Enabled = false; }

tDrillDown* TDrillDownOption::GetSelection() {
    const int row = MeasurementsListBox->ItemIndex();
    if (row < 0) return nullptr;
    // The unchecked cast relies on Fill having attached a tDrillDown to each row.
    return static_cast<tDrillDown*>(MeasurementsListBox->Items.Objects(row));
}

void TDrillDownOption::GetGroupBy(std::string& name) { name = GroupsComboBox->Text(); }

void TDrillDownOption::OKButtonClick(TObject*) { ModalResult = mrOk; }
void TDrillDownOption::CancelButtonClick(TObject*) { ModalResult = mrCancel; }
// 520 repeats the HelpContext set in the constructor, so change both together.
void TDrillDownOption::HelpClick(TObject*) { Application().HelpCommand(1, 520); }

}  // namespace sba
