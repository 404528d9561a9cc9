// The instruction processors over template documents of our generator's document access: the
// instructions they write, what makes them refuse a node, and what each one writes into its
// section, read back by libxml2 from the saved document.
#include <gtest/gtest.h>


#include <filesystem>
#include <fstream>

#include "GeneratorFixture.h"
#include "ImageDecoding.h"
#include "ImageEncoding.h"
#include "PrivateInstallation.h"
#include "RG_IPBase.h"
#include "RG_InstProcessors.h"
#include "RG_TemplateNode.h"
#include "RG_TopTransactionsIP.h"
#include "RG_XmlDocument.h"
#include "ReportProcessorRefs.h"
#include "SafeCall.h"
#include "XPathTexts.h"
#include "SbaChartView.h"
#include "SbaSettings.h"
#include "Sba_UINamesMap.h"
#include "StringList.h"
#include "ViewsFixture.h"
#include "WideString.h"

namespace sba {
namespace {

using Texts = std::vector<std::string>;

// What the saved document answers to an XPath query: the text of every node found.
Texts Query(const std::string& xml, const std::string& path) { return test::XPathTexts(xml, path); }

// A graph window whose answers are the test's.
class TTestView : public TSba_ChartView {
public:
    explicit TTestView(TComponent* owner = nullptr) : TSba_ChartView(owner) {}
    uint8_t Rebuild() override { return 0; }
    void GetTemplateName(std::string& name) override { name = Template; }
    // With no text set, the base class answers, so a test can see what a window without a chart
    // says about itself.
    void GetDescription(std::string& text) override {
        if (Description.empty()) return TSba_ChartView::GetDescription(text);
        text = Description;
    }
    void GetDataAsText(TStringList& lines) override {
        for (const std::string& l : Details) lines.Add(l);
    }
    // Null stands for a window without notes. HasNoteList is separate from the list's contents, so
    // no list and an empty list are different cases.
    TStringList* GetNotes() override { return HasNoteList ? &NoteList : nullptr; }
    bool HasNotes() override { return NotesDrawn; }
    bool SupportsLegend() override { return Legend; }
    // Negative sides leave the size to the view, here 320 by 200, which the image test recognises
    // in the decoded file.
    std::unique_ptr<TGraphic> GetGraphJpeg(int width, int height) override {
        Sizes.push_back({width, height});
        return BitmapToJpeg(TBitmap(width < 0 ? 320 : width, height < 0 ? 200 : height));
    }

    std::string Template = "Load", Description;
    std::vector<std::string> Details;
    TStringList NoteList;
    // NotesDrawn affects only the size of the image asked for, and Legend only whether a legend
    // table is written.
    bool HasNoteList = false, NotesDrawn = false, Legend = true;
    std::vector<std::pair<int, int>> Sizes;
};

// Gives CreateInstruction the two values it reads from a chart context, a template name and a
// number, without needing a window.
class TTestContext : public TComImplements<TComObject, IRG_ChartContext> {
public:
    TTestContext(std::string tmpl, int32_t pdata) : tmpl_(std::move(tmpl)), pdata_(pdata) {}
    HRESULT GetPData(int32_t* value) override { return *value = pdata_, S_OK; }
    // The caller receives a new BSTR and has to free it, as COM asks for output strings.
    HRESULT GetTemplate(BSTR* name) override { return *name = BstrFromUtf8(tmpl_), S_OK; }

private:
    std::string tmpl_;
    int32_t pdata_;
};

// Each test has one view, a loaded names map and our own generator with its image folder inside
// the private installation.
class ProcessorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        install_.CopyShippedData({"RG_UINames.ini", "Terminology.asc"});
        // The map has to exist before it can be loaded. The names test near the end repeats the
        // first step without the second.
        UINamesMapInitialize();
        UINamesMap()->Load(install_.DataDir() + "RG_UINames.ini");
        generator_ = test::OurGenerator();
        // The trailing slash belongs to the value, since the tests build file names by plain
        // concatenation.
        images_ = install_.Dir.file("img") + "/";
        std::filesystem::create_directories(images_);
        ASSERT_EQ(generator_->SetImagesFolder(WideString(images_).Get()), S_OK);
        ReportGeneratorRef = generator_;
        view_ = Create<TTestView>(nullptr);
    }
    void TearDown() override {
        // TearDown also runs when an assertion stopped SetUp early, and then there is no view yet.
        if (view_) view_->Free();
        ReportGeneratorRef = nullptr;
        UINamesMapFinalize();
        // The glossary test changes this global, and a failed assertion there would otherwise
        // leave it changed.
        ResultMode = 1;
    }

