// What a chart data answers without a chart component: the graph's text, the measurements table,
// the legend panel drawn from it, and the descriptions read from the analysis database.
#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

#include "Apartment.h"
#include "ChartText.h"
#include "SbaData.h"
#include "SbaDatabaseDataModule.h"
#include "SbaSettings.h"
#include "TestChartData.h"
#include "TestSupport.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

// Replaces the virtual methods that the text functions ask by plain fields, so a test sets the
// answers directly. Raise picks what GetGranularity does: 1 throws the exception that the graph
// text turns into "N/A", 2 throws a general one that has to reach the caller.
class TTextChartData : public test::TTestChartData {
public:
    std::string ClassName() const override { return ClassNameText; }
    void GetDataAsText(TStringList& lines) override {
        lines.Clear();
        for (const auto& l : DataLines) lines.Add(l);
    }
    // Null stands for a graph without series text, so GetGraphText has to cope with it.
    std::unique_ptr<TStringList> GetSeriesAsText() override {
        if (SeriesLines.empty()) return nullptr;
        auto list = std::make_unique<TStringList>();
        for (const auto& l : SeriesLines) list->Add(l);
        return list;
    }
    bool IsTimeBased() override { return TimeBased; }
    void GetGranularity(double& value, int32_t& unit) override {
        if (Raise == 1) throw ESba_SingleChartDataException("No granularity set");
        if (Raise == 2) throw Exception("broken");
        value = Value;
        unit = Unit;
    }
    TSba_Data* GetData() override { return Data; }

    std::string ClassNameText = "TTextChartData";
    std::vector<std::string> DataLines, SeriesLines;
    bool TimeBased = true;
    int Raise = 0;
    double Value = 5;
    int32_t Unit = 2;
};

// The old line has to vanish, since the list is filled anew. An empty line parts the data lines
// from the series lines, and the granularity comes last.
TEST(GraphText, TitleDataSeriesAndGranularity) {
    TTextChartData d;
    d.Title = "Hits per Second";
    d.DataLines = {"Current Results:\tC:\\run1", "\t\tC:\\run2"};
    d.SeriesLines = {"Filters:\t\t", "Group By:\t\t"};
    d.Value = 1500;
    d.Unit = 1;
    TStringList lines;
    lines.Add("old");
    d.GetGraphText(lines);
    EXPECT_EQ(lines.Text(),
              "Title:\t\tHits per Second\nCurrent Results:\tC:\\run1\n\t\tC:\\run2\n\nFilters:\t\t\nGroup By:\t\t\n"
              "Granularity: \t1.5 Seconds\n");
}

// Unit 1 is divided by 1000 and keeps the plural even for one: 1000 gives "1 Seconds". Units 2 to
// 4 use the singular for exactly 1. A unit outside 1 to 4, such as 0 or 9, leaves the bare number.
TEST(GraphText, GranularityTexts) {
    const struct {
        double value;
        int32_t unit;
        int raise;
        const char* text;
    } cases[] = {
        {1500, 1, 0, "1.5 Seconds"}, {1000, 1, 0, "1 Seconds"}, {1, 2, 0, "1 Second"},   {5, 2, 0, "5 Seconds"},
        {1, 3, 0, "1 Minute"},       {2, 3, 0, "2 Minutes"},    {1, 4, 0, "1 Hour"},     {3, 4, 0, "3 Hours"},
        {7, 0, 0, "7"},              {7, 9, 0, "7"},            {5, 2, 1, "N/A"},
    };
    for (const auto& c : cases) {
        TTextChartData d;
        d.Value = c.value;
        d.Unit = c.unit;
        d.Raise = c.raise;
        TStringList lines;
        d.GetGraphText(lines);
        EXPECT_EQ(lines[lines.Count() - 1], std::string("Granularity: \t") + c.text) << c.value << " " << c.unit;
    }
    TTextChartData broken;
    broken.Raise = 2;
    TStringList lines;
    EXPECT_THROW(broken.GetGraphText(lines), Exception);
    // A graph that is not time based gets no granularity line at all. What remains is the empty
    // title and the separating line.
    TTextChartData notTimed;
    notTimed.TimeBased = false;
    notTimed.GetGraphText(lines);
    EXPECT_EQ(lines.Text(), "Title:\t\t\n\n");
}

