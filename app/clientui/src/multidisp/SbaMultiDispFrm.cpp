/*
 * Shows two tables, classes and methods, each with average time, call count and total time drawn
 * as bars made of labels. Rebuild runs the chart's overlay, BuildLines turns its series into line
 * objects, SortLines orders them, and DrawPage creates seven labels per visible line. A label's
 * Tag encodes page, cell, row and line index, and the mouse, keyboard and image code finds its
 * line through it. Line indexes change with each sort, so a sort has to be followed by DrawPage.
 * Selection, sort column and row labels are kept per page in two-element arrays, with 0 for
 * classes and 1 for methods.
 */
#include "SbaMultiDispFrm.h"

#include <algorithm>

#include "ChartText.h"
#include "ChildControls.h"
#include "ColorTable.h"
#include "EjbSourcePath.h"
#include "FileSystem.h"
#include "IniFiles.h"
#include "ImageEncoding.h"
#include "MainWindowServices.h"
#include "PathNames.h"
#include "Rounding.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaChartTemplate.h"
#include "SbaMultiDispData.h"
#include "SbaOS.h"
#include "SbaOverlayData.h"
#include "SbaSeries.h"
#include "SbaSeriesInfo.h"
#include "SbaSettings.h"
#include "SbaSingleChartData.h"
#include "Canvas.h"
#include "Screen.h"
#include "SortStats.h"
#include "TextUtils.h"
#include "TraceLogger.h"

