// The run's notes: "notes.txt" (a line of text) and "notes.ini" (the same facts as keys), which an
// import copies beside the session file of its first result.
#include "GenRun.h"
#include "SysUtils.h"

namespace sba::gen {

void WriteNotes(TGenContext& ctx) {
    const TGenRunModel& m = ctx.model;
    const TGenKnobs& k = m.knobs;
    const std::string name = ChangeFileExt(ResultFileName(ctx.folder), "");
    const int64_t vusers = static_cast<int64_t>(m.vusers.size());
    WriteTextFile(ctx.folder + NotesTextFile,
                  "Sample run " + name + ": " + std::to_string(vusers) + " vusers in " + std::to_string(k.groups) +
                      " groups on " + std::to_string(m.hosts.size()) + " hosts for " + std::to_string(k.duration) +
                      " s (seed " + std::to_string(k.seed) + ").\r\n");
    WriteTextFile(ctx.folder + NotesIniFile, "[Notes]\r\nRun=" + name + "\r\nSeed=" + std::to_string(k.seed) +
                                                 "\r\nVusers=" + std::to_string(vusers) + "\r\nStart_time=" +
                                                 std::to_string(m.scenarioStart) + "\r\nStop_time=" +
                                                 std::to_string(m.scenarioEnd) + "\r\n");
    ctx.manifest.Set("Notes", "Text", NotesTextFile);
    ctx.manifest.Set("Notes", "Ini", NotesIniFile);
}

}  // namespace sba::gen
