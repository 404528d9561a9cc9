// Template steps on a version-4 session: the policy table, the entries of a template's sections,
// its switches and the methods it may call.
#include <filesystem>

#include "ConvertsionTemplate.h"
#include "FileSystem.h"
#include "UpgradeFixture.h"

namespace sba::test {
namespace {

class TemplateStepTest : public UpgradeTest {
protected:
    void TearDown() override {
        std::filesystem::remove_all(install_.DataDir());
        LoadSesVersionInfo();
        UpgradeTest::TearDown();
    }
    void Template(const std::string& name, const std::string& text) { install_.WriteData(name, text); }
    // A template of the step From to From + 1 whose kind-1 section Section holds Entries.
    void Step(const std::string& name, int from, const std::string& section, const std::string& entries,
              const std::string& general = "") {
        Template(name, "[General]\nFVersion=" + std::to_string(from) + "\nTVersion=" + std::to_string(from + 1) + "\n" +
                           general + "\n[" + section + "1]\n" + entries);
    }
    void Sql(const std::string& sql) const {
        TAdoConnection c;
        c.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + QuoteConnectionValue(database_));
        c.Open();
        c.Execute(sql);
    }
    // A version-4 session with an empty table Marks.
    void Session(const std::string& name) {
        Write(name, 4, 1);
        Sql("CREATE TABLE Marks ([n] Long)");
    }
    std::vector<std::string> Marks() const { return Column("SELECT n FROM Marks ORDER BY n"); }
    static std::string Mark(int n) { return "INSERT INTO Marks VALUES (" + std::to_string(n) + ")"; }
};

TEST_F(TemplateStepTest, PolicyComesFromTheBuiltInEntriesAndTheTemplates) {
    LoadSesVersionInfo();
    for (int v : {0, 1, 2, 3}) EXPECT_EQ(TSba_ConvertVersion::GetConvPolicy(v), 2) << v;
    for (int v : {4, 5, 6}) EXPECT_EQ(TSba_ConvertVersion::GetConvPolicy(v), 1) << v;
    EXPECT_EQ(TSba_ConvertVersion::GetConvPolicy(7), 0);
    for (int from : {4, 5, 6}) Step("s" + std::to_string(from) + ".cnv", from, "UpdateSQLs", "", "ConvPolicy=0\n");
    // Read once: the table changes only when it is loaded again.
    EXPECT_EQ(TSba_ConvertVersion::GetConvPolicy(4), 1);
    LoadSesVersionInfo();
    EXPECT_EQ(TSba_ConvertVersion::GetConvPolicy(4), 0);
    EXPECT_EQ(TSba_ConvertVersion::GetConvPolicy(2), 2);
}

TEST_F(TemplateStepTest, EntriesRunByIndexFromZero) {
    struct Case {
        const char* name;
        std::string entries;
        std::vector<std::string> marks;
        bool copied;  // the method entry copied MsrsTreePath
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
        Session(std::string("E") + std::to_string(&c - cases));
        Step("step.cnv", 4, "AlterSQLs", c.entries);
        auto data = Load();
        EXPECT_EQ(Convert(*data), c.ok);
        EXPECT_EQ(Marks(), c.marks);
        EXPECT_EQ(HasTable("MsrsTreePath"), c.copied);
        EXPECT_EQ(VerNo(), c.ok ? 7 : 4);
    }
}

TEST_F(TemplateStepTest, ProgressSpreadsTheEntriesOverTheirSection) {
    Session("P");
    std::string alter, update;
    for (int i = 0; i < 4; ++i) alter += "SQL" + std::to_string(i) + "=" + Mark(i) + "\n";
    for (int i = 0; i < 3; ++i) update += "SQL" + std::to_string(i) + "=" + Mark(10 + i) + "\n";
    Template("p.cnv", "[General]\nFVersion=4\nTVersion=5\n[AlterSQLs1]\n" + alter + "[UpdateSQLs1]\n" + update +
                          "[AlterSQLs2]\nSQL0=" + Mark(99) + "\n");
    auto data = Load();
    std::unique_ptr<TSba_ConvertVersion> converter;
    ASSERT_TRUE(Convert(*data, &converter));
    const std::vector<int> trail = converter->ProgressTrail();
    const std::vector<int> expected = {20, 30, 40, 50, 60, 63, 66, 80, 90};
    ASSERT_GE(trail.size(), expected.size());
    EXPECT_EQ(std::vector<int>(trail.begin(), trail.begin() + 9), expected);
    EXPECT_EQ(Marks().size(), 7u);
}

TEST_F(TemplateStepTest, TheStepTakesTheFirstTemplateByNameAndOnlyAtItsVersion) {
    Session("F");
    Step("b.cnv", 4, "CreateSQLs", "SQL0=" + Mark(2) + "\n");
    Step("A.cnv", 4, "CreateSQLs", "SQL0=" + Mark(1) + "\n");
    Step("c.cnv", 5, "CreateSQLs", "SQL0=" + Mark(56) + "\n");
    Step("d.cnv", 3, "CreateSQLs", "SQL0=" + Mark(34) + "\n");
    auto data = Load();
    ASSERT_TRUE(Convert(*data));
    EXPECT_EQ(Marks(), (std::vector<std::string>{"1", "56"}));

    TConvertsionTemplate missing;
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
        Sql("INSERT INTO MastersMap ([m_index], [m_sql]) VALUES (1, 'x')");
        if (*c.before) Sql(c.before);
        Step("w.cnv", 6, "UpdateSQLs", "SQL0=" + Mark(1) + "\n", c.general);
        auto data = Load();
        EXPECT_EQ(Convert(*data), c.ok);
        EXPECT_EQ(Rows("MastersMap"), c.masters);
        EXPECT_EQ(FileExists(TSba_ResultMgr::SessionStem(sessionFile_) + "mtd"), c.mtd);
    }
}

