// The current-generation loader: a generated run imported end to end through the reader libraries
// on both database kinds, and the reader records, controller events and notifications case by case.
#include "SbaDbLoader7.h"

#include <gtest/gtest.h>

#include <limits>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "GenRun.h"
#include "IniFiles.h"
#include "ImportTestSession.h"
#include "Loader7Fixture.h"
#include "SbaDataBuilder.h"
#include "SbaDirsCollection.h"
#include "SbaLoaderCallbacks.h"
#include "SbaLoaderMgr.h"
#include "SbaRCDimensionData.h"
#include "TokenFiles.h"
#include "UIProgress.h"

namespace sba {
namespace {

using test::Controller;
using test::Loader7Base;
using test::ReadFile;
using test::Start;
namespace fs = std::filesystem;

// 6 vusers in 2 groups on 2 hosts; per host file 30 data points, 2 paths with 3 hops each, 3 errors.
const std::vector<std::string> CurrentRun = {
    "generation=7",     "seed=11",          "groups=2",         "vusers=3",        "hosts=2",
    "rendezvous=2",     "pauses=0",         "duration=600",     "start=1700000000", "wan=1",
    "eve_datapoints=30", "eve_transactions=0", "eve_traceroutes=2", "eve_segments=6", "eve_errors=3",
    "eve_sqlinfo=2",    "eve_web=0"};

// The int parameter is the database kind, handed to the fixture through Kind(). A test written
// with TEST_P on this class runs once for the kinds 0 and 2, so what it expects has to hold on
// both. Tests that need one kind must skip themselves.
class Loader7Test : public Loader7Base, public ::testing::WithParamInterface<int> {
protected:
    int Kind() const override { return GetParam(); }
};

// ---- End to end through the reader libraries

TEST_P(Loader7Test, AGeneratedRunGivesTheRowsOfItsManifest) {
    // The run is generated first and then imported, and manifest_ is consulted after that. The
    // expected numbers therefore come from the generated run, so changing a knob in CurrentRun
    // moves them too, except for the literals further down.
    TSba_DbLoader7* loader = ImportWithReaders(GenerateRun(CurrentRun));
    ASSERT_NE(loader, nullptr);
    // A failed import would make the row comparisons below fail one after another, so the test
    // stops here and shows the loader's log instead.
    ASSERT_EQ(loader->Status(), 0) << Log(*loader);

    const char* tables[] = {"Result",         "VuserEvent_meter", "Event_meter",   "Event_map",    "VuserGroup",
                            "VuserId",        "Script",           "Host",          "RTSInfo",      "WebEvent_meter",
                            "DataPoint_meter", "Monitor_meter",   "Error_meter",   "ErrorMessage", "ScriptActions",
                            "Description"};
    for (const char* table : tables) EXPECT_EQ(Rows(table), manifest_.Count("Tables", table)) << table;
    // A bare difference in the count does not tell which event is surplus or absent. When the
    // numbers differ, the stored events are listed as failures, type and name, for comparison with
    // the run.
    if (Rows("Event_map") != manifest_.Count("Tables", "Event_map")) {
        auto rows = session_.Db().Connection().ExecuteQuery("SELECT [Event Type], [Event Name] FROM [Event_map]");
        for (; !rows->Eof(); rows->Next())
            ADD_FAILURE() << rows->Fields(0).AsString() << " | " << rows->Fields(1).AsString();
    }
    // The rows are also tied to the kind of record they come from: DataPoint_meter holds the plain
    // points alone, while the user-defined points are counted in Event_meter below.
    EXPECT_EQ(Rows("DataPoint_meter"), manifest_.Count("EventRecords", "DataPointPlain"));
    EXPECT_EQ(Rows("Error_meter"), manifest_.Count("EventRecords", "Error"));
    EXPECT_GT(Rows("WebEvent_meter"), 0);

    // Every path with its 3 hops: 1 network, 3 subpath and 3 segment rows; the first segment runs
    // from the path's source to the first hop.
    const int paths = static_cast<int>(manifest_.Count("EventRecords", "NetworkPath"));
    // Two hosts with eve_traceroutes=2 give 2 * 2 = 4 paths. The literal guards the products
    // below: with no paths, 3 * paths would be 0 and an import without hops would pass.
    EXPECT_EQ(paths, 4);
    // The three blanks at the end belong to the stored event name, and the name is built as source
    // IP, target IP, then both host names in brackets. Trimming them here would make the lookup
    // miss.
    EXPECT_EQ(EventRows("Monitor_meter", "network", "10.0.0.1->10.0.9.1 (host1->server)   "), 1);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Monitor_meter] AS f INNER JOIN [Event_map] AS m ON f.[Event ID] = "
                    "m.[Event ID] WHERE m.[Event Type] = 'subpath'"), 3 * paths);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Monitor_meter] AS f INNER JOIN [Event_map] AS m ON f.[Event ID] = "
                    "m.[Event ID] WHERE m.[Event Type] = 'segment'"), 3 * paths);
    EXPECT_GT(EventRows("Monitor_meter", "segment", "10.0.0.1->10.0.1.2 (host1->hop1)   "), 0);

    // Errors of this run's files have no transaction; their texts are cleaned.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Error_meter] WHERE [Father ID] = -1"), Rows("Error_meter"));
    EXPECT_EQ(Count("SELECT Count(*) FROM [ErrorMessage] WHERE [Error Message] = 'Error connection refused'"), 1);
    EXPECT_GT(EventRows("Error_meter", "Error", "Error (unidentified)"), 0);
    // WAN emulation and the user-defined point.
    EXPECT_EQ(EventRows("Event_meter", "WANEmulation", "WAN Emulation"), 4);
    EXPECT_EQ(EventRows("Event_meter", "UserDefined", gen::UserDefinedPointTitle),
              manifest_.Count("EventRecords", "DataPointUserDefined"));

    // The eleven breakdown notifications, none touched by a row.
    const auto& names = TSba_DbLoader7::BreakdownComponentNames();
    for (const char* name : names) {
        TDBNotificationRec rec;
        rec.PropertyName = name;
        ASSERT_TRUE(loader->LoaderMetadata->ReadNotification(rec)) << name;
        EXPECT_EQ(rec.Value, "dummy");
        EXPECT_EQ(rec.AddInfo, "Breakdown_meter");
        EXPECT_EQ(rec.IntVal, -1);
        EXPECT_EQ(rec.FVal1, 100000);
        EXPECT_EQ(rec.FVal2, -100000);
    }
    // The loop proves that the listed names exist; the total of 11 proves that no further
    // breakdown notification was written beside them.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Notifications] WHERE [Add Info] = 'Breakdown_meter'"), 11);
}

