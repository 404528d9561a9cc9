// The report object over graphs of an imported session: image files read back with libpng and
// libjpeg, the legend kept, the measurements of series and pie graphs, colours, the measurements
// table, granularity, time filter, scale, 3-D, notes, its lifetime and late binding.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "Chart.h"
#include "ChartSeries.h"
#include "HandleRegistry.h"
#include "ImageDecoding.h"
#include "OleVariant.h"
#include "ReportsFixture.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaContinuousDimension.h"
#include "SbaGranularity.h"
#include "SbaGraphMetaDataInfo.h"
#include "SbaSeries.h"
#include "SbaSeriesInfo.h"
#include "SbaChartForm.h"
#include "SbaSingleChartData.h"
#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "SbaDatabaseDataModule.h"
#include "SbaData.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh report over the VuserStateGraph template and works it from two sides:
// calls go in through the interface pointer, and their effect is read from the window, chart
// component or chart data behind it.
class Report : public test::ReportsTest {
protected:
    // The base set-up must run first, since Create needs its report manager and session result. If
    // no report comes back, the fatal assertion keeps gtest from running the test body, which
    // would otherwise go through a null pointer.
    void SetUp() override {
        ReportsTest::SetUp();
        report_ = Create("VuserStateGraph");
        ASSERT_TRUE(report_.Get());
    }
    // The helpers from here to Data() start from report_ on every call, so they follow it when a
    // test puts another report there. References taken from them earlier still belong to the old
    // report.
    TSbaCOM_Report& R() { return Impl(report_.Get()); }
    TChart& Tee() { return *R().GetView()->GetTeeChart(); }
    TSba_ChartData& Data() { return *R().GetView()->GetChart()->GetChartData(); }
    std::string Out(const std::string& name) const { return out_.file(name); }

    // An image call has two answers: the HRESULT of the call itself, expected to be S_OK even when
    // no image is made, and the retval with the real outcome. The retval starts at 5, a code no
    // test expects, so one left unwritten shows up.
    HRESULT Png(const std::string& name, int32_t w, int32_t h, int32_t legend) {
        HRESULT value = 5;
        EXPECT_EQ(report_->GetGraphAsPng(WideString(name).Get(), w, h, legend, &value), S_OK);
        return value;
    }
    HRESULT Jpeg(const std::string& name, int32_t w, int32_t h, int32_t legend) {
        HRESULT value = 5;
        EXPECT_EQ(report_->GetGraphAsJPEG(WideString(name).Get(), w, h, legend, &value), S_OK);
        return value;
    }
    // The chart component's series values, series by series.
    std::vector<std::vector<double>> SeriesValues() {
        // The values are copied, so a list taken before a filter stays comparable after the chart
        // has rebuilt its series.
        std::vector<std::vector<double>> values;
        for (int i = 0; i < Tee().SeriesCount(); ++i) values.push_back(Tee().Series(i)->YValues.Value);
        return values;
    }

    TComPtr<ISba_Report> report_;
    test::TempDir out_;
};

TEST_F(Report, ImageFileNamesGetTheirExtensionUnlessTheyHoldIt) {
    struct TCase {
        const char* Name;
        const char* Written;
    };
    // The extension is looked for anywhere in the name and with its case: "g" lacks it and becomes
    // "g.jpeg", "g.jpeg.bak" holds it in the middle and stays, and "G.JPEG" does not count as
    // holding it and becomes "G.JPEG.jpeg".
    const TCase jpeg[] = {{"g", "g.jpeg"}, {"g.jpeg.bak", "g.jpeg.bak"}, {"G.JPEG", "G.JPEG.jpeg"}};
    const TCase png[] = {{"g", "g.png"}, {"g.png.bak", "g.png.bak"}, {"G.PNG", "G.PNG.png"}};
    for (const TCase& c : jpeg) {
        EXPECT_EQ(Jpeg(Out(c.Name), 200, 150, 1), S_OK) << c.Name;
        EXPECT_TRUE(test::DecodeJpeg(test::ReadFileBytes(Out(c.Written))).ok) << c.Written;
    }
    for (const TCase& c : png) {
        EXPECT_EQ(Png(Out(c.Name), 200, 150, 1), S_OK) << c.Name;
        EXPECT_TRUE(test::DecodePng(test::ReadFileBytes(Out(c.Written))).ok) << c.Written;
    }
    // No file may appear under the bare name either. The first case has already written "g.jpeg",
    // so this check needs a file system that tells upper from lower case.
    EXPECT_EQ(fs::exists(Out("G.JPEG")), false);
}

