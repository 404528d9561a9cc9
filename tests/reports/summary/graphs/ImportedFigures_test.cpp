// One run of each generation imported complete, aggregated (5 s, and the granularity the import picks
// by itself) and summary-only: every shipped single graph with data and every field of the shipped
// summary give over the aggregated rows the figures of the complete rows (counts, sums, minima and
// maxima exactly, floating sums and averages within 1e-9 relative). A time bucket holds the same
// samples where the graph's granularity is a whole multiple of the aggregation's; otherwise a sample
// moves by one aggregation bucket at most. The summary-only session gives the figures of the run's
// own summary data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "Apartment.h"
#include "Clock.h"
#include "DbTypes.h"
#include "FileSystem.h"
#include "GenRun.h"
#include "IniFiles.h"
#include "PgTestServer.h"
#include "Registry.h"
#include "SbaChartDataInit.h"
#include "SbaData.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDbLoader7.h"
#include "SbaDriverDataModule.h"
#include "SbaExtDependData.h"
#include "SbaFilteredDuration.h"
#include "SbaGranularity.h"
#include "SbaGraphSQLField.h"
#include "SbaMultiGraphSpanField.h"
#include "SbaResultMgr.h"
#include "SbaSettings.h"
#include "SbaSingleChartData.h"
#include "SbaSummaryData.h"
#include "StringList.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "TextUtils.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

enum TMode { kComplete, kFiveSeconds, kAutomatic, kSummaryOnly };
const char* const kModeNames[] = {"complete", "aggregated 5 s", "aggregated automatically", "summary-only"};

// The product settings of each way of importing. The 5 s road aggregates every kind of row.
const char* const kProductIni[] = {
    "[Data Config]\nAutoLoadConfig=0\nUseAggregation=0\n",
    "[Data Config]\nAutoLoadConfig=0\nUseAggregation=1\nAggSecGran=5\nMonAgg=1\nErrAgg=1\n",
    "",
    "[Data Config]\nAutoLoadConfig=0\nUseAggregation=0\n",
};

std::vector<std::string> RunKnobs(int generation) {
    std::vector<std::string> knobs = {"generation=" + IntToStr(generation), "seed=5", "groups=2", "vusers=10",
                                      "hosts=2", "duration=3600", "transactions=2", "iterations=150",
                                      "start=1700000000"};
    const std::vector<std::string> more =
        generation == 7 ? std::vector<std::string>{"eve_datapoints=400", "eve_transactions=1500", "eve_web=600",
                                                   "eve_errors=200", "monitors=4"}
                        : std::vector<std::string>{"vuser_web=600", "vuser_datapoints=100", "monitor_samples=300"};
    knobs.insert(knobs.end(), more.begin(), more.end());
    return knobs;
}

// The run's summary data claims enough transactions that the import picks an aggregation granularity
// of its own ("StartAgg" of the general settings sets it to 2 s for a run of an hour).
void ClaimManyTransactions(const std::string& run) {
    const std::string file = run + "/sum_data/sum_dat.ini";
    TMemIniFile ini(file);
    TStringList sections;
    ini.ReadSections(sections);
    for (const std::string& s : sections)
        if (ini.ReadString(s, "GraphType", "") == "es_tr_total_trpass")
            ini.WriteString(s, "Measurement_0", "Total Transactions per second,0#100#360000");
    ini.UpdateFile();
}

