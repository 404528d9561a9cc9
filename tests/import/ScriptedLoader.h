/*
 * Stands in for a real import loader, so that tests can steer an import and see what was asked of
 * it. ScopedScriptedLoaders installs a factory that gives each new ScriptedLoader a copy of one
 * LoaderScript and a share of one LoaderRecord. Calls from the import code are written to the
 * record under its mutex, and the script decides where the loader raises, cancels or reports a
 * status. No rows are read or stored; the fact tables and their row counts are just what the
 * script lists. The previous factory returns when the scope ends.
 */
#pragma once
// A scripted loader for the import tests: counts the reader records per callback, records what the
// manager and the thread ask of it and where the progress stood, and fails where the script says.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CopyFilesThread.h"
#include "SbaImportLoader.h"
#include "SysUtils.h"
#include "UIProgress.h"

namespace sba::test {

// The defaults describe a load that succeeds with two fact tables, so a test sets only what it
// wants to differ.
struct LoaderScript {
    bool throwInLoad = false;
    bool fatalAfterLoad = false;
    bool aggregates = false;
    // Counts FinishEventFile calls from 0: the value 1 raises at the second file.
    int throwInFinishFile = -1;        // index of the file whose finish raises (-1 none; -2 every file)
    // Counts from 1 over all record kinds together: with 3, the third record cancels, whatever its
    // kind.
    int cancelAtRecord = 0;            // cancels the progress at this record (0 never)
    std::vector<std::pair<std::string, int64_t>> factTables = {{"Event_meter", 300}, {"DataPoint_meter", 100}};
    // Needs at least one name before QueueTextFilesForCopy is called with fact tables, which takes
    // the first entry with at().
    std::vector<std::string> copyFiles;  // remote transfer: files queued before the fact tables' files
    int cancelAtPending = -1;            // cancels the progress as this pending insert starts (-1 never)
    int32_t statusAfterLoad = 0;         // the loader's status after Load (1 cancelled, 2 failed)
    int32_t resultId = -1;               // the id of the Result row the load reports
    int32_t elapsedEnd = 600;            // the run's duration
    int32_t aggSecGran = 0;              // the aggregation granularity reported
    std::function<void()> inLoad;        // run by Load on the import thread after its step
};

// What a loader saw; shared with the test, which outlives the loader.
struct LoaderRecord {
    // Guards the containers below. It is not recursive, so code that holds it must not call Step,
    // Record or Calls.
    std::mutex mutex;
    std::map<std::string, int> calls;     // callback or step name -> count
    std::vector<int32_t> progress;        // LastProgress at each record and step
    // Entry i belongs to entry i of stepProgress; progress has no such pairing, because records
    // add to it too.
    std::vector<std::string> steps;       // steps in order (no records)
    std::vector<int32_t> stepProgress;    // LastProgress at each step
    std::vector<std::string> logLines;
    int created = 0;
    int destroyed = 0;
    // A step adds to both progress lists, a record to one: step, record, step leaves three entries
    // in progress and two in stepProgress.
    void Step(const std::string& s) {
        std::lock_guard lock(mutex);
        steps.push_back(s);
        ++calls[s];
        progress.push_back(LastProgress.load());
        stepProgress.push_back(LastProgress.load());
    }
    void Record(const std::string& kind) {
        std::lock_guard lock(mutex);
        ++calls[kind];
        progress.push_back(LastProgress.load());
    }
    // Looks before it reads, since operator[] would add an entry of 0 for a name that was never
    // called.
    int Calls(const std::string& s) {
        std::lock_guard lock(mutex);
        return calls.count(s) ? calls[s] : 0;
    }
};

// Holds its own copy of the script but shares the record, so the counts stay readable after the
// loader is destroyed.
class ScriptedLoader : public TSba_ImportLoader {
public:
    ScriptedLoader(int32_t generation, LoaderScript script, std::shared_ptr<LoaderRecord> record)
        : generation_(generation), script_(std::move(script)), record_(std::move(record)) {
        ++record_->created;
    }
    ~ScriptedLoader() override { ++record_->destroyed; }

