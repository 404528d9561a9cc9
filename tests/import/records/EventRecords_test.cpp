// Event records read through TSba_LogFile from token files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>

#include "IniFiles.h"
#include "SbaEvents.h"
#include "SbaLogFile.h"
#include "TestSupport.h"
#include "TokenFiles.h"
#include "GenRun.h"
#include "GenTokenFile.h"

using namespace sba;
using sba::test::Record;

namespace {

// CutToMilliseconds drops what lies below a millisecond, so 12.3456789 gives 12.345 and not
// 12.346. A small tolerance keeps a value that lies just under a whole millisecond through
// rounding from losing that millisecond.
TEST(EventTimes, AreCutToWholeMilliseconds) {
    struct Case {
        double seconds, expected;
    };
    // Negative times are cut toward zero, with the same tolerance; a relative time from an
    // absolute one of whole milliseconds keeps them.
    constexpr double At = 1700000000.0;
    const Case cases[] = {{12.3456789, 12.345}, {12.0 + 345 / 1000.0, 12.345}, {0.0, 0.0},   {0.001, 0.001},
                          {599.999, 599.999},   {7.0009, 7.0},                  {-0.0004, 0.0}, {-1.0005, -1.0},
                          {(At + 0.001) - At, 0.001}, {(At + 1.001) - At, 1.001}, {(At + 37.123) - At, 37.123},
                          {(At - 1.001) - At, -1.001}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(CutToMilliseconds(c.seconds), c.expected) << c.seconds;
}

// One log object serves all the files of a test. Opening another file starts the reading afresh,
// including the count of refused texts.
class EventRecords : public ::testing::Test {
protected:
    test::TempDir dir;
    TSba_LogFile log;

    // Writes the records to a file and opens it; a second call overwrites the same file. With
    // complete false the end-of-file token is left out. The ASSERT leaves only this helper, so the
    // test goes on after a failure here.
    void Open(const std::vector<Record>& records, bool complete = true) {
        const std::string path = dir.file("records.eve");
        test::WriteRecords(path, records, complete);
        log.Open(path);
        ASSERT_FALSE(log.Eof());
    }
};

// After the name come start (100 s, 250 ms), end (103 s, 500 ms), the wasted time and another time
// in ms. The last token is the status, where 0 is read as 1 in slot 3. Other tests change this
// record by index: 4 is the name and 9 the wasted time.
const Record Transaction = {27, 1, 0, 0, "login", 100, 250, 103, 500, 150, 2000, 0, 0, 0};

}  // namespace

// The records are read back in the order written. After a first token of 28 the second token picks
// the kind, such as 4 for a Vuser load or 11 for the scenario start, and neither of them takes up
// a slot.
TEST_F(EventRecords, EachKindFillsItsSlots) {
    Open({
        {28, 4, "g1", 7, 1000, 0, "script1", "hostA"},
        Transaction,
        {27, "grp", 1, "named", 10, 0, 12, 500, 100, 0, 0, 0, 5},  // a text first: every token one earlier
        {40, "dp", 1234, 2.5},
        {40, 0, 0, "dp6", 7.5, 100, 250},
        {40, "dp3", 20, 3, 0, 0, 0},  // six tokens whose token 2 is a number: the three-token form
        {28, 7, "meet", 5, 1010, 0, 4, 9, "none"},
        {28, 7, "meet", 5, 1010, 0, 4, 9, 30},
        {28, 11, 1000},
        {28, 12, 2000},
        {28, 13, 1005, "hostW"},
        {28, 14, 1995, "hostW"},
        {28, 0, "g1", 7, 1001, 0},
        {28, 2, "g1", 7, 1002, 0},
        {28, 3, "g1", 7, 1003, 0},
    });
    TSba_Event* e = log.ReadEvent(ekAny);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Kind(), ekVuserLoad);
    EXPECT_EQ(e->GetString(0), "g1");
    EXPECT_EQ(e->GetInteger(1), 7);
    EXPECT_EQ(e->GetInteger(2), 1000);
    // The token 0 between the time and the script has no slot, so the script follows directly as
    // slot 3.
    EXPECT_EQ(e->GetString(3), "script1");
    EXPECT_EQ(e->GetString(4), "hostA");

