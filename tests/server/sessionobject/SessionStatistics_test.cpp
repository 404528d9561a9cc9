// The statistics object: correlated values interpolated over a merged correlation graph, the
// restriction of the second graph to the named measurements, the time range, and its refusals.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "OleVariant.h"
#include "SbaCOM_ReportManager.h"
#include "SbaCOM_ResultManager.h"
#include "SbaCOM_Statistics.h"
#include "SbaChart.h"
#include "SbaChartFactory.h"
#include "SbaChartViewFactory.h"
#include "SbaCorrelateData.h"
#include "SbaData.h"
#include "SbaDimension.h"
#include "SbaFilter.h"
#include "SbaResultMgr.h"
#include "SbaSeries.h"
#include "SbaSeriesInfo.h"
#include "SbaSettings.h"
#include "SbaSingleChartData.h"
#include "SessionObjectFixture.h"

namespace sba {
namespace {

using test::NewSessionObject;
using test::SessionObjectSetting;
using test::TextOf;

// A one-dimensional array of variants with lower bound Lo.
OleVariant VariantVector(const std::vector<OleVariant>& items, int32_t lo = 0) {
    // Builds the array form that the statistics calls accept: elements of type VARIANT, whatever
    // each of them holds. An array of plain strings or doubles would be refused.
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, lo, static_cast<uint32_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
        // SafeArray indices start at the lower bound, not at 0: with lo = 1, three items go to 1,
        // 2 and 3.
        const int32_t at = lo + static_cast<int32_t>(i);
        OleVariant item = items[i];
        EXPECT_EQ(SafeArrayPutElement(array, &at, item.Ptr()), S_OK);
    }
    return OleVariant::FromArray(array);
}

OleVariant Numbers(const std::vector<double>& xs, int32_t lo = 0) {
    // Each double becomes a variant of its own, so the array stays one of variants.
    std::vector<OleVariant> items(xs.begin(), xs.end());
    return VariantVector(items, lo);
}

OleVariant Names(const std::vector<std::string>& names, int32_t lo = 0) {
    std::vector<OleVariant> items(names.begin(), names.end());
    return VariantVector(items, lo);
}

// A cell as text: "R8 <value>", "CY <stored value>" or the type's name.
std::string Cell(const OleVariant& matrix, int32_t i, int32_t j) {
    // The first index selects the name and the second the base value. An index outside the bounds
    // gives "bad index" rather than an error, so a wrongly sized matrix shows up as a plain text
    // mismatch.
    SAFEARRAY* array = matrix.Raw().parray;
    const int32_t at[2] = {i, j};
    VARIANT v;
    VariantInit(&v);
    if (SafeArrayGetElement(array, at, &v) != S_OK) return "bad index";
    // SafeArrayGetElement fills v with a copy that the caller has to clear; handing it to an
    // OleVariant leaves the clearing to that object.
    OleVariant cell = OleVariant::Adopt(v);
    if (cell.Type() == VT_R8) return "R8 " + FloatToStr(cell.Raw().dblVal);
    // The integer behind a currency value is the amount times 10,000, so an amount of 1 would read
    // "CY 10000". Comparing the integer avoids any rounding.
    if (cell.Type() == VT_CY) return "CY " + std::to_string(cell.Raw().cyVal.int64);
    return VarTypeAsText(cell.Type());
}

std::vector<int32_t> MatrixBounds(const OleVariant& matrix) {
    // The order is lower and upper bound of the names, then lower and upper bound of the values.
    // The SafeArray functions count dimensions from 1.
    std::vector<int32_t> b(4);
    SafeArrayGetLBound(matrix.Raw().parray, 1, &b[0]);
    SafeArrayGetUBound(matrix.Raw().parray, 1, &b[1]);
    SafeArrayGetLBound(matrix.Raw().parray, 2, &b[2]);
    SafeArrayGetUBound(matrix.Raw().parray, 2, &b[3]);
    return b;
}

TEST(CorrelatedValues, CurvesAreInterpolatedAtTheBaseValuesWithCurrencyWhereThereIsNone) {
    TSba_Series curve, flat, empty;
    // The line rises by 5 per unit up to x = 20 and by 10 per unit after it, so 10 gives 50 and 30
    // gives 200. In the case {30, 10} the search is already on the second segment, whose line at
    // 10 is 100 + 10 * (10 - 20) = 0, not 50.
    for (auto [x, y] : {std::pair{0.0, 0.0}, {20.0, 100.0}, {40.0, 300.0}}) curve.AddValue(x, y);
    // The step at x = 10 tells the two neighbouring segments apart. At 5 the first one gives 1.5;
    // at 20 the last one, from (10, 5) to (30, 7), gives 6, and at 10.5 it gives 5.05.
    for (auto [x, y] : {std::pair{0.0, 1.0}, {10.0, 2.0}, {10.0, 5.0}, {30.0, 7.0}}) flat.AddValue(x, y);
    // Names are looked up with exact case, so "Curve" finds nothing. An unknown name, a series
    // without points and a base value outside the series' range all give the same currency marker.
    const std::map<std::string, const TSba_Series*> series{{"curve", &curve}, {"flat", &flat}, {"empty", &empty}};
    const std::string none = "CY " + std::to_string(kNoCorrelatedValue);
    struct Case {
        const char* name;
        std::vector<double> xs;
        std::vector<std::string> cells;
    } cases[] = {
        {"curve", {10, 20, 30}, {"R8 50", "R8 100", "R8 200"}},
        {"curve", {0, 40}, {"R8 0", "R8 300"}},
        {"curve", {-5, 45}, {none, none}},
        // The search position carries on: a smaller value after a larger one stays on the later
        // segment, whose line reaches back to it.
        {"curve", {30, 10}, {"R8 200", "R8 0"}},
        // Two points at the same x: the first of them answers an equal x.
        {"flat", {10, 5, 20}, {"R8 2", "R8 1.5", "R8 6"}},
        {"flat", {10.5}, {"R8 5.05"}},
        {"nowhere", {10, 20}, {none, none}},
        {"empty", {10}, {none}},
        {"Curve", {10}, {none}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OleVariant matrix;
        // One name is passed per case with a lower bound of 0, so the results stand in row 0.
        TSba_Statistics::FillMatrixFromSeries(series, Names({c.name}).Raw(), Numbers(c.xs).Raw(), matrix.PutOut());
        ASSERT_EQ(matrix.Type(), VT_ARRAY | VT_VARIANT);
        for (size_t j = 0; j < c.cells.size(); ++j) EXPECT_EQ(Cell(matrix, 0, static_cast<int32_t>(j)), c.cells[j]) << j;
    }
}

TEST(CorrelatedValues, TheMatrixTakesTheBoundsOfItsInputs) {
    TSba_Series curve;
    curve.AddValue(0, 0);
    curve.AddValue(10, 10);
    OleVariant matrix;
    // Three names from 1 and ten values from 0 give rows 1 to 3 and columns 0 to 9. The unknown
    // "b" still takes its row, filled with the marker, and the repeated "a" gets a full row again:
    // row 3, column 9 lies on y = x and reads 9.
    TSba_Statistics::FillMatrixFromSeries({{"a", &curve}}, Names({"a", "b", "a"}, 1).Raw(),
                                          Numbers({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}).Raw(), matrix.PutOut());
    EXPECT_EQ(MatrixBounds(matrix), (std::vector<int32_t>{1, 3, 0, 9}));
    EXPECT_EQ(Cell(matrix, 3, 9), "R8 9");
    EXPECT_EQ(Cell(matrix, 2, 0), "CY " + std::to_string(kNoCorrelatedValue));
}

TEST(CorrelatedValues, ArgumentsThatAreNoArraysOfVariantsOrNumbersAreRefused) {
    // An array of strings looks like a fair list of names, but its element type is BSTR, not
    // VARIANT, and that alone decides the refusal.
    SAFEARRAY* strings = SafeArrayCreateVector(VT_BSTR, 0, 1);
    const OleVariant stringArray = OleVariant::FromArray(strings);
    const struct Case {
        OleVariant names, values;
        std::string message;
    } cases[] = {
        {stringArray, Numbers({1}), "MsrNames Variant type is not array of Variants. Type is - Array OleStr"},
        {Names({"a"}), OleVariant(2.5), "BaseMsrValues Variant type is not array of Variants. Type is - Double"},
        {OleVariant(), Numbers({1}), "MsrNames Variant type is not array of Variants. Type is - Empty"},
    };
    for (const Case& c : cases) {
        OleVariant matrix;
        try {
            // The series map is empty, which shows that the arguments are checked even when there
            // is nothing to read from. The failure line after the call is reached only if nothing
            // was thrown.
            TSba_Statistics::FillMatrixFromSeries({}, c.names.Raw(), c.values.Raw(), matrix.PutOut());
            ADD_FAILURE() << c.message;
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    OleVariant matrix;
    // An array of variants passes the type check, so this refusal comes from the element: "ten"
    // cannot be turned into a number. Only the fact of an exception is pinned, not its text.
    EXPECT_THROW(TSba_Statistics::FillMatrixFromSeries({}, Names({"a"}).Raw(), Names({"ten"}).Raw(), matrix.PutOut()),
                 std::exception);
}

// ---- Through the session object

class SessionStatistics : public ::testing::Test {
protected:
    // Every test of this fixture gets a new session holding a single result, which the helpers
    // then fetch as result 0. The assertions are fatal, so a test body does not run on a
    // half-built session.
    void SetUp() override {
        session_ = NewSessionObject();
        ASSERT_EQ(TextOf([&](BSTR* t) {
                      return session_->NewSession(WideString(SessionObjectSetting().Folder("statistics")).Get(), t);
                  }),
                  "");
        TComPtr<IDispatch> result;
        ASSERT_EQ(session_->ResultManager()->AddSba_Result(WideString(SessionObjectSetting().ResultFile).Get(),
                                                           result.PutOut()),
                  S_OK);
        ASSERT_TRUE(result);
    }

    // The session is a parameter, not the member, so that a test can also ask a session of its own
    // that has no results.
    TComPtr<ISba_Statistics> NewStatistics(TSba_KestrelCOMInterface& session) {
        TComPtr<IDispatch> dispatch;
        EXPECT_EQ(session.ReportManager()->CreateStatistics(dispatch.PutOut()), S_OK);
        return dispatch.As<ISba_Statistics>();
    }

    // A limit of -1 leaves that end of the time range as it is, so a call without limits covers
    // the graphs' current range.
    HRESULT Call(ISba_Statistics& statistics, const std::string& base, const std::string& to, const OleVariant& names,
                 const OleVariant& values, OleVariant& matrix, double from = -1, double until = -1) {
        return statistics.GetMsrsCorrelatedValues(WideString(base).Get(), WideString(to).Get(), names.Raw(),
                                                  values.Raw(), from, until, matrix.PutOut());
    }

    TSba_ChartFactory& Factory() { return session_->ReportManager()->ViewFactory().ChartFactory(); }
    TSba_ResultArray FirstResult() { return {session_->ResultManager()->GetResultMgr()->GetResult(0)}; }
    std::unique_ptr<TSba_Chart> Chart(const std::string& name) {
        // The name is the bare file name of a graph definition in the data folder, without its
        // extension.
        return Factory().CreateChartFromFile(GetDataPath() + name + ".def", FirstResult());
    }

    TComPtr<TSba_KestrelCOMInterface> session_;
};

// The expected curve is worked out by hand along the same path, definition files, correlation
// merge, build and series, and the object's answers must then match it at each of the curve's own
// points.
TEST_F(SessionStatistics, EachNamedTransactionIsReadOffTheMergedCurveAtItsOwnPoints) {
    // The expected curves: the two graphs merged as a correlation by hand.
    std::unique_ptr<TSba_Chart> a = Chart("VuserStateGraph"), b = Chart("ResponseTime");
    std::unique_ptr<TSba_Chart> merged = Factory().MergeCharts(1, a.get(), b.get(), "");
    // The cast doubles as a check that this merge really produced a correlation; other chart data
    // would give null.
    auto* cd = dynamic_cast<TSba_CorrelateData*>(merged->GetChartData());
    ASSERT_NE(cd, nullptr);
    // The data has to be built before the series can be asked for, and 0 means success.
    ASSERT_EQ(cd->Build(), 0);
    TDisplayOptions options;
    cd->GetDefaultDisplayOptions(options);
    TSba_SeriesInfo* info = cd->UpdateSeriesInfo(options);
    ASSERT_TRUE(info && info->SeriesCount() > 0);
    // A reference into data reached through merged, which therefore has to stay alive until the
    // last comparison.
    const TSba_Series& curve = *info->GetSeries(0);
    ASSERT_GT(curve.Count(), 1);
    std::vector<double> xs;
    for (int32_t k = 0; k < curve.Count(); ++k) xs.push_back(curve.XValues()[k]);
    // One value past the end of the curve, to see that the answer there is the marker and not an
    // extrapolated number.
    xs.push_back(curve.XValues()[curve.Count() - 1] + 1);

    // The log so far is kept for its length: the searches below start at that position, so lines
    // written by earlier objects cannot satisfy them.
    const std::string log = SessionObjectSetting().Log();
    TComPtr<ISba_Statistics> statistics = NewStatistics(*session_);
    ASSERT_TRUE(statistics);
    for (const char* line : {"TSba_Statistics.Create - begin", "TSba_Statistics.Create - end"})
        EXPECT_NE(SessionObjectSetting().Log().find(line, log.size()), std::string::npos) << line;
    OleVariant matrix;
    // The names start at 1 and the values at 0, so both lower bounds can be told apart in the
    // result. The second name matches no transaction.
    ASSERT_EQ(Call(*statistics, "VuserStateGraph", "ResponseTime", Names({curve.Name, "no such transaction"}, 1),
                   Numbers(xs), matrix),
              S_OK)
        << TakeErrorInfoTexts().description;
    EXPECT_EQ(MatrixBounds(matrix), (std::vector<int32_t>{1, 2, 0, static_cast<int32_t>(xs.size()) - 1}));
    // At a point of the curve nothing is left to interpolate, so the text must equal the stored y
    // value exactly.
    for (int32_t k = 0; k < curve.Count(); ++k) EXPECT_EQ(Cell(matrix, 1, k), "R8 " + FloatToStr(curve.YValues()[k])) << k;
    const std::string none = "CY " + std::to_string(kNoCorrelatedValue);
    EXPECT_EQ(Cell(matrix, 1, static_cast<int32_t>(xs.size()) - 1), none);
    for (size_t j = 0; j < xs.size(); ++j) EXPECT_EQ(Cell(matrix, 2, static_cast<int32_t>(j)), none) << j;

    // Each call gives a new object; the last reference ends it.
    TComPtr<ISba_Statistics> second = NewStatistics(*session_);
    EXPECT_NE(second.Get(), statistics.Get());
    // The second object is still held at this point, so the Destroy lines found next belong to the
    // first one.
    statistics = nullptr;
    const std::string after = SessionObjectSetting().Log();
    EXPECT_NE(after.find("TSba_Statistics.Destroy - begin", log.size()), std::string::npos);
    EXPECT_NE(after.find("TSba_Statistics.Destroy - end", log.size()), std::string::npos);
}

TEST_F(SessionStatistics, OnlyASingleGraphWithABasicGroupByIsRestrictedToTheNames) {
    std::unique_ptr<TSba_Chart> b = Chart("ResponseTime");
    // The second name holds a semicolon and dashes, characters with a meaning in SQL; it must
    // arrive in the filter as one unchanged value.
    TSba_Statistics::RestrictToNames(*b, Names({"tx_a", "tx b;--"}).Raw());
    auto* single = dynamic_cast<TSba_SingleChartData*>(b->GetChartData());
    ASSERT_NE(single, nullptr);
    // The restriction is stored as an additional filter on the dimension that the graph is grouped
    // by.
    const TSba_Dimension* d = single->GetData()->Filter.Additional.FindDimension("Transaction Name");
    ASSERT_NE(d, nullptr);
    std::vector<std::string> values;
    for (int32_t i = 0; i < d->GetCount(); ++i) {
        std::string text;
        d->GetValueText(i, text);
        values.push_back(text);
    }
    EXPECT_EQ(values, (std::vector<std::string>{"tx_a", "tx b;--"}));
    EXPECT_TRUE(single->Modified);

    // No basic group-by, or names that are no array of variants: the graph stays whole.
    for (auto [name, names] : {std::pair{"VuserStateGraph", Names({"x"})}, {"ResponseTime", OleVariant("x")}}) {
        std::unique_ptr<TSba_Chart> whole = Chart(name);
        auto* data = dynamic_cast<TSba_SingleChartData*>(whole->GetChartData());
        // Counted beforehand because a definition may bring additional filters of its own; only a
        // change would be wrong.
        const int32_t before = data->GetData()->Filter.Additional.GetDimensionCount();
        TSba_Statistics::RestrictToNames(*whole, names.Raw());
        EXPECT_EQ(data->GetData()->Filter.Additional.GetDimensionCount(), before) << name;
    }
}

TEST_F(SessionStatistics, TheTimeRangeChangesOnlyForARangeThatDiffersFromTheCurrentOne) {
    std::unique_ptr<TSba_Chart> a = Chart("VuserStateGraph"), b = Chart("ResponseTime");
    std::unique_ptr<TSba_Chart> merged = Factory().MergeCharts(1, a.get(), b.get(), "");
    auto& cd = dynamic_cast<TSba_CorrelateData&>(*merged->GetChartData());
    cd.SetTimeFilterRange(false, 20, 250);
    // The cases run one after another on the same data, so each starts from the range that the
    // previous one left. From 20..250, a start of 100 gives 100..250, then an end of 200 gives
    // 100..200. The range 500..100 is upside down and changes nothing, and 30..60 replaces both
    // ends.
    struct Case {
        double from, to, lo, hi;
    } cases[] = {{-1, -1, 20, 250}, {100, -1, 100, 250}, {-1, 200, 100, 200}, {500, 100, 100, 200}, {30, 60, 30, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << ".." << c.to);
        TSba_Statistics::ApplyTimeRange(cd, c.from, c.to);
        // The range has to reach every graph inside the correlation, not just the first.
        for (int32_t g = 0; g < cd.GetGraphCount(); ++g) {
            double lo = 0, hi = 0;
            ASSERT_TRUE(cd.GetGraph(g)->GetTimeFilterRange(lo, hi)) << g;
            EXPECT_EQ(lo, c.lo) << g;
            EXPECT_EQ(hi, c.hi) << g;
        }
    }
}

TEST_F(SessionStatistics, CallsThatCannotBeAnsweredFailWithAClearText) {
    const std::string data = GetDataPath();
    TComPtr<ISba_Statistics> statistics = NewStatistics(*session_);
    const struct Case {
        const char* base;
        const char* to;
        std::string message;
    } cases[] = {
        {"NoSuchGraph", "ResponseTime", "Missing graph definition file " + data + "NoSuchGraph.def"},
        {"VuserStateGraph", "../data/ResponseTime", "Missing graph definition file " + data + "../data/ResponseTime.def"},
    };
    // The first case fails on the base graph. In the second the base is valid and the other name
    // contains a path; the message shows the name appended to the data folder as given.
    for (const Case& c : cases) {
        OleVariant matrix;
        EXPECT_TRUE(FAILED(Call(*statistics, c.base, c.to, Names({"a"}), Numbers({1}), matrix))) << c.base;
        // The text is fetched straight after the failed call, before another call can replace it.
        EXPECT_EQ(TakeErrorInfoTexts().description, c.message);
        EXPECT_EQ(matrix.Type(), VT_EMPTY) << "a failed call hands back no value";
    }
    OleVariant matrix;
    SAFEARRAY* strings = SafeArrayCreateVector(VT_BSTR, 0, 1);
    // The same refusal as in the direct call above, where it was an exception; across the
    // interface it becomes a failure code with the text as error information.
    EXPECT_TRUE(FAILED(Call(*statistics, "VuserStateGraph", "ResponseTime", OleVariant::FromArray(strings),
                            Numbers({1}), matrix)));
    EXPECT_EQ(TakeErrorInfoTexts().description, "MsrNames Variant type is not array of Variants. Type is - Array OleStr");

    // Made by its class factory: no report manager.
    TComPtr<TSba_Statistics> orphan = NewComObject<TSba_Statistics>();
    // The arguments are ones that name existing graphs, so what fails is the missing report
    // manager and nothing else.
    EXPECT_TRUE(FAILED(Call(*orphan, "VuserStateGraph", "ResponseTime", Names({"a"}), Numbers({1}), matrix)));
    EXPECT_EQ(TakeErrorInfoTexts().description, "The statistics object has no report manager");

    // A session without results.
    TComPtr<TSba_KestrelCOMInterface> bare = NewSessionObject();
    TComPtr<ISba_Statistics> early = NewStatistics(*bare);
    // The same call on a session that was never given a result: the graphs' definitions exist, but
    // there is no data to build them from.
    EXPECT_TRUE(FAILED(Call(*early, "VuserStateGraph", "ResponseTime", Names({"a"}), Numbers({1}), matrix)));
    EXPECT_EQ(TakeErrorInfoTexts().description, "The session has no result");

    // The session object gone: the statistics object outlives it without answering.
    bare = nullptr;
    // Repeating the identical call shows that only the session has changed: the text goes from "no
    // result" to "no session". The statistics object does not keep its session alive, yet stays
    // valid itself and reports the loss as an ordinary failure.
    EXPECT_TRUE(FAILED(Call(*early, "VuserStateGraph", "ResponseTime", Names({"a"}), Numbers({1}), matrix)));
    EXPECT_EQ(TakeErrorInfoTexts().description, "The statistics object has no session");
}

}  // namespace
}  // namespace sba
