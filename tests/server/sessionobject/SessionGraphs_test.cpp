// Graphs saved with a session and re-created when it is opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ImageDecoding.h"
#include "IniFiles.h"
#include "SbaCOM_ReportManager.h"
#include "SbaCOM_ResultManager.h"
#include "SessionObjectFixture.h"

namespace sba {
namespace {

namespace fs = std::filesystem;
using test::NewSessionObject;
using test::SessionObjectSetting;
using test::TextOf;

// Takes the method as a member pointer, so that creating, saving and opening a session share one
// helper. TextOf turns a failed HRESULT into its number in angle brackets, so comparing the answer
// with "" catches both a failed call and a reported message. The WideString temporary lives until
// the call has returned.
std::string Call(TSba_KestrelCOMInterface& s, HRESULT (TSba_KestrelCOMInterface::*method)(BSTR, BSTR*),
                 const std::string& path) {
    return TextOf([&](BSTR* t) { return (s.*method)(WideString(path).Get(), t); });
}

// The index counts from 0. EXPECT records a failure without stopping, so the caller may go on with
// an empty pointer.
TComPtr<ISba_Report> Report(TSba_KestrelCOMInterface& s, int32_t index) {
    TComPtr<IDispatch> item;
    EXPECT_EQ(s.ReportManager()->GetSba_Report(index, item.PutOut()), S_OK);
    return item.As<ISba_Report>();
}

// What is recorded of a report, to be compared before the save and after the reopening.
struct TShown {
    int32_t id = 0;
    std::string title;
    int width = 0, height = 0;
};

// Walks the reports in index order and draws each into its own file, so position i means the same
// report in two recordings. Callers pass a different folder each time, which keeps the later
// images from replacing the earlier ones.
std::vector<TShown> Shown(TSba_KestrelCOMInterface& s, const std::string& imageFolder) {
    std::vector<TShown> shown;
    fs::create_directories(imageFolder);
    int32_t count = 0;
    EXPECT_EQ(s.ReportManager()->GetSba_ReportCount(&count), S_OK);
    for (int32_t i = 0; i < count; ++i) {
        TComPtr<ISba_Report> r = Report(s, i);
        TShown one;
        EXPECT_EQ(r->GetReportID(&one.id), S_OK);
        one.title = TextOf([&](BSTR* t) { return r->GetGraphTitle(t); });
        // The name is passed without an extension, and the picture is read back below with ".png"
        // added.
        const std::string file = imageFolder + "/g" + std::to_string(i);
        // The call reports twice, by its return value and through this variable. Starting at
        // E_FAIL catches a call that returns S_OK but never sets it.
        HRESULT written = E_FAIL;
        EXPECT_EQ(r->GetGraphAsPng(WideString(file).Get(), 320, 240, 1, &written), S_OK);
        EXPECT_EQ(written, S_OK);
        const test::DecodedPng png = test::DecodePng(test::ReadFileBytes(file + ".png"));
        EXPECT_TRUE(png.ok);
        one.width = png.width;
        one.height = png.height;
        shown.push_back(one);
    }
    return shown;
}

TEST(SessionGraphs, SavedGraphsComeBackWithTheirTitlesAndSettings) {
    const std::string folder = SessionObjectSetting().Folder("graphs");
    std::vector<TShown> before;
    {
        // The first session object lives only in this block. It is released before the folder is
        // opened again, so it cannot supply the graphs the second one shows.
        TComPtr<TSba_KestrelCOMInterface> s = NewSessionObject();
        ASSERT_EQ(Call(*s, &TSba_KestrelCOMInterface::NewSession, folder), "");
        TComPtr<IDispatch> result;
        ASSERT_EQ(s->ResultManager()->AddSba_Result(WideString(SessionObjectSetting().ResultFile).Get(), result.PutOut()),
                  S_OK);
        ASSERT_TRUE(result);
        // The same graph name appears twice on purpose: it has to give two separate reports, at
        // indexes 0 and 2, and not one shared report.
        for (const char* name : {"VuserStateGraph", "ResponseTime", "VuserStateGraph"}) {
            TComPtr<IDispatch> report;
            ASSERT_EQ(s->ReportManager()->CreateSba_Report(result.As<ISba_Result>().Get(), WideString(name).Get(),
                                                           report.PutOut()),
                      S_OK)
                << name << ": " << TakeErrorInfoTexts().description;
            ASSERT_TRUE(report) << name;
        }
        ASSERT_EQ(Call(*s, &TSba_KestrelCOMInterface::SaveSession, folder), "");
        before = Shown(*s, SessionObjectSetting().Folder("images_before"));
    }
    for (int j = 0; j < 3; ++j) {
        const std::string base = folder + "/Result0_Graph" + std::to_string(j);
        ASSERT_TRUE(FileExists(base + ".def")) << j;
        EXPECT_TRUE(FileExists(base + ".cfg")) << j;
        const TMemIniFile def(base + ".def");
        EXPECT_EQ(def.ReadString("TabSheet", "Visible", ""), "1");
        // Just the first graph is marked as the active page; graphs 1 and 2 get "0".
        EXPECT_EQ(def.ReadString("TabSheet", "ActivePage", ""), j == 0 ? "1" : "0");
    }
    EXPECT_EQ(TMemIniFile(folder + "/graphs.sba").ReadInteger("Result0", "NumGraphs", -1), 3);

    TComPtr<TSba_KestrelCOMInterface> s = NewSessionObject();
    ASSERT_EQ(Call(*s, &TSba_KestrelCOMInterface::OpenSession, folder), "");
    const std::vector<TShown> after = Shown(*s, SessionObjectSetting().Folder("images_after"));
    ASSERT_EQ(after.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // Report ids count from 1 while indexes count from 0, so index 2 has id 3.
        EXPECT_EQ(after[i].id, static_cast<int32_t>(i + 1));
        EXPECT_EQ(after[i].title, before[i].title);
        // The size comes from the 320 by 240 asked for in Shown, not from the saved settings.
        EXPECT_EQ(after[i].width, 320);
        EXPECT_EQ(after[i].height, 240);
        const TMemIniFile def(folder + "/Result0_Graph" + std::to_string(i) + ".def");
        EXPECT_EQ(def.ReadString("Graph Definitions", "ChartFile", ""),
                  folder + "/Result0_Graph" + std::to_string(i) + ".cfg");
    }

    // Two reports and a second result: graph 2 goes, the second result lists none.
    WideString answer;
    // Index 2 is the last report, so reports 0 and 1 keep their numbers and only the files of
    // graph 2 become stale.
    ASSERT_EQ(s->ReportManager()->DeleteGraph(Report(*s, 2).Get(), answer.PutOut()), S_OK);
    ASSERT_EQ(answer.ToUtf8(), "");
    TComPtr<IDispatch> second;
    ASSERT_EQ(s->ResultManager()->AddSba_Result(WideString(SessionObjectSetting().ResultFile).Get(), second.PutOut()),
              S_OK);
    ASSERT_TRUE(second);
    ASSERT_EQ(Call(*s, &TSba_KestrelCOMInterface::SaveSession, folder), "");
    // The folder still held three graphs from the first save. Saving two into it has to remove the
    // leftover pair, not just write a smaller count.
    EXPECT_FALSE(FileExists(folder + "/Result0_Graph2.def"));
    EXPECT_FALSE(FileExists(folder + "/Result0_Graph2.cfg"));
    EXPECT_TRUE(FileExists(folder + "/Result0_Graph1.def"));
    const TMemIniFile ini(folder + "/graphs.sba");
    EXPECT_EQ(ini.ReadInteger("Result0", "NumGraphs", -1), 2);
    // The default of -1 matters here: a missing key would read as -1 and could not pass for a
    // count of 0.
    EXPECT_EQ(ini.ReadInteger("Result1", "NumGraphs", -1), 0);
    // The session page beside the session file.
    EXPECT_TRUE(FileExists(folder + "/graphs.html"));
}

TEST(SessionGraphs, ReleasingTheSessionObjectFreesTheWindowsFirst) {
    const std::string folder = SessionObjectSetting().Folder("release");
    TComPtr<TSba_KestrelCOMInterface> s = NewSessionObject();
    ASSERT_EQ(Call(*s, &TSba_KestrelCOMInterface::NewSession, folder), "");
    TComPtr<IDispatch> result;
    ASSERT_EQ(s->ResultManager()->AddSba_Result(WideString(SessionObjectSetting().ResultFile).Get(), result.PutOut()),
              S_OK);
    TComPtr<IDispatch> report;
    ASSERT_EQ(s->ReportManager()->CreateSba_Report(result.As<ISba_Result>().Get(), WideString("ResponseTime").Get(),
                                                   report.PutOut()),
              S_OK);
    // This extra reference keeps the report manager alive beyond the session object, so that it
    // can still be asked for its count.
    TComPtr<TSbaCOM_ReportManager> reports(s->ReportManager());
    report = nullptr;
    result = nullptr;
    // The report and the result were let go first, so this drops the last object the test holds
    // apart from the report manager.
    s = nullptr;
    int32_t count = -1;
    EXPECT_EQ(reports->GetSba_ReportCount(&count), S_OK);
    EXPECT_EQ(count, 0) << "the reports went with the session object";
}

}  // namespace
}  // namespace sba