    int32_t Status() const override { return status_; }
    void SetStatus(int32_t s) override {
        // The step below is recorded even when the change is refused: after 2, a call with 0
        // leaves 2 and still notes "SetStatus0".
        if (status_ != 2) status_ = s;  // 2 is never turned back
        record_->Step("SetStatus" + std::to_string(s));
    }
    bool Fatal() const override { return fatal_; }
    bool AggregatesDuringImport() const override { return script_.aggregates; }
    void SetRangeHolder(TSba_RCDimensionData* holder) override {
        record_->Step(holder ? "RangeHolder" : "NoRangeHolder");
    }
    void SetWebGranularities(int32_t h, int32_t t) override { record_->Step("WebGran" + std::to_string(h) + "," + std::to_string(t)); }
    // The start and end times are fixed, 600 apart like the default elapsedEnd; a script that
    // changes elapsedEnd does not move them.
    LoadInfoRec Outcome() const override {
        LoadInfoRec r;
        r.ScenarioStartTime = 1000;
        r.ScenarioEndTime = 1600;
        r.ElapsedEnd = script_.elapsedEnd;
        r.WebGran = 5;
        r.Aggregated = script_.aggregates;
        r.AggSecGran = script_.aggSecGran;
        r.ResultID = script_.resultId;
        return r;
    }
    void LogError(const std::string& line) override {
        std::lock_guard lock(record_->mutex);
        record_->logLines.push_back(line);
    }
    // Gives a name only, without making a file; an empty name means that nothing was logged.
    std::string CloseErrorLog() override {
        std::lock_guard lock(record_->mutex);
        return record_->logLines.empty() ? std::string() : "Ana_test.log";
    }
    // The order decides which setting wins: inLoad has finished before a scripted failure is
    // raised, and a raise leaves both the fatal flag and the status untouched.
    void Load(const std::string&) override {
        record_->Step(generation_ == 6 ? "Load6" : "Load7");
        if (script_.inLoad) script_.inLoad();
        if (script_.throwInLoad) throw Exception("scripted load failure");
        if (script_.fatalAfterLoad) fatal_ = true;
        if (script_.statusAfterLoad != 0) SetStatus(script_.statusAfterLoad);
    }
    void LoadSummaryData(const std::string&) override { record_->Step("LoadSummaryData"); }
    void FinishEventFile(bool isLast) override {
        record_->Step(isLast ? "FinishLastFile" : "FinishFile");
        // The step and the index advance before the raise, so a failing file is counted and the
        // next call gets the next index.
        const int index = files_++;
        if (script_.throwInFinishFile == -2 || script_.throwInFinishFile == index)
            throw Exception("scripted read failure");
    }
    void LoadSiebelSql() override { record_->Step("LoadSiebelSql"); }
    void LoadOracleSql() override { record_->Step("LoadOracleSql"); }
    void WriteSarmRows() override { record_->Step("WriteSarmRows"); }
    void CloseFactTables() override { record_->Step("CloseFactTables"); }
    void FlushSecondaryTables() override { record_->Step("FlushSecondaryTables"); }

    int32_t FactTableCount() const override { return static_cast<int32_t>(script_.factTables.size()); }
    std::string FactTableName(int32_t i) const override { return script_.factTables.at(static_cast<size_t>(i)).first; }
    int64_t FactTableRows(int32_t i) const override { return script_.factTables.at(static_cast<size_t>(i)).second; }
    void ImportFactTable(int32_t i) override { record_->Step("Import " + FactTableName(i)); }
    void ImportFactTableFrom(int32_t i, const std::string& file) override {
        record_->Step("ImportFrom " + FactTableName(i) + " " + file);
    }
    void FinishFactTableImport(int32_t i) override { record_->Step("Finish " + FactTableName(i)); }
    void StopFactTableImport(int32_t i) override { record_->Step("Stop " + FactTableName(i)); }
    void CloseFactTableFiles() override { record_->Step("CloseFactTableFiles"); }
    // The copy files are queued first, and the answer is the index where the fact tables begin.
    // With an empty copier and two copy files it is 2, and the default tables take 2 and 3. Each
    // table's entry uses the first copy file's path, and that path with the table name added.
    int32_t QueueTextFilesForCopy(TCopyFilesThread& copier) override {
        for (const std::string& f : script_.copyFiles) copier.AddFile(f, f, f + ".copy");
        const int32_t first = copier.Count();
        for (const auto& t : script_.factTables) copier.AddFile(t.first + ".txt", script_.copyFiles.at(0), script_.copyFiles.at(0) + "." + t.first);
        return first;
    }
    // pendingStarted_ is both the number of inserts started and the index of the next one. With
    // two copy files this is true at 0 and 1 and false at 2.
    bool PendingInsertsBusy() override { return pendingStarted_ < static_cast<int32_t>(script_.copyFiles.size()); }
    int32_t PendingCopyIndex() override { return pendingStarted_; }
    void StartNextPendingInsert() override {
        const int32_t k = pendingStarted_++;
        record_->Step("StartPending" + std::to_string(k));
        // Cancels after the step is recorded, so the insert that was cancelled still shows in the
        // steps.
        if (k == script_.cancelAtPending) CancelProgress();
    }
    void StopPendingInserts() override { record_->Step("StopPending"); }