TEST_F(TemplateStepTest, CopyTableFromLoaderDbCopiesStructureAndRows) {
    Session("C");
    Sql("DROP TABLE VuserStatus");
    Step("c.cnv", 4, "CreateSQLs", "Method0=CopyTableFromLoaderDB,VuserStatus\nMethod1=CopyTableFromLoaderDB,a,b\n");
    auto data = Load();
    ASSERT_TRUE(Convert(*data));
    EXPECT_EQ(Column("SELECT [Vuser Status Name] FROM VuserStatus ORDER BY [Vuser Status ID]"),
              (std::vector<std::string>{"Load", "Ready", "Run", "Pause", "Quit"}));
    EXPECT_EQ(Column("SELECT name FROM pragma_table_info('VuserStatus')"),
              (std::vector<std::string>{"Vuser Status ID", "Vuser Status Name"}));
}

TEST_F(TemplateStepTest, TextColumnsBecomeIdColumnsInOneRebuild) {
    Session("D");
    Sql("CREATE TABLE Facts ([a] Long, [txt] Text (50), [b] Long, [txt2] Text (50))");
    Sql("INSERT INTO Facts VALUES (1, 'x', 10, 'p')");
    Sql("INSERT INTO Facts VALUES (2, 'y', 20, NULL)");
    Sql("INSERT INTO Facts VALUES (3, 'x', 30, 'p')");
    Sql("INSERT INTO Facts VALUES (4, NULL, 40, 'X')");
    // An existing map table skips its request.
    Sql("CREATE TABLE KeptMap ([k] Long)");
    Step("d.cnv", 4, "AlterSQLs",
         "Method0=ConvertDimToIdsDim,Facts,txt,TxtMap,\"Txt ID\",\"Txt Name\"\n"
         "Method1=ConvertDimToIdsDim, Facts , txt2 , \"Txt2 Map\",\"Txt2 ID\",\"Txt2 Name\"\n"
         "Method2=ConvertDimToIdsDim,Facts,b,KeptMap,bId,bName\n"
         "Method3=ConvertDimToIdsDim,Facts,a,AMap,aId\n"
         "Method4=ApplyConvertDimToIdsDim\nMethod5=ApplyConvertDimToIdsDim\n");
    auto data = Load();
    ASSERT_TRUE(Convert(*data));
    EXPECT_EQ(Column("SELECT [Txt ID] || ':' || [Txt Name] FROM TxtMap ORDER BY [Txt ID]"),
              (std::vector<std::string>{"0:x", "1:y", "2:"}));
    EXPECT_EQ(Column("SELECT [Txt2 ID] || ':' || [Txt2 Name] FROM [Txt2 Map] ORDER BY [Txt2 ID]"),
              (std::vector<std::string>{"0:p", "1:", "2:X"}));
    EXPECT_EQ(Column("SELECT name FROM pragma_table_info('Facts')"),
              (std::vector<std::string>{"a", "Txt ID", "b", "Txt2 ID"}));
    EXPECT_EQ(Column("SELECT a || ',' || [Txt ID] || ',' || b || ',' || [Txt2 ID] FROM Facts ORDER BY a"),
              (std::vector<std::string>{"1,0,10,0", "2,1,20,1", "3,0,30,0", "4,2,40,2"}));
    EXPECT_FALSE(HasTable("AMap"));
    EXPECT_FALSE(HasTable("Facts_tmp"));
}

}  // namespace
}  // namespace sba::test