TEST_P(Loader7Test, DamagedEventFilesAreReportedAndTheirRecordsImported) {
    std::vector<std::string> knobs = CurrentRun;
    // The two damage knobs are added to the standard run, so the manifest describes the damaged
    // files. Damage of this sort does not fail the import: Status stays 0 and the log names the
    // file.
    knobs.insert(knobs.end(), {"eve_shortage=1", "eve_truncated=1"});
    TSba_DbLoader7* loader = ImportWithReaders(GenerateRun(knobs));
    ASSERT_NE(loader, nullptr);
    ASSERT_EQ(loader->Status(), 0);
    // The log gives the full path of the file, so the folder is rebuilt here with its closing
    // slash to match the text exactly.
    const std::string folder = session_.Dir().file("run") + "/";
    const std::string log = Log(*loader);
    EXPECT_NE(log.find("File :<" + folder + "host2.eve>: was abnormally terminated."), std::string::npos) << log;
    for (const char* table : {"DataPoint_meter", "Monitor_meter", "Error_meter", "WebEvent_meter"})
        EXPECT_EQ(Rows(table), manifest_.Count("Tables", table)) << table;
}

// Eight monitor definitions (the plain, EJB, COM, J2EE and .NET kinds) with 120 samples a counter.
std::vector<std::string> MonitorRun() {
    // The event file knobs of CurrentRun stay in force, so the monitor rows share Monitor_meter
    // with the network path rows. That is why PlainMonitorRows selects by the monitors' hosts.
    std::vector<std::string> knobs = CurrentRun;
    knobs.insert(knobs.end(), {"monitors=8", "monitor_samples=120"});
    return knobs;
}

// The monitor rows of the monitors' hosts that are not breakdown rows.
const char* PlainMonitorRows =
    "FROM [Monitor_meter] WHERE [Host ID] IN (SELECT [Host ID] FROM [Host] WHERE [Host Name] LIKE 'mon_server%') "
    "AND [Event ID] NOT IN (SELECT [Event ID] FROM [Event_map] WHERE [Event Type] IN "
    "('comp_interface', 'dotnet_class', 'ejb_class'))";

TEST_P(Loader7Test, MonitorFilesAreReadWithTheirBreakdowns) {
    TSba_DbLoader7* loader = ImportWithReaders(GenerateRun(MonitorRun()));
    ASSERT_NE(loader, nullptr);
    ASSERT_EQ(loader->Status(), 0) << Log(*loader);
    for (const char* table : {"Monitor_meter", "Event_map", "Host", "Description", "DataPoint_meter"})
        EXPECT_EQ(Rows(table), manifest_.Count("Tables", table)) << table;
    // Breakdown rows are counted apart from the plain ones. The 120 samples of a counter yield 119
    // breakdown rows per outer type, one fewer because the first second gives none.
    EXPECT_EQ(Count(std::string("SELECT Count(*) ") + PlainMonitorRows), manifest_.Count("Monitors", "PlainRows"));
    // COM, .NET and EJB: one breakdown row a second after the first.
    for (const char* outer : {"comp_interface", "dotnet_class", "ejb_class"})
        EXPECT_EQ(Count("SELECT Count(*) FROM [Monitor_meter] AS f INNER JOIN [Event_map] AS m ON f.[Event ID] = "
                        "m.[Event ID] WHERE m.[Event Type] = '" + std::string(outer) + "'"),
                  119)
            << outer;
    // The counter without definition is named once.
    const std::string log = Log(*loader);
    const std::string line = "75001 Monitor Data Point : undefined_counter. DataPoint .def file is missing or empty.";
    // This has to be an assertion that ends the test. If the line were absent, find would return
    // npos, npos + 1 wraps to 0, and the second search would also find nothing, so the check for a
    // single occurrence would pass wrongly.
    ASSERT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << log;
}

// Kind 2 is the server kind that the remote transfer test asks for; with kind 0 that test is
// skipped. KindName supplies the readable suffix of the test names.
INSTANTIATE_TEST_SUITE_P(Kinds, Loader7Test, ::testing::Values(0, 2), test::KindName);

// Kind() is not overridden here, so these tests run once, on the fixture's default kind. They look
// at record handling case by case, which needs no repetition per database.
class Loader7Jet : public Loader7Base {};