    bool HandleDataPoint(const char* name, int32_t, double, double, const char*) override {
        return Take("DataPoint", name);
    }
    bool HandleTransaction(double, double, const char* name, int64_t, int64_t, double, double, int32_t, int32_t,
                           const char*, int16_t) override {
        return Take("Transaction", name);
    }
    int32_t HandleTraceRoute(const char* n, const char*, const char*, const char*, int32_t, int32_t, int32_t, double,
                             double, double, int32_t, int32_t) override {
        // Take returns true or raises, so the caller gets the fixed id 7 or an exception.
        return Take("TraceRoute", n) ? 7 : -1;
    }
    bool HandleNetworkSegment(const char* n, const char*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                              int32_t, double, const char*) override {
        return Take("NetworkSegment", n);
    }
    bool HandleError(const char* m, int32_t, int64_t, double, int32_t, const char*, int32_t, int32_t, const char*,
                     int32_t, int32_t) override {
        return Take("Error", m);
    }
    bool HandleSqlBreakdownInfo(const char* t, int64_t) override {
        Take("SqlBreakdownInfo", t);
        // The record is counted, yet the answer is false, unlike the other record handlers.
        return false;
    }
    bool HandleWebBreakdown(double, double, const char* n, int64_t, int64_t, double, double, int32_t, const char*,
                            const double (&)[11], int16_t, const char*, const int32_t (&)[6], const char*,
                            int32_t) override {
        return Take("WebBreakdown", n);
    }
    // The record's own text is not looked at; the fixed "x" means that these two handlers do not
    // raise by script.
    bool HandleSarmArea(const TSarmAreaRec&) override { return Take("SarmArea", "x"); }
    bool HandleSarmRequest(const TSarmRequestRec&) override { return Take("SarmRequest", "x"); }

private:
    // A record arrives; "raise" as its text makes the handler raise.
    bool Take(const std::string& kind, const char* text) {
        // Recorded first, so a record that cancels or raises is still in the counts.
        record_->Record(kind);
        if (++records_ == script_.cancelAtRecord) CancelProgress();
        // The null test comes first because a std::string must not be built from a null pointer.
        if (text && std::string(text) == "raise") throw Exception("scripted handler failure");
        return true;
    }

    int32_t generation_;
    LoaderScript script_;
    std::shared_ptr<LoaderRecord> record_;
    int32_t status_ = 0;
    bool fatal_ = false;
    int files_ = 0;
    int records_ = 0;
    int32_t pendingStarted_ = 0;
};

// Installs a factory of scripted loaders for the scope.
class ScopedScriptedLoaders {
public:
    // The factory is installed while previous_, the last member, is initialised, so record and
    // generations already exist when it can first be called. It captures this, so the object must
    // stay in place while installed.
    explicit ScopedScriptedLoaders(LoaderScript script = {})
        : record(std::make_shared<LoaderRecord>()),
          previous_(SetImportLoaderFactory([this, script](int32_t generation, TSba_DatabaseDataModule*,
                                                          TSba_DirsCollection*) {
              // One entry per loader asked for, in order, which shows the generation the import
              // chose.
              generations.push_back(generation);
              return std::make_unique<ScriptedLoader>(generation, script, record);
          })) {}
    // Runs before the members are destroyed, so the factory that uses them is out of place by
    // then.
    ~ScopedScriptedLoaders() { SetImportLoaderFactory(std::move(previous_)); }
    std::shared_ptr<LoaderRecord> record;
    std::vector<int32_t> generations;

private:
    TSba_ImportLoaderFactory previous_;
};

}  // namespace sba::test