namespace sba {

namespace {

constexpr int kRowPitch = 14;
constexpr int kCellHeight = 13;
constexpr int kBarArea = 80;
constexpr int kFillerRows = 20;
// Name, then a bar and a value for each of the three measures: 1 + 3 * 2 = 7. DrawPage has to
// place exactly this many labels per line, since row lookup steps through the label list by this
// number.
constexpr int kCellsPerRow = 7;
constexpr int kPageTag = 1000000000;
constexpr int kCellTag = 100000000;
constexpr int kRowTag = 10000;
constexpr TColor kHeaderColour = 0x808080;
constexpr char kMultiDispSection[] = "MultiDisp";
constexpr char kEllipsis[] = "...";

TFont NameFont() {
    TFont font;
    font.Name = "Arial";
    font.Size = 8;
    return font;
}

int NameTextWidth(const std::string& text, const TFont& font) { return ChartTextExtent(text, font).Width; }

// Removes the last UTF-8 character of Text.
void DropLastCharacter(std::string& text) {
    if (text.empty()) return;
    size_t end = text.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.erase(end);
}

TColor ScaledColour(TColor colour, double factor) {
    int32_t c = static_cast<int32_t>(colour);
    ScaleColor(c, factor);
    return static_cast<TColor>(c);
}

TLabel* NewCell(TComponent* owner, TWinControl* parent, int left, int top, int width, TColor colour) {
    auto* cell = Create<TLabel>(owner);
    cell->AutoSize = false;
    cell->Transparent = false;
    // A bar can round down to width 0 and a value cell can come out negative in a narrow column;
    // the width is held at 0 so the label still exists and the row keeps its seven cells.
    cell->SetBounds(left, top, std::max(width, 0), kCellHeight);
    cell->Color = colour;
    cell->Font = NameFont();
    cell->SetParent(parent);
    return cell;
}

// The two time captions end in a space because the time unit is appended to them; any column other
// than 1 and 2 gets the total caption.
const char* ColumnCaption(int column) {
    switch (column) {
    case 1: return "Average Response Time ";
    case 2: return "Call Count";
    default: return "Total Response Time ";
    }
}

}  // namespace

// Supplies the words for captions and hints. A type that is neither "EJB" nor "DotNet" is treated
// as COM+, and the source buttons are offered for EJB alone.
TMultiDispKind MultiDispKindOf(const std::string& type) {
    if (type == "EJB") return {"EJB", "Class", "Classes", "Method", "Methods", true};
    if (type == "DotNet") return {".Net", "Class", "Classes", "Method", "Methods", false};
    return {"COM+", "Interface", "Interfaces", "Method", "Methods", false};
}

// ---- Construction

TSba_MultiDispForm::TSba_MultiDispForm(TComponent* owner) : TSba_TabChartView(owner) {
    Name = "Sba_MultiDispForm";
    Caption = "EJB Breakdown";
    BorderStyle = TFormBorderStyle::bsNone;
    // Lets the form see the arrow keys before the focused control does, which FormKeyUp needs to
    // move the selection.
    KeyPreview = true;
    SetBounds(0, 0, 900, 600);
    // All controls have to exist before the lines below, and above all before SetDisplayKind,
    // which writes captions on both pages without null checks.
    CreateComponents();
    Panel5->Left = 2;
    LabelHint->Caption = "";
    LabelHint->SetParent(this);
    // Slot 0 is a filler, so that the index equals the measure's column: 1 average, 2 count, 3
    // total.
    BarColours[0] = {clNone, ScaledColour(0xFF0000, 1.0), ScaledColour(0xFF0000, 0.6), ScaledColour(0xFF0000, 0.2)};
    BarColours[1] = {clNone, ScaledColour(0x008000, 1.4), ScaledColour(0x008000, 1.0), ScaledColour(0x008000, 0.6)};
    NoDataLabel = CreateChild<TLabel>(this, ScrollBox1, "NoDataLabel", 0, 0, 0, 0);
    NoDataLabel->Caption = "No data available for current settings";
    NoDataLabel->AdjustSize();
    NoDataLabel->Visible = false;
    SetDisplayKind("EJB");
}

TSba_MultiDispForm::~TSba_MultiDispForm() = default;

void TSba_MultiDispForm::CreateComponents() {
    ImageUp = CreateChild<TImage>(this, this, "ImageUp", 0, 0, 16, 16);
    ImageUp->Visible = false;
    ImageDown = CreateChild<TImage>(this, this, "ImageDown", 0, 0, 16, 16);
    ImageDown->Visible = false;
    ScrollBox1 = CreateChild<TScrollBox>(this, this, "ScrollBox1", 0, 0, Width, Height);
    ScrollBox1->Align = alClient;
    PageControl1 = CreateChild<TPageControl>(this, ScrollBox1, "PageControl1", 0, 0, 880, 560);
    ClassesTab = CreateChild<TTabSheet>(this, PageControl1, "ClassesTab", 0, 0, 880, 540);
    ClassesTab->SetPageControl(PageControl1);
    MethodsTab = CreateChild<TTabSheet>(this, PageControl1, "MethodsTab", 0, 0, 880, 540);
    MethodsTab->SetPageControl(PageControl1);
    PageControl1->OnChange = [this](TObject* s) { PageControl1Change(s); };
    CreatePage(0, ClassesTab);
    CreatePage(1, MethodsTab);

    Panel5 = CreateChild<TPanel>(this, ScrollBox1, "Panel5", 2, 0, 400, 20);
    RadioButton0 = CreateChild<TRadioButton>(this, Panel5, "RadioButton0", 0, 2, 150, 17);
    RadioButton0->Checked = true;
    RadioButton0->OnClick = [this](TObject* s) { RadioButton0Click(s); };
    RadioButton1 = CreateChild<TRadioButton>(this, Panel5, "RadioButton1", 160, 2, 150, 17);
    RadioButton1->OnClick = [this](TObject* s) { RadioButton1Click(s); };
    LabelHint = CreateChild<TLabel>(this, Panel5, "LabelHint", 0, 0, 0, 0);
    LabelHint->Color = clInfoBk;
    LabelHint->Transparent = false;
    LabelHint->Visible = false;

    TimerHint = Create<TTimer>(this);
    TimerHint->Name = "TimerHint";
    // The mouse has to rest for this many milliseconds before the hint appears, as each move
    // restarts the timer.
    TimerHint->Interval = 1500;
    TimerHint->Enabled = false;
    TimerHint->OnTimer = [this](TObject* s) { TimerHintTimer(s); };
    OpenDialog1 = Create<TOpenDialog>(this);
    OpenDialog1->Name = "OpenDialog1";
    OpenDialog1->DefaultExt = "java";
    OpenDialog1->Filter =
        "Java source files (*.java)|*.java|Java decompiled class files (*.jad)|*.jad|All files(*.*)|*.*";

    OnResize = [this](TObject* s) { FormResize(s); };
    OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { FormMouseMove(s, sh, x, y); };
    // The handler is bound to key down, so holding an arrow key can move the selection repeatedly.
    OnKeyDown = [this](TObject* s, uint16_t& key, TShiftState sh) { FormKeyUp(s, key, sh); };
}

// Builds one of the two pages with the same structure: title, four sort buttons, row box and
// information box. The page number picks the array slot and is part of the control names, so that
// the rest of the form can treat both pages through one index.
void TSba_MultiDispForm::CreatePage(int page, TTabSheet* sheet) {
    const std::string p = std::to_string(page);
    TPanel* header = CreateChild<TPanel>(this, sheet, ("HeaderPanel" + p).c_str(), 0, 0, 860, 520);
    header->BevelOuter = bvNone;
    HeaderPanel[static_cast<size_t>(page)] = header;
    TLabel* title = CreateChild<TLabel>(this, header, ("LabelTitle" + p).c_str(), 8, 4, 400, 16);
    (page == 0 ? LabelTitle0 : LabelTitle1) = title;
    for (int c = 0; c < 4; ++c) {
        // Numbered through over both pages: page 1, column 2 is BitBtn6.
        const std::string name = "BitBtn" + std::to_string(page * 4 + c);
        TBitBtn* b = CreateChild<TBitBtn>(this, header, name.c_str(), 0, 48, 100, 20);
        // SortBy reads the column to sort by from this Tag.
        b->Tag = c;
        b->Caption = c == 0 ? std::string() : ColumnCaption(c);
        b->OnClick = [this, page](TObject* s) { page == 0 ? ClassesSort(s) : MethodsSort(s); };
        SortButtons[static_cast<size_t>(page)][static_cast<size_t>(c)] = b;
    }
    TScrollBox* rows = CreateChild<TScrollBox>(this, header, (page == 0 ? "ScrollBoxClasses" : "ScrollBoxMethods"), 0,
                                               70, 860, 300);
    rows->Color = clWindow;
    (page == 0 ? ScrollBoxClasses : ScrollBoxMethods) = rows;
    RowBox[static_cast<size_t>(page)] = rows;
    TGroupBox* info = CreateChild<TGroupBox>(this, header, ("GroupBoxInfo" + p).c_str(), 0, 376, 860, 120);
    (page == 0 ? GroupBoxInfo0 : GroupBoxInfo1) = info;
    InfoBox[static_cast<size_t>(page)] = info;

    const auto edit = [this, info](const char* name, int top) {
        TEdit* e = CreateChild<TEdit>(this, info, name, 90, top, 400, 21);
        e->ReadOnly = true;
        return e;
    };
    // Appends each caption to InfoCaptions in call order, and other code finds captions by
    // position. The order is class, host, average, count, total on page 0, with the method between
    // class and host on page 1. The result label is created directly instead, so it does not shift
    // these positions.
    const auto caption = [this, info, page](const std::string& name, int left, int top) {
        TLabel* l = CreateChild<TLabel>(this, info, name.c_str(), left, top, 80, 13);
        InfoCaptions[static_cast<size_t>(page)].push_back(l);
        return l;
    };
    const auto value = [this, info](const char* name, int left, int top) {
        return CreateChild<TLabel>(this, info, name, left, top, 80, 13);
    };
    if (page == 0) {
        caption("LabelC0", 8, 18);
        Edit0Class = edit("Edit0Class", 16);
        caption("LabelH0", 8, 42);
        Edit0Host = edit("Edit0Host", 40);
        LabelR0 = CreateChild<TLabel>(this, info, "LabelR0", 8, 66, 80, 13);
        LabelR0->Caption = "Result:";
        Edit0Res = edit("Edit0Res", 64);
        caption("LabelA0", 500, 18);
        Label0Avg = value("Label0Avg", 700, 18);
        caption("LabelN0", 500, 42);
        Label0Calls = value("Label0Calls", 700, 42);
        caption("LabelT0", 500, 66);
        Label0Total = value("Label0Total", 700, 66);
        BtnSrc0 = CreateChild<TButton>(this, info, "BtnSrc0", 700, 90, 100, 23);
        BtnSrc0->Caption = "View &Source...";
        BtnSrc0->OnClick = [this](TObject* s) { BtnSrcClick(s); };
    } else {
        caption("LabelC1", 8, 18);
        Edit1Class = edit("Edit1Class", 16);
        caption("LabelM1", 8, 42);
        Edit1Method = edit("Edit1Method", 40);
        caption("LabelH1", 8, 66);
        Edit1Host = edit("Edit1Host", 64);
        LabelR1 = CreateChild<TLabel>(this, info, "LabelR1", 8, 90, 80, 13);
        LabelR1->Caption = "Result:";
        Edit1Res = edit("Edit1Res", 88);
        caption("LabelA1", 500, 18);
        Label1Avg = value("Label1Avg", 700, 18);
        caption("LabelN1", 500, 42);
        Label1Calls = value("Label1Calls", 700, 42);
        caption("LabelT1", 500, 66);
        Label1Total = value("Label1Total", 700, 66);
        BtnSrc1 = CreateChild<TButton>(this, info, "BtnSrc1", 700, 90, 100, 23);
        BtnSrc1->Caption = "View &Source...";
        BtnSrc1->OnClick = [this](TObject* s) { BtnSrcClick(s); };
        LabelForCombo = CreateChild<TLabel>(this, header, "LabelForCombo", 420, 26, 100, 13);
        ComboClass = CreateChild<TComboBox>(this, header, "ComboClass", 525, 22, 300, 21);
        ComboClass->Style = csDropDownList;
        ComboClass->SetSorted(true);
        ComboClass->OnSelect = [this](TObject* s) { ComboClassSelect(s); };
    }
    // The captions that name the host and the values are the same for every kind.
    std::vector<TLabel*>& captions = InfoCaptions[static_cast<size_t>(page)];
    // Position of the host caption; the three value captions follow it. Page 1 is one further on
    // because of the method caption.
    const size_t host = page == 0 ? 1 : 2;
    captions[host]->Caption = "Host:";
    captions[host + 1]->Caption = "Average Response Time ";
    captions[host + 2]->Caption = "Call Count:";
    captions[host + 3]->Caption = "Total Response Time ";
}

// Answers null without a chart, and callers test for that before using it.
TSba_ChartData* TSba_MultiDispForm::Data() {
    TSba_Chart* chart = GetChart();
    return chart ? chart->GetChartData() : nullptr;
}

// Holds the chart, takes over its time unit and puts the unit into the headings and captions of
// both pages before the base class attaches the chart. A null chart changes nothing and answers 2.
uint8_t TSba_MultiDispForm::AttachChart(TSba_Document* chart) {
    if (!chart) return 2;
    HoldChart(chart);
    // Data of another type leaves TimeUnit as it was.
    if (auto* data = dynamic_cast<TSba_MultiDispData*>(Data())) TimeUnit = data->DispTimeScale;
    for (int page = 0; page < 2; ++page) {
        SortButtons[static_cast<size_t>(page)][1]->Caption = std::string(ColumnCaption(1)) + TimeUnit;
        SortButtons[static_cast<size_t>(page)][3]->Caption = std::string(ColumnCaption(3)) + TimeUnit;
        std::vector<TLabel*>& captions = InfoCaptions[static_cast<size_t>(page)];
        const size_t host = page == 0 ? 1 : 2;
        captions[host + 1]->Caption = std::string(ColumnCaption(1)) + TimeUnit + ":";
        captions[host + 3]->Caption = std::string(ColumnCaption(3)) + TimeUnit + ":";
    }
    return TSba_TabChartView::AttachChart(chart);
}

// ---- Rebuild

void TSba_MultiDispForm::ClearLines() {
    // The labels go before the lines, since their tags are indexes into the line lists.
    FreeRows(0);
    FreeRows(1);
    ClassLines.clear();
    MethodLines.clear();
}

// Starts from nothing: both pages are hidden and emptied, sorting goes back to total time and the
// class filter to all classes. Then the overlay is recalculated with its default options and the
// lines are built from its series. Built ends false when there is no data, when the data is not
// ready or when BuildLines refuses the series, and the no-data label is shown then.
uint8_t TSba_MultiDispForm::Rebuild() {
    Built = true;
    PageControl1->Visible = false;
    Panel5->Visible = false;
    NoDataLabel->Visible = false;
    ClearLines();
    for (int page = 0; page < 2; ++page) {
        SortColumn[static_cast<size_t>(page)] = 3;
        Selected[static_cast<size_t>(page)] = -1;
        ShowInfo(page, -1);
    }
    PageControl1->SetActivePageIndex(0);
    // Has to agree with the combo box, in which BuildLines selects the all-classes entry again.
    ClassFilter = kAllClasses;

    TSba_ChartData* data = Data();
    if (!data || data->NotReady) Built = false;
    if (Built) {
        // Correlation state from an earlier display is dropped before the overlay is calculated,
        // and the data is then marked as modified.
        data->CorrelationMatrix.clear();
        data->SetSmartCorrelation(false);
        data->SetViewState(-1);
        GetChart()->RemoveCorrelationColumns();
        data->SetModified(true);
        TSba_SeriesInfoArray infos;
        if (auto* overlay = dynamic_cast<TSba_OverlayData*>(data)) {
            TDisplayOptions defaults;
            overlay->GetDefaultDisplayOptions(defaults);
            try {
                overlay->BuildOverlay(defaults, infos);
            } catch (const ESba_NoDataException&) {
                // No data is an expected outcome here: the empty list skips the drawing below
                // instead of letting the exception out of Rebuild.
                infos.clear();
            }
        }
        if (!infos.empty()) {
            // Comes before the drawing, because the row hints are composed with the words of Kind.
            SetDisplayKind(ReadDisplayKind());
            if (BuildLines()) {
                Redraw();
                PageControl1->Visible = true;
                Panel5->Visible = true;
            } else {
                Built = false;
            }
        }
    }
    if (!Built) ShowNoData();
    return 0;
}

void TSba_MultiDispForm::ShowNoData() {
    // Centred across the scroll box; a box narrower than the label puts it at 0 instead of a
    // negative position.
    NoDataLabel->Left = std::max(0, (ScrollBox1->Width - NoDataLabel->Width) / 2);
    NoDataLabel->Top = ScrollBox1->Height / 2;
    NoDataLabel->Visible = true;
}

// Looks up the display type in the definition file of the chart's template. An empty name, a name
// that is not a plain file name, a missing file and a missing entry all give "EJB".
std::string TSba_MultiDispForm::ReadDisplayKind() {
    std::string name;
    GetTemplateName(name);
    if (name.empty()) return "EJB";
    const std::string file = GetDataPath() + name + ".def";
    // Checked before the disk is touched, so a name with path parts cannot lead out of the data
    // folder; the composed path serves just the log message in that case.
    if (!IsPlainFileName(name)) {
        LogTraceError("Missing graph definition file " + file);
        return "EJB";
    }
    if (!FileExists(file)) return "EJB";
    const TIniFile ini(file);
    return ini.ReadString(kMultiDispSection, "Type", "EJB");
}

void TSba_MultiDispForm::SetDisplayKind(const std::string& type) {
    Kind = MultiDispKindOf(type);
    BtnSrc0->Visible = Kind.SourceButtons;
    BtnSrc1->Visible = Kind.SourceButtons;
    const auto withAccelerator = [](std::string text) {
        // The accelerator goes before the third character: "EJB Class" becomes "EJ&B Class". A
        // text shorter than two characters gets it at its end.
        text.insert(std::min<size_t>(2, text.size()), "&");
        return text;
    };
    ClassesTab->Caption = Kind.Prefix + " " + Kind.Level1Plural;
    RadioButton0->Caption = ClassesTab->Caption;
    LabelTitle0->Caption = Kind.Prefix + " " + Kind.Level1Plural + " - " + "Performance Summary";
    SortButtons[0][0]->Caption = withAccelerator(Kind.Prefix + " " + Kind.Level1);
    MethodsTab->Caption = Kind.Prefix + " " + Kind.Level2Plural;
    RadioButton1->Caption = MethodsTab->Caption;
    LabelTitle1->Caption = Kind.Prefix + " " + Kind.Level2Plural + " - " + "Performance Summary";
    SortButtons[1][0]->Caption = withAccelerator(Kind.Prefix + " " + Kind.Level2);
    LabelForCombo->Caption = Kind.Level1 + " " + "and" + " " + "Host";
    // The label is measured by its new text first, as the combo box starts 5 pixels to its right
    // and stretches to the right edge of the last sort button.
    LabelForCombo->Width = NameTextWidth(LabelForCombo->Caption, LabelForCombo->Font);
    ComboClass->Left = LabelForCombo->Left + LabelForCombo->Width + 5;
    ComboClass->Width = std::max(0, SortButtons[1][3]->Left + SortButtons[1][3]->Width - ComboClass->Left);
    InfoCaptions[0][0]->Caption = Kind.Level1 + ":";
    InfoCaptions[1][0]->Caption = Kind.Level1 + ":";
    InfoCaptions[1][1]->Caption = Kind.Level2 + ":";
    GroupBoxInfo0->Caption = " " + Kind.Level1 + " " + "Information" + " ";
    GroupBoxInfo1->Caption = " " + Kind.Level2 + " " + "Information" + " ";
}

// ---- Lines

int32_t TSba_MultiDispForm::ResultIndex(const std::string& resultName) const {
    const auto it = std::find(Results.begin(), Results.end(), resultName);
    return it == Results.end() ? -1 : static_cast<int32_t>(it - Results.begin());
}

// Turns the first two series groups into class and method lines. Both groups need at least three
// series, in the order average, count, total; otherwise the lists stay empty and the answer is
// false. Points are matched by position, and the label of the average series supplies the name
// that is split into host, class and method.
bool TSba_MultiDispForm::BuildLines() {
    ComboClass->Clear();
    ComboClass->Items.Add(kAllClasses);
    ComboClass->SetItemIndex(0);
    Results.clear();
    ClassLines.clear();
    MethodLines.clear();
    TSba_ChartData* data = Data();
    if (!data) return false;
    const TSba_SeriesInfoArray& infos = data->GetSeriesInfos();
    if (infos.size() < 2 || !infos[0] || !infos[1] || infos[0]->SeriesCount() < 3 || infos[1]->SeriesCount() < 3)
        return false;

    // Gives the graph that knows how to split names, or null when the graph is absent or of
    // another type.
    const auto splitter = [data](int32_t graph) {
        return data->GetGraphCount() > graph ? dynamic_cast<TSba_SingleChartData*>(data->GetGraph(graph)) : nullptr;
    };
    const auto valuesOf = [](TSba_SingleChartData* graph, const std::string& name) {
        std::vector<std::string> values;
        TStringList pairs;
        if (graph) {
            graph->SplitMeasurementName(name, pairs, true, false);
            for (int i = 0; i < pairs.Count(); ++i) values.push_back(pairs.ValueFromIndex(i));
        } else {
            // Without a splitting graph the whole name becomes the first and sole part, and the
            // parts missing after it read as empty text.
            values.push_back(name);
        }
        return values;
    };
    const auto noteResult = [this](const std::string& result) {
        if (!result.empty() && ResultIndex(result) < 0) Results.push_back(result);
    };

    TSba_SingleChartData* classGraph = splitter(0);
    const TSba_SeriesInfo& classes = *infos[0];
    TSba_Series* avg = classes.GetSeries(0);
    TSba_Series* calls = classes.GetSeries(1);
    TSba_Series* total = classes.GetSeries(2);
    for (int32_t i = 0; i < avg->Count(); ++i) {
        const std::string name = i < avg->Labels.Count() ? avg->Labels[i] : std::string();
        const std::vector<std::string> parts = valuesOf(classGraph, name);
        // Decided once, from the first class name, and then used for all class and method lines:
        // three parts mean result, host, class, otherwise the parts are host, class. Method names
        // carry one part more in both cases.
        if (i == 0) HasResultPart = parts.size() == 3;
        std::string result, host, className;
        const auto part = [&parts](size_t k) { return k < parts.size() ? parts[k] : std::string(); };
        if (HasResultPart) {
            result = part(0), host = part(1), className = part(2);
        } else {
            host = part(0), className = part(1);
        }
        noteResult(result);
        // A count or total series shorter than the average series is filled up with 0 instead of
        // being read past its end.
        const double count = i < calls->Count() ? calls->YValues()[i] : 0;
        const double sum = i < total->Count() ? total->YValues()[i] : 0;
        ClassLines.push_back(std::make_unique<TEjbClassLine>(className + ":" + host, result, sum,
                                                             static_cast<int32_t>(RoundHalfEven(count)),
                                                             avg->YValues()[i], className, host));
        // Must be the same text as the one DrawPage composes from class and host for its filter,
        // and the one ClassLabelDoubleClick searches for.
        ComboClass->Items.Add(className + ":" + host);
    }
    // Runs after the loop, as the sort keys use the result numbers collected there.
    SortLines(0, SortColumn[0]);

    TSba_SingleChartData* methodGraph = splitter(1);
    const TSba_SeriesInfo& methods = *infos[1];
    avg = methods.GetSeries(0);
    calls = methods.GetSeries(1);
    total = methods.GetSeries(2);
    for (int32_t i = 0; i < avg->Count(); ++i) {
        const std::string name = i < avg->Labels.Count() ? avg->Labels[i] : std::string();
        const std::vector<std::string> parts = valuesOf(methodGraph, name);
        const auto part = [&parts](size_t k) { return k < parts.size() ? parts[k] : std::string(); };
        std::string result, host, method, className;
        if (HasResultPart) {
            result = part(0), host = part(1), method = part(2), className = part(3);
        } else {
            host = part(0), method = part(1), className = part(2);
        }
        noteResult(result);
        const double count = i < calls->Count() ? calls->YValues()[i] : 0;
        const double sum = i < total->Count() ? total->YValues()[i] : 0;
        MethodLines.push_back(std::make_unique<TEjbMethodLine>(className + ":" + method + ":" + host, result, sum,
                                                               static_cast<int32_t>(RoundHalfEven(count)),
                                                               avg->YValues()[i], className, method, host));
    }
    SortLines(1, SortColumn[1]);
    return true;
}

// Orders the lines of a page, names ascending and measures with the largest first. The keys are
// sorted together with an array of positions, and the lines are then moved into a new list in that
// order. Tags and the selected index still refer to the old order afterwards, so DrawPage has to
// follow.
void TSba_MultiDispForm::SortLines(int page, int column) {
    for (TBitBtn* b : SortButtons[static_cast<size_t>(page)]) b->Glyph = TBitmap();
    SortButtons[static_cast<size_t>(page)][static_cast<size_t>(column)]->Glyph =
        column == 0 ? ImageUp->Picture : ImageDown->Picture;
    TEjbLineList& lines = Lines(page);
    const int32_t n = static_cast<int32_t>(lines.size());
    TIntegerArray index(static_cast<size_t>(n));
    // Starts as the identity order, so a list of one line passes through the move below unchanged.
    for (int32_t i = 0; i < n; ++i) index[static_cast<size_t>(i)] = i;
    if (n > 1) {
        if (column == 0) {
            TStringArray keys;
            for (const auto& line : lines) {
                const int32_t r = ResultIndex(line->ResultName);
                // The result number at the end of the key orders equal names from different
                // results.
                keys.push_back(r >= 0 ? line->Key + std::to_string(r) : line->Key);
            }
            MergeSortStringsIndexed(keys, 0, n - 1, index);
        } else {
            TDoubleArray keys;
            for (const auto& line : lines) {
                double key = column == 1 ? line->Average : column == 2 ? line->Count : line->Total;
                const int32_t r = ResultIndex(line->ResultName);
                // Breaks ties by result. An average of 0.25 gives 25099 for result 0 and 25098 for
                // result 1, so after the reversal the earlier result stands first. A difference of
                // 0.001 counts 100 in the key and so outweighs the result number for up to 100
                // results.
                if (r >= 0) key = key * 100000 + 99 - r;
                keys.push_back(key);
            }
            MergeSortDoublesIndexed(keys, 0, n - 1, index);
            std::reverse(index.begin(), index.end());
        }
    }
    TEjbLineList sorted;
    sorted.reserve(lines.size());
    // Each position occurs once in the index, so each line is moved out exactly once and none is
    // lost.
    for (int32_t i : index) sorted.push_back(std::move(lines[static_cast<size_t>(i)]));
    lines = std::move(sorted);
}

// ---- Drawing

void TSba_MultiDispForm::LayoutColumns() {
    NameWidth = 270;
    const int needed = (BarColumnWidth + 1) * 3 + 303;
    if (needed > ClientWidth) {
        ScrollBox1->HorzScrollBar.Visible = true;
    } else {
        ScrollBox1->HorzScrollBar.Visible = false;
        NameWidth += ClientWidth - needed;
        PageControl1->ClientWidth = NameWidth + 10 + (BarColumnWidth + 1) * 3 + 53;
    }
    for (int page = 0; page < 2; ++page) {
        int x = 0;
        for (int c = 0; c < 4; ++c) {
            TBitBtn* b = SortButtons[static_cast<size_t>(page)][static_cast<size_t>(c)];
            b->Left = x;
            b->Width = c == 0 ? NameWidth + 4 : BarColumnWidth;
            // The extra 1 is the gap between columns; the cells in DrawPage advance by the same
            // pitch.
            x += b->Width + 1;
        }
        const int right = SortButtons[static_cast<size_t>(page)][3]->Left + SortButtons[static_cast<size_t>(page)][3]->Width;
        RowBox[static_cast<size_t>(page)]->Width = right + 18;
        InfoBox[static_cast<size_t>(page)]->Width = right + 18;
    }
    const int comboRight = SortButtons[1][3]->Left + SortButtons[1][3]->Width;
    // Ends at the last column or 18 pixels inside the window, whichever comes first, and is not
    // allowed to become negative.
    ComboClass->Width = std::max(0, std::min(comboRight, ClientWidth - 18) - ComboClass->Left);
}

// Lays out and redraws both pages from the existing lines, without recalculating data. Each page
// ends with its first visible line selected, so an earlier selection is not kept.
void TSba_MultiDispForm::Redraw() {
    FreeRows(0);
    FreeRows(1);
    LayoutColumns();
    DrawPage(0);
    DrawPage(1);
    // FormResize compares against this size and skips the costly redraw when nothing changed.
    LastWidth = Width;
    LastHeight = Height;
}

// Frees the labels of a page, last created first, and forgets the selection, which had its colours
// on those labels. The -1 also matters to DrawPage: SelectLine returns early for a line already
// selected, so the new row would otherwise stay unmarked.
void TSba_MultiDispForm::FreeRows(int page) {
    std::vector<TLabel*>& rows = Rows[static_cast<size_t>(page)];
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) (*it)->Free();
    rows.clear();
    Selected[static_cast<size_t>(page)] = -1;
}

