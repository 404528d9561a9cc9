// Graph-template values over a generated run imported into a session of either database kind: the
// shipped summary's values against plain queries over the tables the fields keep, a saved summary
// shown again over its kept tables without a new query, the tables a freed document leaves, the
// granularity factor, the duration and the forced granularity.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "Apartment.h"
#include "Clock.h"
#include "FileSystem.h"
#include "GenRun.h"
#include "IniFiles.h"
#include "PgTestServer.h"
#include "Registry.h"
#include "SbaChartDataInit.h"
#include "SbaChartData.h"
#include "SbaChartFactory.h"
#include "SbaChartTemplate.h"
#include "SbaData.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDbLoader7.h"
#include "SbaFilteredDuration.h"
#include "SbaGranularity.h"
#include "SbaGraphSQLField.h"
#include "SbaMetaDataField.h"
#include "SbaMultiGraphSpanField.h"
#include "SbaSQLField.h"
#include "OutputCheck.h"
#include "SbaTimeConv.h"
#include "SbaImportSummary.h"
#include "SbaResult.h"
#include "SbaResultMgr.h"
#include "SbaSettings.h"
#include "SbaSummaryData.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

// Each test starts from a session of its own holding one imported run. The parameter picks the
// database kind, and SetUp writes the same number into DBType: 2 for the server, 0 for the file
// kind. Files, registry and temporary folder are redirected to dir_ through environment variables
// held as members, so they are in place before SetUp runs.
class SummaryGraphs : public ::testing::TestWithParam<int> {
protected:
    bool Server() const { return GetParam() == 2; }
    // The order matters: the private data folder and its settings must exist before DataPath is
    // written and the settings are read, and the session's paths and database must be set before
    // the import. The import's ASSERT comes last; if it fails, gtest skips the test body but still
    // runs TearDown.
    void SetUp() override {
        if (Server()) SBA_REQUIRE_PG_SERVER();
        SetMainThread();
        ChartDataInitialize();
        InstallDbLoader7();
        HideMessages = true;
        // A private data directory: the installed files and general settings that name the server's
        // default database.
        fs::create_directories(dir_.file("data"));
        fs::create_directories(dir_.file("win"));
        fs::create_directories(dir_.file("tmp"));
        test::CopyDataFolder(dir_.file("data"));
        // Written after the folder is copied, so that a copied file of the same name cannot
        // replace this text.
        dir_.write("data/GeneralSettings.txt", "[General]\n[DataBase]\nSqlSrvDefDb=" + test::PgDefaultDatabase() + "\n");
        dir_.write("win/RORudozaro80.ini", "[Data Config]\nAutoLoadConfig=0\nUseAggregation=0\n");
        TRegistry reg(HKEY_LOCAL_MACHINE);
        reg.OpenKey(SbaRegKey, true);
        reg.WriteString("DataPath", dir_.file("data") + "/");
        // Follows the DataPath write, because the settings file written above lies in that folder.
        GetGeneralSettingsIni(true);
        GetChartGroupsIni(true);
        ListDelimiter = ',';

        mgr_ = std::make_unique<TSba_ResultMgr>();
        mgr_->IsSummaryData = false;
        mgr_->DataConfig.CollectionMode = 2;
        mgr_->DataConfig.FEndTime = 84600;
        DBConfigRec& c = mgr_->DBConfig;
        if (Server()) {
            c.DBType = 2;
            c.CurrServer = test::PgServerSource();
            c.WinIntSec = true;
            c.StorageLoc = c.PhStorageLoc = dir_.file("tmp") + "/";
            c.DataBaseName = test::PgTestDbName("summary");
            // The connection goes to the default database and not to the one the test uses,
            // because PostgreSQL refuses to drop the database a connection is open on. TearDown
            // needs this connection for the same purpose.
            server_.SetConnectionString(test::PgConnectionString(test::PgDefaultDatabase()));
            server_.Open();
            // A run that stopped before its TearDown can leave a database of this name behind.
            server_.Execute("DROP DATABASE IF EXISTS [" + c.DataBaseName + "]");
        } else {
            c.DBType = 0;
        }
        // SessionFolder() returns the folder of this path, and the tests look there for the
        // summary files that WriteSessionSummary leaves. The folder itself is created on the next
        // line, before anything is imported.
        mgr_->SessionFile = mgr_->WorkingPath = dir_.file("s/s.sba");
        fs::create_directories(dir_.file("s"));
        const std::string run = dir_.file("run");
        // The seed is fixed, so the run's input is the same in each test. The transaction name
        // holds characters that HTML must escape, which the page test checks both in the page's
        // text and in its markup.
        gen::GenerateRun(gen::KnobsFromArgs({"generation=7", "seed=9", "groups=1", "vusers=4", "hosts=1",
                                             "duration=300", "eve_web=3", "eve_transactions=4",
                                             "first_transaction=a<b&c"}),
                         run);
        test::ScopedEnv home("SBA_HOME", test::BinaryDir() + "/bin");
        // The import's fixed pauses are no part of what these tests look at.
        TScaledClock fast(20);
        // Declared after the clock it refers to, so it is destroyed first and never points at a
        // dead object.
        TScopedClock clock(fast);
        ASSERT_NE(mgr_->AddResult(run + "/" + gen::ResultFileName(run)), nullptr) << mgr_->LastImportError;
    }
    // SetUp may have stopped early, so mgr_ can still be null here. The database name is copied
    // out first, because the configuration that holds it goes with the manager.
    void TearDown() override {
        const std::string name = mgr_ ? mgr_->DBConfig.DataBaseName : "";
        mgr_.reset();
        // Comes after mgr_.reset(), because PostgreSQL does not drop a database while other
        // sessions are connected to it. The Connected() test covers a SetUp that ended before the
        // connection was opened.
        if (Server() && server_.Connected()) server_.Execute("DROP DATABASE IF EXISTS [" + name + "]");
        HideMessages = false;
        GetGeneralSettingsIni(true);
        GetChartGroupsIni(true);
        ChartDataFinalize();
    }