TEST_F(Report, PngAndJpegFilesAreStandardImagesOfTheAskedSizeAndTheLegendStays) {
    Tee().Legend.Visible = true;
    ASSERT_EQ(Png(Out("g"), 640, 480, 1), S_OK);
    const test::DecodedPng png = test::DecodePng(test::ReadFileBytes(Out("g.png")));
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 640);
    EXPECT_EQ(png.height, 480);
    // In PNG, colour type 2 at depth 8 is plain RGB with three bytes a pixel and no alpha or
    // palette; interlace 0 means the rows are stored in one pass.
    EXPECT_EQ(png.colorType, 2);
    EXPECT_EQ(png.bitDepth, 8);
    EXPECT_EQ(png.interlace, 0);
    EXPECT_EQ(png.textKeys, std::vector<std::string>{"Software"});
    EXPECT_TRUE(Tee().Legend.Visible);

    // Width 0: the chart's own size; no legend in the image, and the window's legend as before.
    ASSERT_EQ(Jpeg(Out("g"), 0, 300, 0), S_OK);
    const test::DecodedJpeg jpeg = test::DecodeJpeg(test::ReadFileBytes(Out("g.jpeg")));
    ASSERT_TRUE(jpeg.ok);
    EXPECT_TRUE(jpeg.progressive);
    EXPECT_EQ(jpeg.components, 3);
    // The width of 0 drops the asked height of 300 as well: both sizes come from the chart.
    EXPECT_EQ(jpeg.width, static_cast<int>(Tee().Width));
    EXPECT_EQ(jpeg.height, static_cast<int>(Tee().Height));
    EXPECT_TRUE(Tee().Legend.Visible);

    // The same call through late binding, by name in any case, gives the same file.
    TComPtr<IDispatch> dispatch = report_.As<IDispatch>();
    WideString method("getgraphaspng");
    // GetIDsOfNames wants an array of non-const name pointers, hence the casts. The array only
    // points into the method string, which has to outlive the call.
    OLECHAR* names[] = {const_cast<OLECHAR*>(reinterpret_cast<const OLECHAR*>(method.View().data()))};
    DISPID id = 0;
    ASSERT_EQ(dispatch->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), S_OK);
    VARIANT args[4];
    for (VARIANT& v : args) VariantInit(&v);
    // Automation passes positional arguments last first, so the file name, the first parameter,
    // sits in args[3] and the legend flag in args[0]. The BSTR stays the caller's and is freed by
    // VariantClear after the call.
    args[3].vt = VT_BSTR, args[3].bstrVal = BstrFromUtf8(Out("late"));
    args[2].vt = VT_I4, args[2].lVal = 640;
    args[1].vt = VT_I4, args[1].lVal = 480;
    args[0].vt = VT_I4, args[0].lVal = 1;
    DISPPARAMS params{args, nullptr, 4, 0};
    OleVariant result;
    ASSERT_EQ(dispatch->Invoke(id, GUID_NULL, 0, DISPATCH_METHOD, &params, result.PutOut(), nullptr, nullptr), S_OK);
    for (VARIANT& v : args) VariantClear(&v);
    // Equal bytes are expected because size and legend match the first call. This also shows that
    // the JPEG call in between left the chart's state alone and that nothing in the file varies
    // from call to call.
    EXPECT_EQ(test::ReadFileBytes(Out("late.png")), test::ReadFileBytes(Out("g.png")));
}