    e = log.ReadEvent(ekAny);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Kind(), ekTransaction);
    EXPECT_EQ(e->GetString(0), "login");
    // The end time is seconds and milliseconds joined: 103 + 500 / 1000. The last two slots are
    // milliseconds turned into seconds, 150 and 2000.
    EXPECT_DOUBLE_EQ(e->GetDouble(1), 103.5);
    EXPECT_DOUBLE_EQ(e->GetDouble(2), 3.1);  // (3 s x 1000 + 250 ms - 150 ms wasted) / 1000
    EXPECT_EQ(e->GetInteger(3), 1);
    EXPECT_DOUBLE_EQ(e->GetDouble(4), 0.15);
    EXPECT_DOUBLE_EQ(e->GetDouble(5), 2.0);
    EXPECT_TRUE(e->Complete());

    e = log.ReadEvent(ekAny);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetString(0), "named");
    EXPECT_DOUBLE_EQ(e->GetDouble(1), 12.5);
    // From 10 s to 12 s 500 ms are 2500 ms, less 100 ms wasted.
    EXPECT_DOUBLE_EQ(e->GetDouble(2), 2.4);
    EXPECT_EQ(e->GetInteger(3), 0);  // status token non-zero

    const struct {
        std::string name;
        double time, value;
    } points[] = {{"dp", 1234, 2.5}, {"dp6", 100.25, 7.5}, {"dp3", 20, 3}};
    // The short form is name, time, value. In the six-token form the third token after the code is
    // the name, then come value, seconds and milliseconds, so dp6 is at 100 + 250 / 1000. A number
    // in that third place means the short form, and the rest is ignored.
    for (const auto& p : points) {
        e = log.ReadEvent(ekAny);
        ASSERT_NE(e, nullptr) << p.name;
        EXPECT_EQ(e->Kind(), ekDataPoint);
        EXPECT_EQ(e->GetString(0), p.name);
        EXPECT_DOUBLE_EQ(e->GetDouble(1), p.time);
        EXPECT_DOUBLE_EQ(e->GetDouble(2), p.value);
    }

    // A timeout token that is a text, here "none", is stored as -1; a number is kept as it is.
    for (int timeout : {-1, 30}) {
        e = log.ReadEvent(ekAny);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Kind(), ekRendezvousRelease);
        EXPECT_EQ(e->GetString(0), "meet");
        EXPECT_EQ(e->GetInteger(1), 5);
        EXPECT_EQ(e->GetInteger(2), 1010);
        EXPECT_EQ(e->GetInteger(3), 4);
        EXPECT_EQ(e->GetInteger(4), 9);
        EXPECT_EQ(e->GetInteger(5), timeout);
    }

    const struct {
        TEventKind kind;
        int32_t time;
        std::string text;
    } simple[] = {{ekScenarioStart, 1000, ""},      {ekScenarioEnd, 2000, ""},   {ekWANEmulationStart, 1005, "hostW"},
                  {ekWANEmulationEnd, 1995, "hostW"}, {ekVuserReady, 1001, "g1"}, {ekVuserRun, 1002, "g1"},
                  {ekVuserPause, 1003, "g1"}};
    for (const auto& s : simple) {
        e = log.ReadEvent(ekAny);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Kind(), s.kind);
        // The slot order depends on the kind: scenario events hold just the time, WAN events the
        // time and then the host, Vuser events the group, the number and then the time.
        if (s.kind == ekScenarioStart || s.kind == ekScenarioEnd) {
            EXPECT_EQ(e->GetInteger(0), s.time);
        } else if (s.kind == ekWANEmulationStart || s.kind == ekWANEmulationEnd) {
            EXPECT_EQ(e->GetInteger(0), s.time);
            EXPECT_EQ(e->GetString(1), s.text);
        } else {
            EXPECT_EQ(e->GetString(0), s.text);
            EXPECT_EQ(e->GetInteger(1), 7);
            EXPECT_EQ(e->GetInteger(2), s.time);
        }
    }
    // Eof turns true only when a call runs into the end, so one more call that gives nil follows
    // the last event.
    EXPECT_EQ(log.ReadEvent(ekAny), nullptr);
    EXPECT_TRUE(log.Eof());
}