    // Runs the named processor on the first "sb" instruction of Xml; the document after it.
    HRESULT Run(const std::string& name, const std::string& xml, std::string& out) {
        // Every "sb" instruction found is executed, in order and by the same processor, and the
        // result returned is the one of the last. They are collected before the first one runs, so
        // the loop does not depend on what a processor changes in the document.
        const auto doc = TRG_XmlDocument::LoadFromText(xml);
        const auto instructions = FindProcessingInstructions(doc, "sb");
        EXPECT_FALSE(instructions.empty()) << xml;
        const TComPtr<IRG_InstructionProcessor> processor = CreateInstProcessor(name);
        EXPECT_TRUE(processor) << name;
        HRESULT hr = E_FAIL;
        for (const auto& pi : instructions) hr = processor->Execute(pi.Get());
        // The document is saved after a failure as well, which lets a test check that a refused
        // instruction left it as it was.
        out = doc->SaveToText();
        return hr;
    }
    // A section holding one instruction of the processor for the test's window.
    std::string Section(const std::string& name, const std::string& inner = "") const {
        // The inner text comes before the instruction. PData carries the window's handle, by which
        // the processor finds the view again.
        return "<section>" + inner + "<?sb " +
               RG_InstructionData({"InstId=" + name, "Template=Load",
                                   "PData=" + std::to_string(view_->GetWindowHandle())}) +
               "?></section>";
    }

    test::TPrivateInstallation install_;
    TComPtr<IRG_Facade> generator_;
    std::string images_;
    TTestView* view_ = nullptr;
};

TEST_F(ProcessorsTest, InstructionsAreAppendedAsTheNodesLastChild) {
    struct Case {
        const char* name;
        const char* tmpl;
        int32_t pdata;
        const char* data;
    };
    // Terminology writes nothing but its own name, while the chart processors add template and
    // number, zero and negative ones included. Each item is quoted and inner quotes are doubled,
    // so A "q", b becomes "Template=A ""q"", b" and its comma does not split the item.
    const Case cases[] = {{"Terminology", "", 0, "\"InstId=Terminology\""},
                          {"ChartImage", "Load", 0, "\"InstId=ChartImage\",\"Template=Load\",\"PData=0\""},
                          {"ChartNotes", "Load", -7, "\"InstId=ChartNotes\",\"Template=Load\",\"PData=-7\""},
                          {"ChartDetails", "A \"q\", b", 3,
                           "\"InstId=ChartDetails\",\"Template=A \"\"q\"\", b\",\"PData=3\""}};
    for (const Case& c : cases) {
        const auto doc = TRG_XmlDocument::LoadFromText("<section><para/></section>");
        TComPtr<IRG_XMLNode> section;
        // The node of the document itself is not the section. Its first child is the root element.
        ASSERT_EQ(XmlNodeOf(doc)->GetFirstChild(section.PutOut()), S_OK);
        TComPtr<TTestContext> context = NewComObject<TTestContext>(c.tmpl, c.pdata);
        EXPECT_EQ(CreateInstProcessor(c.name)->CreateInstruction(section.Get(), static_cast<IRG_ChartContext*>(context.Get())),
                  S_OK)
            << c.name;
        const std::string xml = doc->SaveToText();
        // The path takes the very last child of the section and accepts it only if it is an "sb"
        // instruction, so one placed before the para would give no match.
        EXPECT_EQ(Query(xml, "/section/node()[last()]/self::processing-instruction('sb')"), Texts{c.data}) << xml;
        // A reader of comma text gets the template back.
        TStringList items;
        items.SetCommaText(c.data);
        if (*c.tmpl) {
            EXPECT_EQ(items.Values("Template"), c.tmpl);
        }
    }
}

