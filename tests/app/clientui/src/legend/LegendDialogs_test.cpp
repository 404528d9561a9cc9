// The legend's columns and measurement options dialogs, driven through the legend, and the
// measurement name frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Dialogs.h"
#include "FrameMsrNameProps.h"
#include "LegendColumns.h"
#include "LegendDlg.h"
#include "LegendFixture.h"

namespace sba {
namespace {

using test::TFakeInfoSpec;
using TFixture = test::TLegendFixture<>;

// Every call overwrites and returns the same static object, so the result has to be used up before
// the next call; keeping two references would give the same column twice.
const TLegendColumn& Column(const std::string& name, uint8_t type, int32_t width = 60) {
    static TLegendColumn c;
    c.Name = name;
    c.ColumnType = type;
    c.Width = width;
    return c;
}

TEST(LegendColumnsDialog, MandatoryRowsOrderAndSortFallback) {
    auto d = MakeComponent<TLegendColumnsDlg>(nullptr);
    d->AddCurrentColumn(Column("Color", lcColor));
    d->AddCurrentColumn(Column("Scale", lcScale));
    d->AddCurrentColumn(Column("Measurement", lcMeasurement));
    d->AddCurrentColumn(Column("Min", lcMin));
    // Min is already among the current columns, so offering it again adds no row: four current
    // columns plus Max make five. Current columns start checked, available ones unchecked.
    d->AddAvailableColumn(Column("Min", lcMin));
    d->AddAvailableColumn(Column("Max", lcMax));
    ASSERT_EQ(d->ColumnsList->Count(), 5);
    EXPECT_TRUE(d->IsColumnChecked(3));
    EXPECT_FALSE(d->IsColumnChecked(4));
    d->MarkMandatory();
    EXPECT_EQ(d->ColumnsList->Items(0)->Caption, "[Color] (mandatory first)");
    // Unchecking "Scale" is undone at once.
    d->ColumnsList->Items(1)->SetChecked(false);
    d->ColumnsList->Click();
    EXPECT_TRUE(d->IsColumnChecked(1));
    EXPECT_EQ(d->ColumnsList->Items(1)->Caption, "[Scale] (mandatory)");
    // Row 1 cannot move up, row 0 cannot move down; Min moves up to row 2.
    d->ColumnsList->ClickItem(1);
    // Either move would take Color off the first row, so both leave the order as it was.
    d->Upbtn->Click();
    d->ColumnsList->ClickItem(0);
    d->DownBtn->Click();
    EXPECT_EQ(d->Columns[0]->ColumnType, lcColor);
    EXPECT_EQ(d->Columns[1]->ColumnType, lcScale);
    d->ColumnsList->ClickItem(3);
    // The width belongs to the row selected just before, Min, and has to travel with it when it
    // moves from row 3 to row 2.
    d->WidthEdit->Text = std::string("77");
    d->Upbtn->Click();
    EXPECT_EQ(d->Columns[2]->ColumnType, lcMin);
    EXPECT_EQ(d->Columns[2]->Width, 77);
    EXPECT_EQ(d->CurrentRow, 2);
    // An unchecked sort column falls back to "Measurement".
    d->SortComboBox->Select(d->SortComboBox->Items.IndexOf("Max"));
    // Choosing a sort column also checks its row, since Max was unchecked until now.
    EXPECT_EQ(d->SortType, lcMax);
    EXPECT_TRUE(d->IsColumnChecked(4));
    d->ColumnsList->Items(4)->SetChecked(false);
    // The fallback is expected once OK is clicked, after the sort column has lost its check.
    d->OkBtn->Click();
    EXPECT_EQ(d->ModalResult, mrOk);
    EXPECT_EQ(d->SortType, lcMeasurement);
}

TEST(LegendColumnsDialog, OkRebuildsTheChartColumnsFromCheckedRows) {
    TFixture f;
    f.Data->AddInfo(TFakeInfoSpec{.SeriesCount = 2});
    f.Attach();
    // The handler stands in for the user while the dialog is modal. If the offered rows are not as
    // expected it cancels, and the column checks after the call then fail.
    TScopedModalAnswer answer([](const TDialogRequest& r) -> int32_t {
        auto* d = dynamic_cast<TLegendColumnsDlg*>(r.Form);
        if (!d) return mrCancel;
        // Offered from the general settings: Max, unchecked; Min is shown already.
        int max = -1, min = 0;
        for (int i = 0; i < d->ColumnsList->Count(); ++i) {
            if (d->Columns[static_cast<size_t>(i)]->ColumnType == lcMax) max = i;
            if (d->Columns[static_cast<size_t>(i)]->ColumnType == lcMin) ++min;
        }
        if (max < 0 || min != 1) return mrCancel;
        // Keeps the first three rows and Max, which drops Min although it was shown before.
        for (int i = 0; i < d->ColumnsList->Count(); ++i) d->ColumnsList->Items(i)->SetChecked(i < 3 || i == max);
        d->OkBtn->Click();
        return mrOk;
    });
    f.Legend->ConfigureColumns();
    std::vector<uint8_t> types;
    for (int i = 0; i < f.Chart->LegendColumnCount(); ++i) types.push_back(f.Chart->GetLegendColumn(i)->ColumnType);
    EXPECT_EQ(types, (std::vector<uint8_t>{lcColor, lcScale, lcMeasurement, lcMax}));
    // The legend's own list has to be rebuilt as well, not just the columns stored in the chart.
    EXPECT_EQ(f.Legend->Legend->ColumnCount(), 4);
}

TEST(LegendLineDialog, ScaleValidation) {
    // A null message means the text is accepted silently. A lone "-" passes because it may be the
    // start of a number still being typed, while "-2" is refused and replaced by "1".
    struct Case {
        const char* text;
        const char* message;
        const char* after;
    };
    for (const Case& c : {Case{"0", nullptr, "0"}, Case{"-2", kScaleNotPositiveText, "1"},
                          Case{"abc", "This field can contain only numeric values.", "1"}, Case{"-", nullptr, "-"}}) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> messages;
        TScopedModalAnswer answer([&](const TDialogRequest& r) -> int32_t {
            messages.push_back(r.Text);
            return mrOk;
        });
        auto d = MakeComponent<TLegendLineDlg>(nullptr);
        TLineInfo line;
        line.Name = "a";
        line.Scale = "1";
        d->AddLine(line);
        d->SelectLine(0);
        // Assigning the text is enough to trigger the check; OK is never clicked. The replacement
        // text must not raise a second message, as the list is compared whole.
        d->ScaleEdit->Text = std::string(c.text);
        EXPECT_EQ(std::string(d->ScaleEdit->Text), c.after);
        EXPECT_EQ(messages, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
}

// Runs the measurement options dialog with Script on it, then OK.
template <class F>
void RunLineDialog(TLegendForm& legend, F script) {
    TScopedModalAnswer answer([&](const TDialogRequest& r) -> int32_t {
        auto* d = dynamic_cast<TLegendLineDlg*>(r.Form);
        // Other dialogs are simply confirmed, without running the script on them.
        if (!d) return mrOk;
        script(*d);
        // OK is clicked inside the handler, so the script's changes are applied by the time
        // ConfigureMeasurements returns.
        d->OkBtn->Click();
        return mrOk;
    });
    legend.ConfigureMeasurements();
}

TEST(LegendLineDialog, ZeroAppliesAsOneAndScaleOneForAll) {
    TFixture f;
    f.Data->AddInfo(TFakeInfoSpec{.SeriesCount = 2});
    f.Data->NotReady = false;
    f.Window->AttachChart(f.Chart.get());
    // The steps of Attach are written out here because the scale must be set after the window has
    // its chart and before the legend reads it; the line then shows "10".
    f.Info(0).SetSeriesScale(1, 10);
    f.Legend->AttachChart(f.Chart.get());
    ASSERT_EQ(f.Legend->LineOf(&f.Row(1))->Scale, "10");
    RunLineDialog(*f.Legend, [](TLegendLineDlg& d) {
        // The edit accepts 0, but it is applied as 1. The script selects no line, and the change
        // reaches the first series alone, so the second keeps its 10.
        d.ScaleEdit->Text = std::string("0");
        d.ColorPanel->Color = 0x123456;
    });
    EXPECT_DOUBLE_EQ(f.Series(0, 0).ScaleInfo().Scale, 1);
    EXPECT_EQ(f.Series(0, 0).Color(), 0x123456);
    EXPECT_DOUBLE_EQ(f.Series(0, 1).ScaleInfo().Scale, 10);
    // This choice covers every line, so the second series drops from 10 to 1 without being
    // selected.
    RunLineDialog(*f.Legend, [](TLegendLineDlg& d) { d.Scale1Radio->Click(); });
    EXPECT_DOUBLE_EQ(f.Series(0, 1).ScaleInfo().Scale, 1);
}

TEST(LegendLineDialog, PieDisablesScalesAndKeepsStandardization) {
    TFixture f;
    auto info = std::make_unique<TSba_SeriesInfo>();
    info->DisplayOptions.DisplayType = sbPie;
    TSba_Series* pie = test::MakeSeries("Pie", {5, 6}, sbPie);
    // A pie has one label and one color per value, so both lists match the two values 5 and 6.
    pie->Labels.Add("a");
    pie->Labels.Add("b");
    pie->Colors = {1, 2};
    info->AddSeries(pie);
    f.Data->AddInfo(std::move(info));
    f.Attach();
    // Set before the dialog opens, to show that OK does not clear it while the scale controls are
    // disabled.
    f.Data->Standardized = true;
    bool scaleEnabled = true;
    RunLineDialog(*f.Legend, [&](TLegendLineDlg& d) {
        // Joined with "or", so a single enabled control is enough to fail the check.
        scaleEnabled = d.ScaleEdit->Enabled || d.ScaleManualRadio->Enabled || d.ScaleStdRadio->Enabled;
        d.ColorPanel->Color = 77;
    });
    EXPECT_FALSE(scaleEnabled);
    EXPECT_TRUE(f.Data->Standardized);
    // For a pie the chosen color goes into the slice's entry in Colors, here replacing 1 for the
    // first slice.
    EXPECT_EQ(f.Series(0, 0).Colors[0], 77);
}

TEST(FrmMsrNameProps, RowsPairsAndExclusion) {
    auto frame = MakeComponent<TFrmMsrNameProps>(nullptr);
    TSba_SeriesInfo info;
    info.AddDimensionName("Host");
    info.AddDimensionName("Event");
    TSba_Series series;
    // There are three parts but two dimension names; the third part has no name to pair with and
    // gets no row.
    series.NameParts = {Variant(std::string("h1")), Variant(std::string("login")), Variant(std::string("extra"))};
    frame->ShowSeriesProperties(&info, &series, -1, {});
    ASSERT_EQ(frame->RowCount(), 2);
    EXPECT_EQ(frame->RowName(1), "Event");
    EXPECT_EQ(frame->RowValue(1), "login");
    // Exclusion is case-sensitive: "Host" removes its row, while "event" leaves "Event" in place.
    frame->ShowSeriesProperties(&info, &series, -1, {"Host", "event"});
    ASSERT_EQ(frame->RowCount(), 1);
    EXPECT_EQ(frame->RowName(0), "Event");
    // Index 5 yields no rows, and the row shown by the call before must be gone too.
    frame->ShowSeriesProperties(&info, &series, 5, {});
    EXPECT_EQ(frame->RowCount(), 0);
    TStringList pairs;
    pairs.Add("A=1");
    pairs.Add("B=2");
    pairs.Add("A=3");
    frame->ShowNameValuePairs(pairs, {});
    ASSERT_EQ(frame->RowCount(), 3);
    EXPECT_EQ(frame->RowName(2), "A");
    // Each line gives a row, but the value is looked up by name and the first match wins, so the
    // second "A" shows 1 and not 3.
    EXPECT_EQ(frame->RowValue(2), "1");
    // Showing plain pairs must also let go of the series from the earlier calls.
    EXPECT_EQ(frame->Series, nullptr);
}

}  // namespace
}  // namespace sba