// Shortens a name to the column by dropping whole characters from the end until it fits together
// with the ellipsis. A name passes uncut when it leaves 20 pixels free. The empty-text test ends
// the loop in a column too narrow even for the ellipsis.
std::string TSba_MultiDispForm::CutName(const std::string& key) const {
    const TFont font = NameFont();
    std::string text = " " + key;
    if (NameTextWidth(text, font) <= NameWidth - 20) return text;
    std::string cut = text;
    while (!cut.empty() && NameTextWidth(cut + kEllipsis, font) > NameWidth - 1) DropLastCharacter(cut);
    return cut + kEllipsis;
}

TColor TSba_MultiDispForm::LineColour(const TEjbLine& line) const {
    const int32_t r = ResultIndex(line.ResultName);
    // The first result and lines without one use the normal text colour, so result 1 takes palette
    // entry 0, result 2 entry 1 and so on.
    if (line.ResultName.empty() || r <= 0) return clWindowText;
    return GetPaletteColor(r - 1);
}

// The page must match the list the line comes from, because the casts below are unchecked: page 0
// lines are class lines and page 1 lines are method lines.
std::string TSba_MultiDispForm::HintText(int page, const TEjbLine& line) const {
    std::string text;
    if (page == 0) {
        const auto& c = static_cast<const TEjbClassLine&>(line);
        text = Kind.Level1 + ":  " + c.ClassName + "\n" + "Host" + ":  " + c.Host + "\n";
    } else {
        const auto& m = static_cast<const TEjbMethodLine&>(line);
        text = Kind.Level1 + ":  " + m.ClassName + "\n" + Kind.Level2 + ":  " + m.MethodName + "\n" + "Host" + ":  " +
               m.Host + "\n";
    }
    if (!line.ResultName.empty()) text += std::string("Result") + ":   " + line.ResultName + "\n";
    text += std::string(ColumnCaption(1)) + TimeUnit + ":   " + FormatFloatTrimmed(6, 3, line.Average) + "\n" +
            ColumnCaption(2) + ":   " + FormatFloatTrimmed(6, 3, line.Count) + "\n" + ColumnCaption(3) + TimeUnit +
            ":   " + FormatFloatTrimmed(8, 3, line.Total);
    return text;
}