TEST_F(Report, ImageFailuresAnswerEFailWithALogLineAndTheLegendRestored) {
    // Both legend states are tried, and each call asks for the opposite one. An image that fails
    // halfway therefore has to put the legend back, and a missing restore cannot hide behind a
    // state that was right already.
    for (bool legend : {true, false}) {
        Tee().Legend.Visible = legend;
        const std::string missing = Out("no/such/folder/g");
        EXPECT_EQ(Png(missing, 640, 480, !legend), E_FAIL);
        EXPECT_NE(session_->Log().find("GetGraphAsPng Error Opening File " + missing + ".png!"), std::string::npos);
        EXPECT_EQ(Tee().Legend.Visible, legend);
        // A size of 20000 by 20000 is refused for both formats, and no file, not even an empty
        // one, may be left under the name.
        EXPECT_EQ(Png(Out("huge"), 20000, 20000, !legend), E_FAIL);
        EXPECT_EQ(Jpeg(Out("huge"), 20000, 20000, !legend), E_FAIL);
        EXPECT_EQ(Tee().Legend.Visible, legend);
        EXPECT_FALSE(fs::exists(Out("huge.png")) || fs::exists(Out("huge.jpeg")));
    }
    EXPECT_NE(session_->Log().find("GetGraphAsJPEG "), std::string::npos);
    // After the failures the same report still writes an image. The name "gif" is an ordinary file
    // name here and gets ".png" added.
    EXPECT_EQ(Png(Out("gif"), 100, 100, 1), S_OK);
    HRESULT value = 5;
    // The GIF call itself succeeds and reports the refusal in its retval, writing no file with or
    // without an extension.
    EXPECT_EQ(report_->GetGraphAsGif(WideString(Out("x")).Get(), 100, 100, 1, &value), S_OK);
    EXPECT_EQ(value, E_FAIL);
    EXPECT_FALSE(fs::exists(Out("no")));
    EXPECT_FALSE(fs::exists(Out("x.gif")) || fs::exists(Out("x")));
}

TEST_F(Report, SeriesAreTheMeasurementsAndAnIndexOutsideThemFails) {
    int32_t count = 0, shown = 0, can = 0, colour = 0;
    ASSERT_EQ(report_->GetMeasurementCount(&count), S_OK);
    ASSERT_GT(count, 0);
    EXPECT_EQ(count, Tee().SeriesCount());
    ASSERT_EQ(report_->CanHideMeasurements(&can), S_OK);
    EXPECT_EQ(can, 1);
    WideString name;
    ASSERT_EQ(report_->GetMeasurementName(0, name.PutOut()), S_OK);
    EXPECT_EQ(name.ToUtf8(), Tee().Series(0)->Title);
    HRESULT value = 5;
    // 0x100 is non-zero as a whole but its low byte is 0, so it hides the series; a test of the
    // whole number would show it.
    ASSERT_EQ(report_->ShowMeasurement(0, 0x100, &value), S_OK);  // the low byte decides
    EXPECT_EQ(value, S_OK);
    report_->IsMeasurementShown(0, &shown);
    EXPECT_EQ(shown, 0);
    report_->ShowMeasurement(0, 1, &value);
    report_->IsMeasurementShown(0, &shown);
    EXPECT_EQ(shown, 1);
    // The getter hands out the chart's own byte order, in which 0x0000FF is red. It does not
    // exchange red and blue as SetGraphColors does.
    Tee().Series(0)->SeriesColor = 0x0000FF;
    report_->GetMeasurementColor(0, &colour);
    EXPECT_EQ(colour, 0x0000FF) << "as the chart holds it";

    // The two nearest indices outside the range are tried. Here the call's own HRESULT fails,
    // unlike refusals told through the retval, and the error text names the index.
    for (int32_t bad : {-1, count}) {
        EXPECT_NE(report_->GetMeasurementName(bad, name.PutOut()), S_OK);
        EXPECT_EQ(TakeErrorInfoTexts().description, "List index out of bounds (" + std::to_string(bad) + ")");
        EXPECT_NE(report_->IsMeasurementShown(bad, &shown), S_OK);
        EXPECT_NE(report_->ShowMeasurement(bad, 1, &value), S_OK);
        EXPECT_NE(report_->GetMeasurementColor(bad, &colour), S_OK);
    }
}

