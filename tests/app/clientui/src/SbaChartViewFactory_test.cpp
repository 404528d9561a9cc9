// The chart-view factory over test windows registered for every kind: the class by chart type,
// the no-data window, failing builds and attaches, and definition files and template names that
// are missing, corrupt or outside the data directory.
#include "SbaChartViewFactory.h"

#include <gtest/gtest.h>

#include <memory>

#include "FakeChartData.h"
#include "SbaChart.h"
#include "SbaConstants.h"
#include "SbaSettings.h"
#include "TestChartForm.h"
#include "TestSupport.h"

namespace sba {
namespace {

using test::TFakeChartData;
using test::TTestChartForm;

// Constructors of the test windows raise this and destructors lower it, so zero at the end of a
// test means every window was destroyed. It is shared by the whole file, so a window leaked in one
// test also disturbs the counts of later ones.
int liveWindows = 0;

// Each kind becomes a class of its own, related to the others only through the common base. A
// dynamic_cast to one kind therefore fails for a window of another, which is how the tests tell
// what the factory created.
template <TChartWindowKind K>
class TKindForm : public TTestChartForm {
public:
    explicit TKindForm(TComponent* owner) : TTestChartForm(owner) { ++liveWindows; }
    ~TKindForm() override { --liveWindows; }
    static constexpr TChartWindowKind Kind = K;
};
using TSingleForm = TKindForm<TChartWindowKind::Single>;
using TOverlayForm = TKindForm<TChartWindowKind::Overlay>;
using TBreakdownForm = TKindForm<TChartWindowKind::Breakdown>;

// Not a chart window: a tab view that raises the no-data exception without series.
class TMultiForm : public TSba_TabChartView {
public:
    explicit TMultiForm(TComponent* owner) : TSba_TabChartView(owner) { ++liveWindows; }
    ~TMultiForm() override { --liveWindows; }
    // The exception needs a chart with data but no series infos. Without a chart or without data
    // the rebuild returns 0, so a bare window can be created without an error.
    uint8_t Rebuild() override {
        TSba_Chart* chart = GetChart();
        if (chart && chart->GetChartData() && chart->GetChartData()->SeriesInfoCount() == 0)
            throw ESba_NoDataException("No Data to display");
        return 0;
    }
};

// A window whose attach fails with another error.
class TFailingForm : public TSingleForm {
public:
    using TSingleForm::TSingleForm;
    // The error is deliberately not the no-data exception, which the factory answers by keeping
    // the window. Deriving from the single form keeps these windows in the live count.
    uint8_t Rebuild() override { throw EInOutError("attach failed"); }
};

class TThrowingBuildData : public TFakeChartData {
public:
    int32_t Build() override { throw EInOutError("build failed"); }
};

// Wraps a window class in a function the factory can call later with an owner. The explicit return
// type turns the pointer into the base view type that the registration expects.
template <class T>
TChartWindowCreator CreatorOf() {
    return [](TComponent* owner) -> TSba_ChartView* { return Create<T>(owner); };
}

class ChartViewFactoryTest : public ::testing::Test {
protected:
    // Registering returns the creator that was there before, which is kept for the destructor. The
    // index in saved_ has to equal the numeric value of the kind, because the destructor turns the
    // index back into a kind.
    ChartViewFactoryTest() {
        GetGeneralSettingsIni()->DeleteKey("Display", "DefBackColor");
        saved_[0] = RegisterChartWindowCreator(TChartWindowKind::Single, CreatorOf<TSingleForm>());
        saved_[1] = RegisterChartWindowCreator(TChartWindowKind::Overlay, CreatorOf<TOverlayForm>());
        saved_[2] = RegisterChartWindowCreator(TChartWindowKind::Breakdown, CreatorOf<TBreakdownForm>());
        saved_[3] = RegisterChartWindowCreator(TChartWindowKind::MultiDisplay, CreatorOf<TMultiForm>());
    }
    ~ChartViewFactoryTest() override {
        // The registrations are global. Restoring them also undoes what single tests put in, such
        // as a null creator or the failing window.
        for (int k = 0; k < 4; ++k) RegisterChartWindowCreator(static_cast<TChartWindowKind>(k), saved_[k]);
    }
    static std::unique_ptr<TSba_Chart> Chart(uint8_t chartType, int seriesCount = 1) {
        auto data = std::make_unique<TFakeChartData>();
        // A count of zero adds no info at all, which is different from an info without series.
        // Chart(0, 0) therefore gives data whose info count is 0, the case the no-data tests need.
        if (seriesCount > 0) {
            test::TFakeInfoSpec spec;
            spec.SeriesCount = seriesCount;
            data->AddInfo(spec);
        }
        return TSba_Chart::CreateWithData(std::move(data), chartType);
    }