// Recreates the labels of a page in the current line order. Lines hidden by the class filter are
// skipped but keep their index, so the row number and the line index in a tag can differ. After
// the rows come blank filler rows, and at the end the first visible line is selected.
void TSba_MultiDispForm::DrawPage(int page) {
    FreeRows(page);
    TScrollBox* box = RowBox[static_cast<size_t>(page)];
    std::vector<TLabel*>& rows = Rows[static_cast<size_t>(page)];
    const TEjbLineList& lines = Lines(page);
    const auto shown = [this, page](const TEjbLine& line) {
        if (page == 0 || ClassFilter == kAllClasses) return true;
        const auto& m = static_cast<const TEjbMethodLine&>(line);
        return ClassFilter == m.ClassName + ":" + m.Host;
    };
    // Taken over the visible lines alone, so the bars of a filtered class are scaled to its own
    // largest values.
    double maxima[4] = {0, 0, 0, 0};
    for (const auto& line : lines)
        if (shown(*line)) {
            maxima[1] = std::max(maxima[1], line->Average);
            maxima[2] = std::max(maxima[2], static_cast<double>(line->Count));
            maxima[3] = std::max(maxima[3], line->Total);
        }
    const auto& colours = BarColours[static_cast<size_t>(page)];
    int row = 0;
    int y = 1;
    for (size_t li = 0; li < lines.size(); ++li) {
        const TEjbLine& line = *lines[li];
        if (!shown(line)) continue;
        const std::string hint = HintText(page, line);
        const TColor textColour = LineColour(line);
        int x = 1;
        int cell = 0;
        // Finishes a cell: gives it hint, tag and handlers, adds it to the row list and moves x to
        // the next column. The tag uses the current cell number, so cells have to be placed from
        // left to right.
        const auto place = [&](TLabel* label) {
            label->Hint = hint;
            // The line index in the tag is li, the position in the full list, and not the visible
            // row.
            label->Tag = static_cast<intptr_t>(page) * kPageTag + static_cast<intptr_t>(cell) * kCellTag +
                         static_cast<intptr_t>(row) * kRowTag + static_cast<intptr_t>(li);
            label->OnClick = [this](TObject* s) { LabelClick(s); };
            label->OnMouseEnter = [this](TObject* s) { LabelEnter(s); };
            label->OnMouseLeave = [this](TObject* s) { LabelLeave(s); };
            label->OnMouseMove = [this](TObject* s, TShiftState sh, int mx, int my) { LabelMouseMove(s, sh, mx, my); };
            if (page == 0) label->OnDblClick = [this](TObject* s) { ClassLabelDoubleClick(s); };
            rows.push_back(label);
            x += label->Width + 1;
            ++cell;
        };
        TLabel* name = NewCell(this, box, x, y, NameWidth, clWindow);
        name->Font.Color = textColour;
        name->Caption = CutName(line.Key);
        place(name);
        const double values[4] = {0, line.Average, static_cast<double>(line.Count), line.Total};
        for (int k = 1; k <= 3; ++k) {
            // The largest value gets the full 80 pixels: with a maximum of 4, a value of 1 gives 1
            // / 4 * 80 = 20. A maximum of 0 would divide by zero, so all bars are 0 wide then.
            const int bar = maxima[k] == 0 ? 0 : static_cast<int>(RoundHalfEven(values[k] / maxima[k] * kBarArea));
            place(NewCell(this, box, x, y, bar, colours[static_cast<size_t>(k)]));
            // The value takes what the bar leaves. With the gap after each label, bar and value
            // together cover BarColumnWidth + 1 pixels whatever the bar's length, which keeps the
            // columns aligned.
            TLabel* value = NewCell(this, box, x, y, BarColumnWidth - bar - 1, clWindow);
            value->Font.Color = textColour;
            value->Caption = FormatFloatTrimmed(8, 3, values[k]);
            place(value);
        }
        ++row;
        y += kRowPitch;
    }
    for (int f = 0; f < kFillerRows; ++f) {
        int x = 1;
        for (int c = 0; c < 4; ++c) {
            TLabel* filler = NewCell(this, box, x, y, c == 0 ? NameWidth : BarColumnWidth, clWindow);
            // A negative tag marks a filler. It ends the rows for the arrow keys and the image
            // code, and fillers get no handlers.
            filler->Tag = -1;
            rows.push_back(filler);
            x += filler->Width + 1;
        }
        y += kRowPitch;
    }
    // When the filter leaves no line, the first label is a filler and nothing is selected.
    if (!rows.empty() && rows[0]->Tag >= 0) SelectLine(page, static_cast<int>(rows[0]->Tag % kRowTag));
}