TEST_F(Loader7Jet, CorruptEventFileIsReportedAndTheNextFileFollows) {
    const std::string sbr = GenerateRun(CurrentRun);
    // The first file's bytes after its header are overwritten: its read fails; host2.eve follows.
    const std::string folder = session_.Dir().file("run") + "/";
    {
        // Opening with in and out together keeps the existing content; out alone would empty the
        // file. Bytes 40 to 103 are replaced and the length stays the same. The enclosing block
        // closes the stream, so the bytes are on file before the import reads them.
        std::fstream f(folder + "host1.eve", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(40);
        const std::string junk(64, '\xff');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    TSba_DbLoader7* loader = ImportWithReaders(sbr);
    ASSERT_NE(loader, nullptr);
    const std::string log = Log(*loader);
    EXPECT_NE(log.find("File :<" + folder + "host1.eve>: is corrupted."), std::string::npos) << log;
    // The test asks for at least the points of host2.eve, not an exact number, because points of
    // host1.eve may have been taken before its read failed.
    EXPECT_GE(Rows("DataPoint_meter"), manifest_.Count("EventFile host2.eve", "DataPointPlain"));
    EXPECT_GT(Rows("DataPoint_meter"), 0);
}

TEST_F(Loader7Jet, MonitorRowsAreAggregatedWithTheirSwitch) {
    // The settings are written before the import starts. MonAgg=1 together with UseAggregation=1
    // switches the monitor rows to aggregation, and AggSecGran=5 sets slots of 5 seconds.
    session_.WriteProductIni("[General]\nEnableLog=1\n[Data Config]\nAutoLoadConfig=0\nUseAggregation=1\n"
                             "AggSecGran=5\nMonAgg=1\n");
    TSba_DbLoader7* loader = ImportWithReaders(GenerateRun(MonitorRun()));
    ASSERT_NE(loader, nullptr);
    ASSERT_EQ(loader->Status(), 0) << Log(*loader);
    ASSERT_TRUE(loader->Outcome().Aggregated);
    // Every sample is counted once, in rows of 5 s slots.
    const int plain = static_cast<int>(manifest_.Count("Monitors", "PlainRows"));
    // An aggregated row carries in Acount the number of samples it stands for, so the sum must
    // equal the plain rows of an unaggregated import. A lost or doubled sample shows up here even
    // though the number of rows has shrunk.
    EXPECT_EQ(Count(std::string("SELECT Sum([Acount]) ") + PlainMonitorRows), plain);
    // At one sample a second, 120 samples fill 24 slots of 5 s, or touch 25 when they start inside
    // a slot. The limit of a quarter, here 30, leaves room for such partly filled slots.
    EXPECT_LT(Count(std::string("SELECT Count(*) ") + PlainMonitorRows), plain / 4);
}

// A run whose hosts wrote no event file: the monitor rows read before the event files and the
// notifications are still written, with the monitors' rows aggregated (true) or not.
class Loader7NoEventFiles : public Loader7Base, public ::testing::WithParamInterface<bool> {};

TEST_P(Loader7NoEventFiles, StillWriteTheMonitorRowsAndTheNotifications) {
    const bool monAgg = GetParam();
    if (monAgg)
        session_.WriteProductIni("[General]\nEnableLog=1\n[Data Config]\nAutoLoadConfig=0\nUseAggregation=1\n"
                                 "AggSecGran=5\nMonAgg=1\n");
    std::vector<std::string> knobs = MonitorRun();
    std::string outputs;
    // Joins the names of all generator outputs but "events" with commas; the comma is put in front
    // of a name once the list has content. Taking the names from GenOutputs keeps a newly added
    // output in this run without a change here.
    for (const gen::TGenOutput& o : gen::GenOutputs())
        if (std::string(o.name) != "events") outputs += (outputs.empty() ? "" : ",") + std::string(o.name);
    knobs.push_back("outputs=" + outputs);
    TSba_DbLoader7* loader = ImportWithReaders(GenerateRun(knobs));
    ASSERT_NE(loader, nullptr);
    ASSERT_EQ(loader->Status(), 0) << Log(*loader);
    // Confirms the setting that the branches below rely on. In the Off case no ini is written by
    // the test, so the fixture's own settings must leave aggregation off.
    ASSERT_EQ(loader->Outcome().Aggregated, monAgg);

    const int plain = static_cast<int>(manifest_.Count("Monitors", "PlainRows"));
    // With no plain rows in the run, the Off branch would compare 0 with 0 and prove nothing.
    ASSERT_GT(plain, 0);
    if (monAgg) {
        EXPECT_EQ(Count(std::string("SELECT Sum([Acount]) ") + PlainMonitorRows), plain);
        EXPECT_LT(Count(std::string("SELECT Count(*) ") + PlainMonitorRows), plain / 4);
    } else {
        // The manifest counts unaggregated rows, so this comparison belongs to the Off case. With
        // aggregation on, the sum of Acount takes its place.
        for (const char* table : {"Monitor_meter", "Event_map", "Host", "Event_meter", "DataPoint_meter",
                                  "WebEvent_meter", "Error_meter"})
            EXPECT_EQ(Rows(table), manifest_.Count("Tables", table)) << table;
        EXPECT_EQ(Count(std::string("SELECT Count(*) ") + PlainMonitorRows), plain);
    }
    EXPECT_EQ(Count("SELECT Count(*) FROM [Notifications] WHERE [Add Info] = 'Breakdown_meter'"), 11);
}

INSTANTIATE_TEST_SUITE_P(MonAgg, Loader7NoEventFiles, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

// ---- Controller events

TEST_F(Loader7Jet, ControllerEventsWriteStatesScenarioAndWanRows) {
    // The times are chosen so that the scenario start, Start + 10, differs from Start. Any row
    // time is then the event's offset minus 10, which shows whether the loader measures from the
    // first load.
    const std::string sbr = ControllerRun({
        Controller(1004, {"g", 1, Start + 10, 0, "s", "h1"}),  // the first load sets the scenario start
        Controller(1004, {"g", 1, Start + 11, 0, "s", "h1"}),  // a second load of the same user
        Controller(1004, {"sb_mon", 1, Start + 12, 0, "mon", "h2"}),
        Controller(1000, {"sb_mon", 1, Start + 13, 0}),         // no rows for the monitor group
        Controller(1002, {"g", 1, Start + 14, 0}),
        Controller(1013, {Start + 15, "h1"}),
        Controller(1001, {"g", 1, Start + 50, 0, 3}),
        Controller(1014, {Start + 55, "h1"}),
    });
    // The loader is driven by hand here: Load reads the controller file and Finish completes the
    // writing. Rows are counted after Finish, since rows may still be held back before it.
    auto loader = NewLoader();
    loader->Load(sbr);
    ASSERT_EQ(loader->Status(), 0) << Log(*loader);
    Finish(*loader);

    EXPECT_EQ(loader->FScenarioStart, Start + 10);
    // No scenario end: the duration is the time of the last state row.
    EXPECT_EQ(loader->FDuration, 40);
    // The last state row is at Start + 50, 40 s after the start. The WAN event at Start + 55 is
    // later but writes no state row, so it does not lengthen the scenario.
    EXPECT_EQ(loader->FScenarioEnd, Start + 50);
    // The user of sb_mon is registered like the one of g, although the second event sent for it
    // adds no state row.
    EXPECT_EQ(loader->FVusers.size(), 2u);
    // g/1: load in; load out and in again; out, run in; out, end in = 7 rows; sb_mon: its load in.
    EXPECT_EQ(Rows("VuserEvent_meter"), 8);
    // The repeated load at Start + 11 closes the open load state and opens it again at the same
    // second, 11 - 10 = 1, hence two rows of status 0.
    EXPECT_EQ(Count("SELECT Count(*) FROM [VuserEvent_meter] WHERE [Vuser Status ID] = 0 AND [End Time] = 1"), 2);
    EXPECT_EQ(Count("SELECT Sum([InOut Flag]) FROM [VuserEvent_meter] WHERE [Vuser Status ID] = 4"), 1);
    // The only event 1000 in this run belongs to sb_mon, so a row of status 1 would mean that the
    // monitor group is not left out.
    EXPECT_EQ(Count("SELECT Count(*) FROM [VuserEvent_meter] WHERE [Vuser Status ID] = 1"), 0);
    // WAN emulation: start and end rows with its event and the host without a location.
    EXPECT_EQ(EventRows("Event_meter", "WANEmulation", "WAN Emulation"), 2);
    // The end of the emulation is told from its start by the value -1; its time is 55 - 10 = 45.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_meter] WHERE [Value] = -1 AND [End Time] = 45"), 1);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Host] WHERE [Host Name] = 'h1' AND [Host Location] = 'N/A'"), 1);
}

// The two situations differ in kind. A missing controller file makes Load throw, with the result
// folder in the message; an empty one leaves Status at 0 and is mentioned in the log.
TEST_F(Loader7Jet, ControllerFileMissingOrEmpty) {
    const std::string sbr = GenerateRun({"generation=7", "outputs=result", "start=1700000000"}, "missing");
    auto loader = NewLoader();
    try {
        loader->Load(sbr);
        // Reached if Load returns normally. ADD_FAILURE records the failure and lets the second
        // half of the test still run.
        ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "Corrupted result directory: " + session_.Dir().file("missing") + ".");
    }

    const std::string empty = ControllerRun({}, "empty");
    auto second = NewLoader();
    second->Load(empty);
    EXPECT_EQ(second->Status(), 0);
    EXPECT_NE(Log(*second).find("Controller .eve file is empty."), std::string::npos);
}

TEST_F(Loader7Jet, VuserIdNotificationOfFirstAndLaterResults) {
    auto first = NewLoader();
    first->Load(SmallRun());
    Finish(*first);
    TDBNotificationRec rec;
    rec.PropertyName = "VuserID";
    ASSERT_TRUE(first->LoaderMetadata->ReadNotification(rec));
    EXPECT_EQ(rec.Value, "1-2,Dummy2");
    // The first loader is destroyed before the second one is made, so the later result finds the
    // first one's data in the database and not a live loader beside it.
    first.reset();

    // A later result: merged with the stored ranges.
    const std::string later = ControllerRun({Controller(1011, {Start}), Controller(1004, {"g", 5, Start, 0, "s", "h1"}),
                                             Controller(1004, {"g", 6, Start, 0, "s", "h1"}), Controller(1012, {Start + 9})},
                                            "later");
    auto second = NewLoader();
    second->Load(later);
    Finish(*second);
    ASSERT_TRUE(second->LoaderMetadata->ReadNotification(rec));
    // rfind with position 0 can match at the very beginning alone, so this checks that the stored
    // range stays in front. How the new range 5-6 is joined to it is left open.
    EXPECT_EQ(rec.Value.rfind("1-2", 0), 0u) << rec.Value;
    EXPECT_NE(rec.Value.find("5-6"), std::string::npos) << rec.Value;

    // A later result without a stored value: "Dummy1".
    session_.Exec("DELETE FROM [Notifications] WHERE [Property Name] = 'VuserID'");
    auto third = NewLoader();
    third->Load(later);
    Finish(*third);
    ASSERT_TRUE(third->LoaderMetadata->ReadNotification(rec));
    EXPECT_EQ(rec.Value, "Dummy1,Dummy2");
}

// ---- Data points

TEST_F(Loader7Jet, DataPointsByTimeNameAndUser) {
    // The callbacks take no loader argument, so they reach the loader that was loaded last. A test
    // that calls them must have loaded its own loader first, and must call Finish before it counts
    // rows.
    auto loader = Loaded(SmallRun());
    struct {
        const char* name;
        double offset;  // from the scenario start
        const char* group;
        int32_t answer;
    } cases[] = {
        {"plain", -0.5, "g", 1},      // stored at 0
        {"plain", -1.5, "g", -1},     // dropped with a 75002 line
        {"plain", 20.25, "g", 1},
        {"plain", 0.3, "g", 1},       // whole milliseconds stay whole
        {"plain", 30, "nobody", 1},   // an unknown user's plain point writes nothing
        {"mic_conn", 30, "nobody", -1},
    };
    // An answer of 1 does not promise a row: four of the six cases answer 1 but three rows are
    // stored, because the plain point of the unknown user is accepted and then left out.
    for (const auto& c : cases)
        EXPECT_EQ(DataPointCB(Start + c.offset, c.name, 7.0, 1, c.group), c.answer) << c.name << " " << c.offset;
    Finish(*loader);
    EXPECT_EQ(Rows("DataPoint_meter"), 3);
    EXPECT_EQ(Count("SELECT Count(*) FROM [DataPoint_meter] WHERE [End Time] = 0"), 1);
    // Near a Unix time such as 1700000000 a double moves in steps of about 0.00000024, so adding
    // 0.3 and subtracting the start again gives about 0.29999995. Simple cutting would store
    // 0.299; the loader has to bring the value back to 0.3.
    EXPECT_EQ(Count("SELECT Count(*) FROM [DataPoint_meter] WHERE [End Time] = 0.3"), 1);
    EXPECT_EQ(Count("SELECT Count(*) FROM [DataPoint_meter] WHERE [End Time] = 20.25 AND [Value] = 7"), 1);
    EXPECT_EQ(EventIdOf("DataPoint", "plain"), Count("SELECT Max([Event ID]) FROM [DataPoint_meter]"));
    const std::string log = Log(*loader);
    // The warning gives the absolute time of the record, not its offset from the scenario start,
    // so the expected text is built from Start - 1.5.
    EXPECT_NE(log.find("75002 Data Point : plain Vuser info:Host:h1, Group:g, Script:s, ID:1 End Time: " +
                       FloatToStr(Start - 1.5) + ". Data Point time is less than the scenario start time."),
              std::string::npos)
        << log;
}

TEST_F(Loader7Jet, DataPointsWhoseTimeOrValueIsNotFiniteAreRefusedWithAWarning) {
    auto loader = Loaded(SmallRun());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct {
        double time, value;
        int32_t answer;
    } cases[] = {
        {nan, 1.0, -1}, {inf, 1.0, -1}, {-inf, 1.0, -1}, {Start + 5, nan, -1}, {Start + 5, inf, -1},
        {Start + 5, -inf, -1}, {Start + 6, 1e300, -1}, {Start + 7, -1e300, -1},  // no measurement either
        {Start + 7, 1e149, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DataPointCB(c.time, "plain", c.value, 1, "g"), c.answer) << c.time << " " << c.value;
    // A web point goes through interval sums and not straight to a row. It must be refused before
    // it is added, because one NaN would turn the whole sum of its interval into NaN.
    EXPECT_EQ(DataPointCB(nan, "HTTP_200", 1.0, 1, "g"), -1);
    EXPECT_EQ(DataPointCB(Start + 8, "plain", 2.0, 1, "g"), 1);
    const std::string log = Log(*loader);
    Finish(*loader);
    // The two rows are the 1e149 point, which lies just under the limit, and the ordinary 2.0 sent
    // after all the refusals. The latter shows that a refused record does not stop those that
    // follow.
    EXPECT_EQ(Rows("DataPoint_meter"), 2);
    EXPECT_EQ(Count("SELECT Count(*) FROM [DataPoint_meter] WHERE [Value] IS NULL"), 0);
    EXPECT_EQ(test::CountOf(log, "is beyond 1e150 in magnitude."), 2) << log;
    size_t warnings = 0;
    for (size_t at = log.find("is not a finite number."); at != std::string::npos;
         at = log.find("is not a finite number.", at + 1))
        ++warnings;
    // Three times and three values from the table are not finite, and the web point adds one: 3 +
    // 3 + 1 = 7. The two points of magnitude 1e300 are finite and have their own message, counted
    // above.
    EXPECT_EQ(warnings, 7u) << log;
    EXPECT_NE(log.find("75002 Data Point : plain Vuser info:Host:h1, Group:g, Script:s, ID:1 End Time: NAN Value: 1."),
              std::string::npos)
        << log;
}

TEST_F(Loader7Jet, WebPointsSumPerIntervalAndShareTheHitsEvent) {
    auto loader = Loaded(SmallRun());
    // The interval length comes from the loader, and the sample times are written in terms of it,
    // so the test holds for any granularity of at least one second.
    const int32_t g = loader->FWebGranularities[0].Granularity;
    ASSERT_GE(g, 1);
    // The first HTTP_200 makes "Hits" and "HTTP_200"; inside the open interval nothing is written.
    EXPECT_EQ(DataPointCB(Start + 1, "HTTP_200", 2.0, 1, "g"), -1);
    // Hits is made before the first web point's own event, so its id is the lower one.
    const int32_t hits = EventIdOf("Web", "Hits"), http = EventIdOf("Web", "HTTP_200");
    EXPECT_GE(hits, 0);
    EXPECT_GT(http, hits);
    // With the interval open from second 1, this sample lies halfway through it. It is added to
    // the pending sum, 2 + 3 = 5, and the answer is -1 because no row was written.
    EXPECT_EQ(DataPointCB(Start + 1 + g * 0.5, "HTTP_200", 3.0, 1, "g"), -1);
    // A sample after the interval's end closes it: one row with the sum at the interval's start.
    EXPECT_EQ(DataPointCB(Start + 2 + g, "HTTP_200", 4.0, 1, "g"), 1);
    // "NON_HTTP" is the connections point: its row carries the Hits event.
    EXPECT_EQ(DataPointCB(Start + 3, "NON_HTTP", 1.0, 1, "g"), -1);
    // The connections point has its own interval, opened at second 3; the sample at 4 + g lies
    // past its end and closes it. The open HTTP_200 interval is not affected.
    EXPECT_EQ(DataPointCB(Start + 4 + g, "NON_HTTP", 1.0, 1, "g"), 1);
    Finish(*loader);  // the open intervals are written at the end

    EXPECT_EQ(Count("SELECT Count(*) FROM [WebEvent_meter] WHERE [Event ID] = " + std::to_string(http) +
                    " AND [End Time] = 1 AND [Value] = 5"), 1);
    // One row is the closed sum of 5, the other the pending 4 that Finish writes. The Hits event
    // likewise has one closed and one pending row, both from NON_HTTP.
    EXPECT_EQ(Count("SELECT Count(*) FROM [WebEvent_meter] WHERE [Event ID] = " + std::to_string(http)), 2);
    EXPECT_EQ(Count("SELECT Count(*) FROM [WebEvent_meter] WHERE [Event ID] = " + std::to_string(hits)), 2);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_map] WHERE [Event Name] IN ('mic_conn', 'NON_HTTP')"), 0);
    // Both ranges widened by the HTTP_200 sums.
    EXPECT_EQ(ranges_.Record(http).Name, "HTTP_200");
    EXPECT_EQ(ranges_.Record(http).Max, 5.0);
    EXPECT_EQ(ranges_.Record(hits).Name, "Hits");
    // The rows stored under Hits hold sums of 1, so a maximum of 5 can come from the HTTP_200 sum
    // alone. The range of Hits therefore follows the web points even where no Hits row is written.
    EXPECT_EQ(ranges_.Record(hits).Max, 5.0);
}

TEST_F(Loader7Jet, UserDefinedPointsByTableAndLinksThatLeadBack) {
    // DPFactTableCode picks the table, as the checks below show: 2 is DataPoint_meter, 0 is
    // Event_meter and 1 is WebEvent_meter. A and B name each other as replicate, so following the
    // links without remembering the visited points would not end.
    WriteUserDefinedPoints(
        "[UserDefinedDataPoints]\nNumOfDataPoints=3\n"
        "DataPointLabel_0=A\nMeasurementName_0=Point A\nMeasurementType_0=UD\nDPFactTableCode_0=2\n"
        "DataPointReplicate_0=B\n"
        "DataPointLabel_1=B\nMeasurementName_1=Point B\nMeasurementType_1=UD\nDPFactTableCode_1=0\n"
        "DataPointReplicate_1=A\n"
        "DataPointLabel_2=C*\nMeasurementType_2=UD\nDPFactTableCode_2=1\n");
    auto loader = Loaded(SmallRun());
    // A -> B -> A: each point once.
    EXPECT_EQ(DataPointCB(Start + 5, "A", 2.0, 1, "g"), 1);
    // The name matches the label C*, which has no MeasurementName, so the event keeps the name of
    // the point, C_one.
    EXPECT_EQ(DataPointCB(Start + 6, "C_one", 3.0, 2, "g"), 1);
    Finish(*loader);
    EXPECT_EQ(EventRows("DataPoint_meter", "UD", "Point A"), 1);
    EXPECT_EQ(EventRows("Event_meter", "UD", "Point B"), 1);
    // A name matched by a label pattern goes to its table, with Hits made for the web table.
    EXPECT_EQ(EventRows("WebEvent_meter", "UD", "C_one"), 1);
    EXPECT_GE(EventIdOf("Web", "Hits"), 0);
}

// ---- Network paths

TEST_F(Loader7Jet, NetworkPathHopsAndSkips) {
    auto loader = Loaded(SmallRun());
    // A kept path answers with the id of its network event. The hop calls below name no path, so
    // they belong to the path announced before them and depend on this call having been made.
    const int32_t id = TraceRouteCB("src", "1.1.1.1", "dst", "9.9.9.9", 0, 0, 0, 0, 0, Start + 10, 0, 80);
    EXPECT_EQ(id, EventIdOf("network", "1.1.1.1->9.9.9.9 (src->dst)   "));
    EXPECT_EQ(TraceRouteCB("src", "1.1.1.1", "dst", "9.9.9.9", 0, 0, 1, 0, 0, Start + 10, 0, 80), -1);  // skipped
    struct {
        const char* name;
        const char* ip;
        int32_t cumulative;
        int32_t skip;
        int32_t answer;
    } hops[] = {
        {"h1", "2.2.2.2", 10, 0, 1},   // segment from the source
        {"h2", "3.3.3.3", 4, 0, 1},    // below the previous hop: segment value 0
        {"hx", "4.4.4.4", 50, 1, -1},  // skipped: nothing
        {"h3", "5.5.5.5", 30, 0, 1},   // no segment after the skip
    };
    int index = 1;
    // The order of the calls matters: a segment starts at the previous hop and its value is the
    // difference of the cumulative values. For h1 that is 10 from the source; for h2 it is 4 - 10
    // = -6, stored as 0.
    for (const auto& h : hops)
        EXPECT_EQ(NetworkSegmentCB(h.name, h.ip, 0, h.cumulative, h.skip, 0, 0, 0, index++, Start + 10.0005, nullptr),
                  h.answer)
            << h.name;
    Finish(*loader);
    // One network row, a subpath for each of the three kept hops, and two segments: source to h1
    // and h1 to h2. The skipped hop leaves h3 without a neighbour, so no segment leads to it.
    EXPECT_EQ(Rows("Monitor_meter"), 1 + 3 + 2);
    EXPECT_EQ(EventRows("Monitor_meter", "segment", "1.1.1.1->2.2.2.2 (src->h1)   "), 1);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Monitor_meter] AS f INNER JOIN [Event_map] AS m ON f.[Event ID] = "
                    "m.[Event ID] WHERE m.[Event Name] = '2.2.2.2->3.3.3.3 (h1->h2)   ' AND f.[Value] = 0"), 1);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_map] WHERE [Event Name] LIKE '%4.4.4.4%'"), 0);
    // A subpath runs from the source of the path to the hop, so unlike a segment it does not need
    // the hop before it and survives the skip.
    EXPECT_EQ(EventRows("Monitor_meter", "subpath", "1.1.1.1->5.5.5.5 (src->h3)   "), 1);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_map] WHERE [Event Name] LIKE '%->5.5.5.5 (h%' AND "
                    "[Event Type] = 'segment'"), 0);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Monitor_meter] WHERE [End Time] = 10"), 6);  // cut to milliseconds
}