TEST_F(Report, APieGraphsSlicesAreItsMeasurements) {
    // The graph's series are replaced by a single pie, so a count of 3 can only come from its
    // slices. Names and colours are then read per slice, and 3 is the first index outside.
    Tee().FreeAllSeries();
    auto* pie = Tee().AddSeries<TPieSeries>();
    pie->Add(1, "a", 0x112233);
    pie->Add(2, "b", 0x445566);
    pie->Add(3, "c", 0x778899);
    int32_t count = 0, can = 5, shown = 0, colour = 0;
    report_->GetMeasurementCount(&count);
    EXPECT_EQ(count, 3);
    report_->CanHideMeasurements(&can);
    EXPECT_EQ(can, 0);
    for (int32_t i = 0; i < 3; ++i) {
        report_->IsMeasurementShown(i, &shown);
        EXPECT_EQ(shown, 1);
    }
    HRESULT value = 5;
    // Slices cannot be hidden: the call returns S_OK and the retval carries E_FAIL, in line with
    // CanHideMeasurements answering 0.
    EXPECT_EQ(report_->ShowMeasurement(0, 0, &value), S_OK);
    EXPECT_EQ(value, E_FAIL);
    WideString name;
    report_->GetMeasurementName(1, name.PutOut());
    EXPECT_EQ(name.ToUtf8(), "b");
    report_->GetMeasurementColor(2, &colour);
    EXPECT_EQ(colour, 0x778899);
    EXPECT_NE(report_->GetMeasurementName(3, name.PutOut()), S_OK);
}

TEST_F(Report, ColoursGoToTheChartWithRedAndBlueExchanged) {
    struct TCase {
        int32_t Rgb, Chart;
    };
    // 0x123456 has red 12, green 34 and blue 56, which the chart holds as 0x563412. Numbers
    // outside the 24 bits of a colour, such as 0x1000000 or -5, become 0.
    for (const TCase& c : {TCase{0x123456, 0x563412}, TCase{0xFF0000, 0x0000FF}, TCase{0x1000000, 0}, TCase{-5, 0}})
        EXPECT_EQ(RgbToChartColor(c.Rgb), c.Chart) << std::hex << c.Rgb;

    // Three different colours are set first, so that a part wrongly overwritten, or given its
    // neighbour's colour, is noticed.
    Tee().BackWall.Color = 0x010101, Tee().Color = 0x020202, Tee().LeftWall.Color = 0x030303;
    HRESULT value = 5;
    // -1 means leave this part as it is, whereas 0 is a real colour, black, as the second call
    // shows on the chart's background. The last argument goes to the bottom wall.
    ASSERT_EQ(report_->SetGraphColors(-1, -1, -1, 0xFF0000, &value), S_OK);
    EXPECT_EQ(value, S_OK);
    EXPECT_EQ(Tee().BackWall.Color, 0x010101);
    EXPECT_EQ(static_cast<TColor>(Tee().Color), 0x020202);
    EXPECT_EQ(Tee().LeftWall.Color, 0x030303);
    EXPECT_EQ(Tee().BottomWall.Color, 0x0000FF);
    report_->SetGraphColors(0x123456, 0, -1, -1, &value);
    EXPECT_EQ(Tee().BackWall.Color, 0x563412);
    EXPECT_EQ(static_cast<TColor>(Tee().Color), 0);
}

