// The controller event file "_t_rep.eve": the scenario start first, the vusers' lives, rendezvous
// releases and WAN emulation in time order, the scenario end last. Controller codes are written
// as 28 followed by the code - 1000.
#include <algorithm>
#include <functional>

#include "EveTokenWriter.h"
#include "GenRun.h"

namespace sba::gen {

namespace {

constexpr int32_t VuserReady = 1000, VuserEnd = 1001, VuserRun = 1002, VuserPause = 1003, VuserLoad = 1004,
                  RendezvousRelease = 1007, ScenarioStart = 1011, ScenarioEnd = 1012, WanStart = 1013,
                  WanEnd = 1014;

// A record waiting for its place in time order; its fields are written only when the closure runs.
// The closures refer to objects of the model, so the model must not change before the last one has
// run.
struct TTimedRecord {
    int32_t time;
    size_t seq;
    std::function<void(TEveTokenWriter&)> write;
};

}  // namespace

void WriteControllerFile(TGenContext& ctx) {
    const TGenRunModel& m = ctx.model;
    const std::string section = "ControllerEvents";
    std::vector<TTimedRecord> records;
    auto add = [&](int32_t time, const std::string& kind, std::function<void(TEveTokenWriter&)> write) {
        // The number of records queued so far becomes the sequence number, which later settles
        // equal times.
        records.push_back({time, records.size(), std::move(write)});
        ctx.manifest.Add(section, kind);
    };
    // Builds the writer of the fields that the ready, run, pause and end records share. The time
    // is a parameter because a vuser that pauses has two run records, one at runTime and one at
    // resumeTime.
    auto vuserRecord = [](int32_t code, const TGenVuser& u, int32_t time) {
        return [code, &u, time](TEveTokenWriter& w) {
            w.Code(code);
            w.String(u.group);
            w.Integer(u.id);
            w.Integer(time);
            w.Integer(0);
        };
    };

    for (const TGenVuser& u : m.vusers) {
        add(u.loadTime, "VuserLoad", [&u](TEveTokenWriter& w) {
            w.Code(VuserLoad);
            w.String(u.group);
            w.Integer(u.id);
            w.Integer(u.loadTime);
            w.Integer(0);
            w.String(u.script);
            w.String(u.host);
        });
        add(u.readyTime, "VuserReady", vuserRecord(VuserReady, u, u.readyTime));
        add(u.runTime, "VuserRun", vuserRecord(VuserRun, u, u.runTime));
        // A negative pause time means the vuser never paused. Otherwise the pause and the run that
        // resumes it are queued together.
        if (u.pauseTime >= 0) {
            add(u.pauseTime, "VuserPause", vuserRecord(VuserPause, u, u.pauseTime));
            add(u.resumeTime, "VuserRun", vuserRecord(VuserRun, u, u.resumeTime));
        }
        // The closure keeps its own copy of the shared writer and adds the end status behind it,
        // before the record is closed.
        add(u.endTime, "VuserEnd", [&u, base = vuserRecord(VuserEnd, u, u.endTime)](TEveTokenWriter& w) {
            base(w);
            w.Integer(u.endStatus);
        });
    }
    for (const TGenRendezvous& rv : m.rendezvous) {
        add(rv.time, "RendezvousRelease", [&rv](TEveTokenWriter& w) {
            w.Code(RendezvousRelease);
            w.String(rv.name);
            w.Integer(rv.released);
            w.Integer(rv.time);
            w.Integer(0);
            w.Integer(rv.released);
            w.Integer(rv.released);
            // A negative timeout is written as the text "none", so this last field changes its
            // type.
            if (rv.timeout >= 0) w.Integer(rv.timeout);
            else w.String("none");
        });
    }
    if (m.knobs.wan) {
        for (const std::string& host : m.hosts) {
            add(m.scenarioStart, "WANEmulationStart", [&m, &host](TEveTokenWriter& w) {
                w.Code(WanStart);
                w.Integer(m.scenarioStart);
                w.String(host);
            });
            add(m.scenarioEnd, "WANEmulationEnd", [&m, &host](TEveTokenWriter& w) {
                w.Code(WanEnd);
                w.Integer(m.scenarioEnd);
                w.String(host);
            });
        }
    }
    // Records of equal time keep the order they were added in: a load and a ready record both at
    // 5, with sequence numbers 0 and 1, stay load before ready.
    std::stable_sort(records.begin(), records.end(), [](const TTimedRecord& a, const TTimedRecord& b) {
        return a.time != b.time ? a.time < b.time : a.seq < b.seq;
    });

    TEveTokenWriter w(ctx.folder + "_t_rep.eve");
    // The scenario's start and end are written outside the sorted list, so they enclose even the
    // WAN records that carry the same times.
    w.Code(ScenarioStart);
    w.Integer(m.scenarioStart);
    w.EndRecord();
    ctx.manifest.Add(section, "ScenarioStart");
    for (const TTimedRecord& r : records) {
        r.write(w);
        w.EndRecord();
    }
    w.Code(ScenarioEnd);
    w.Integer(m.scenarioEnd);
    w.EndRecord();
    ctx.manifest.Add(section, "ScenarioEnd");
    // The 2 stands for the scenario start and end, which are not in the list. One vuser without a
    // pause, rendezvous or WAN gives 4 + 2 = 6.
    ctx.manifest.Set(section, "Records", static_cast<int64_t>(records.size() + 2));
    w.Close();
}

}  // namespace sba::gen
