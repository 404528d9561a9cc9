// Summary-data monitor graphs into the session database: the secondary-table rows of each
// measurement, built once, and one fact row per record.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ImportTestSession.h"
#include "LoaderFixture.h"
#include "IniFiles.h"
#include "SbaDbLoader6.h"
#include "SbaLexAnalyzer.h"
#include "SbaSDConfig.h"
#include "SbaSDMon.h"
#include "SysUtils.h"
#include "TokenFiles.h"

namespace sba {
namespace {

namespace fs = std::filesystem;
using test::Record;

// Server resources into Monitor_meter: records are id, time, value, count, minimum, maximum, sum
// of squares.
const std::string MonitorGraph =
    "[mon]\nESName=Server Resources\nIsSDMonGraph=1\nFactTableName=Monitor_meter\n"
    "ValuesProfile=3<--2,5<--\"-1\",7<--5,8<--4,9<--6,10<--3\n"
    "ProfileData_0=SecondaryTable=Event_map,\"FactColumnName=Event ID\",SecKeyColumnInd=0,PropVal_0=Monitor,"
    "EsPropInd_1=0,PropVal_2=-1\n"
    "ProfileData_1=SecondaryTable=Host,\"FactColumnName=Host ID\",SecKeyColumnInd=0,EsPropName_0=host,PropVal_1=N/A\n";

// The last item is the id that the records refer to, so measurement 1 keeps the items "CPU" and
// "host=a". The first is read by position, the second by its name "host".
const std::string TwoMeasurements = "[graph_0]\nMeasurement_num=2\nMeasurement_0=CPU,host=a,1\nMeasurement_1=Memory,host=b,2\n";

// The fields stand at the indexes that the ValuesProfile sources use: value 50 at 2, count at 3,
// minimum at 4, maximum 60 at 5 and sum of squares 2500 at 6. That makes seven values, a number
// one of the error messages below quotes.
Record Rec(int id, double time, double count = 1, double minimum = 40.0) {
    return Record{id, time, 50.0, count, minimum, 60.0, 2500.0};
}

// The session stays open for a whole test while NewLoader can replace the loader, so a test can
// run several imports into one database. The usual path is WriteDat, Load, then Transfer, since
// fact rows go to a text file first and can be queried after the transfer.
class SDMonRowsBase : public ::testing::Test {
protected:
    virtual int Kind() const { return 0; }
    void SetUp() override {
        if (Kind() == 2) SBA_REQUIRE_PG_SERVER();
        ASSERT_TRUE(session_.Open(Kind()));
        // Logging must be switched on before the loader is made, as several tests read its error
        // log.
        session_.WriteProductIni("[General]\nEnableLog=1\n");
        NewLoader(0);
    }

    void NewLoader(int32_t resultId) {
        // The old loader is destroyed first; assigning the new one directly would construct it
        // while the old one still held the same database.
        loader_.reset();
        loader_ = std::make_unique<TSba_DbLoader6>(&session_.Db(), nullptr);
        loader_->FResultDir = session_.Dir().file("res");
        fs::create_directories(loader_->FResultDir + "/sum_data");
        // Record times are absolute and the stored ones relative: with this start a record at 1012
        // is stored as 12, and the run ends at 1600.
        loader_->FScenarioStart = 1000;
        loader_->FDuration = 600;
        loader_->FResultId = resultId;
    }
    // The file is named after the graph's section, and writing it again replaces the earlier
    // records.
    void WriteDat(const std::vector<Record>& records, const std::string& section = "graph_0") {
        test::WriteRecords(loader_->FResultDir + "/sum_data/" + section + ".dat", records);
    }
    // Loads one graph; answers its reader's measurements loader for a look inside.
    std::unique_ptr<ISDMon> Load(const std::string& definition, const std::string& defSection,
                                 const std::string& sumIni, const std::string& section = "graph_0") {
        // The definitions are a local that ends with this call, while the measurement file is a
        // member: the returned reader still points to it.
        TMemIniFile def;
        def.SetText(definition);
        sum_.SetText(sumIni);
        auto mon = CreateSDMon(loader_.get());
        // The scan, the ini file and the section must be set before Init and Load, which work with
        // them. Init takes the graph's definition, and Load then reads the measurements and the
        // records.
        mon->SetFileScan(&scan_);
        mon->SetIni(&sum_);
        mon->SetSection(section);
        mon->Init(def, defSection);
        mon->Load();
        return mon;
    }
    // The result belongs to the reader, so it must not be used after the reader has been reset.
    static TMsrsLoader& Msrs(ISDMon& mon) { return *dynamic_cast<TSba_SDMon&>(mon).MsrsLoader; }