// Finds the visible row of a line by looking at the first cell of each group of seven. Answers -1
// for a line that is filtered out or for index -1. Fillers come four to a row, but they all have a
// negative tag, so stepping into them by seven does no harm.
int TSba_MultiDispForm::RowOfLine(int page, int line) const {
    const std::vector<TLabel*>& rows = Rows[static_cast<size_t>(page)];
    for (size_t i = 0; i < rows.size(); i += kCellsPerRow)
        if (rows[i]->Tag >= 0 && rows[i]->Tag % kRowTag == line) return static_cast<int>(i / kCellsPerRow);
    return -1;
}

void TSba_MultiDispForm::SetRowColours(int page, int line, bool selected) {
    const int row = RowOfLine(page, line);
    if (row < 0) return;
    const TEjbLineList& lines = Lines(page);
    const TColor text = LineColour(*lines[static_cast<size_t>(line)]);
    const auto& colours = BarColours[static_cast<size_t>(page)];
    std::vector<TLabel*>& rows = Rows[static_cast<size_t>(page)];
    for (int c = 0; c < kCellsPerRow; ++c) {
        TLabel* cell = rows[static_cast<size_t>(row * kCellsPerRow + c)];
        if (c == 1 || c == 3 || c == 5) {
            // Cells 1, 3 and 5 are the bars, and (c + 1) / 2 maps them to colours 1, 2 and 3. Bars
            // are inverted instead of getting the highlight colour, so that their length stays
            // visible in a selected row.
            const TColor bar = colours[static_cast<size_t>((c + 1) / 2)];
            cell->Color = selected ? InvertColor(bar) : bar;
        } else {
            cell->Color = selected ? clHighlight : clWindow;
            cell->Font.Color = selected ? clHighlightText : text;
        }
    }
}