    TAdoConnection& Db() { return mgr_->GetDatabase()->Connection(); }
    // Reads only the first column of the first row, so the select must return a row, as an
    // aggregate without grouping does even over an empty table.
    double Value(const std::string& sql) { return Db().ExecuteQuery(sql)->Fields(0).AsFloat(); }
    // The first column's name of a table.
    std::string FirstColumn(const std::string& table) {
        // The condition is false for every row: the query returns no data but still describes its
        // columns, which is all that is needed here.
        auto rows = Db().ExecuteQuery("SELECT * FROM [" + table + "] WHERE 1 = 0");
        return rows->Fields(0).FieldName();
    }
    // The graph result tables ("T" + digits + "T") the database holds.
    std::set<std::string> ResultTables() {
        std::set<std::string> names;
        for (const std::string& t : Db().GetTableNames()) {
            const std::string u = UpperCase(t);
            // The search for a non-digit starts behind the leading T and must stop exactly at the
            // last character. For T42T the size is 4 and the search gives 3, so it matches; T4X2T
            // gives 2 where 4 is needed. The size test keeps out TT, which has no digits.
            if (u.size() > 2 && u.front() == 'T' && u.back() == 'T' &&
                u.find_first_not_of("0123456789", 1) == u.size() - 1)
                names.insert(u);
        }
        return names;
    }
    // The graph-template field of the document whose template and aggregate are these, divided by the
    // duration or not.
    static TSba_GraphSQLField* Field(TSba_SummaryData& doc, const std::string& tmpl, uint8_t agg,
                                     bool perSecond = false) {
        // Returns the first match in line and field order, or null, so callers must check the
        // result. The duration flag is part of the match because the summary has two Hits per
        // Second fields with the Sum aggregate that differ only in it.
        for (auto& line : doc.Lines)
            for (auto& f : line->Fields)
                if (auto* g = dynamic_cast<TSba_GraphSQLField*>(f.get());
                    g && g->TemplateName == tmpl && g->AggFunc == agg && g->DivByDuration == perSecond)
                    return g;
        return nullptr;
    }
    // Ends with a slash because callers append the file name directly.
    std::string SessionFolder() const { return dir_.file("s") + "/"; }
    // Imports a further run of the same shape into the session.
    TSba_Result* ImportFurther(const std::string& name, int seed) {
        // The name must differ from those of earlier runs, SetUp's "run" included, since it
        // becomes the folder the run is generated into. A failed import comes back as null, which
        // the caller tests for.
        const std::string run = dir_.file(name);
        gen::GenerateRun(gen::KnobsFromArgs({"generation=7", "seed=" + std::to_string(seed), "groups=1", "vusers=4",
                                             "hosts=1", "duration=300", "eve_web=3", "eve_transactions=4"}),
                         run);
        test::ScopedEnv home("SBA_HOME", test::BinaryDir() + "/bin");
        TScaledClock fast(20);
        TScopedClock clock(fast);
        return mgr_->AddResult(run + "/" + gen::ResultFileName(run));
    }
    // Two further runs imported, each import ending with the session's summary.
    void ImportTwoFurtherWithTheSummary() {
        // Must be installed before the imports, since it is what makes them end with a summary.
        // SetUp imports without it, so a test that wants a summary of the first result alone calls
        // WriteSessionSummary itself.
        InstallImportSummary();
        // A failing ASSERT returns from this function at once. The destructor still uninstalls the
        // summary then, so it does not stay installed for the tests that follow in the same
        // process.
        struct TUninstall {
            ~TUninstall() { UninstallImportSummary(); }
        } uninstall;
        ASSERT_NE(ImportFurther("run2", 10), nullptr) << mgr_->LastImportError;
        ASSERT_NE(ImportFurther("run3", 11), nullptr) << mgr_->LastImportError;
        // SetUp's result and the two imported here. The ASSERT only leaves this function, which is
        // why callers wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(mgr_->GetCount(), 3);
    }
    // Every table the database holds, upper-cased.
    std::set<std::string> AllTables() {
        std::set<std::string> names;
        for (const std::string& t : Db().GetTableNames()) names.insert(UpperCase(t));
        return names;
    }
    // The tables a saved summary names ("TableNum", "TableNum0".. of its fields), upper-cased.
    static std::set<std::string> NamedTables(const std::string& file) {
        TMemIniFile ini(file);
        std::set<std::string> names;
        TStringList sections;
        ini.ReadSections(sections);
        for (const std::string& section : sections) {
            // A field with one graph names its table under TableNum, a field with several under
            // TableNum0 up to NumOfGraphs - 1; both forms are collected from every section. Empty
            // values are left out because they stand for a field that keeps no table. A missing
            // NumOfGraphs reads as 0 and skips the loop.
            if (!ini.ReadString(section, "TableNum", "").empty()) names.insert(UpperCase(ini.ReadString(section, "TableNum", "")));
            for (int i = 0; i < ini.ReadInteger(section, "NumOfGraphs", 0); ++i)
                if (const std::string t = ini.ReadString(section, "TableNum" + std::to_string(i), ""); !t.empty())
                    names.insert(UpperCase(t));
        }
        return names;
    }
    int Rows(const std::string& table) { return static_cast<int>(Value("SELECT Count(*) FROM [" + table + "]")); }

    // Must stay the first member: the initializers below call dir_.file. Members are destroyed in
    // reverse order, so the environment variables are put back before the directory object goes.
    test::TempDir dir_;
    test::ScopedEnv registry_{"SBA_REGISTRY_FILE", dir_.file("registry.ini")};
    test::ScopedEnv windows_{"SBA_WINDOWS_DIR", dir_.file("win")};
    test::ScopedEnv temp_{"TMPDIR", dir_.file("tmp")};
    TAdoConnection server_;
    std::unique_ptr<TSba_ResultMgr> mgr_;
};

// The field of kind T whose FieldName is Name.
template <class T>
T* FieldNamed(TSba_SummaryData& doc, const std::string& name) {
    // A field with the right name but another type is passed over, while a type derived from T
    // also matches. The result is null when nothing fits.
    for (auto& line : doc.Lines)
        for (auto& f : line->Fields)
            if (auto* t = dynamic_cast<T*>(f.get()); t && t->FieldName == name) return t;
    return nullptr;
}

// The saved document is only loaded, without BuildData or Calculate, so the values compared here
// are those read back from the file and the tables are those it names.
TEST_P(SummaryGraphs, TheShippedSummaryTakesItsValuesFromTheTablesItKeeps) {
    WriteSessionSummary(*mgr_);
    ASSERT_TRUE(FileExists(SessionFolder() + "FD.asc"));
    TSba_SummaryData saved(mgr_->GetFirstResult(), SessionFolder() + "FD.asc");
    ASSERT_EQ(saved.ErrorCode, kSummaryNoError) << saved.ErrorText;
    TSba_GraphSQLField* vusers = Field(saved, "VuserStateGraph", agMax);
    TSba_GraphSQLField* hits = Field(saved, "Hits per Second", agSum);
    TSba_GraphSQLField* average = Field(saved, "Hits per Second", agSum, true);
    TSba_GraphSQLField* throughput = Field(saved, "Throughput", agSum);
    for (TSba_GraphSQLField* f : {vusers, hits, average, throughput}) {
        // Fatal, unlike the checks below it, because the pointer is used right after.
        ASSERT_TRUE(f);
        EXPECT_FALSE(f->TableNum.empty()) << f->TemplateName;
        EXPECT_GT(f->FValue, 0) << f->TemplateName;
    }
    // The maximum of running vusers is a plain maximum over the first column of the kept table.
    EXPECT_DOUBLE_EQ(vusers->FValue, Value("SELECT Max([" + FirstColumn(vusers->TableNum) + "]) FROM [" +
                                           vusers->TableNum + "]"));
    // The total is what the rates stand for: the import's hits, the web rows of the hits measurement;
    // the average hits per second is that total over the run's duration as the page shows it, the
    // result's stop less its start.
    EXPECT_NEAR(hits->FValue,
                Value("SELECT Sum(w.[Value] * w.[Acount]) FROM [WebEvent_meter] AS w INNER JOIN [Event_map] AS m ON "
                      "w.[Event ID] = m.[Event ID] WHERE m.[Event Name] = 'Hits'"),
                1e-9 * hits->FValue);
    // Kept as a floating-point number so that the division for the average below loses no
    // fraction; only the text comparison converts it to whole seconds.
    const double duration = Value("SELECT [Stop Time] - [Start Time] FROM [Result]");
    EXPECT_EQ(FieldNamed<TSba_MetaDataField>(saved, "Duration")->FValue, DurationToText(static_cast<int32_t>(duration)));
    // The tolerance is a billionth of the value, which leaves room for rounding but not for
    // another divisor: with a duration of 300, dividing by 299 would already move the result by
    // about 0.3 percent.
    EXPECT_NEAR(average->FValue, hits->FValue / duration, 1e-9 * average->FValue);
    // The page's number text of a value.
    EXPECT_NE(vusers->GetHTML(false, "").find(vusers->FormatValueText(vusers->FValue)), std::string::npos);
}