TEST_F(EventRecords, ShortUnknownAndStrayRecordsGiveNilAndReadingGoesOn) {
    // One token too few: the shortest transaction read in the test above has 12 tokens after its
    // code.
    Record elevenTokens(Transaction.begin(), Transaction.begin() + 12);  // code + 11 tokens
    Record wasted = Transaction;
    wasted[9] = 5000;  // wasted time beyond the elapsed 3.25 s
    Record longRecord = Transaction;
    for (int i = 0; i < 45; ++i) longRecord.push_back(i);  // more tokens than a record line holds
    Open({
        {28, 99, "junk", 1, 2.5},
        {28, 11, 1000},
        elevenTokens,
        Transaction,
        wasted,
        {40, "dp", 1, 2, 3},
        {2.5, 28, 12, 2000},
        {"text", 28, 12, 2000},
        longRecord,
        {28, 1, "g", 1, 5, 0, 0},
        {28, 1, "g", 1, 5, 0, 1},
        {28, 1, "g", 1, 5, 0, 2},
        {28, 1, "g", 1, 5, 0, 3},
    });
    EXPECT_EQ(log.ReadEvent(ekAny), nullptr);  // code 1099: its record is skipped
    TSba_Event* e = log.ReadEvent(ekAny);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Kind(), ekScenarioStart);

    EXPECT_EQ(log.ReadEvent(ekAny), nullptr);
    // The event object of a kind can be reached even when ReadEvent gave nil, and tells that its
    // last record was short. The next full transaction makes it complete again.
    EXPECT_FALSE(log.EventOfKind(ekTransaction)->Complete());
    e = log.ReadEvent(ekAny);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->Complete());
    e = log.ReadEvent(ekAny);
    ASSERT_NE(e, nullptr);
    // 3.25 s less 5 s would be -1.75 s; the duration stops at 0.
    EXPECT_EQ(e->GetDouble(2), 0.0);

    // Four tokens fit neither the three-token nor the six-token form.
    EXPECT_EQ(log.ReadEvent(ekAny), nullptr);  // a data point of four tokens
    EXPECT_FALSE(log.EventOfKind(ekDataPoint)->Complete());

    // A first token that is no integer gives nil; the next call starts at the following token.
    for (int stray = 0; stray < 2; ++stray) {
        EXPECT_EQ(log.ReadEvent(ekAny), nullptr);
        // Only the stray token was used up, so the 28, 12, 2000 behind it is read as a whole
        // scenario end.
        e = log.ReadEvent(ekAny);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Kind(), ekScenarioEnd);
        EXPECT_EQ(e->GetInteger(0), 2000);
    }

    EXPECT_EQ(log.ReadEvent(ekAny), nullptr);  // 59 tokens: short
    // The overlong record is passed over to its end: the next call starts cleanly at the first
    // Vuser end.
    EXPECT_FALSE(log.Eof());

    // The file holds 0, 1, 2, 3 in this order; the reader swaps 1 and 3 and leaves the others.
    for (int32_t status : {0, 3, 2, 1}) {
        e = log.ReadEvent(ekAny);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Kind(), ekVuserEnd);
        EXPECT_EQ(e->GetInteger(3), status);
    }
    EXPECT_EQ(log.ReadEvent(ekAny), nullptr);
    EXPECT_TRUE(log.Eof());
}

