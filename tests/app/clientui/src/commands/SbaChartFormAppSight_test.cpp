// The AppSight bridge command against the test's bridge libraries in a folder of their own,
// which stands for the host executable's folder.
#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "AppSightBridge.h"
#include "CommandsFixture.h"
#include "RangeDlg.h"
#include "SbaData.h"

namespace sba::test {
namespace {

// The closing slash is needed, because file names are appended straight to this folder for dlopen
// and for the paths expected in messages.
const std::string kBridgeDir = std::string(SBA_TEST_BRIDGE_DIR) + "/";

class AppSightTest : public CommandsTest {
protected:
    // The log lies in the base fixture's temporary folder, which exists before these members are
    // made. 1000000 is the base to which the expected times are added; the zone's 3600 is added
    // and the daylight 600 taken off.
    AppSightTest()
        : home_("SBA_HOME", kBridgeDir), log_("SBA_TEST_BRIDGE_LOG", (dir.path() / "bridge.log").string()),
          result_(1000000, 1000600) {
        result_.Get()->ScenarioTimeZone = 3600;
        result_.Get()->DaylightSavingSecsAddition = 600;
    }
    // The configured name lives outside the fixture, so it is cleared here to keep it from
    // reaching the next test.
    ~AppSightTest() override { SetAppSightBridgePath(""); }

    // A window over a single graph grouped by transaction and group, its first series selected.
    TComponentPtr<TCommandsForm> Form(const std::string& seriesName = "login:group1",
                                      std::initializer_list<const char*> groupBy = {"Transaction Name", "Group Name"}) {
        auto data = std::make_unique<TFakeSingleChartData>();
        data->SetResult(nullptr);
        data->Result = result_.Get();
        for (const char* g : groupBy) data->Data->GroupBy.Basic.Add(g);
        data->AddInfo(TFakeInfoSpec{});
        // The parts of the name follow the order of the group-by names: "login:group1" gives login
        // as the transaction and group1 as the group.
        data->GetSeriesInfo(0)->GetSeries(0)->Name = seriesName;
        chart_ = TSba_Chart::CreateWithData(std::move(data), 0);
        auto form = MakeComponent<TCommandsForm>(nullptr);
        form->AttachChart(chart_.get());
        form->ActionAppSight->Visible = true;
        // The command needs a selected series; with -1, -1 it ends before the range dialog.
        form->SetSelection(0, 0);
        return form;
    }
    // The range dialog answered with From and To (elapsed times) and the answer.
    void AnswerRange(TScriptedAnswers& answers, const std::string& from, const std::string& to, int32_t answer) {
        // The lambda runs later, inside Execute, so it copies the texts and the answer and does
        // not refer to the parameters.
        answers.On("TRangeDialog", [=, this](const TDialogRequest& r) {
            auto* dialog = static_cast<TRangeDialog*>(r.Form);
            RangeCaption = dialog->Caption;
            RangeHelp = dialog->HelpContext;
            dialog->FromEdit->Text = from;
            dialog->ToEdit->Text = to;
            return answer;
        });
    }
    // When no library has written, the file cannot be opened and the result is "", which is what
    // the tests for no call compare with.
    std::string Log() const {
        std::ifstream in(dir.path() / "bridge.log");
        std::string all, line;
        while (std::getline(in, line)) all += line + "\n";
        return all;
    }
    static bool Loaded(const std::string& file) {
        // RTLD_NOLOAD loads nothing and gives a handle only for a library already in the process.
        // That handle adds a reference, so it must be closed or the probe itself would keep the
        // library loaded.
        void* handle = dlopen((kBridgeDir + file).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle) dlclose(handle);
        return handle != nullptr;
    }
    static std::vector<std::string> Messages(const TScriptedAnswers& answers) {
        std::vector<std::string> texts;
        for (const TDialogRequest& r : answers.Requests)
            if (r.Kind != TDialogKind::ModalForm) texts.push_back(r.Text);
        return texts;
    }

