// A graph's raw data: TSba_RawData.Load of N generated Event_meter rows (default 100000) with an
// event-name column, a tree-path column, an ids column and plain columns, against reading the same
// rows and columns through the sqlite3 C API with each value made a text. Goal (reported): the load takes at
// most twice the reference (ratio >= 0.5).
//   sba_bench_raw_data <work folder> <data folder> [rows] [rounds]
#include <cstdio>
#include <string>
#include <vector>

#include "Apartment.h"
#include "BenchHelp.h"
#include "GraphBenchData.h"
#include "PairedRounds.h"
#include "SbaContinuousDimension.h"
#include "SbaData.h"
#include "SbaDatabaseDataModule.h"
#include "SbaIdsDimension.h"
#include "SbaRawData.h"
#include "SbaSettings.h"

namespace {

constexpr const char* Usage = "usage: sba_bench_raw_data <work folder> <data folder> [rows] [rounds]\n";

// The reference: the same columns read with the C API, every value a text.
size_t ReadReference(const std::string& path) {
    sqlite3* db = nullptr;
    bench::Check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
    sqlite3_stmt* st = nullptr;
    bench::Check(sqlite3_prepare_v2(db,
                                    "SELECT [End Time], [Value], [Think Time], [Tree Path ID], [Wasted Time], [Amaximum] "
                                    "FROM Event_meter WHERE ([End Time] >= 0) AND ([End Time] <= 3600)",
                                    -1, &st, nullptr),
                 db, "prepare");
    std::vector<std::vector<std::string>> columns(6);
    size_t rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < 6; ++c) {
            const unsigned char* text = sqlite3_column_text(st, c);
            columns[static_cast<size_t>(c)].emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
        ++rows;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

}  // namespace

int main(int argc, char** argv) {
    if (sba::bench::AnswersHelp(argc, argv, Usage)) return 0;
    if (argc < 3) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const bench::fs::path work = argv[1];
    const std::string data = argv[2];
    const long long rows = sba::bench::CountArgument(argc, argv, 3, 100000, Usage);
    const long long rounds = sba::bench::CountArgument(argc, argv, 4, 5, Usage);
    try {
        bench::fs::create_directories(work);
        const std::string path = (work / "raw.mdb").string();
        bench::MakeDatabase(data + "/loader.mdb", path, rows);
        sba::SetMainThread();
        sba::HideMessages = true;
        sba::DBConfigRec config;
        config.DBType = 0;
        config.DBPath = (work / "raw.sba").string();
        sba::TSba_DatabaseDataModule database(config);
        if (!database.Connect(false)) throw sba::Exception("no database");
        database.Connection().Execute("INSERT INTO [Host] ([Host ID], [Host Name], [Host Location]) VALUES (1, 'h1', '')");
        // The event-name and ids columns read columns without joined tables: [Think Time] holds
        // the event id (0-based, as the event-name list counts), [Wasted Time] the host id.
        database.Connection().Execute("UPDATE [Event_meter] SET [Think Time] = [Event ID] - 1, [Wasted Time] = 1");

        sba::TSba_Data source(&database);
        source.Metadata.MainFactTableName = "Event_meter";
        source.NamesMap.AddName("Father ID", "Think Time");
        source.NamesMap.AddName("Host", "Wasted Time");
        for (const char* name : {"End Time", "Value", "Father ID", "Tree Path ID", "Host", "Amaximum"})
            source.Metadata.RawDataDimes.Add(name);
        sba::TSba_IdsDimension host("Host", "Host", &source.Driver().Metadata());
        host.BasedOnTableName = "Host";
        host.InternalDimName = "Host ID";
        source.Metadata.AddDimensionCopy(host);
        sba::TSba_ContinuousDimension endTime("End Time", "", nullptr);
        source.RawDataDimension = &endTime;

        sba::bench::TComparison cmp("TSba_RawData.Load (6 columns, names for ids)", "sqlite3 C API, values as text", 0.5);
        for (long long r = 0; r < rounds; ++r) {
            sba::TSba_RawData raw(&source);
            raw.Limit = static_cast<int32_t>(rows);
            auto t0 = sba::bench::Clock::now();
            raw.Load(0, 3600);
            const double road = sba::bench::Seconds(t0, sba::bench::Clock::now());
            if (raw.GetRows().at(0).size() != static_cast<size_t>(rows) + 1) throw sba::Exception("rows missing");
            t0 = sba::bench::Clock::now();
            const size_t read = ReadReference(path);
            const double reference = sba::bench::Seconds(t0, sba::bench::Clock::now());
            if (read != static_cast<size_t>(rows)) throw sba::Exception("reference rows missing");
            cmp.Add(road, reference);
        }
        sba::bench::TComparison::PrintHeader();
        cmp.Print(static_cast<double>(rows));
        std::printf("raw-data load median %.3f s, reference median %.3f s (the load includes the query into its table)\n",
                    cmp.MedianRoadSeconds(), cmp.MedianReferenceSeconds());
        return 0;
    } catch (const sba::Exception& e) {
        std::fprintf(stderr, "sba_bench_raw_data: %s\n", e.Message().c_str());
        return 1;
    }
}
