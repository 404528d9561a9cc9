// The multi-display window over a class and method breakdown in memory: the display kinds and
// their definition file, the lines and their keys, result parts, the sorts, the class filter, the
// bars and cut names, the no-data display and the images of both tables.
#include "SbaMultiDispFrm.h"

#include <gtest/gtest.h>

#include "ChartText.h"
#include "ColorTable.h"
#include "ImageDecoding.h"
#include "JpegImage.h"
#include "MultiDispFixture.h"
#include "PngImage.h"
#include "PrivateInstallation.h"
#include "SbaChartViewFactory.h"
#include "TextUtils.h"

namespace sba {
namespace {

using test::TBreakdownRow;
using test::TMultiDispWindow;

// Account and Ledger share a total of 10, which shows how ties are ordered, and Bank's count of
// 1.6 shows the rounding.
const std::vector<TBreakdownRow> kClasses = {
    {"Account:h1", 2.5, 4, 10}, {"Ledger:h1", 1, 10, 10}, {"Bank:h2", 7, 1.6, 20}};
const std::vector<TBreakdownRow> kMethods = {
    {"Account:get:h1", 1, 2, 2}, {"Account:put:h1", 4, 2, 8}, {"Ledger:sum:h1", 1, 10, 10}, {"Bank:pay:h2", 7, 2, 20}};

// The text widths expected below are measured in this font, so they hold only while the window
// measures its names in the same one.
TFont ArialEight() {
    TFont font;
    font.Name = "Arial";
    font.Size = 8;
    return font;
}

// The Type entry picks the wording: a missing file or missing entry reads as EJB, and a type that
// is neither EJB nor DotNet gets the COM+ texts. The source buttons show for EJB only.
TEST(MultiDispForm, DisplayKindsFromTheDefinitionFile) {
    const struct {
        const char* Definition;  // nil: no file
        const char* Button0;
        const char* Button4;
        const char* Title1;
        bool Sources;
    } cases[] = {
        {nullptr, "EJ&B Class", "EJ&B Method", "EJB Methods - Performance Summary", true},
        {"[MultiDisp]\nType=EJB\n", "EJ&B Class", "EJ&B Method", "EJB Methods - Performance Summary", true},
        {"[MultiDisp]\nType=DotNet\n", ".N&et Class", ".N&et Method", ".Net Methods - Performance Summary", false},
        {"[MultiDisp]\nType=Other\n", "CO&M+ Interface", "CO&M+ Method", "COM+ Methods - Performance Summary", false},
        {"[BasicInfo]\nTitle=x\n", "EJ&B Class", "EJ&B Method", "EJB Methods - Performance Summary", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Definition ? c.Definition : "no file");
        test::TPrivateInstallation install;
        // Has to be written before Attach, which reads the definition named by the chart's
        // template.
        if (c.Definition) install.WriteData("EjbBreakdown.def", c.Definition);
        TMultiDispWindow w(kClasses, kMethods);
        w.Attach();
        TSba_MultiDispForm& f = *w.Form;
        EXPECT_EQ(f.SortButtons[0][0]->Caption(), c.Button0);
        EXPECT_EQ(f.SortButtons[1][0]->Caption(), c.Button4);
        EXPECT_EQ(f.LabelTitle1->Caption(), c.Title1);
        EXPECT_EQ(f.BtnSrc0->Visible(), c.Sources);
        EXPECT_EQ(f.BtnSrc1->Visible(), c.Sources);
        EXPECT_EQ(f.LabelForCombo->Caption(), f.Kind.Level1 + " and Host");
        EXPECT_EQ(f.GroupBoxInfo1->Caption(), " Method Information ");
    }
}

// A template name with a folder part is not used to find a definition, so it falls back to EJB.
// Only the plain "Other" reaches the file, which says DotNet.
TEST(MultiDispForm, TemplateNamesThatAreNoPlainFileNameReadAsEjb) {
    test::TPrivateInstallation install;
    install.WriteData("Other.def", "[MultiDisp]\nType=DotNet\n");
    for (const char* name : {"../data/Other", "/abs/Other", "sub/Other", "Other"}) {
        TMultiDispWindow w(kClasses, kMethods);
        // Set between building the fixture and attaching, because attaching works from the name
        // the chart has then.
        w.Chart->TemplateName = name;
        w.Attach();
        EXPECT_EQ(w.Form->ReadDisplayKind(), std::string(name) == "Other" ? "DotNet" : "EJB") << name;
    }
}

TEST(MultiDispForm, LinesTheirKeysAndTheTimeUnit) {
    TMultiDispWindow w(kClasses, kMethods);
    // The unit goes into the column captions, which are made on attach, so it is set first.
    w.Data->DispTimeScale = "(sec)";
    w.Attach();
    TSba_MultiDispForm& f = *w.Form;
    ASSERT_TRUE(f.Built);
    EXPECT_TRUE(f.PageControl1->Visible());
    EXPECT_FALSE(f.NoDataLabel->Visible());
    // Sorted by total, largest first; equal totals keep their order.
    EXPECT_EQ(w.Keys(0), (std::vector<std::string>{"Bank:h2", "Account:h1", "Ledger:h1"}));
    // The totals are 20, 10, 8 and 2.
    EXPECT_EQ(w.Keys(1), (std::vector<std::string>{"Bank:pay:h2", "Ledger:sum:h1", "Account:put:h1",
                                                    "Account:get:h1"}));
    // The casts rely on page 0 holding class lines and page 1 method lines.
    const auto& bank = static_cast<const TEjbClassLine&>(w.Line(0, 0));
    EXPECT_EQ(bank.ClassName, "Bank");
    EXPECT_EQ(bank.Host, "h2");
    EXPECT_EQ(bank.Count, 2);  // 1.6 rounded
    const auto& put = static_cast<const TEjbMethodLine&>(w.Line(1, 2));
    EXPECT_EQ(put.MethodName, "put");
    EXPECT_EQ(put.ClassName, "Account");
    EXPECT_EQ(f.SortButtons[0][1]->Caption(), "Average Response Time (sec)");
    EXPECT_EQ(f.SortButtons[1][3]->Caption(), "Total Response Time (sec)");
    // The three classes and the "<ALL>" entry.
    EXPECT_EQ(f.ComboClass->Items.Count(), 4);
    EXPECT_EQ(f.ComboClass->Text(), "<ALL>");
    // The first row's line is selected and shown.
    EXPECT_EQ(f.Selected[0], 0);
    EXPECT_EQ(f.Edit0Class->Text(), "Bank");
    EXPECT_EQ(f.Label0Total->Caption(), "20");
    // These names carry no result part, so the result field stays hidden.
    EXPECT_FALSE(f.Edit0Res->Visible());
    // On the selected row the name cell takes the highlight colour, while a bar cell inverts its
    // own colour so that the bar can still be told from the rest.
    EXPECT_EQ(w.Cell(0, 0, 0)->Color, clHighlight);
    EXPECT_EQ(w.Cell(0, 0, 1)->Color, InvertColor(f.BarColours[0][1]));
    EXPECT_EQ(w.Cell(0, 1, 0)->Color, clWindow);
}

// Each line is drawn as seven cells: the name, then a bar and a value for average, count and
// total. A bar is 80 pixels wide at the largest value of its column.
TEST(MultiDispForm, BarsValuesAndTags) {
    TMultiDispWindow w(kClasses, kMethods);
    w.Attach();
    TSba_MultiDispForm& f = *w.Form;
    // Row 1 is Account: average 2.5 of 7, count 4 of 10, total 10 of 20.
    EXPECT_EQ(w.Cell(0, 1, 1)->Width(), 29);  // Round(2.5 / 7 * 80) = 28.57
    // The value cell takes what the bar leaves of the column, less one pixel, so the two always
    // fill the same width.
    EXPECT_EQ(w.Cell(0, 1, 2)->Width(), f.BarColumnWidth - 29 - 1);
    EXPECT_EQ(w.Cell(0, 1, 3)->Width(), 32);
    EXPECT_EQ(w.Cell(0, 1, 5)->Width(), 40);  // 10 / 20 * 80
    EXPECT_EQ(w.Cell(0, 1, 2)->Caption(), "2.5");
    EXPECT_EQ(w.Cell(0, 1, 0)->Caption(), " Account:h1");
    // The tag packs the place of a cell into decimal groups: page 1 adds 1000000000, the cell
    // number counts in hundred millions, and the row and line numbers fill the groups below. Cell
    // 3 of row 1 on page 0 gives 300010001.
    EXPECT_EQ(w.Cell(0, 1, 3)->Tag, 3 * 100000000 + 1 * 10000 + 1);
    EXPECT_EQ(w.Cell(1, 2, 0)->Tag, 1000000000 + 2 * 10000 + 2);
    EXPECT_NE(w.Cell(0, 1, 4)->Hint.find("Call Count:   4\n"), std::string::npos);
    EXPECT_EQ(w.Cell(0, 1, 0)->Hint,
              "Class:  Account\nHost:  h1\nAverage Response Time (ms):   2.5\nCall Count:   4\n"
              "Total Response Time (ms):   10");
    // Twenty filler rows of four cells follow the lines.
    EXPECT_EQ(f.Rows[0].size(), 3u * 7 + 20 * 4);
    // Filler cells belong to no line, and -1 keeps them apart from real tags, which start at 0.
    EXPECT_EQ(f.Rows[0].back()->Tag, -1);
    EXPECT_EQ(f.BarColours[0][1], 0xFF0000);
    EXPECT_EQ(f.BarColours[0][2], 0x990000);
    EXPECT_EQ(f.BarColours[1][1], 0x00B300);
}

// The largest value of each column is 0, so a share of it cannot be found by division; the bars
// must come out with no width.
TEST(MultiDispForm, AllValuesZeroGiveEmptyBars) {
    TMultiDispWindow w({{"A:h", 0, 0, 0}, {"B:h", 0, 0, 0}}, {{"A:m:h", 0, 0, 0}});
    w.Attach();
    for (int row = 0; row < 2; ++row)
        for (int cell : {1, 3, 5}) EXPECT_EQ(w.Cell(0, row, cell)->Width(), 0) << row << " " << cell;
}

// Names sort upwards and numbers downwards. By average the order is 7, 2.5, 1 and by count 10, 4,
// 2. The tie in the totals keeps Account before Ledger, as the name sort just before left them.
TEST(MultiDispForm, SortsByEveryColumn) {
    // Equal values: Account and Ledger have total 10 each.
    const struct {
        int Column;
        std::vector<std::string> Keys;
    } cases[] = {
        {1, {"Bank:h2", "Account:h1", "Ledger:h1"}},
        {2, {"Ledger:h1", "Account:h1", "Bank:h2"}},
        {0, {"Account:h1", "Bank:h2", "Ledger:h1"}},
        {3, {"Bank:h2", "Account:h1", "Ledger:h1"}},
    };
    TMultiDispWindow w(kClasses, kMethods);
    w.Attach();
    // The window starts sorted by column 3, and a click on the current column does nothing, so
    // that column is tried only after the others.
    for (const auto& c : cases) {
        w.Form->SortButtons[0][static_cast<size_t>(c.Column)]->Click();
        EXPECT_EQ(w.Form->SortColumn[0], c.Column);
        EXPECT_EQ(w.Keys(0), c.Keys) << c.Column;
    }
}

TEST(MultiDispForm, TheSelectedLineFollowsASortAndTheCurrentColumnChangesNothing) {
    TMultiDispWindow w(kClasses, kMethods);
    w.Attach();
    TSba_MultiDispForm& f = *w.Form;
    // A click on any cell of the row selects its line; this one is the count value.
    w.Cell(0, 2, 4)->Click();  // Ledger
    EXPECT_EQ(f.Edit0Class->Text(), "Ledger");
    // The same label object after the click shows that the rows were not built again.
    TLabel* before = w.Cell(0, 0, 0);
    f.SortButtons[0][3]->Click();  // the current column
    EXPECT_EQ(w.Cell(0, 0, 0), before);
    EXPECT_EQ(f.Edit0Class->Text(), "Ledger");
    f.SortButtons[0][0]->Click();
    // Selected is an index into the sorted lines, so it must be worked out anew after a sort for
    // the line to stay the same. By name the order is Account, Bank, Ledger.
    EXPECT_EQ(w.Keys(0)[static_cast<size_t>(f.Selected[0])], "Ledger:h1");
    EXPECT_EQ(f.Edit0Class->Text(), "Ledger");
    EXPECT_EQ(w.Cell(0, 2, 0)->Color, clHighlight);
}

// Unlike the sorts by number, which keep equal lines in order, the name sort turns them round:
// Same 2, Same 1 becomes Same 1, Same 2.
TEST(MultiDispForm, NameSortGivesEqualKeysInReverse) {
    TMultiDispWindow w({{"Same:h", 1, 1, 1}, {"Same:h", 2, 2, 2}, {"Alpha:h", 3, 3, 3}}, kMethods);
    w.Attach();
    EXPECT_EQ(w.Line(0, 1).Total, 2);  // by total: Alpha, Same 2, Same 1
    w.Form->SortButtons[0][0]->Click();
    EXPECT_EQ(w.Keys(0), (std::vector<std::string>{"Alpha:h", "Same:h", "Same:h"}));
    EXPECT_EQ(w.Line(0, 1).Total, 1);
    EXPECT_EQ(w.Line(0, 2).Total, 2);
}

// The result comes last in each name, after class and host, as in the group-by. It is taken out of
// the key, so "A:h:run1" has the key "A:h".
TEST(MultiDispForm, ResultPartsColourAndOrderTheLines) {
    TMultiDispWindow w({{"A:h:run1", 1, 1, 5}, {"B:h:run2", 1, 1, 5}, {"C:h:run1", 1, 1, 5}},
                       {{"A:m:h:run2", 1, 1, 1}, {"A:m:h:run1", 1, 1, 1}}, true);
    w.Attach();
    TSba_MultiDispForm& f = *w.Form;
    EXPECT_TRUE(f.HasResultPart);
    // The order here decides both ties and colours. The methods name run2 first, yet run1 stays
    // ahead.
    EXPECT_EQ(f.Results, (std::vector<std::string>{"run1", "run2"}));
    // Equal totals: the earlier result first, lines of one result in their order.
    EXPECT_EQ(w.Keys(0), (std::vector<std::string>{"A:h", "C:h", "B:h"}));
    // Both lines have the same key, so only the result name tells them apart. Their totals are
    // equal and run1 goes first, against the order of the rows.
    EXPECT_EQ(w.Keys(1), (std::vector<std::string>{"A:m:h", "A:m:h"}));
    EXPECT_EQ(w.Line(1, 0).ResultName, "run1");
    // Lines of the first result use the normal text colour; the second result takes the first
    // palette colour.
    EXPECT_EQ(w.Cell(0, 1, 2)->Font.Color, clWindowText);
    EXPECT_EQ(w.Cell(0, 2, 0)->Font.Color, GetPaletteColor(0));
    EXPECT_NE(w.Cell(0, 2, 0)->Hint.find("Result:   run2\n"), std::string::npos);
    EXPECT_EQ(f.Edit0Res->Text(), "run1");
    EXPECT_TRUE(f.Edit0Res->Visible());
    EXPECT_TRUE(f.LabelR0->Visible());
}

TEST(MultiDispForm, TheClassFilterShowsTheMethodsOfOneClass) {
    TMultiDispWindow w(kClasses, kMethods);
    w.Attach();
    TSba_MultiDispForm& f = *w.Form;
    f.ComboClass->Select(f.ComboClass->Items.IndexOf("Account:h1"));
    EXPECT_EQ(f.ClassFilter, "Account:h1");
    // Account has two methods, so 2 * 7 cells and the 80 filler cells remain, 94 in all.
    EXPECT_EQ(f.Rows[1].size(), 2u * 7 + 20 * 4);
    // put leads with a total of 8 against 2 for get; the total sort holds within the filter.
    EXPECT_EQ(w.Cell(1, 0, 0)->Caption(), " put:h1");
    EXPECT_EQ(f.SortButtons[1][0]->Caption(), "&EJB Method");
    // The bars scale to the shown lines: put's total 8 is the largest.
    EXPECT_EQ(w.Cell(1, 0, 5)->Width(), 80);
    // A double click on a class row shows its methods.
    f.ComboClass->Select(0);
    EXPECT_EQ(f.Rows[1].size(), 4u * 7 + 20 * 4);
    // The double click does what the combo box does and also switches to the method page.
    w.Cell(0, 0, 0)->DblClick();  // Bank
    EXPECT_EQ(f.ClassFilter, "Bank:h2");
    EXPECT_TRUE(f.RadioButton1->Checked());
    EXPECT_EQ(f.ActivePage(), 1);
}

TEST(MultiDispForm, LongNamesAreCutWithinTheNameColumn) {
    const std::string longName(120, 'x');
    TMultiDispWindow w({{longName + ":host", 1, 1, 1}}, kMethods);
    w.Attach();
    const std::string shown = w.Cell(0, 0, 0)->Caption;
    // Guards the next line, where a shorter text would make size() - 3 wrap round.
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    // The limit covers the whole caption, with its leading space and the dots.
    EXPECT_LE(ChartTextExtent(shown, ArialEight()).Width, w.Form->NameWidth - 1);
    // A short name stays whole.
    EXPECT_EQ(w.Form->CutName("ab"), " ab");
}

// The tables need two graphs with three series each and data that is ready. Each case breaks one
// of these, and the window must then show the message and hold no lines.
TEST(MultiDispForm, MissingSeriesGiveTheNoDataDisplay) {
    const struct {
        const char* Name;
        int Infos;
        int Series;
    } cases[] = {{"one info", 1, 3}, {"two series", 2, 2}, {"not ready", 2, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TMultiDispWindow w(kClasses, kMethods);
        // The fixture's Graphs still lists the graph removed here. This case keeps all three
        // series, so the loop below, which goes through that list, does not run.
        if (c.Infos < 2) w.Data->BaseGraphs.pop_back();
        if (c.Series < 3)
            for (auto* g : w.Graphs) g->GetSeriesInfo(0)->Series.Delete(2);
        if (std::string(c.Name) == "not ready") w.Data->NotReady = true;
        w.Attach();
        EXPECT_FALSE(w.Form->Built);
        EXPECT_TRUE(w.Form->NoDataLabel->Visible());
        EXPECT_EQ(w.Form->NoDataLabel->Caption(), "No data available for current settings");
        EXPECT_FALSE(w.Form->PageControl1->Visible());
        EXPECT_TRUE(w.Form->Lines(0).empty());
    }
}

TEST(MultiDispForm, ImagesHoldBothTables) {
    const struct {
        const char* Name;
        std::vector<TBreakdownRow> Classes, Methods;
        // One header row for each of the two tables, then the class and method lines. The headers
        // stay when there are no lines.
        int Rows;
    } cases[] = {
        {"lines", kClasses, kMethods, 2 + 3 + 4},
        {"no lines", {}, {}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TMultiDispWindow w(c.Classes, c.Methods);
        w.Attach();
        int nameWidth = 0;
        for (const auto& row : c.Methods) nameWidth = std::max(nameWidth, ChartTextExtent(row.Name, ArialEight()).Width);
        // The widest method name sets the name column, and three value columns of 176 follow.
        // Without lines the name part is 0 and the width is 530.
        const int width = nameWidth + 2 + 3 * 176;
        // Nine rows give 2 + 14 * 9 = 128 pixels, and the two headers alone give 30.
        const int height = 2 + 14 * c.Rows;
        const int selected = w.Form->Selected[0];
        // The size asked for, 10 by 10, has no effect: the image takes the size of the tables, as
        // it does for -1 below.
        const std::unique_ptr<TBitmap> bitmap = w.Form->GetGraphBitmap(nullptr, 10, 10);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->Width(), width);
        EXPECT_EQ(bitmap->Height(), height);
        EXPECT_EQ(bitmap->Pixels(width - 3, 7), 0x808080);  // the end of the last header cell
        // Making the image must leave the selection on screen as it was.
        EXPECT_EQ(w.Form->Selected[0], selected);
        const auto jpegImage = w.Form->GetGraphJpeg(-1, -1);
        auto* jpeg = dynamic_cast<TJpegImage*>(jpegImage.get());
        ASSERT_NE(jpeg, nullptr);
        // The encoded data is decoded again, so the size is checked in the file itself and not
        // just in the image object.
        const test::DecodedJpeg decodedJpeg = test::DecodeJpeg(jpeg->Data());
        EXPECT_TRUE(decodedJpeg.ok);
        EXPECT_EQ(decodedJpeg.width, width);
        EXPECT_EQ(decodedJpeg.height, height);
        const auto pngImage = w.Form->GetGraphPng(-1, -1);
        auto* png = dynamic_cast<TPngImage*>(pngImage.get());
        ASSERT_NE(png, nullptr);
        const test::DecodedPng decodedPng = test::DecodePng(png->Data());
        EXPECT_TRUE(decodedPng.ok);
        EXPECT_EQ(decodedPng.width, width);
        EXPECT_EQ(decodedPng.height, height);
    }
}

// Kind 6 is also the one the fixture gives its chart, and it leads the factory to this window.
TEST(MultiDispForm, TheFactoryMakesItForMultiDisplayCharts) {
    EXPECT_EQ(ChartWindowKindOf(6), TChartWindowKind::MultiDisplay);
    TMultiDispWindow w(kClasses, kMethods);
    TSba_ChartViewFactory factory;
    // The chart moves into the new window, so w.Chart is empty from here on and w must not be
    // attached.
    auto window = factory.CreateViewForChart(std::move(w.Chart));
    auto* form = dynamic_cast<TSba_MultiDispForm*>(window.get());
    ASSERT_NE(form, nullptr);
    // Attach was not called here; the factory hands the window over with its tables built.
    EXPECT_TRUE(form->Built);
    EXPECT_FALSE(form->SharesFirstBottomView());
    EXPECT_EQ(form->Caption(), "EJB");
}

}  // namespace
}  // namespace sba
