#pragma once
// The graph window of class and method breakdowns (multi-display charts, type 6): two pages of
// rows, one per class (or COM+ interface) and one per method, each with three bars (average
// response time, call count, total response time) drawn as label controls from the chart data's
// two series infos. The rows sort by any column, the methods filter by class, and an EJB class
// can open its Java source. Images lay the rows of both pages out on a borderless form. GUI
// thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Buttons.h"
#include "ComCtrls.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "SbaChartView.h"
#include "StdCtrls.h"

namespace sba {

class TSba_ChartData;

inline constexpr char kAllClasses[] = "<ALL>";

// One class or method row.
class TEjbLine {
public:
    TEjbLine(std::string key, std::string resultName, double total, int32_t count, double average)
        : Key(std::move(key)), Average(average), Count(count), Total(total), ResultName(std::move(resultName)) {}
    virtual ~TEjbLine() = default;
    std::string Key;  // the displayed name, also the name sort's key
    double Average;
    int32_t Count;
    double Total;
    std::string ResultName;  // empty when the graph shows one result
};

class TEjbClassLine : public TEjbLine {
public:
    TEjbClassLine(std::string key, std::string resultName, double total, int32_t count, double average,
                  std::string className, std::string host)
        : TEjbLine(std::move(key), std::move(resultName), total, count, average),
          ClassName(std::move(className)),
          Host(std::move(host)) {}
    std::string ClassName;
    std::string Host;
};

class TEjbMethodLine : public TEjbLine {
public:
    TEjbMethodLine(std::string key, std::string resultName, double total, int32_t count, double average,
                   std::string className, std::string methodName, std::string host)
        : TEjbLine(std::move(key), std::move(resultName), total, count, average),
          ClassName(std::move(className)),
          MethodName(std::move(methodName)),
          Host(std::move(host)) {}
    std::string ClassName;
    std::string MethodName;
    std::string Host;
};

using TEjbLineList = std::vector<std::unique_ptr<TEjbLine>>;

// The words of a display kind ([MultiDisp] Type of the graph's definition file).
struct TMultiDispKind {
    std::string Prefix, Level1, Level1Plural, Level2, Level2Plural;
    bool SourceButtons = false;
};
// "EJB", "DotNet", any other text COM+.
TMultiDispKind MultiDispKindOf(const std::string& type);

class TSba_MultiDispForm : public TSba_TabChartView {
public:
    explicit TSba_MultiDispForm(TComponent* owner = nullptr);
    ~TSba_MultiDispForm() override;
    std::string ClassName() const override { return "TSba_MultiDispForm"; }

    // 2 without a chart; else the time unit goes into the value captions.
    uint8_t AttachChart(TSba_Document* chart) override;
    uint8_t Rebuild() override;
    // Both tables as rows on a borderless form; Width and Height are not used.
    std::unique_ptr<TBitmap> GetGraphBitmap(TChart* chart, int width, int height) override;
    std::unique_ptr<TGraphic> GetGraphJpeg(int width, int height) override;
    std::unique_ptr<TGraphic> GetGraphPng(int width, int height) override;
    bool SharesFirstBottomView() override { return false; }
    bool SupportsLegend() override { return false; }

    // ---- Steps (public for the tests)
    void SetDisplayKind(const std::string& type);
    // The [MultiDisp] Type of the graph's definition file in the data directory; "EJB" when the
    // file, the key or a usable template name is missing.
    std::string ReadDisplayKind();
    // False (and no lines) without two series infos of three series each.
    bool BuildLines();
    void SortLines(int page, int column);
    void LayoutColumns();
    void DrawPage(int page);
    void SelectLine(int page, int line);
    void ShowInfo(int page, int line);
    void ShowNoData();
    void Redraw() override;
    // The name cell's text: " " + Key, cut to NameWidth - 1 with "..." when wider than
    // NameWidth - 20.
    std::string CutName(const std::string& key) const;
    // The text colour of a line: window text for none or the first result, else the palette.
    TColor LineColour(const TEjbLine& line) const;
    // The line a cell's tag names (nil for a filler or a stale tag).
    TEjbLine* LineOfTag(intptr_t tag) const;
    int32_t ResultIndex(const std::string& resultName) const;
    TEjbLineList& Lines(int page) { return page == 0 ? ClassLines : MethodLines; }