TEST_F(EventRecords, ARecordWithANulInATextIsRefusedAndCounted) {
    Record nulName = Transaction;
    // The length is given because a plain literal would end at the NUL and yield "log".
    nulName[4] = std::string("log\0in", 6);
    Open({
        {28, 4, "g1", 7, 1000, 0, "script1", std::string("host\0A", 6)},
        Transaction,
        nulName,
        {40, std::string("\0", 1), 1234, 2.5},
        {28, 4, "g1", 7, 1000, 0, "script1", "hostA"},
    });
    // The NUL is in the last text of this record, so a bad text anywhere refuses the whole record,
    // and the next call finds the following one in step.
    EXPECT_EQ(log.ReadEvent(ekAny), nullptr);
    TSba_Event* e = log.ReadEvent(ekAny);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetString(0), "login");
    EXPECT_EQ(log.ReadEvent(ekAny), nullptr);
    EXPECT_EQ(log.ReadEvent(ekAny), nullptr);
    e = log.ReadEvent(ekAny);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetString(4), "hostA");
    EXPECT_EQ(log.ReadEvent(ekAny), nullptr);
    EXPECT_TRUE(log.Eof());
    EXPECT_EQ(log.NulTexts().Count, 3);
    // First holds the numbers of the refused records, counted from 1 with the good records
    // included.
    EXPECT_EQ(log.NulTexts().First, (std::vector<int64_t>{1, 3, 4}));
    // Each file counts its own.
    Open({Transaction});
    EXPECT_EQ(log.NulTexts().Count, 0);
}

TEST_F(EventRecords, SummaryDataIsReadWithoutACode) {
    Open({{5, 100, 2.5, 1.0}, {6, 101, 3.5}, {7, 102, 1.0, 2.0, 0.5, 9.0, 4.0}, {1, 2}});
    struct Expected {
        int32_t id;
        double slots[6];
    };
    // A short record has its slots filled in: without tokens for them, slots 4 and 5 repeat the
    // value of slot 2, and slots 3 and 6 are 0. So 6, 101, 3.5 gives 3.5 three times.
    const Expected rows[] = {{5, {100, 2.5, 1.0, 2.5, 2.5, 0}}, {6, {101, 3.5, 0, 3.5, 3.5, 0}},
                             {7, {102, 1.0, 2.0, 0.5, 9.0, 4.0}}};
    for (const Expected& r : rows) {
        TSba_Event* e = log.ReadEvent(ekSummaryData);
        ASSERT_NE(e, nullptr) << r.id;
        EXPECT_EQ(e->GetInteger(0), r.id);
        for (int s = 1; s <= 6; ++s) EXPECT_DOUBLE_EQ(e->GetDouble(s), r.slots[s - 1]) << r.id << " slot " << s;
    }
    // Slot 6 of the shorter record after a full one holds 0, not the earlier value (checked above
    // for the order 7 tokens, then 2: the two-token record is short).
    EXPECT_EQ(log.ReadEvent(ekSummaryData), nullptr);
    // Nil alone does not mean the end: the short record gives nil with the file still open, and
    // only the next call reaches the end.
    EXPECT_FALSE(log.Eof());
    EXPECT_EQ(log.ReadEvent(ekSummaryData), nullptr);
    EXPECT_TRUE(log.Eof());
}

TEST_F(EventRecords, ACutFileOrAFailedOpenEndsTheReading) {
    // No end-of-file token: the failed call after the last record ends the file.
    Open({{28, 11, 1000}, {28, 12, 2000}}, /*complete=*/false);
    ASSERT_NE(log.ReadEvent(ekAny), nullptr);
    ASSERT_NE(log.ReadEvent(ekAny), nullptr);
    // Both records are whole, and nothing has tried to read past them yet, so the end is not known
    // at this point.
    EXPECT_FALSE(log.Eof());
    EXPECT_EQ(log.ReadEvent(ekAny), nullptr);
    EXPECT_TRUE(log.Eof());

    // Cut inside a record: the failed token call ends the file.
    const std::string path = dir.file("cut.eve");
    test::WriteRecords(path, {Transaction, Transaction});
    std::string bytes = test::ReadWholeFile(path);
    // Seven bytes off the end damage the second record and leave the first whole, so one event
    // must still come out.
    std::filesystem::resize_file(path, bytes.size() - 7);
    log.Open(path);
    ASSERT_NE(log.ReadEvent(ekAny), nullptr);
    EXPECT_EQ(log.ReadEvent(ekAny), nullptr);
    EXPECT_TRUE(log.Eof());

    log.Open(dir.file("missing.eve"));
    EXPECT_TRUE(log.Eof());
    EXPECT_EQ(log.ReadEvent(ekAny), nullptr);
}

