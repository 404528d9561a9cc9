#pragma once
// A graph window over a fake chart data for the command tests, with the fake main window, the
// snapshot folder as the temporary folder, scripted answers per dialog class and the texts the
// wait dialog showed while the window rebuilt.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Dialogs.h"
#include "FakeChartData.h"
#include "FakeMainWindow.h"
#include "Forms.h"
#include "SbaActionData.h"
#include "SbaChart.h"
#include "SbaSettings.h"
#include "TestChartForm.h"
#include "TestSupport.h"
#include "WaitDialog.h"

namespace sba::test {

class TCommandsForm : public TTestChartForm {
public:
    using TTestChartForm::TTestChartForm;
    uint8_t Rebuild() override {
        if (TWaitDlg* wait = WaitDialog(); wait && wait->Visible) WaitTexts.push_back(wait->TextLabel.Caption);
        if (ThrowInRebuild) throw std::runtime_error("rebuild failed");
        return TTestChartForm::Rebuild();
    }
    bool HasEventType(const std::string& type) override {
        EventTypesAsked.push_back(type);
        if (ThrowOnEvents) throw std::runtime_error("no database");
        return Events;
    }
    std::vector<std::string> WaitTexts;
    bool ThrowInRebuild = false;
    bool Events = false;
    bool ThrowOnEvents = false;
    std::vector<std::string> EventTypesAsked;
};

// Answers by dialog class (message boxes and dialogs under "message"); unscripted requests get
// the default answer. Every request is kept.
class TScriptedAnswers {
public:
    using TAnswer = std::function<int32_t(const TDialogRequest&)>;
    TScriptedAnswers()
        : scope_([this](const TDialogRequest& r) {
              Requests.push_back(r);
              const std::string key = r.Kind == TDialogKind::ModalForm ? r.FormClass : "message";
              ++Asked[key];
              const auto it = answers_.find(key);
              return it == answers_.end() ? DefaultAnswer(r) : it->second(r);
          }) {}
    void On(const std::string& key, TAnswer answer) { answers_[key] = std::move(answer); }
    // Answers in turn; the last one repeats.
    void Sequence(const std::string& key, std::vector<int32_t> answers) {
        auto n = std::make_shared<size_t>(0);
        On(key, [answers, n](const TDialogRequest&) {
            const size_t i = std::min(*n, answers.size() - 1);
            ++*n;
            return answers[i];
        });
    }
    std::vector<TDialogRequest> Requests;
    std::map<std::string, int> Asked;

private:
    std::map<std::string, TAnswer> answers_;
    TScopedModalAnswer scope_;
};

class CommandsTest : public ::testing::Test {
protected:
    CommandsTest() : tmp_("TMPDIR", dir.str()) { HideMessages = false; }
    ~CommandsTest() override { HideMessages = false; }

    // A window over Data in a chart of ChartType, attached (built) and shown.
    TComponentPtr<TCommandsForm> Window(std::unique_ptr<TFakeChartData> data, uint8_t chartType = 0,
                                        bool show = true) {
        chart_ = TSba_Chart::CreateWithData(std::move(data), chartType);
        auto form = MakeComponent<TCommandsForm>(nullptr);
        form->AttachChart(chart_.get());
        if (show) form->Show();
        return form;
    }
    static std::unique_ptr<TFakeChartData> LineData(std::vector<double> points = {1, 2, 3}) {
        auto data = std::make_unique<TFakeChartData>();
        TFakeInfoSpec spec;
        spec.Points = std::move(points);
        data->AddInfo(spec);
        return data;
    }
    TFakeChartData& Data() { return *static_cast<TFakeChartData*>(chart_->GetChartData()); }
    // Files in the snapshot folder.
    size_t SnapshotFiles() const {
        size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) n += e.path().extension() == ".cfg";
        return n;
    }
    static std::string UndoCaption(TSba_ChartForm& form) { return form.mnuUnDoAction->Caption; }
    static std::string RedoCaption(TSba_ChartForm& form) { return form.mnuReDoAction->Caption; }

    TempDir dir;
    ScopedEnv tmp_;
    TFakeMainWindow main_;
    std::unique_ptr<TSba_Chart> chart_;
};

}  // namespace sba::test