TEST_F(Report, TheMeasurementsTableHoldsCaptionsAndClientColours) {
    OleVariant table;
    ASSERT_EQ(report_->GetMeasurementsData(table.PutOut()), S_OK);
    ASSERT_EQ(table.Raw().vt, VT_ARRAY | VT_VARIANT);
    SAFEARRAY* array = table.Raw().parray;
    ASSERT_EQ(SafeArrayGetDim(array), 2u);
    int32_t rows = 0, columns = 0, low = -1;
    // SafeArrayGetUBound gives the last index, not a count, so with a lower bound of 0 there are
    // rows + 1 rows. Row 0 holds the captions, and the loops below run up to and including the
    // bound.
    SafeArrayGetUBound(array, 1, &rows);
    SafeArrayGetUBound(array, 2, &columns);
    SafeArrayGetLBound(array, 1, &low);
    EXPECT_EQ(low, 0);
    TTwoDimStringArray expected;
    Data().GetMeasurementsData(true, expected);
    ASSERT_EQ(rows + 1, static_cast<int32_t>(expected.size()));
    ASSERT_GE(rows, 1);
    // SafeArrayGetElement hands out a copy that the caller must clear, so the text is taken from
    // the BSTR before VariantClear frees it. The indices go in as row, then column.
    auto cell = [&](int32_t r, int32_t c) {
        const int32_t at[2] = {r, c};
        VARIANT v;
        VariantInit(&v);
        EXPECT_EQ(SafeArrayGetElement(array, at, &v), S_OK);
        EXPECT_EQ(v.vt, VT_BSTR);
        std::string text = BstrToUtf8(v.bstrVal);
        VariantClear(&v);
        return text;
    };
    for (int32_t c = 0; c <= columns; ++c) EXPECT_EQ(cell(0, c), expected[0][static_cast<size_t>(c)]);
    // The first column holds the colour as decimal text. The chart data gives it in the chart's
    // byte order and the table in the client's, so the expected number goes through the exchange
    // before the comparison.
    for (int32_t r = 1; r <= rows; ++r)
        EXPECT_EQ(cell(r, 0), std::to_string(RgbToChartColor(std::stoi(expected[static_cast<size_t>(r)][0]))));

    // Without a chart: the number 1.
    TComPtr<TSbaCOM_Report> empty = NewComObject<TSbaCOM_Report>();
    OleVariant one;
    ASSERT_EQ(empty->GetMeasurementsData(one.PutOut()), S_OK);
    EXPECT_EQ(one.Raw().vt, VT_I4);
    EXPECT_EQ(one.Raw().lVal, 1);
}

TEST_F(Report, GranularityIsReadFromTheFirstEntryAndSetWithinItsBounds) {
    TSba_GranularityData& list = *Data().GetGranularityList();
    // The four numbers are, in order, the current value, its maximum, its minimum and the entry's
    // type.
    auto get = [&] {
        std::vector<int32_t> v(4, 0);
        HRESULT value = 5;
        EXPECT_EQ(report_->GetGranularity(&v[0], &v[1], &v[2], &v[3], &value), S_OK);
        EXPECT_EQ(value, S_OK);
        return v;
    };
    ASSERT_GT(list.Count(), 0);
    std::string dimension, text;
    uint8_t type = 0;
    // The dimension's name is kept because the list is about to be cleared and refilled. GetEntry
    // gives type before text, while AddEntry takes text before type.
    list.GetEntry(0, dimension, type, text);

    list.Clear();
    // An empty list answers -2 in all four places. An entry of type 1 answers -1 for value and
    // bounds but still gives its type.
    EXPECT_EQ(get(), (std::vector<int32_t>{-2, -2, -2, -2}));
    list.AddEntry(dimension, "5", 1);
    EXPECT_EQ(get(), (std::vector<int32_t>{-1, -1, -1, 1}));
    list.Clear();
    list.AddEntry("No Such Dimension", "5", 2);
    // A dimension the metadata does not know has no range to take a maximum from, and the answer
    // is 100. That makes 101 the first value SetGranularity refuses.
    EXPECT_EQ(get(), (std::vector<int32_t>{5, 100, 1, 2}));
    HRESULT value = 5;
    ASSERT_EQ(report_->SetGranularity(101, 1, &value), S_OK);
    EXPECT_EQ(value, E_FAIL);
    EXPECT_EQ(get(), (std::vector<int32_t>{5, 100, 1, 2})) << "nothing changed";

    // Within the bounds the entry stores the client's time scale + 1.
    list.Clear();
    list.AddEntry(dimension, "5", 2);
    const std::vector<int32_t> before = get();
    // The value of 10 set next must lie within this dimension's maximum, or the call would be
    // refused for its bounds.
    ASSERT_GE(before[1], 10);
    ASSERT_EQ(report_->SetGranularity(10, 2, &value), S_OK) << TakeErrorInfoTexts().description << dimension;
    EXPECT_EQ(value, S_OK);
    list.GetEntry(0, dimension, type, text);
    EXPECT_EQ(text, "10");
    EXPECT_EQ(type, 3);
    EXPECT_EQ(get()[3], 3);
}