    // The name must be that of a fact table the loader knows, because the result of the cast is
    // dereferenced at once.
    TSba_DbFactTable& Fact(const std::string& name) { return *dynamic_cast<TSba_DbFactTable*>(loader_->FindTable(name)); }
    // Moves the fact table's text file into the database; answers its rows there.
    int Transfer(const std::string& name) {
        // The answer counts the whole table, including the rows of earlier imports: two imports of
        // 200 records give 200 and then 400.
        TSba_DbFactTable& table = Fact(name);
        table.ImportTextFile(table.TempDir, false);
        table.Close(true);
        return Rows(name);
    }
    int Rows(const std::string& table) { return session_.Count("SELECT Count(*) FROM [" + table + "]"); }
    // The session answers the query's first value as an integer, so this also serves to fetch a
    // single id.
    int Count(const std::string& sql) { return session_.Count(sql); }
    // Values come in the order of the query, so a test that compares them by position needs an
    // ORDER BY.
    std::vector<double> Column(const std::string& sql) {
        std::vector<double> values;
        for (auto rows = session_.Db().Connection().ExecuteQuery(sql); !rows->Eof(); rows->Next())
            values.push_back(rows->Fields(0).AsFloat());
        return values;
    }
    int EventId(const std::string& type, const std::string& name) {
        return Count("SELECT [Event ID] FROM [Event_map] WHERE [Event Type] = '" + type + "' AND [Event Name] = '" +
                     name + "'");
    }
    // Reading the log closes it, so a test calls this once, after its last step that could write a
    // line. An empty name means that there is no log file, which counts as an empty log.
    std::string Log() {
        const std::string name = loader_->CloseErrorLog();
        return name.empty() ? std::string() : test::ReadFile(name);
    }

    // Members are destroyed in reverse order, so the loader goes before the session whose database
    // it uses, and the scan before the analyzer it points to.
    test::ImportSession session_;
    TSba_LexAnalyzer lex_;
    TSba_DelimitedFileScan scan_{&lex_};
    TMemIniFile sum_;
    std::unique_ptr<TSba_DbLoader6> loader_;
};

class SDMonRows : public SDMonRowsBase {};
// Tests of this class run on each kind listed in the instantiation, those of SDMonRows on kind 0
// alone.
class SDMonRowsKinds : public SDMonRowsBase, public ::testing::WithParamInterface<int> {
protected:
    int Kind() const override { return GetParam(); }
};

// Two measurements of 100 records each: 200 fact rows, the map rows once per measurement, and a
// second import into the same session reuses them.
TEST_P(SDMonRowsKinds, OneFactRowPerRecordAndMapRowsOncePerMeasurement) {
    // The two measurements alternate, so each must find its own rows again when the other has come
    // in between.
    std::vector<Record> records;
    for (int i = 0; i < 100; ++i) {
        records.push_back(Rec(1, 1000 + i));
        records.push_back(Rec(2, 1000 + i));
    }
    WriteDat(records);
    auto mon = Load(MonitorGraph, "mon", TwoMeasurements);
    EXPECT_EQ(loader_->FEventCounter, 200);
    // Column names as the database gives them (the server folds them to lower case).
    EXPECT_TRUE(SameText(Msrs(*mon).FindMeasurement(1)->MsrDescShort,
                         "Event Type=Monitor, Event Name=CPU, Host Name=a, Host Location=N/A"))
        << Msrs(*mon).FindMeasurement(1)->MsrDescShort;
    // The description above had to be read before this, since the measurement goes with the
    // reader.
    mon.reset();
    ASSERT_EQ(Transfer("Monitor_meter"), 200);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_map] WHERE [Event Type] = 'Monitor'"), 2);
    EXPECT_EQ(Rows("Host"), 2);
    // Each fact row has an id of its own across both measurements.
    EXPECT_EQ(Count("SELECT Count(DISTINCT [Event Instance ID]) FROM [Monitor_meter]"), 200);
    const int cpu = EventId("Monitor", "CPU");
    const int hostA = Count("SELECT [Host ID] FROM [Host] WHERE [Host Name] = 'a' AND [Host Location] = 'N/A'");
    // Every figure is traced to its source: 50, 1, 40, 60 and 2500 come from the record, the
    // Father ID of -1 from the profile's literal, and the two ids from the secondary tables. Half
    // of the 200 records belong to this measurement.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Monitor_meter] WHERE [Event ID] = " + std::to_string(cpu) +
                    " AND [Host ID] = " + std::to_string(hostA) +
                    " AND [Value] = 50 AND [Acount] = 1 AND [Aminimum] = 40 AND [Amaximum] = 60 AND [AsumSq] = 2500 "
                    "AND [Father ID] = -1 AND [Result ID] = 0"),
              100);

    // The second import runs with a new loader, so the existing map rows must be found in the
    // database and not in the memory of the first one. The id in cpu therefore still holds for
    // result 1.
    NewLoader(1);
    Load(MonitorGraph, "mon", TwoMeasurements);
    ASSERT_EQ(Transfer("Monitor_meter"), 400);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_map] WHERE [Event Type] = 'Monitor'"), 2);
    EXPECT_EQ(Rows("Host"), 2);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Monitor_meter] WHERE [Result ID] = 1 AND [Event ID] = " +
                    std::to_string(cpu)),
              100);
}

