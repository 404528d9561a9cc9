#pragma once
// Writing a sample run: the run folder, one output kind after the other, then the manifest. Each
// output kind lives in a source file of its own and is listed once in GenRun.cpp.
#include <functional>
#include <string>
#include <vector>

#include "GenKnobs.h"
#include "GenManifest.h"
#include "GenModel.h"
#include "GenRandom.h"

namespace sba::eve {
class TEveWriter;
}

namespace sba::gen {

struct TGenContext {
    std::string folder;  // the run folder, with a trailing "/"
    const TGenRunModel& model;
    TGenManifest& manifest;
    // The random numbers of one output kind (independent of the other kinds).
    TGenRandom Random(const std::string& part) const { return TGenRandom(model.knobs.seed).Fork(part); }
};

using TGenOutputFn = void (*)(TGenContext&);
struct TGenOutput {
    const char* name;
    TGenOutputFn write;
};

// Every output kind, in the order a run is written.
const std::vector<TGenOutput>& GenOutputs();

// Writes the run into the folder (created when missing) and its manifest beside it. Raises
// EConvertError for an unknown output kind and EInOutError when a file cannot be written.
TGenManifest GenerateRun(const TGenKnobs& knobs, const std::string& folder);

// ---- The output kinds (one source file each)

// "_t_rep.eve", the controller event file (GenControllerFile.cpp).
void WriteControllerFile(TGenContext& ctx);
// The graph definition files of the data-point sets (GenDataPointDefs.cpp).
void WriteDataPointDefinitions(TGenContext& ctx);
// The current generation's event files, one per host (GenEventFiles.cpp); nothing for generation 6.
// The rows they give in the session tables go to the manifest section [EventTables].
void WriteEventFiles(TGenContext& ctx);
// GenResultFolder.cpp: the result file "<folder name>.sbr" (Version 6.5.0.0 or 8.0.0.0); "RunInfo.ini",
// "HostLocation.txt" and the scripts' ".cfg", ".usp" and recorded data files; the rows per table an
// import must give (manifest section [Tables]).
void WriteResultFile(TGenContext& ctx);
void WriteSideFiles(TGenContext& ctx);
void WriteTableCounts(TGenContext& ctx);
// Both generations (GenSummaryData.cpp): the "sum_data" folder, "sum_dat.ini" and one token file
// per graph, with the records per graph (manifest [SummaryData]) and the rows per table a
// summary-mode import must give ([SummaryTables], which takes the controller rows and the
// descriptions from [Tables]; the monitor files add theirs).
void WriteSummaryData(TGenContext& ctx);
// With sum_monitors (GenSummaryMonitors.cpp): the summary-data monitor graphs after
// the plain ones in "sum_dat.ini", their token files, and the rows they add to an import
// (manifest [SummaryMonitorTables]).
void WriteSummaryMonitors(TGenContext& ctx);
// "notes.txt" and "notes.ini", the run's notes (GenNotes.cpp).
void WriteNotes(TGenContext& ctx);
constexpr const char* NotesTextFile = "notes.txt";
constexpr const char* NotesIniFile = "notes.ini";
// The SQL breakdown (GenSqlBreakdown.cpp): its vusers, the records that open their host's event
// file (Count gets the callback index of each, and the name of each transaction), and the Siebel logs and Oracle traces.
std::vector<const TGenVuser*> SqlBreakdownVusers(const TGenRunModel& model);
void WriteSqlBreakdownEvents(eve::TEveWriter& w, const TGenRunModel& model, const std::string& host,
                             const std::function<void(int kind, const std::string& transaction)>& count);
void WriteSqlBreakdownFiles(TGenContext& ctx);
// The server-side breakdown (GenServerBreakdown.cpp): "j2ee_bd/j2ee.eve" with J2EE and SARM records
// (its SARM requests name the click ids that the event files' downloads carry, manifest section
// [SarmClicks]), and the rows an import must give ([ServerBreakdown], added to [EventTables]).
void WriteServerBreakdown(TGenContext& ctx);
// Generation 6 only (GenVuserEventFiles.cpp): each vuser's "<group>/<vuser id>/_t_rep.eve" and the
// rows an import makes of them (manifest section [VuserFiles], added to [Tables]).
void WriteVuserEventFiles(TGenContext& ctx);
// Generation 6 only (GenMonitorFiles.cpp): the monitors' ".dat" files (a breakdown pair shares one),
// a file of a counter without definition and one too short to read, and the rows an import makes of
// them (manifest section [Monitors], added to [Tables] and [SummaryTables]).
void WriteMonitorFiles(TGenContext& ctx);
// The result file's name for a run folder.
std::string ResultFileName(const std::string& folder);
// Generation 7 (GenEventFiles.cpp): "UserDefinedDP.ini" with the run's user-defined point, meant
// for the data folder of the import; the manifest's counts assume it is installed there.
void WriteUserDefinedPoints(TGenContext& ctx);
constexpr const char* UserDefinedPointsFile = "UserDefinedDP.ini";
constexpr const char* UserDefinedPointName = "user_defined_point";
constexpr const char* UserDefinedPointTitle = "User defined point";
// The web granularity the import chooses for a run of a few megabytes; the manifest's web rows
// are the samples summed over intervals of this length.
constexpr int WebGranularity = 5;

// Writes a whole file; EInOutError on failure.
void WriteTextFile(const std::string& path, const std::string& text);

}  // namespace sba::gen