// Each slot has a fixed type, and a getter of another type raises instead of converting: slot 1 of
// a Vuser load is an integer and can be read neither as a double nor as a string.
TEST_F(EventRecords, GettersOfTheWrongTypeRaise) {
    Open({{28, 4, "g1", 7, 1000, 0, "s", "h"}});
    TSba_Event* e = log.ReadEvent(ekAny);
    ASSERT_NE(e, nullptr);
    const struct {
        std::function<void()> get;
        std::string message;
    } cases[] = {
        {[&] { e->GetInteger(0); }, "The Field type must be integer"},
        {[&] { e->GetDouble(1); }, "The Field type must be double"},
        {[&] { e->GetString(1); }, "The Field type must be string"},
    };
    for (const auto& c : cases) {
        try {
            c.get();
            ADD_FAILURE() << c.message;
        } catch (const Exception& ex) {
            EXPECT_EQ(ex.Message(), c.message);
        }
    }
    EXPECT_THROW(e->GetString(5), Exception);  // beyond the kind's slots
    e->SetDouble(1, 4.5);                      // SetDouble ignores the slot's type
}

TEST_F(EventRecords, AMissingLibraryOrEntryPointRaises) {
    const std::string empty = dir.file("nolib");
    std::filesystem::create_directories(empty);
    const std::string path = empty + "/" + EveScanLibraryName;
    try {
        // The constructor loads the library from the given folder, so the error comes here and not
        // at the first Open.
        TSba_LogFile missing(empty);
        ADD_FAILURE();
    } catch (const Exception& ex) {
        EXPECT_EQ(ex.Message().rfind("Loading - " + path + " failed: ", 0), 0u) << ex.Message();
        // The message has to go on after the prefix with some reason for the failure.
        EXPECT_GT(ex.Message().size(), ("Loading - " + path + " failed: ").size());
    }
    // Another library under the reader's name has neither entry point.
    std::filesystem::copy_file(test::BinaryDir() + "/bin/libqnvdata.so", path);
    for (int k = 0; k < 2; ++k) {
        try {
            // The analyzer is tried alone and through TSba_LogFile; the same message must come
            // from both.
            if (k == 0) TSba_LexAnalyzer lex(empty);
            else TSba_LogFile other(empty);
            ADD_FAILURE();
        } catch (const Exception& ex) {
            EXPECT_EQ(ex.Message(), "TSba_LexAnalyzer - Cann't load proc address for evescan.dll");
        }
    }
}

TEST_F(EventRecords, AGeneratedControllerFileGivesTheManifestsCounts) {
    const gen::TGenKnobs knobs = gen::KnobsFromArgs({"seed=9", "groups=3", "vusers=7", "rendezvous=3", "wan=1"});
    gen::GenerateRun(knobs, dir.file("run"));
    TMemIniFile manifest(gen::ManifestPath(dir.file("run")));
    // The names stand in the order of TEventKind, because the event's kind is the index into both
    // arrays. A new kind needs its name at the matching place.
    const char* names[EventKindCount] = {"Transaction", "DataPoint", "VuserLoad", "VuserReady", "VuserRun",
                                         "VuserPause", "VuserEnd", "ScenarioStart", "ScenarioEnd",
                                         "RendezvousRelease", "SummaryData", "WANEmulationStart", "WANEmulationEnd"};
    int counts[EventKindCount] = {};
    log.Open(dir.file("run/_t_rep.eve"));
    ASSERT_FALSE(log.Eof());
    // ekAny stands for "no event yet", so only the first event read is stored.
    TEventKind first = ekAny;
    int nils = 0;
    while (!log.Eof()) {
        if (TSba_Event* e = log.ReadEvent(ekAny)) {
            if (first == ekAny) first = e->Kind();
            ++counts[e->Kind()];
        } else {
            ++nils;
        }
    }
    EXPECT_EQ(first, ekScenarioStart);
    EXPECT_EQ(nils, 1);  // the end of the file
    for (int k = 0; k < EventKindCount; ++k)
        EXPECT_EQ(counts[k], manifest.ReadInteger("ControllerEvents", names[k], 0)) << names[k];
    // Three groups of seven Vusers, each loaded once. The fixed number also guards against a
    // reader and a manifest that both say 0.
    EXPECT_EQ(counts[ekVuserLoad], 21);
}