// The instantiation also covers tests of this suite that are defined further down, because
// GoogleTest combines them when it starts.
INSTANTIATE_TEST_SUITE_P(Kinds, SDMonRowsKinds, ::testing::Values(0, 2), test::KindName);

TEST_F(SDMonRows, TimesAreCutToMillisecondsInsideTheRunAndTheWindow) {
    // Measurement 2 has its first record outside the window: it is resolved by its second.
    loader_->FFilterEdge = true;
    // The window is relative to the scenario start: 0 to 20 stands for absolute times from 1000 to
    // 1020.
    loader_->FFilterStart = 0;
    loader_->FFilterEnd = 20;
    // Three rows come from this: 999.5 lies before the start and is moved to 0, 1012.3456 becomes
    // 12.345, and 1020 is the window's end. 1020.0015 is cut to 20.001 and falls outside, as does
    // 1030. The ids 9 and -1 have no definition, so their records give no row.
    WriteDat({Rec(1, 999.5), Rec(1, 1012.3456), Rec(1, 1020), Rec(1, 1020.0015), Rec(2, 1030), Rec(9, 1010),
              Rec(-1, 1010)});
    auto mon = Load(MonitorGraph, "mon", TwoMeasurements);
    TMsrsLoader& msrs = Msrs(*mon);
    EXPECT_TRUE(msrs.FindMeasurement(1)->Resolved);
    // A record outside the window does not resolve its measurement, so host "b" has no row yet.
    EXPECT_FALSE(msrs.FindMeasurement(2)->Resolved);
    EXPECT_EQ(Rows("Host"), 1);

    WriteDat({Rec(2, 1030), Rec(2, 1015)});
    TSba_SDMon& reader = dynamic_cast<TSba_SDMon&>(*mon);
    // Just the records are read again, with the definitions and resolved measurements of the first
    // pass kept. The record at 1015 now resolves measurement 2 and adds the fourth row.
    reader.ReadData();
    EXPECT_TRUE(msrs.FindMeasurement(2)->Resolved);
    EXPECT_EQ(Rows("Host"), 2);
    mon.reset();

    ASSERT_EQ(Transfer("Monitor_meter"), 4);
    // Ordering by the instance id gives the rows in the order in which their records were read.
    const std::vector<double> times = Column("SELECT [End Time] FROM [Monitor_meter] ORDER BY [Event Instance ID]");
    ASSERT_EQ(times.size(), 4u);
    EXPECT_EQ(times[0], 0.0);
    // Rounding would have given 12.346, so this shows that the time is cut.
    EXPECT_NEAR(times[1], 12.345, 1e-9);
    EXPECT_EQ(times[2], 20.0);  // exactly at the window's end
    EXPECT_EQ(times[3], 15.0);

    // Beyond the run: the run's duration.
    NewLoader(0);
    // NewLoader has set the duration to 600 and left the window off, so the shorter duration must
    // be set after it. The record lies 700 seconds after the start and is kept at 100.
    loader_->FDuration = 100;
    WriteDat({Rec(1, 1700)});
    Load(MonitorGraph, "mon", TwoMeasurements);
    EXPECT_EQ(Transfer("Monitor_meter"), 5);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Monitor_meter] WHERE [End Time] = 100"), 1);
}

TEST_F(SDMonRows, WholeMillisecondsAfterAnAbsoluteStartAreKept) {
    // Relative to a start of 1.7e9 s the times are a little below their whole milliseconds.
    constexpr int32_t At = 1700000000;
    // Near 1.7e9 neighbouring doubles are about 2.4e-7 apart, so subtracting the start from At +
    // 37.123 can give slightly less than 37.123. A plain cut would then store 37.122.
    loader_->FScenarioStart = At;
    WriteDat({Rec(1, At + 0.001), Rec(1, At + 37.123), Rec(1, At + 1.0004)});
    Load(MonitorGraph, "mon", TwoMeasurements);
    ASSERT_EQ(Transfer("Monitor_meter"), 3);
    const std::vector<double> times = Column("SELECT [End Time] FROM [Monitor_meter] ORDER BY [Event Instance ID]");
    ASSERT_EQ(times.size(), 3u);
    EXPECT_NEAR(times[0], 0.001, 1e-9);
    EXPECT_NEAR(times[1], 37.123, 1e-9);
    // The cut still applies to real fractions of a millisecond: 1.0004 becomes 1.
    EXPECT_NEAR(times[2], 1.0, 1e-9);
}