// Compares two saves: the first made by WriteSessionSummary, the second by a document that was
// loaded from the first and had BuildData called but never Calculate.
TEST_P(SummaryGraphs, ASavedSummaryIsShownAgainOverItsKeptTablesWithoutANewQuery) {
    WriteSessionSummary(*mgr_);
    const std::set<std::string> before = ResultTables();
    TMemIniFile first(SessionFolder() + "FD.asc");
    // Declared outside the block so that it outlives the document using it and its cache can be
    // examined after the document is gone.
    TSba_ChartFactory factory;
    {
        TSba_SummaryData doc(mgr_->GetFirstResult(), SessionFolder() + "FD.asc");
        doc.ChartFactory = &factory;
        doc.BuildData();
        TSba_GraphSQLField* vusers = Field(doc, "VuserStateGraph", agMax);
        ASSERT_TRUE(vusers && vusers->GetChartData());
        EXPECT_EQ(UpperCase(vusers->ChartResultTable()), UpperCase(vusers->TableNum));
        // BuildData and GetChartData have both run by now, so an unchanged set of result tables
        // shows that the chart was put over the kept table instead of a newly made one.
        EXPECT_EQ(ResultTables(), before);
        // The definition is saved beside the page under the same base name, so this call produces
        // the again.asc that is read below.
        doc.SaveToFile(SessionFolder() + "again.html", true);
    }
    // The values and tables are those of the first save, and freeing the document dropped none.
    TMemIniFile again(SessionFolder() + "again.asc");
    // Looks at the first two fields of each line. Where a line has fewer, both files give the
    // empty default and compare equal, so no field count is needed.
    for (int i = 0; i < first.ReadInteger("SummaryData", "NumberOfLine", 0); ++i)
        for (int j = 0; j < 2; ++j) {
            const std::string s = "Line" + std::to_string(i) + "_Field" + std::to_string(j);
            EXPECT_EQ(again.ReadString(s, "FValue", ""), first.ReadString(s, "FValue", "")) << s;
            EXPECT_EQ(again.ReadString(s, "TableNum", ""), first.ReadString(s, "TableNum", "")) << s;
        }
    EXPECT_EQ(ResultTables(), before);
    EXPECT_EQ(factory.CacheCount(), 0);
}

// Starts from the installed definition instead of a saved summary, so the document makes its own
// result tables, and it is never saved, so nothing tells it to keep them.
TEST_P(SummaryGraphs, AFreedDocumentDropsTheTablesItDidNotKeep) {
    const std::set<std::string> before = ResultTables();
    {
        TSba_SummaryData doc(mgr_->GetFirstResult(), dir_.file("data/AnalysisSummary.asc"));
        doc.BuildData();
        doc.Calculate();
        ASSERT_TRUE(Field(doc, "Throughput", agSum));
        // Shows that tables were really created. Without this the comparison after the block would
        // also hold for a document that made none.
        EXPECT_GT(ResultTables().size(), before.size());
    }
    EXPECT_EQ(ResultTables(), before);
}

TEST_P(SummaryGraphs, TheValueDividedByTheDurationAndAGraphWithoutData) {
    // Fields 0 and 1 are the same total and differ only in DivByDuration, so one can be checked
    // against the other. Field 2 starts with a value of 5, so finding 0 after Calculate proves
    // that the loaded value was replaced and not merely left at a default.
    dir_.write("def.asc",
               "[SummaryData]\nNumberOfLine=1\n[Line0]\nFieldCount=3\n"
               "[Line0_Field0]\nFieldType=0\nTemplateName=Hits per Second\nAggFunc=Sum\nMultByGran=1\n"
               "[Line0_Field1]\nFieldType=0\nTemplateName=Hits per Second\nAggFunc=Sum\nMultByGran=1\nDivByDuration=1\n"
               "[Line0_Field2]\nFieldType=0\nTemplateName=SiebleTransactionLine\nAggFunc=Sum\nFValue=5\nTableNum=\n");
    TSba_SummaryData doc(mgr_->GetFirstResult(), dir_.file("def.asc"));
    doc.BuildData();
    doc.Calculate();
    auto* total = dynamic_cast<TSba_GraphSQLField*>(doc.GetLine(0)->GetField(0));
    auto* perSecond = dynamic_cast<TSba_GraphSQLField*>(doc.GetLine(0)->GetField(1));
    auto* errors = dynamic_cast<TSba_GraphSQLField*>(doc.GetLine(0)->GetField(2));
    const int32_t duration = GetFilteredDuration(mgr_->GetFirstResult(), doc.SDFilter.get());
    // Guards the division below as well as the result itself.
    ASSERT_GT(duration, 0);
    EXPECT_DOUBLE_EQ(perSecond->FValue, total->FValue / duration);
    // The run has no Siebel transactions: the graph has no data, its value is 0 and it keeps no table.
    EXPECT_EQ(errors->FValue, 0);
    EXPECT_EQ(errors->TableNum, "");
    // Saved, it names no table either: the graph dropped its own.
    doc.SaveToFile(dir_.file("saved.html"), true);
    TMemIniFile saved(dir_.file("saved.asc"));
    // The default "?" tells a missing key from an empty one: the key must be written, with nothing
    // in it.
    EXPECT_EQ(saved.ReadString("Line0_Field2", "TableNum", "?"), "");
    EXPECT_FALSE(saved.ReadString("Line0_Field1", "TableNum", "").empty());
}

