// A chart document saved into a graph definition file and read back: the order of the sections,
// notes, legend, display options, custom data and the smart-correlation settings with their side
// file or the older pair table.
#include <gtest/gtest.h>

#include <filesystem>

#include "Apartment.h"
#include "ChartFixture.h"
#include "IniFiles.h"
#include "SbaChart.h"
#include "SbaChartIni.h"
#include "SbaConstants.h"
#include "SbaData.h"
#include "SbaDatabaseDataModule.h"
#include "SbaSeries.h"
#include "TestSupport.h"

namespace sba {
namespace {

namespace fs = std::filesystem;
using test::ColumnTypes;
using test::TDocChartData;

using test::DataOf;

// Fills each cell with four numbers worked out from its row and column, so that a transposed
// matrix or mixed-up fields no longer match. Cell [1][2], for example, gets -0.75, 12, 0.25 and
// -0.25.
TSba_CorrMat Matrix(int rows, int cols) {
    TSba_CorrMat m(static_cast<size_t>(rows), TSba_CorrVec(static_cast<size_t>(cols)));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) m[r][c] = {0.25 * r - 0.5 * c, r * 10 + c, 1.0 / (r + c + 1), -0.125 * c};
    return m;
}

// Compares without any tolerance, because a matrix that went through the binary side file has to
// come back exactly. Values such as 1.0 / 3, which have no exact binary form, would show a loss of
// precision.
bool SameMatrix(const TSba_CorrMat& a, const TSba_CorrMat& b) {
    // The sizes come first, so that the cell loop below can't index past the end of b.
    if (a.size() != b.size()) return false;
    for (size_t r = 0; r < a.size(); ++r) {
        // A matrix is a vector of separate rows, so each row's length has to be checked on its
        // own.
        if (a[r].size() != b[r].size()) return false;
        for (size_t c = 0; c < a[r].size(); ++c)
            if (a[r][c].R != b[r][c].R || a[r][c].Count != b[r][c].Count || a[r][c].Z != b[r][c].Z ||
                a[r][c].P != b[r][c].P)
                return false;
    }
    return true;
}

// Each test works on one graph definition file in its own temporary directory. Load makes a new
// chart from the disk on every call, so a check on a loaded chart sees what the files hold and not
// what an earlier chart had in memory.
class ChartIni : public ::testing::Test {
protected:
    // Takes a chart through a whole round trip. With smart correlation on, SaveToIni also writes
    // the matrix to sideFile, next to the ini text.
    std::unique_ptr<TSba_Chart> Saved(TSba_Chart& chart) {
        TMemIniFile ini(file);
        chart.SaveToIni(ini, false);
        // TMemIniFile holds its changes in memory until this call; without it Load would find no
        // file, or the older text.
        ini.UpdateFile();
        return Load();
    }
    std::unique_ptr<TSba_Chart> Load() { return TSba_Chart::CreateFromFile(std::make_unique<TDocChartData>(), file); }
    void Write(const std::string& text) { dir.write("Result1_Graph1.def", text); }