// A series info with the colour, measurement and average columns and legend texts computed.
TSba_SeriesInfo* NewInfo(TDisplayType type, const std::vector<std::string>& names) {
    auto* info = new TSba_SeriesInfo;
    info->DisplayOptions.DisplayType = type;
    for (size_t i = 0; i < names.size(); ++i) {
        auto* s = new TSba_Series;
        s->Name = names[i];
        s->DisplayKind = type;
        // Multiples of 0x102030 give each series its own colour without a carry between the bytes:
        // 0x102030, 0x204060, 0x306090.
        s->SetColor(static_cast<TColor>(0x102030 * (i + 1)));
        // One point per series makes its average equal to its value, so the third series shows
        // "3".
        s->AddValue(0, 1.0 + i);
        info->AddSeries(s);
    }
    // The tests rely on this order: the colour is column 0, the measurement name column 1 and the
    // average column 2.
    const uint8_t types[] = {lcColor, lcMeasurement, lcAvg};
    info->SetLegendColumnsLength(3);
    for (int c = 0; c < 3; ++c) {
        info->LegendColumns[c] = std::make_unique<TLegendColumn>();
        info->LegendColumns[c]->ColumnType = types[c];
        info->LegendColumns[c]->Name = LegendColumnTypeName(types[c]) + " heading";
        // The stored widths are 40, 140 and 240, and the legend panel's layout test counts its
        // pixels from them.
        info->LegendColumns[c]->Width = 40 + 100 * c;
    }
    info->LegendColumnCount = 3;
    return info;
}

// Hands the infos to the chart data, whose list owns its objects, so a test keeps its pointers
// just to look and to change. The legend texts are computed before the table is asked for, and
// NotReady has to be cleared or the table stays empty.
void Ready(TTextChartData& d, std::vector<TSba_SeriesInfo*> infos) {
    d.SeriesInfos.SetCount(static_cast<int32_t>(infos.size()));
    for (size_t i = 0; i < infos.size(); ++i) {
        infos[i]->CalcLegendValues();
        d.SeriesInfos.SetItem(static_cast<int32_t>(i), infos[i]);
    }
    d.NotReady = false;
}

// at() throws for a row that is too short, so a missing cell fails the test instead of reading
// past the row.
std::vector<std::string> Column(const TTwoDimStringArray& rows, size_t c) {
    std::vector<std::string> cells;
    for (const auto& r : rows) cells.push_back(r.at(c));
    return cells;
}

// The first argument asks for a heading row. With it there are four rows: the heading, "first",
// "third" and "fourth", as the inactive "second" is left out. Row 2 is therefore the third series,
// with its colour as a decimal number and its average 3. The measurements of both infos follow one
// another in one table.
TEST(MeasurementsTable, OneRowPerShownMeasurement) {
    TTextChartData d;
    TSba_SeriesInfo* lines = NewInfo(sbLine, {"first", "second", "third"});
    lines->GetSeries(1)->SetActive(false);
    TSba_SeriesInfo* more = NewInfo(sbLine, {"fourth"});
    Ready(d, {lines, more});
    TTwoDimStringArray rows;
    d.GetMeasurementsData(true, rows);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Color heading", "Measurement heading", "Avg heading"}));
    EXPECT_EQ(Column(rows, 1), (std::vector<std::string>{"Measurement heading", "first", "third", "fourth"}));
    EXPECT_EQ(rows[2][0], std::to_string(0x102030 * 3));
    EXPECT_EQ(rows[2][2], "3");
    d.GetMeasurementsData(false, rows);
    EXPECT_EQ(rows.size(), 3u);

    // Breakdown and multi-display data show their first graph only.
    for (const char* name : {"TSba_BreakdownData", "TSba_MultiDispData"}) {
        // The class name alone makes the difference. The data is unchanged, yet "fourth" from the
        // second info drops out.
        d.ClassNameText = name;
        d.GetMeasurementsData(false, rows);
        EXPECT_EQ(Column(rows, 1), (std::vector<std::string>{"first", "third"})) << name;
    }
}

// A pie has one series and gets a row per point, so hiding works on two levels. ValueActives hides
// the single points "b" and "d", and an inactive series hides its points altogether.
TEST(MeasurementsTable, PieValuesAndHiddenOnes) {
    TTextChartData d;
    auto* info = NewInfo(sbPie, {});
    auto* pie = new TSba_Series;
    pie->DisplayKind = sbPie;
    for (const char* label : {"a", "b", "c", "d", "e"}) pie->AddLabeledPoint(label, 7, 1, -2, -1);
    pie->HasValueFlags = true;
    pie->ValueActives = {true, false, true, false, true};
    info->AddSeries(pie);
    Ready(d, {info});
    TTwoDimStringArray rows;
    d.GetMeasurementsData(false, rows);
    EXPECT_EQ(Column(rows, 1), (std::vector<std::string>{"a", "c", "e"}));
    pie->SetActive(false);
    // The legend values are computed again after the switch, before the table is read.
    info->CalcLegendValues();
    d.GetMeasurementsData(false, rows);
    EXPECT_TRUE(rows.empty());
}

