// Our report generator as the session object meets it: made through the class store once
// registered, given the thirteen processors, and filling a template of every instruction over a
// generated run with scripts of two types into a document that libxml2 reads, whose images decode.
#include <gtest/gtest.h>


#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GenRun.h"
#include "HandleRegistry.h"
#include "ImageDecoding.h"
#include "IniFiles.h"
#include "InprocServer.h"
#include "SbaCOM_ReportManager.h"
#include "SbaCOM_ResultManager.h"
#include "SessionObjectFixture.h"
#include "StringList.h"
#include "XPathTexts.h"

namespace sba {
namespace {

namespace fs = std::filesystem;
using test::NewSessionObject;
using test::SessionObjectSetting;
using test::TextOf;
using Texts = std::vector<std::string>;

// The file is read again on each call, so a query sees what is on disk at that moment. Callers
// index the returned texts, which makes the order of the matches part of what is compared.
Texts Query(const std::string& file, const std::string& path) {
    return test::XPathTexts(test::ReadWholeFile(file), path);
}

// Our generator and run-time settings viewer registered or unregistered.
HRESULT Registration(bool unregister) {
    // Both libraries are loaded from the build's own bin directory, so the test registers what was
    // just built. Any answer other than S_OK, S_FALSE included, ends the loop and is returned; the
    // second library is then left as it was.
    for (const char* name : {"libreport_generator.so", "librts_viewer.so"}) {
        std::shared_ptr<TInprocLibrary> library;
        HRESULT hr = LoadedInprocLibrary(test::BinaryDir() + "/bin/" + name, library);
        if (SUCCEEDED(hr)) hr = unregister ? library->UnregisterServer() : library->RegisterServer();
        if (hr != S_OK) return hr;
    }
    return S_OK;
}

// The element of a loaded template that the designer places an instruction into.
TComPtr<IRG_XMLNode> SectionNumber(IUnknown* document, int n) {
    // Counts from 0 while XPath counts from 1: number 3 is section[4] in the queries below. The
    // walk goes from the document to its root element, to that element's first child, then n
    // siblings on. If the siblings run out, the loop stops on the empty pointer and null is
    // returned.
    TComPtr<IRG_XMLNode> node = TComPtr<IUnknown>(document).As<IRG_XMLNode>(), root, section;
    node->GetFirstChild(root.PutOut());
    root->GetFirstChild(section.PutOut());
    for (int i = 0; i < n && section; ++i) {
        TComPtr<IRG_XMLNode> next;
        section->GetNextSibling(next.PutOut());
        section = next;
    }
    return section;
}

// The order of the steps matters: the libraries are registered before the session object is asked
// for a generator, the summary is computed and the report opened before the fill, and each
// interface is released before the libraries are unregistered.
TEST(SessionReportGenerator, FillsATemplateOfEveryInstructionOverAGeneratedRun) {
    SessionObjectSetting();
    ASSERT_EQ(Registration(false), S_OK);
    const std::string folder = SessionObjectSetting().Folder("rg");
    // The trailing slash is needed because image names are expected as plain concatenation:
    // images, then the graph's name, then a number, then ".jpg".
    const std::string images = folder + "/images/";
    fs::create_directories(images);

    TComPtr<TSba_KestrelCOMInterface> s = NewSessionObject();
    TComPtr<IRG_Facade> generator;
    // The pointer is checked apart from the result code, since S_OK alone does not show that an
    // object came back.
    ASSERT_EQ(s->Get_ReportGenerator(generator.PutOut()), S_OK);
    ASSERT_TRUE(generator) << "made through the class store";
    TStringList names;
    // The names arrive as one comma-separated text. Checking the count with the first and the last
    // name pins the size and both ends of the order, but not the names between.
    names.SetCommaText(TextOf([&](BSTR* t) { return generator->GetRegisteredNames(t); }));
    EXPECT_EQ(names.Count(), 13);
    EXPECT_EQ(names[0], "Terminology");
    EXPECT_EQ(names[12], "ChartDescription");
    ASSERT_EQ(generator->SetImagesFolder(WideString(images).Get()), S_OK);

    // A run whose two scripts are of two types.
    const std::string run = folder + "/run";
    // Two groups and two script types are asked for together, and the checks below rely on the
    // pairing: group_1 runs the QTWeb script and group_2 the Java one.
    gen::GenerateRun(gen::KnobsFromArgs({"generation=6", "seed=7", "groups=2", "vusers=3", "hosts=2", "duration=300",
                                         "monitors=2", "monitor_samples=6", "wan=0", "script_types=QTWeb,Java"}),
                     run);
    ASSERT_EQ(TextOf([&](BSTR* t) { return s->NewSession(WideString(folder + "/session").Get(), t); }), "");
    TComPtr<IDispatch> result, report;
    ASSERT_EQ(s->ResultManager()->AddSba_Result(WideString(run + "/" + gen::ResultFileName(run)).Get(), result.PutOut()),
              S_OK);
    ASSERT_EQ(s->CreateSummaryData(), S_OK) << "the scenario summary's values";
    ASSERT_EQ(s->ReportManager()->CreateSba_Report(result.As<ISba_Result>().Get(), WideString("ResponseTime").Get(),
                                                   report.PutOut()),
              S_OK);
    int32_t open = 0;
    // This number identifies the report's open graph window. Passed along with an instruction, it
    // makes the generator draw from that window, while 0 leaves it to build one from the named
    // template.
    ASSERT_EQ(report.As<ISba_Report>()->GetReportObject(&open), S_OK);

    // The designer's side: instructions placed into the sections of a template.
    const std::string blank = folder + "/blank.xml";
    {
        std::ofstream out(blank);
        out << "<article>";
        // One section is written for each entry of the placed table, so this 15, the table's
        // length and the bound of the placing loop must change together. No white space separates
        // the sections, so each sibling step in SectionNumber lands on a section.
        for (int i = 0; i < 15; ++i) out << "<section><title>Part " << i << "</title></section>";
        out << "</article>";
    }
    TComPtr<IUnknown> document;
    ASSERT_EQ(generator->LoadTemplate(WideString(blank).Get(), document.PutOut()), S_OK);
    struct Placed {
        const char* name;
        const char* tmpl;
        int32_t pdata;
    };
    // The entry at index i goes into section i + 1 of the XPath queries: ChartLegend at index 2 is
    // section[3], Scripts at index 9 is section[10]. Thirteen different names appear, ChartImage
    // three times: from a template, from the open window, and with a graph name holding a quote
    // that matches no graph.
    const Placed placed[] = {{"Terminology", "", 0},          {"ChartImage", "VuserStateGraph", 0},
                             {"ChartLegend", "VuserStateGraph", 0}, {"ChartDetails", "ResponseTime", open},
                             {"ChartNotes", "ResponseTime", open},  {"ChartDescription", "ResponseTime", open},
                             {"MeasurementDesc", "VuserStateGraph", 0}, {"ChartImage", "ResponseTime", open},
                             {"ChartImage", "Lo\"ad", 0},
                             {"Scripts", "", 0},          {"ScenarioSummary", "", 0},
                             {"TopTransactions", "", 0},  {"RunTimeSettings", "", 0},
                             {"SchedulerInfo", "", 0},    {"ResultFiles", "", 0}};
    for (int i = 0; i < 15; ++i) {
        const Placed& p = placed[i];
        ASSERT_EQ(generator->PlaceInstruction(WideString(p.name).Get(), SectionNumber(document.Get(), i).Get(),
                                              WideString(p.tmpl).Get(), p.pdata),
                  S_OK)
            << p.name;
    }
    const std::string tmpl = folder + "/template.xml";
    ASSERT_EQ(generator->SaveTemplate(document.Get(), WideString(tmpl).Get()), S_OK);
    // FillTemplate takes the template by file name, so the loaded document is no longer needed
    // once saved and is let go before the file is appended to.
    document = nullptr;
    {
        std::ofstream more(tmpl, std::ios::app);  // a comment after the root is still a template
        more << "<!-- end -->\n";
    }

    const std::string out = folder + "/report.xml";
    // The fill as a whole succeeds although one instruction does not: a failing instruction is
    // reported in its own answer and does not stop those after it.
    ASSERT_EQ(generator->FillTemplate(WideString(tmpl).Get(), WideString(out).Get()), S_OK)
        << TakeErrorInfoTexts().description;
    int32_t count = 0;
    ASSERT_EQ(generator->Get_AnswerCount(&count), S_OK);
    Texts answers;
    for (int32_t i = 0; i < count; ++i) answers.push_back(TextOf([&](BSTR* t) { return generator->GetAnswer(i, t); }));
    // One answer per instruction, in the order of the sections, as the name and the HRESULT in
    // hexadecimal. The ninth, for the graph with the quote in its name, is 0x8000FFFF, which is
    // E_UNEXPECTED.
    EXPECT_EQ(answers, (Texts{"Terminology: 0x00000000", "ChartImage: 0x00000000", "ChartLegend: 0x00000000",
                              "ChartDetails: 0x00000000", "ChartNotes: 0x00000000", "ChartDescription: 0x00000000",
                              "MeasurementDesc: 0x00000000", "ChartImage: 0x00000000", "ChartImage: 0x8000FFFF",
                              "Scripts: 0x00000000", "ScenarioSummary: 0x00000000", "TopTransactions: 0x00000000",
                              "RunTimeSettings: 0x00000000", "SchedulerInfo: 0x00000000", "ResultFiles: 0x00000000"}));

    // The instructions stay in place; the quoted template came back whole.
    const Texts instructions = Query(out, "//processing-instruction('sb')");
    // Fatal on purpose, as the next lines read element 8.
    ASSERT_EQ(instructions.size(), 15u);
    TStringList items;
    items.SetCommaText(instructions[8]);
    EXPECT_EQ(items.Values("Template"), "Lo\"ad");

    EXPECT_FALSE(Query(out, "/article/section[1]/section/title").empty()) << "the glossary";
    EXPECT_FALSE(Query(out, "/article/section[3]//tbody/row").empty()) << "the legend";
    EXPECT_EQ(Query(out, "/article/section[4]//tbody/row[1]/entry"), (Texts{"Title:", "Average Transaction Response Time"}));

    // The script rows are the run's distinct script paths, as its result file names them.
    TMemIniFile runFile(run + "/" + gen::ResultFileName(run));
    TStringList scripts;
    runFile.ReadSection("Scripts", scripts);
    Texts paths;
    // The keys of the section are only labels; the value behind each key is the script's path,
    // which the report shows in its third column.
    for (int i = 0; i < scripts.Count(); ++i) paths.push_back(runFile.ReadString("Scripts", scripts[i], ""));
    Texts shown = Query(out, "/article/section[10]//tbody/row/entry[3]");
    std::sort(paths.begin(), paths.end());
    std::sort(shown.begin(), shown.end());
    // Both lists are sorted first, so the order of the rows is free, but a missing, extra or
    // repeated path still fails.
    EXPECT_EQ(shown, paths);
    EXPECT_EQ(paths.size(), 2u);
    EXPECT_EQ(Query(out, "/article/section[13]/section/title"), (Texts{"Java", "QTWeb"})) << "the run-time settings";
    // Rows come in document order, so group_2 stands first because its Java section precedes the
    // QTWeb one.
    EXPECT_EQ(Query(out, "/article/section[13]/section//tbody/row/entry[1]"), (Texts{"group_2", "group_1"}));
    EXPECT_EQ(Query(out, "/article/section[11]//tbody/row/entry[1]"),
              (Texts{"Duration:", "Maximum Running Vusers:", "Total Throughput (bytes):", "Total Hits:"}));
    for (const std::string& value : Query(out, "/article/section[11]//tbody/row/entry[2]")) EXPECT_NE(value, "N/A");
    EXPECT_FALSE(Query(out, "/article/section[12]//tbody/row").empty()) << "the top transactions";
    EXPECT_EQ(Query(out, "/article/section[14]//tbody/row[1]/entry[1]"), Texts{"Started on:"});
    EXPECT_EQ(Query(out, "/article/section[15]//tbody/row[1]/entry[1]"), Texts{"Scenario:"});
    const Texts files = Query(out, "//imagedata/@fileref");
    // Three ChartImage instructions were placed but only two images are expected: the one that
    // failed leaves no image reference.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1], images + "ResponseTime" + std::to_string(open) + ".jpg");
    ASSERT_TRUE(files[0].starts_with(images + "VuserStateGraph"));
    // The digits after the graph's name are the number of the window that was built for this
    // image. std::stoi stops at the first non-digit, so "12.jpg" gives 12. The prefix check above
    // must be fatal, or the substring could start in the wrong place.
    const int32_t built = std::stoi(files[0].substr((images + "VuserStateGraph").size()));
    EXPECT_EQ(FindHandle(built, THandleKind::GraphWindow), nullptr) << "the window built for the template is gone";
    EXPECT_NE(FindHandle(open, THandleKind::GraphWindow), nullptr) << "the report's window stays";

    Texts decoded = files;
    // The first column of the legend holds the file name of each row's colour swatch, so these
    // images are decoded along with the two charts.
    for (const std::string& swatch : Query(out, "/article/section[3]//tbody/row/entry[1]")) decoded.push_back(swatch);
    for (const std::string& file : decoded) {
        const test::DecodedJpeg jpeg = test::DecodeJpeg(test::ReadFileBytes(file));
        EXPECT_TRUE(jpeg.ok) << file;
    }

    // The generator comes from one of the registered libraries, so it and the session's objects
    // are released before Registration(true) takes the registrations back.
    generator = nullptr;
    report = nullptr;
    result = nullptr;
    s = nullptr;
    EXPECT_EQ(Registration(true), S_OK);
}

}  // namespace
}  // namespace sba