// Moves the selection of a page: the old row gets its normal colours back, the new one is
// highlighted and the information box follows. Line -1 clears the selection and empties the box.
// The line is an index into the sorted list and not a row number.
void TSba_MultiDispForm::SelectLine(int page, int line) {
    int& selected = Selected[static_cast<size_t>(page)];
    if (selected == line) return;
    if (selected >= 0) SetRowColours(page, selected, false);
    if (line >= 0) SetRowColours(page, line, true);
    selected = line;
    ShowInfo(page, line);
}

// Fills the information box of a page from a line. An index outside the list, such as -1, empties
// the fields, hides the result row and disables the source button. The result row is also hidden
// for lines that carry no result name.
void TSba_MultiDispForm::ShowInfo(int page, int line) {
    const TEjbLineList& lines = Lines(page);
    const TEjbLine* l = line >= 0 && line < static_cast<int>(lines.size()) ? lines[static_cast<size_t>(line)].get() : nullptr;
    TEdit* res = page == 0 ? Edit0Res : Edit1Res;
    TLabel* resCaption = page == 0 ? LabelR0 : LabelR1;
    TButton* src = page == 0 ? BtnSrc0 : BtnSrc1;
    TLabel* avg = page == 0 ? Label0Avg : Label1Avg;
    TLabel* calls = page == 0 ? Label0Calls : Label1Calls;
    TLabel* total = page == 0 ? Label0Total : Label1Total;
    if (!l) {
        for (TEdit* e : page == 0 ? std::vector<TEdit*>{Edit0Class, Edit0Host, Edit0Res}
                                  : std::vector<TEdit*>{Edit1Class, Edit1Method, Edit1Host, Edit1Res})
            e->Text = std::string();
        avg->Caption = calls->Caption = total->Caption = std::string();
        res->Visible = resCaption->Visible = false;
        src->Enabled = false;
        return;
    }
    if (page == 0) {
        const auto& c = static_cast<const TEjbClassLine&>(*l);
        Edit0Class->Text = c.ClassName;
        Edit0Host->Text = c.Host;
    } else {
        const auto& m = static_cast<const TEjbMethodLine&>(*l);
        Edit1Class->Text = m.ClassName;
        Edit1Method->Text = m.MethodName;
        Edit1Host->Text = m.Host;
    }
    avg->Caption = FormatFloatTrimmed(6, 3, l->Average);
    calls->Caption = FormatFloatTrimmed(6, 3, l->Count);
    total->Caption = FormatFloatTrimmed(8, 3, l->Total);
    res->Text = l->ResultName;
    res->Visible = resCaption->Visible = !l->ResultName.empty();
    src->Enabled = true;
}

// Decodes a label's tag into its line. Filler tags and indexes beyond the list give null.
TEjbLine* TSba_MultiDispForm::LineOfTag(intptr_t tag) const {
    if (tag < 0) return nullptr;
    const int page = static_cast<int>(tag / kPageTag);
    const intptr_t line = tag % kRowTag;
    const TEjbLineList& lines = page == 0 ? ClassLines : MethodLines;
    return line < static_cast<intptr_t>(lines.size()) ? lines[static_cast<size_t>(line)].get() : nullptr;
}

// ---- Sorting and filtering

void TSba_MultiDispForm::SortBy(int page, TObject* sender) {
    auto* button = dynamic_cast<TComponent*>(sender);
    if (!button) return;
    TScrollBox* box = RowBox[static_cast<size_t>(page)];
    if (box->Visible && box->Showing()) box->SetFocus();
    const int column = static_cast<int>(button->Tag);
    if (column == SortColumn[static_cast<size_t>(page)]) return;
    const TCursor cursor = Screen().Cursor();
    Screen().SetCursor(crHourGlass);
    // The selection is remembered by content, because sorting changes the indexes and DrawPage
    // selects the first row.
    std::string key, className;
    const int selected = Selected[static_cast<size_t>(page)];
    TEjbLineList& lines = Lines(page);
    if (selected >= 0 && selected < static_cast<int>(lines.size())) {
        key = lines[static_cast<size_t>(selected)]->Key;
        if (page == 1) className = static_cast<const TEjbMethodLine&>(*lines[static_cast<size_t>(selected)]).ClassName;
    }
    SortColumn[static_cast<size_t>(page)] = column;
    SortLines(page, column);
    DrawPage(page);
    if (!key.empty())
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i]->Key != key) continue;
            // While a class filter is set, method keys lack the class name, so methods of
            // different classes can have equal keys and the class has to be compared too.
            if (page == 1 && static_cast<const TEjbMethodLine&>(*lines[i]).ClassName != className) continue;
            SelectLine(page, static_cast<int>(i));
            break;
        }
    Screen().SetCursor(cursor);
    // Asked after the redraw, because the labels from before it are gone.
    const int row = RowOfLine(page, Selected[static_cast<size_t>(page)]);
    if (row >= 0) box->ScrollInView(Rows[static_cast<size_t>(page)][static_cast<size_t>(row * kCellsPerRow)]);
}

