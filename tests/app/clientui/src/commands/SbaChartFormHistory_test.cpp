// The undo and redo history of a graph window: what is recorded, what Undo and Redo give back,
// the snapshot files, and a window that was never shown.
#include "SbaChartForm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "ChartTools.h"
#include "CommandsFixture.h"
#include "FileSystem.h"
#include "SbaFilter.h"

namespace sba {
namespace {

using test::CommandsTest;

// The fixture is used as it is. Entry 0 is the akFirst entry, so n recorded actions give a
// HistoryCount of n + 1 and, until something is undone, a HistoryPosition of n.
class HistoryTest : public CommandsTest {};

TEST_F(HistoryTest, FreshWindowHasNothingToUndoOrRedo) {
    auto form = Window(LineData());
    EXPECT_FALSE(form->mnuUnDoAction->Enabled);
    EXPECT_FALSE(form->mnuReDoAction->Enabled);
    EXPECT_FALSE(form->CanUndo());
    EXPECT_FALSE(form->CanRedo());
    ASSERT_EQ(form->HistoryCount(), 1);
    EXPECT_EQ(form->HistoryEntry(0)->Kind, akFirst);
    EXPECT_TRUE(form->HistoryEntry(0)->SettingsFile.empty());
    // A backward search that starts at position 0 can only match at position 0, so this checks
    // that the base begins with the fixture's folder.
    EXPECT_EQ(form->HistoryFileBase().rfind(dir.str(), 0), 0u);
    EXPECT_EQ(form->HistoryFileBase().back(), 'G');
}

TEST_F(HistoryTest, ZoomUndoThenAnotherActionDropsTheRedo) {
    auto form = Window(LineData());
    const int rebuilds = form->Rebuilds;
    form->MainChart->ZoomRect(TRect{100, 100, 300, 300});
    EXPECT_EQ(UndoCaption(*form), "Undo Zoom In");
    EXPECT_TRUE(form->CanUndo());
    EXPECT_TRUE(FileExists(form->HistoryFileBase() + "1.cfg"));
    // A snapshot is named by the history base, the index of its entry and ".cfg", so entry 1 owns
    // "1.cfg".
    EXPECT_EQ(form->HistoryEntry(1)->SettingsFile, form->HistoryFileBase() + "1.cfg");
    EXPECT_TRUE(form->HistoryEntry(1)->UndoZoomEnabled);
    const int updates = main_.CommandUpdates;

    form->mnuUnDoAction->Click();
    EXPECT_EQ(form->Rebuilds, rebuilds + 1);  // the first entry has no snapshot
    EXPECT_EQ(UndoCaption(*form), "Undo");
    EXPECT_FALSE(form->CanUndo());
    EXPECT_TRUE(form->CanRedo());
    EXPECT_EQ(RedoCaption(*form), "Redo Zoom In");
    EXPECT_EQ(main_.CommandUpdates, updates + 1);
    // Other notifications may come before or after this one, so the whole list is searched instead
    // of its last element.
    EXPECT_NE(std::find(main_.Notifications.begin(), main_.Notifications.end(), 2), main_.Notifications.end());

    // Recording at position 0 cuts off the undone zoom first. The count is therefore 2 (first
    // entry and filter) and not 3, and a single snapshot file is left on disk.
    form->RecordAction(akSetFilter);
    EXPECT_FALSE(form->CanRedo());
    EXPECT_EQ(RedoCaption(*form), "Redo");
    ASSERT_EQ(form->HistoryCount(), 2);
    EXPECT_EQ(form->HistoryEntry(1)->Kind, akSetFilter);
    EXPECT_EQ(SnapshotFiles(), 1u);
}

TEST_F(HistoryTest, RedoReappliesTheNextEntry) {
    auto form = Window(LineData());
    form->RecordAction(akClearDisplayOption);
    form->RecordAction(akZoomIn);
    // Two undos lead from position 2 to 0. The undo caption names the entry the window stands on,
    // the redo caption the one after it.
    form->Undo();
    form->Undo();
    EXPECT_EQ(RedoCaption(*form), "Redo Clear Display Option ");
    form->Redo();
    EXPECT_EQ(UndoCaption(*form), "Undo Clear Display Option ");
    EXPECT_EQ(RedoCaption(*form), "Redo Zoom In");
    form->Redo();
    EXPECT_EQ(UndoCaption(*form), "Undo Zoom In");
    EXPECT_FALSE(form->CanRedo());
    EXPECT_EQ(RedoCaption(*form), "Redo");
    form->Redo();  // nothing left
    // A redo at the end must not run past the last index, which is 2 for three entries.
    EXPECT_EQ(form->HistoryPosition, 2);
}

TEST_F(HistoryTest, OverlayRecordsNothing) {
    // With chart type 2 both calls below leave the history at its first entry and write no file.
    auto form = Window(LineData(), 2);
    form->RecordAction(akZoomIn);
    form->RecordAction(akSetFilter);
    EXPECT_FALSE(form->CanUndo());
    EXPECT_FALSE(form->CanRedo());
    EXPECT_EQ(form->HistoryCount(), 1);
    EXPECT_EQ(SnapshotFiles(), 0u);
}

TEST_F(HistoryTest, UndoOfCommentsAndArrowsWithoutSnapshot) {
    auto form = Window(LineData());
    // This comment is never recorded. It is there to show that the undo takes away the newest
    // comment and not the older one.
    form->MainChart->AddTool<TAnnotationTool>()->Text = "kept";
    auto* added = form->MainChart->AddTool<TAnnotationTool>();
    added->Text = "added";
    form->RecordAction(akAddComment);
    form->Undo();
    // The window already had one tool, so the kept comment is tool 1 and the total is 2 after the
    // removal.
    ASSERT_EQ(form->MainChart->ToolCount(), 2);
    EXPECT_EQ(static_cast<TAnnotationTool*>(form->MainChart->Tool(1))->Text, "kept");

    auto* a = form->MainChart->AddTool<TDrawLineTool>();
    auto* b = form->MainChart->AddTool<TDrawLineTool>();
    a->Lines.push_back({{0, 0}, {1, 1}});
    b->Lines.push_back({{1, 1}, {2, 2}});
    // The undo above went back to position 0, so the arrow becomes entry 1 and its undo again ends
    // at an entry that has no snapshot to load.
    form->RecordAction(akDrawArrow);
    form->Undo();
    // Without a snapshot the lines of both tools are emptied, but the tools stay: 2 from before
    // plus these 2 make 4.
    EXPECT_TRUE(a->Lines.empty());
    EXPECT_TRUE(b->Lines.empty());
    EXPECT_EQ(form->MainChart->ToolCount(), 4);
}

TEST_F(HistoryTest, UndoOfACommentWithASnapshotLoadsIt) {
    auto form = Window(LineData());
    form->MainChart->AddTool<TAnnotationTool>()->Text = "first";
    form->RecordAction(akAddComment);
    form->MainChart->AddTool<TAnnotationTool>()->Text = "second";
    form->RecordAction(akAddComment);
    // This goes from entry 2 to entry 1, whose snapshot was written while only "first" existed, so
    // one comment is expected.
    form->Undo();
    int comments = 0;
    for (int i = 0; i < form->MainChart->ToolCount(); ++i)
        comments += form->MainChart->Tool(i)->Kind() == TToolKind::Annotation;
    EXPECT_EQ(comments, 1);
    EXPECT_EQ(UndoCaption(*form), "Undo Add graph comment");
}

TEST_F(HistoryTest, FilterUndoShowsTheWaitTextAndGivesTheFilterBack) {
    auto form = Window(LineData());
    form->RecordAction(akZoomIn);  // entry 1 without a filter dimension
    // Filter and grouping change before the action is recorded because an entry holds the state
    // after its action: entry 1 has none of either, entry 2 has one of each.
    Data().FakeFilter.AddNewDimension(0, "Vuser ID", "Vuser ID", "", "");
    Data().FakeGroupBy.Add("Host");
    form->RecordAction(akSetFilter);
    const int builds = Data().Builds;
    form->Undo();
    EXPECT_EQ(form->WaitTexts.back(), "Undoing action: Set Filter/Group By");
    // The wait dialog must be closed and the busy state over by the time Undo returns.
    EXPECT_EQ(WaitDialog(), nullptr);
    EXPECT_FALSE(form->IsBusy());
    EXPECT_EQ(Data().FakeFilter.GetDimensionCount(), 0);
    EXPECT_EQ(Data().FakeGroupBy.Count(), 0);
    EXPECT_EQ(Data().Builds, builds + 1);
    EXPECT_GE(main_.Refreshes, 1);
    form->Redo();
    EXPECT_EQ(form->WaitTexts.back(), "Redoing action: Set Filter/Group By");
    EXPECT_EQ(Data().FakeFilter.GetDimensionCount(), 1);
    EXPECT_EQ(Data().FakeGroupBy.Count(), 1);
    EXPECT_EQ(WaitDialog(), nullptr);
}

TEST_F(HistoryTest, EnablesComeBackThroughTheBusyBracket) {
    auto form = Window(LineData());
    form->ActionClearFilter->Enabled = true;
    form->RecordAction(akSetFilter);
    form->ActionClearFilter->Enabled = false;
    form->RecordAction(akGranularity);
    form->Undo();  // back to the filter entry, whose clear-filter command was enabled
    EXPECT_TRUE(form->ActionClearFilter->Enabled());
    form->Undo();  // the first entry: disabled
    EXPECT_FALSE(form->ActionClearFilter->Enabled());
}

TEST_F(HistoryTest, DestroyingTheWindowDeletesEverySnapshot) {
    {
        // The inner scope destroys the window before the last count. Three actions give three
        // files, as the first entry has none.
        auto form = Window(LineData());
        form->RecordAction(akZoomIn);
        form->RecordAction(akAddComment);
        form->RecordAction(akDrawArrow);
        EXPECT_EQ(SnapshotFiles(), 3u);
    }
    EXPECT_EQ(SnapshotFiles(), 0u);
}

TEST_F(HistoryTest, WindowNeverShownKeepsItsSnapshotsInTheTemporaryFolder) {
    test::TempDir cwd;
    const auto previous = std::filesystem::current_path();
    // An empty working directory shows up any snapshot that is written to a relative path.
    std::filesystem::current_path(cwd.path());
    {
        HideMessages = true;
        auto form = Window(LineData(), 0, false);
        EXPECT_EQ(form->HistoryCount(), 0);
        form->RecordAction(akSetFilter);
        // The first recorded action also adds the missing akFirst entry before its own, so the
        // count goes from 0 to 2.
        ASSERT_EQ(form->HistoryCount(), 2);
        EXPECT_EQ(form->HistoryEntry(0)->Kind, akFirst);
        EXPECT_EQ(SnapshotFiles(), 1u);
        const int builds = Data().Builds;
        form->Undo();
        EXPECT_EQ(form->HistoryPosition, 0);
        EXPECT_EQ(Data().Builds, builds + 1);
        EXPECT_FALSE(form->CanUndo());
        form->Undo();  // nothing before the first entry
        EXPECT_EQ(form->HistoryPosition, 0);
    }
    EXPECT_TRUE(std::filesystem::is_empty(cwd.path()));
    // The working directory belongs to the whole process, so it is put back before the temporary
    // folder goes out of scope.
    std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace sba