// Both reasons are tried: first a fresh object without infos, then one that has an info but is
// marked as not ready. The rows passed in are emptied rather than left with their old content, and
// the panel is null for a given width as well as for -1.
TEST(MeasurementsTable, NothingWhileNotReadyOrWithoutSeriesInfo) {
    TTextChartData d;
    TTwoDimStringArray rows{{"old"}};
    d.GetMeasurementsData(true, rows);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(d.BuildLegendPanel(600), nullptr);
    Ready(d, {NewInfo(sbLine, {"first"})});
    d.NotReady = true;
    d.GetMeasurementsData(true, rows);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(d.BuildLegendPanel(600), nullptr);
    EXPECT_EQ(d.BuildLegendPanel(-1), nullptr);
}

// The expected widths are measured with the same function and a default font, so they don't depend
// on the fonts of the machine.
int TextWidth(const std::string& text) { return ChartTextExtent(text, TFont()).Width; }

// Three rows, the heading and two series, stand 16 pixels apart, and 2 more make the height 50.
// Column 0 fills pixels 1 to 40 with its gap at 41, column 1 fills 42 to 181 with its gap at 182,
// and column 2 starts at 183. In a row, offset 14 is still inside the cell and offset 15 is the
// gap.
TEST(LegendPanel, LayoutAtTheNaturalWidths) {
    TTextChartData d;
    Ready(d, {NewInfo(sbLine, {"first", "second"})});
    auto panel = d.BuildLegendPanel(-1);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Height(), 3 * 16 + 2);
    // Stored widths 40, 140, 240: 1 + 41 + 141 + 241 = 424, widened to the chart width.
    ASSERT_EQ(panel->Width(), 780);
    EXPECT_EQ(panel->Pixels(700, 2), 14866900);               // header colour, beside the caption
    EXPECT_EQ(panel->Pixels(2, 16 + 2), TColor(0x102030));   // column 0 takes the series' colour
    EXPECT_EQ(panel->Pixels(2, 32 + 2), TColor(0x204060));
    EXPECT_EQ(panel->Pixels(41, 16 + 2), clSilver);          // the gap after column 0
    EXPECT_EQ(panel->Pixels(42 + 139, 16 + 14), clWhite);    // inside column 1, its last pixel
    EXPECT_EQ(panel->Pixels(42 + 140, 16 + 2), clSilver);
    EXPECT_EQ(panel->Pixels(183, 16 + 15), clSilver);        // the row gap
    // The last column is widened up to the panel's right border.
    EXPECT_EQ(panel->Pixels(778, 16 + 2), clWhite);
    EXPECT_EQ(panel->Pixels(779, 16 + 2), clSilver);

    // ChartWidth is shared by the tests, so it is put back to 780 afterwards. At 300 it is below
    // the natural 424, and the panel is not narrowed to it.
    ChartWidth = 300;
    auto wide = d.BuildLegendPanel(-1);
    EXPECT_EQ(wide->Width(), 424);
    ChartWidth = 780;
}

