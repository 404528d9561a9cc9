// Our report generator as the session object meets it: made through the class store once
// registered, given the processors, and filling a template over a generated run into a document
// that libxml2 reads, whose images decode.
#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HandleRegistry.h"
#include "ImageDecoding.h"
#include "InprocServer.h"
#include "SbaCOM_ReportManager.h"
#include "SbaCOM_ResultManager.h"
#include "SessionObjectFixture.h"
#include "StringList.h"

namespace sba {
namespace {

namespace fs = std::filesystem;
using test::NewSessionObject;
using test::SessionObjectSetting;
using test::TextOf;
using Texts = std::vector<std::string>;

Texts Query(const std::string& file, const std::string& path) {
    Texts found;
    xmlDocPtr doc = xmlReadFile(file.c_str(), nullptr, XML_PARSE_NONET);
    EXPECT_TRUE(doc) << file;
    if (!doc) return found;
    xmlXPathContextPtr context = xmlXPathNewContext(doc);
    xmlXPathObjectPtr result = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(path.c_str()), context);
    if (result && result->nodesetval)
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            xmlChar* text = xmlNodeGetContent(result->nodesetval->nodeTab[i]);
            found.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
            xmlFree(text);
        }
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
    xmlFreeDoc(doc);
    return found;
}

HRESULT Registration(bool unregister) {
    std::shared_ptr<TInprocLibrary> library;
    HRESULT hr = LoadedInprocLibrary(test::BinaryDir() + "/bin/libreport_generator.so", library);
    if (SUCCEEDED(hr)) hr = unregister ? library->UnregisterServer() : library->RegisterServer();
    return hr;
}