TEST_F(ProcessorsTest, EveryRegisteredNameHasItsProcessor) {
    // The number has to be raised with each processor that is registered.
    ASSERT_EQ(InstProcessorNames().size(), 13u);
    for (const std::string& name : InstProcessorNames()) {
        const TComPtr<IRG_InstructionProcessor> processor = CreateInstProcessor(name);
        ASSERT_TRUE(processor) << name;
        const auto doc = TRG_XmlDocument::LoadFromText("<section/>");
        TComPtr<IRG_XMLNode> section;
        ASSERT_EQ(XmlNodeOf(doc)->GetFirstChild(section.PutOut()), S_OK);
        TComPtr<TTestContext> context = NewComObject<TTestContext>("Load", 1);
        ASSERT_EQ(processor->CreateInstruction(section.Get(), static_cast<IRG_ChartContext*>(context.Get())), S_OK)
            << name;
        TStringList items;
        const Texts data = Query(doc->SaveToText(), "/section/processing-instruction('sb')");
        ASSERT_EQ(data.size(), 1u) << name;
        items.SetCommaText(data[0]);
        // The name written into the instruction must be the registered one, because that name is
        // what finds the processor again when the report is made.
        EXPECT_EQ(items.Values("InstId"), name);
    }
    // An unknown name gives an empty pointer, so the caller has to test it before use.
    EXPECT_FALSE(CreateInstProcessor("Unknown"));
}

TEST_F(ProcessorsTest, ANodeOrContextOfAnotherKindIsRefused) {
    const auto doc = TRG_XmlDocument::LoadFromText("<section/>");
    TComPtr<TTestContext> context = NewComObject<TTestContext>("Load", 0);
    // This is a genuine COM object that simply does not offer the node interface, so the refusal
    // must come from asking for the interface.
    IUnknown* notANode = static_cast<IRG_ChartContext*>(context.Get());
    EXPECT_EQ(CreateInstProcessor("Terminology")->CreateInstruction(notANode, nullptr), E_UNEXPECTED);
    // Here the node is acceptable, but another node stands where the chart context should be.
    EXPECT_EQ(CreateInstProcessor("ChartImage")->CreateInstruction(XmlNodeOf(doc).Get(), XmlNodeOf(doc).Get()),
              E_UNEXPECTED);
    EXPECT_EQ(CreateInstProcessor("ChartImage")->CreateInstruction(notANode, notANode), E_UNEXPECTED);
    EXPECT_EQ(CreateInstProcessor("ChartImage")->Execute(notANode), E_UNEXPECTED);
    // Both sides are saved by the same code, so the comparison shows only real changes to the
    // document.
    EXPECT_EQ(doc->SaveToText(), TRG_XmlDocument::LoadFromText("<section/>")->SaveToText());
}

TEST_F(ProcessorsTest, AnInstructionThatNamesNoWindowWritesNothing) {
    // With a description set, a processor that wrongly went ahead would leave visible text in the
    // document.
    view_->Description = "written";
    const std::string handle = std::to_string(view_->GetWindowHandle());
    // In order: no PData, PData that is no number, a negative one, a number that belongs to no
    // window (a 1 put before the handle, so 42 would become 142), a template name with a path in
    // it, and PData 0. In the last two the window is right but the parent is wrong: a para, and
    // the top level of the document.
    const std::string cases[] = {
        "<section><?sb \"InstId=ChartDescription\",\"Template=Load\"?></section>",
        "<section><?sb \"InstId=ChartDescription\",\"Template=Load\",\"PData=x\"?></section>",
        "<section><?sb \"InstId=ChartDescription\",\"Template=Load\",\"PData=-1\"?></section>",
        "<section><?sb \"InstId=ChartDescription\",\"Template=Load\",\"PData=1" + handle + "\"?></section>",
        "<section><?sb \"InstId=ChartDescription\",\"Template=../Load\",\"PData=0\"?></section>",
        "<section><?sb \"InstId=ChartDescription\",\"Template=Load\",\"PData=0\"?></section>",  // no factory
        "<para><?sb \"InstId=ChartDescription\",\"Template=Load\",\"PData=" + handle + "\"?></para>",
        "<?sb \"InstId=ChartDescription\",\"Template=Load\",\"PData=" + handle + "\"?><section/>"};
    for (const std::string& xml : cases) {
        std::string out;
        EXPECT_EQ(Run("ChartDescription", xml, out), E_UNEXPECTED) << xml;
        EXPECT_EQ(out, TRG_XmlDocument::LoadFromText(xml)->SaveToText());
    }
    // The same processor with a proper instruction does write, so the refusals above are not due
    // to the setup.
    std::string out;
    EXPECT_EQ(Run("ChartDescription", Section("ChartDescription"), out), S_OK);
    EXPECT_EQ(Query(out, "/section/para"), Texts{"written"});
}