// A path or hop time that is no number or lies after the run is refused with a 75006 line; the
// scenario of SmallRun lasts 101 s.
TEST_F(Loader7Jet, NetworkTimesThatNoRunHoldsAreRefused) {
    auto loader = Loaded(SmallRun());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The run ends at Start + 101 and a record may lie at most a day, 86400 s, beyond that. The
    // fourth time is one second past this limit; the accepted call below lies exactly on it.
    for (const double end : {nan, inf, -inf, Start + 101 + 86401.0, 1e300})
        EXPECT_EQ(TraceRouteCB("src", "1.1.1.1", "dst", "9.9.9.9", 0, 0, 0, 0, 0, end, 0, 80), -1) << end;
    EXPECT_GE(TraceRouteCB("src", "1.1.1.1", "dst", "9.9.9.9", 0, 0, 0, 0, 0, Start + 101 + 86400.0, 0, 80), 0);
    for (const double end : {nan, -inf, inf, 2147483647.0})
        EXPECT_EQ(NetworkSegmentCB("h1", "2.2.2.2", 0, 10, 0, 0, 0, 0, 1, end, nullptr), -1) << end;
    // A good hop after four refused ones still finds its path and gives both its rows, so a
    // refused hop does not count as the skipped neighbour of the next.
    EXPECT_EQ(NetworkSegmentCB("h1", "2.2.2.2", 0, 10, 0, 0, 0, 0, 1, Start + 10, nullptr), 1);
    Finish(*loader);
    // The kept path and its hop's subpath and segment.
    EXPECT_EQ(Rows("Monitor_meter"), 3);
    const std::string log = Log(*loader);
    EXPECT_EQ(test::CountOf(log, "75006 TraceRoute IP: <"), 5 + 4) << log;
    EXPECT_EQ(test::CountOf(log, "not a finite number"), 2 + 3) << log;
}