    TSba_ChartViewFactory factory;
    TChartWindowCreator saved_[4];
};

TEST_F(ChartViewFactoryTest, EveryChartTypeOpensInTheClassOfItsKind) {
    // Several types share a window class: 0, 1, 4, 7 and 9 open as single, 2 and 3 as overlay.
    // Only 5 and 6 have a class to themselves here.
    const struct {
        uint8_t type;
        const char* cls;
    } cases[] = {{0, "Single"}, {1, "Single"}, {2, "Overlay"}, {3, "Overlay"}, {4, "Single"},
                 {5, "Breakdown"}, {6, "Multi"}, {7, "Single"}, {9, "Single"}};
    for (const auto& c : cases) {
        auto window = factory.CreateViewForChart(Chart(c.type));
        // The type is a byte and would be printed as a character, so it is converted to int for
        // the message.
        ASSERT_NE(window, nullptr) << int(c.type);
        const std::string cls = c.cls;
        if (cls == "Single") {
            EXPECT_NE(dynamic_cast<TSingleForm*>(window.get()), nullptr) << int(c.type);
        }
        if (cls == "Overlay") {
            EXPECT_NE(dynamic_cast<TOverlayForm*>(window.get()), nullptr) << int(c.type);
        }
        if (cls == "Breakdown") {
            EXPECT_NE(dynamic_cast<TBreakdownForm*>(window.get()), nullptr) << int(c.type);
        }
        if (cls == "Multi") {
            EXPECT_NE(dynamic_cast<TMultiForm*>(window.get()), nullptr) << int(c.type);
        }
        ASSERT_NE(window->GetChart(), nullptr);
        // The chart keeps its own type. Type 3 opens in the overlay class, for example, and still
        // reports 3 afterwards.
        EXPECT_EQ(window->GetChart()->GetChartType(), c.type);
        EXPECT_EQ(window->GetChart()->Build(), 0);
    }
    // Each window ends with its pass through the loop, so none may be left here.
    EXPECT_EQ(liveWindows, 0);
}

TEST_F(ChartViewFactoryTest, AKindWithoutAWindowClassRaises) {
    // A null creator stands for a kind that has no class. The fixture's destructor brings the old
    // one back.
    RegisterChartWindowCreator(TChartWindowKind::Breakdown, nullptr);
    try {
        factory.CreateViewForChart(Chart(5));
        // FAIL records the failure and returns from the test without throwing, so the handler
        // below cannot swallow it.
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "No window class for chart type 5");
    }
    EXPECT_EQ(factory.CreateViewForChart(nullptr), nullptr);
}

TEST_F(ChartViewFactoryTest, NoDataGivesTheWindowWithItsNoDataDisplay) {
    auto window = factory.CreateViewForChart(Chart(0, 0));
    auto* form = dynamic_cast<TSingleForm*>(window.get());
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->IsNoData());
    bool shown = false;
    // The message is an ordinary series of the chart, so the list is searched for a shape with
    // exactly one line holding the no-data text, wherever it stands.
    for (const auto& s : form->MainChart->SeriesList())
        if (auto* shape = dynamic_cast<TChartShape*>(s.get()))
            shown = shown || (shape->Text.size() == 1 && shape->Text[0] == kNoDataText);
    EXPECT_TRUE(shown);

    // This view has no message display of its own and raises the no-data exception from its
    // rebuild. The factory still has to return the window, with the chart attached.
    auto multi = factory.CreateViewForChart(Chart(6, 0));
    ASSERT_NE(dynamic_cast<TMultiForm*>(multi.get()), nullptr);
    EXPECT_NE(multi->GetChart(), nullptr);
}

TEST_F(ChartViewFactoryTest, AFailingBuildOrAttachLeavesNothingBehind) {
    auto data = std::make_unique<TThrowingBuildData>();
    EXPECT_THROW(factory.CreateViewForChart(TSba_Chart::CreateWithData(std::move(data), 0)), EInOutError);
    // The failure lies in the build of the data. Whether or not a window existed by then, none may
    // remain.
    EXPECT_EQ(liveWindows, 0);

    RegisterChartWindowCreator(TChartWindowKind::Single, CreatorOf<TFailingForm>());
    // Here the build succeeds and the window's rebuild fails, so a window has been constructed.
    // The zero count below shows that it was destroyed while the error passed on to the caller.
    EXPECT_THROW(factory.CreateViewForChart(Chart(0)), EInOutError);
    EXPECT_EQ(liveWindows, 0);
}

TEST_F(ChartViewFactoryTest, DefinitionFilesThatCannotBeOpenedGiveNil) {
    test::TempDir dir;
    // Three cases are covered: a file that does not exist, one that holds no definition, and one
    // that reads as a section with a type and a title but still does not open. All give a null
    // window and no exception.
    dir.write("corrupt.def", "\x01\x02 not a definition");
    dir.write("schema.def", "[BasicInfo]\nChartType=4\nTitle=S\n");
    for (const char* name : {"missing.def", "corrupt.def", "schema.def"})
        EXPECT_EQ(factory.CreateViewFromFile(dir.file(name), {}), nullptr) << name;
    EXPECT_EQ(liveWindows, 0);
}

TEST_F(ChartViewFactoryTest, TemplateNamesOutsideTheDataDirectoryAreMissingDefinitions) {
    const struct {
        std::string name;
    } cases[] = {{"NoSuchTemplate"}, {"../x"}, {"/etc/passwd"}, {"a/b"}, {".."}, {""}};
    for (const auto& c : cases) {
        // Unlike the file call above, a template name that leads nowhere raises. Any other
        // exception type would leave the loop and fail the test.
        try {
            factory.CreateViewFromTemplateName(c.name, {});
            // ADD_FAILURE lets the loop go on, so one accepted name does not hide the results for
            // the others.
            ADD_FAILURE() << "no error for " << c.name;
        } catch (const EIniFileException& e) {
            // The message repeats the name as it was given, without resolving it: "../x" ends in
            // the data path followed by "../x.def".
            EXPECT_EQ(std::string(e.what()), "Missing graph definition file " + GetDataPath() + c.name + ".def") << c.name;
        }
    }
}

}  // namespace
}  // namespace sba