TEST_F(ProcessorsTest, ValuesArePlacedInPiecesOfFiftyCharacters) {
    const std::string letters(120, 'x');
    struct Case {
        std::string value;
        Texts entries;  // of every row, first cell then value
    };
    // 50 characters fill one row exactly, and the 51st opens a second row with an empty caption
    // cell. 120 characters make rows of 50, 50 and 20. Space around the value is dropped first,
    // and an empty value still gets its cell.
    const Case cases[] = {
        {std::string(50, 'a'), {"cap", std::string(50, 'a')}},
        {std::string(50, 'a') + "b", {"cap", std::string(50, 'a'), "", "b"}},
        {std::string(50, 'a') + std::string(50, 'b') + std::string(20, 'c'),
         {"cap", std::string(50, 'a'), "", std::string(50, 'b'), "", std::string(20, 'c')}},
        {"  \t value \r\n", {"cap", "value"}},
        {"", {"cap", ""}},
        // 50 characters of two bytes each stay one piece.
        {[] { std::string s; for (int i = 0; i < 51; ++i) s += "\xc3\xa9"; return s; }(),
         {"cap", [] { std::string s; for (int i = 0; i < 50; ++i) s += "\xc3\xa9"; return s; }(), "", "\xc3\xa9"}}};
    for (const Case& c : cases) {
        const auto doc = TRG_XmlDocument::LoadFromText("<section/>");
        TComPtr<IRG_XMLNode> section;
        XmlNodeOf(doc)->GetFirstChild(section.PutOut());
        // The table has the style "2" and two columns, the same as the details table.
        const TRG_Node tgroup = BeginTable(TRG_Node(section), "2", 2);
        TRG_Node row = BodyRow(tgroup);
        AddEntry(row, "cap");
        // The first piece goes into the row that already holds the caption. Further pieces need
        // rows of their own, which is why the group is passed along with the row.
        AddChunkedValue(tgroup, row, c.value);
        EXPECT_EQ(Query(doc->SaveToText(), "//tbody/row/entry"), c.entries) << c.value;
    }
}

TEST_F(ProcessorsTest, DetailsAreACaptionAndValueTable) {
    // A line is split at its colon, which stays with the caption, and the tabs before the value
    // are dropped. The empty line gives no row, and the line without a colon becomes a value with
    // an empty caption.
    view_->Details = {"Title:\t\tLoad", "Current Results:\t/runs/r1", "", "no colon here", "Granularity: \t5 s"};
    std::string out;
    ASSERT_EQ(Run("ChartDetails", Section("ChartDetails"), out), S_OK);
    EXPECT_EQ(Query(out, "/section/informaltable/@TabStyle"), Texts{"2"});
    EXPECT_EQ(Query(out, "/section/informaltable/tgroup/@cols"), Texts{"2"});
    EXPECT_TRUE(Query(out, "//thead").empty());
    EXPECT_EQ(Query(out, "//tbody/row/entry"),
              (Texts{"Title:", "Load", "Current Results:", "/runs/r1", "", "no colon here", "Granularity:", "5 s"}));

    view_->Details.clear();
    // Success with nothing written is the answer to an empty list, so a report does not end up
    // with an empty table.
    ASSERT_EQ(Run("ChartDetails", Section("ChartDetails"), out), S_OK);
    EXPECT_TRUE(Query(out, "//informaltable").empty()) << "no lines, no table";
}

