// The measurement-breakdown definitions: the shipped database with its icons, hand-made databases
// for the group slots, links, icons, parents and Nulls, and the connection that never shows a
// dialog when the database is missing.
#include "MsrBDs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AdoConnection.h"
#include "Collections.h"
#include "Dialogs.h"
#include "MsrsGroupsDataModule.h"
#include "PrivateInstallation.h"
#include "Registry.h"
#include "SchemaScript.h"
#include "DbBackend.h"
#include "SysUtils.h"
#include "TraceLogger.h"

namespace sba {
namespace {

// The tests' INSERT statements give no column names, so the column order here is part of every row
// they write: adding or moving a column shifts the values of those rows. The table name
// [TempalteGroups] has to stay spelled the way the inserts spell it.
constexpr char kTables[] =
    "CREATE TABLE [TempalteGroups] ([Group ID] Long, [Group Name] Text (255));\n"
    "CREATE TABLE [TemplateGraphs] ([Graph ID] Long, [Template Name] Text (255));\n"
    "CREATE TABLE [TemplateGroupGraphs] ([Link ID] Long, [Group ID] Long, [Graph ID] Long, [Position] Long);\n"
    "CREATE TABLE [Images] ([Image ID] Long, [Description] Text (255), [File Name] Text (255));\n"
    "CREATE TABLE [UIItem] ([UIItem ID] Long, [Caption] Text (255), [Category] Text (255), [Image ID] Long);\n"
    "CREATE TABLE [MsrBD] ([MsrBD ID] Long, [Name] Text (255), [Source Group ID] Long, [Key Dimension] Text (255), "
    "[Key Values] Memo, [Target Group ID] Long, [Value Dimension] Text (255), [Breakdown Dimension] Text (255), "
    "[UIItem1 ID] Long, [UIItem2 ID] Long, [Parent ID] Long, [Enabled] Long);\n";

// A 2 x 1, 24-bit bitmap: silver, red.
std::string TinyBitmap() {
    // A 14-byte file header, a 40-byte info header and one pixel row. Two pixels of 3 bytes make
    // 6, and a bitmap row is padded to a multiple of 4, hence 8 and a file of 62 bytes. The zero
    // fill supplies the padding and the header fields not set below.
    std::string s(14 + 40 + 8, '\0');
    // Writes the low bytes of v, lowest first, as the format wants its numbers. It also gives the
    // pixels their blue, green, red order: 0xFF0000 becomes 00 00 FF, which is red.
    auto put = [&s](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    s[0] = 'B', s[1] = 'M';
    put(2, static_cast<uint32_t>(s.size()), 4);
    // The pixels start right after both headers, 14 + 40 = 54, so the two put calls for pixels go
    // to 54 and 57.
    put(10, 54, 4);
    put(14, 40, 4);
    // Width 2 and height 1, then one plane and 24 bits per pixel.
    put(18, 2, 4);
    put(22, 1, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(54, 0xC0C0C0, 3);
    put(57, 0xFF0000, 3);
    return s;
}

// Read keeps the connection in the fixture and hands the reader only a raw pointer to it, so a
// reader must not outlive the test body or be used after another call of Read has replaced the
// connection.
class MsrBDsTest : public ::testing::Test {
protected:
    // A definitions database of the test's rows, read by a fresh reader.
    std::unique_ptr<TMsrBDADO> Read(const std::string& rows) {
        // Each call uses the same file name and deletes the old file first; otherwise the CREATE
        // TABLE statements would meet the tables of an earlier call.
        const std::string file = install_.DataDir() + "defs.mdb";
        std::filesystem::remove(file);
        CreateSqliteDatabaseFile(file);
        connection_ = std::make_unique<TAdoConnection>();
        connection_->SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file);
        connection_->Open();
        // The tables come first in the script, so a test passes only its rows. If Load raises
        // after this, the reader is lost but the connection stays open on the filled database.
        RunSchemaScript(*connection_, std::string(kTables) + rows);
        auto reader = std::make_unique<TMsrBDADO>();
        reader->SetConnection(connection_.get());
        reader->Load();
        return reader;
    }
    static std::vector<std::string> Slots(const TTemplateGroup& group) {
        std::vector<std::string> names;
        // An empty slot is a null pointer and shows as "-", so that gaps in a group can be
        // compared along with the names.
        for (int32_t i = 0; i < group.Count(); ++i) names.push_back(group.GetItem(i) ? group.GetItem(i)->Name : "-");
        return names;
    }
    // The row's name is made from its id, so id 3 gives "d3". It points at source group 1, target
    // group 2 and items 1 and 2, and is enabled. The parent and key values are pasted in as SQL,
    // so the caller passes NULL or a text with its own quotes.
    static std::string Definition(int id, const std::string& parent, const std::string& keyValues = "''") {
        return "INSERT INTO [MsrBD] VALUES (" + std::to_string(id) + ", 'd" + std::to_string(id) + "', 1, 'Key', " +
               keyValues + ", 2, 'Value', 'By', 1, 2, " + parent + ", 1);\n";
    }

    // Declared before the connection, so it is destroyed after it: the connection to the file goes
    // first, then the installation that holds the file.
    test::TPrivateInstallation install_;
    std::unique_ptr<TAdoConnection> connection_;
};

TEST_F(MsrBDsTest, ShippedDefinitionsWithTheirIcons) {
    install_.CopyShippedData({"MsrBDs.mdb"});
    // The reader looks for its icons in the images folder of the data directory, so the folder has
    // to be in place before Load.
    std::filesystem::copy(test::BinaryDir() + "/data/images", install_.DataDir() + "images");
    TDataModuleMsrBDs module;
    module.SetConnected(true);
    ASSERT_TRUE(module.GetConnected());
    TMsrBDADO reader;
    reader.SetConnection(&module.ADOConnection);
    reader.Load();
    // Disconnected before the checks on purpose: everything below must come from the reader's own
    // objects, without the database.
    module.SetConnected(false);
    EXPECT_FALSE(module.GetConnected());

    ASSERT_EQ(reader.MsrBDs.Count(), 3);
    const TMsrBD& web = *reader.MsrBDs.Find(1);
    EXPECT_TRUE(web.Enabled);
    EXPECT_EQ(web.Parent, nullptr);
    ASSERT_NE(web.SourceGroup, nullptr);
    EXPECT_EQ(Slots(*web.SourceGroup), (std::vector<std::string>{"ResponseTime", "TransactionsPerSecond"}));
    EXPECT_EQ(web.TargetGroup->IndexOfGraph("WebPageDownloadTime"), 0);
    EXPECT_EQ(web.KeyValues.Count(), 0);
    // The parent is the very object in the list, not an equal copy, so addresses are compared.
    EXPECT_EQ(reader.MsrBDs.Find(2)->Parent, &web);
    EXPECT_FALSE(reader.MsrBDs.Find(3)->Enabled);
    EXPECT_EQ(reader.MsrBDs.Find(3)->TargetGroup->IndexOfGraph("SARM_AreasPerTransNet"), 1);
    // The families a breakdown into a new graph picks its graph from.
    ASSERT_NE(reader.TemplateGroups.Find(4), nullptr);
    ASSERT_NE(reader.TemplateGroups.Find(5), nullptr);
    EXPECT_EQ(Slots(*reader.TemplateGroups.Find(4)),
              (std::vector<std::string>{"ResponseTime", "WebPageDownloadTime", "J2EETBDPerTrx_Net",
                                        "SARM_AreasPerTransNet"}));
    EXPECT_EQ(Slots(*reader.TemplateGroups.Find(5)),
              (std::vector<std::string>{"ResponseTime", "J2EETBDPerTrx_Gross", "SARM_AreasPerTransGross"}));
    for (int id = 1; id <= 3; ++id) {
        const TMsrBD& d = *reader.MsrBDs.Find(id);
        ASSERT_NE(d.UIItem1, nullptr);
        ASSERT_NE(d.UIItem2, nullptr);
        // Definitions 1, 2 and 3 have images 0, 1 and 2, which together account for the three
        // loaded images checked below.
        EXPECT_EQ(d.UIItem1->ImageIndex, id - 1);
        EXPECT_EQ(d.UIItem1->Category, "Breakdown");
    }
    ASSERT_EQ(reader.Images.Count(), 3);
    EXPECT_TRUE(reader.Images.Transparent(0, 0, 0));   // the silver border
    EXPECT_FALSE(reader.Images.Transparent(0, 5, 5));  // the page
}

TEST_F(MsrBDsTest, EmptyDatabase) {
    // The tables exist but hold no rows; Load has to end normally with empty lists.
    auto reader = Read("");
    EXPECT_EQ(reader->TemplateGroups.Count(), 0);
    EXPECT_EQ(reader->TemplateGraphs.Count(), 0);
    EXPECT_EQ(reader->UIItems.Count(), 0);
    EXPECT_EQ(reader->MsrBDs.Count(), 0);
    EXPECT_EQ(reader->Images.Count(), 0);
}

TEST_F(MsrBDsTest, GroupSlotsInPositionOrder) {
    const std::string log = install_.Dir.file("trace.log");
    // The variable must be set before InitTraceLogger for the messages of this Load to reach the
    // file that is read back below.
    test::ScopedEnv trace(TraceLogFileVariable, log);
    InitTraceLogger();
    auto reader = Read(
        "INSERT INTO [TempalteGroups] VALUES (1, 'full');\n"
        "INSERT INTO [TempalteGroups] VALUES (2, 'gap');\n"
        "INSERT INTO [TempalteGroups] VALUES (3, 'twice');\n"
        "INSERT INTO [TemplateGraphs] VALUES (10, 'A');\n"
        "INSERT INTO [TemplateGraphs] VALUES (11, 'B');\n"
        "INSERT INTO [TemplateGraphs] VALUES (12, 'C');\n"
        "INSERT INTO [TemplateGroupGraphs] VALUES (1, 1, 12, 2);\n"
        "INSERT INTO [TemplateGroupGraphs] VALUES (2, 1, 10, 0);\n"
        "INSERT INTO [TemplateGroupGraphs] VALUES (3, 1, 11, 1);\n"
        "INSERT INTO [TemplateGroupGraphs] VALUES (4, 2, 11, 2);\n"
        "INSERT INTO [TemplateGroupGraphs] VALUES (5, 3, 10, 4);\n"
        "INSERT INTO [TemplateGroupGraphs] VALUES (6, 3, 10, 1);\n"
        "INSERT INTO [TemplateGroupGraphs] VALUES (7, 3, 11, 1);\n"
        "INSERT INTO [TemplateGroupGraphs] VALUES (8, 3, 99, 0);\n"
        "INSERT INTO [TemplateGroupGraphs] VALUES (9, 9, 10, 0);\n"
        "INSERT INTO [TemplateGroupGraphs] VALUES (10, 3, 12, 10001);\n"
        "INSERT INTO [TemplateGroupGraphs] VALUES (11, 3, 12, -1);\n");
    // Stopped before the log is read, then started again without the variable so that later
    // messages do not go to this test's file.
    DoneTraceLogger();
    test::ScopedEnv off(TraceLogFileVariable, std::nullopt);
    InitTraceLogger();
    // The rows were inserted as C at 2, A at 0 and B at 1; the position decides, not the order of
    // insertion.
    EXPECT_EQ(Slots(*reader->TemplateGroups.Find(1)), (std::vector<std::string>{"A", "B", "C"}));
    // The only link has position 2, so slots 0 and 1 exist but are empty.
    EXPECT_EQ(Slots(*reader->TemplateGroups.Find(2)), (std::vector<std::string>{"-", "-", "B"}));
    // A linked once, at its first position; B of the same position, read after it, moves it up; the
    // rows of unknown ids and of positions outside 0..10000 are skipped.
    EXPECT_EQ(Slots(*reader->TemplateGroups.Find(3)), (std::vector<std::string>{"-", "B", "A"}));
    EXPECT_EQ(reader->TemplateGroups.Find(2)->IndexOfGraph("B"), 2);
    // The search for a graph name respects case, and a name not found gives -1.
    EXPECT_EQ(reader->TemplateGroups.Find(2)->IndexOfGraph("b"), -1);
    // The group has slots 0 to 2, so 3 is the first index past the end. An empty slot gives null,
    // but an index outside the list raises.
    EXPECT_THROW(reader->TemplateGroups.Find(2)->GetItem(3), EListError);
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Both rows with a position out of range have to leave that position in the log, since
    // skipping them changes nothing else a user could notice.
    EXPECT_NE(text.find("10001"), std::string::npos) << text;
    EXPECT_NE(text.find("position -1"), std::string::npos) << text;
}

TEST_F(MsrBDsTest, IconsParentsAndNulls) {
    install_.WriteData("images/good.bmp", TinyBitmap());
    // 40 of the 62 bytes: the file ends inside its headers, before any pixel.
    install_.WriteData("images/bad.bmp", TinyBitmap().substr(0, 40));
    // Definition 1 names 3 as its parent although row 3 is inserted later, so the link has to work
    // before the parent's own row is read.
    auto reader = Read(
        "INSERT INTO [Images] VALUES (5, 'x', 'good');\n"
        "INSERT INTO [Images] VALUES (6, 'x', 'missing');\n"
        "INSERT INTO [Images] VALUES (7, 'x', 'bad');\n"
        "INSERT INTO [Images] VALUES (8, 'x', '../images/good');\n"
        "INSERT INTO [UIItem] VALUES (1, 'one', 'c', 5);\n"
        "INSERT INTO [UIItem] VALUES (2, 'two', 'c', 6);\n"
        "INSERT INTO [UIItem] VALUES (3, 'three', 'c', 7);\n"
        "INSERT INTO [UIItem] VALUES (4, 'four', 'c', 42);\n"
        "INSERT INTO [UIItem] VALUES (5, 'five', 'c', NULL);\n"
        "INSERT INTO [UIItem] VALUES (6, 'six', 'c', 8);\n"
        "INSERT INTO [TempalteGroups] VALUES (1, 'g');\n" +
        Definition(1, "3") + Definition(2, "-1", "NULL") + Definition(3, "-5", "'a,b'") +
        "INSERT INTO [MsrBD] VALUES (4, NULL, 7, NULL, NULL, 2, NULL, NULL, 9, 2, -1, NULL);\n");
    // Four image rows but one loaded icon: the others name a missing file, a cut-off file and a
    // name with a path in it.
    ASSERT_EQ(reader->Images.Count(), 1);
    EXPECT_TRUE(reader->Images.Transparent(0, 0, 0));
    // The pixel at (0, 0) is silver and transparent, the red one beside it is not.
    EXPECT_FALSE(reader->Images.Transparent(0, 1, 0));
    // Only item 1 gets an image. Items 2 to 6 get -1 for, in turn, a missing file, a cut-off file,
    // the unknown image 42, a Null id, and a name with a path, even though that path leads to the
    // good file.
    const int expected[] = {0, -1, -1, -1, -1, -1};
    for (int id = 1; id <= 6; ++id) EXPECT_EQ(reader->UIItems.Find(id)->ImageIndex, expected[id - 1]) << id;

    const TMsrBD* first = reader->MsrBDs.Find(1);
    const TMsrBD* third = reader->MsrBDs.Find(3);
    EXPECT_EQ(first->Parent, third);  // made for the link, filled by its own row
    EXPECT_EQ(third->Name, "d3");
    EXPECT_EQ(third->KeyValues.CommaText(), "a,b");
    // The negative parent id -5 gives no parent and creates no definition for the link.
    EXPECT_EQ(third->Parent, nullptr);
    // Null key values read as an empty list and do not raise.
    EXPECT_EQ(reader->MsrBDs.Find(2)->KeyValues.Count(), 0);
    EXPECT_NE(first->SourceGroup, nullptr);
    EXPECT_EQ(first->TargetGroup, nullptr);  // no group 2
    EXPECT_EQ(first->UIItem1, reader->UIItems.Find(1));
    // Row 4 mixes Nulls with unknown ids. Null texts become empty and a Null flag means not
    // enabled, while source group 7 and item 9 do not exist and give null pointers.
    const TMsrBD& nulls = *reader->MsrBDs.Find(4);
    EXPECT_EQ(nulls.Name, "");
    EXPECT_EQ(nulls.KeyDimension, "");
    EXPECT_EQ(nulls.SourceGroup, nullptr);
    EXPECT_EQ(nulls.UIItem1, nullptr);
    EXPECT_FALSE(nulls.Enabled);
}

TEST_F(MsrBDsTest, NullIdsAndTextsRaiseAndKeepWhatWasRead) {
    // Each case has one Null where a value is required: a group's id, a group's name, a link's
    // position, an item's caption and a definition's id. Compare the definition texts above, where
    // Null is accepted.
    const struct {
        const char* Rows;
        int Groups, Graphs;
    } cases[] = {
        {"INSERT INTO [TempalteGroups] VALUES (1, 'g');\nINSERT INTO [TempalteGroups] VALUES (NULL, 'h');\n", 1, 0},
        {"INSERT INTO [TempalteGroups] VALUES (1, NULL);\n", 1, 0},
        {"INSERT INTO [TempalteGroups] VALUES (1, 'g');\nINSERT INTO [TemplateGraphs] VALUES (1, 'a');\n"
         "INSERT INTO [TemplateGroupGraphs] VALUES (1, 1, 1, NULL);\n",
         1, 1},
        {"INSERT INTO [UIItem] VALUES (1, NULL, 'c', 1);\n", 0, 0},
        {"INSERT INTO [MsrBD] VALUES (NULL, 'd', 1, 'k', '', 2, 'v', 'b', 1, 2, -1, 1);\n", 0, 0},
    };
    for (const auto& c : cases) {
        try {
            Read(c.Rows);
            ADD_FAILURE() << c.Rows;
        } catch (const EConvertError& e) {
            // The message has to mention Null, so that a conversion error with another cause does
            // not pass for the expected one.
            EXPECT_NE(std::string(e.what()).find("Null"), std::string::npos) << e.what();
        }
    }
    // What was read before the failing row stays.
    TMsrBDADO reader;
    // The connection is still the one of the last case. The reader is a local here because Read
    // returns nothing when Load raises, and its lists must be looked at afterwards.
    reader.SetConnection(connection_.get());
    // The last case left a definition with a Null id. It is deleted so that the Null group id is
    // the only row that can raise.
    RunSchemaScript(*connection_, "DELETE FROM [MsrBD];\nINSERT INTO [TempalteGroups] VALUES (4, 'kept');\n"
                                  "INSERT INTO [TempalteGroups] VALUES (NULL, 'x');\n");
    EXPECT_THROW(reader.Load(), EConvertError);
    ASSERT_EQ(reader.TemplateGroups.Count(), 1);
    EXPECT_EQ(reader.TemplateGroups.Find(4)->Name, "kept");
}

TEST_F(MsrBDsTest, MissingDatabaseShowsNoDialog) {
    const std::string log = install_.Dir.file("trace.log");
    test::ScopedEnv trace(TraceLogFileVariable, log);
    InitTraceLogger();
    int dialogs = 0;
    // Counts every modal request made while it is in scope and gives the default answer, so a
    // dialog shown by mistake fails the count instead of blocking the test.
    TScopedModalAnswer answers([&dialogs](const TDialogRequest& r) {
        ++dialogs;
        return DefaultAnswer(r);
    });
    TDataModuleMsrBDs module;
    // No database was copied into the installation. The failed connect must not raise; it shows
    // only in GetConnected and in the log.
    module.SetConnected(true);
    EXPECT_FALSE(module.GetConnected());
    // SQLite by default creates a missing file when it opens one, so a failed connect has to be
    // seen to leave no empty database behind.
    EXPECT_FALSE(std::filesystem::exists(install_.DataDir() + "MsrBDs.mdb"));
    DoneTraceLogger();
    EXPECT_EQ(dialogs, 0);
    std::ifstream in(log);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        ++lines;
        EXPECT_NE(line.find("MsrBDs.mdb"), std::string::npos) << line;
    }
    // One failed connect writes exactly one line, and that line names the file.
    EXPECT_EQ(lines, 1);
    test::ScopedEnv off(TraceLogFileVariable, std::nullopt);
    InitTraceLogger();

    // A data directory whose path holds ";" still opens.
    const std::string odd = install_.Dir.file("da;ta=x") + "/";
    std::filesystem::create_directories(odd);
    std::filesystem::copy_file(test::BinaryDir() + "/data/MsrBDs.mdb", odd + "MsrBDs.mdb");
    TRegistry reg(HKEY_LOCAL_MACHINE);
    reg.OpenKey(SbaRegKey, true);
    reg.WriteString("DataPath", odd);
    // The module that failed above is used again after DataPath has changed, so the path must be
    // looked up when connecting, not fixed when the module is made.
    module.SetConnected(true);
    EXPECT_TRUE(module.GetConnected());
    TMsrBDADO reader;
    reader.SetConnection(&module.ADOConnection);
    reader.Load();
    EXPECT_EQ(reader.MsrBDs.Count(), 3);
    EXPECT_EQ(reader.Images.Count(), 0);  // no images folder there
}

}  // namespace
}  // namespace sba