// The element of a loaded template that the designer places an instruction into.
TComPtr<IRG_XMLNode> SectionNumber(IUnknown* document, int n) {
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

TEST(SessionReportGenerator, FillsATemplateOfEveryInstructionOverAGeneratedRun) {
    SessionObjectSetting();
    ASSERT_EQ(Registration(false), S_OK);
    const std::string folder = SessionObjectSetting().Folder("rg");
    const std::string images = folder + "/images/";
    fs::create_directories(images);

    TComPtr<TSba_KestrelCOMInterface> s = NewSessionObject();
    TComPtr<IRG_Facade> generator;
    ASSERT_EQ(s->Get_ReportGenerator(generator.PutOut()), S_OK);
    ASSERT_TRUE(generator) << "made through the class store";
    TStringList names;
    names.SetCommaText(TextOf([&](BSTR* t) { return generator->GetRegisteredNames(t); }));
    EXPECT_EQ(names.Count(), 13);
    EXPECT_EQ(names[0], "Terminology");
    EXPECT_EQ(names[12], "ChartDescription");
    ASSERT_EQ(generator->SetImagesFolder(WideString(images).Get()), S_OK);

    ASSERT_EQ(TextOf([&](BSTR* t) { return s->NewSession(WideString(folder + "/session").Get(), t); }), "");
    TComPtr<IDispatch> result, report;
    ASSERT_EQ(s->ResultManager()->AddSba_Result(WideString(SessionObjectSetting().ResultFile).Get(), result.PutOut()),
              S_OK);
    ASSERT_EQ(s->ReportManager()->CreateSba_Report(result.As<ISba_Result>().Get(), WideString("ResponseTime").Get(),
                                                   report.PutOut()),
              S_OK);
    int32_t open = 0;
    ASSERT_EQ(report.As<ISba_Report>()->GetReportObject(&open), S_OK);

    // The designer's side: instructions placed into the sections of a template.
    const std::string blank = folder + "/blank.xml";
    {
        std::ofstream out(blank);
        out << "<article>";
        for (int i = 0; i < 9; ++i) out << "<section><title>Part " << i << "</title></section>";
        out << "</article>";
    }
    TComPtr<IUnknown> document;
    ASSERT_EQ(generator->LoadTemplate(WideString(blank).Get(), document.PutOut()), S_OK);
    struct Placed {
        const char* name;
        const char* tmpl;
        int32_t pdata;
    };
    const Placed placed[] = {{"Terminology", "", 0},          {"ChartImage", "VuserStateGraph", 0},
                             {"ChartLegend", "VuserStateGraph", 0}, {"ChartDetails", "ResponseTime", open},
                             {"ChartNotes", "ResponseTime", open},  {"ChartDescription", "ResponseTime", open},
                             {"MeasurementDesc", "VuserStateGraph", 0}, {"ChartImage", "ResponseTime", open},
                             {"ChartImage", "Lo\"ad", 0}};
    for (int i = 0; i < 9; ++i) {
        const Placed& p = placed[i];
        ASSERT_EQ(generator->PlaceInstruction(WideString(p.name).Get(), SectionNumber(document.Get(), i).Get(),
                                              WideString(p.tmpl).Get(), p.pdata),
                  S_OK)
            << p.name;
    }
    const std::string tmpl = folder + "/template.xml";
    ASSERT_EQ(generator->SaveTemplate(document.Get(), WideString(tmpl).Get()), S_OK);
    document = nullptr;
    {
        std::ofstream more(tmpl, std::ios::app);  // a comment after the root is still a template
        more << "<!-- end -->\n";
    }

    const std::string out = folder + "/report.xml";
    ASSERT_EQ(generator->FillTemplate(WideString(tmpl).Get(), WideString(out).Get()), S_OK)
        << TakeErrorInfoTexts().description;
    int32_t count = 0;
    ASSERT_EQ(generator->Get_AnswerCount(&count), S_OK);
    Texts answers;
    for (int32_t i = 0; i < count; ++i) answers.push_back(TextOf([&](BSTR* t) { return generator->GetAnswer(i, t); }));
    EXPECT_EQ(answers, (Texts{"Terminology: 0x00000000", "ChartImage: 0x00000000", "ChartLegend: 0x00000000",
                              "ChartDetails: 0x00000000", "ChartNotes: 0x00000000", "ChartDescription: 0x00000000",
                              "MeasurementDesc: 0x00000000", "ChartImage: 0x00000000", "ChartImage: 0x8000FFFF"}));

    // The instructions stay in place; the quoted template came back whole.
    const Texts instructions = Query(out, "//processing-instruction('sb')");
    ASSERT_EQ(instructions.size(), 9u);
    TStringList items;
    items.SetCommaText(instructions[8]);
    EXPECT_EQ(items.Values("Template"), "Lo\"ad");

    EXPECT_FALSE(Query(out, "/article/section[1]/section/title").empty()) << "the glossary";
    EXPECT_FALSE(Query(out, "/article/section[3]//tbody/row").empty()) << "the legend";
    EXPECT_EQ(Query(out, "/article/section[4]//tbody/row[1]/entry"), (Texts{"Title:", "Average Transaction Response Time"}));
    const Texts files = Query(out, "//imagedata/@fileref");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1], images + "ResponseTime" + std::to_string(open) + ".jpg");
    ASSERT_TRUE(files[0].starts_with(images + "VuserStateGraph"));
    const int32_t built = std::stoi(files[0].substr((images + "VuserStateGraph").size()));
    EXPECT_EQ(FindHandle(built, THandleKind::GraphWindow), nullptr) << "the window built for the template is gone";
    EXPECT_NE(FindHandle(open, THandleKind::GraphWindow), nullptr) << "the report's window stays";

    Texts decoded = files;
    for (const std::string& swatch : Query(out, "/article/section[3]//tbody/row/entry[1]")) decoded.push_back(swatch);
    for (const std::string& file : decoded) {
        const test::DecodedJpeg jpeg = test::DecodeJpeg(test::ReadFileBytes(file));
        EXPECT_TRUE(jpeg.ok) << file;
    }

    generator = nullptr;
    report = nullptr;
    result = nullptr;
    s = nullptr;
    EXPECT_EQ(Registration(true), S_OK);
}

}  // namespace
}  // namespace sba