// The sessions of the two generations, imported once for all the tests of the program.
class TImportedRuns {
public:
    TImportedRuns()
        : registry_("SBA_REGISTRY_FILE", dir_.file("registry.ini")), windows_("SBA_WINDOWS_DIR", dir_.file("win")),
          temp_("TMPDIR", dir_.file("tmp")) {
        SetMainThread();
        ChartDataInitialize();
        InstallDbLoader7();
        HideMessages = true;
        for (const char* d : {"data", "win", "tmp"}) fs::create_directories(dir_.file(d));
        test::CopyDataFolder(dir_.file("data"));
        dir_.write("data/GeneralSettings.txt",
                   "[General]\nStartAgg=1000\n[DataBase]\nSqlSrvDefDb=" + test::PgDefaultDatabase() + "\n");
        TRegistry reg(HKEY_LOCAL_MACHINE);
        reg.OpenKey(SbaRegKey, true);
        reg.WriteString("DataPath", dir_.file("data") + "/");
        GetGeneralSettingsIni(true);
        GetChartGroupsIni(true);
        ListDelimiter = ',';
    }
    ~TImportedRuns() {
        sessions_.clear();
        HideMessages = false;
        GetGeneralSettingsIni(true);
        GetChartGroupsIni(true);
        ChartDataFinalize();
    }

    // The session of the generation's run imported the given way; nil when the import failed.
    TSba_ResultMgr* Session(int generation, TMode mode) {
        auto& slot = sessions_[{generation, mode}];
        if (slot) return slot.get();
        const std::string run = dir_.file("run" + IntToStr(generation) + (mode == kAutomatic ? "auto" : ""));
        if (!fs::exists(run)) {
            gen::GenerateRun(gen::KnobsFromArgs(RunKnobs(generation)), run);
            if (mode == kAutomatic) ClaimManyTransactions(run);
            // The run's user-defined data point is defined in the data directory.
            if (fs::exists(run + "/" + gen::UserDefinedPointsFile))
                fs::copy_file(run + "/" + gen::UserDefinedPointsFile, DataDir() + gen::UserDefinedPointsFile,
                              fs::copy_options::overwrite_existing);
        }
        const std::string name = "s" + IntToStr(generation) + "_" + IntToStr(mode);
        dir_.write("win/RORudozaro80.ini", kProductIni[mode]);
        auto mgr = std::make_unique<TSba_ResultMgr>();
        mgr->IsSummaryData = mode == kSummaryOnly;
        mgr->DataConfig.CollectionMode = mode == kSummaryOnly ? 1 : 2;
        mgr->DataConfig.FEndTime = 84600;
        mgr->DBConfig.DBType = 0;
        mgr->SessionFile = mgr->WorkingPath = dir_.file(name + "/" + name + ".sba");
        fs::create_directories(dir_.file(name));
        test::ScopedEnv home("SBA_HOME", test::BinaryDir() + "/bin");
        TScaledClock fast(20);
        TScopedClock clock(fast);
        if (!mgr->AddResult(run + "/" + gen::ResultFileName(run))) {
            ADD_FAILURE() << kModeNames[mode] << ": " << mgr->LastImportError << mgr->LastDatabaseError;
            return nullptr;
        }
        slot = std::move(mgr);
        return slot.get();
    }
    std::string DataDir() const { return dir_.file("data") + "/"; }
    std::string Run(int generation) const { return dir_.file("run" + IntToStr(generation)); }

private:
    test::TempDir dir_;
    test::ScopedEnv registry_, windows_, temp_;
    std::map<std::pair<int, TMode>, std::unique_ptr<TSba_ResultMgr>> sessions_;
};

std::unique_ptr<TImportedRuns> runs;

// The aggregation slot's width in seconds: the session records the one the import picked by itself.
double AggregationWidth(const TSba_ResultMgr& s, TMode mode) { return mode == kFiveSeconds ? 5 : s.DataConfig.AggSecGran; }

double Scalar(TSba_ResultMgr& s, const std::string& sql) {
    return s.GetDatabase()->Connection().ExecuteQuery(sql)->Fields(0).AsFloat();
}

bool Near(double a, double b) { return a == b || std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b)); }

// A graph table by row key: the texts of the columns that are no figures; its figures by column;
// and for a rate graph what its first column counted in each time bucket, by the key's other columns.
struct TGraphRows {
    int32_t Code = -1;
    std::vector<std::string> Columns;
    std::vector<uint8_t> Aggregates;  // of the figure columns; agNone marks a key column
    std::map<std::string, std::vector<double>> Rows;
    double Granularity = 0;  // of the time column, 0 without
    std::map<std::string, std::map<double, double>> Counted;  // group -> bucket start -> samples
};

