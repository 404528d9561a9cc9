// The session manager over an imported session: registered windows freed by every update, the
// breakdown manager detached while an update is open and attached to the last session set, the
// logical-name map of the session's ids dimension, and the metadata-module callback.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AdoConnection.h"
#include "BreakdownMgr.h"
#include "Classes.h"
#include "OrderedMaps.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDimension.h"
#include "SbaDiscreteDimension.h"
#include "SbaGlobalMetaDataInfo.h"
#include "SbaIdsDimension.h"
#include "SbaMetadataInfo.h"
#include "SessionFixture.h"
#include "Variant.h"

namespace sba {
namespace {

// A window that says when it goes.
class TProbeWindow : public TComponent {
public:
    // The flag must outlive the window, because the destructor writes through this pointer. The
    // tests keep their flags as locals of the test body and free each window before that body
    // ends.
    explicit TProbeWindow(bool* gone) : gone_(gone) {}
    ~TProbeWindow() override { *gone_ = true; }
    std::string ClassName() const override { return "TProbeWindow"; }

private:
    bool* gone_;
};

// The fixture borrows the session and its manager and owns neither, so a test has to hand both
// back in the state in which it found them. SetUp insists on an update count of 0, and TearDown
// restores that count and the active session.
class SessionMgr : public ::testing::Test {
protected:
    void SetUp() override {
        session_ = &test::ServerSession();
        mgr_ = sba::SessionMgr();
        ASSERT_NE(mgr_, nullptr);
        ASSERT_EQ(mgr_->UpdateCount(), 0);
    }
    // A failed ASSERT returns from the test body at once and skips the EndUpdate calls after it.
    // The loop closes whatever such a test left open, since the next SetUp demands a count of 0.
    void TearDown() override {
        while (mgr_->UpdateCount() > 0) mgr_->EndUpdate();
        // Needed after a test that ends with no active session, as the metadata callback test
        // does. Without it the next test would start with the breakdown manager detached.
        mgr_->SetActiveResult(session_->Data.get());
    }
    TSba_DatabaseDataModule* Db() const { return session_->Data->GetDatabase(); }
    TSba_GlobalMetaDataInfo& Metadata() const { return *session_->Data->GetGlobalMetaDataInfo(); }