TEST_P(SummaryGraphs, ATotalIsTheSumOfWhatItCountsAndARatesAverageIsOverTheRun) {
    // No bucket width below divides the run's length, and the last bucket holds hits: it is partly
    // covered, and its rate stands for the part covered. The rate's average is over the duration
    // the page shows.
    const double duration = mgr_->SessionEndTime - 1;
    ASSERT_GT(duration, 0);
    // The end time of the latest hit, used below to make sure that the last, partly covered bucket
    // is not empty. An empty one would contribute nothing, and a wrong weight for it would go
    // unnoticed.
    const double lastHit = Value("SELECT Max(w.[End Time]) FROM [WebEvent_meter] AS w INNER JOIN [Event_map] AS m "
                                 "ON w.[Event ID] = m.[Event ID] WHERE m.[Event Name] = 'Hits'");
    const std::string sum = "SELECT Sum(w.[Value] * w.[Acount]) FROM [WebEvent_meter] AS w INNER JOIN [Event_map] AS m "
                            "ON w.[Event ID] = m.[Event ID] WHERE m.[Event Name] = ";
    const double hits = Value(sum + "'Hits'");
    const double bytes = Value(sum + "'Throughput'");
    ASSERT_GT(hits, 0);
    ASSERT_GT(bytes, 0);
    for (const char* granularity : {"45", "120", "200"}) {
        SCOPED_TRACE(granularity);
        const double width = StrToFloat(granularity);
        ASSERT_NE(std::fmod(duration, width), 0);
        // The right side is where the last bucket begins. For a duration of 299 and a width of 45
        // that is floor(299 / 45) * 45 = 270, so the bucket covers only 29 of its 45 seconds, and
        // a hit at 270 or later lies in it.
        ASSERT_GE(lastHit, std::floor(duration / width) * width);
        // Builds the section of a Sum field multiplied by the granularity. The fourth field is
        // written out by hand because it takes the average and has no MultByGran.
        auto field = [&](int i, const char* tmpl, const char* more) {
            return "[Line0_Field" + std::to_string(i) + "]\nFieldType=0\nTemplateName=" + tmpl +
                   "\nAggFunc=Sum\nMultByGran=1\n" + more;
        };
        dir_.write("def.asc", "[SummaryData]\nNumberOfLine=1\n[Line0]\nFieldCount=4\n" +
                                  field(0, "Hits per Second", "") + field(1, "Throughput", "") +
                                  field(2, "Hits per Second", "DivByDuration=1\n") +
                                  "[Line0_Field3]\nFieldType=0\nTemplateName=Hits per Second\nAggFunc=Avg\n");
        TSba_SummaryData doc(mgr_->GetFirstResult(), dir_.file("def.asc"));
        doc.BuildData();
        auto graph = [&](int i) { return dynamic_cast<TSba_GraphSQLField*>(doc.GetLine(0)->GetField(i)); };
        // Forces the width on every graph. BuildData has filled the granularity list, so its first
        // entry supplies the dimension, and the list is then reduced to one entry with the width
        // under test. The result table is dropped so that Calculate does not use points made with
        // another width.
        for (int i = 0; i < 4; ++i) {
            TSba_GranularityData* list = graph(i)->GetChartData()->GetGranularityList();
            ASSERT_TRUE(list && list->Count() > 0);
            std::string dimension, text;
            uint8_t type = 0;
            list->GetEntry(0, dimension, type, text);
            list->Clear();
            list->AddEntry(dimension, granularity, 2);
            graph(i)->GetChartData()->DropResultTable();
        }
        doc.Calculate();
        auto value = [&](int i) { return graph(i)->FValue; };
        // The expected figures do not depend on the width, so each pass must give the same ones.
        // With a width of 45, 90 hits in a bucket are a rate of 2, and 2 * 45 gives the 90 back.
        // If the last bucket covers 29 seconds, 58 hits are also a rate of 2 and must be
        // multiplied by 29; using 45 would count 90.
        EXPECT_NEAR(value(0), hits, 1e-9 * hits);
        EXPECT_NEAR(value(1), bytes, 1e-9 * bytes);
        EXPECT_NEAR(value(2), hits / duration, 1e-9 * hits / duration);
        // A plain average stays the mean of the graph's points.
        auto* avg = dynamic_cast<TSba_GraphSQLField*>(doc.GetLine(0)->GetField(3));
        EXPECT_NEAR(avg->FValue, Value("SELECT Avg([" + FirstColumn(avg->TableNum) + "]) FROM [" + avg->TableNum + "]"),
                    1e-9 * avg->FValue);
    }
}

// Checks the output at three levels: the files the two page flavours refer to, the text and markup
// of the page, and the field values of the saved document against the database.
TEST_P(SummaryGraphs, TheShippedPageShowsTheSessionAndItsTransactionTables) {
    WriteSessionSummary(*mgr_);
    const std::string page = SessionFolder() + "FD.html";
    ASSERT_TRUE(FileExists(page));
    TSba_SummaryData saved(mgr_->GetFirstResult(), SessionFolder() + "FD.asc");
    ASSERT_EQ(saved.ErrorCode, kSummaryNoError) << saved.ErrorText;
    // The report flavour of the same document, beside it, names the rule image of its filter block.
    TStringList graphs;
    saved.WriteHTML(SessionFolder() + "summary.html", &graphs, "IE");
    // The installation's "html" folder beside the (private) data directory.
    fs::copy(test::BinaryDir() + "/html", dir_.file("html"));
    // Needs the html folder copied just before, and must come before CheckOutputs follows what the
    // pages refer to.
    saved.CopyHtmlSupportFiles(SessionFolder());
    for (const std::string& file : {page, SessionFolder() + "summary.html"}) {
        const TOutputCheck check = CheckOutputs(file);
        for (const std::string& e : check.Errors) ADD_FAILURE() << e;
        std::string read;
        // Joins the checked file names in the order they were visited, so the search below
        // requires the two style sheets next to each other and in this order, not just somewhere
        // in the list.
        for (const std::string& f : check.Checked) read += fs::path(f).filename().string() + " ";
        EXPECT_NE(read.find("Properties.css adv_properties.css"), std::string::npos) << read;
        if (file != page) {
            EXPECT_NE(read.find("dot_trans.gif"), std::string::npos) << read;
        }
    }
    const std::string text = PageText(page);
    // The caption row runs straight into the first data row, so one search covers the column
    // titles, their order and the first transaction. The name appears unescaped here because this
    // is the page's text; the next check looks for the escaped form in the markup.
    EXPECT_NE(text.find("Transaction Name Minimum Average Maximum Passed a<b&c "), std::string::npos) << text;
    EXPECT_NE(test::ReadWholeFile(page).find(">a&lt;b&amp;c</td>"), std::string::npos);

    // The session facts.
    EXPECT_EQ(FieldNamed<TSba_MetaDataField>(saved, "Result files")->FValue, mgr_->ResultPaths[0]);
    EXPECT_EQ(FieldNamed<TSba_MetaDataField>(saved, "Duration")->FValue, DurationToText(mgr_->SessionEndTime - 1));
    auto* scenario = FieldNamed<TSba_SQLField>(saved, "Scenario Name");
    ASSERT_TRUE(scenario);
    EXPECT_EQ(scenario->TextValue, Db().ExecuteQuery("SELECT [Scenario Name] FROM [Result]")->Fields(0).AsString());
    // Keeps the comparison above from passing on two empty texts.
    EXPECT_FALSE(scenario->TextValue.empty());

    // The transaction table against plain queries over the tables it keeps.
    auto* table = FieldNamed<TSba_MultiGraphField>(saved, "Transactions");
    ASSERT_TRUE(table);
    // The order of the tables matters below: index 0 is queried for transaction counts by end
    // status, index 1 for response times.
    ASSERT_EQ(table->TableNums.size(), 2u);
    // Row 0 is the caption, so more than two rows means at least two transactions.
    ASSERT_GT(table->Rows.size(), 2u);
    EXPECT_EQ(table->Rows[1][0], "a<b&c");
    for (size_t r = 1; r < table->Rows.size(); ++r) {
        const std::string where = " WHERE [Event Name] = '" + table->Rows[r][0] + "'";
        auto times = Db().ExecuteQuery("SELECT [Response Time] FROM [" + table->TableNums[1] + "]" + where);
        ASSERT_FALSE(times->Eof()) << table->Rows[r][0];
        // Following the captions, the cells are name, minimum, average, maximum and passed, so
        // index 2 is the average. The cell holds text, so the queried number goes through the
        // field's own formatting before the two are compared.
        EXPECT_EQ(table->Rows[r][2], table->FormatValueText(times->Fields(0).AsFloat())) << table->Rows[r][0];
        auto passed = Db().ExecuteQuery("SELECT [Transactions] FROM [" + table->TableNums[0] + "]" + where +
                                        " AND [Transaction End Status] = 'Pass'");
        // A transaction that never passed has no row with that status, and the table must then
        // show 0 and not an empty cell.
        EXPECT_EQ(table->Rows[r][4], passed->Eof() ? "0" : passed->Fields(0).AsString()) << table->Rows[r][0];
    }
    // The end-status bars: every transaction once, by its total from the largest.
    auto* bars = FieldNamed<TSba_MultiGraphSpanBarsField>(saved, "Transaction end statuses");
    ASSERT_TRUE(bars);
    ASSERT_EQ(bars->Rows.size(), table->Rows.size());
    // Larger than any real total, so the first row passes the order check. Equal totals are
    // accepted, since only an increase fails.
    double previous = 1e300;
    for (size_t r = 1; r < bars->Rows.size(); ++r) {
        const double total = Value("SELECT Sum([Transactions]) FROM [" + bars->TableNums[0] + "] WHERE [Event Name] = '" +
                                   bars->Rows[r][0] + "'");
        EXPECT_EQ(bars->Rows[r].back(), bars->FormatNumber(total)) << bars->Rows[r][0];
        EXPECT_LE(total, previous);
        previous = total;
    }
    // IndexOf gives -1 when the title is absent.
    EXPECT_GE(bars->SpanTitles.IndexOf("Pass"), 0);
}