bool IsFigure(uint8_t aggregate) { return aggregate != agNone && aggregate != agGroupBy && aggregate != agAll; }

// The start of a bucket and the part of it the range covers (the rate correction moves the time of a
// partly covered first bucket to the range's start).
double BucketStartOf(const TGranularityStructure& g, double time, double& covered) {
    const double width = StrToFloat(g.Granularity);
    const double origin = g.HasRange ? std::trunc(g.RangeMin) : 0;
    const double start = origin + std::floor((time - origin) / width + 1e-9) * width;
    covered = g.HasRange ? std::min(start + width, g.RangeMax) - std::max(start, g.RangeMin) : width;
    return start;
}

// The graph of the template over the session's result, with the time granularity given (0 the
// graph's own); when asked, an average graph with the statistics columns of its values (minimum,
// maximum, count, sum of squares) and a rate graph with its intervals.
TGraphRows BuildGraph(TSba_ResultMgr& session, const std::string& def, int granularity, bool statistics = false) {
    TGraphRows g;
    // A graph of another graph's figures (per hit) is built with that graph; its own rows are compared.
    std::unique_ptr<TSba_SingleChartData> chart;
    if (TMemIniFile(def).ReadString("BasicInfo", "ChartType", "") == "ExtDepend")
        chart = TSba_ExtDependData::CreateFromFile(session.GetFirstResult(), def, false);
    else
        chart = TSba_SingleChartData::CreateFromFile(session.GetFirstResult(), def, false);
    chart->SetUseQueryCache(false);
    const std::string first = TMemIniFile(def).ReadString("SelectString0", "AggregateFunction", "");
    if (statistics && !chart->ProduceRealStatis && (first == "Avg" || first == "SumG" || first == "CountG")) {
        chart->ProduceRealStatis = true;
        chart->RegenerateSelectString();
    }
    if (granularity > 0) {
        TSba_GranularityData* list = chart->GetGranularityList();
        if (list && list->Count() > 0) {
            std::string dimension, text;
            uint8_t type = 0;
            list->GetEntry(0, dimension, type, text);
            list->Clear();
            list->AddEntry(dimension, IntToStr(granularity), 2);
        }
    }
    g.Code = chart->Build();
    if (g.Code != 0) return g;
    const TSba_DriverDataModule& driver = chart->Data->Driver();
    const auto& select = driver.SelectEntries();
    const bool rate = !select.empty() && (select[0].AggregateFunction == agSumG || select[0].AggregateFunction == agCountG);
    const TGranularityStructure* time = driver.GranularityEntries().empty() ? nullptr : &driver.GranularityEntries()[0];
    if (time) g.Granularity = StrToFloat(time->Granularity);
    auto rows = session.GetDatabase()->Connection().ExecuteQuery("SELECT * FROM " +
                                                                 QuoteName(chart->Data->GetResultTableName()));
    for (int c = 0; c < rows->FieldCount(); ++c) {
        g.Columns.push_back(rows->Fields(c).FieldName());
        g.Aggregates.push_back(static_cast<size_t>(c) < select.size() ? select[c].AggregateFunction : agNone);
    }
    const int timeColumn = static_cast<int>(select.size());
    for (; !rows->Eof(); rows->Next()) {
        std::string key, group;
        std::vector<double> figures;
        for (int c = 0; c < rows->FieldCount(); ++c) {
            if (IsFigure(g.Aggregates[c])) {
                figures.push_back(rows->Fields(c).IsNull() ? NAN : rows->Fields(c).AsFloat());
                continue;
            }
            key += rows->Fields(c).AsString() + "|";
            if (c != timeColumn || !time) group += rows->Fields(c).AsString() + "|";
        }
        g.Rows[key] = figures;
        if (rate && time) {
            double covered = 0;
            const double start = BucketStartOf(*time, rows->Fields(timeColumn).AsFloat(), covered);
            g.Counted[group][start] += figures[0] * covered;
        }
    }
    chart->DropResultTable();
    return g;
}