TEST_F(ProcessorsTest, NotesAndDescriptionSetTheTextOfTheSectionsPara) {
    std::string out;
    ASSERT_EQ(Run("ChartNotes", Section("ChartNotes", "<para>old</para>"), out), S_OK);
    EXPECT_EQ(Query(out, "/section/para"), Texts{"old"}) << "no notes: untouched";
    view_->HasNoteList = true;
    for (const char* line : {"l1", "l2", "l3"}) view_->NoteList.Add(line);
    ASSERT_EQ(Run("ChartNotes", Section("ChartNotes", "<para>old</para>"), out), S_OK);
    // Every line ends in "\r\n", the last one too.
    EXPECT_EQ(Query(out, "/section/para"), Texts{"l1\r\nl2\r\nl3\r\n"});

    ASSERT_EQ(Run("ChartDescription", Section("ChartDescription", "<para>old</para>"), out), S_OK);
    // Unlike missing notes, a missing description does clear the para: the old text is replaced by
    // an empty one.
    EXPECT_EQ(Query(out, "/section/para"), Texts{""}) << "a window without a chart has no description";

    view_->Description = "later";
    // Two instructions in one section both run. The text is set, not appended, so "later" stands
    // there once.
    const std::string two = "<section><para>old</para><?sb \"InstId=ChartDescription\",\"Template=Load\",\"PData=" +
                            std::to_string(view_->GetWindowHandle()) + "\"?>" +
                            "<?sb \"InstId=ChartDescription\",\"Template=Load\",\"PData=" +
                            std::to_string(view_->GetWindowHandle()) + "\"?></section>";
    ASSERT_EQ(Run("ChartDescription", two, out), S_OK);
    EXPECT_EQ(Query(out, "/section/para"), Texts{"later"});
}