TEST_F(Report, TheGranularityMaximumIsTheRangeEndRoundedHalfToEven) {
    TSba_GraphMetaDataInfo& metadata = *Data().GetMetaData();
    TSba_GranularityData& list = *Data().GetGranularityList();
    struct Case {
        double end;
        int32_t max;
    } cases[] = {{3598.5, 3598}, {3599.5, 3600}, {2.5, 2}, {-2.5, -2}, {7.4999, 7}, {1e300, INT32_MAX}, {-1e300, INT32_MIN}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        TSba_ContinuousDimension range("Rounded End", "", nullptr);
        range.AddRange(TContinuousDimensionValue{0, c.end});
        metadata.AddDimensionCopy(range);
        list.Clear();
        list.AddEntry("Rounded End", "5", 2);
        std::vector<int32_t> v(4, 0);
        HRESULT value = 5;
        ASSERT_EQ(report_->GetGranularity(&v[0], &v[1], &v[2], &v[3], &value), S_OK);
        EXPECT_EQ(v, (std::vector<int32_t>{5, c.max, 1, 2}));
        // Each case adds a dimension of the same name, so it is removed before the next; otherwise
        // the lookup by name could find an earlier case's range.
        metadata.DeleteDimension(metadata.IndexOfDimension("Rounded End"), true);
    }
}

TEST_F(Report, TheTimeFilterKeepsTheOldFilterWhenItsRangeHasNoData) {
    report_ = Create("ResponseTime");
    ASSERT_TRUE(report_.Get());
    HRESULT value = 5;
    // A range whose start equals its end is refused as an invalid argument, before any question of
    // whether it holds data.
    ASSERT_EQ(report_->ApplyTimeFilter(100, 100, &value), S_OK);
    EXPECT_EQ(value, E_INVALIDARG);

    const auto before = SeriesValues();
    // This range is valid but holds no data, which is told apart by S_FALSE, and the series must
    // keep the values they had.
    ASSERT_EQ(report_->ApplyTimeFilter(1000000, 2000000, &value), S_OK);
    EXPECT_EQ(value, S_FALSE);
    EXPECT_EQ(SeriesValues(), before);

    ASSERT_EQ(report_->ApplyTimeFilter(0, 60, &value), S_OK);
    EXPECT_EQ(value, S_OK);
    EXPECT_NE(SeriesValues(), before);

    TSba_GraphMetaDataInfo& metadata = *Data().GetCurrentGraph()->GetMetaData();
    // Without the elapsed time dimension the filter cannot be applied and answers E_FAIL. The
    // removed dimension is held so that a copy can be put back at the end.
    auto held = metadata.DeleteDimension(metadata.IndexOfDimension("Scenario Elapsed Time"), false);
    ASSERT_TRUE(held);
    ASSERT_EQ(report_->ApplyTimeFilter(0, 60, &value), S_OK);
    EXPECT_EQ(value, E_FAIL);
    metadata.AddDimensionCopy(*held);
}