// The figures of two graph tables are those of the complete rows: the same keys and each figure
// within 1e-9 relative (minima and maxima exactly).
void ExpectSameFigures(const TGraphRows& complete, const TGraphRows& other) {
    ASSERT_EQ(other.Code, complete.Code);
    ASSERT_EQ(other.Columns, complete.Columns);
    std::vector<size_t> figureColumns;
    for (size_t c = 0; c < complete.Columns.size(); ++c)
        if (IsFigure(complete.Aggregates[c])) figureColumns.push_back(c);
    for (const auto& [key, figures] : complete.Rows) {
        const auto it = other.Rows.find(key);
        if (it == other.Rows.end()) {
            ADD_FAILURE() << "no row " << key;
            continue;
        }
        for (size_t f = 0; f < figures.size(); ++f) {
            const uint8_t aggregate = complete.Aggregates[figureColumns[f]];
            const double a = figures[f], b = it->second[f];
            const bool same = std::isnan(a) ? std::isnan(b)
                                            : (aggregate == agMin || aggregate == agMax ? a == b : Near(a, b));
            EXPECT_TRUE(same) << key << " " << complete.Columns[figureColumns[f]] << ": " << FloatToStr(b)
                              << " against " << FloatToStr(a);
        }
    }
    for (const auto& [key, figures] : other.Rows)
        if (!complete.Rows.count(key)) ADD_FAILURE() << "a row of its own " << key;
}

// What a rate graph counted over the whole run, group by group, is what the complete rows counted.
void ExpectSameTotals(const TGraphRows& complete, const TGraphRows& other) {
    ASSERT_EQ(other.Code, complete.Code);
    ASSERT_EQ(other.Columns, complete.Columns);
    ASSERT_FALSE(complete.Counted.empty());
    auto totals = [](const TGraphRows& g) {
        std::map<std::string, double> t;
        for (const auto& [group, buckets] : g.Counted)
            for (const auto& [start, count] : buckets) t[group] += count;
        return t;
    };
    const auto expected = totals(complete), got = totals(other);
    ASSERT_EQ(got.size(), expected.size());
    for (const auto& [group, total] : expected)
        EXPECT_TRUE(Near(got.at(group), total)) << group << ": " << FloatToStr(got.at(group)) << " against " << FloatToStr(total);
}

// The single-graph definitions of the data directory, those of a graph of another graph's figures
// among them.
bool IsSingleGraph(const std::string& type) { return type == "Simple" || type == "ExtDepend"; }

std::vector<std::string> SingleGraphs() {
    std::vector<std::string> defs;
    for (const auto& entry : fs::directory_iterator(runs->DataDir()))
        if (entry.path().extension() == ".def" &&
            IsSingleGraph(TMemIniFile(entry.path().string()).ReadString("BasicInfo", "ChartType", "")))
            defs.push_back(entry.path().string());
    std::sort(defs.begin(), defs.end());
    return defs;
}

class ImportedFigures : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() { runs = std::make_unique<TImportedRuns>(); }
    static void TearDownTestSuite() { runs.reset(); }
    int Generation() const { return GetParam(); }
    TSba_ResultMgr* Session(TMode mode) { return runs->Session(Generation(), mode); }
};

