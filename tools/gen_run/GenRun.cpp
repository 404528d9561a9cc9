/*
 * Generates a run by checking the requested output list, creating the folder, building the model
 * from the knobs and calling the selected writers from one table. The writers share a single
 * TGenContext, so they work from the same model and add to the same manifest. The manifest goes to
 * disk last, when their entries are in it.
 */
#include "GenRun.h"

#include "FileSystem.h"
#include "StringList.h"
#include "SysUtils.h"

namespace sba::gen {

const std::vector<TGenOutput>& GenOutputs() {
    // The order matters: WriteServerBreakdown reads the [SarmClicks] entries from the manifest, so
    // "events" has to run before "serverbd".
    static const std::vector<TGenOutput> outputs = {
        {"controller", WriteControllerFile},
        {"datapoints", WriteDataPointDefinitions},
        {"events", WriteEventFiles},
        {"sqlbd", WriteSqlBreakdownFiles},
        {"serverbd", WriteServerBreakdown},
        {"userdp", WriteUserDefinedPoints},
        {"result", WriteResultFile},
        {"sidefiles", WriteSideFiles},
        {"notes", WriteNotes},
        {"tables", WriteTableCounts},
        {"sumdata", WriteSummaryData},
        {"sdmonitors", WriteSummaryMonitors},
        {"vuserfiles", WriteVuserEventFiles},
        {"monitors", WriteMonitorFiles},
    };
    return outputs;
}

namespace {

// Compares whole items between commas, without trimming blanks: "sumdata,notes" selects "sumdata"
// but not "tables", and " notes" matches nothing.
bool Selected(const std::string& outputs, const std::string& name) {
    if (outputs == "all") return true;
    size_t start = 0;
    while (start <= outputs.size()) {
        size_t comma = outputs.find(',', start);
        if (comma == std::string::npos) comma = outputs.size();
        if (outputs.compare(start, comma - start, name) == 0) return true;
        start = comma + 1;
    }
    return false;
}

void CheckOutputs(const std::string& outputs) {
    if (outputs == "all") return;
    size_t start = 0;
    // With <= an empty last item is still checked: "events," has size 7, the second pass starts at
    // 7 and the empty name raises the error.
    while (start <= outputs.size()) {
        size_t comma = outputs.find(',', start);
        if (comma == std::string::npos) comma = outputs.size();
        const std::string name = outputs.substr(start, comma - start);
        bool known = false;
        for (const TGenOutput& o : GenOutputs()) known = known || name == o.name;
        if (!known) throw EConvertError("gen_run: unknown output kind '" + name + "'");
        start = comma + 1;
    }
}

}  // namespace

TGenManifest GenerateRun(const TGenKnobs& knobs, const std::string& folder) {
    // Checked before anything is created, so a misspelt kind leaves no folder behind.
    CheckOutputs(knobs.outputs);
    if (folder.empty()) throw EInOutError("gen_run: no run folder given");
    if (!ForceDirectories(folder)) throw EInOutError("gen_run: cannot create the run folder " + folder);
    const TGenRunModel model = MakeRunModel(knobs);
    TGenManifest manifest;
    for (const auto& [key, value] : KnobValues(knobs)) manifest.Set("Knobs", key, value);
    // Writers append file names directly to the folder, hence the added slash; back() needs the
    // empty check above.
    TGenContext ctx{folder.back() == '/' ? folder : folder + "/", model, manifest};
    for (const TGenOutput& o : GenOutputs())
        if (Selected(knobs.outputs, o.name)) o.write(ctx);
    manifest.Write(folder);
    return manifest;
}

}  // namespace sba::gen