void TSba_MultiDispForm::ClassesSort(TObject* sender) { SortBy(0, sender); }

void TSba_MultiDispForm::MethodsSort(TObject* sender) { SortBy(1, sender); }

void TSba_MultiDispForm::ComboClassSelect(TObject*) {
    const std::string entry = ComboClass->Text();
    if (entry == ClassFilter) return;
    ClassFilter = entry;
    for (auto& line : MethodLines) {
        auto& m = static_cast<TEjbMethodLine&>(*line);
        // With one class chosen its name would repeat in each row, so the drawn key drops it:
        // "Cart:add:web1" becomes "add:web1". The keys of hidden lines change too, which keeps the
        // list uniform for the next sort. The order of the lines stays as it is.
        m.Key = ClassFilter == kAllClasses ? m.ClassName + ":" + m.MethodName + ":" + m.Host : m.MethodName + ":" + m.Host;
    }
    SortButtons[1][0]->Caption = "&" + Kind.Prefix + " " + Kind.Level2;
    DrawPage(1);
}

// Opens the methods of the selected class: switches to the methods page and sets the filter to the
// class and its host. It works from the selection and not from the sender.
void TSba_MultiDispForm::ClassLabelDoubleClick(TObject*) {
    const int selected = Selected[0];
    if (selected < 0 || selected >= static_cast<int>(ClassLines.size())) return;
    const auto& c = static_cast<const TEjbClassLine&>(*ClassLines[static_cast<size_t>(selected)]);
    const int index = ComboClass->Items.IndexOf(c.ClassName + ":" + c.Host);
    if (index < 0) return;
    if (RadioButton1->Showing()) RadioButton1->SetFocus();
    RadioButton1->Checked = true;
    ComboClass->SetItemIndex(index);
    // Called directly, so that the filter is applied whether or not setting the index raises the
    // event; a second call with the same entry returns at once.
    ComboClassSelect(ComboClass);
}

// ---- Mouse, keys and pages

int TSba_MultiDispForm::ActivePage() const { return PageControl1->ActivePageIndex() == 1 ? 1 : 0; }

// The tag is tested before it is split, since a filler or a line that no longer exists has nothing
// to select.
void TSba_MultiDispForm::LabelClick(TObject* sender) {
    auto* cell = dynamic_cast<TLabel*>(sender);
    if (!cell || cell->Tag < 0 || !LineOfTag(cell->Tag)) return;
    SelectLine(static_cast<int>(cell->Tag / kPageTag), static_cast<int>(cell->Tag % kRowTag));
}

void TSba_MultiDispForm::LabelEnter(TObject* sender) {
    // The text waits in the hidden hint label until the timer fires; LabelLeave empties it, and an
    // empty text stops the timer handler from showing anything.
    if (auto* cell = dynamic_cast<TLabel*>(sender)) LabelHint->Caption = cell->Hint;
}

void TSba_MultiDispForm::LabelLeave(TObject*) { LabelHint->Caption = std::string(); }

void TSba_MultiDispForm::LabelMouseMove(TObject* sender, TShiftState shift, int x, int y) {
    auto* cell = dynamic_cast<TControl*>(sender);
    // Converted to screen coordinates, as TimerHintTimer subtracts the screen origin of the row
    // box from the stored position.
    const TPoint p = cell ? cell->ClientToScreen({x, y}) : TPoint{x, y};
    FormMouseMove(this, shift, p.X, p.Y);
}

void TSba_MultiDispForm::FormMouseMove(TObject*, TShiftState, int x, int y) {
    LabelHint->Visible = false;
    MousePos = {x, y};
    // Switching off and on starts the interval again, so the hint does not appear while the mouse
    // keeps moving.
    TimerHint->Enabled = false;
    TimerHint->Enabled = true;
}

// Shows the stored hint once per rest of the mouse. The label moves into the active row box, is
// sized to its text and is placed beside the pointer, on the other side where space runs out.
void TSba_MultiDispForm::TimerHintTimer(TObject*) {
    TimerHint->Enabled = false;
    const std::string hint = LabelHint->Caption;
    if (hint.empty()) return;
    TScrollBox* box = RowBox[static_cast<size_t>(ActivePage())];
    LabelHint->SetParent(box);
    LabelHint->AdjustSize();
    const TPoint origin = box->ClientToScreen({0, 0});
    const TPoint mouse{MousePos.X - origin.X, MousePos.Y - origin.Y};
    int left = mouse.X + 23;
    int top = mouse.Y + 20;
    const int headerHeight = HeaderPanel[static_cast<size_t>(ActivePage())]->Height;
    // A hint nearly as tall as the box starts level with the pointer; one that would pass the
    // bottom edge goes above it.
    if (LabelHint->Height > box->Height - 20)
        top = mouse.Y;
    else if (top + LabelHint->Height > headerHeight - box->Top - 20)
        top = mouse.Y - LabelHint->Height;
    // For example, with the pointer at 700, a hint 200 wide and a form 900 wide, 723 + 200 exceeds
    // 860, so the hint starts at 500.
    if (left + LabelHint->Width > Width - 40) left = mouse.X - LabelHint->Width;
    LabelHint->SetBounds(left, top, LabelHint->Width, LabelHint->Height);
    LabelHint->Visible = true;
}

void TSba_MultiDispForm::PageControl1Change(TObject*) {
    LabelHint->Visible = false;
    // The label under the mouse belongs to the page just left, so its hint text is dropped.
    LabelHint->Caption = std::string();
    (ActivePage() == 0 ? RadioButton0 : RadioButton1)->Checked = true;
}

void TSba_MultiDispForm::RadioButton0Click(TObject*) {
    // Guards against events raised while the button is being unchecked, which would switch back to
    // the page being left.
    if (!RadioButton0->Checked) return;
    PageControl1->SetActivePageIndex(0);
    if (ScrollBoxClasses->Showing()) ScrollBoxClasses->SetFocus();
}

void TSba_MultiDispForm::RadioButton1Click(TObject*) {
    if (!RadioButton1->Checked) return;
    PageControl1->SetActivePageIndex(1);
    if (ScrollBoxMethods->Showing()) ScrollBoxMethods->SetFocus();
}

