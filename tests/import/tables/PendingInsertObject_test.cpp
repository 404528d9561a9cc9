#include "PendingInsertObject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "ImportTestSession.h"
#include "SbaDbFactTable.h"
#include "SbaLoaderMetadataDataModule.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

size_t LineCount(const std::string& path) {
    const std::string text = test::ReadWholeFile(path);
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A remote server: files of RemoteFileRows rows are handed over and queued, one bulk import at a
// time, and every row arrives.
TEST(PendingInserts, RemoteFilesOfFullSizeAreQueuedAndImported) {
    SBA_REQUIRE_PG_SERVER();
    test::ImportSession session;
    ASSERT_TRUE(session.Open(2));
    TSba_LoaderMetadataDataModule md;
    md.Connect(&session.Db());
    md.SetRemoteServer(true);
    TPendingInsertObject pending(&md);
    TSba_DbFactTable fact(&md, "Event_meter");

    std::vector<size_t> fileRows;
    std::set<std::string> names;
    std::vector<int32_t> nilAt;
    int64_t written = 0;
    // Bound as the older loader binds it: a full file is closed and queued; otherwise the queue may
    // start its next import.
    fact.OnFileFull = [&](TSba_DbTable* table) {
        if (!table) {
            nilAt.push_back(fact.RowCount);
            pending.TryStartNext();
            return;
        }
        table->CloseTextFile();
        fileRows.push_back(LineCount(table->TempDir + table->FileName));
        names.insert(table->FileName);
        pending.AddTable(*table);
        table->ResetTextFile();
    };
    constexpr int64_t Rows = 2 * int64_t{RemoteFileRows} + 10000;
    for (int64_t row = 0; row < Rows; ++row, ++written) {
        fact.SetInt(0, static_cast<int32_t>(row));
        fact.SetFloat(2, static_cast<double>(row) / 10.0);
        fact.WriteRow(true);
    }
    ASSERT_EQ(pending.Count(), 2);
    EXPECT_EQ(fileRows, (std::vector<size_t>{RemoteFileRows, RemoteFileRows}));
    ASSERT_EQ(nilAt.size(), static_cast<size_t>(Rows / FileFullCheckRows - 2));
    for (size_t i = 0; i < nilAt.size(); ++i) EXPECT_EQ(nilAt[i] % FileFullCheckRows, 0) << i;
    EXPECT_EQ(nilAt.front(), 5000);
    EXPECT_EQ(fact.RowCount, 10000);
    EXPECT_EQ(pending.Entries[0].Name, "Event_meter");
    EXPECT_EQ(pending.Entries[0].Dst, session.ServerFolder() + fs::path(pending.Entries[0].Src).filename().string());

    // The last file: 10000 rows with a name of its own.
    fact.CloseTextFile();
    EXPECT_EQ(LineCount(fact.TempDir + fact.FileName), 10000u);  // no header line on the server kind
    names.insert(fact.FileName);
    EXPECT_EQ(names.size(), 3u);
    pending.AddTable(fact);
    while (!pending.AllStarted() || pending.IsImportRunning()) {
        pending.TryStartNext();
        test::ImportSession::WaitForImport(md);
    }
    EXPECT_EQ(pending.Started, 3);
    EXPECT_EQ(md.GetSqlErrors().Count(), 0) << md.GetSqlErrors().Text();
    EXPECT_EQ(session.Count("SELECT Count(*) FROM [Event_meter]"), written);
    EXPECT_EQ(session.Count("SELECT Max([Event Instance ID]) FROM [Event_meter]"), Rows - 1);
    // The imports deleted the local files and their server copies.
    for (const auto& entry : pending.Entries) {
        EXPECT_FALSE(fs::exists(entry.Src)) << entry.Src;
        EXPECT_FALSE(fs::exists(entry.Dst)) << entry.Dst;
    }
}

// The queue holds more than 600 entries; StopAll deletes every file not yet started.
TEST(PendingInserts, QueueGrowsAndStopAllDeletesWaitingFiles) {
    test::TempDir dir;
    TPendingInsertObject pending;
    for (int i = 0; i < 700; ++i)
        pending.Add("Event_meter", dir.write("local" + std::to_string(i) + ".txt", "1\r\n"),
                    dir.write("server" + std::to_string(i) + ".txt", "1\r\n"));
    EXPECT_EQ(pending.Count(), 700);
    EXPECT_FALSE(pending.AllStarted());
    EXPECT_FALSE(pending.IsImportRunning());
    EXPECT_EQ(pending.GetNextEntry().Src, dir.file("local0.txt"));
    pending.StopAll();
    EXPECT_TRUE(pending.AllStarted());
    EXPECT_TRUE(pending.GetNextEntry().Src.empty());
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace sba