TEST_P(ImportedFigures, TheImportsAggregateTheRowsTheyAreAskedTo) {
    TSba_ResultMgr* complete = Session(kComplete);
    ASSERT_TRUE(complete);
    const double samples = Scalar(*complete, "SELECT Count(*) FROM [Event_meter]");
    const double counted = Scalar(*complete, "SELECT Sum([Acount]) FROM [Event_meter]");
    for (TMode mode : {kFiveSeconds, kAutomatic}) {
        SCOPED_TRACE(kModeNames[mode]);
        TSba_ResultMgr* s = Session(mode);
        ASSERT_TRUE(s);
        EXPECT_EQ(AggregationWidth(*s, mode), mode == kFiveSeconds ? 5 : 2);
        // Fewer rows standing for the same samples.
        EXPECT_LT(Scalar(*s, "SELECT Count(*) FROM [Event_meter]"), samples);
        EXPECT_EQ(Scalar(*s, "SELECT Sum([Acount]) FROM [Event_meter]"), counted);
    }
}

TEST_P(ImportedFigures, EverySingleGraphGivesTheFiguresOfTheCompleteRows) {
    TSba_ResultMgr* complete = Session(kComplete);
    ASSERT_TRUE(complete);
    std::set<std::string> compared;
    for (const std::string& def : SingleGraphs()) {
        const std::string name = fs::path(def).stem().string();
        // A percentile over rows that stand for several samples is an approximation (see README).
        if (name == "Percentile") continue;
        // A whole multiple of both aggregation granularities; with the statistics of every value.
        const TGraphRows expected = BuildGraph(*complete, def, 60, true);
        if (expected.Code != 0) continue;
        compared.insert(name);
        // The complete import of the current generation writes a web point's samples of one interval
        // of its own as one row at the interval's start: its buckets hold other samples than those
        // of the aggregation's slots, and the run's totals are the figures to compare.
        const bool intervalSums = Generation() == 7 && TMemIniFile(def).ReadString("Graph Definitions", "MainFactTableName",
                                                                                     "") == "WebEvent_meter";
        for (TMode mode : {kFiveSeconds, kAutomatic}) {
            SCOPED_TRACE(name + ", " + kModeNames[mode]);
            TSba_ResultMgr* s = Session(mode);
            ASSERT_TRUE(s);
            const TGraphRows got = BuildGraph(*s, def, 60, true);
            if (intervalSums)
                ASSERT_NO_FATAL_FAILURE(ExpectSameTotals(expected, got));
            else
                ASSERT_NO_FATAL_FAILURE(ExpectSameFigures(expected, got));
        }
    }
    // The templates with data in the generation's run: a template whose statement fails would be
    // missing.
    std::set<std::string> withData = {"DataPoints", "Hits per Second", "ResponseTime", "ResponseTimeSummary",
                                      "Throughput", "ThroughputPerHit", "ThroughputPerHitOD", "TotalTransactionsPass",
                                      "TransactionSummary", "TransactionsPerSecond", "VuserStateGraph"};
    if (Generation() == 6) withData.insert("Monitors");
    else
        withData.insert({"BreakdownBar", "BreakdownLine", "BreakdownLineNetworkServer", "BreakdownLineResponseTime",
                         "ErrorsPerSecond", "HostsInWAN", "WebPageDownloadTime"});
    EXPECT_EQ(compared, withData);
}