// Runs one table field through different selects. Each case writes its own definition and loads a
// new document, so no rows carry over from one case to the next.
TEST_P(SummaryGraphs, JoinedSelectsFillTheRowsOrLeaveThem) {
    // Everything the cases share: a table over one graph, whose result table the selects address
    // as [Table0]. CompleteValuesTo supplies the dash that takes the place of a NULL in the rows
    // that are kept.
    auto def = [](const std::string& keys) {
        return "[SummaryData]\nNumberOfLine=1\n[Line0]\nFieldCount=1\nIsTable=1\nFirstLine=1\nLastLine=1\n"
               "[Line0_Field0]\nFieldType=7\nFieldName=T\nNumOfGraphs=1\nTemplateName0=ResponseTimeSummary\n"
               "SeeFraction=1\nCompleteValuesTo=-\n" + keys;
    };
    struct Case {
        const char* name;
        std::string keys;
        size_t rows;  // with the caption row; 0: every transaction plus the caption row
        std::string cell;  // row 1, cell 1 when rows are expected
    };
    // Rows as an earlier save would have left them. The 7 in row 1 is a value the graph did not
    // supply, so finding it after Calculate shows that the select was not used and the loaded rows
    // were left alone.
    const std::string saved = "RowCount=2\nAllHeaders=N,V\nRowNo0=N,V\nRowNo1=old,7\n";
    // The first four cases pin down when a row is dropped: a name with one value beside a NULL
    // stays, a name with nothing else goes, and ElimOnEmpty=0 keeps even that. A select that runs
    // but returns nothing leaves only the caption row, while one that fails or is not accepted
    // leaves the loaded rows.
    const Case cases[] = {
        {"two values of three kept", "AllHeaders=N,V,E\nJoinedSelectString=SELECT [Event Name], [Response Time], NULL FROM [Table0]\n",
         0, "float"},
        {"one value of three dropped", "AllHeaders=N,V,E\nJoinedSelectString=SELECT [Event Name], NULL, NULL FROM [Table0]\n",
         1, ""},
        {"one column dropped", "AllHeaders=N\nJoinedSelectString=SELECT [Event Name] FROM [Table0]\n", 1, ""},
        {"kept without the elimination",
         "AllHeaders=N,V,E\nElimOnEmpty=0\nJoinedSelectString=SELECT [Event Name], NULL, NULL FROM [Table0]\n", 0, "-"},
        {"no rows", "AllHeaders=N,V\nJoinedSelectString=SELECT [Event Name], [Response Time] FROM [Table0] WHERE 1 = 0\n",
         1, ""},
        {"a failing select keeps the rows", saved + "JoinedSelectString=SELECT [Nope] FROM [Table0]\n", 2, "7"},
        {"no select keeps the rows", saved + "JoinedSelectString=DELETE FROM [Result]\n", 2, "7"},
        {"two statements keep the rows", saved + "JoinedSelectString=SELECT 1 FROM [Table0]; DELETE FROM [Result]\n", 2,
         "7"},
        {"a temporary table that is not its own",
         "AllHeaders=N\nNumOfTemporarySelectString=1\nTemporarySelectString0=SELECT * INTO [Result2] FROM [Result]\n"
         "JoinedSelectString=SELECT [Event Name], [Response Time] FROM [Table0]\n",
         0, ""},
    };
    const size_t transactions = Db().ExecuteQuery("SELECT Count(*) FROM [Event_map] WHERE [Event Type] = 'Transaction'")
                                    ->Fields(0)
                                    .AsInteger();
    for (const Case& c : cases) {
        dir_.write("t.asc", def(c.keys));
        TSba_SummaryData doc(mgr_->GetFirstResult(), dir_.file("t.asc"));
        ASSERT_EQ(doc.ErrorCode, kSummaryNoError) << c.name;
        doc.BuildData();
        doc.Calculate();
        auto* field = dynamic_cast<TSba_MultiGraphField*>(doc.GetLine(0)->GetField(0));
        ASSERT_TRUE(field) << c.name;
        if (c.rows == 0)
            EXPECT_GT(field->Rows.size(), 1u) << c.name;
        else
            EXPECT_EQ(field->Rows.size(), c.rows) << c.name;
        // "float" is a marker and not the expected text: the response time differs between
        // transactions, so it is looked up by the name found in row 1. The third cell comes from
        // the NULL in the select.
        if (field->Rows.size() > 1 && std::string(c.cell) == "float") {
            auto v = Db().ExecuteQuery("SELECT [Response Time] FROM [" + field->TableNums[0] + "] WHERE [Event Name] = '" +
                                       field->Rows[1][0] + "'");
            EXPECT_EQ(field->Rows[1][1], field->FormatValueText(v->Fields(0).AsFloat())) << c.name;
            EXPECT_EQ(field->Rows[1][2], "-") << c.name;
        } else if (!std::string(c.cell).empty()) {
            // Reached only for cases that name a literal cell; an empty string means that only the
            // row count is checked.
            EXPECT_EQ(field->Rows[1][1], c.cell) << c.name;
        }
    }
    (void)transactions;
    // Two of the cases carry a DELETE on this table, so the row imported by SetUp must still be
    // there.
    EXPECT_EQ(Value("SELECT Count(*) FROM [Result]"), 1);
    EXPECT_FALSE(Db().GetTableNames().empty());
    for (const std::string& t : Db().GetTableNames()) {
        // The last case asks for a table of this name as a temporary one.
        EXPECT_NE(UpperCase(t), "RESULT2");
        // rfind with position 0 finds the prefix only at the very start of the name, so the result
        // is 0 exactly when the name begins with it. No temporary table may be left over after all
        // the cases.
        EXPECT_NE(UpperCase(t).rfind("TEMPFORSUMMARYREP", 0), 0u) << t;
    }
}

