#pragma once
// TFrmMsrsTreeProps: the tree's own properties (transaction, time range, results, servers, the
// worst-path colour) with the one-line summary and the title a measurement tree window shows.
#include <cstdint>
#include <string>

#include "ComPtr.h"
#include "ExtCtrls.h"
#include "MsrInfo.h"
#include "StdCtrls.h"

namespace sba {

// "Transaction chain of calls" for a transaction view; else by kind (0 method, 1 sub-area) and
// view; "" for another kind.
std::string GetTreeTitle(uint8_t treeKind, bool callStack, bool transactionView);

class TFrmMsrsTreeProps : public TFrame {
public:
    explicit TFrmMsrsTreeProps(TComponent* owner = nullptr);
    std::string ClassName() const override { return "TFrmMsrsTreeProps"; }

    void SetMsrInfosCfg(const TComPtr<IMsrInfosCfg>& cfg);
    void SetTimeFormat(const std::string& format);
    void SetTransactionView(bool value);
    // The edits, Summary and Title from Cfg's settings; the times are placed on the active
    // session's scenario start.
    void Refresh();

    TLabel* Label10 = nullptr;  // "Transaction name:"
    TEdit* edtTransactionName = nullptr;
    TLabel* Label12 = nullptr;  // "Time range:"
    TEdit* edtTimeRange = nullptr;
    TLabel* LabelResults = nullptr;  // "Result Name:"
    TEdit* EditResults = nullptr;
    TLabel* LabelJVMs = nullptr;  // "JVM:"
    TLabel* LabelSiebelServer = nullptr;  // "Siebel Server Name:"
    TEdit* EditServers = nullptr;
    TLabel* LabelWorstPath = nullptr;  // "Worst Path Color:"
    TShape* ShapeColorWorstPath = nullptr;

    TComPtr<IMsrInfosCfg> Cfg;
    std::string TimeFormat;
    std::string Summary;
    bool TransactionView = true;
    std::string Title;
};

}  // namespace sba