TEST_F(Report, ScaleFactorsMultiplyTheirSeriesValues) {
    double scale = 0;
    ASSERT_EQ(report_->GetScaleForMeasurement(WideString("no such series").Get(), &scale), S_OK);
    EXPECT_EQ(scale, -1.0);
    // Scales are looked up by the name in the series info. An unknown name reads as -1, which
    // cannot be mistaken for a scale, since only finite factors above zero are accepted.
    const std::string name = Data().GetSeriesInfo(0)->GetSeries(0)->Name;
    ASSERT_EQ(report_->GetScaleForMeasurement(WideString(name).Get(), &scale), S_OK);
    EXPECT_EQ(scale, 1.0);
    HRESULT value = 5;
    for (double refused : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        // The retval is reset in each round; otherwise the E_FAIL of the round before would pass
        // for this one's answer.
        value = 5;
        ASSERT_EQ(report_->SetScaleForMeasurement(WideString(name).Get(), refused, &value), S_OK);
        EXPECT_EQ(value, E_FAIL) << refused;
    }
    report_->GetScaleForMeasurement(WideString(name).Get(), &scale);
    EXPECT_EQ(scale, 1.0);
    const std::vector<double> before = Tee().Series(0)->YValues.Value;
    ASSERT_EQ(report_->SetScaleForMeasurement(WideString(name).Get(), 2, &value), S_OK);
    EXPECT_EQ(value, S_OK);
    const std::vector<double> after = Tee().Series(0)->YValues.Value;
    ASSERT_EQ(after.size(), before.size());
    // The factor was still 1 here, so the new values are exactly twice the old ones.
    for (size_t i = 0; i < before.size(); ++i) EXPECT_DOUBLE_EQ(after[i], 2 * before[i]);
    report_->GetScaleForMeasurement(WideString(name).Get(), &scale);
    EXPECT_EQ(scale, 2.0);
    report_->SetScaleForMeasurement(WideString("no such series").Get(), 2, &value);
    EXPECT_EQ(value, E_FAIL);
}

TEST_F(Report, ThreeDNotesTitleAndCustomData) {
    int32_t percent = 0;
    ASSERT_EQ(report_->Set3DPercent(30), S_OK);
    report_->Get3DPercent(&percent);
    EXPECT_EQ(percent, 30);
    EXPECT_TRUE(R().GetView()->GetChart()->View3D);
    report_->Set3DPercent(0);
    report_->Get3DPercent(&percent);
    EXPECT_EQ(percent, 0);
    EXPECT_FALSE(Tee().View3D);
    EXPECT_FALSE(R().GetView()->GetChart()->View3D);
    // Setting 0 only switches 3-D off: the chart component keeps its depth of 30, while
    // Get3DPercent answers 0 for a flat view.
    EXPECT_EQ(Tee().Chart3DPercent, 30);

    HRESULT value = 5;
    ASSERT_EQ(report_->SetNotes(WideString("a\r\nb").Get(), &value), S_OK);
    EXPECT_EQ(value, S_OK);
    ASSERT_NE(R().GetView()->GetNotes(), nullptr);
    // The CR LF pair separates the notes into two lines, and reading them back joins them with the
    // same pair and adds none at the end.
    EXPECT_EQ(R().GetView()->GetNotes()->Count(), 2);
    WideString notes;
    report_->GetNotes(notes.PutOut());
    EXPECT_EQ(notes.ToUtf8(), "a\r\nb");

    report_->SetGraphTitle(WideString("Users ]; --").Get());
    WideString title;
    report_->GetGraphTitle(title.PutOut());
    EXPECT_EQ(title.ToUtf8(), "Users ]; --");
    EXPECT_EQ(Tee().Title.Text, std::vector<std::string>{"Users ]; --"});

    report_->SetCustomData(WideString("free text").Get());
    WideString custom;
    report_->GetCustomData(custom.PutOut());
    EXPECT_EQ(custom.ToUtf8(), "free text");
}

