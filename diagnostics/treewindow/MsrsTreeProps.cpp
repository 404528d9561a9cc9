/*
 * Shows the settings of a whole measurement tree and derives its title and one-line summary. Each
 * setter stores its value and calls Refresh, which rebuilds the texts from Cfg, the time format
 * and the transaction flag. Times in the settings are seconds relative to the scenario, so Refresh
 * also asks the active session for the scenario start to show them as clock times. The summary is
 * composed last, from the edits already filled.
 */
#include "MsrsTreeProps.h"

#include "DateTime.h"
#include "RegionalSettings.h"
#include "SbaActiveSession.h"
#include "SbaResult.h"
#include "SbaResultMgr.h"
#include "SbaTimeConv.h"
#include "SysUtils.h"
#include "TreeProps.h"

namespace sba {

namespace {

// The scenario start of the active session: its first result's, else the session's own.
int32_t ActiveScenarioStart() {
    // Without a session or an active result the start is 0. A result list whose first entry is
    // null falls through to the session's own start.
    ISba_ActiveSession* session = ActiveSession();
    TSba_ResultMgr* data = session ? session->GetActiveResult() : nullptr;
    if (!data) return 0;
    if (data->GetCount() > 0)
        if (const TSba_Result* result = data->GetResult(0)) return result->ScenarioStartTime;
    return data->SessionStartAbs;
}

// Separates the entries with a comma and a blank; an empty list gives an empty text.
std::string Joined(const TStringList& list) {
    std::string text;
    for (int i = 0; i < list.Count(); ++i) text += (i ? ", " : "") + list[i];
    return text;
}

}  // namespace

// The transaction view wins over kind and call stack, so the kind is not looked at then.
std::string GetTreeTitle(uint8_t treeKind, bool callStack, bool transactionView) {
    if (transactionView) return "Transaction chain of calls";
    switch (treeKind) {
        case 0: return callStack ? "Method call stack statistics" : "Method chain of calls";
        case 1: return callStack ? "Sub-Area call stack statistics" : "Sub-Area chain of calls";
        default: return "";
    }
}

TFrmMsrsTreeProps::TFrmMsrsTreeProps(TComponent* owner) : TFrame(owner) {
    Name = "FrmMsrsTreeProps";
    SetBounds(0, 0, 420, 132);
    int row = 0;
    // Places a label on the current row, 24 pixels apart from 8 down. With nextRow false the row
    // is not advanced, so the next label lands on the same spot.
    const auto label = [this, &row](const char* name, const char* caption, bool nextRow = true) {
        auto* l = Create<TLabel>(this);
        l->Name = name;
        l->SetParent(this);
        l->SetBounds(8, 8 + 24 * row, 0, 0);
        l->Caption = caption;
        if (nextRow) ++row;
        return l;
    };
    const auto edit = [this](const char* name, const TLabel* beside) {
        auto* e = Create<TEdit>(this);
        e->Name = name;
        e->ReadOnly = true;
        e->Color = clBtnFace;
        e->SetParent(this);
        e->SetBounds(130, beside->Top, 280, 21);
        return e;
    };
    Label10 = label("Label10", "Transaction name:");
    edtTransactionName = edit("edtTransactionName", Label10);
    Label12 = label("Label12", "Time range:");
    edtTimeRange = edit("edtTimeRange", Label12);
    LabelResults = label("LabelResults", "Result Name:");
    EditResults = edit("EditResults", LabelResults);
    // Both server labels share the fourth row, at top 80, and the worst path label follows at 104.
    // Refresh shows the one that fits the tree kind.
    LabelJVMs = label("LabelJVMs", "JVM:", false);
    LabelSiebelServer = label("LabelSiebelServer", "Siebel Server Name:");
    LabelSiebelServer->Visible = false;
    EditServers = edit("EditServers", LabelJVMs);
    LabelWorstPath = label("LabelWorstPath", "Worst Path Color:");
    ShapeColorWorstPath = Create<TShape>(this);
    ShapeColorWorstPath->Name = "ShapeColorWorstPath";
    ShapeColorWorstPath->Brush.Color = clRed;
    ShapeColorWorstPath->SetParent(this);
    ShapeColorWorstPath->SetBounds(130, LabelWorstPath->Top, 40, 13);
    TimeFormat = RegionalSettings().LongTimeFormat();
}

void TFrmMsrsTreeProps::SetMsrInfosCfg(const TComPtr<IMsrInfosCfg>& cfg) {
    Cfg = cfg;
    Refresh();
}

void TFrmMsrsTreeProps::SetTimeFormat(const std::string& format) {
    TimeFormat = format;
    Refresh();
}

void TFrmMsrsTreeProps::SetTransactionView(bool value) {
    TransactionView = value;
    Refresh();
}

// Without Cfg there are no settings to read, so this must be tested before GetTreeProps is called.
void TFrmMsrsTreeProps::Refresh() {
    if (!Cfg) {
        edtTransactionName->Clear();
        edtTimeRange->Clear();
        EditResults->Clear();
        Summary.clear();
        return;
    }
    const TTreeProps& props = *Cfg->GetTreeProps();
    edtTransactionName->Text = props.Text;
    EditResults->Text = Joined(props.List1);
    // An empty server list means no restriction and is shown as "All".
    EditServers->Text = props.List2.Count() == 0 ? std::string("All") : Joined(props.List2);
    // A kind other than 0 or 1 hides both labels.
    LabelJVMs->Visible = props.TreeKind == 0;
    LabelSiebelServer->Visible = props.TreeKind == 1;

    const int32_t scenarioStart = ActiveScenarioStart();
    const auto startSeconds = static_cast<float>(props.TimePoint);
    // The end is added up in 64 bits so that a large time point plus interval cannot overflow 32
    // bits. With TimePoint 60 and Interval 30 the two ends are 60 and 90 seconds.
    const auto endSeconds = static_cast<float>(static_cast<int64_t>(props.TimePoint) + props.Interval);
    // Clock time, counted from the scenario start and shown in the user's format.
    const auto clock = [&](float seconds) {
        return FormatDateTime(TimeFormat, ScenarioSecondsToDateTime(scenarioStart, false, seconds));
    };
    // The same seconds counted from 0, which gives the time within the scenario; its format is
    // fixed because the text around it names hh:mm:ss.
    const auto relative = [](float seconds) {
        return FormatDateTime("hh:mm:ss", ScenarioSecondsToDateTime(0, false, seconds));
    };
    edtTimeRange->Text = Format("%0:s - %1:s (Scenario time: %2:s - %3:s (hh:mm:ss))",
                                {clock(startSeconds), clock(endSeconds), relative(startSeconds), relative(endSeconds)});

    Title = GetTreeTitle(props.TreeKind, props.RootBased, TransactionView);
    Caption = Format("%0:s - properties", {Title});
    const std::string transaction = edtTransactionName->Text;
    const std::string range = edtTimeRange->Text;
    const std::string results = EditResults->Text;
    // The results part is left out when there are no result names, so no empty brackets appear.
    Summary = results.empty()
                  ? Format("Transaction - %0:s, Time Range - %1:s", {transaction, range})
                  : Format("Transaction - %0:s, Time Range - %1:s, Results - (%2:s)", {transaction, range, results});
}

}  // namespace sba
