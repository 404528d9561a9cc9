/*
 * Writes charts in their text format and reads them back, through strings and through files. It
 * checks that nothing is lost, that a bad file raises EChartStoreError with name and line and
 * leaves the chart as it was, and that overlong texts and extreme numbers are brought within
 * bounds. FillRich makes the chart with awkward contents that several tests share, and Save turns
 * a chart into a string that can be compared, cut or edited before it is loaded. The format is a
 * version line, sections in brackets with Key=Value lines, and a closing [End].
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "Chart.h"
#include "ChartFixtures.h"
#include "ChartStore.h"
#include "TestSupport.h"
#include "TextCap.h"

namespace sba {
namespace {

// Every series kind, all four tools, awkward texts and doubles.
void FillRich(TChart& c) {
    for (TSeriesKind kind : test::kAllKinds)
        if (kind != TSeriesKind::Pie) test::AddSeriesOfKind(c, kind);
    auto* pie = c.AddSeries<TPieSeries>();
    pie->Active = false;
    pie->Add(1, "slice \"one\"");
    // The four tags are dealt out in turn, so series 3 gets -333, which the round trip test looks
    // for.
    const intptr_t tags[] = {0, 5, -1, -333};
    for (int i = 0; i < c.SeriesCount(); ++i) c.Series(i)->Tag = tags[i % 4];
    c.Series(0)->Title = "quote \" and 'single' ; = [x]";
    c.Series(1)->Title = "line\nbreak\r\nand tab\t";
    c.Series(2)->Title = "ÄÖ€";
    // The sum 0.1 + 0.2 is not the double 0.3 and reads back the same only if enough digits are
    // written. The label holds the semicolon that parts the fields of a point line and the
    // backslash that starts an escape. This point and the next must land at indexes 10 and 11,
    // where the round trip test reads them, so series 0 has to come with ten points.
    c.Series(0)->AddXY(0.1 + 0.2, 1e-300, "label;with\\semicolon");
    // The colour clNone makes this a null point, which IsNull(11) confirms after loading.
    c.Series(0)->AddXY(123456.789012345, -0.0, "", clNone);
    c.Title.Text = {"Title \"quoted\"", "second line ÄÖ€"};
    c.LeftAxis.Title.Caption = "Value\nper second";
    c.BottomAxis.DateTimeFormat = "hh:nn:ss";
    c.LeftAxis.Increment = 0.1 + 0.2;
    c.AddCustomAxis().OtherSide = true;
    c.Legend.Alignment = TLegendAlignment::laBottom;
    c.Legend.ColorWidth = 40;
    c.Legend.MaxNumRows = 5;
    c.Legend.Visible = false;
    c.MarginTop = 0;
    c.Title.Font.Height = -13;
    c.Title.Font.Style = fsBold;
    c.Chart3DPercent = 30;
    c.LeftAxis.LabelsMultiLine = true;
    c.LeftAxis.LabelsSize = 30;
    c.Cursor = crCross;
    c.Tag = -7;
    auto* line = c.AddTool<TColorLineTool>();
    line->Name = "XSelectLineColor";
    line->Pen.Color = 33023;
    line->Pen.Width = 3;
    line->Value = 123456.789012345;
    // This has to stay the second tool: the round trip test casts Tool(1) to TDrawLineTool.
    auto* draw = c.AddTool<TDrawLineTool>();
    draw->Lines.push_back({{1e-300, 0.1 + 0.2}, {5, 6}});
    draw->EnableDraw = false;
    auto* note = c.AddTool<TAnnotationTool>();
    note->Text = "Add your text here\n\"ÄÖ€\"";
    note->Shape.Color = clInfoBk;
    note->Shape.Left = 10;
    note->Shape.Top = 20;
    auto* cursor = c.AddTool<TCursorTool>();
    cursor->Tag = -333;
    cursor->FollowMouse = true;
    cursor->Pen.Color = ColorToRGB(clWindowText);
}

std::string Save(const TChart& c) {
    std::ostringstream out;
    SaveChartToStream(c, out);
    return out.str();
}

TEST(ChartStore, RoundTripEqualsTheOriginalAndItsAssignCopy) {
    test::TempDir dir;
    TChart original;
    FillRich(original);
    int zooms = 0;
    // Handlers are set on the chart and on one of its tools. Neither Assign nor loading takes them
    // along, and equality takes no notice of them, since the copies have none and still compare
    // equal.
    original.OnZoom = [&](TObject*) { ++zooms; };
    static_cast<TDrawLineTool*>(original.Tool(1))->OnNewLine = [](TDrawLineTool&) {};

    const std::string file = dir.file("Result0_Graph0.cfg");
    SaveChartToFile(original, file);
    TChart loaded;
    LoadChartFromFile(loaded, file);
    EXPECT_TRUE(loaded == original);

    TChart copy;
    copy.Assign(original);
    EXPECT_TRUE(copy == original);
    EXPECT_TRUE(copy == loaded);
    EXPECT_TRUE(static_cast<bool>(original.OnZoom));
    EXPECT_FALSE(static_cast<bool>(copy.OnZoom));
    EXPECT_FALSE(static_cast<bool>(loaded.OnZoom));
    EXPECT_TRUE(static_cast<bool>(static_cast<TDrawLineTool*>(original.Tool(1))->OnNewLine));
    EXPECT_FALSE(static_cast<bool>(static_cast<TDrawLineTool*>(copy.Tool(1))->OnNewLine));
    // Doubles are compared exactly: the text has to give back the same number, not a near one.
    EXPECT_EQ(loaded.Series(0)->XValues[10], 0.1 + 0.2);
    EXPECT_EQ(loaded.Series(0)->YValues[10], 1e-300);
    EXPECT_EQ(loaded.Series(0)->XValues[11], 123456.789012345);
    EXPECT_TRUE(loaded.Series(0)->IsNull(11));
    EXPECT_EQ(loaded.Series(3)->Tag, -333);
    EXPECT_EQ(loaded.Series(2)->Title, "ÄÖ€");
    // Equality sees a change.
    copy.Series(1)->YValues.Value[0] += 1e-9;
    EXPECT_FALSE(copy == original);
    // Saving the loaded chart gives the same bytes.
    EXPECT_EQ(Save(loaded), Save(original));
    // The model's parts point at their own chart.
    EXPECT_EQ(loaded.Series(0)->ParentChart(), &loaded);
    EXPECT_EQ(loaded.Tool(0)->ParentChart(), &loaded);
}

TEST(ChartStore, AssignOfOneAxisKeepsItsPlace) {
    TChart a, b;
    a.BottomAxis.SetMinMax(3, 9);
    a.BottomAxis.Title.Caption = "Elapsed";
    b.LeftAxis.Assign(a.BottomAxis);
    // The range and the title come from the bottom axis, but what makes this the left axis stays:
    // its direction and its id.
    EXPECT_FALSE(b.LeftAxis.Horizontal);
    EXPECT_EQ(b.LeftAxis.Maximum, 9);
    EXPECT_EQ(b.LeftAxis.Title.Caption, "Elapsed");
    EXPECT_EQ(b.AxisId(&b.LeftAxis), aidLeft);
}

// Loads the text into a rich chart and expects the typed error. The line is checked in Line() and
// in the message, but only if it is above 0. The chart is then compared with a copy taken
// beforehand, so a loader that filled the chart while still reading would fail here.
void ExpectUnchangedAfterError(const std::string& text, int line) {
    TChart c;
    FillRich(c);
    TChart before;
    before.Assign(c);
    std::istringstream in(text);
    try {
        // The name serves only for the error; the text itself comes from the stream.
        LoadChartFromStream(c, in, "bad.cfg");
        ADD_FAILURE() << "no error for:\n" << text;
    } catch (const EChartStoreError& e) {
        EXPECT_EQ(e.FileName(), "bad.cfg");
        EXPECT_NE(e.Message().find("bad.cfg"), std::string::npos) << e.Message();
        if (line > 0) {
            EXPECT_EQ(e.Line(), line) << e.Message();
            EXPECT_NE(e.Message().find("line " + std::to_string(line)), std::string::npos) << e.Message();
        }
    }
    EXPECT_TRUE(c == before);
}

TEST(ChartStore, BadFilesRaiseTheTypedErrorAndLeaveTheChart) {
    TChart good;
    FillRich(good);
    const std::string text = Save(good);
    // A point line removed from the first series section: its count no longer matches.
    std::string truncated = text.substr(0, text.find("[Series 1]")) + "[End]\n";
    // Finds the last point line and erases from the line break before it up to the one after it,
    // so exactly one line goes and its neighbours stay whole.
    const size_t p = truncated.rfind("\nP=");
    truncated.erase(p, truncated.find('\n', p + 1) - p);
    // The line of the [Series 0] heading: lines count from 1, so it is one more than the line
    // breaks before it. A wrong point count is reported at the heading, not at a point.
    const int seriesLine = [&] {
        int n = 1;
        for (size_t i = 0; i < truncated.find("[Series 0]"); ++i) n += truncated[i] == '\n';
        return n;
    }();
    ExpectUnchangedAfterError(truncated, seriesLine);
    // The line is where the error is reported. A faulty entry is reported at its own line, an
    // unknown kind at the heading of its section, and a missing [End] one past the last line:
    // three lines of text give 4. A point needs its third semicolon even without a label, so
    // P=1;2;3 is refused.
    struct Case {
        std::string text;
        int line;
    } cases[] = {
        {"", 1},
        {"TPF0\x0bTChart\n", 1},                                 // another product's binary store
        {"SbaChartCfg 2\n[Chart]\n[End]\n", 1},                  // newer major version
        {"SbaChartCfg x\n[End]\n", 1},
        {"SbaChartCfg 1\n[Chart]\nColor=12\n", 4},               // cut before the end marker
        {"SbaChartCfg 1\n[Chart]\nColor=red\n[End]\n", 3},       // not a number
        {"SbaChartCfg 1\n[Chart]\njust text\n[End]\n", 3},
        {"SbaChartCfg 1\nColor=1\n[End]\n", 2},
        {"SbaChartCfg 1\n[Series 0]\nKind=TNoSeries\n[End]\n", 2},
        {"SbaChartCfg 1\n[Series 0]\nKind=TLineSeries\nPoints=1\nP=1;2;3\n[End]\n", 5},
        {"SbaChartCfg 1\n[Series 0]\nKind=TLineSeries\nPoints=1\nP=1;x;3;\n[End]\n", 5},
        {"SbaChartCfg 1\n[Series 0]\nKind=TLineSeries\nTitle=bad\\q\n[End]\n", 4},
        // A time far outside any date, of a point and of a bar's end.
        {"SbaChartCfg 1\n[Series 0]\nKind=TLineSeries\nXValues.DateTime=1\nPoints=2\nP=40000.5;1;0;\n"
         "P=73333018518518518518;2.369;536870912;\n[End]\n", 7},
        {"SbaChartCfg 1\n[Series 0]\nKind=TLineSeries\nYValues.DateTime=1\nPoints=1\nP=1;-1e9;0;\n[End]\n", 6},
        {"SbaChartCfg 1\n[Series 0]\nKind=TGanttSeries\nXValues.DateTime=1\nPoints=1\nP=40000;1;0;;1e300\n[End]\n", 6},
        {"SbaChartCfg 1\n[Series 0]\nKind=TLineSeries\nXValues.DateTime=1\nPoints=1\nP=nan;1;0;\n[End]\n", 6},
        {"SbaChartCfg 1\n[Axis 7]\nVisible=1\n[End]\n", 2},
        {"SbaChartCfg 1\n[End]\nmore\n", 3},
    };
    for (const Case& k : cases) ExpectUnchangedAfterError(k.text, k.line);
    // The same numbers are points where the values are no times.
    TChart plain;
    std::istringstream in("SbaChartCfg 1\n[Series 0]\nKind=TLineSeries\nPoints=1\nP=73333018518518518518;-1e9;0;\n[End]\n");
    LoadChartFromStream(plain, in, "plain.cfg");
    ASSERT_EQ(plain.SeriesCount(), 1);
}

TEST(ChartStore, UnknownKeysIgnoredMissingKeysDefaulted) {
    TChart c;
    // A higher minor version such as 1.7 is accepted, while major version 2 is an error. The
    // unknown section [Mystery] and the unknown keys are passed over without disturbing the
    // entries around them.
    std::istringstream in(
        "SbaChartCfg 1.7\n[Chart]\nView3D=0\nSomethingNew=5\n[Mystery]\nA=1\n"
        "[Series 0]\nKind=TBarSeries\nTitle=b\nFuture=1\nPoints=2\nP=0;1;536870912;x\nP=1;2;255;\n[End]\n");
    LoadChartFromStream(c, in, "new.cfg");
    EXPECT_FALSE(c.View3D);
    // The text has no legend section, so the legend has to equal a newly made one.
    const TChartLegend defaults;
    EXPECT_TRUE(c.Legend == defaults);
    ASSERT_EQ(c.SeriesCount(), 1);
    EXPECT_EQ(c.Series(0)->Kind(), TSeriesKind::Bar);
    EXPECT_EQ(c.Series(0)->Labels[0], "x");
    // The third field of a point line is its colour, here that of P=1;2;255; in the text.
    EXPECT_EQ(c.Series(0)->Colors[1], 255u);
}

TEST(ChartStore, EveryTextOfATitleReadsBackAsItWasAndOlderFilesReadAsBefore) {
    // A title is a list of lines, so a break inside one entry must stay apart from the break
    // between two: one entry holding a line feed is not the same as two entries. Backslashes in
    // the text must not be mistaken for escapes, and empty lines at the start and the end must
    // survive.
    const std::vector<std::vector<std::string>> titles = {
        {"a\r\nb"},
        {"one\nline"},
        {"back\\slash", "C:\\new\\x0A"},
        {"\\n", "\\x0A", "\\\\n"},
        {"two", "lines"},
        {"", "after an empty line", ""},
        {"tab\tand ; semicolon"},
    };
    for (const auto& lines : titles) {
        TChart c;
        c.Title.Text = lines;
        c.SubTitle.Text = lines;
        TChart loaded;
        std::istringstream in(Save(c));
        // False means that no text had to be shortened.
        EXPECT_FALSE(LoadChartFromStream(loaded, in, "t.cfg"));
        EXPECT_EQ(loaded.Title.Text, lines) << Save(c);
        EXPECT_EQ(loaded.SubTitle.Text, lines);
    }
    // Files written before: every "\n" parts two lines.
    const struct {
        const char* value;
        std::vector<std::string> lines;
    } older[] = {
        {"a\\nb", {"a", "b"}},
        {"a\\r\\nb", {"a\r", "b"}},
        {"a\\\\nb", {"a\\nb"}},
        {"", {}},
    };
    for (const auto& o : older) {
        TChart c;
        std::istringstream in(std::string("SbaChartCfg 1\n[Title]\nText=") + o.value + "\n[End]\n");
        LoadChartFromStream(c, in, "old.cfg");
        EXPECT_EQ(c.Title.Text, o.lines) << o.value;
    }
}

TEST(ChartStore, TextsLongerThanAChartNeedsAreCutBetweenCharacters) {
    std::string accents;
    for (int i = 0; i < 5000; ++i) accents += "\xC3\xA9";  // two bytes each
    std::string manyLines = "SbaChartCfg 1\n[Title]\nText=";
    // Ten thousand lines of one letter: 20000 characters once the breaks are counted.
    for (int i = 0; i < 10000; ++i) manyLines += "x\\n";
    manyLines += "\n[End]\n";
    TChart c;
    c.Title.Text = {accents};
    auto* line = c.AddSeries<TLineSeries>();
    line->Title = std::string(1 << 20, 's');
    line->AddXY(1, 2, std::string(5000, 'l'));
    c.LeftAxis.Title.Caption = accents;
    TChart loaded;
    std::istringstream in(Save(c));
    // True reports that something was cut. The cutting shown here happens on loading, for Save has
    // written texts long enough to need it.
    EXPECT_TRUE(LoadChartFromStream(loaded, in, "long.cfg"));
    ASSERT_EQ(loaded.Title.Text.size(), 1u);
    // The limit counts characters, not bytes. Each of these takes two bytes, so the text kept is
    // twice the limit in bytes; a cut at the limit in bytes would keep only half of the characters
    // allowed.
    EXPECT_EQ(loaded.Title.Text[0], accents.substr(0, 2 * kMaxChartTextChars));
    EXPECT_EQ(loaded.LeftAxis.Title.Caption, accents.substr(0, 2 * kMaxChartTextChars));
    EXPECT_EQ(loaded.Series(0)->Title.size(), kMaxChartTextChars);
    EXPECT_EQ(loaded.Series(0)->Labels[0].size(), kMaxChartTextChars);

    std::istringstream lines(manyLines);
    EXPECT_TRUE(LoadChartFromStream(loaded, lines, "lines.cfg"));
    size_t characters = 0;
    // Each line counts one more for its break, so the limit holds for the title as a whole and not
    // for each line.
    for (const std::string& l : loaded.Title.Text) characters += l.size() + 1;
    EXPECT_LE(characters, kMaxChartTextChars);
    // More than 1000 lines of two characters each are over 2000 characters, so this needs a limit
    // above that. It also shows that a long title is shortened and not dropped.
    EXPECT_GT(loaded.Title.Text.size(), 1000u);
}

// Every number of a rich chart's file set to values at the ends of its type: the chart loads, lays
// out and draws without an overflow (the sanitizer build checks the arithmetic).
TEST(ChartStore, NumbersAtTheEndsOfTheirRangeGiveAChartThatDraws) {
    TChart rich;
    FillRich(rich);
    const std::string text = Save(rich);
    // Keys whose values are doubles, known by the last part of the name. Their saved value may
    // look like an integer, so the value alone does not tell them apart.
    const std::set<std::string> doubles = {"Minimum", "Maximum",  "Increment", "StartPosition", "EndPosition",
                                           "PositionPercent", "Value", "XValue", "YValue", "X0", "Y0", "X1", "Y1"};
    const auto colour = [](const std::string& key) { return key.size() >= 5 && key.substr(key.size() - 5) == "Color"; };
    // Colours are a group of their own because their range differs: 4294967295 goes only into
    // colours, and the two negative numbers go into integers that are not colours.
    enum TKeys { Integers, IntegersButColours, Colours, Doubles };
    const struct {
        const char* value;
        TKeys keys;
    } extremes[] = {
        {"2147483647", Integers},     {"32768", Integers},   {"-2147483648", IntegersButColours},
        {"-32769", IntegersButColours}, {"4294967295", Colours}, {"1e308", Doubles},
        {"-1e308", Doubles},          {"inf", Doubles},      {"nan", Doubles},
    };
    for (const auto& x : extremes) {
        std::istringstream lines(text);
        std::string changed, line;
        while (std::getline(lines, line)) {
            const size_t eq = line.find('=');
            const std::string key = eq == std::string::npos ? "" : line.substr(0, eq);
            const std::string value = eq == std::string::npos ? "" : line.substr(eq + 1);
            // Only digits and minus signs count as an integer. A double saved without a fraction
            // passes as well and then gets the integer extremes too.
            const bool integer = !value.empty() && value.find_first_not_of("-0123456789") == std::string::npos;
            // Points, lines and their counts stay as they are. A changed count would no longer
            // match the lines that follow, and the load would end in an error before anything is
            // drawn.
            const bool structure = key == "P" || key == "L" || key == "Points" || key == "Lines" || key == "CustomAxes";
            // Keeps what follows the last dot, or the whole key if there is none: XValues.DateTime
            // gives DateTime.
            const std::string name = key.substr(key.rfind('.') == std::string::npos ? 0 : key.rfind('.') + 1);
            const bool takes = !structure && (x.keys == Integers             ? integer
                                              : x.keys == IntegersButColours ? integer && !colour(key)
                                              : x.keys == Colours            ? colour(key)
                                                                             : doubles.count(name) > 0);
            // Lines that do not take the extreme value, headings among them, are copied as they
            // are, so the file keeps its structure.
            changed += (takes ? key + "=" + x.value : line) + "\n";
        }
        TChart c;
        std::istringstream in(changed);
        LoadChartFromStream(c, in, "extreme.cfg");
        // The load succeeds but brings wild numbers into a usable range: at most 100 for the
        // margin, and no less than -1000 for the font height.
        EXPECT_LE(c.MarginLeft, 100) << x.value;
        EXPECT_GE(c.Title.Font.Height, -1000) << x.value;
        for (const auto& [w, h] : {std::pair{640, 480}, std::pair{1, 1}}) {
            TBitmap bitmap;
            c.Draw(bitmap, w, h);
            EXPECT_EQ(bitmap.Width(), w) << x.value;
        }
    }
}

TEST(ChartStore, FileErrorsNameTheFile) {
    test::TempDir dir;
    TChart c;
    EXPECT_THROW(LoadChartFromFile(c, dir.file("missing.cfg")), EChartStoreError);
    EXPECT_THROW(SaveChartToFile(c, dir.file("no/such/folder/x.cfg")), EChartStoreError);
    const std::string fifo = dir.file("pipe.cfg");
    // Opening a pipe for reading normally waits until someone writes to it, and nobody does here,
    // so a load that simply opened the path would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(LoadChartFromFile(c, fifo), EChartStoreError);  // refused, not read forever
    EXPECT_THROW(SaveChartToFile(c, fifo), EChartStoreError);
    // A save over an existing file replaces it whole and leaves no work file.
    const std::string file = dir.file("g.cfg");
    TChart one;
    one.Title.Text = {"one"};
    SaveChartToFile(one, file);
    // Saves a different chart over the first one. If any of the earlier content were left in the
    // file, the chart read back would not equal c.
    SaveChartToFile(c, file);
    TChart back;
    LoadChartFromFile(back, file);
    EXPECT_TRUE(back == c);
    // The suffix has to be the one the save uses for its work file; with another name this check
    // would pass without testing anything.
    EXPECT_FALSE(std::filesystem::exists(file + ".saving~"));
    try {
        LoadChartFromFile(c, dir.str());  // a folder
        ADD_FAILURE();
    } catch (const EChartStoreError& e) {
        // The error names the path just as it was passed in, for a folder too.
        EXPECT_EQ(e.FileName(), dir.str());
    }
}

}  // namespace
}  // namespace sba
