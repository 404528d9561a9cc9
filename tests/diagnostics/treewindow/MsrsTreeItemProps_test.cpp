// The property frames of a selected tree item: a J2EE method's names, percentages and times, a
// method without statistics, transactions and requests of both families, the labels of each view,
// the placement of the sum edits, and the host swapping its detail frame with the tree's family.
#include <gtest/gtest.h>

#include <string>

#include "MsrStatistics.h"
#include "MsrsTreeItemProps.h"
#include "MsrsTreeItemPropsJ2EE.h"
#include "MsrsTreeItemPropsSARM.h"
#include "SARMMsrData.h"
#include "TreeWindowFixture.h"

namespace sba {
namespace {

// Items are built in a tree separate from the fixture's process tree, so a test can give a node
// whatever kind and statistics it needs without disturbing the rows the configurations read.
class MsrsTreeItemPropsTest : public test::TreeWindowTest {
protected:
    // An item of a tree of its own carrying Data.
    IMsrInfo* Item(const TComPtr<IMsrData>& data, const std::string& name = "item", const std::string& url = "") {
        TMsrTreeItem* item = own_.Root->AddChild();
        // The order of these adds fixes what the frames read back: the second field is the name
        // that shows up as "T1" or "/login", and a third field, when given, is the URL.
        item->Fields.Add("0");
        item->Fields.Add(name);
        if (!url.empty()) {
            item->Kind = MsrKindUrlRequest;
            item->Fields.Add(url);
        }
        item->Data = data;
        // The reference kept here outlives the call, so tests can pass the raw pointer straight to
        // SetItem. Growth of the vector does not matter, because the pointer refers to the info
        // object and not to a slot of the vector.
        infos_.push_back(item->GetInfo());
        return infos_.back().Get();
    }
    static TMsrStatistics Stats(double avg, double count, double pctOfCaller, double pctOfRoot) {
        TMsrStatistics s;
        s.Avg = avg;
        s.Count = count;
        // The total is derived, so the sum edits can be checked by hand: an average of 0.5 with a
        // count of 10 gives 5, shown as "5.000 seconds".
        s.Total = avg * count;
        s.PctOfCaller = pctOfCaller;
        s.PctOfRoot = pctOfRoot;
        return s;
    }
    static TComPtr<IMsrData> J2EE(uint8_t kind, const TMsrStatistics& stats) {
        // The kind decides which panel the frame shows for this family: 1 gives the transaction
        // panel, 2 the request panel and 4 the method panel, while 0 gives none.
        auto data = NewComObject<TJ2EEMsrData>(kind);
        data->Statistics = stats;
        return TComPtr<IMsrData>(static_cast<IMsrData*>(data.Get()));
    }
    static TComPtr<IMsrData> SARM(uint8_t kind, const TMsrStatistics& stats) {
        auto data = NewComObject<TSARMMsrData>(kind);
        data->Statistics = stats;
        data->LayerName = "SiebelServer";
        data->AreaName = "Area";
        data->SubAreaName = "Sub";
        return TComPtr<IMsrData>(static_cast<IMsrData*>(data.Get()));
    }