    ScopedEnv home_;
    ScopedEnv log_;
    TFakeResult result_;
    std::string RangeCaption;
    int RangeHelp = 0;
};

TEST_F(AppSightTest, TheLibraryGetsTheTransactionTheGroupAndTheRange) {
    SetAppSightBridgePath("libRecordingBridge.so");
    TScriptedAnswers answers;
    AnswerRange(answers, "000:01:40", "000:03:20", mrOk);
    auto form = Form();
    form->ActionAppSight->Execute();
    // 000:01:40 is 100 seconds and 000:03:20 is 200. The offset is 1003000, so the library must
    // log 1003100 and 1003200.
    const int32_t offset = 1000000 + 3600 - 600;
    EXPECT_EQ(Log(), "login|group1|" + std::to_string(100 + offset) + "|" + std::to_string(200 + offset) + "\n");
    EXPECT_EQ(RangeCaption, "Time Range");
    EXPECT_EQ(RangeHelp, 562);
    EXPECT_EQ(ModalDialogCount, 0);
    EXPECT_FALSE(Loaded("libRecordingBridge.so"));
    EXPECT_TRUE(Messages(answers).empty());
}

TEST_F(AppSightTest, NothingHappensWithoutATransactionOrWithCancel) {
    SetAppSightBridgePath("libRecordingBridge.so");
    {
        // Each part has its own block, so that its scripted answers end before the next set is
        // installed.
        TScriptedAnswers answers;
        AnswerRange(answers, "000:01:40", "000:03:20", mrOk);
        auto form = Form("host1", {"Host Name"});
        form->ActionAppSight->Execute();
        EXPECT_EQ(answers.Asked["TRangeDialog"], 0);
    }
    {
        TScriptedAnswers answers;
        AnswerRange(answers, "000:01:40", "000:03:20", mrCancel);
        auto form = Form();
        form->ActionAppSight->Execute();
        EXPECT_EQ(answers.Asked["TRangeDialog"], 1);
    }
    EXPECT_EQ(Log(), "");
}

TEST_F(AppSightTest, AMissingFileOrFunctionIsReported) {
    struct Case {
        std::string File;
        std::string Message;
    };
    for (const Case& c : {Case{"libMissingBridge.so", "File " + kBridgeDir + "libMissingBridge.so does not exist"},
                          Case{"libSilentBridge.so", "Unable to find the function SBSendMessage in the file " +
                                                         kBridgeDir + "libSilentBridge.so"}}) {
        SetAppSightBridgePath(c.File);
        TScriptedAnswers answers;
        AnswerRange(answers, "000:01:40", "000:03:20", mrOk);
        auto form = Form();
        form->ActionAppSight->Execute();
        EXPECT_EQ(Messages(answers), std::vector<std::string>{c.Message}) << c.File;
        // The library without the function has to be opened before the lookup can fail, so this
        // checks that the failure path closes it again.
        EXPECT_FALSE(Loaded(c.File));
    }
    EXPECT_EQ(Log(), "");
}

TEST_F(AppSightTest, ANameThatIsNoPlainFileNameIsNotConfigured) {
    for (const char* name : {"../libRecordingBridge.so", "/tmp/libRecordingBridge.so", "bridge/lib.so", ".."}) {
        // A good name is set first, so an empty result shows that a refused name clears the
        // setting and does not just leave it unchanged.
        SetAppSightBridgePath("libRecordingBridge.so");
        SetAppSightBridgePath(name);
        EXPECT_EQ(GetAppSightBridgePath(), "") << name;
    }
    TScriptedAnswers answers;
    AnswerRange(answers, "000:01:40", "000:03:20", mrOk);
    auto form = Form();
    form->ActionAppSight->Execute();
    EXPECT_EQ(answers.Asked["TRangeDialog"], 0);
    EXPECT_EQ(Log(), "");
}

TEST_F(AppSightTest, BarGraphsAndHiddenCommandsDoNothing) {
    SetAppSightBridgePath("libRecordingBridge.so");
    TScriptedAnswers answers;
    AnswerRange(answers, "000:01:40", "000:03:20", mrOk);
    auto form = Form();
    form->ActionAppSight->Visible = false;
    // The handler is called directly, past the action's own Execute, so its own test of Visible is
    // what stops it. The second call has a visible action but no selection.
    form->ActionAppSightExecute(nullptr);
    form->ActionAppSight->Visible = true;
    form->SetSelection(-1, -1);
    form->ActionAppSightExecute(nullptr);
    EXPECT_EQ(answers.Asked["TRangeDialog"], 0);
    EXPECT_EQ(Log(), "");
}

}  // namespace
}  // namespace sba::test