// Three summaries are written in a row, one by hand and one at the end of each further import, and
// only the tables of the last may remain.
TEST_P(SummaryGraphs, EveryImportsSummaryDropsTheTablesOfThePreviousOne) {
    // Taken before the first summary, so that result tables belonging to something else are
    // expected to survive.
    const std::set<std::string> own = ResultTables();
    const std::string fd = SessionFolder() + "FD.asc";
    WriteSessionSummary(*mgr_);
    const std::set<std::string> first = NamedTables(fd);
    ASSERT_GE(first.size(), 5u) << test::ReadWholeFile(fd);
    ASSERT_NO_FATAL_FAILURE(ImportTwoFurtherWithTheSummary());
    const std::set<std::string> last = NamedTables(fd);
    EXPECT_EQ(last.size(), first.size());
    std::set<std::string> expected = own;
    expected.insert(last.begin(), last.end());
    // Compares the whole set, so tables left by the middle summary, whose names the test never
    // reads, would show up here too.
    EXPECT_EQ(ResultTables(), expected);
    // The new summary must use new names. Otherwise a table that was kept by mistake could pass
    // for one of its own.
    for (const std::string& t : first) EXPECT_EQ(last.count(t), 0u) << t;
    // The summary shown again reads the tables it names.
    TSba_SummaryData saved(mgr_->GetFirstResult(), fd);
    TSba_GraphSQLField* vusers = Field(saved, "VuserStateGraph", agMax);
    ASSERT_TRUE(vusers);
    EXPECT_DOUBLE_EQ(vusers->FValue, Value("SELECT Max([" + FirstColumn(vusers->TableNum) + "]) FROM [" +
                                           vusers->TableNum + "]"));
}

TEST_P(SummaryGraphs, ThreeResultsImportedOneByOneGiveThePageOfTheThreeEvaluatedAtOnce) {
    WriteSessionSummary(*mgr_);
    ASSERT_NO_FATAL_FAILURE(ImportTwoFurtherWithTheSummary());
    // The later imports' summaries computed the rows of their own result only.
    if (!Server()) {
        // One part for each imported result: SetUp's and the two further ones.
        EXPECT_EQ(Value("SELECT Count(DISTINCT [Result ID]) FROM [SummaryParts]"), 3);
    }
    // The same results evaluated at once, keeping no parts.
    const std::string once = dir_.file("once") + "/";
    fs::create_directories(once);
    {
        // Loads the shipped definition and not the session's saved summary, so no earlier value
        // can find its way into the figures used for comparison.
        TSba_SummaryData summary(mgr_->GetFirstResult(), GetDataPath() + kShippedSummaryDefinition);
        summary.BuildData();
        summary.Calculate();
        summary.WriteHTML(once + kImportSummaryPage, nullptr, "IE");
        summary.SaveToFile(once + kImportSummaryPage, true);
    }
    EXPECT_EQ(test::ReadWholeFile(SessionFolder() + kImportSummaryPage), test::ReadWholeFile(once + kImportSummaryPage));
    // The values; the graph tables' names are new at every evaluation.
    auto values = [](const std::string& file) {
        // Flattens the file to text in the order of its sections and keys, so a difference in
        // order counts as well as one in value. The prefix test leaves out both TableNum and its
        // numbered forms.
        TMemIniFile ini(file);
        std::string text;
        TStringList sections;
        ini.ReadSections(sections);
        for (const std::string& section : sections) {
            TStringList keys;
            ini.ReadSection(section, keys);
            for (const std::string& key : keys)
                if (key.rfind("TableNum", 0) != 0) text += "[" + section + "] " + key + "=" + ini.ReadString(section, key, "") + "\n";
        }
        return text;
    };
    const std::string saved = values(SessionFolder() + kImportSummaryFile);
    // Two missing or empty files would compare equal, so the text must hold at least one value.
    EXPECT_NE(saved.find("FValue="), std::string::npos) << saved;
    EXPECT_EQ(saved, values(once + kImportSummaryFile));
}

// ---- A session of several results: the summary's transaction tables describe their union

// The transactions of each result from its raw rows (complete rows: one sample each), added up in
// the test by name and end status.
struct TRawFigures {
    // Min and Max start beyond any real value, so the first Add replaces both. Sum and Count are
    // kept instead of an average because averages cannot be merged: one sample of 2 and three
    // samples of 4 give 14 / 4 = 3.5 together, while the mean of the two averages would be 3.
    double Count = 0, Sum = 0, Min = 1e300, Max = -1e300;
    void Add(const TRawFigures& other) {
        Count += other.Count;
        Sum += other.Sum;
        Min = std::min(Min, other.Min);
        Max = std::max(Max, other.Max);
    }
};
using TRawTransactions = std::map<std::pair<std::string, std::string>, TRawFigures>;  // (name, end status)

// Reads the event rows directly, without any graph or summary, so the expected figures are
// independent of the code being tested. The outer key is the result's ID, not its position in the
// session.
std::map<int32_t, TRawTransactions> RawTransactionsByResult(TAdoConnection& db) {
    std::map<int32_t, TRawTransactions> byResult;
    auto rows = db.ExecuteQuery(
        "SELECT e.[Result ID], m.[Event Name], s.[Transaction End Status], e.[Value], e.[Acount] FROM [Event_meter] AS e "
        "INNER JOIN [Event_map] AS m ON e.[Event ID] = m.[Event ID] INNER JOIN [TransactionEndStatus] AS s ON "
        "e.[Status1] = s.[Status1] WHERE m.[Event Type] = 'Transaction'");
    for (; !rows->Eof(); rows->Next()) {
        // The figures below take the row's value as one sample. From a row standing for several
        // samples the true minimum and maximum could not be recovered.
        EXPECT_EQ(rows->Fields(4).AsFloat(), 1) << "a row of several samples";
        const double v = rows->Fields(3).AsFloat();
        // The braces give Count, Sum, Min and Max for a single sample. Both map levels create a
        // missing entry on first use, and its neutral starting values make the first Add come out
        // right.
        byResult[rows->Fields(0).AsInteger()][{rows->Fields(1).AsString(), rows->Fields(2).AsString()}].Add({1, v, v, v});
    }
    return byResult;
}

// The rows of the transaction table and of the end-status table, by transaction name.
using TRowsByName = std::map<std::string, std::vector<std::string>>;
// A name that appears twice fails the check. This is what catches a table with one row per result
// where the union should have one row per transaction. Row 0 is the caption and is skipped.
TRowsByName DataRowsByName(const TSba_TextRows& rows) {
    TRowsByName byName;
    for (size_t r = 1; r < rows.size(); ++r) EXPECT_TRUE(byName.emplace(rows[r][0], rows[r]).second) << rows[r][0];
    return byName;
}