// Moves the selection by one visible row. The selected index is turned into a row first, because
// filtered lines leave gaps in the indexes. No selection, the top edge and a filler below the last
// row all leave the selection unchanged.
void TSba_MultiDispForm::FormKeyUp(TObject*, uint16_t& key, TShiftState) {
    if (key != VK_UP && key != VK_DOWN) return;
    LabelHint->Visible = false;
    const int page = ActivePage();
    const int row = RowOfLine(page, Selected[static_cast<size_t>(page)]);
    const int next = key == VK_UP ? row - 1 : row + 1;
    const std::vector<TLabel*>& rows = Rows[static_cast<size_t>(page)];
    if (row < 0 || next < 0 || static_cast<size_t>(next * kCellsPerRow) >= rows.size()) return;
    const TLabel* first = rows[static_cast<size_t>(next * kCellsPerRow)];
    if (first->Tag < 0) return;
    SelectLine(page, static_cast<int>(first->Tag % kRowTag));
    TScrollBox* box = RowBox[static_cast<size_t>(page)];
    if (box->Showing()) box->SetFocus();
}

void TSba_MultiDispForm::FormResize(TObject*) {
    // Skipped while another view is active; the recorded size then stays old, so a later resize
    // event still sees the difference.
    if (!GetMainWindow() || ActiveGraphView() != this) return;
    if (Width == LastWidth && Height == LastHeight) return;
    if (!Built) {
        ShowNoData();
        return;
    }
    BtnSrc0->Left = Width - BtnSrc0->Width - 25;
    BtnSrc1->Left = Width - BtnSrc1->Width - 25;
    // Hidden while the labels are recreated, so the many single changes do not show; both are made
    // visible again at the end.
    PageControl1->Visible = false;
    Panel5->Visible = false;
    const TCursor cursor = Screen().Cursor();
    Screen().SetCursor(crHourGlass);
    Redraw();
    Screen().SetCursor(cursor);
    PageControl1->Visible = true;
    Panel5->Visible = true;
}

void TSba_MultiDispForm::DoShow() {
    TSba_TabChartView::DoShow();
    TimerHint->Enabled = true;
}

void TSba_MultiDispForm::DoHide() {
    // Stopped before the base class hides the view, so no hint comes up for a hidden page.
    TimerHint->Enabled = false;
    TSba_TabChartView::DoHide();
}

void TSba_MultiDispForm::BtnSrcClick(TObject*) {
    const int page = ActivePage();
    const int selected = Selected[static_cast<size_t>(page)];
    const TEjbLineList& lines = Lines(page);
    // Nothing is selected when the filter leaves no rows, so the index is checked before use.
    if (selected < 0 || selected >= static_cast<int>(lines.size())) return;
    const TEjbLine& line = *lines[static_cast<size_t>(selected)];
    const std::string className = page == 0 ? static_cast<const TEjbClassLine&>(line).ClassName
                                            : static_cast<const TEjbMethodLine&>(line).ClassName;
    LookUpEjbSource(className, *OpenDialog1, this);
}

// ---- Images

std::unique_ptr<TBitmap> TSba_MultiDispForm::GetGraphBitmap(TChart*, int, int) {
    const std::array<int, 2> kept = Selected;
    // Cleared first, as the cell colours are copied and a highlighted row would otherwise appear
    // in the picture; the kept indexes restore the selection at the end.
    SelectLine(0, -1);
    SelectLine(1, -1);
    const TFont font = NameFont();
    int nameWidth = 0;
    for (const auto& line : MethodLines) {
        const auto& m = static_cast<const TEjbMethodLine&>(*line);
        std::string text = m.ClassName + ":" + m.MethodName + ":" + m.Host;
        if (!m.ResultName.empty()) text += ":" + m.ResultName;
        nameWidth = std::max(nameWidth, NameTextWidth(text, font));
    }
    TForm form;
    form.BorderStyle = TFormBorderStyle::bsNone;
    form.Color = clBtnFace;
    // The width matches the cells: a left margin of 1, the name and its gap, and three columns of
    // BarColumnWidth + 1. The height starts at 2 and grows by 14 per header or row, so 3 classes
    // and 5 methods give 2 + 14 * 10 = 142.
    form.SetBounds(0, 0, nameWidth + 2 + (BarColumnWidth + 1) * 3, 2);
    int y = 1;
    // Owned by the form, which frees them with itself.
    const auto cell = [&form, &font](int left, int top, int width, TColor colour) {
        auto* label = new TLabel(&form);
        label->AutoSize = false;
        label->Transparent = false;
        label->SetBounds(left, top, std::max(width, 0), kCellHeight);
        label->Color = colour;
        label->Font = font;
        label->SetParent(&form);
        return label;
    };
    for (int page = 0; page < 2; ++page) {
        int x = 1;
        const std::string headers[4] = {Kind.Prefix + " " + (page == 0 ? Kind.Level1 : Kind.Level2),
                                        std::string(ColumnCaption(1)) + TimeUnit, ColumnCaption(2),
                                        std::string(ColumnCaption(3)) + TimeUnit};
        for (int c = 0; c < 4; ++c) {
            TLabel* header = cell(x, y, c == 0 ? nameWidth : BarColumnWidth, kHeaderColour);
            header->Font.Color = clWhite;
            header->Caption = headers[c];
            x += header->Width + 1;
        }
        y += kRowPitch;
        form.Height = form.Height + kRowPitch;
        const std::vector<TLabel*>& rows = Rows[static_cast<size_t>(page)];
        // Stops at the first filler row or at an incomplete group of cells.
        for (size_t r = 0; r + kCellsPerRow <= rows.size() && rows[r]->Tag >= 0; r += kCellsPerRow) {
            const TEjbLine* line = LineOfTag(rows[r]->Tag);
            if (!line) continue;
            std::string name;
            if (page == 0) {
                const auto& c = static_cast<const TEjbClassLine&>(*line);
                name = c.ClassName + ":" + c.Host;
            } else {
                const auto& m = static_cast<const TEjbMethodLine&>(*line);
                name = m.ClassName + ":" + m.MethodName + ":" + m.Host;
            }
            if (!line->ResultName.empty()) name += ":" + line->ResultName;
            x = 1;
            TLabel* nameCell = cell(x, y, nameWidth, clWindow);
            nameCell->Font.Color = rows[r]->Font.Color;
            nameCell->Caption = name;
            x += nameWidth + 1;
            for (int c = 1; c < kCellsPerRow; ++c) {
                // Bars and values are copied with their on-screen widths, so the columns line up
                // without scaling the values again.
                const TLabel* source = rows[r + static_cast<size_t>(c)];
                TLabel* copy = cell(x, y, source->Width, source->Color);
                copy->Font.Color = source->Font.Color;
                copy->Caption = source->Caption;
                x += source->Width + 1;
            }
            y += kRowPitch;
            form.Height = form.Height + kRowPitch;
        }
    }
    auto bitmap = std::make_unique<TBitmap>();
    // Has to happen while the local form still exists, because its labels go with it on return.
    PaintControls(form, *bitmap);
    for (int page = 0; page < 2; ++page)
        if (kept[static_cast<size_t>(page)] >= 0) SelectLine(page, kept[static_cast<size_t>(page)]);
    return bitmap;
}

std::unique_ptr<TGraphic> TSba_MultiDispForm::GetGraphJpeg(int width, int height) {
    // Width and height are passed on but have no effect, so the JPEG has the natural size of the
    // tables.
    const std::unique_ptr<TBitmap> bitmap = GetGraphBitmap(nullptr, width, height);
    return BitmapToJpeg(*bitmap);
}

std::unique_ptr<TGraphic> TSba_MultiDispForm::GetGraphPng(int width, int height) {
    const std::unique_ptr<TBitmap> bitmap = GetGraphBitmap(nullptr, width, height);
    return BitmapToPng(*bitmap);
}

}  // namespace sba