TEST_F(EventRecords, CutAndCorruptedControllerFilesEndWithoutACrash) {
    gen::GenerateRun(gen::KnobsFromArgs({"seed=4", "rendezvous=2", "wan=1"}), dir.file("run"));
    const std::string whole = test::ReadWholeFile(dir.file("run/_t_rep.eve"));
    const std::string path = dir.file("damaged.eve");
    // Writes the bytes, reads until Eof and returns the number of events. The inner block closes
    // the stream, so all the bytes are in the file before it is opened for reading.
    auto readToEnd = [&](const std::string& bytes) {
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        log.Open(path);
        int events = 0;
        for (size_t calls = 0; !log.Eof(); ++calls) {
            // Reading on has to use up at least one byte per call, so more calls than bytes mean
            // the reader is stuck. The test then fails instead of hanging.
            if (calls > bytes.size()) {
                ADD_FAILURE() << "reading did not end";
                break;
            }
            if (log.ReadEvent(ekAny)) ++events;
        }
        return events;
    };
    const int all = readToEnd(whole);
    int previous = 0;
    // Cuts the file at every byte of its last 400, which covers cuts within tokens as well as
    // between records. A file of 400 bytes or less starts at 8 bytes.
    for (size_t size = whole.size() > 400 ? whole.size() - 400 : 8; size < whole.size(); ++size) {
        const int events = readToEnd(whole.substr(0, size));
        EXPECT_LE(events, all);
        EXPECT_GE(events, previous);  // a longer prefix never gives fewer events
        previous = events;
    }
    // The fixed seed gives the same damage in each run, so a failing round can be repeated.
    std::mt19937 rng(5);
    for (int round = 0; round < 300; ++round) {
        std::string bytes = whole;
        // Flips one bit at two random places. The first 8 bytes are never touched, as the offset
        // runs from 8 to the last byte.
        for (int f = 0; f < 2; ++f) bytes[8 + rng() % (bytes.size() - 8)] ^= static_cast<char>(1u << (rng() % 8));
        // The number of events is not checked, since damage may add or remove some; what counts is
        // that the reading ends.
        readToEnd(bytes);
    }
}

TEST_F(EventRecords, AGeneratedTokenFileReadsAsItsRecordCounts) {
    const std::string path = dir.file("tokens.eve");
    const gen::TGenTokenFileCounts counts = gen::WriteTokenFile(path, 20000, 3);
    EXPECT_GE(counts.tokens, 20000u);
    EXPECT_LT(counts.tokens, 20000u + 20);  // whole records: at most one record more
    std::map<std::string, uint64_t> got;
    const std::map<TEventKind, std::string> names = {
        {ekTransaction, "Transaction"}, {ekDataPoint, "DataPoint"}, {ekVuserRun, "VuserRun"}};
    log.Open(path);
    // at() throws for a kind other than the three listed, so an unexpected event fails the test.
    // The calls that give nil, such as the one at the end, are not counted.
    while (!log.Eof())
        if (TSba_Event* e = log.ReadEvent(ekAny)) ++got[names.at(e->Kind())];
    // Comparing the maps checks the kinds as well as their counts, and the next line makes sure
    // that all three kinds were written.
    EXPECT_EQ(got, counts.records);
    EXPECT_EQ(counts.records.size(), 3u);
}