// What the two tables show for the union of Raw: minimum, average and maximum of the passed ones and
// their count; the count of every end status and their total.
void ExpectTheUnion(TSba_MultiGraphField& table, TSba_MultiGraphSpanBarsField& bars, const TRawTransactions& raw,
                    const std::string& what) {
    // Builds the rows both tables should show and compares them as text. A transaction that never
    // passed is expected in the status table but not in the other one, since only the Pass entries
    // feed the first set.
    SCOPED_TRACE(what);
    TRowsByName passed, statuses;
    std::set<std::string> titles;
    std::map<std::string, std::map<std::string, double>> counts;
    for (const auto& [key, f] : raw) {
        titles.insert(key.second);
        counts[key.first][key.second] = f.Count;
        if (key.second == "Pass")
            passed[key.first] = {key.first, table.FormatValueText(f.Min), table.FormatValueText(f.Sum / f.Count),
                                 table.FormatValueText(f.Max), table.FormatValueText(f.Count)};
    }
    for (const auto& [name, byStatus] : counts) {
        std::vector<std::string> row = {name};
        double total = 0;
        // The set gives the titles in alphabetical order, and the cells are expected in that same
        // order. A status the transaction never had counts as 0: with the titles Fail and Pass and
        // three passed samples, the row is the name, 0, 3 and a total of 3.
        for (const std::string& title : titles) {
            const auto at = byStatus.find(title);
            row.push_back(FloatToStr(at == byStatus.end() ? 0 : at->second));
            total += at == byStatus.end() ? 0 : at->second;
        }
        row.push_back(bars.FormatNumber(total));
        statuses[name] = row;
    }
    // Without any passed transaction the first comparison could succeed on two empty maps.
    ASSERT_FALSE(passed.empty());
    EXPECT_EQ(DataRowsByName(table.Rows), passed);
    EXPECT_EQ(DataRowsByName(bars.Rows), statuses);
    // As sets, the titles are compared without regard to order; the order is already covered by
    // the cells of the rows above.
    EXPECT_EQ(std::set<std::string>(bars.SpanTitles.begin(), bars.SpanTitles.end()), titles);
}

TEST_P(SummaryGraphs, TheTransactionTablesOfSeveralResultsShowTheirUnion) {
    enum TStep { kOneResult, kThreeResults, kTheSecondDeleted };
    // The steps build on each other in one session, so their order is part of the test: the second
    // imports into the session of the first, and the third deletes from what the second left.
    const struct {
        TStep step;
        const char* what;
        std::vector<int> results;  // the session's results whose union the tables show
    } cases[] = {
        {kOneResult, "one result", {0}},
        {kThreeResults, "three results", {0, 1, 2}},
        {kTheSecondDeleted, "three results, the second deleted with its rows", {0, 2}},
    };
    std::map<int32_t, TRawTransactions> raw;
    std::vector<int32_t> ids;
    for (const auto& c : cases) {
        if (c.step == kThreeResults) {
            ASSERT_NO_FATAL_FAILURE(ImportTwoFurtherWithTheSummary());
        }
        // The index counts from 0, so this is the second result. Its figures stay in raw from the
        // previous step, but the case no longer adds them up.
        if (c.step == kTheSecondDeleted) mgr_->DeleteResult(1, true);
        // The raw rows of every result as it was imported.
        for (auto& [id, rows] : RawTransactionsByResult(Db())) raw.emplace(id, rows);
        // Only positions not yet recorded are added: one ID in the first step, two in the second.
        // After the deletion the session holds 2 results and ids still has 3, so the loop does
        // nothing and the case's indices 0 and 2 keep pointing at the first and third import.
        for (int32_t i = static_cast<int32_t>(ids.size()); i < mgr_->GetCount(); ++i)
            ids.push_back(mgr_->GetResult(i)->ResultID);
        // Results are merged per name and end status, so a transaction that occurs in several
        // results becomes a single entry.
        TRawTransactions expected;
        for (int r : c.results)
            for (const auto& [key, f] : raw.at(ids.at(static_cast<size_t>(r)))) expected[key].Add(f);
        // Needed at every step, since neither SetUp's import nor the deletion is relied on to
        // write a summary.
        WriteSessionSummary(*mgr_);
        TSba_SummaryData saved(mgr_->GetFirstResult(), SessionFolder() + kImportSummaryFile);
        ASSERT_EQ(saved.ErrorCode, kSummaryNoError) << saved.ErrorText;
        auto* table = FieldNamed<TSba_MultiGraphField>(saved, "Transactions");
        auto* bars = FieldNamed<TSba_MultiGraphSpanBarsField>(saved, "Transaction end statuses");
        ASSERT_TRUE(table && bars);
        ExpectTheUnion(*table, *bars, expected, c.what);
    }
}

TEST_P(SummaryGraphs, ASavedSummaryOfTablesByResultReadsBackAndIsComputedAgainOverTheUnion) {
    // Several results are needed, because only then do tables with a row per result differ from
    // tables over the union.
    ASSERT_NO_FATAL_FAILURE(ImportTwoFurtherWithTheSummary());
    const std::string fd = SessionFolder() + kImportSummaryFile;
    WriteSessionSummary(*mgr_);
    // A summary saved before: its tables' graphs had a row per result, its rows were what it showed.
    TSba_ChartFactory factory;
    std::map<std::string, std::string> byResult;
    for (const char* name : {"TransactionSummary", "ResponseTimeSummary"}) {
        const auto tmpl = TSba_ChartTemplate::CreateFromFile(TSba_ChartFactory::TemplateDefFile(name));
        auto graph = factory.CreateChartDataFromTemplate(*tmpl, {mgr_->GetFirstResult()}, false, true);
        ASSERT_TRUE(graph && graph->GetData());
        // The graph is a local of this loop and is gone at the end of each pass. Its table has to
        // outlast it, since the altered summary below names it.
        graph->CommitResultTable();
        byResult[name] = graph->GetData()->GetResultTableName();
        EXPECT_GT(Value("SELECT Count(DISTINCT [Result Name]) FROM [" + byResult[name] + "]"), 1) << name;
    }
    TMemIniFile old(fd);
    // Loaded before the file is altered, so it holds the rows of the proper summary and serves as
    // the reference at the end.
    TSba_SummaryData fresh(mgr_->GetFirstResult(), fd);
    auto* freshTable = FieldNamed<TSba_MultiGraphField>(fresh, "Transactions");
    auto* freshBars = FieldNamed<TSba_MultiGraphSpanBarsField>(fresh, "Transaction end statuses");
    ASSERT_TRUE(freshTable && freshBars);
    // These sections are found by position: they are the lines of the two transaction tables in
    // the shipped definition. If lines are added or moved there, the numbers must follow; the
    // check on NumOfGraphs stops the test at a section that has no graphs.
    for (const std::string& section : {std::string("Line10_Field0"), std::string("Line11_Field0")}) {
        const int graphs = old.ReadInteger(section, "NumOfGraphs", 0);
        ASSERT_GT(graphs, 0) << section;
        for (int i = 0; i < graphs; ++i)
            old.WriteString(section, "TableNum" + std::to_string(i),
                            byResult.at(old.ReadString(section, "TemplateName" + std::to_string(i), "")));
        // Only the part before the first comma is replaced, so a row "x,1,2" becomes "saved
        // before,1,2". The marker shows later whether a row still comes from the file.
        const std::string row = old.ReadString(section, "RowNo1", "");
        old.WriteString(section, "RowNo1", "saved before" + row.substr(row.find(',')));
    }
    old.UpdateFile();
    TSba_SummaryData doc(mgr_->GetFirstResult(), fd);
    auto* table = FieldNamed<TSba_MultiGraphField>(doc, "Transactions");
    ASSERT_TRUE(table);
    ASSERT_GT(table->Rows.size(), 1u);
    EXPECT_EQ(table->Rows[1][0], "saved before");
    // The factory is declared before the document, so it is destroyed after it.
    doc.ChartFactory = &factory;
    // Building the data must leave the loaded rows as they are; the check after it still expects
    // the marker. Only Calculate replaces them.
    doc.BuildData();
    EXPECT_EQ(table->Rows[1][0], "saved before");
    doc.Calculate();
    auto* bars = FieldNamed<TSba_MultiGraphSpanBarsField>(doc, "Transaction end statuses");
    ASSERT_TRUE(bars);
    EXPECT_EQ(table->Rows, freshTable->Rows);
    EXPECT_EQ(bars->Rows, freshBars->Rows);
    // Over graphs of their own: the tables by result stay as they were.
    ASSERT_EQ(table->TableNums.size(), 2u);
    // The first table belongs to TransactionSummary and the second to ResponseTimeSummary. Names
    // are compared in upper case so that a mere difference in case does not count as a new table.
    EXPECT_NE(UpperCase(table->TableNums[0]), UpperCase(byResult["TransactionSummary"]));
    EXPECT_NE(UpperCase(table->TableNums[1]), UpperCase(byResult["ResponseTimeSummary"]));
    for (const auto& [name, t] : byResult) EXPECT_GT(Rows(t), 0) << name;
}

