// A script client releases the automation objects it holds in an order of its own: the session
// object before a report it still holds, the result manager before the report manager whose chart
// factory caches graphs of the session. Every order frees cleanly (the sanitizer builds see it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SbaCOM_ReportManager.h"
#include "SbaCOM_ResultManager.h"
#include "SessionObjectFixture.h"

namespace sba {
namespace {

using test::NewSessionObject;
using test::SessionObjectSetting;
using test::TextOf;

// What a client holds of one session: the session object, both managers, a result and a report of
// it (the graph's template cached in the chart factory).
struct TClientObjects {
    TComPtr<ISba_KestrelCOMInterface> session;
    TComPtr<ISba_ResultManager> results;
    TComPtr<ISba_ReportManager> reports;
    TComPtr<ISba_Result> result;
    TComPtr<ISba_Report> report;
};

TClientObjects Hold(const std::string& folder, bool summary = true) {
    TClientObjects c;
    TComPtr<TSba_KestrelCOMInterface> s = NewSessionObject();
    c.session = TComPtr<ISba_KestrelCOMInterface>(s.Get());
    TComPtr<IDispatch> item;
    EXPECT_EQ(s->GetSba_ResultManager(item.PutOut()), S_OK);
    c.results = item.As<ISba_ResultManager>();
    item = nullptr;
    EXPECT_EQ(s->GetSba_ReportManager(item.PutOut()), S_OK);
    c.reports = item.As<ISba_ReportManager>();
    EXPECT_EQ(TextOf([&](BSTR* t) { return s->NewSession(WideString(folder).Get(), t); }), "");
    item = nullptr;
    EXPECT_EQ(c.results->AddSba_Result(WideString(SessionObjectSetting().ResultFile).Get(), item.PutOut()), S_OK);
    c.result = item.As<ISba_Result>();
    item = nullptr;
    EXPECT_EQ(c.reports->CreateSba_Report(c.result.Get(), WideString("ResponseTime").Get(), item.PutOut()), S_OK);
    c.report = item.As<ISba_Report>();
    EXPECT_TRUE(c.report);
    if (summary) {
        EXPECT_EQ(s->CreateSummaryData(), S_OK);
    }
    EXPECT_GT(s->ReportManager()->ViewFactory().ChartFactory().CacheCount(), 0);
    return c;
}

TEST(ReleaseOrder, ObjectsReleasedInAnyOrderFreeWithoutTouchingAClosedSession) {
    enum TObject { Session, Results, Reports, Result, Report };
    const std::vector<std::vector<TObject>> orders = {
        {Session, Report, Result, Results, Reports},
        {Session, Results, Result, Reports, Report},
        {Results, Result, Session, Reports, Report},
        {Reports, Session, Results, Report, Result},
        {Result, Results, Session, Report, Reports},
        {Report, Reports, Results, Result, Session},
    };
    int n = 0;
    for (const std::vector<TObject>& order : orders) {
        SCOPED_TRACE("order " + std::to_string(n));
        TClientObjects c = Hold(SessionObjectSetting().Folder("release" + std::to_string(n++)));
        for (TObject object : order) {
            // A report whose session has closed still answers, without a graph.
            if (c.report && !c.session) {
                int32_t id = 0;
                EXPECT_EQ(c.report->GetReportID(&id), S_OK);
                TextOf([&](BSTR* t) { return c.report->GetGraphTitle(t); });
            }
            switch (object) {
                case Session: c.session = nullptr; break;
                case Results: c.results = nullptr; break;
                case Reports: c.reports = nullptr; break;
                case Result: c.result = nullptr; break;
                case Report: c.report = nullptr; break;
            }
        }
    }
}

// The client deletes the session's only result (its database goes) while the chart factory caches a
// graph of it and a report shows one; then it lets go of everything, the report manager last.
TEST(ReleaseOrder, AResultDeletedUnderCachedGraphsAndReports) {
    for (bool summary : {false, true}) {
        SCOPED_TRACE(summary ? "with a summary" : "without a summary");
        TClientObjects c = Hold(SessionObjectSetting().Folder(summary ? "deleted1" : "deleted0"), summary);
        EXPECT_EQ(c.results->DeleteSba_Result(0), S_OK);
        TextOf([&](BSTR* t) { return c.report->GetGraphTitle(t); });
        c.result = nullptr;
        c.session = nullptr;
        c.results = nullptr;
        c.report = nullptr;
        c.reports = nullptr;
    }
}

}  // namespace
}  // namespace sba