TEST_F(SDMonRows, RowsWithoutCountAreDroppedWithALogLine) {
    // A zero count drops the row in any case, and the minimum decides the message: 1e100 and NaN
    // report a missing value, an ordinary 5 reports Count = 0. The last record has a count of 2
    // and is the one that is kept.
    WriteDat({Rec(1, 1010, 0, 1e100), Rec(1, 1011.9, 0, 5), Rec(1, 1012, 0, NAN), Rec(1, 1013, 2, 5)});
    Load(MonitorGraph, "mon", TwoMeasurements);
    // Dropped records do not raise the event counter.
    EXPECT_EQ(loader_->FEventCounter, 1);
    EXPECT_EQ(Transfer("Monitor_meter"), 1);
    // The line names the measurement by the columns of its secondary rows, so it must be resolved
    // before the record is dropped.
    const std::string tail = ", MsrDescShort - (Event Type=Monitor, Event Name=CPU, Host Name=a, Host Location=N/A), "
                             "Graph - Server Resources, ReqId - 1";
    const std::string log = Log();
    EXPECT_NE(log.find("Error. Measurement value is missing. Details: Time = 10" + tail), std::string::npos) << log;
    // The logged time is in whole seconds from the start, cut and not rounded: 1011.9 is shown as
    // 11.
    EXPECT_NE(log.find("Error. Measurement with Count = 0. Data is discarded. Details: Time = 11" + tail),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Error. Measurement value is missing. Details: Time = 12" + tail), std::string::npos) << log;
}

TEST_F(SDMonRows, AFactTableWithoutCountColumnsTakesEveryRow) {
    session_.AddNoteTable();
    // The loader made in SetUp is older than the new table, so another one is needed that knows
    // it.
    NewLoader(0);
    // The same kinds of records are dropped in the test above; here both become rows and nothing
    // is logged.
    WriteDat({Rec(1, 1010, 0, 1e100), Rec(1, 1011, 0, 5)});
    Load("[n]\nESName=Notes\nFactTableName=Note_meter\nProfileData_0=SecondaryTable=Host,FactColumnInd=9\n", "n",
         TwoMeasurements);
    EXPECT_EQ(loader_->FEventCounter, 2);
    EXPECT_EQ(Transfer("Note_meter"), 2);
    EXPECT_EQ(Log().find("Measurement"), std::string::npos);
}

// TreePath_0 takes the parent's id from the last item and the own id from the one before. In the
// path table's row, TreePath_0=0 fills in the parent path through tree path 0, PropVal_1=0 the
// type, and PropInd_2=0 the id of the row that ProfileData_0 has just found or built.
const std::string TransactionGraph =
    "[tx]\nESName=Transactions\nFactTableName=Event_meter\nValuesProfile=3<--2,4<--\"1\",13<--5,14<--4,15<--6,16<--3\n"
    "TreePath_0=-1,-2\n"
    "ProfileData_0=SecondaryTable=Event_map,\"FactColumnName=Event ID\",SecKeyColumnInd=0,PropVal_0=Transaction,"
    "EsPropName_1=szTransName,PropVal_2=-1\n"
    "ProfileData_1=SecondaryTable=MsrsTreePath,\"FactColumnName=Tree Path ID\",SecKeyColumnInd=0,TreePath_0=0,"
    "PropVal_1=0,PropInd_2=0\n";

// A path of three levels: one "Transaction" row and one path row per level, each path row under
// the one of the level above; the measurement's name and tree column get the last level.
TEST_F(SDMonRows, TransactionPathsMakeOneRowPerLevel) {
    WriteDat({Rec(7, 1010), Rec(8, 1011), Rec(7, 1012)});
    // Once the record id is taken off, "1,-1" remain as own id 1 and parent -1, so both
    // measurements are roots. They share the levels a and b and differ in the last one.
    Load(TransactionGraph, "tx",
         "[graph_0]\nMeasurement_num=2\nMeasurement_0=Tx,szTransName=a.b.c,1,-1,7\n"
         "Measurement_1=Tx,szTransName=a.b.d,2,-1,8\n");
    ASSERT_EQ(Transfer("Event_meter"), 3);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_map] WHERE [Event Type] = 'Transaction'"), 4);  // a, b, c, d
    // The dotted name is split into its levels and is never stored as a whole.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_map] WHERE [Event Name] LIKE '%.%'"), 0);
    const int a = EventId("Transaction", "a"), b = EventId("Transaction", "b"), c = EventId("Transaction", "c");
    // Each lookup starts from the id the previous one found, so a level hung under the wrong
    // parent breaks the whole chain.
    auto pathRow = [&](int parent, int type, int msr) {
        return Count("SELECT [Tree Path ID] FROM [MsrsTreePath] WHERE [Parent Path ID] = " + std::to_string(parent) +
                     " AND [Msr Type] = " + std::to_string(type) + " AND [Msr ID] = " + std::to_string(msr));
    };
    const int pa = pathRow(-1, 0, a);
    const int pb = pathRow(pa, 0, b);
    const int pc = pathRow(pb, 0, c);
    // Both measurements pass through b under a, yet there is a single path row for it.
    EXPECT_EQ(Count("SELECT Count(*) FROM [MsrsTreePath] WHERE [Parent Path ID] = " + std::to_string(pa)), 1);
    // Three path rows for "a.b.c", one for "d", and each measurement's own row under its last level.
    EXPECT_EQ(Rows("MsrsTreePath"), 6);
    // The own row repeats the event id of the level it hangs under, so it differs from that
    // level's row by its parent alone.
    const int own = pathRow(pc, 0, c);
    // Record id 7 occurs twice. The Status1 of 1 is the profile's literal.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_meter] WHERE [Event ID] = " + std::to_string(c) +
                    " AND [Tree Path ID] = " + std::to_string(own) + " AND [Status1] = 1"),
              2);
}