// The previous FD.asc is extended by hand with table names of many forms, and the next summary is
// then written over it. The full list of tables before and after shows exactly what was dropped.
TEST_P(SummaryGraphs, APreviousSummaryFromTheUsersFolderDropsOnlyResultTablesNoneKeeps) {
    const std::string fd = SessionFolder() + "FD.asc";
    WriteSessionSummary(*mgr_);
    const std::set<std::string> first = NamedTables(fd);
    ASSERT_FALSE(first.empty());
    // T42T is never named in its plain form, T43T is claimed by the session's graphs, and T45T is
    // named plainly and claimed by nothing.
    for (const char* t : {"T42T", "T43T", "T45T"}) Db().Execute("CREATE TABLE [" + std::string(t) + "] ([a] INTEGER)");
    // The session's graphs keep T43T.
    {
        TMemIniFile session(mgr_->SessionFile);
        session.WriteInteger("ExsistTemplateGraphs", "NumberOfGraphs", 1);
        session.WriteString("Graph_0", "TemplateName", "VuserStateGraph");
        session.WriteString("Graph_0", "TableNum", "T43T");
        session.UpdateFile();
    }
    // Only T45T has the form of a result table and is kept by nothing; T44T does not exist.
    dir_.write("s/FD.asc", test::ReadWholeFile(fd) + "[Edited]\nNumOfGraphs=8\nTableNum=Event_meter\nTableNum0=T1T];DROP TABLE [Event_map];--\n"
                         "TableNum1=[T42T]\nTableNum2=t42t\nTableNum3=T42T;\nTableNum4=T43T\nTableNum5=T44T\n"
                         "TableNum6=Event_map\nTableNum7=T45T\n");
    // The brackets, the lower case and the trailing semicolon each spoil a mention of T42T, so
    // that table is expected to stay. The event tables are named plainly but lack the form of a
    // result table. The mention of T44T, which does not exist, must not disturb the rest.
    const std::set<std::string> before = AllTables();
    // A table could keep its name and still lose its rows, so the counts are compared as well.
    const int events = Rows("Event_meter");
    const int names = Rows("Event_map");
    WriteSessionSummary(*mgr_);
    // What should remain is everything there was, less the first summary's tables and T45T, plus
    // the tables the new summary names.
    std::set<std::string> expected;
    for (const std::string& t : before)
        if (!first.count(t) && t != "T45T") expected.insert(t);
    for (const std::string& t : NamedTables(fd)) expected.insert(t);
    EXPECT_EQ(AllTables(), expected);
    EXPECT_EQ(Rows("Event_meter"), events);
    EXPECT_EQ(Rows("Event_map"), names);
}

TEST_P(SummaryGraphs, APreviousSummaryOrSessionFileThatCannotBeReadDropsNothing) {
    const std::string fd = SessionFolder() + "FD.asc";
    const std::string session = mgr_->SessionFile;
    // Kept because the second pass replaces the session file, which is then written back.
    const std::string sessionText = test::ReadWholeFile(session);
    // A pipe in the file's place.
    for (const std::string& unreadable : {fd, session}) {
        // Each pass needs a readable summary first, so that there are tables which the next one
        // would otherwise drop. The first pass ends by removing FD.asc, so the second starts
        // without one.
        WriteSessionSummary(*mgr_);
        const std::set<std::string> first = NamedTables(fd);
        ASSERT_FALSE(first.empty()) << unreadable;
        fs::remove(unreadable);
        // The path exists but is no regular file, which differs from a missing file: nothing can
        // be learned about which tables are named or kept.
        ASSERT_EQ(::mkfifo(unreadable.c_str(), 0600), 0) << unreadable;
        WriteSessionSummary(*mgr_);
        // When the pipe stood in the summary's place, the new summary must have replaced it with a
        // real file.
        ASSERT_TRUE(fs::is_regular_file(fd)) << unreadable;
        const std::set<std::string> tables = ResultTables();
        // The old tables stay because it is unknown whether they may go, and the new summary's
        // tables are there beside them.
        for (const std::string& t : first) EXPECT_EQ(tables.count(t), 1u) << unreadable << " " << t;
        for (const std::string& t : NamedTables(fd)) EXPECT_EQ(tables.count(t), 1u) << unreadable << " " << t;
        fs::remove(unreadable);
        if (unreadable == session) dir_.write("s/s.sba", sessionText);
    }
}

TEST_P(SummaryGraphs, ATableThatCannotBeDroppedStaysAndTheSummaryStands) {
    if (!Server()) GTEST_SKIP() << "the file kind drops a table a view reads";
    const std::string fd = SessionFolder() + "FD.asc";
    WriteSessionSummary(*mgr_);
    const std::set<std::string> first = NamedTables(fd);
    ASSERT_FALSE(first.empty());
    // Any of the tables would do; the first in sort order is taken.
    const std::string held = *first.begin();
    // PostgreSQL refuses a plain DROP TABLE while a view depends on the table, so this makes one
    // drop fail among several that succeed.
    Db().Execute("CREATE VIEW [Holds] AS SELECT * FROM [" + held + "]");
    WriteSessionSummary(*mgr_);
    const std::set<std::string> tables = ResultTables();
    EXPECT_EQ(tables.count(held), 1u);
    // One failed drop must not end the clean-up: the remaining tables of the previous summary
    // still have to go.
    for (const std::string& t : first) {
        if (t != held) {
            EXPECT_EQ(tables.count(t), 0u) << t;
        }
    }
    // The new summary is complete too, naming as many tables as the first.
    EXPECT_EQ(NamedTables(fd).size(), first.size());
    Db().Execute("DROP VIEW [Holds]");
}

// Each test runs once per kind, with the suffix Jet for parameter 0 and Server for 2. The values
// must stay in step with Server() and with the DBType set in SetUp.
INSTANTIATE_TEST_SUITE_P(Kinds, SummaryGraphs, ::testing::Values(0, 2),
                         [](const ::testing::TestParamInfo<int>& p) { return p.param == 2 ? "Server" : "Jet"; });

}  // namespace
}  // namespace sba
