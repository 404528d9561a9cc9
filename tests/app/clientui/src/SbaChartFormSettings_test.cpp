// The graph window's chart settings file: what is written (tags as record indexes, the document's
// 3D and legend settings), what loading does with stored series after the series changed, the
// selection line, and damaged files and unwritable folders.
#include "SbaChartForm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "ChartStore.h"
#include "FakeChartData.h"
#include "SbaSettings.h"
#include "SettingsLog.h"
#include "TestChartForm.h"
#include "TestSupport.h"

namespace sba {
namespace {

using test::TFakeChartData;
using test::TTestChartForm;

// Builds windows over named series, saves and loads their chart settings in a temporary folder and
// compares chart, tags and document afterwards. Form creates the document in chart_ and attaches a
// window to it, and Rebuild swaps the data under that window to imitate changed series. In a
// window a series' Tag is a pointer to its record in SeriesTags, while in a file it is the index
// of that record, so saving and loading both have to convert it.
class ChartFormSettingsTest : public ::testing::Test {
protected:
    ChartFormSettingsTest() { GetGeneralSettingsIni()->DeleteKey("Display", "DefBackColor"); }

    // A built window over one line info of series named Names, in a chart of ChartType.
    TComponentPtr<TTestChartForm> Form(const std::vector<std::string>& names, uint8_t chartType = 0) {
        chart_ = TSba_Chart::CreateWithData(Data(names), chartType);
        auto form = MakeComponent<TTestChartForm>(nullptr);
        form->AttachChart(chart_.get());
        return form;
    }
    static std::unique_ptr<TFakeChartData> Data(const std::vector<std::string>& names) {
        auto data = std::make_unique<TFakeChartData>();
        test::TFakeInfoSpec spec;
        spec.SeriesCount = static_cast<int>(names.size());
        auto info = test::MakeSeriesInfo(spec);
        // The names are set on the data before the window is built, because the build takes the
        // chart titles from them, and loading finds series by title.
        for (size_t i = 0; i < names.size(); ++i) info->GetSeries(static_cast<int32_t>(i))->Name = names[i];
        data->AddInfo(std::move(info));
        return data;
    }
    // The window rebuilt over other series, as after a filter change.
    void Rebuild(TTestChartForm& form, const std::vector<std::string>& names) {
        // AttachChartData hands back the former data. It is kept in old_ because the window's
        // chart was built from it and is replaced only by the rebuild on the next line.
        old_.push_back(chart_->AttachChartData(Data(names)));
        form.Rebuild();
    }
    static std::string Titles(const TChart& chart) {
        std::string s;
        for (const auto& series : chart.SeriesList()) s += series->Title + ";";
        return s;
    }
    // Valid only for a series in a window's chart; on a chart read straight from a file the Tag is
    // a small index and must not be followed.
    static TChartSeriesTag* Tag(const TChartSeries& s) { return reinterpret_cast<TChartSeriesTag*>(s.Tag); }