    test::TServerSession* session_ = nullptr;
    TSba_SessionMgr* mgr_ = nullptr;
};

TEST_F(SessionMgr, EveryBeginUpdateFreesTheWindowsRegisteredBeforeIt) {
    bool first = false, second = false, elsewhere = false, late = false;
    mgr_->RegisterSessionWindow(new TProbeWindow(&first));
    auto* freedElsewhere = new TProbeWindow(&elsewhere);
    mgr_->RegisterSessionWindow(freedElsewhere);
    // This window is destroyed while it is still registered. If the list kept the pointer, the
    // BeginUpdate below would free it a second time.
    freedElsewhere->Free();  // the list forgets it
    mgr_->BeginUpdate();
    EXPECT_TRUE(first);
    mgr_->RegisterSessionWindow(new TProbeWindow(&second));
    // The count goes from 1 to 2 here, and the window registered between the two calls goes as
    // well: freeing is tied to each begin, not just to the outermost one.
    mgr_->BeginUpdate();  // nested
    EXPECT_TRUE(second);
    mgr_->RegisterSessionWindow(new TProbeWindow(&late));
    mgr_->EndUpdate();
    mgr_->EndUpdate();
    EXPECT_FALSE(late);  // an end frees nothing
    mgr_->BeginUpdate();
    EXPECT_TRUE(late);
    mgr_->EndUpdate();
}

TEST_F(SessionMgr, TheOutermostEndUpdateAttachesTheBreakdownManagerToTheSessionSetLast) {
    TBreakdownMgr& breakdown = mgr_->BreakdownMgr();
    EXPECT_EQ(breakdown.GetDatabase(), Db());

    mgr_->BeginUpdate();
    // Opening an update detaches the database at once, although the active session has not
    // changed.
    EXPECT_EQ(breakdown.GetDatabase(), nullptr);
    // Inside an update a new session is only remembered. The null set next replaces it, so the
    // closing EndUpdate has nothing to attach.
    mgr_->SetActiveResult(session_->Data.get());
    EXPECT_EQ(breakdown.GetDatabase(), nullptr);
    mgr_->SetActiveResult(nullptr);
    mgr_->EndUpdate();
    EXPECT_EQ(breakdown.GetDatabase(), nullptr);

    mgr_->BeginUpdate();
    mgr_->BeginUpdate();
    mgr_->SetActiveResult(session_->Data.get());
    // The count falls from 2 to 1, which attaches nothing. The next EndUpdate takes it to 0 and
    // attaches the session set in between.
    mgr_->EndUpdate();
    EXPECT_EQ(breakdown.GetDatabase(), nullptr);  // still inside the outer update
    mgr_->EndUpdate();
    EXPECT_EQ(breakdown.GetDatabase(), Db());

    // Outside an update the session goes to the breakdown manager at once.
    mgr_->SetActiveResult(nullptr);
    EXPECT_EQ(breakdown.GetDatabase(), nullptr);
    mgr_->SetActiveResult(session_->Data.get());
    EXPECT_EQ(breakdown.GetDatabase(), Db());
}

TEST_F(SessionMgr, TheUpdateBracketClosesAlsoWhenItsWorkRaises) {
    try {
        // The bracket opens the update in its constructor and closes it in its destructor.
        // Unwinding destroys it before the handler runs, so the count is back at 0 when it is
        // checked below.
        TSessionUpdate update(mgr_);
        EXPECT_EQ(mgr_->UpdateCount(), 1);
        throw Exception("import failed");
    } catch (const Exception&) {
    }
    EXPECT_EQ(mgr_->UpdateCount(), 0);
    EXPECT_EQ(mgr_->BreakdownMgr().GetDatabase(), Db());
}

TEST_F(SessionMgr, TheLogicalNameMapIsTheSqlLogicalNameIdsDimensionsMap) {
    const std::string name = "SQL Logical Name";
    ASSERT_EQ(Metadata().FindDimension(name), nullptr);
    mgr_->Recompute();
    EXPECT_EQ(mgr_->GetLogicalNameMap(), nullptr) << "no such dimension";

    // A dimension of that name that is no ids dimension.
    TSba_DiscreteDimension discrete(name, "", nullptr);
    Metadata().AddDimensionCopy(discrete);
    mgr_->Recompute();
    EXPECT_EQ(mgr_->GetLogicalNameMap(), nullptr) << "not an ids dimension";
    // The lookup goes by name, so the discrete dimension has to leave before an ids dimension of
    // the same name comes in.
    Metadata().DeleteDimension(Metadata().IndexOfDimension(name), true);

    // An ids dimension over a name table; without a module of its own it reads the table through
    // the session manager's callback.
    Db()->Connection().Execute("CREATE TABLE [SqlLogicalNames] ([SQL Logical Name] Integer, [Logical Name] Text (255))");
    // The names carry a quote, a semicolon or a bracket, which mean something in SQL, to show that
    // they travel as plain data.
    Db()->Connection().Execute("INSERT INTO [SqlLogicalNames] VALUES (1, 'ora; DROP TABLE x --')");
    Db()->Connection().Execute("INSERT INTO [SqlLogicalNames] VALUES (2, 'db2]')");
    TSba_IdsDimension ids(name, "SqlLogicalNames", nullptr);
    ids.SetTableBased("SqlLogicalNames");
    // The metadata keeps a copy, so the map belongs to the returned object and not to the local
    // one. The cast also shows that the copy kept its derived type.
    auto* held = dynamic_cast<TSba_IdsDimension*>(Metadata().AddDimensionCopy(ids));
    ASSERT_NE(held, nullptr);
    mgr_->Recompute();
    TMapIdToVars* map = mgr_->GetLogicalNameMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map, held->GetVals());
    ASSERT_NE(map->Find(2), nullptr);
    // The id is the key of the map and not one of its values, so index 0 is the logical name.
    EXPECT_EQ((*map->Find(2)->Values)[0].AsString(), "db2]");
    EXPECT_EQ(ActiveSession()->GetLogicalNameMap(), map);

    mgr_->BeginUpdate();
    // The map is withheld during an update, and the same pointer is back after it without another
    // Recompute.
    EXPECT_EQ(mgr_->GetLogicalNameMap(), nullptr) << "while updating";
    mgr_->EndUpdate();
    EXPECT_EQ(mgr_->GetLogicalNameMap(), map);

    Metadata().DeleteDimension(Metadata().IndexOfDimension(name), true);
    Db()->Connection().Execute("DROP TABLE [SqlLogicalNames]");
    mgr_->Recompute();
    EXPECT_EQ(mgr_->GetLogicalNameMap(), nullptr);
}

TEST_F(SessionMgr, TheMetadataModuleCallbackFollowsTheActiveSession) {
    ASSERT_NE(session_->Data->GetMetadataInfo(), nullptr);
    TSba_MetadataDataModule* module = session_->Data->GetMetadataInfo()->MetadataModule();
    EXPECT_EQ(GetActiveMetadataModule(), module);
    ASSERT_NE(GetDimensionCatalogueCallback(), nullptr);
    // The first pair of parentheses fetches the callback and the second calls it.
    EXPECT_EQ(GetDimensionCatalogueCallback()(), module);
    EXPECT_EQ(ActiveSession(), mgr_);
    EXPECT_EQ(ActiveSession()->GetActiveResult(), session_->Data.get());

    // The callback looks the session up at each call and keeps no module of its own, so it answers
    // null as soon as the session is gone.
    mgr_->SetActiveResult(nullptr);
    EXPECT_EQ(GetActiveMetadataModule(), nullptr);
    EXPECT_EQ(GetDimensionCatalogueCallback()(), nullptr);
}

}  // namespace
}  // namespace sba
