// The granularity dialog: the spin bounds per unit, the refused answers and the entry OK writes.
#include "SbaGranularityFrm.h"

#include <gtest/gtest.h>

#include "FakeChartData.h"
#include "SbaChart.h"
#include "SbaContinuousDimension.h"
#include "SilentMessages.h"

namespace sba {
namespace {

using test::TFakeChartData;

// Checks how the granularity dialog turns a chart's stored entry into spin bounds and how OK
// writes the answer back. Make builds the fake data, hands it to a chart and attaches a new form;
// the tests then work the unit combo, the edit and OK. Entry and Entries read the list in the
// chart's own data, which is where an accepted answer lands. Unit codes are one above the combo
// indexes: code 2, seconds, is index 1, and code 4, hours, is index 3.
constexpr char kElapsed[] = "Scenario Elapsed Time";

class GranularityTest : public ::testing::Test {
protected:
    // A chart whose granularity entry is (kElapsed, Value, Code); the dimension's range ends at
    // RangeEnd (none when negative).
    void Make(const std::string& value, uint8_t code, double rangeEnd, double minimum = 1) {
        auto data = std::make_unique<TFakeChartData>();
        // The data is filled before the move below, since afterwards it belongs to the chart and
        // is reached only through GetChartData.
        data->FakeGranularity.AddEntry(kElapsed, value, code);
        data->MinimumGranularity = minimum;
        // Zero still creates a dimension with an empty range; only a negative end leaves it out.
        if (rangeEnd >= 0) {
            TSba_ContinuousDimension elapsed(kElapsed, "Main", nullptr);
            elapsed.AddRange(0, rangeEnd);
            data->Metadata.AddDimensionCopy(elapsed);
        }
        chart_ = TSba_Chart::CreateWithData(std::move(data), 0);
        form_ = MakeComponent<TGranularityForm>(nullptr);
        form_->AttachChart(chart_.get());
    }
    TSba_GranularityData& Entries() { return *chart_->GetChartData()->GetGranularityList(); }
    std::string Entry(uint8_t& code) {
        std::string dimension, value;
        Entries().GetEntry(0, dimension, code, value);
        EXPECT_EQ(dimension, kElapsed);
        return value;
    }