// ---- Errors and SQL breakdown information

TEST_F(Loader7Jet, ErrorsAreCleanedKeptAndWrittenAtTheFileEnd) {
    auto loader = Loaded(SmallRun());
    struct {
        const char* message;
        int32_t id;
        const char* group;
        double offset;
        int32_t answer;
    } cases[] = {
        {"bad:\tthing", 0, "g", 3, 1},
        {"second", 7, "g", 4, 1},
        {"lost", 7, "nobody", 5, 1},  // unknown user: a 75007 line
        {"early", 7, "g", -3, -1},    // a 75008 line
        {nullptr, 7, "g", 6, 1},      // no text: nothing
    };
    // As with data points, the answer is not a row count: the unknown user's error and the one
    // without text answer 1 and store nothing, while the one before the scenario start answers -1.
    for (const auto& c : cases)
        EXPECT_EQ(ErrorCB(c.message, c.id, 42, Start + c.offset, 12, nullptr, 2, 1, c.group, 0, 0), c.answer)
            << (c.message ? c.message : "nil");
    // The answer is -1 even when the text is understood, so success is read from the loader's
    // fields: the file index 7 is kept under instance 42, and the Siebel session under 43. A null
    // text is tolerated.
    EXPECT_EQ(SqlBreakdownInfoCB("ora_bd file_ind=7,wasted_time_padding=3", 42), -1);
    EXPECT_EQ(SqlBreakdownInfoCB("SSQLBD:session", 43), -1);
    EXPECT_EQ(SqlBreakdownInfoCB(nullptr, 44), -1);
    EXPECT_TRUE(loader->FOracleBreakdownSeen);
    EXPECT_EQ(loader->FOracleFiles.GetText(42), "7");
    EXPECT_EQ(loader->FSiebelLogins.GetText(43), "session");
    // Accepted errors are held in memory until the end, so the table is still empty at this point.
    EXPECT_EQ(Rows("Error_meter"), 0);

    Finish(*loader);
    EXPECT_EQ(Rows("Error_meter"), 2);
    // The event is named by the message id: 7 becomes "Error 7", and the id 0 has no number to
    // show and becomes "Error (unidentified)".
    EXPECT_EQ(EventRows("Error_meter", "Error", "Error (unidentified)"), 1);
    EXPECT_EQ(EventRows("Error_meter", "Error", "Error 7"), 1);
    EXPECT_EQ(Count("SELECT Count(*) FROM [ErrorMessage] WHERE [Error Message] = 'bad thing'"), 1);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Error_meter] WHERE [Father ID] = -1 AND [Line Number] = 12"), 2);
    const std::string log = Log(*loader);
    EXPECT_NE(log.find("75007 Error : lost in transaction Instance ID: 42. Vuser not found."), std::string::npos);
    EXPECT_NE(log.find("75008 Error : <early>  Message ID: 7 VUser info:Host:h1, Group:g, Script:s, ID:1. End Time: "),
              std::string::npos)
        << log;
}