// J2EE methods: names through the joined tables, an empty SQL as -1 with one "No SQL" row; a filter
// sends the transactions to Event_meter with their path, and the methods hang under them.
const std::string J2eeGraph =
    "[j2ee]\nESName=J2EE\nIsSDMonGraph=1\nFactTableName=J2EETBD_meter\n"
    "ValuesProfile=3<--2,5<--\"-1\",13<--5,14<--4,15<--6,16<--3\n"
    "TreePath_0=-1,-2\n"
    "ProfileData_0=SecondaryTable=J2EE_Methods,\"FactColumnName=Method ID\",SecKeyColumnInd=0,EsPropName_0=Layer,"
    "EsPropName_1=Class,EsPropName_2=Method,EsPropName_3=SQL\n"
    "ProfileData_1=SecondaryTable=Event_map,\"FactColumnName=Event ID\",SecKeyColumnInd=0,PropVal_0=Transaction,"
    "EsPropName_1=szTransName,PropVal_2=-1\n"
    "ProfileData_2=SecondaryTable=MsrsTreePath,\"FactColumnName=Tree Path ID\",SecKeyColumnInd=0,TreePath_0=0,"
    "PropVal_1=2,PropInd_2=0\n"
    "[j2ee_sub_0]\nFilter=0=Transaction\nESName=J2EE Transactions\nFactTableName=Event_meter\n"
    "ValuesProfile=3<--2,4<--\"1\",13<--5,14<--4,15<--6,16<--3\n"
    "ProfileData_0=SecondaryTable=Event_map,\"FactColumnName=Event ID\",SecKeyColumnInd=0,PropVal_0=Transaction,"
    "EsPropName_1=szTransName,PropVal_2=-1\n"
    "ProfileData_1=SecondaryTable=MsrsTreePath,\"FactColumnName=Tree Path ID\",SecKeyColumnInd=0,TreePath_0=0,"
    "PropVal_1=0,PropInd_2=0\n";

// The three numbers at the end are own id, parent id and record id. The methods name parent 1, the
// own id of the transaction, and so hang under its path. The SQL item is quoted because it
// contains spaces, and the first two methods have none.
const std::string J2eeMeasurements =
    "[graph_0]\nMeasurement_num=4\n"
    "Measurement_0=Transaction,szTransName=shop.order,1,-1,10\n"
    "Measurement_1=Method,szTransName=shop.order,Layer=EJB,Class=Order,Method=place,2,1,11\n"
    "Measurement_2=Method,szTransName=shop.order,Layer=EJB,Class=Order,Method=list,3,1,12\n"
    "Measurement_3=Method,szTransName=shop.order,Layer=JDBC,Class=Dao,Method=query,\"SQL=select * from orders\",4,1,"
    "13\n";