    // Declared before infos_ so that it is destroyed after it: the info references are released
    // while the tree they came from still exists.
    TMsrsTree own_;
    std::vector<TComPtr<IMsrInfo>> infos_;
};

TEST_F(MsrsTreeItemPropsTest, AJ2EEMethodShowsItsNamesPercentagesAndTimes) {
    auto frame = MakeComponent<TFrameMsrsTreeItemPropsJ2EE>(nullptr);
    frame->SetMsrInfosCfg(Cfg());
    auto data = NewComObject<TJ2EEMsrData>(4);
    data->SetClassName("com.acme.Account");
    data->MethodName = "deposit";
    data->LayerName = "EJB";
    data->Statistics = Stats(0.5, 10, 50, 25);
    frame->SetItem(Item(TComPtr<IMsrData>(static_cast<IMsrData*>(data.Get()))));
    EXPECT_TRUE(frame->PanelMethodProps->Visible);
    EXPECT_FALSE(frame->PanelTransProps->Visible);
    EXPECT_FALSE(frame->PanelRequestProps->Visible);
    EXPECT_EQ(frame->edtMethodName->Text, "deposit");
    // One qualified name feeds two edits: "com.acme.Account" is cut to the part after the last dot
    // here, while the package edit keeps it whole.
    EXPECT_EQ(frame->edtClassName->Text, "Account");
    EXPECT_EQ(frame->edtPackageName->Text, "com.acme.Account");
    EXPECT_EQ(frame->EdtLayerName->Text, "EJB");
    // The two percentages differ on purpose, since Stats takes the caller's share first: PctOfRoot
    // 25 must land here and PctOfCaller 50 in the next edit. Equal numbers would hide a mix-up.
    EXPECT_EQ(frame->edtPctTrans->Text, "25.0%");
    EXPECT_EQ(frame->edtPctCaller->Text, "50.0%");
    EXPECT_EQ(frame->edtAvg->Text, "0.500 seconds");
    EXPECT_EQ(frame->edtCount->Text, "10");
    EXPECT_EQ(frame->edtSum->Text, "5.000 seconds");

    // Without statistics: bare percent signs and empty times.
    frame->SetItem(Item(J2EE(4, TMsrStatistics{})));
    EXPECT_EQ(frame->edtPctTrans->Text, "%");
    EXPECT_EQ(frame->edtPctCaller->Text, "%");
    EXPECT_EQ(frame->edtAvg->Text, "");
    EXPECT_EQ(frame->edtSum->Text, "");
    EXPECT_EQ(frame->edtCount->Text, "");

    // Nothing fits: no item, no data, kind 0, the other family; every panel hidden and emptied.
    for (IMsrInfo* none : {static_cast<IMsrInfo*>(nullptr), Item(nullptr), Item(J2EE(0, Stats(1, 1, 1, 1))),
                           Item(SARM(4, Stats(1, 1, 1, 1)))}) {
        // A fitting item goes in before each unfitting one. Without this refill the panels would
        // already be hidden after the first round, and the later rounds would pass even if SetItem
        // did nothing.
        frame->SetItem(Item(J2EE(4, Stats(0.5, 10, 50, 25))));
        frame->SetItem(none);
        EXPECT_FALSE(frame->PanelMethodProps->Visible);
        EXPECT_FALSE(frame->PanelTransProps->Visible);
        EXPECT_FALSE(frame->PanelRequestProps->Visible);
        EXPECT_EQ(frame->edtMethodName->Text, "");
        EXPECT_EQ(frame->edtAvg->Text, "");
    }
}

TEST_F(MsrsTreeItemPropsTest, TransactionsAndRequestsOfBothFamilies) {
    auto j2ee = MakeComponent<TFrameMsrsTreeItemPropsJ2EE>(nullptr);
    j2ee->SetMsrInfosCfg(Cfg());
    j2ee->SetItem(Item(J2EE(1, Stats(2, 4, 0, 100)), "T1"));
    EXPECT_TRUE(j2ee->PanelTransProps->Visible);
    EXPECT_FALSE(j2ee->PanelMethodProps->Visible);
    EXPECT_EQ(j2ee->edtTrxName->Text, "T1");
    EXPECT_EQ(j2ee->edtTrxVal->Text, "2.000 seconds");
    EXPECT_EQ(j2ee->edtTrxCount->Text, "4");
    // Two seconds on average over four calls, so 8 in total.
    EXPECT_EQ(j2ee->edtTrxSum->Text, "8.000 seconds");
    j2ee->SetItem(Item(J2EE(2, Stats(1, 3, 0, 0)), "/login"));
    EXPECT_TRUE(j2ee->PanelRequestProps->Visible);
    EXPECT_FALSE(j2ee->PanelTransProps->Visible);
    // Moving from a transaction to a request must also empty the panel that is now hidden, or the
    // old "T1" would still be there when that panel is next shown.
    EXPECT_EQ(j2ee->edtTrxName->Text, "");
    EXPECT_EQ(j2ee->EdtReqName->Text, "/login");
    EXPECT_EQ(j2ee->EdtReqVal->Text, "1.000 seconds");
    EXPECT_EQ(j2ee->EdtReqSum->Text, "3.000 seconds");

    auto sarm = MakeComponent<TFrameMsrsTreeItemPropsSARM>(nullptr);
    // The last argument is the tree kind; 1 makes the fixture build a SARM configuration, which
    // matches the family of this frame.
    sarm->SetMsrInfosCfg(Cfg(-1, false, 1));
    sarm->SetItem(Item(SARM(2, Stats(1, 3, 0, 0)), "login", "http://host/login?a=1"));
    EXPECT_TRUE(sarm->PanelURLProps->Visible);
    // Name and address come from different fields of the item: the short name from the second, the
    // full URL with its query from the third.
    EXPECT_EQ(sarm->EdtURLShortName->Text, "login");
    EXPECT_EQ(sarm->memoURLName->Text, "http://host/login?a=1");
    EXPECT_EQ(sarm->EdtURLCount->Text, "3");
    sarm->SetItem(Item(SARM(5, Stats(0.25, 4, 10, 5))));
    EXPECT_TRUE(sarm->PanelMethodProps->Visible);
    EXPECT_FALSE(sarm->PanelURLProps->Visible);
    // The new item has no URL field, so the memo has to be emptied instead of keeping the address
    // of the request shown before.
    EXPECT_EQ(sarm->memoURLName->Text, "");
    EXPECT_EQ(sarm->edtLayerName->Text, "SiebelServer");
    EXPECT_EQ(sarm->edtAreaName->Text, "Area");
    EXPECT_EQ(sarm->edtSubAreaName->Text, "Sub");
    // Again the share of the root, 5, and not the caller's 10. The sum below is 0.25 × 4 = 1.
    EXPECT_EQ(sarm->edtPctTrans->Text, "5.0%");
    EXPECT_EQ(sarm->edtSum->Text, "1.000 seconds");
}

TEST_F(MsrsTreeItemPropsTest, LabelsFollowTheView) {
    // Each row pairs a family, a direction of the tree and a view with the captions expected. The
    // view decides just the first caption: the transaction view names the transaction, and
    // otherwise the root is named in the family's own term, method or Sub-Area.
    struct Case {
        bool sarm;
        bool callStack;
        bool transactionView;
        const char* pctTrans;
        const char* pctCaller;
        const char* methodVal;
        const char* methodCount;
        const char* trxVal;
        const char* reqVal;
    };
    const Case cases[] = {
        {false, false, true, "Percent of transaction time:", "Percent of caller method time:",
         "Average method response time:", "Number of calls:", "Average transaction response time:",
         "Average request total time:"},
        {false, true, false, "Percent of root method time:", "Percent of called method time:",
         "Average time spent in root:", "Number of calls to root:", "Total time spent in root:",
         "Average time spent in root:"},
        {true, false, false, "Percent of root Sub-Area time:", "Percent of caller Sub-Area time:",
         "Average Sub-Area response time:", "Number of calls:", "Average transaction response time:",
         "Average URL response time:"},
        {true, true, true, "Percent of transaction time:", "Percent of called Sub-Area time:",
         "Average time spent in root:", "Number of calls to root:", "Total time spent in root:",
         "Average time spent in root:"},
    };
    for (const Case& c : cases) {
        // Held through the common base, so the captions both families share are checked by one
        // piece of code, and the labels particular to a family are reached by a cast further down.
        TComponentPtr<TFrameMsrsTreeItemPropsDetail> frame;
        if (c.sarm)
            frame.reset(Create<TFrameMsrsTreeItemPropsSARM>(nullptr));
        else
            frame.reset(Create<TFrameMsrsTreeItemPropsJ2EE>(nullptr));
        frame->SetMsrInfosCfg(Cfg(-1, c.callStack, c.sarm ? 1 : 0));
        frame->SetTransactionView(c.transactionView);
        EXPECT_EQ(frame->lblPctTrans->Caption, c.pctTrans);
        EXPECT_EQ(frame->lblPctCaller->Caption, c.pctCaller);
        EXPECT_EQ(frame->lblMethodVal->Caption, c.methodVal);
        EXPECT_EQ(frame->lblMethodCount->Caption, c.methodCount);
        EXPECT_EQ(frame->lblTrxCount->Caption, c.methodCount);
        EXPECT_EQ(frame->lblTrxVal->Caption, c.trxVal);
        // The sum caption depends on the call stack flag alone, so it is computed here and not
        // listed in the table.
        const std::string sum = c.callStack ? "Total time spent in root:" : "Total time spent:";
        EXPECT_EQ(frame->lblMethodSum->Caption, sum);
        EXPECT_EQ(frame->lblTrxSum->Caption, sum);
        // The edit starts 8 units past the right edge of its label, whatever the caption's width:
        // a label at 10 that is 90 wide puts the edit at 108.
        EXPECT_EQ(frame->edtTrxSum->Left, frame->lblTrxSum->Left + frame->lblTrxSum->Width + 8);
        if (c.sarm) {
            auto* s = dynamic_cast<TFrameMsrsTreeItemPropsSARM*>(frame.get());
            EXPECT_EQ(s->LblURLVal->Caption, c.reqVal);
            EXPECT_EQ(s->LblURLCount->Caption, c.methodCount);
            EXPECT_EQ(s->EdtURLSum->Left, s->LblURLSum->Left + s->LblURLSum->Width + 8);
        } else {
            auto* j = dynamic_cast<TFrameMsrsTreeItemPropsJ2EE*>(frame.get());
            EXPECT_EQ(j->LblReqVal->Caption, c.reqVal);
            EXPECT_EQ(j->LblReqSum->Caption, sum);
            EXPECT_EQ(j->EdtReqSum->Left, j->LblReqSum->Left + j->LblReqSum->Width + 8);
        }
    }
}

TEST_F(MsrsTreeItemPropsTest, TheHostKeepsTheDetailFrameOfTheTreesFamily) {
    auto host = MakeComponent<TFrameMsrsTreeItemProps>(nullptr);
    // Until a configuration tells the family there is no detail frame, and the host answers with
    // itself instead of null.
    EXPECT_EQ(host->CurrentFrame(), host.get());
    host->SetMsrInfosCfg(Cfg());
    ASSERT_NE(host->J2EEFrame, nullptr);
    EXPECT_EQ(host->SARMFrame, nullptr);
    EXPECT_EQ(host->CurrentFrame(), host->J2EEFrame);
    EXPECT_EQ(host->J2EEFrame->Parent(), host->ScrollBoxProps);
    host->SetTransactionView(true);
    EXPECT_EQ(host->J2EEFrame->lblPctTrans->Caption, "Percent of transaction time:");
    host->SetItem(Item(J2EE(4, Stats(0.5, 10, 50, 25))));
    EXPECT_EQ(host->J2EEFrame->edtAvg->Text, "0.500 seconds");

    // A configuration of the other family replaces the detail frame. The J2EE pointer becomes
    // null, so callers should ask the host again after each configuration and not keep a frame
    // pointer.
    host->SetMsrInfosCfg(Cfg(-1, false, 1));
    EXPECT_EQ(host->J2EEFrame, nullptr);
    ASSERT_NE(host->SARMFrame, nullptr);
    EXPECT_EQ(host->CurrentFrame(), host->SARMFrame);
    // SetTransactionView was called before this frame existed, so the host has to remember the
    // setting and hand it to the frame it creates.
    EXPECT_EQ(host->SARMFrame->lblPctTrans->Caption, "Percent of transaction time:");
    // Resizing after the swap shows that the width reaches the new frame through the scroll box.
    host->SetBounds(0, 0, 517, 300);
    EXPECT_EQ(host->ScrollBoxProps->Width, 517);
    EXPECT_EQ(host->SARMFrame->Width, 517);
}

}  // namespace
}  // namespace sba
