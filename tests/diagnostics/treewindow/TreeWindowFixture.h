#pragma once
// The setting of the tree window tests: the fixture process tree, configurations over it, an
// active session that records the windows registered with it and gives the scenario start, the
// process-wide column layout and notice flag reset around each test, and a modal-answer hook that
// records what it is asked.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Apartment.h"
#include "Dialogs.h"
#include "FakeTreeChartData.h"
#include "MsrInfosCfg.h"
#include "MsrsTreeFixture.h"
#include "MsrsTreeForm.h"
#include "MsrsTreeFrame.h"
#include "RegionalSettings.h"
#include "SbaActiveSession.h"
#include "SbaResultMgr.h"

namespace sba::test {

class RecordingSession : public ISba_ActiveSession {
public:
    TSba_ResultMgr* GetActiveResult() const override { return Data.get(); }
    TMapIdToVars* GetLogicalNameMap() const override { return LogicalNames; }
    void RegisterSessionWindow(TComponent* window) override { Windows.push_back(window); }

    std::unique_ptr<TSba_ResultMgr> Data = std::make_unique<TSba_ResultMgr>(true);
    TMapIdToVars* LogicalNames = nullptr;
    std::vector<TComponent*> Windows;
};

class TreeWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoadJ2EETree(global_, rows_, FixtureTreeRows());
        GlobalMsrsTree = &global_;
        SetActiveSession(&session_);
        SavedColumnLayout().clear();
        ShowTimeRangeMovedMessage() = true;
    }
    void TearDown() override {
        ProcessMessages();
        SetActiveSession(nullptr);
        GlobalMsrsTree = nullptr;
        SavedColumnLayout().clear();
        ShowTimeRangeMovedMessage() = true;
        RegionalSettings().Reset();
    }

    // A configuration of the fixture's points: the transaction tree for RootKey -1.
    TComPtr<IMsrInfosCfg> Cfg(int32_t rootKey = -1, bool callStack = false, uint8_t treeKind = 0,
                              std::vector<TTreeChartPoint> points = FixtureTreePoints()) {
        TTreeProps props;
        props.TreeKind = treeKind;
        props.RootId = rootKey;
        props.RootBased = callStack;
        props.TimePoint = 10;
        props.RequestedTimePoint = 10;
        props.Interval = 50;
        props.Text = "T1";
        TTreeChartDatas datas;
        datas.push_back(std::make_unique<FakeTreeChartData>(counters_, std::vector<FakeTreeChartData::TSeries>{points}));
        return treeKind == 1 ? CreateSARMMsrInfosCfg(props, std::move(datas))
                             : CreateJ2EEMsrInfosCfg(props, std::move(datas));
    }

    // Every request the hook is asked, answered by Answer (Cancel without one).
    std::vector<TDialogRequest> Asked;
    std::function<int32_t(const TDialogRequest&)> Answer;
    TScopedModalAnswer hook_{[this](const TDialogRequest& r) {
        Asked.push_back(r);
        return Answer ? Answer(r) : mrCancel;
    }};

    RowSource rows_;
    TMsrsTree global_;
    RecordingSession session_;
    std::shared_ptr<FakeCounters> counters_ = std::make_shared<FakeCounters>();
};

// The texts of a node's cells.
inline std::vector<std::string> Cells(const TcxTreeListNode* node) {
    std::vector<std::string> cells;
    for (int i = 0; i < node->TreeList()->ColumnCount(); ++i) cells.push_back(node->Values(i));
    return cells;
}

}  // namespace sba::test