TEST_P(SDMonRowsKinds, J2eeMethodsWithTheirSqlsAndTransactions) {
    // Twelve records, three for each id. The transaction comes first in every round, so its path
    // is stored before a method looks for its parent.
    std::vector<Record> records;
    for (int i = 0; i < 3; ++i)
        for (int id : {10, 11, 12, 13}) records.push_back(Rec(id, 1010 + i));
    WriteDat(records);
    auto mon = Load(J2eeGraph, "j2ee", J2eeMeasurements);
    TMsrsLoader& msrs = Msrs(*mon);
    // Item 0 of measurement 10 is "Transaction" and matches the filter, so the filter's fact table
    // and profile apply. The -1 of the method below means that the graph's own definition is used.
    EXPECT_EQ(msrs.FindMeasurement(10)->FilterIndex, 0);
    EXPECT_EQ(msrs.FindMeasurement(11)->FilterIndex, -1);
    mon.reset();
    // The three transaction records and the nine method records end in different fact tables,
    // though they come from one file.
    EXPECT_EQ(Transfer("Event_meter"), 3);
    EXPECT_EQ(Transfer("J2EETBD_meter"), 9);

    EXPECT_EQ(Count("SELECT Count(*) FROM [J2EE_SQLs] WHERE [SQL ID] = -1 AND [SQL Name] = 'No SQL'"), 1);
    // One row is the shared "No SQL" and the other the query's text.
    EXPECT_EQ(Rows("J2EE_SQLs"), 2);
    const int sql = Count("SELECT [SQL ID] FROM [J2EE_SQLs] WHERE [SQL Text] = 'select * from orders'");
    // The methods "place" and "list" share the SQL id -1, and "query" has the id of its own text.
    EXPECT_EQ(Rows("J2EE_Methods"), 3);
    EXPECT_EQ(Count("SELECT Count(*) FROM [J2EE_Methods] WHERE [SQL ID] = -1"), 2);
    EXPECT_EQ(Count("SELECT Count(*) FROM [J2EE_Methods] WHERE [SQL ID] = " + std::to_string(sql)), 1);
    EXPECT_EQ(Rows("J2EE_LayerNames"), 2);
    EXPECT_EQ(Rows("J2EE_ClassNames"), 2);
    EXPECT_EQ(Rows("J2EE_MethodNames"), 3);
    // The method row holds ids into the name tables, so the method is found through a join on its
    // name.
    const int place = Count(
        "SELECT m.[Method ID] FROM [J2EE_Methods] m, [J2EE_MethodNames] n WHERE m.[Method Name ID] = n.[Method Name ID] "
        "AND n.[Method Name] = 'place'");

    // The transaction path shop -> order, the transaction's own row, and the methods beneath it.
    const int order = EventId("Transaction", "order");
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_map] WHERE [Event Type] = 'Transaction'"), 2);
    // A row whose parent has the same Msr ID is the transaction's own row, because that row
    // repeats the id of its last level.
    const int txRow = Count("SELECT p.[Tree Path ID] FROM [MsrsTreePath] p, [MsrsTreePath] q WHERE p.[Parent Path ID] = "
                            "q.[Tree Path ID] AND p.[Msr ID] = q.[Msr ID] AND p.[Msr Type] = 0 AND p.[Msr ID] = " +
                            std::to_string(order));
    EXPECT_EQ(Count("SELECT Count(*) FROM [MsrsTreePath] WHERE [Msr Type] = 2 AND [Parent Path ID] = " +
                    std::to_string(txRow)),
              3);
    // Two levels, the transaction's own row and three methods make six.
    EXPECT_EQ(Rows("MsrsTreePath"), 6);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_meter] WHERE [Event ID] = " + std::to_string(order)), 3);
    // The path row of each fact must name the same method as the fact itself, and the event must
    // be the last level of the transaction, not "shop".
    EXPECT_EQ(Count("SELECT Count(*) FROM [J2EETBD_meter] t, [MsrsTreePath] p WHERE t.[Tree Path ID] = p.[Tree Path "
                    "ID] AND p.[Msr ID] = t.[Method ID] AND p.[Msr Type] = 2 AND t.[Event ID] = " +
                    std::to_string(order) + " AND t.[Method ID] = " + std::to_string(place)),
              3);
}