    // Members are destroyed in reverse order, so the form goes before the chart whose raw pointer
    // it was given.
    std::unique_ptr<TSba_Chart> chart_;
    TComponentPtr<TGranularityForm> form_;
};

TEST_F(GranularityTest, NoEntryIsRefused) {
    chart_ = TSba_Chart::CreateWithData(std::make_unique<TFakeChartData>(), 0);
    form_ = MakeComponent<TGranularityForm>(nullptr);
    try {
        form_->AttachChart(chart_.get());
        // FAIL returns from the test, so a missing exception is reported instead of passing
        // quietly.
        FAIL() << "nothing raised";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "No Granularity to set");
    }
}

TEST_F(GranularityTest, SpinBoundsFollowTheUnit) {
    // The maximum is the range end divided by the unit: 600 s give 10 minutes, and 9000 s are 2.5
    // hours, cut to 2. The minimum is rounded instead and raised to at least 1, as the last row
    // shows with its minimum of 0.
    const struct {
        const char* Value;
        uint8_t Code;
        double RangeEnd, Minimum;
        int Min, Max, Position;
    } cases[] = {
        {"45", 2, 600, 30, 30, 600, 45},   // seconds as they are
        {"2", 3, 600, 30, 1, 10, 2},       // 30 s in minutes rounds to 0 (halves to even), then 1
        {"2", 3, 600, 90, 2, 10, 2},       // 1.5 rounds to 2
        {"5", 2, 40000, 1, 1, 32000, 5},   // capped
        {"1", 4, 9000, 1, 1, 2, 1},        // hours truncated
        {"5", 2, -1, 1, 1, 100, 5},        // no dimension
        {"7", 0, 600, 0, 1, 600, 7},       // no unit counts as seconds
    };
    for (const auto& c : cases) {
        Make(c.Value, c.Code, c.RangeEnd, c.Minimum);
        EXPECT_EQ(form_->GranularitySpin->Min, c.Min) << c.Value << "/" << int(c.Code);
        EXPECT_EQ(form_->GranularitySpin->Max, c.Max) << c.Value << "/" << int(c.Code);
        EXPECT_EQ(form_->GranularitySpin->Position, c.Position) << c.Value << "/" << int(c.Code);
        EXPECT_EQ(form_->GranularityEdit->Text(), std::to_string(c.Position));
        EXPECT_EQ(form_->TimeCombo->Visible, c.Code != 0);
    }
}

TEST_F(GranularityTest, ChangingTheUnitAndBack) {
    Make("5", 2, 7200);
    form_->TimeCombo->Select(3);  // hours
    EXPECT_EQ(form_->GranularitySpin->Max, 2);
    EXPECT_EQ(form_->GranularitySpin->Position, 1);  // the minimum in another unit
    // Back in the entry's own unit the spin shows the stored 5 again, not the 1 it held in hours.
    form_->TimeCombo->Select(1);
    EXPECT_EQ(form_->TimeCombo->ItemIndex(), 1);
    EXPECT_EQ(form_->GranularitySpin->Max, 7200);
    EXPECT_EQ(form_->GranularitySpin->Position, 5);
}

TEST_F(GranularityTest, OkInRangeReplacesTheFirstEntry) {
    Make("5", 2, 7200);
    // The second entry makes the count below meaningful: after OK the list holds just the new
    // entry, so this one is gone as well.
    Entries().AddEntry("Other", "3", 2);
    form_->TimeCombo->Select(2);  // minutes
    // 7200 s allow up to 120 minutes, so 10 is in range.
    form_->GranularityEdit->Text = "10";
    form_->BtnOk->Click();
    EXPECT_EQ(form_->ModalResult, mrOk);
    ASSERT_EQ(Entries().Count(), 1);
    uint8_t code = 0;
    EXPECT_EQ(Entry(code), "10");
    EXPECT_EQ(code, 3);
}

TEST_F(GranularityTest, AnEntryWithoutUnitKeepsCodeZero) {
    Make("5", 0, 600);
    form_->GranularityEdit->Text = "20";
    form_->BtnOk->Click();
    EXPECT_EQ(form_->ModalResult, mrOk);
    // Starts at 9 so that the 0 checked below must come from the entry and not from the initial
    // value.
    uint8_t code = 9;
    EXPECT_EQ(Entry(code), "20");
    EXPECT_EQ(code, 0);
}

TEST_F(GranularityTest, RefusedAnswersKeepTheDialogAndTheEntry) {
    TSilentMessageSpy spy;
    // Milliseconds.
    Make("5", 2, 600);
    form_->TimeCombo->Select(0);
    form_->BtnOk->Click();
    EXPECT_EQ(form_->ModalResult, mrNone);
    ASSERT_EQ(spy.Count(), 1u);
    EXPECT_EQ(spy.Calls()[0].Text, "Millisecond Granularity is currently unsupported");
    // The refusal also puts the combo back from milliseconds to the entry's unit, seconds.
    EXPECT_EQ(form_->TimeCombo->ItemIndex(), 1);
    // A scenario shorter than one unit.
    spy.Clear();
    Make("1", 3, 30);
    // 30 s are half a minute, cut to 0, so no value of at least 1 can fit. The refusal then
    // restores the entry's "1" in place of the typed 4.
    EXPECT_EQ(form_->GranularitySpin->Max, 0);
    form_->GranularityEdit->Text = "4";
    form_->BtnOk->Click();
    EXPECT_EQ(form_->ModalResult, mrNone);
    ASSERT_EQ(spy.Count(), 1u);
    EXPECT_EQ(spy.Calls()[0].Text, "The granularity value must be smaller than the duration of the scenario.");
    EXPECT_EQ(form_->GranularityEdit->Text(), "1");
    // Out of bounds: an exception without text; and a text that is no number.
    for (const char* text : {"601", "0", "x"}) {
        // A new form for each text keeps one refused answer from affecting the next. With bounds
        // of 1 to 600, 601 and 0 lie one step outside.
        Make("5", 2, 600);
        form_->GranularityEdit->Text = text;
        EXPECT_THROW(form_->BtnOk->Click(), Exception) << text;
        EXPECT_EQ(form_->ModalResult, mrNone) << text;
        uint8_t code = 0;
        EXPECT_EQ(Entry(code), "5") << text;
    }
    // That 601 raises is asserted in the loop above; this block looks only at the message.
    try {
        Make("5", 2, 600);
        form_->GranularityEdit->Text = "601";
        form_->BtnOk->Click();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "");
    }
}

}  // namespace
}  // namespace sba
