// The session object: creation and what it sets up, the settings it reads, the report generator
// and its instruction processors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppSightBridge.h"
#include "BreakdownMgrDataModule.h"
#include "ComObject.h"
#include "ClassFactory.h"
#include "RegionalSettings.h"
#include "ReportProcessorRefs.h"
#include "SafeCall.h"
#include "SbaCOM_ResultManager.h"
#include "SbaResultMgr.h"
#include "SessionObjectFixture.h"

namespace sba {
namespace {

using test::NewSessionObject;
using test::SessionObjectSetting;

// Compared with the whole error description and searched for in the log, so it must match the
// server's text character for character.
const char* const kJetMessage =
    "Analysis cannot synchronize Microsoft Jet delimiter with the regional setting list-separator.";

// A report generator that records the names it is given and refuses one.
class TRecordingGenerator : public TAutoImplements<IRG_Facade> {
public:
    std::vector<std::string> Names;
    // The name that is answered with E_FAIL. It is tested before anything is recorded, so a
    // refused name does not appear in Names.
    std::string Refused;
    // The order of the checks matters: a refusal comes first, then a null processor, and only a
    // name that passes both is recorded.
    HRESULT RegisterInstructionProcessor(BSTR Name, IRG_InstructionProcessor* Processor) override {
        const std::string name = BstrToUtf8(Name);
        if (name == Refused) return E_FAIL;
        if (!Processor) return E_POINTER;
        Names.push_back(name);
        return S_OK;
    }
    // The tests here use the generator for registration alone, so the other methods just satisfy
    // the interface.
    HRESULT FillTemplate(BSTR, BSTR) override { return E_NOTIMPL; }
    HRESULT Get_AnswerCount(int32_t*) override { return E_NOTIMPL; }
    HRESULT GetAnswer(int32_t, BSTR*) override { return E_NOTIMPL; }
    HRESULT GetPreferences(IRG_AnalysisPreferences**) override { return E_NOTIMPL; }
    HRESULT SetImagesFolder(BSTR) override { return E_NOTIMPL; }
    HRESULT GetRegisteredNames(BSTR*) override { return E_NOTIMPL; }
    HRESULT PlaceInstruction(BSTR, IUnknown*, BSTR, int32_t) override { return E_NOTIMPL; }
    HRESULT LoadTemplate(BSTR, IUnknown**) override { return E_NOTIMPL; }
    HRESULT SaveTemplate(IUnknown*, BSTR) override { return E_NOTIMPL; }
};

TEST(SessionObject, WithoutTheTextEnginesKeyCreationFailsAndLeavesNothing) {
    // The setting's constructor creates the key, so it has to run before the key is taken away.
    // Otherwise its first use would put the key back.
    SessionObjectSetting();
    test::TSessionObjectSetting::SetTextEngineKey(false);
    // Taken after the setting is built, so objects made during its start do not disturb the
    // comparison at the end.
    const int before = ComObjectCount();
    void* obj = nullptr;
    HRESULT made = S_OK;
    // The object is made through its class factory, which gives the HRESULT a client would see. If
    // no factory had this name, made would stay S_OK and the check below would fail.
    for (const auto& factory : ComServer().Factories())
        if (factory->ClassName() == "Sba_KestrelCOMInterface") made = factory->CreateInstance(nullptr, IID_IDispatch, &obj);
    const TErrorInfoTexts info = TakeErrorInfoTexts();
    // The key is restored before the first check, so the tests that follow have it again whatever
    // the checks find.
    test::TSessionObjectSetting::SetTextEngineKey(true);
    EXPECT_TRUE(FAILED(made));
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(info.description, kJetMessage);
    EXPECT_NE(SessionObjectSetting().Log().find(std::string("***** Warning ***** TSba_KestrelCOMInterface.Initialize - ") +
                                                kJetMessage),
              std::string::npos);
    EXPECT_EQ(ComObjectCount(), before) << "nothing of the failed creation is left";
    // The process-wide reference must not be left pointing at the manager of an object that failed
    // to start.
    EXPECT_EQ(ResultManagerRef, nullptr);
}

TEST(SessionObject, TheTextFormatFollowsTheListSeparator) {
    // The separator has to be set before the session object is created, because the format is
    // written during creation. A semicolon gives "Delimited(;)", while a comma gives the special
    // name "CSVDelimited".
    RegionalSettings().SetListSeparator(';');
    {
        TComPtr<TSba_KestrelCOMInterface> session = NewSessionObject();
        EXPECT_EQ(test::TSessionObjectSetting::TextEngineFormat(), "Delimited(;)");
    }
    // The comma comes second, so it is also the separator that later tests find.
    RegionalSettings().SetListSeparator(',');
    TComPtr<TSba_KestrelCOMInterface> session = NewSessionObject();
    EXPECT_EQ(test::TSessionObjectSetting::TextEngineFormat(), "CSVDelimited");
}

TEST(SessionObject, GeneralSettingsGiveTheMessageFlagTheGranularityTheCollectionModeAndTheBridge) {
    const auto& inst = SessionObjectSetting().Installation();
    struct Case {
        const char* text;  // nullptr: no file
        bool hide;
        int32_t gran;
        int32_t mode;
        const char* bridge = "";
    };
    // A missing key falls back to hidden messages, granularity -1, mode 1 and no bridge. The third
    // case shows that the section name may be in lower case, the last that a bridge given with a
    // folder is dropped.
    const Case cases[] = {{nullptr, true, -1, 1},
                          {"[General]\nHideMessagesInCOMServerMode=0\nMonBaseGran=5\n", false, 5, 1},
                          {"[general]\nComServerDataCreationMode=2\n", true, -1, 2},
                          {"[General]\nAppSightBridge=libbridge.so\n", true, -1, 1, "libbridge.so"},
                          {"[General]\nAppSightBridge=../libbridge.so\n", true, -1, 1, ""}};
    for (const Case& c : cases) {
        // Removes the previous case's file, so its keys do not carry over and the null case really
        // runs without one.
        std::filesystem::remove(inst.DataDir() + "GeneralSettings.txt");
        if (c.text) inst.WriteData("GeneralSettings.txt", c.text);
        // Both globals are first given values that the case does not expect: the opposite flag,
        // and 99 where -1 or 5 is due. A creation that left them untouched would fail.
        HideMessages = !c.hide;
        MonBaseGranularity = 99;
        TComPtr<TSba_KestrelCOMInterface> session = NewSessionObject();
        EXPECT_EQ(HideMessages.load(), c.hide) << (c.text ? c.text : "no file");
        EXPECT_EQ(MonBaseGranularity.load(), c.gran);
        EXPECT_EQ(session->ResultManager()->GetResultMgr()->DataConfig.CollectionMode, c.mode);
        EXPECT_EQ(GetAppSightBridgePath(), c.bridge);
    }
    // The installation is shared by the whole test program, so the shipped file is put back after
    // the cases have replaced it.
    inst.CopyShippedData({"GeneralSettings.txt"});
}

TEST(SessionObject, TheResultManagerStartsWithTheServersCollectionDefaults) {
    TComPtr<TSba_KestrelCOMInterface> session = NewSessionObject();
    const TSba_ResultMgr& data = *session->ResultManager()->GetResultMgr();
    const DataCollectionCfgRec& c = data.DataConfig;
    EXPECT_FALSE(data.IsSummaryData);
    EXPECT_EQ(c.FEndTime, 84600);
    EXPECT_EQ(c.FSartTime, 0);
    // The two lists spell the field differently, with a space here and without one in the next
    // line, so one text cannot stand for both.
    EXPECT_EQ(c.IngnoreFlds, "Vuser ID");
    EXPECT_EQ(c.IngnoreUIFlds, "VuserID");
    EXPECT_EQ(c.AggSecGran, 1);
    EXPECT_TRUE(c.TransAgg && c.DataPointAgg && c.WebAgg);
    EXPECT_FALSE(c.MonAgg || c.ErrAgg || c.FilterEdge);
    EXPECT_EQ(c.WebGranularityValue, 1);
    EXPECT_TRUE(c.FixedWebGranularity && c.ServerFlag1 && c.ServerFlag2);
    // The process-wide reference points at the inner data manager and not at the automation object
    // around it.
    EXPECT_EQ(ResultManagerRef, &data);
}

TEST(SessionObject, WithoutAGeneratorItsCreationLogsWhyAndGoesOn) {
    TComPtr<TSba_KestrelCOMInterface> session = NewSessionObject();
    TComPtr<IRG_Facade> held;
    ASSERT_EQ(session->Get_ReportGenerator(held.PutOut()), S_OK);
    // The getter succeeds and still gives nothing, so a caller has to test the pointer and not
    // just the HRESULT.
    EXPECT_FALSE(held);
    EXPECT_NE(SessionObjectSetting().Log().find("TSba_KestrelCOMInterface.Initialize - no report generator: "),
              std::string::npos);
    EXPECT_EQ(session->RegisterInstProcessors(nullptr), S_OK) << "nothing to register with";
}

TEST(SessionObject, TheThirteenProcessorsRegisterInOrderUntilOneIsRefused) {
    TComPtr<TSba_KestrelCOMInterface> session = NewSessionObject();
    TComPtr<TRecordingGenerator> generator = NewComObject<TRecordingGenerator>();
    ASSERT_EQ(session->RegisterInstProcessors(generator.Get()), S_OK);
    const std::vector<std::string> all = {"Terminology",     "Scripts",       "ScenarioSummary", "TopTransactions",
                                          "RunTimeSettings", "MeasurementDesc", "SchedulerInfo", "ResultFiles",
                                          "ChartImage",      "ChartLegend",   "ChartDetails",    "ChartNotes",
                                          "ChartDescription"};
    EXPECT_EQ(generator->Names, all);

    TComPtr<TRecordingGenerator> refusing = NewComObject<TRecordingGenerator>();
    refusing->Refused = "RunTimeSettings";
    EXPECT_TRUE(FAILED(session->RegisterInstProcessors(refusing.Get())));
    // "RunTimeSettings" is the fifth name, so exactly the four before it were registered.
    // Registration stops at the refusal and does not go on to the remaining eight.
    EXPECT_EQ(refusing->Names, std::vector<std::string>(all.begin(), all.begin() + 4));

    // The held generator is the one nil stands for; the process-wide one stays as it was.
    IRG_Facade* before = ReportGeneratorRef.Get();
    // Sets the generator of this session object alone, which the null argument below then falls
    // back on.
    ASSERT_EQ(session->Set_ReportGenerator(generator.Get()), S_OK);
    EXPECT_EQ(ReportGeneratorRef.Get(), before);
    // Without clearing, the second round would add to the first and leave 26 names instead of 13.
    generator->Names.clear();
    EXPECT_EQ(session->RegisterInstProcessors(nullptr), S_OK);
    EXPECT_EQ(generator->Names.size(), all.size());
}

TEST(SessionObject, TheLastSessionObjectOwnsTheProcessWideReferencesAndAManagerOutlivesIt) {
    TComPtr<TSba_KestrelCOMInterface> first = NewSessionObject();
    TComPtr<TSba_KestrelCOMInterface> second = NewSessionObject();
    TSba_ResultMgr* secondData = second->ResultManager()->GetResultMgr();
    EXPECT_EQ(ResultManagerRef, secondData);
    first = nullptr;
    // The second object replaced the reference when it was created. Had the first one cleared it
    // without looking, the living second session would have lost it.
    EXPECT_EQ(ResultManagerRef, secondData) << "the first one clears only what is still its own";

    // This reference keeps the result manager alive after its session object has gone.
    TComPtr<TSbaCOM_ResultManager> kept(second->ResultManager());
    second = nullptr;
    EXPECT_EQ(ResultManagerRef, nullptr);
    // The way back to the session object is cleared when that object goes, so the surviving
    // manager holds no dangling pointer.
    EXPECT_EQ(kept->SessionObject, nullptr);
    int32_t count = -1;
    EXPECT_EQ(kept->GetSba_ResultCount(&count), S_OK);
    EXPECT_EQ(count, 0);
    // With a count of 0, even index 0 is out of range, so the call has to fail without needing the
    // session.
    EXPECT_TRUE(FAILED(kept->DeleteSba_Result(0))) << "Index out of bounds, and no freed session reached";
}

TEST(SessionObject, TheBreakdownDataModuleLivesFromTheFirstResultManagerToTheLast) {
    // Holds only if no earlier test left a session object or a result manager alive.
    EXPECT_EQ(BreakdownMgrDataModule(), nullptr);
    TComPtr<TSba_KestrelCOMInterface> first = NewSessionObject();
    TBreakdownMgrDataModule* module = BreakdownMgrDataModule();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->TreeBuilds().size(), 3u);
    TComPtr<TSba_KestrelCOMInterface> second = NewSessionObject();
    EXPECT_EQ(BreakdownMgrDataModule(), module);
    first = nullptr;
    // The module is the same one although the object that brought it in has gone, so its life
    // depends on any manager remaining and not on the first.
    EXPECT_EQ(BreakdownMgrDataModule(), module);
    second = nullptr;
    EXPECT_EQ(BreakdownMgrDataModule(), nullptr);
}

}  // namespace
}  // namespace sba