// Assignments are taken in ascending fact-column order: from the first one out of order on, none
// is used and the values profile fills those columns.
TEST_F(SDMonRows, AssignmentsOutOfColumnOrderAreNotUsed) {
    WriteDat({Rec(1, 1010)});
    // The host assignment comes first although its column lies after the Event ID, column 1. The
    // event assignment is therefore out of order, and the literal "99" shows up in its column. The
    // entry 10<--3 supplies the count, without which the row would be dropped.
    Load("[m]\nESName=M\nFactTableName=Monitor_meter\nValuesProfile=1<--\"99\",10<--3\n"
         "ProfileData_0=SecondaryTable=Host,\"FactColumnName=Host ID\",SecKeyColumnInd=0,EsPropName_0=host\n"
         "ProfileData_1=SecondaryTable=Event_map,\"FactColumnName=Event ID\",SecKeyColumnInd=0,PropVal_0=Monitor,"
         "EsPropInd_1=0,PropVal_2=-1\n",
         "m", TwoMeasurements);
    ASSERT_EQ(Transfer("Monitor_meter"), 1);
    const int hostA = Count("SELECT [Host ID] FROM [Host] WHERE [Host Name] = 'a'");
    EXPECT_EQ(Count("SELECT Count(*) FROM [Monitor_meter] WHERE [Event ID] = 99 AND [Host ID] = " +
                    std::to_string(hostA)),
              1);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_map] WHERE [Event Name] = 'CPU'"), 1);  // built all the same
}

TEST_F(SDMonRows, ProfileDataItems) {
    TSba_DbFactTable* fact = &Fact("Event_meter");
    // For the two columns -1 means that none was given. An empty FactColumnName falls through to
    // FactColumnInd, and an empty SecKeyColumnInd gives column 0. Properties must be numbered
    // without a gap, so PropVal_6 after number 4 is left out, and so is a list that starts at 1.
    const struct {
        const char* text;
        int factColumn;
        int keyColumn;
        std::vector<uint8_t> kinds;
    } cases[] = {
        {"SecondaryTable=Host", -1, -1, {}},
        {"SecondaryTable=Host,\"FactColumnName=Host ID\"", 7, -1, {}},
        {"SecondaryTable=Host,FactColumnName=,FactColumnInd=5,\"SecKeyColumnName=Host Name\"", 5, 1, {}},
        {"SecondaryTable=Host,FactColumnInd=4,SecKeyColumnInd=,PropVal_0=x", 4, 0, {sdpText}},
        {"SecondaryTable=Host,FactColumnInd=4,SecKeyColumnInd=2,EsPropInd_0=1,EsPropName_1=a,PropVal_2=b,TreePath_3=0,"
         "PropInd_4=0,PropVal_6=z",
         4, 2, {sdpItemByIndex, sdpItemByName, sdpText, sdpTreePath, sdpEarlierRowId}},
        {"SecondaryTable=Host,FactColumnInd=4,SecKeyColumnInd=0,propval_0=x", 4, 0, {}},  // names are exact
        {"SecondaryTable=Host,FactColumnInd=4,SecKeyColumnInd=0,PropVal_1=x", 4, 0, {}},  // the number expected next
    };
    for (const auto& c : cases) {
        TSba_SDMonSecondaryTable table(loader_.get());
        // The fact table must be set before Init, which looks up FactColumnName in it; "Host ID"
        // is column 7 there.
        table.SetFactTable(fact);
        table.Init(c.text);
        EXPECT_EQ(table.SecTable, loader_->FindTable("Host")) << c.text;
        EXPECT_EQ(table.FactColumnInd, c.factColumn) << c.text;
        EXPECT_EQ(table.SecKeyColumnInd, c.keyColumn) << c.text;
        std::vector<uint8_t> kinds;
        // The kinds are compared as a list, which checks the number and the order of the
        // properties too.
        for (const auto& p : table.Props) kinds.push_back(p.Kind);
        EXPECT_EQ(kinds, c.kinds) << c.text;
    }
}