    // ---- Handlers
    void ClassesSort(TObject* sender);
    void MethodsSort(TObject* sender);
    void ComboClassSelect(TObject* sender);
    void LabelClick(TObject* sender);
    void LabelEnter(TObject* sender);
    void LabelLeave(TObject* sender);
    void LabelMouseMove(TObject* sender, TShiftState shift, int x, int y);
    void ClassLabelDoubleClick(TObject* sender);
    void PageControl1Change(TObject* sender);
    void RadioButton0Click(TObject* sender);
    void RadioButton1Click(TObject* sender);
    void FormResize(TObject* sender);
    void FormKeyUp(TObject* sender, uint16_t& key, TShiftState shift);
    void FormMouseMove(TObject* sender, TShiftState shift, int x, int y);
    void TimerHintTimer(TObject* sender);
    void BtnSrcClick(TObject* sender);
    int ActivePage() const;

    // ---- Components
    TImage* ImageUp = nullptr;
    TImage* ImageDown = nullptr;
    TScrollBox* ScrollBox1 = nullptr;
    TPageControl* PageControl1 = nullptr;
    TTabSheet* ClassesTab = nullptr;
    TTabSheet* MethodsTab = nullptr;
    std::array<TPanel*, 2> HeaderPanel{};
    TLabel* LabelTitle0 = nullptr;
    TLabel* LabelTitle1 = nullptr;
    std::array<std::array<TBitBtn*, 4>, 2> SortButtons{};  // BitBtn0-3, BitBtn4-7
    TScrollBox* ScrollBoxClasses = nullptr;
    TScrollBox* ScrollBoxMethods = nullptr;
    TGroupBox* GroupBoxInfo0 = nullptr;
    TGroupBox* GroupBoxInfo1 = nullptr;
    TEdit* Edit0Class = nullptr;
    TEdit* Edit0Host = nullptr;
    TEdit* Edit0Res = nullptr;
    TEdit* Edit1Class = nullptr;
    TEdit* Edit1Method = nullptr;
    TEdit* Edit1Host = nullptr;
    TEdit* Edit1Res = nullptr;
    TLabel* Label0Avg = nullptr;
    TLabel* Label0Calls = nullptr;
    TLabel* Label0Total = nullptr;
    TLabel* Label1Avg = nullptr;
    TLabel* Label1Calls = nullptr;
    TLabel* Label1Total = nullptr;
    // Caption labels of the information boxes: class, (method,) host, average, calls, total.
    std::array<std::vector<TLabel*>, 2> InfoCaptions;
    TLabel* LabelR0 = nullptr;
    TLabel* LabelR1 = nullptr;
    TButton* BtnSrc0 = nullptr;
    TButton* BtnSrc1 = nullptr;
    TLabel* LabelForCombo = nullptr;
    TComboBox* ComboClass = nullptr;
    TPanel* Panel5 = nullptr;
    TRadioButton* RadioButton0 = nullptr;
    TRadioButton* RadioButton1 = nullptr;
    TLabel* LabelHint = nullptr;
    TTimer* TimerHint = nullptr;
    TOpenDialog* OpenDialog1 = nullptr;
    TLabel* NoDataLabel = nullptr;

    // ---- State
    bool Built = false;
    int NameWidth = 270;
    int BarColumnWidth = 175;
    std::string ClassFilter = kAllClasses;
    TEjbLineList ClassLines, MethodLines;
    std::array<std::vector<TLabel*>, 2> Rows;
    std::array<int, 2> SortColumn{3, 3};
    std::array<int, 2> Selected{-1, -1};
    std::array<TScrollBox*, 2> RowBox{};
    std::array<TGroupBox*, 2> InfoBox{};
    std::array<std::array<TColor, 4>, 2> BarColours{};  // entries 1-3
    int LastWidth = 0, LastHeight = 0;
    bool HasResultPart = false;
    std::vector<std::string> Results;
    TMultiDispKind Kind;
    std::string TimeUnit = "(ms)";
    TPoint MousePos;

protected:
    void DoShow() override;
    void DoHide() override;

private:
    void CreateComponents();
    void CreatePage(int page, TTabSheet* sheet);
    void FreeRows(int page);
    void ClearLines();
    void SortBy(int page, TObject* sender);
    TSba_ChartData* Data();
    std::string HintText(int page, const TEjbLine& line) const;
    void SetRowColours(int page, int line, bool selected);
    int RowOfLine(int page, int line) const;
};

}  // namespace sba