TEST_P(ImportedFigures, ATimeBucketThatIsNoMultipleOfTheAggregationMovesASampleByOneAggregationBucketAtMost) {
    TSba_ResultMgr* complete = Session(kComplete);
    ASSERT_TRUE(complete);
    const std::string def = runs->DataDir() + "TransactionsPerSecond.def";
    // The complete rows per second: the samples of each transaction and status before t.
    const TGraphRows seconds = BuildGraph(*complete, def, 1);
    ASSERT_EQ(seconds.Code, 0);
    auto samplesBefore = [&](const std::string& group, double t) {
        double n = 0;
        for (const auto& [second, count] : seconds.Counted.at(group))
            if (second < t) n += count;
        return n;
    };
    for (TMode mode : {kFiveSeconds, kAutomatic}) {
        SCOPED_TRACE(kModeNames[mode]);
        TSba_ResultMgr* s = Session(mode);
        ASSERT_TRUE(s);
        const double width = AggregationWidth(*s, mode);
        // 7 s: a multiple of neither.
        const TGraphRows buckets = BuildGraph(*s, def, 7);
        ASSERT_EQ(buckets.Code, 0);
        ASSERT_EQ(buckets.Counted.size(), seconds.Counted.size());
        for (const auto& [group, perBucket] : buckets.Counted) {
            ASSERT_TRUE(seconds.Counted.count(group)) << group;
            // An aggregated sample stands at the start of its slot: up to the end of a bucket the
            // graph counts every sample before that end, and none a slot or more after it.
            double total = 0;
            for (const auto& [start, count] : perBucket) {
                total += count;
                const double end = start + buckets.Granularity;
                EXPECT_GE(total + 1e-9, samplesBefore(group, end)) << group << " " << end;
                EXPECT_LE(total - 1e-9, samplesBefore(group, end + width)) << group << " " << end;
            }
            EXPECT_NEAR(total, samplesBefore(group, 1e18), 1e-9) << group;
        }
    }
}

// The shipped summary evaluated over the session.
struct TSummaryFigures {
    std::map<std::string, double> Values;  // the graph-template fields by caption
    TSba_TextRows Transactions, EndStatuses;
};

TSummaryFigures EvaluateSummary(TSba_ResultMgr& session, const std::string& definition = "") {
    TSummaryFigures figures;
    TSba_SummaryData doc(session.GetFirstResult(), definition.empty() ? runs->DataDir() + "AnalysisSummary.asc" : definition);
    doc.BuildData();
    doc.Calculate();
    for (auto& line : doc.Lines) {
        std::string caption;
        for (auto& field : line->Fields) {
            if (field->FieldType == sftHeader) caption = field->FieldName;
            if (auto* g = dynamic_cast<TSba_GraphSQLField*>(field.get())) figures.Values[caption] = g->FValue;
            if (auto* bars = dynamic_cast<TSba_MultiGraphSpanBarsField*>(field.get()))
                figures.EndStatuses = bars->Rows;
            else if (auto* table = dynamic_cast<TSba_MultiGraphField*>(field.get()))
                figures.Transactions = table->Rows;
        }
    }
    return figures;
}

TEST_P(ImportedFigures, EveryFieldOfTheSummaryGivesTheFiguresOfTheCompleteRows) {
    TSba_ResultMgr* complete = Session(kComplete);
    ASSERT_TRUE(complete);
    const TSummaryFigures expected = EvaluateSummary(*complete);
    ASSERT_GE(expected.Values.size(), Generation() == 7 ? 4u : 1u);
    ASSERT_GT(expected.Transactions.size(), 1u);
    ASSERT_GT(expected.EndStatuses.size(), 1u);
    for (TMode mode : {kFiveSeconds, kAutomatic}) {
        SCOPED_TRACE(kModeNames[mode]);
        TSba_ResultMgr* s = Session(mode);
        ASSERT_TRUE(s);
        const TSummaryFigures figures = EvaluateSummary(*s);
        ASSERT_EQ(figures.Values.size(), expected.Values.size());
        for (const auto& [caption, value] : expected.Values)
            EXPECT_TRUE(Near(figures.Values.at(caption), value))
                << caption << " " << FloatToStr(figures.Values.at(caption)) << " against " << FloatToStr(value);
        // Passed, minimum, maximum and the end statuses as texts; the averages to 1e-9.
        EXPECT_EQ(figures.Transactions.size(), expected.Transactions.size());
        for (size_t r = 0; r < expected.Transactions.size() && r < figures.Transactions.size(); ++r)
            for (size_t c : {0, 1, 3, 4}) EXPECT_EQ(figures.Transactions[r][c], expected.Transactions[r][c]) << r;
        EXPECT_EQ(figures.EndStatuses, expected.EndStatuses);
    }
}