// A second result of the session lowers and raises the stored breakdown ranges.
TEST_F(Loader7Jet, BreakdownNotificationsMergeWithTheStoredRanges) {
    auto first = NewLoader();
    first->Load(SmallRun());
    TBreakdownValues v{};
    // Every component of the first result gets the value 2, so the stored ranges all run from 2 to
    // 2 before the second result arrives.
    v.fill(2.0);
    first->FBreakdownRanges.UpdateMinMax(v);
    Finish(*first);
    first.reset();
    auto second = NewLoader();
    second->Load(ControllerRun({Controller(1011, {Start}), Controller(1012, {Start + 9})}, "second"));
    // The second result has 1 for component 0, DNS Resolution, and 5 for the others. Merging
    // widens the stored range at one end each time: 1 to 2 for DNS Resolution, 2 to 5 for Client.
    v.fill(5.0);
    v[0] = 1.0;
    second->FBreakdownRanges.UpdateMinMax(v);
    Finish(*second);
    TDBNotificationRec rec;
    rec.PropertyName = "DNS Resolution";
    ASSERT_TRUE(second->LoaderMetadata->ReadNotification(rec));
    EXPECT_EQ(rec.FVal1, 1.0);
    EXPECT_EQ(rec.FVal2, 2.0);
    rec.PropertyName = "Client";
    ASSERT_TRUE(second->LoaderMetadata->ReadNotification(rec));
    EXPECT_EQ(rec.FVal1, 2.0);
    EXPECT_EQ(rec.FVal2, 5.0);
}

}  // namespace
}  // namespace sba