// With a given width the columns are sized by their texts, not by the stored 140 and 240; just the
// colour column keeps at least 40. The 60 letters make the measurement column wide enough to lose
// 51 pixels and still stay above the limit of 38.
TEST(LegendPanel, AGivenWidthShrinksOrWidensOnlyTheMeasurementColumn) {
    TTextChartData d;
    const std::string longName(60, 'M');
    Ready(d, {NewInfo(sbLine, {longName, "b"})});
    const int color = std::max(TextWidth("Color heading"), 40) + 1;
    const int measurement = std::max(TextWidth("Measurement heading"), TextWidth(longName)) + 1;
    const int average = std::max({TextWidth("Avg heading"), TextWidth("1"), TextWidth("2")}) + 1;
    // The panel is one pixel wider than this sum, for its left border. Narrowing it to natural -
    // 50 therefore takes 51 pixels from the measurement column.
    const int natural = color + measurement + average + 3;  // each column and its gap

    auto narrow = d.BuildLegendPanel(natural - 50);
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(narrow->Width(), natural - 50);
    // The measurement column ends 50 pixels earlier, then the average column follows.
    const int averageLeft = 1 + color + 1 + (measurement - 51) + 1;
    EXPECT_EQ(narrow->Pixels(averageLeft - 1, 16 + 2), clSilver);
    EXPECT_EQ(narrow->Pixels(averageLeft, 16 + 2), clWhite);

    auto wider = d.BuildLegendPanel(natural + 200);
    EXPECT_EQ(wider->Width(), natural + 200);

    // Shrinking to 38 pixels or less does not happen: the natural width stays.
    auto tiny = d.BuildLegendPanel(color + average + 20);
    // The asked width would leave the measurement column 16 pixels: the two other columns, the
    // border and three gaps take color + average + 4 of color + average + 20.
    EXPECT_EQ(tiny->Width(), natural + 1);

    // Only -1 asks for the natural width widened to the chart's; every other width is a given one,
    // 0 included.
    for (int32_t given : {0, 1, -5, -2}) {
        auto panel = d.BuildLegendPanel(given);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->Width(), natural + 1) << given;
    }
    // The same data at -1 is widened to the chart width.
    EXPECT_EQ(d.BuildLegendPanel(-1)->Width(), 780);
}

// Ids 9 and 3 are each used by two records, id 4 has no row, and row 5 is asked for by nobody. The
// ids are spread over two infos to show that one call serves both.
TEST(Descriptions, EqualIdsShareOneRowAndMissingIdsStay) {
    SetMainThread();
    test::TempDir dir;
    fs::copy_file(test::BinaryDir() + "/data/loader.mdb", dir.file("session.mdb"));
    DBConfigRec config;
    config.DBType = 0;
    config.DBPath = dir.file("session.sba");
    TSba_DatabaseDataModule database(config);
    ASSERT_TRUE(database.Connect(false));
    // The rows that came with the copied database are removed, so the three below are the whole
    // table.
    database.Connection().Execute("DELETE FROM [Description]");
    // A doubled quote inside an SQL string stands for one quote, so the text read back is "nine's
    // text".
    database.Connection().Execute("INSERT INTO [Description] VALUES (9, 'nine''s text')");
    database.Connection().Execute("INSERT INTO [Description] VALUES (3, 'three')");
    database.Connection().Execute("INSERT INTO [Description] VALUES (5, 'five')");
    TSba_Data source(&database);
    TTextChartData d;
    d.Data = &source;

    TSba_SeriesInfo* info = NewInfo(sbLine, {"a", "b", "c"});
    info->GetSeries(0)->Describe.Id = 9;
    info->GetSeries(1)->Describe.Id = 4;  // no row
    // A text set beforehand shows that an id without a row leaves the record as it was, with
    // Loaded still 0.
    info->GetSeries(1)->Describe.Text = "kept";
    info->GetSeries(2)->Describes.resize(2);
    info->GetSeries(2)->Describes[0].Id = 3;
    info->GetSeries(2)->Describes[1].Id = 9;
    TSba_SeriesInfo* other = NewInfo(sbLine, {"d"});
    other->GetSeries(0)->Describe.Id = 3;
    Ready(d, {info, other});
    d.LoadDescriptions(d.GetSeriesInfos());
    EXPECT_EQ(info->GetSeries(0)->Describe.Text, "nine's text");
    EXPECT_EQ(info->GetSeries(0)->Describe.Loaded, 1);
    EXPECT_EQ(info->GetSeries(1)->Describe.Text, "kept");
    EXPECT_EQ(info->GetSeries(1)->Describe.Loaded, 0);
    EXPECT_EQ(info->GetSeries(2)->Describes[0].Text, "three");
    EXPECT_EQ(info->GetSeries(2)->Describes[1].Text, "nine's text");
    EXPECT_EQ(info->GetSeries(2)->Describe.Loaded, 0);  // the per-point records take its place
    EXPECT_EQ(other->GetSeries(0)->Describe.Text, "three");

    // Without a table nothing happens.
    database.Connection().Execute("DROP TABLE [Description]");
    // The record was filled by the first load. Without this reset its old Loaded value would hide
    // what the second call does.
    other->GetSeries(0)->Describe = {};
    other->GetSeries(0)->Describe.Id = 3;
    // This call passes the series of one info instead of a list of infos. The dropped table must
    // not raise.
    d.LoadDescriptions(other->Series);
    EXPECT_EQ(other->GetSeries(0)->Describe.Loaded, 0);
}

}  // namespace
}  // namespace sba
