// Template steps on a version-4 session: the policy table, the entries of a template's sections,
// its switches and the methods it may call.
#include <filesystem>
#include <set>

#include "ConvertsionTemplate.h"
#include "FileSystem.h"
#include "TestSupport.h"
#include "UpgradeFixture.h"

namespace sba::test {
namespace {

// Converts old sessions with small templates written by each test, then checks the database, the
// ini files and the version number left behind. Session writes a session, Step or Template puts a
// .cnv file into the data directory, Load reads the session and Convert runs the steps. Many
// entries insert a number into the table Marks, so its rows tell which entries ran. Sql, Marks and
// Column act on the session written last, so Session or Write must come before them, and a
// template must be in place before Convert.
class TemplateStepTest : public UpgradeTest {
protected:
    void TearDown() override {
        // The policy table is shared by the whole process, so the templates must be gone before it
        // is loaded again. Otherwise a ConvPolicy=0 from one test would still hold in the next.
        // The base class goes last, as it puts back the log settings and the clock.
        std::filesystem::remove_all(install_.DataDir());
        LoadSesVersionInfo();
        UpgradeTest::TearDown();
    }
    void Template(const std::string& name, const std::string& text) { install_.WriteData(name, text); }
    // A template of the step From to From + 1 whose kind-1 section Section holds Entries.
    // A template of the step From to From + 1 whose section Section of the database kind holds Entries.
    void Step(const std::string& name, int from, const std::string& section, const std::string& entries,
              const std::string& general = "", int kind = 1) {
        // The kind becomes part of the section name: from 4, section AlterSQLs and kind 1 give
        // FVersion=4, TVersion=5 and a section [AlterSQLs1]. The text in general stands before
        // that header, so it is read as part of [General].
        Template(name, "[General]\nFVersion=" + std::to_string(from) + "\nTVersion=" + std::to_string(from + 1) + "\n" +
                           general + "\n[" + section + std::to_string(kind) + "]\n" + entries);
    }
    void Sql(const std::string& sql) const {
        TAdoConnection c;
        // SessionConnection follows database_ and serverDatabase_, so a statement goes to the
        // session those fields name at the time of the call, on a connection of its own.
        c.SetConnectionString(SessionConnection());
        c.Open();
        c.Execute(sql);
    }
    // A version-4 session of the kind with an empty table Marks.
    void Session(const std::string& name, int kind = 1) {
        Write(name, 4, kind);
        // The server kind needs its own type name, int in place of Long.
        Sql(kind == 2 ? "CREATE TABLE Marks ([n] int)" : "CREATE TABLE Marks ([n] Long)");
    }
    // The columns of a session table in order; the server kind keeps its names in lower case.
    std::vector<std::string> Columns(const std::string& table, int kind) const {
        if (kind != 2) return Column("SELECT name FROM pragma_table_info('" + table + "')");
        return Column("SELECT column_name FROM information_schema.columns WHERE table_schema = 'public' AND table_name = "
                      "lower('" + table + "') ORDER BY ordinal_position");
    }
    // Two text columns of Facts become id columns in one rebuild, on a session of the kind.
    void ExpectIdColumnsInOneRebuild(int kind);
    std::vector<std::string> Marks() const { return Column("SELECT n FROM Marks ORDER BY n"); }
    static std::string Mark(int n) { return "INSERT INTO Marks VALUES (" + std::to_string(n) + ")"; }
};

TEST_F(TemplateStepTest, PolicyComesFromTheBuiltInEntriesAndTheTemplates) {
    LoadSesVersionInfo();
    // No template has been written yet, so these are the built-in values. Version 7 is where a
    // finished conversion ends, and its policy is 0.
    for (int v : {0, 1, 2, 3}) EXPECT_EQ(TSba_ConvertVersion::GetConvPolicy(v), 2) << v;
    for (int v : {4, 5, 6}) EXPECT_EQ(TSba_ConvertVersion::GetConvPolicy(v), 1) << v;
    EXPECT_EQ(TSba_ConvertVersion::GetConvPolicy(7), 0);
    for (int from : {4, 5, 6}) Step("s" + std::to_string(from) + ".cnv", from, "UpdateSQLs", "", "ConvPolicy=0\n");
    // Read once: the table changes only when it is loaded again.
    EXPECT_EQ(TSba_ConvertVersion::GetConvPolicy(4), 1);
    LoadSesVersionInfo();
    // The template's 0 now stands in place of the built-in 1. Version 2 has no template and keeps
    // its built-in 2.
    EXPECT_EQ(TSba_ConvertVersion::GetConvPolicy(4), 0);
    EXPECT_EQ(TSba_ConvertVersion::GetConvPolicy(2), 2);
}

// The number of entries in a section limits the indices tried. SQL1, SQL2 and SQL3 are three
// entries, so indices 0, 1 and 2 are tried: 0 is passed over and SQL3 is not run. Where one index
// has both a statement and a method, only the statement runs. Keys and method names match in any
// case.
TEST_F(TemplateStepTest, EntriesRunByIndexFromZero) {
    struct Case {
        const char* name;
        std::string entries;
        std::vector<std::string> marks;
        bool copied;  // the method entry copied MsrsTreePath
        // An unknown method is skipped and the conversion still succeeds. A statement or method
        // that fails ends it, and later entries do not run. Work done before the failure stays:
        // the failing statement case keeps mark 0.
        bool ok;
    } cases[] = {
        {"sql method sql", "SQL0=" + Mark(0) + "\nMethod1=CopyTableFromLoaderDB,MsrsTreePath\nSQL2=" + Mark(2) + "\n",
         {"0", "2"}, true, true},
        {"no index 0", "SQL1=" + Mark(1) + "\nSQL2=" + Mark(2) + "\nSQL3=" + Mark(3) + "\n", {"1", "2"}, false, true},
        {"statement before method", "sql0=" + Mark(0) + "\nMETHOD0=copytablefromloaderdb,MsrsTreePath\n", {"0"}, false, true},
        {"unknown method", "Method0=NoSuchMethod,x\nSQL1=" + Mark(1) + "\n", {"1"}, false, true},
        {"failing statement", "SQL0=" + Mark(0) + "\nSQL1=INSERT INTO NoTable VALUES (1)\nSQL2=" + Mark(2) + "\n", {"0"},
         false, false},
        {"failing method", "Method0=CopyTableFromLoaderDB,MetaData\nSQL1=" + Mark(1) + "\n", {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The position in the array names the session, E0 for the first case. Each case needs a
        // fresh one, as a converted session is no longer at version 4.
        Session(std::string("E") + std::to_string(&c - cases));
        // The file name is the same in each case, so the new template replaces the last one and no
        // second template competes for version 4.
        Step("step.cnv", 4, "AlterSQLs", c.entries);
        auto data = Load();
        EXPECT_EQ(Convert(*data), c.ok);
        EXPECT_EQ(Marks(), c.marks);
        EXPECT_EQ(HasTable("MsrsTreePath"), c.copied);
        // The template covers only 4 to 5, but a conversion that succeeds goes on to 7 without
        // templates for the later steps. After a failure the session file still says 4, even if
        // some entries have already changed the database.
        EXPECT_EQ(VerNo(), c.ok ? 7 : 4);
    }
}

TEST_F(TemplateStepTest, ProgressSpreadsTheEntriesOverTheirSection) {
    Session("P");
    std::string alter, update;
    for (int i = 0; i < 4; ++i) alter += "SQL" + std::to_string(i) + "=" + Mark(i) + "\n";
    for (int i = 0; i < 3; ++i) update += "SQL" + std::to_string(i) + "=" + Mark(10 + i) + "\n";
    // The section for kind 2 is there to be ignored: the session is of kind 1, so mark 99 must not
    // appear.
    Template("p.cnv", "[General]\nFVersion=4\nTVersion=5\n[AlterSQLs1]\n" + alter + "[UpdateSQLs1]\n" + update +
                          "[AlterSQLs2]\nSQL0=" + Mark(99) + "\n");
    auto data = Load();
    std::unique_ptr<TSba_ConvertVersion> converter;
    ASSERT_TRUE(Convert(*data, &converter));
    const std::vector<int> trail = converter->ProgressTrail();
    // The four alter entries take 20, 30, 40 and 50, ten apart. The three update entries share a
    // narrower span and take 60, 63 and 66, in whole numbers.
    const std::vector<int> expected = {20, 30, 40, 50, 60, 63, 66, 80, 90};
    // The range of nine below would run past the end of a shorter trail, so the test has to stop
    // here in that case. What follows the ninth value is not compared.
    ASSERT_GE(trail.size(), expected.size());
    EXPECT_EQ(std::vector<int>(trail.begin(), trail.begin() + 9), expected);
    // Four alter marks and three update marks make seven; an eighth would be the one from the
    // section of the other kind.
    EXPECT_EQ(Marks().size(), 7u);
}

TEST_F(TemplateStepTest, TheStepTakesTheFirstTemplateByNameAndOnlyAtItsVersion) {
    Session("F");
    // The later name is written first, so the order in which the files were made cannot pass for
    // the order by name.
    Step("b.cnv", 4, "CreateSQLs", "SQL0=" + Mark(2) + "\n");
    Step("A.cnv", 4, "CreateSQLs", "SQL0=" + Mark(1) + "\n");
    Step("c.cnv", 5, "CreateSQLs", "SQL0=" + Mark(56) + "\n");
    Step("d.cnv", 3, "CreateSQLs", "SQL0=" + Mark(34) + "\n");
    auto data = Load();
    ASSERT_TRUE(Convert(*data)) << Log();
    // A.cnv wins over b.cnv at version 4, so mark 2 is missing. The conversion then reaches
    // version 5 and runs c.cnv, which gives 56. The session was never at version 3, so d.cnv is
    // not used.
    EXPECT_EQ(Marks(), (std::vector<std::string>{"1", "56"}));

    TConvertsionTemplate missing;
    // Loading a file that does not exist must not throw. It leaves the defaults: both versions are
    // 7, so the template describes no step up, its statement list is empty and the cache switch is
    // on.
    missing.Load(install_.Dir.file("none.cnv"), 1);
    EXPECT_EQ(missing.FVersion, 7);
    EXPECT_EQ(missing.TVersion, 7);
    EXPECT_TRUE(missing.DeleteSQLsCache);
    EXPECT_EQ(missing.CreateSQLs.Count(), 0);
}

TEST_F(TemplateStepTest, SwitchesOfTheStep) {
    struct Case {
        const char* name;
        std::string general;
        const char* before;  // statement run on the session first
        bool ok;
        // The rows left in MastersMap: 0 if the step emptied the cache, 1 if the row inserted
        // below survived.
        int64_t masters;
        bool mtd;
    } cases[] = {
        {"defaults", "", "", true, 0, true},
        {"cache kept", "DeleteSQLsCache=0\n", "", true, 1, true},
        {"mtd deleted", "DeleteMTDFile=1\n", "", true, 0, false},
        {"refresh fails", "UpdateMTDTable=1\nDeleteMTDFile=1\n", "DROP TABLE MetaData", false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session(std::string("W") + std::to_string(&c - cases));
        // This row stands for the cached statements, so that emptying the table can be seen.
        Sql("INSERT INTO MastersMap ([m_index], [m_sql]) VALUES (1, 'x')");
        if (*c.before) Sql(c.before);
        // The template sits at the last step, 6 to 7. The steps from 4 and 5 have no template here
        // and must leave the cached row alone, or the case that keeps the cache would find none.
        Step("w.cnv", 6, "UpdateSQLs", "SQL0=" + Mark(1) + "\n", c.general);
        auto data = Load();
        EXPECT_EQ(Convert(*data), c.ok);
        // The failing case also shows the order of work. The cache is already empty when the
        // refresh fails for want of MetaData, but the mtd file is still there although its
        // deletion was asked for, so deleting it comes after the refresh.
        EXPECT_EQ(Rows("MastersMap"), c.masters);
        EXPECT_EQ(FileExists(TSba_ResultMgr::SessionStem(sessionFile_) + "mtd"), c.mtd);
    }
}

TEST_F(TemplateStepTest, CopyTableFromLoaderDbCopiesStructureAndRows) {
    Session("C");
    // The table has to go first, so that the rows and columns found later can only come from the
    // copy.
    Sql("DROP TABLE VuserStatus");
    // The second call has one argument too many for a table name. It must not make the step fail.
    Step("c.cnv", 4, "CreateSQLs", "Method0=CopyTableFromLoaderDB,VuserStatus\nMethod1=CopyTableFromLoaderDB,a,b\n");
    auto data = Load();
    ASSERT_TRUE(Convert(*data)) << Log();
    EXPECT_EQ(Column("SELECT [Vuser Status Name] FROM VuserStatus ORDER BY [Vuser Status ID]"),
              (std::vector<std::string>{"Load", "Ready", "Run", "Pause", "Quit"}));
    // The names keep their spaces and their order, which a copy of the rows alone would not show.
    EXPECT_EQ(Column("SELECT name FROM pragma_table_info('VuserStatus')"),
              (std::vector<std::string>{"Vuser Status ID", "Vuser Status Name"}));
}

void TemplateStepTest::ExpectIdColumnsInOneRebuild(int kind) {
    const bool server = kind == 2;
    // The two kinds use different session names, so their folders and databases stay apart.
    Session(server ? "DS" : "D", kind);
    Sql(server ? "CREATE TABLE Facts ([a] int, [txt] varchar(50), [b] int, [txt2] varchar(50))"
               : "CREATE TABLE Facts ([a] Long, [txt] Text (50), [b] Long, [txt2] Text (50))");
    // Ids are given in the order in which texts first appear, so the order of these inserts
    // decides the numbers expected below: x gets 0 and y gets 1.
    Sql("INSERT INTO Facts VALUES (1, 'x', 10, 'p')");
    Sql("INSERT INTO Facts VALUES (2, 'y', 20, NULL)");
    Sql("INSERT INTO Facts VALUES (3, 'x', 30, 'p')");
    Sql("INSERT INTO Facts VALUES (4, NULL, 40, 'X')");
    // A text that is empty, one that differs only in case, and one with quotes and "]".
    Sql("INSERT INTO Facts VALUES (5, '', 50, 'x')");
    Sql("INSERT INTO Facts VALUES (6, 'a]b''c', 60, 'p')");
    // An existing map table skips its request.
    Sql(server ? "CREATE TABLE KeptMap ([k] int)" : "CREATE TABLE KeptMap ([k] Long)");
    // The first two calls ask for a conversion each, the second with spaces around its arguments
    // and quoted names. The request for b is dropped because KeptMap exists, and the one for a
    // because its last argument is missing. The first apply carries out what was asked; the second
    // finds nothing left to do and must not fail.
    Step("d.cnv", 4, "AlterSQLs",
         "Method0=ConvertDimToIdsDim,Facts,txt,TxtMap,\"Txt ID\",\"Txt Name\"\n"
         "Method1=ConvertDimToIdsDim, Facts , txt2 , \"Txt2 Map\",\"Txt2 ID\",\"Txt2 Name\"\n"
         "Method2=ConvertDimToIdsDim,Facts,b,KeptMap,bId,bName\n"
         "Method3=ConvertDimToIdsDim,Facts,a,AMap,aId\n"
         "Method4=ApplyConvertDimToIdsDim\nMethod5=ApplyConvertDimToIdsDim\n",
         "", kind);
    auto data = Load();
    ASSERT_TRUE(Convert(*data)) << Log();
    // Row 4 holds NULL and row 5 an empty text; both share the single entry 2 with an empty name.
    // The quote and the bracket come through unchanged.
    EXPECT_EQ(Column("SELECT [Txt ID] || ':' || [Txt Name] FROM TxtMap ORDER BY [Txt ID]"),
              (std::vector<std::string>{"0:x", "1:y", "2:", "3:a]b'c"}));
    // Texts are told apart by case, so X from row 4 gets 2 and x from row 5 gets 3. The NULL of
    // row 2 comes first among the empty ones and makes entry 1.
    EXPECT_EQ(Column("SELECT [Txt2 ID] || ':' || [Txt2 Name] FROM [Txt2 Map] ORDER BY [Txt2 ID]"),
              (std::vector<std::string>{"0:p", "1:", "2:X", "3:x"}));
    // Each id column takes the place of its text column, while a and b stay as they were because
    // their requests were dropped.
    std::vector<std::string> expected = {"a", "Txt ID", "b", "Txt2 ID"};
    if (server)
        for (std::string& c : expected) c = LowerCase(c);
    EXPECT_EQ(Columns("Facts", kind), expected);
    // Every row is kept, NULL texts with the empty text's id.
    EXPECT_EQ(Column("SELECT a || ',' || [Txt ID] || ',' || b || ',' || [Txt2 ID] FROM Facts ORDER BY a"),
              (std::vector<std::string>{"1,0,10,0", "2,1,20,1", "3,0,30,0", "4,2,40,2", "5,2,50,3", "6,3,60,0"}));
    EXPECT_FALSE(HasTable("AMap"));
    // The work table of the rebuild must not be left behind in the session.
    EXPECT_FALSE(HasTable("Facts_tmp"));
}

TEST_F(TemplateStepTest, TextColumnsBecomeIdColumnsInOneRebuild) { ExpectIdColumnsInOneRebuild(1); }

TEST_F(TemplateStepTest, TextColumnsOfAServerSessionBecomeIdColumnsInOneRebuild) {
    SBA_REQUIRE_PG_SERVER();
    ExpectIdColumnsInOneRebuild(2);
}

TEST_F(TemplateStepTest, SummaryFieldsArePatchedInPlace) {
    // The summary of a version-4 session, also given to a version-1 session.
    const std::string four = Write("M4", 4, 1);
    const std::string asc4 = four + "/M4.asc";
    const std::string one = Write("M1", 1, 1);
    // The copy is made before any conversion, so both sessions start from the same unpatched
    // summary.
    std::filesystem::copy_file(asc4, one + "/M1.asc");
    Step("m.cnv", 4, "UpdateSQLs", "", "UpdateSummaryFile=1\n");
    auto sectionOf = [](const std::string& file, const std::string& section) {
        TStringList lines;
        TMemIniFile(file).ReadSectionValues(section, lines);
        return lines.Text();
    };
    // Both values are read now because the conversion changes the file in place; afterwards there
    // would be nothing to compare with.
    const std::string label = sectionOf(asc4, "Line0_Field0");
    const std::string oldSelect = TMemIniFile(asc4).ReadString("Line2_Field0", "JoinedSelectString", "");
    for (const std::string& folder : {four, one}) {
        SCOPED_TRACE(folder);
        const std::string name = std::filesystem::path(folder).filename().string();
        // Write has left these fields on M1, the session written last. They are set by hand so
        // that Load and Convert take the session of this round.
        sessionFile_ = folder + "/" + name + ".sba";
        database_ = folder + "/" + name + ".mdb";
        auto data = Load();
        ASSERT_TRUE(Convert(*data)) << Log();
        const std::string asc = folder + "/" + name + ".asc";
        const TMemIniFile summary(asc);
        EXPECT_EQ(summary.ReadString("Line0_Field1", "SeeFraction", ""), "1");
        EXPECT_EQ(summary.ReadString("Line1_Field0", "FilterDimention", ""), "Transaction End Status");
        // A section the patch has no business with keeps its keys and values exactly.
        EXPECT_EQ(sectionOf(asc, "Line0_Field0"), label);
        // Only the session that started at version 1 gets a new select string. The one from
        // version 4 passes through fewer steps and must keep the string read above.
        const std::string select = summary.ReadString("Line2_Field0", "JoinedSelectString", "");
        if (folder == one)
            EXPECT_EQ(select.rfind("SELECT [Table1].[Event Name] AS [Event Name],Minimum,Average,Maximum,(select", 0), 0u);
        else
            EXPECT_EQ(select, oldSelect);
    }
    // Without the summary file nothing is made.
    const std::string none = Write("M0", 4, 1);
    // Write has set the fields to M0, so only the summary file is taken away and the session
    // itself can still be converted.
    std::filesystem::remove(none + "/M0.asc");
    auto data = Load();
    ASSERT_TRUE(Convert(*data)) << Log();
    EXPECT_FALSE(FileExists(none + "/M0.asc"));
}

TEST_F(TemplateStepTest, TreePathsBecomeTreeIds) {
    Session("T");
    // The fixture's own rows are cleared so that the ids below can be worked out by hand. Event 1
    // (T) has no parent path, event 2 (U) lies under T and event 3 has an unknown path. In the
    // breakdown tables event 1 lies under T and event 2 under T -> C.
    for (const char* sql : {"DELETE FROM Event_meter", "DELETE FROM Event_map", "DELETE FROM Event_path",
                            "DELETE FROM BreakDown_meter", "DELETE FROM BreakDown_map", "DELETE FROM Breakdown_path",
                            "INSERT INTO Event_map VALUES (1, 'Transaction', 'T', -1)",
                            "INSERT INTO Event_map VALUES (2, 'Transaction', 'U', -1)",
                            "INSERT INTO Event_map VALUES (3, 'Transaction', 'V', -1)",
                            "INSERT INTO Event_path VALUES (0, 'NONE')", "INSERT INTO Event_path VALUES (-1, 'Unknown')",
                            "INSERT INTO Event_path VALUES (5, 'T')",
                            "INSERT INTO Event_meter ([Event ID], [Tree Path ID]) VALUES (1, 0)",
                            "INSERT INTO Event_meter ([Event ID], [Tree Path ID]) VALUES (1, 0)",
                            "INSERT INTO Event_meter ([Event ID], [Tree Path ID]) VALUES (2, 5)",
                            "INSERT INTO Event_meter ([Event ID], [Tree Path ID]) VALUES (3, -1)",
                            "INSERT INTO BreakDown_map VALUES (1, 'Page', 'C', 'c', -1)",
                            "INSERT INTO BreakDown_map VALUES (2, 'Resource', 'M', 'm', -1)",
                            "INSERT INTO Breakdown_path VALUES (1, 'T')", "INSERT INTO Breakdown_path VALUES (2, 'T -> C')",
                            "INSERT INTO BreakDown_meter ([Event ID], [Tree Path ID]) VALUES (1, 1)",
                            "INSERT INTO BreakDown_meter ([Event ID], [Tree Path ID]) VALUES (2, 2)",
                            "CREATE TABLE SbaGraphTable3 ([x] Long)"})
        Sql(sql);
    const std::string folder = std::filesystem::path(sessionFile_).parent_path().string();
    // A graph without path dimensions is left as it is.
    const std::string plain = test::ReadWholeFile(folder + "/Result0_Graph1.def");
    // One filter value is a path that will be in the tree, the other is not, and the separator is
    // set to match. UpdateFile has to follow, because the converter reads the file from disk.
    TMemIniFile g3(folder + "/Result0_Graph3.def");
    g3.WriteString("AdditionalFilter0", "Values", "T -> U;Nope");
    g3.WriteString("AdditionalFilter0", "ValuesSeperator", ";");
    g3.UpdateFile();
    // The statement at index 0 makes the table that the method at index 1 fills, so their order
    // matters. The method's argument has no effect.
    Step("t.cnv", 4, "CreateSQLs",
         "SQL0=CREATE TABLE [MsrsTreePath] ([Tree Path ID] Long, [Parent Path ID] Long, [Msr Type] Long, [Msr ID] Long);\n"
         "Method1=PathStringsToPathIds,ignored\n");
    auto data = Load();
    ASSERT_TRUE(Convert(*data)) << Log();
    // Node: id, parent, kind, event. Transactions first, prefixes before their paths.
    const std::vector<std::string> nodes =
        Column("SELECT [Tree Path ID] || ',' || [Parent Path ID] || ',' || [Msr Type] || ',' || [Msr ID] FROM MsrsTreePath "
               "ORDER BY [Tree Path ID]");
    ASSERT_EQ(nodes.size(), 4u);
    // The ids of T and U are looked up by kind 0 and event id, so that the checks below hold
    // whichever of the two was numbered first.
    const std::string t = Column("SELECT [Tree Path ID] FROM MsrsTreePath WHERE [Msr Type] = 0 AND [Msr ID] = 1")[0];
    const std::string u = Column("SELECT [Tree Path ID] FROM MsrsTreePath WHERE [Msr Type] = 0 AND [Msr ID] = 2")[0];
    // T is a root, shown by parent -1, and U has T as its parent. Comparing sets leaves open which
    // of them is node 0.
    EXPECT_EQ(std::set<std::string>({nodes[0], nodes[1]}), std::set<std::string>({t + ",-1,0,1", u + "," + t + ",0,2"}));
    EXPECT_EQ(nodes[2], "2," + t + ",1,1");
    // Event 2 under T -> C becomes T -> C -> M: node 3, whose parent is node 2, with kind 1 for
    // the breakdown.
    EXPECT_EQ(nodes[3], "3,2,1,2");
    // Both rows of event 1 point to the same node. The unknown path of event 3 gets -2 and no
    // node.
    EXPECT_EQ(Column("SELECT [Event ID] || ':' || [Tree Path ID] FROM Event_meter ORDER BY [Event ID]"),
              (std::vector<std::string>{"1:" + t, "1:" + t, "2:" + u, "3:-2"}));
    EXPECT_EQ(Column("SELECT [Event ID] || ':' || [Tree Path ID] FROM BreakDown_meter ORDER BY [Event ID]"),
              (std::vector<std::string>{"1:2", "2:3"}));
    EXPECT_FALSE(HasTable("ToNewPathId"));
    const TMemIniFile graph(folder + "/Result0_Graph3.def");
    EXPECT_EQ(graph.ReadString("AdditionalFilter0", "Dimension", ""), "Transaction Hierarchical Path");
    // The path T -> U is replaced by its node id, and Nope, which matches no node, drops out.
    EXPECT_EQ(graph.ReadString("AdditionalFilter0", "Values", ""), u);
    EXPECT_EQ(graph.ReadString("Graph Definitions", "AdditionalGroupBy", ""), "Transaction Hierarchical Path");
    // The default x tells an emptied key from a missing one. The graph's own table is dropped with
    // it, as the next check shows.
    EXPECT_EQ(graph.ReadString("Graph Definitions", "TableName", "x"), "");
    EXPECT_FALSE(HasTable("SbaGraphTable3"));
    EXPECT_EQ(test::ReadWholeFile(folder + "/Result0_Graph1.def"), plain);
    // The metadata cache's path dimensions hold the tree's ids of each fact table.
    const TMemIniFile mtd(TSba_ResultMgr::SessionStem(sessionFile_) + "mtd");
    EXPECT_EQ(mtd.ReadString("Event_meter_Dim0", "Dimension", ""), "Tree Path ID");
    // Only real nodes are listed, so the -2 of event 3 is not among the values.
    EXPECT_EQ(mtd.ReadString("Event_meter_Dim0", "Values", ""), "0,1");
    EXPECT_EQ(mtd.ReadString("Breakdown_meter_Dim0", "Values", ""), "2,3");
    EXPECT_EQ(mtd.ReadString("Event_meter_Dim1", "Dimension", ""), "Transaction Name");
}

// The path rows read in memory give the tree and the ids of the join as written, which a fact row
// with an event id that is no whole number brings about (that row joins no map row).
TEST_F(TemplateStepTest, TreePathRowsReadInMemoryComeAsTheJoinGivesThem) {
    // Builds the same session twice under different names. Only join differs: it adds the one row
    // that forces the join, and the result leaves that row out so that the two can be compared.
    auto convert = [&](const std::string& name, bool join) {
        Session(name);
        for (const char* sql :
             {"DELETE FROM Event_meter", "DELETE FROM Event_map", "DELETE FROM Event_path", "DELETE FROM BreakDown_meter",
              "DELETE FROM BreakDown_map", "DELETE FROM Breakdown_path",
              // One event id with names that differ in case, a NULL, an empty and a repeated name.
              "INSERT INTO Event_map VALUES (4, 'Transaction', 'b', -1)", "INSERT INTO Event_map VALUES (4, 'Transaction', 'B', -1)",
              "INSERT INTO Event_map VALUES (4, 'Transaction', NULL, -1)", "INSERT INTO Event_map VALUES (4, 'Transaction', '', -1)",
              "INSERT INTO Event_map VALUES (4, 'Transaction', 'B', -1)", "INSERT INTO Event_map VALUES (1, 'Transaction', 'a]b''c', -1)",
              "INSERT INTO Event_map VALUES (2, 'Transaction', 'x -> y', -1)", "INSERT INTO Event_map VALUES (NULL, 'Transaction', 'n', -1)",
              // Path ids given twice, with the same and with another text, and a text of two ids; a NULL
              // and an empty text.
              "INSERT INTO Event_path VALUES (9, 'T -> C')", "INSERT INTO Event_path VALUES (0, 'NONE')",
              "INSERT INTO Event_path VALUES (-1, 'Unknown')", "INSERT INTO Event_path VALUES (5, 'T')",
              "INSERT INTO Event_path VALUES (10, 'T')", "INSERT INTO Event_path VALUES (5, 'T')",
              "INSERT INTO Event_path VALUES (5, 't')",
              "INSERT INTO Event_path VALUES (6, NULL)", "INSERT INTO Event_path VALUES (7, '')",
              "INSERT INTO Event_path VALUES (NULL, 'T')", "INSERT INTO Event_path VALUES (8, 'unused')"})
            Sql(sql);
        // Each row is instance id, event id, path id. Together they pair the doubled names and
        // paths above, and also cover event 3, which has no map row, and path 77, which has no
        // path row.
        const int64_t rows[][3] = {{1, 4, 5}, {2, 2, 9}, {3, 1, 0}, {4, 4, 9}, {5, 2, -1}, {6, 1, 6},
                                   {7, 4, 7}, {8, 1, 5}, {9, 3, 5}, {10, 2, 77}, {11, 4, 0}, {12, 1, 9}, {16, 1, 10}};
        for (const auto& r : rows)
            Sql("INSERT INTO Event_meter ([Event Instance ID], [Event ID], [Tree Path ID]) VALUES (" + std::to_string(r[0]) +
                ", " + std::to_string(r[1]) + ", " + std::to_string(r[2]) + ")");
        Sql("INSERT INTO Event_meter ([Event Instance ID], [Event ID], [Tree Path ID]) VALUES (13, NULL, 5)");
        Sql("INSERT INTO Event_meter ([Event Instance ID], [Event ID], [Tree Path ID]) VALUES (14, 1, NULL)");
        // This row goes in after all other Event_meter rows, so the rowids of the others are the
        // same in both sessions.
        if (join) Sql("INSERT INTO Event_meter ([Event Instance ID], [Event ID], [Tree Path ID]) VALUES (15, 2.5, 5)");
        for (const char* sql : {"INSERT INTO BreakDown_map VALUES (1, 'Page', 'C', 'c', -1)",
                                "INSERT INTO BreakDown_map VALUES (1, 'Page', 'c', 'c', -1)", "INSERT INTO Breakdown_path VALUES (1, 'T')",
                                "INSERT INTO Breakdown_path VALUES (2, 'T -> C')", "INSERT INTO BreakDown_meter ([Event ID], [Tree Path ID]) VALUES (1, 2)",
                                "INSERT INTO BreakDown_meter ([Event ID], [Tree Path ID]) VALUES (1, 1)"})
            Sql(sql);
        Step("t.cnv", 4, "CreateSQLs",
             "SQL0=CREATE TABLE [MsrsTreePath] ([Tree Path ID] Long, [Parent Path ID] Long, [Msr Type] Long, [Msr ID] Long);\n"
             "Method1=PathStringsToPathIds\n");
        auto data = Load();
        EXPECT_TRUE(Convert(*data)) << Log();
        std::vector<std::string> result = Column(
            "SELECT [Tree Path ID] || ',' || [Parent Path ID] || ',' || [Msr Type] || ',' || [Msr ID] FROM MsrsTreePath ORDER BY rowid");
        // The type is part of the text, so a NULL id differs from an empty one. IS NOT keeps the
        // row whose event id is NULL, which a plain comparison with 2.5 would drop.
        for (const char* table : {"Event_meter", "BreakDown_meter"})
            for (const std::string& row :
                 Column("SELECT rowid || ':' || typeof([Tree Path ID]) || ':' || ifnull([Tree Path ID], '') FROM " +
                        std::string(table) + " WHERE [Event ID] IS NOT 2.5 ORDER BY rowid"))
                result.push_back(std::string(table) + " " + row);
        return result;
    };
    const std::vector<std::string> inMemory = convert("M", false);
    EXPECT_EQ(inMemory, convert("J", true));
    // Two empty results would be equal as well, so the size is fixed too: 28 tree nodes, 15 event
    // rows (13 from the array and the two with a NULL) and 2 breakdown rows.
    EXPECT_EQ(inMemory.size(), 28u + 15u + 2u);
}

TEST_F(TemplateStepTest, TreePathsNeedTheTreeTable) {
    Session("N");
    // No entry creates MsrsTreePath first, so the method fails, and with it the conversion; the
    // session stays at version 4.
    Step("n.cnv", 4, "CreateSQLs", "Method0=PathStringsToPathIds\n");
    auto data = Load();
    EXPECT_FALSE(Convert(*data));
    EXPECT_EQ(VerNo(), 4);
}

}  // namespace
}  // namespace sba::test