namespace sba {
namespace {

TEST_F(Loader7Jet, TimeFilterSkipsRecordsOutsideTheWindow) {
    // FilterEdge=1 switches the filter on, with the window from 10 to 20 s after the scenario
    // start. The keys must be spelled as here, FSartTime included.
    session_.WriteProductIni(
        "[General]\nEnableLog=1\n[Data Config]\nAutoLoadConfig=0\nUseAggregation=0\nFilterEdge=1\nFSartTime=10\n"
        "FEndTime=20\n");
    auto loader = Loaded(SmallRun());
    struct {
        double offset;
        int32_t rows;  // DataPoint_meter, Monitor_meter and Error_meter rows it gives
    } cases[] = {{5, 0}, {15, 1}, {25, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(DataPointCB(Start + c.offset, "plain", 1.0, 1, "g"), 1) << c.offset;
        const int32_t path = TraceRouteCB("s", "1.1.1.1", "d", "2.2.2.2", 0, 0, 0, 0, 0, Start + c.offset, 0, 5);
        // A filtered data point or error still answers 1, as if taken, but a filtered path answers
        // with a negative number because it has no event id to give.
        EXPECT_EQ(path >= 0, c.rows == 1) << c.offset;
        EXPECT_EQ(ErrorCB("e", 1, 9, Start + c.offset, 1, "a", 1, 1, "g", 0, 0), 1) << c.offset;
    }
    Finish(*loader);
    EXPECT_EQ(Rows("DataPoint_meter"), 1);
    EXPECT_EQ(Rows("Monitor_meter"), 1);
    EXPECT_EQ(Rows("Error_meter"), 1);
    // The stored time counts from the scenario start and not from the start of the window, so the
    // kept point is at 15 and not at 5.
    EXPECT_EQ(Count("SELECT Count(*) FROM [DataPoint_meter] WHERE [End Time] = 15"), 1);
}

TEST_F(Loader7Jet, AggregatedLoadHandsItsRowsToTheAggregator) {
    session_.WriteProductIni(
        "[General]\nEnableLog=1\n[Data Config]\nAutoLoadConfig=0\nUseAggregation=1\nAggSecGran=5\nDataPointAgg=1\n"
        "WebAgg=1\n");
    auto loader = Loaded(SmallRun());
    ASSERT_TRUE(loader->AggregatesDuringImport());
    // Web samples are not summed per interval: each goes to the aggregator at once.
    for (double t : {11.0, 12.0, 13.5}) {
        EXPECT_EQ(DataPointCB(Start + t, "plain", t, 1, "g"), 1);
        EXPECT_EQ(DataPointCB(Start + t, "HTTP_200", 2.0, 2, "g"), 1);
    }
    Finish(*loader);
    EXPECT_EQ(Rows("DataPoint_meter"), 1);
    // One row stands for the three points: Acount holds how many there were, Amaximum and Aminimum
    // their extremes.
    EXPECT_EQ(Count("SELECT Count(*) FROM [DataPoint_meter] WHERE [Acount] = 3 AND [Amaximum] = 13.5 AND "
                    "[Aminimum] = 11"), 1);
    EXPECT_EQ(Count("SELECT Sum([Acount]) FROM [WebEvent_meter]"), 3);
    EXPECT_EQ(Count("SELECT Count(*) FROM [VuserId] WHERE [Vuser Name] = 'Aggregated Data'"), 1);
}

// The remote transfer: the text files copied into the server's folder, then imported there.
TEST_P(Loader7Test, RemoteTransferGivesTheRowsOfTheManifest) {
    if (Kind() != 2) GTEST_SKIP() << "a server kind only";
    test::ScopedEnv home("SBA_HOME", test::BinaryDir() + "/bin");
    InstallDbLoader7();
    const auto local = TSba_LoaderMgr::IsRemoteServer;
    TSba_LoaderMgr::IsRemoteServer = [](const TSba_DatabaseDataModule&) { return true; };
    const std::string sbr = GenerateRun(CurrentRun);
    {
        // The manager lives in its own block, so it and its loader are gone before the rows are
        // counted.
        TSba_LoaderMgr mgr(false);
        ASSERT_TRUE(mgr.CreateLoader(7, &session_.Db(), dirs_.get()));
        // The loader comes from the manager and not from the fixture's helpers, so the range
        // holder is set here, before Load runs.
        mgr.Loader()->SetRangeHolder(&ranges_);
        mgr.Load(sbr);
        EXPECT_EQ(mgr.Loader()->Status(), 0);
    }
    TSba_LoaderMgr::IsRemoteServer = local;
    for (const char* table : {"VuserEvent_meter", "Event_meter", "WebEvent_meter", "DataPoint_meter", "Monitor_meter",
                              "Error_meter"})
        EXPECT_EQ(Rows(table), manifest_.Count("Tables", table)) << table;
}

}  // namespace
}  // namespace sba

namespace sba {
namespace {

// Through the import thread: the missing controller file fails the import with its message.
TEST_F(Loader7Jet, MissingControllerFileFailsTheImport) {
    test::ScopedEnv home("SBA_HOME", test::BinaryDir() + "/bin");
    InstallDbLoader7();
    HideMessages = true;
    const std::string sbr = GenerateRun({"generation=7", "outputs=result", "start=1700000000"}, "missing");
    TSbaDataBuilder builder;
    DataCollectionCfgRec dataConfig;
    dataConfig.CollectionMode = 2;
    dataConfig.FixedWebGranularity = true;
    builder.SetDataConfig(dataConfig);
    const std::string work = session_.Dir().file("work");
    builder.SetPaths(work + "/", work + "/DirsDef.def");
    builder.DBConfig.DBType = 0;
    builder.DBConfig.DBPath = session_.Dir().file("run.mdb");
    // Build does not pass the loader's exception on to the caller. The failure is read from
    // LoadInfo afterwards, where Status is 2.
    builder.Build(sbr, false);
    EXPECT_EQ(builder.LoadInfo.Status, 2);
    // ErrorText holds the path of a text file and not the message itself, so it must be filled
    // before the file is read below.
    ASSERT_FALSE(builder.LoadInfo.ErrorText.empty());
    EXPECT_NE(ReadFile(builder.LoadInfo.ErrorText)
                  .find("Corrupted result directory: " + session_.Dir().file("missing") + "."),
              std::string::npos);
}

}  // namespace
}  // namespace sba