TEST_F(Report, TheReportObjectNamesItsWindowUntilTheLastReferenceGoes) {
    int32_t handle = 0;
    ASSERT_EQ(report_->GetReportObject(&handle), S_OK);
    EXPECT_GT(handle, 0);
    EXPECT_EQ(FindHandleAs<TSba_ChartView>(handle, THandleKind::GraphWindow), R().GetView());
    // A number is found only under the kind it was registered for, so a window's number does not
    // pass for a result's.
    EXPECT_EQ(FindHandleAs<TSba_ChartView>(handle, THandleKind::Result), nullptr);

    WideString text;
    ASSERT_EQ(mgr_->DeleteGraph(report_.Get(), text.PutOut()), S_OK);
    // DeleteGraph ends the manager's part only; the window lives as long as a reference to the
    // report does, and report_ is one.
    EXPECT_NE(FindHandle(handle, THandleKind::GraphWindow), nullptr) << "the test still holds it";
    // The log's length is taken just before the release, so the search below sees only what the
    // destruction writes. Looking for the end line from the begin line's position checks their
    // order too.
    const size_t logged = session_->Log().size();
    report_ = nullptr;
    EXPECT_EQ(FindHandle(handle, THandleKind::GraphWindow), nullptr);
    const std::string log = session_->Log().substr(logged);
    const size_t begin = log.find("TSbaCOM_Report.Destroy - begin");
    ASSERT_NE(begin, std::string::npos);
    EXPECT_NE(log.find("TSbaCOM_Report.Destroy - end", begin), std::string::npos);

    // Another report's number does not name a window once its report is gone.
    TComPtr<ISba_Report> other;
    IDispatch* merged = nullptr;
    TComPtr<TSbaCOM_Report> windowless = NewComObject<TSbaCOM_Report>();
    // Both reports lack a window, and the error names the first one. The refusal is the call's own
    // HRESULT, not a retval.
    EXPECT_EQ(mgr_->CreateMergedGraph(WideString("m").Get(), 2, windowless.Get(), windowless.Get(), &merged),
              E_INVALIDARG);
    EXPECT_EQ(TakeErrorInfoTexts().description, "The report object of ReportObj1 names no graph");
}

TEST_F(Report, ATimeAxisGivesTheGraphsSpanAndZoomsToARangeOfIt) {
    VARIANT_BOOL elapsed = VARIANT_FALSE;
    ASSERT_EQ(report_->IsXElapsedTime(&elapsed), S_OK);
    EXPECT_EQ(elapsed, VARIANT_TRUE);
    int32_t start = 7, end = 7;
    HRESULT value = 5;
    ASSERT_EQ(report_->GetStartEndTime(&start, &end, &value), S_OK);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, static_cast<int32_t>(Data().GetSeriesInfo(0)->MaxX));
    EXPECT_EQ(value, S_OK);
    // With an end above 2, half of it is at least 1 and less than the whole, so the next call asks
    // for a real part of the span.
    ASSERT_GT(end, 2);

    ASSERT_EQ(report_->ZoomX(0, end / 2, &value), S_OK);
    EXPECT_TRUE(Tee().Zoomed());
    report_->ZoomX(0, end, &value);  // the whole span: the zoom undone, no new one
    EXPECT_FALSE(Tee().Zoomed());

    // Without a window: neutral values, the retvals left unwritten.
    TComPtr<TSbaCOM_Report> empty = NewComObject<TSbaCOM_Report>();
    value = 5;
    ASSERT_EQ(empty->GetStartEndTime(&start, &end, &value), S_OK);
    EXPECT_EQ(start, -1);
    EXPECT_EQ(end, -1);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(empty->ZoomX(0, 10, &value), S_OK);
    EXPECT_EQ(empty->GetAsData(WideString("x").Get(), &value), S_OK);
    EXPECT_EQ(value, 5);
    // The numbers start at 9 to show that they are written. A report without a window gives zeros,
    // unlike the -2 of a graph whose granularity list is empty.
    std::vector<int32_t> g(4, 9);
    ASSERT_EQ(empty->GetGranularity(&g[0], &g[1], &g[2], &g[3], &value), S_OK);
    EXPECT_EQ(g, (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(empty->GetMeasurementCount(&start), S_OK);
    EXPECT_EQ(start, 0);
}

}  // namespace
}  // namespace sba