// Bad definitions: EInvalidSummaryData ends the graph; conversion and list-index errors are not.
TEST_F(SDMonRows, BadDefinitionsAndTheirErrors) {
    // The text ends with a line break, so each case can add its keys to the same section.
    const std::string head = "[g]\nESName=G\nFactTableName=Monitor_meter\n";
    // Some cases fail while the definition is read, such as a tree path with one part, and others
    // when a record is worked on, such as a source of 12 in a record with seven values.
    // EsPropInd_0=5 fails because the measurement has just two items.
    const struct {
        std::string definition;
        const char* message;  // EInvalidSummaryData with this start, or "" for another error
    } cases[] = {
        {head + "ProfileData_0=\"FactColumnName=Event ID\",SecondaryTable=Host\n", "SecondaryTable Field not found"},
        {head + "TreePath_0=-1\n", "TreePath string invalid"},
        {head + "ProfileData_0=SecondaryTable=Nothing\n", "SecondaryTable not found - Nothing"},
        {head + "ProfileData_0=SecondaryTable=Event_meter\n", "SecondaryTable is a fact table - Event_meter"},
        {head + "ProfileData_0=SecondaryTable=Host,FactColumnInd=4,SecKeyColumnInd=0,PropInd_0=0\n",
         "PropInd_0=0 names no earlier secondary table of Host"},
        {head + "ValuesProfile=3<--12\nProfileData_0=SecondaryTable=Host,FactColumnInd=4\n",
         "ValuesProfile source 12 is beyond the record's 7 values"},
        {head + "ProfileData_0=SecondaryTable=Host,\"SecKeyColumnName=Host Name\"\n", ""},   // no fact column
        {head + "ProfileData_0=SecondaryTable=Host,FactColumnInd=4,SecKeyColumnInd=0,EsPropInd_0=5\n", ""},
        {head + "ProfileData_0=SecondaryTable=Host,FactColumnInd=4,SecKeyColumnInd=0,TreePath_0=3\n", ""},
        {head + "ValuesProfile=x<--1\n", ""},
    };
    // One valid record is needed so that the cases which fail after the definition is read get
    // that far.
    WriteDat({Rec(1, 1010)});
    for (const auto& c : cases) {
        // The handler for EInvalidSummaryData must stand before the general one. A case that
        // expects another error then fails on its empty message if EInvalidSummaryData comes, and
        // a case that expects a message fails in the second handler if another class comes.
        try {
            Load(c.definition, "g", TwoMeasurements);
            ADD_FAILURE() << c.definition;
        } catch (const EInvalidSummaryData& e) {
            EXPECT_EQ(e.Message(), c.message) << c.definition;
        } catch (const Exception& e) {
            EXPECT_STREQ(c.message, "") << c.definition << ": " << e.Message();
        }
    }
}

}  // namespace
}  // namespace sba

namespace sba {
namespace {

// The loader reads every monitor graph of the run: one whose definition is invalid summary data
// leaves one log line, and the others load.
TEST_F(SDMonRows, AnInvalidGraphLeavesOneLogLineAndTheOthersLoad) {
    // The text has no section line, so it can be put behind "[graph_1]" in the file below.
    const std::string good =
        "ESName=Res\nIsSDMonGraph=1\nFactTableName=Monitor_meter\nValuesProfile=3<--2,10<--3\n"
        "ProfileData_0=SecondaryTable=Event_map,\"FactColumnName=Event ID\",SecKeyColumnInd=0,PropVal_0=Monitor,"
        "EsPropInd_1=0,PropVal_2=-1\n";
    // A definition belongs to a graph of the run when its ESName equals the graph's GraphType. The
    // two invalid ones stand before and after the good one, so the loader has to go on after an
    // error.
    session_.Dir().write("data/SummaryData.ini",
                         "[General]\nNumOfGraphs=4\n"
                         "[graph_0]\nESName=BadPath\nIsSDMonGraph=1\nFactTableName=Monitor_meter\nTreePath_0=7\n"
                         "[graph_1]\n" + good +
                         "[graph_2]\nESName=BadProfile\nIsSDMonGraph=1\nFactTableName=Monitor_meter\n"
                         "ProfileData_0=\"FactColumnName=Event ID\",SecondaryTable=Host\n"
                         "[graph_3]\nESName=Plain\nFactTableName=Monitor_meter\n");
    session_.Dir().write("res/sum_data/sum_dat.ini",
                         "[General]\nGraphsNumber=4\n"
                         "[graph_0]\nGraphType=BadPath\nMeasurement_num=1\nMeasurement_0=CPU,1\n"
                         "[graph_1]\nGraphType=Res\nMeasurement_num=1\nMeasurement_0=CPU,1\n"
                         "[graph_2]\nGraphType=BadProfile\nMeasurement_num=1\nMeasurement_0=CPU,1\n"
                         "[graph_3]\nGraphType=Plain\nMeasurement_num=1\nMeasurement_0=CPU,1\n");
    // Every graph gets valid records, so a row from any graph but the good one would raise the
    // count above 2.
    for (const char* section : {"graph_0", "graph_1", "graph_2", "graph_3"}) WriteDat({Rec(1, 1010), Rec(1, 1011)}, section);
    // Unlike the Load helper, this call finds the definitions, the graphs and their files itself,
    // and catches the errors of each graph.
    loader_->ReadMonitorsSummaryData();
    EXPECT_EQ(Transfer("Monitor_meter"), 2);  // graph_1 only: graph_3 is no monitor graph
    const std::string log = Log();
    EXPECT_NE(log.find("Error while reading Monitors Summary Data. Reason - TreePath string invalid"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Error while reading Monitors Summary Data. Reason - SecondaryTable Field not found"),
              std::string::npos)
        << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << log;  // the header and the two lines
}

}  // namespace
}  // namespace sba