TEST_F(ProcessorsTest, TheImageIsAJpegOfTheReportSizeInTheImageFolder) {
    for (bool drawnNotes : {false, true}) {
        view_->NotesDrawn = drawnNotes;
        view_->Sizes.clear();
        std::string out;
        ASSERT_EQ(Run("ChartImage", Section("ChartImage"), out), S_OK);
        // With notes drawn, both sides are left to the view, whereas the HTML report keeps its
        // width of 780 and frees only the height.
        const std::pair<int, int> expected = drawnNotes ? std::pair{-1, -1} : std::pair{780, 480};
        EXPECT_EQ(view_->Sizes, (std::vector<std::pair<int, int>>{expected}));
        // The handle in the name keeps the images of two windows with the same template apart.
        const std::string file = images_ + "Load" + std::to_string(view_->GetWindowHandle()) + ".jpg";
        EXPECT_EQ(Query(out, "/section/mediaobject/imageobject/imagedata/@fileref"), Texts{file});
        EXPECT_EQ(Query(out, "/section/mediaobject/imageobject/imagedata/@format"), Texts{"jpg"});
        std::ifstream in(file, std::ios::binary);
        const test::DecodedJpeg jpeg = test::DecodeJpeg(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
        EXPECT_TRUE(jpeg.ok && jpeg.progressive);
        EXPECT_EQ(jpeg.width, drawnNotes ? 320 : 780);
        EXPECT_EQ(jpeg.height, drawnNotes ? 200 : 480);
    }
    // The instruction still says Template=Load, so the refusal comes from the name the view itself
    // gives. Joined to the folder, "../Load" would place the image outside it.
    view_->Template = "../Load";
    std::string out;
    EXPECT_EQ(Run("ChartImage", Section("ChartImage"), out), E_UNEXPECTED);
    // The failure also leaves COM error information, which is taken here so that it does not
    // remain for a later test.
    EXPECT_TRUE(TakeErrorInfoTexts().present);
}

TEST_F(ProcessorsTest, TheLegendTableShortensCaptionsAndNamesColourSwatches) {
    test::TGridChart grid;
    auto info = test::MakeXYInfo({0, 1}, {{1, 2}, {3, 4}});
    info->SetLegendColumnsLength(4);
    const char* const captions[] = {"Color", "Measurement", "Maximum", "The Average of it"};
    for (int c = 0; c < 4; ++c) {
        info->LegendColumns[static_cast<size_t>(c)] = std::make_unique<TLegendColumn>();
        info->LegendColumns[static_cast<size_t>(c)]->Name = captions[c];
    }
    info->LegendColumnCount = 4;
    // Each row belongs to one series. The first cell is its colour as a decimal number: 255 is
    // red, and 65280, which is 0x00FF00, is green.
    info->LegendTexts = {{"255", "Msr1", "0", "0.00"}, {"65280", "Msr2", "10", "0"}};
    grid.Data->AddInfo(std::move(info));
    view_->AttachChart(grid.Chart.get());
    std::string out;
    ASSERT_EQ(Run("ChartLegend", Section("ChartLegend"), out), S_OK);
    EXPECT_EQ(Query(out, "/section/informaltable/@TabStyle"), Texts{"3"});
    EXPECT_EQ(Query(out, "//tgroup/@cols"), Texts{"4"});
    // Maximum becomes Max and Average becomes Avg, also in the middle of a caption.
    EXPECT_EQ(Query(out, "//thead/row/entry"), (Texts{"Color", "Measurement", "Max", "The Avg of it"}));
    // The colour cell is replaced by the path of a swatch image named after the number. A cell
    // that is exactly "0" is shown as "0.0", while "0.00" and "10" stay as they are.
    EXPECT_EQ(Query(out, "//tbody/row/entry"),
              (Texts{images_ + "Color255.jpeg", "Msr1", "0.0", "0.00", images_ + "Color65280.jpeg", "Msr2", "10",
                     "0.0"}));
    // Only the measurement name is aligned left.
    EXPECT_EQ(Query(out, "//tbody/row[1]/entry/@align"), (Texts{"Center", "Left", "Center", "Center"}));
    std::ifstream in(images_ + "Color255.jpeg", std::ios::binary);
    const test::DecodedJpeg swatch = test::DecodeJpeg(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
    EXPECT_TRUE(swatch.ok);
    EXPECT_EQ(swatch.width, 15);
    EXPECT_EQ(swatch.height, 10);

    view_->Legend = false;  // a multi-display graph
    ASSERT_EQ(Run("ChartLegend", Section("ChartLegend"), out), S_OK);
    EXPECT_TRUE(Query(out, "//informaltable").empty());
    // The grid is a local, so the view must let go of its chart before the test ends.
    view_->DetachChart();
}

TEST_F(ProcessorsTest, MeasurementDescriptionsAreOneRowPerSeries) {
    test::TGridChart grid;
    auto first = test::MakeXYInfo({0, 1}, {{1, 2}, {3, 4}});
    first->SetMonitorType("Web Resources");
    // Only the first of the two series gets a description. The second still has its row, with
    // "N/A" in the last column.
    first->GetSeries(0)->Describe = {4, 1, "a\r\nb"};
    auto second = test::MakeXYInfo({0}, {{1}});
    second->MonitorType = "Web";  // a text that was never set shows the display name
    second->GetSeries(0)->Describe = {5, 1, ""};
    auto fourth = test::MakeXYInfo({0}, {{1}});
    fourth->SetMonitorType("");  // set empty: empty
    fourth->GetSeries(0)->Describe = {6, 1, "d"};
    // The infos are handed over in this order, and the rows of the table follow it.
    grid.Data->AddInfo(std::move(first));
    grid.Data->AddInfo(std::move(second));
    grid.Data->AddInfo(test::MakeXYInfo({0}, {{7}}));  // no descriptions: no rows
    grid.Data->AddInfo(std::move(fourth));
    view_->AttachChart(grid.Chart.get());
    std::string out;
    ASSERT_EQ(Run("MeasurementDesc", Section("MeasurementDesc"), out), S_OK);
    EXPECT_EQ(Query(out, "/section/informaltable/@TabStyle"), Texts{"5"});
    EXPECT_EQ(Query(out, "//tgroup/@cols"), Texts{"3"});
    EXPECT_EQ(Query(out, "//thead/row/entry"), (Texts{"Measurement", "Monitor Type", "Description"}));
    // The four infos give 2, 1, 0 and 1 rows, so 12 cells in all. An empty description reads
    // "N/A", as does a monitor type that did not go through its setter, but one set to an empty
    // text stays empty.
    EXPECT_EQ(Query(out, "//tbody/row/entry"),
              (Texts{"Msr1", "Web Resources", "a\r\nb", "Msr2", "Web Resources", "N/A", "Msr1", "N/A", "N/A", "Msr1",
                     "", "d"}));
    // Two of the three cells in a row carry an alignment, since the query finds only attributes
    // that exist.
    EXPECT_EQ(Query(out, "//tbody/row[1]/entry/@align"), (Texts{"Left", "Left"}));
    view_->DetachChart();
}

TEST_F(ProcessorsTest, TheGlossaryHasOneSubSectionPerSectionInFileOrder) {
    const std::string glossary = "<section><?sb \"InstId=Terminology\"?></section>";
    // The sections are deliberately not in alphabetical order, and the second one spells its title
    // key in lower case.
    install_.WriteData("Terminology.asc", "[Z]\nTitle=First\nterm1=def 1\nTerm2=def 2\n[A]\ntitle=Second\n");
    std::string out;
    ASSERT_EQ(Run("Terminology", glossary, out), S_OK);
    EXPECT_EQ(Query(out, "/section/section/title"), (Texts{"First", "Second"}));
    EXPECT_EQ(Query(out, "/section/section/informaltable/@TabStyle"), (Texts{"5", "5"}));
    EXPECT_EQ(Query(out, "/section/section/informaltable/tgroup/@cols"), (Texts{"2", "2"}));
    EXPECT_EQ(Query(out, "/section/section/informaltable/tgroup/thead/row/entry"),
              (Texts{"Term", "Definition", "Term", "Definition"}));
    // The key spelled "Title" serves as the heading and is not repeated among the terms.
    EXPECT_EQ(Query(out, "/section/section[1]//tbody/row/entry"), (Texts{"term1", "def 1", "Term2", "def 2"}));
    EXPECT_EQ(Query(out, "/section/section[2]//tbody/row/entry"), (Texts{"title", "Second"}))
        << "a key spelled otherwise is also a term";
    EXPECT_EQ(Query(out, "/section/section[1]//tbody/row/entry/@align"), Texts(4, "Left"));

    // An empty file is a glossary without entries and succeeds. A file that is absent is refused,
    // as the last steps show.
    install_.WriteData("Terminology.asc", "");
    ASSERT_EQ(Run("Terminology", glossary, out), S_OK);
    EXPECT_TRUE(Query(out, "/section/section").empty());

    // Mode 2 reads Terminology_kv.asc instead. Terminology.asc exists at this point, so there is
    // no falling back to it.
    ResultMode = 2;
    EXPECT_EQ(Run("Terminology", glossary, out), E_UNEXPECTED) << "no Terminology_kv.asc";
    install_.WriteData("Terminology_kv.asc", "[K]\nTitle=Tuning\n");
    ASSERT_EQ(Run("Terminology", glossary, out), S_OK);
    EXPECT_EQ(Query(out, "/section/section/title"), Texts{"Tuning"});
    ResultMode = 1;
    std::filesystem::remove(install_.DataDir() + "Terminology.asc");
    EXPECT_EQ(Run("Terminology", glossary, out), E_UNEXPECTED);
    EXPECT_TRUE(Query(out, "/section/section").empty());
}

TEST_F(ProcessorsTest, WithoutTheNamesMapAProcessorFailsWithItsMessage) {
    // This leaves a map that exists but holds no names, which is a different state from having no
    // map.
    UINamesMapFinalize();
    UINamesMapInitialize();
    test::TGridChart grid;
    auto info = test::MakeXYInfo({0}, {{1}});
    // An info without any description adds no rows, so one is needed to give the processor
    // something to write.
    info->GetSeries(0)->Describe = {4, 1, "d"};
    grid.Data->AddInfo(std::move(info));
    view_->AttachChart(grid.Chart.get());
    std::string out;
    // Takes away error information left by earlier calls, so that the text read below belongs to
    // this run.
    TakeErrorInfoTexts();
    EXPECT_EQ(Run("MeasurementDesc", Section("MeasurementDesc"), out), E_UNEXPECTED);
    EXPECT_EQ(TakeErrorInfoTexts().description, "Error: Names map was not loaded");
    view_->DetachChart();
}

TEST(TopTransactions, TheLastThreeRowsAreShownLastFirst) {
    struct Case {
        size_t rows;  // the header included
        std::vector<size_t> shown;
    };
    // Row 0 is the header and is never shown. Of 6 rows the data are 1 to 5, and the last three in
    // reverse are 5, 4, 3. With 3 rows only 2 and 1 are left, and a header alone or no rows at all
    // gives an empty list.
    const Case cases[] = {{6, {5, 4, 3}}, {4, {3, 2, 1}}, {3, {2, 1}}, {1, {}}, {0, {}}};
    for (const Case& c : cases) EXPECT_EQ(RG_TopRows(c.rows), c.shown) << c.rows;
}

}  // namespace
}  // namespace sba