    // Must stay the first member: file and sideFile are initialised from it, in the order of
    // declaration.
    test::TempDir dir;
    std::string file = dir.file("Result1_Graph1.def");
    // The side file lies beside the definition file and has its name, with _CorrMat.bin in place
    // of .def.
    std::string sideFile = dir.file("Result1_Graph1_CorrMat.bin");
};

// Looks at the ini in memory, straight after the save; nothing is written to the disk here. The
// section order is the order in which SaveToIni first writes to each section.
TEST_F(ChartIni, SectionsInTheirOrder) {
    auto chart = TSba_Chart::CreateWithData(std::make_unique<TDocChartData>(), 0);
    TStringList notes;
    notes.Add("one");
    notes.Add("two");
    chart->SetNotes(notes);
    TMemIniFile ini(file);
    chart->SaveToIni(ini, false);
    TStringList sections;
    ini.ReadSections(sections);
    EXPECT_EQ(sections.CommaText(),
              "\"Graph Definitions\",BasicInfo,Notes,ChartDataKeys,SmartCorrData,Legend,ChartDisplayOptions");
    // BasicInfo holds the number of notes, and the notes themselves are numbered from 0, so the
    // second of two is Notes1.
    EXPECT_EQ(ini.ReadString("BasicInfo", "Notes", ""), "2");
    EXPECT_EQ(ini.ReadString("Notes", "Notes1", ""), "two");
    EXPECT_EQ(ini.ReadString("SmartCorrData", "SmartCorrBool", ""), "0");
    // With smart correlation off, the switch is written but not the settings that depend on it.
    EXPECT_FALSE(ini.ValueExists("SmartCorrData", "SmartCorrBase"));
    EXPECT_TRUE(ini.ValueExists("BasicInfo", "CustomData"));
    // A chart of type 0 starts with eight default columns, and column 3 is the Min column that
    // follows Color, Scale and Measurement.
    EXPECT_EQ(ini.ReadString("Legend", "NumColumns", ""), "8");
    EXPECT_EQ(ini.ReadString("Legend", "Column0Name", ""), "Color");
    EXPECT_EQ(ini.ReadString("Legend", "Column0Type", ""), "Color");
    EXPECT_EQ(ini.ReadString("Legend", "Column0Width", ""), "38");
    EXPECT_EQ(ini.ReadString("Legend", "Column3Type", ""), "Min");
    EXPECT_FALSE(ini.ValueExists("ChartDisplayOptions", "SDisplayTypes"));
    // There are nine numbered records, 0 to 8, with five keys each. They are written even for
    // display types that were never set, and reading stops at the first missing number.
    for (int k = 0; k < 9; ++k) {
        const std::string i = std::to_string(k);
        for (const char* key : {"LastDisplayType", "LastValues", "LastIsMsr", "LastAbsoluteTime", "LastBDMsrShow"})
            EXPECT_TRUE(ini.ValueExists("ChartDisplayOptions", key + i)) << key << k;
    }
    EXPECT_FALSE(ini.ValueExists("ChartDisplayOptions", "LastDisplayType9"));
    // An untouched record has Avg as its value type, the default of TDisplayOptions.
    EXPECT_EQ(ini.ReadString("ChartDisplayOptions", "LastValues0", ""), "Avg");
}

// Notes that were never set differ from an empty list: the save leaves both the count and the
// section alone, so it neither adds nor clears anything.
TEST_F(ChartIni, NotesNeverSetWriteNothing) {
    auto chart = TSba_Chart::CreateWithData(std::make_unique<TDocChartData>(), 0);
    TMemIniFile ini(file);
    chart->SaveToIni(ini, false);
    EXPECT_FALSE(ini.ValueExists("BasicInfo", "Notes"));
    EXPECT_FALSE(ini.SectionExists("Notes"));
    // An older count stays as the file had it.
    ini.WriteInteger("BasicInfo", "Notes", 3);
    chart->SaveToIni(ini, false);
    EXPECT_EQ(ini.ReadInteger("BasicInfo", "Notes", 0), 3);
}

// Sets values that differ from the defaults in each part of the document, so that a part lost on
// the way shows up as a default after loading.
TEST_F(ChartIni, ReadsBackIntoTheSameChart) {
    auto chart = TSba_Chart::CreateWithData(std::make_unique<TDocChartData>(), 2);
    chart->Title = "Hits per Second";
    chart->TemplateName = "HitsPerSecond";
    TStringList notes;
    notes.Add("kept note");
    chart->SetNotes(notes);
    chart->GetLegendColumn(3)->Width = 123;
    // Index -1 appends. An overlay chart has nine default columns, so Sum becomes column 9.
    chart->InsertLegendColumn("Sum", lcRealSum, 44, -1, false);
    TDisplayOptions bar;
    bar.DisplayType = sbBar;
    bar.Values = {vtMin, vtMax, vtSum};
    bar.IsMsr = true;
    bar.SDisplayTypes = {sbLine, sbBar};
    // Stores the options both as the current ones and in the slot of their display type.
    chart->SetDisplayOptions(bar);
    TDisplayOptions pie;
    pie.DisplayType = sbPie;
    // An empty set has to come back empty and must not turn into the default of Avg.
    pie.Values = {};
    pie.BDMsrShow = true;
    chart->SetDisplayOptions(pie);
    // Set directly, because the call for pie above made pie current. The slots for bar and pie
    // keep what they have.
    chart->CurrentDisplayOptions = bar;
    {
        TMemIniFile ini(file);
        chart->SaveToIni(ini, false);
        // The save writes a CustomData key of its own, so the client's text goes in after it and
        // before the file is flushed.
        ini.WriteString("BasicInfo", "CustomData", "client's text");
        ini.UpdateFile();
    }
    auto back = Load();
    EXPECT_EQ(back->Title, "Hits per Second");
    EXPECT_EQ(back->ChartType, 2);
    ASSERT_NE(back->Notes(), nullptr);
    EXPECT_EQ(back->Notes()->Text(), "kept note\n");
    EXPECT_EQ(ColumnTypes(*back), ColumnTypes(*chart));
    EXPECT_EQ(back->GetLegendColumn(3)->Width, 123);
    EXPECT_EQ(back->GetLegendColumn(9)->Name, "Sum");
    EXPECT_EQ(back->CurrentDisplayOptions.DisplayType, sbBar);
    EXPECT_EQ(back->CurrentDisplayOptions.Values, bar.Values);
    EXPECT_TRUE(back->CurrentDisplayOptions.IsMsr);
    EXPECT_EQ(back->CurrentDisplayOptions.SDisplayTypes, bar.SDisplayTypes);
    EXPECT_EQ(back->DisplayOptionsByType[sbBar].Values, bar.Values);
    EXPECT_TRUE(back->DisplayOptionsByType[sbBar].SDisplayTypes.empty());  // not written per type
    EXPECT_TRUE(back->DisplayOptionsByType[sbPie].Values.Empty());
    EXPECT_TRUE(back->DisplayOptionsByType[sbPie].BDMsrShow);
    EXPECT_EQ(back->GetChartData()->GetCustomData(), "client's text");
    // Loading passes the name of the chart type on to the chart data; type 2 is Overlay.
    EXPECT_EQ(DataOf(*back).TypeName, "Overlay");
    EXPECT_TRUE(back->SavedLegendColumns.empty());
}

// Unknown or missing entries don't make loading fail. Each falls back to a fixed value and keeps
// its place, so the entries after it don't shift.
TEST_F(ChartIni, LegendAndDisplayOptionsAsAFileMayHoldThem) {
    Write("[BasicInfo]\nTitle=T\n"
          "[Legend]\nNumColumns=3\nColumn0Name=C\nColumn0Type=Color\nColumn0Width=5\n"
          "Column1Name=Odd\nColumn1Type=measurement\nColumn1Width=6\nColumn2Name=N\n"
          "[ChartDisplayOptions]\nDisplayType=Nothing\nValues=Min,Bogus\nSDisplayTypes=Bar,Strange,Pie\n"
          "LastDisplayType0=Bar\nLastValues0=Min\nLastDisplayType1=Bar\nLastValues1=Max\nLastIsMsr1=1\n"
          "LastDisplayType3=Pie\nLastValues3=Sum\n");
    auto chart = Load();
    // Column 1 has a type in the wrong case and column 2 has no type at all; both become type 8,
    // the one for unknown names.
    EXPECT_EQ(ColumnTypes(*chart), (std::vector<int>{0, 8, 8}));  // names are case-sensitive
    EXPECT_EQ(chart->GetLegendColumn(2)->Width, 0);
    EXPECT_EQ(chart->CurrentDisplayOptions.DisplayType, sbNone);
    // The unknown name Bogus counts as Avg, so the set holds Min and Avg.
    EXPECT_EQ(chart->CurrentDisplayOptions.Values, (TValueTypeSet{vtMin, vtAvg}));
    // Strange becomes sbNone and stays in the middle, which leaves Pie at index 2.
    EXPECT_EQ(chart->CurrentDisplayOptions.SDisplayTypes, (TDisplayTypesArray{sbBar, sbNone, sbPie}));
    // Both records name Bar: the Bar slot holds index 1, nothing else changes.
    EXPECT_EQ(chart->DisplayOptionsByType[sbBar].Values, TValueTypeSet{vtMax});
    EXPECT_TRUE(chart->DisplayOptionsByType[sbBar].IsMsr);
    EXPECT_EQ(chart->DisplayOptionsByType[sbLine].DisplayType, sbNone);
    // The loop stops at the first gap: index 3 is never read.
    EXPECT_EQ(chart->DisplayOptionsByType[sbPie].DisplayType, sbNone);
    EXPECT_EQ(chart->DisplayOptionsByType[sbPie].Values, TValueTypeSet{vtAvg});
}

// A legend without usable columns gives the eight defaults of chart type 0. That covers a missing
// section, a missing, zero or negative count, and a huge count with no column keys behind it.
TEST_F(ChartIni, MissingOrEmptyLegendsGiveTheDefaultsAndHugeCountsStayInTheFile) {
    const char* legends[] = {"", "[Legend]\n", "[Legend]\nNumColumns=0\n", "[Legend]\nNumColumns=-4\n",
                             "[Legend]\nNumColumns=2000000000\n"};
    for (const char* legend : legends) {
        Write(std::string("[BasicInfo]\nTitle=T\n") + legend);
        EXPECT_EQ(Load()->LegendColumnCount(), 8) << legend;
    }
    // The count is cut to the number of column keys. The three keys of column 0 allow three
    // columns, of which the last two have no entries and read as type 8.
    Write("[BasicInfo]\nTitle=T\n[Legend]\nNumColumns=2000000000\nColumn0Name=A\nColumn0Type=Scale\n"
          "Column0Width=1\n");
    // No more columns than the section has column keys.
    EXPECT_EQ(ColumnTypes(*Load()), (std::vector<int>{1, 8, 8}));
}

// An absent ChartType is accepted, as the other tests show, but an unknown one raises, as do a
// missing file and a missing BasicInfo section.
TEST_F(ChartIni, ErrorsOfTheTemplateReaderPassOn) {
    EXPECT_THROW(Load(), EIniFileException);  // no file
    Write("[Other]\n");
    EXPECT_THROW(Load(), EIniFileException);
    Write("[BasicInfo]\nChartType=Nonsense\n");
    EXPECT_THROW(Load(), EIniFileException);
}

// The switch decides first. When it is 0 the other keys are ignored and the defaults -1 and 5
// stay, even though the file has 7 and 9.
TEST_F(ChartIni, SmartCorrelationOffReadsNothingElse) {
    dir.write("Result1_Graph1_CorrMat.bin", "garbage that is no matrix");
    Write("[BasicInfo]\nTitle=T\n[SmartCorrData]\nSmartCorrBool=0\nSmartCorrBase=7\nSmartCorrTopMeasurements=9\n");
    auto chart = Load();
    TSba_ChartData& data = *chart->GetChartData();
    EXPECT_FALSE(data.IsSmartCorrelation());
    EXPECT_EQ(data.SmartCorrBase, -1);
    EXPECT_EQ(data.SmartCorrTopMeasurements, 5);
    EXPECT_TRUE(data.CorrelationMatrix.empty());
    EXPECT_TRUE(data.UseQueryCache);
    // The 25 bytes of text are still there, so the side file was not rewritten or deleted either.
    EXPECT_EQ(fs::file_size(sideFile), 25u);
}

// Loading takes the settings from the ini but leaves the matrix on disk; Build then reads it, when
// the number of series is known.
TEST_F(ChartIni, SmartCorrelationSavedWithItsSideFileAndReadBack) {
    auto chart = TSba_Chart::CreateWithData(std::make_unique<TDocChartData>(), 0);
    TSba_ChartData& data = *chart->GetChartData();
    data.SetSmartCorrelation(true);
    data.SmartCorrBase = 2;
    // The colon, the space and the quotes check that the ini text keeps such a title unchanged.
    data.SmartCorrBaseTitle = "Hits: page \"x\"";
    data.SmartCorrUseBaseGraph = true;
    data.SmartCorrTopMeasurements = 7;
    data.SmartCorrGoodValue = 0.625;
    data.NumOfSeriesInfosInSmartCorrBaseGraph = 3;
    data.SmartCorrSelectedGranularity = 15;
    data.CorrelationMatrix = Matrix(3, 3);
    auto back = Saved(*chart);
    // Two 4-byte counts and 3 x 3 cells of 32 bytes: 8 + 288 = 296.
    EXPECT_EQ(fs::file_size(sideFile), 296u);
    TSba_ChartData& read = *back->GetChartData();
    EXPECT_TRUE(read.IsSmartCorrelation());
    EXPECT_EQ(read.SmartCorrBase, 2);
    EXPECT_EQ(read.SmartCorrBaseTitle, "Hits: page \"x\"");
    EXPECT_TRUE(read.SmartCorrUseBaseGraph);
    EXPECT_EQ(read.SmartCorrTopMeasurements, 7);
    EXPECT_EQ(read.SmartCorrGoodValue, 0.625);
    EXPECT_EQ(read.NumOfSeriesInfosInSmartCorrBaseGraph, 3);
    EXPECT_EQ(read.SmartCorrSelectedGranularity, 15);
    // Not ready yet, because the matrix still has to be read.
    EXPECT_FALSE(read.SmartCorrReady);
    EXPECT_FALSE(read.UseQueryCache);
    // The cells are read once the graph is built, bounded by its series.
    EXPECT_TRUE(read.CorrelationMatrix.empty());
    auto& doc = static_cast<TDocChartData&>(read);
    doc.AddSeriesInfos(1);
    // Three series match the 3 x 3 matrix, so it is within the limit that Build checks.
    for (int i = 0; i < 3; ++i) doc.GetSeriesInfo(0)->AddSeries(new TSba_Series);
    back->Build();
    EXPECT_TRUE(SameMatrix(read.CorrelationMatrix, data.CorrelationMatrix));
    EXPECT_TRUE(read.IsSmartCorrelation());
    // A graph whose series are made when it is drawn has none when it is built: the file is read.
    auto bare = Load();
    bare->Build();
    EXPECT_TRUE(SameMatrix(bare->GetChartData()->CorrelationMatrix, data.CorrelationMatrix));
}

// A side file of more rows or columns than the graph has series is refused, naming the file,
// before its cells take any memory (here a sparse file of two gigabytes that takes none on disk).
TEST_F(ChartIni, ASideFileLargerThanTheGraphsSeriesIsRefusedWhenBuilt) {
    Write("[BasicInfo]\nTitle=T\n[SmartCorrData]\nSmartCorrBool=1\n");
    const int32_t counts[2] = {65535, 1024};
    dir.write("Result1_Graph1_CorrMat.bin", std::string(reinterpret_cast<const char*>(counts), 8));
    // Makes the length agree with the counts in the header, 8 + 65535 x 1024 x 32 bytes. Load
    // would otherwise raise for a short file, as in ATruncatedSideFileRaises, and Build would not
    // be reached.
    fs::resize_file(sideFile, 8 + uint64_t{65535} * 1024 * 32);
    auto chart = Load();
    auto& doc = static_cast<TDocChartData&>(*chart->GetChartData());
    doc.AddSeriesInfos(2);
    // Puts two series in the first info and one in the second; the 3 measurements in the message
    // are the total over all infos.
    for (int i = 0; i < 3; ++i) doc.GetSeriesInfo(i % 2)->AddSeries(new TSba_Series);
    // Caught by hand because the message is checked too, and EXPECT_THROW looks at the type alone.
    try {
        chart->Build();
        FAIL() << "the side file was read";
    } catch (const EInOutError& e) {
        EXPECT_NE(std::string(e.what()).find(sideFile + ": 65535 x 1024 cells are more than the graph's 3 measurements"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_TRUE(doc.CorrelationMatrix.empty());
    // Without series yet, the cells are held to a side file's size.
    auto bare = Load();
    try {
        bare->Build();
        FAIL() << "the side file was read";
    } catch (const EInOutError& e) {
        EXPECT_NE(std::string(e.what()).find(sideFile + ": 65535 x 1024 cells are more than a side file of 64 MB holds"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_TRUE(bare->GetChartData()->CorrelationMatrix.empty());
}

// The switch is on, but the test data has no data source to hold a pair table, and no side file
// exists. Loading then turns smart correlation off instead of raising.
TEST_F(ChartIni, SmartCorrelationWithoutTableOrSideFileIsSwitchedOff) {
    Write("[BasicInfo]\nTitle=T\n[SmartCorrData]\nSmartCorrBool=1\nSmartCorrBase=4\nSmartCorrGoodValue=0.75\n");
    auto chart = Load();
    TSba_ChartData& data = *chart->GetChartData();
    EXPECT_FALSE(data.IsSmartCorrelation());
    EXPECT_EQ(data.SmartCorrBase, 4);  // the settings stay as read
    EXPECT_EQ(data.SmartCorrGoodValue, 0.75);
    // Nothing is left to read, so this is true here, unlike in a chart whose side file waits for
    // Build.
    EXPECT_TRUE(data.SmartCorrReady);
    EXPECT_FALSE(data.UseQueryCache);
    EXPECT_FALSE(fs::exists(sideFile));
}

TEST_F(ChartIni, ATruncatedSideFileRaises) {
    Write("[BasicInfo]\nTitle=T\n[SmartCorrData]\nSmartCorrBool=1\n");
    // The header announces 2 x 2 cells, so 8 + 4 x 32 = 136 bytes are needed and the file has 13.
    // The length 8 is given because the text contains zero bytes, at which the string would
    // otherwise end.
    dir.write("Result1_Graph1_CorrMat.bin", std::string("\x02\x00\x00\x00\x02\x00\x00\x00", 8) + "short");
    EXPECT_THROW(Load(), EInOutError);
}

// The pair table is read while the chart is loaded, so the matrix is there without a call to
// Build. The table is then dropped, and the side file takes over its cells.
TEST_F(ChartIni, TheOlderPairTableWinsIsDroppedAndRewritesTheSideFile) {
    SetMainThread();
    // Works on a copy, since the test creates a table and loading drops it again.
    fs::copy_file(test::BinaryDir() + "/data/loader.mdb", dir.file("session.mdb"));
    DBConfigRec config;
    config.DBType = 0;
    config.DBPath = dir.file("session.sba");
    TSba_DatabaseDataModule database(config);
    ASSERT_TRUE(database.Connect(false));
    // The table's name is that of the result table with _corr added. Each row is one cell: m1 and
    // m2 are its row and column, so the second insert fills [0][1].
    database.Connection().Execute(
        "CREATE TABLE [T7T_corr] ([m1] INTEGER, [m2] INTEGER, [r] FLOAT, [n] INTEGER, [z] FLOAT, [p] FLOAT)");
    database.Connection().Execute("INSERT INTO [T7T_corr] VALUES (0, 0, 1, 5, 0, 0)");
    database.Connection().Execute("INSERT INTO [T7T_corr] VALUES (0, 1, 0.5, 5, 0.25, 0.125)");
    database.Connection().Execute("INSERT INTO [T7T_corr] VALUES (1, 0, 0.5, 5, 0.25, 0.125)");
    database.Connection().Execute("INSERT INTO [T7T_corr] VALUES (1, 1, 1, 5, 0, 0)");
    Write("[BasicInfo]\nTitle=T\n[SmartCorrData]\nSmartCorrBool=1\n");
    {
        // An older side file that the table replaces.
        TDocChartData old;
        old.SetSmartCorrelation(true);
        old.CorrelationMatrix = Matrix(1, 1);
        old.SaveCorrelationMatrix(sideFile);
    }
    // The chart data keeps a plain pointer to source, so source and the database have to be
    // declared before the chart and outlive it.
    TSba_Data source(&database);
    std::string used;
    source.SetResultTableName("T7T", false, used);
    auto data = std::make_unique<TDocChartData>();
    data->Data = &source;
    data->ResultTable = "T7T";
    auto chart = TSba_Chart::CreateFromFile(std::move(data), file);
    TSba_ChartData& read = *chart->GetChartData();
    EXPECT_TRUE(read.IsSmartCorrelation());
    ASSERT_EQ(read.CorrelationMatrix.size(), 2u);
    EXPECT_EQ(read.CorrelationMatrix[0][1].R, 0.5);
    EXPECT_FALSE(read.SmartCorrReady);
    EXPECT_FALSE(read.UseQueryCache);
    // 136 bytes for 2 x 2 cells; the older 1 x 1 file had 40.
    EXPECT_EQ(fs::file_size(sideFile), 8u + 2 * 2 * 32);
    EXPECT_FALSE(read.LoadCorrelationTable());  // dropped
    // Reads the side file into separate chart data, so the comparison covers the file and not the
    // matrix still in memory.
    TDocChartData check;
    ASSERT_TRUE(check.LoadCorrelationMatrix(sideFile));
    EXPECT_TRUE(SameMatrix(check.CorrelationMatrix, read.CorrelationMatrix));
}

}  // namespace
}  // namespace sba