TEST_P(ImportedFigures, ASummaryDefinitionOfAnOlderSessionShowsTheSameTransactions) {
    // The session's own definition, saved when the maximum's column was named "Maxsimum - ".
    const std::string own = runs->DataDir() + "../FD1.asc";
    std::string text = test::ReadWholeFile(runs->DataDir() + "AnalysisSummary.asc");
    const size_t at = text.find("[Maximum - Response Time]");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 25, "[Maxsimum - Response Time]");
    std::ofstream(own, std::ios::binary) << text;
    TSba_ResultMgr* complete = Session(kComplete);
    TSba_ResultMgr* aggregated = Session(kFiveSeconds);
    ASSERT_TRUE(complete && aggregated);
    const TSba_TextRows expected = EvaluateSummary(*complete).Transactions;
    ASSERT_GT(expected.size(), 1u);
    EXPECT_EQ(EvaluateSummary(*aggregated, own).Transactions, expected);
}

// The summary data's own figures of each transaction: passed, lowest and highest response time,
// from the items of its measurement ("name,id#passed#low#high#0").
struct TSummaryOfTransaction {
    double Passed = 0, Low = 0, High = 0;
};
std::map<std::string, TSummaryOfTransaction> RunSummaryData(const std::string& run) {
    std::map<std::string, TSummaryOfTransaction> transactions;
    TMemIniFile ini(run + "/sum_data/sum_dat.ini");
    TStringList sections;
    ini.ReadSections(sections);
    for (const std::string& s : sections) {
        if (ini.ReadString(s, "GraphType", "") != "es_tr_response_time") continue;
        for (int k = 0; k < ini.ReadInteger(s, "Measurement_num", 0); ++k) {
            const std::string text = ini.ReadString(s, "Measurement_" + IntToStr(k), "");
            const std::string name = text.substr(0, text.find(','));
            TStringList parts;
            SplitString(text.substr(text.find('#') + 1), parts, "#", false);
            transactions[name] = {StrToFloat(parts[0]), StrToFloat(parts[1]), StrToFloat(parts[2])};
        }
    }
    return transactions;
}

TEST_P(ImportedFigures, TheSummaryOfASummaryOnlySessionGivesTheFiguresOfTheRunsSummaryData) {
    TSba_ResultMgr* s = Session(kSummaryOnly);
    ASSERT_TRUE(s);
    const auto transactions = RunSummaryData(runs->Run(Generation()));
    ASSERT_EQ(transactions.size(), 2u);
    const TSummaryFigures figures = EvaluateSummary(*s);
    ASSERT_EQ(figures.Transactions.size(), transactions.size() + 1);
    TSba_GraphSQLField format(nullptr);
    format.SeeFraction = true;
    for (size_t r = 1; r < figures.Transactions.size(); ++r) {
        const auto& row = figures.Transactions[r];
        const TSummaryOfTransaction& t = transactions.at(row[0]);
        EXPECT_EQ(row[1], format.FormatValueText(t.Low)) << row[0];
        EXPECT_EQ(row[3], format.FormatValueText(t.High)) << row[0];
        EXPECT_EQ(row[4], format.FormatValueText(t.Passed)) << row[0];
    }
    // The passed transactions per second over the run, each bucket over the part of it the run covers:
    // the run's passed total.
    const TGraphRows perSecond = BuildGraph(*s, runs->DataDir() + "TotalTransactionsPass.def", 60);
    ASSERT_EQ(perSecond.Code, 0);
    double passed = 0;
    for (const auto& [group, buckets] : perSecond.Counted)
        for (const auto& [start, count] : buckets) passed += count;
    double expected = 0;
    for (const auto& [name, t] : transactions) expected += t.Passed;
    EXPECT_NEAR(passed, expected, 1e-9 * expected);
}

INSTANTIATE_TEST_SUITE_P(Generations, ImportedFigures, ::testing::Values(6, 7),
                         [](const ::testing::TestParamInfo<int>& p) { return "Generation" + IntToStr(p.param); });

}  // namespace
}  // namespace sba