    test::TempDir dir;
    std::unique_ptr<TSba_Chart> chart_;
    std::vector<std::unique_ptr<TSba_ChartData>> old_;
};

TEST_F(ChartFormSettingsTest, SaveWritesTheCfgWithRecordIndexesAndTheDocumentTakesThe3DSettings) {
    auto form = Form({"a", "b"});
    ASSERT_EQ(form->MainChart->SeriesCount(), 2);
    // A shape without a record in SeriesTags, standing for something drawn in the chart; it is
    // written with -1.
    form->MainChart->AddSeries<TChartShape>()->Title = "drawn";
    std::vector<intptr_t> before;
    for (const auto& s : form->MainChart->SeriesList()) before.push_back(s->Tag);
    form->MainChart->View3D = true;
    form->MainChart->Chart3DPercent = 33;
    form->MainChart->Legend.Visible = false;
    TNotifyEvent afterDraw = form->MainChart->OnAfterDraw;
    // Checked first, since the same check after saving would say nothing if no handler had been
    // set.
    ASSERT_TRUE(static_cast<bool>(afterDraw));

    // The name is given with .def but the settings go to a file of the same name with .cfg.
    EXPECT_TRUE(form->SaveDisplaySettings(dir.file("G.def"), false));
    EXPECT_FALSE(std::filesystem::exists(dir.file("G.def")));
    TChart read;
    LoadChartFromFile(read, dir.file("G.cfg"));
    ASSERT_EQ(read.SeriesCount(), 3);
    EXPECT_EQ(read.Series(0)->Tag, 0);
    EXPECT_EQ(read.Series(1)->Tag, 1);
    EXPECT_EQ(read.Series(2)->Tag, -1);
    EXPECT_EQ(Titles(read), "a;b;drawn;");

    // The file holds indexes, but the live chart must have its pointers again, or the next tag
    // lookup would follow a number.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(form->MainChart->Series(i)->Tag, before[static_cast<size_t>(i)]);
    EXPECT_TRUE(static_cast<bool>(form->MainChart->OnAfterDraw));
    EXPECT_EQ(form->HintLabel->Parent(), form->MainChart);
    EXPECT_TRUE(chart_->View3D);
    EXPECT_EQ(chart_->Chart3dPercent, 33);
    EXPECT_FALSE(chart_->IntLegendVisible);

    // A snapshot leaves the document alone.
    form->MainChart->Chart3DPercent = 50;
    // With true as second argument the document is not updated: it keeps 33 while the chart is at
    // 50.
    EXPECT_TRUE(form->SaveDisplaySettings(dir.file("H.cfg"), true));
    EXPECT_TRUE(std::filesystem::exists(dir.file("H.cfg")));
    EXPECT_EQ(chart_->Chart3dPercent, 33);
}

TEST_F(ChartFormSettingsTest, ATileGraphWritesAndLoadsNothing) {
    // Chart type 3 is the tile graph.
    auto form = Form({"a"}, 3);
    // Two different numbers, so that a copy from the chart to the document would show as 40.
    chart_->Chart3dPercent = 7;
    form->MainChart->Chart3DPercent = 40;
    EXPECT_TRUE(form->SaveDisplaySettings(dir.file("T.def"), false));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    EXPECT_EQ(chart_->Chart3dPercent, 7);

    // An ordinary graph writes the file, so the tile below has a real one to load and ignores it
    // by its type, not because it is missing.
    auto other = Form({"a"});
    ASSERT_TRUE(other->SaveDisplaySettings(dir.file("T.def"), true));
    auto tile = Form({"x", "y"}, 3);
    tile->LoadDisplaySettings(dir.file("T.cfg"), true);
    EXPECT_EQ(Titles(*tile->MainChart), "x;y;");
}

TEST_F(ChartFormSettingsTest, AMissingFileLeavesTheChartUntouched) {
    auto form = Form({"a"});
    TChart before;
    before.Assign(*form->MainChart);
    form->LoadDisplaySettings(dir.file("none.cfg"), true);
    EXPECT_TRUE(*form->MainChart == before);
}

TEST_F(ChartFormSettingsTest, LoadingAfterTheSeriesChangedRelinksByTitleAndDropsTheUnknown) {
    auto form = Form({"m1", "m2", "m3"});
    form->MainChart->AddSeries<TChartShape>()->Title = "drawn";
    // A colour that can be followed from the file to the series m1 after its position has changed.
    form->MainChart->Series(0)->SeriesColor = 0x123456;
    ASSERT_TRUE(form->SaveDisplaySettings(dir.file("G.def"), false));

    // m3 and m1 change places, m2 is gone and the shape disappears with the rebuild, so what the
    // load shows of it comes from the file.
    Rebuild(*form, {"m3", "m1"});
    ASSERT_EQ(Titles(*form->MainChart), "m3;m1;");
    form->LoadDisplaySettings(dir.file("G.cfg"), true);
    // m1 was stored at index 0, which now names m3: re-linked by its title to record 1; m2 names
    // no record and is dropped; m3 (index 2, beyond the records) is found by title; the shape
    // stored without a record stays with Tag 0.
    ASSERT_EQ(Titles(*form->MainChart), "m1;m3;drawn;");
    // The order of the series comes from the file and the record from the data: m1 is drawn first
    // but belongs to record 1.
    EXPECT_EQ(Tag(*form->MainChart->Series(0)), form->SeriesTags[1].get());
    EXPECT_EQ(Tag(*form->MainChart->Series(1)), form->SeriesTags[0].get());
    EXPECT_EQ(form->MainChart->Series(2)->Tag, 0);
    // The loaded colour reaches the series object of m1.
    TSba_SeriesInfo* info = chart_->GetChartData()->GetSeriesInfo(0);
    EXPECT_EQ(info->GetSeries(1)->Color(), 0x123456u);
}

TEST_F(ChartFormSettingsTest, TheSelectionLineAndTheDocumentSettingsAfterLoading) {
    // A file of a chart without a colour line in the first place.
    TChart plain;
    // The annotation takes the first tool place, where the window expects its selection line.
    plain.AddTool<TAnnotationTool>();
    SaveChartToFile(plain, dir.file("old.cfg"));

    auto form = Form({"a"});
    // Differs from the colour expected below, which shows that the line is set up anew and not
    // kept.
    form->XSelectLineColor->Pen.Color = clRed;  // not the saved line's
    // The load raises 0 to 1 on the chart.
    chart_->Chart3dPercent = 0;
    chart_->View3D = true;
    chart_->IntLegendVisible = false;
    form->LoadDisplaySettings(dir.file("old.cfg"), false);
    ASSERT_GE(form->MainChart->ToolCount(), 2);
    // The line is put in front of the file's annotation, and the window's pointer has to follow
    // it, since the tools were replaced by the load.
    EXPECT_EQ(form->MainChart->Tool(0), form->XSelectLineColor);
    EXPECT_EQ(form->XSelectLineColor->Name, "XSelectLineColor");
    EXPECT_EQ(form->XSelectLineColor->Pen.Color, 33023u);
    EXPECT_EQ(form->XSelectLineColor->Pen.Width, 3);
    EXPECT_EQ(form->XSelectLineColor->Axis, aidBottom);
    EXPECT_FALSE(form->XSelectLineColor->Active);  // no breakdown command yet
    EXPECT_TRUE(static_cast<bool>(form->XSelectLineColor->OnEndDragLine));
    EXPECT_EQ(form->MainChart->Chart3DPercent, 1);
    EXPECT_TRUE(form->MainChart->View3D);
    EXPECT_FALSE(form->MainChart->Legend.Visible);
    EXPECT_EQ(form->MainChart->PopupMenu, form->ChartPopupMenu);

    // A file with its own colour line in the first place keeps that line as the window's.
    ASSERT_TRUE(form->SaveDisplaySettings(dir.file("again.def"), true));
    form->LoadDisplaySettings(dir.file("again.cfg"), false);
    EXPECT_EQ(form->MainChart->Tool(0), form->XSelectLineColor);
    // Two tools as before: the stored line is taken over, so no second one is added on repeated
    // loading.
    EXPECT_EQ(form->MainChart->ToolCount(), 2);
}

TEST_F(ChartFormSettingsTest, DamagedOrForeignFilesRaiseAndLeaveTheChartAsItWas) {
    auto form = Form({"a", "b"});
    ASSERT_TRUE(form->SaveDisplaySettings(dir.file("good.def"), true));
    std::string good = test::ReadWholeFile(dir.file("good.cfg"));
    // The first half of a valid file, so reading starts well and fails on the way; the foreign
    // file is of another format from its first byte.
    dir.write("cut.cfg", good.substr(0, good.size() / 2));
    dir.write("foreign.cfg", "[Graph]\nTitle=x\n");
    for (const char* name : {"cut.cfg", "foreign.cfg"}) {
        TChart before;
        before.Assign(*form->MainChart);
        TColorLineTool* line = form->XSelectLineColor;
        EXPECT_THROW(form->LoadDisplaySettings(dir.file(name), true), EChartStoreError) << name;
        // The failed load must leave no half-read state: the contents are equal, the selection
        // line is the same object and the chart is visible.
        EXPECT_TRUE(*form->MainChart == before) << name;
        EXPECT_EQ(form->XSelectLineColor, line);
        EXPECT_EQ(form->MainChart->Tool(0), line);
        EXPECT_TRUE(form->MainChart->Visible);
    }
}

TEST_F(ChartFormSettingsTest, AnUnwritableFolderAnswersFalseWithOneLogLine) {
    auto form = Form({"a"});
    form->MainChart->Chart3DPercent = 44;
    const intptr_t tag = form->MainChart->Series(0)->Tag;
    test::TempDir logDir;
    // Points the settings lookup to this folder, so that the log is switched on by a private ini
    // file. The variable has to stay set until the logging has been switched off again below.
    test::ScopedEnv windows{"SBA_WINDOWS_DIR", logDir.str()};
    logDir.write(ProductIniName, "[Log]\nEnabled=1\nLogMsgs=err\nFileName=" + logDir.file("settings.log") + "\n");
    LoadLogSettings();
    // The folder "missing" does not exist, so the file cannot be created.
    const bool ok = form->SaveDisplaySettings(dir.file("missing/G.def"), false);
    // An emptied ini, read again, ends the logging to this file before it is examined and before
    // other tests run.
    logDir.write(ProductIniName, "");
    LoadLogSettings();
    EXPECT_FALSE(ok);
    const std::string log = test::ReadWholeFile(logDir.file("settings.log"));
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("G.cfg"), std::string::npos) << log;
    // The pointer is back in the Tag on the failing path too.
    EXPECT_EQ(form->MainChart->Series(0)->Tag, tag);
    // The document takes the 3D setting even though the file could not be written.
    EXPECT_EQ(chart_->Chart3dPercent, 44);
}

}  // namespace
}  // namespace sba
