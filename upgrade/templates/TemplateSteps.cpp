// The template-driven steps: the converter's template list, one step from a template, its entries
// and the table of the methods a template entry may call.
#include <iterator>

#include "ConvertsionTemplate.h"
#include "IniFiles.h"
#include "SbaDatabaseDataModule.h"
#include "SbaResultMgr.h"
#include "SbaUpdateVer.h"
#include "SettingsLog.h"
#include "StringList.h"
#include "SysUtils.h"

namespace sba {

namespace {

using TTemplateMethod = void (TSba_ConvertVersion::*)(TStringList&);

struct TPublishedMethod {
    const char* name;
    TTemplateMethod method;
};

// A template can reach only the methods listed here. A new one needs the same signature, a void
// member taking the parameter list, and a row in this table.
constexpr TPublishedMethod PublishedMethods[] = {
    {"PathStringsToPathIds", &TSba_ConvertVersion::PathStringsToPathIds},
    {"ConvertDimToIdsDim", &TSba_ConvertVersion::ConvertDimToIdsDim},
    {"ApplyConvertDimToIdsDim", &TSba_ConvertVersion::ApplyConvertDimToIdsDim},
    {"CopyTableFromLoaderDB", &TSba_ConvertVersion::CopyTableFromLoaderDB},
};

}  // namespace

uint8_t TSba_ConvertVersion::GetConvPolicy(int32_t version) { return ConversionPolicyOf(version); }

void TSba_ConvertVersion::LoadConvertTemplates() {
    // The open session database decides the kind; the result manager's configuration is used only
    // when there is none.
    const int32_t kind = sessionDatabase_ ? sessionDatabase_->DBType() : resultMgr_->DBConfig.DBType;
    for (const std::string& file : ConversionTemplateFiles()) {
        auto tmpl = std::make_unique<TConvertsionTemplate>();
        tmpl->Load(file, kind);
        // Templates are appended in file order and the list is not cleared first, so a second call
        // would add them again. The order matters because ConvertByTemplate takes the first match.
        templates_.push_back(std::move(tmpl));
    }
}

// Names are compared without regard to case. False means only that the name is not in the table;
// an exception from the method itself passes through to the caller.
bool TSba_ConvertVersion::CallTemplateMethod(const std::string& name, TStringList& params) {
    for (const TPublishedMethod& m : PublishedMethods)
        if (SameText(name, m.name)) {
            (this->*m.method)(params);
            return true;
        }
    return false;
}

// Runs the step from the current version to the target in a fixed order: create, alter, update,
// then the files and metadata. A failed entry list keeps the later lists and the summary from
// running.
bool TSba_ConvertVersion::ConvertByTemplate(int32_t target) {
    const TConvertsionTemplate* tmpl = nullptr;
    for (const auto& t : templates_)
        if (t->FVersion == currentVersion_ && t->TVersion == target) {
            tmpl = t.get();
            break;
        }
    // A step that has no template counts as done, not as failed.
    if (!tmpl) return true;
    bool ok = true;
    if (tmpl->DeleteSQLsCache && sessionDatabase_) Exec("DELETE FROM [MastersMap];");
    // The count is tested before each call because RunTemplateEntries divides by it.
    if (tmpl->CreateSQLs.Count() > 0) ok = RunTemplateEntries(tmpl->CreateSQLs, 0, 20);
    if (ok && tmpl->AlterSQLs.Count() > 0) ok = RunTemplateEntries(tmpl->AlterSQLs, 20, 60);
    if (ok && tmpl->UpdateSQLs.Count() > 0) ok = RunTemplateEntries(tmpl->UpdateSQLs, 60, 70);
    if (ok) RegenerateSummary(tmpl->UpdateSummaryFile);
    if (ok && tmpl->UpdateGraphsDef) ConvertGraphDefDimensions(*tmpl);
    SetProgress(80);
    if (tmpl->UpdateMTDTable && !RefreshMetaDataTable()) return false;
    SetProgress(90);
    if (ok && tmpl->DeleteMTDFile) ok = DeleteMtdFile();
    return ok;
}

bool TSba_ConvertVersion::RunTemplateEntries(const TStringList& entries, int progressFrom, int progressTo) {
    const int n = entries.Count();
    // Whole-number division: three entries between 20 and 60 give a step of 13 and report 20, 33
    // and 46. With more entries than progress points the step is 0 and the bar stays at the start.
    const int step = (progressTo - progressFrom) / n;
    for (int i = 0; i < n; ++i) {
        SetProgress(progressFrom + i * step);
        // Entries are looked up by number from 0, so the numbering must have no gaps: a missing
        // number does nothing, and one beyond the count is not reached. SQL wins over a method
        // with the same number.
        const std::string sql = entries.Values("SQL" + IntToStr(i));
        const std::string call = sql.empty() ? entries.Values("Method" + IntToStr(i)) : std::string();
        try {
            if (!sql.empty()) {
                // Without a session database the statement is passed over and the entry still
                // counts as done.
                if (sessionDatabase_) Exec(sql);
            } else if (!call.empty()) {
                TStringList params;
                params.SetCommaText(call);
                if (params.Count() == 0) continue;
                const std::string name = params[0];
                // The first item is the method name; once it is removed, the method sees only its
                // own parameters.
                params.Delete(0);
                if (!CallTemplateMethod(name, params))
                    WriteLogLine("TSba_ConvertVersion.RunTemplateEntries - no method " + name + " (skipped)", 3);
            }
        } catch (const std::exception& e) {
            WriteLogLine("TSba_ConvertVersion.RunTemplateEntries - entry " + IntToStr(i) + " (" +
                             (sql.empty() ? call : sql) + "): " + e.what(), 1);
            NoteFailure(DatabaseOfSession() + ": " + e.what() + " (" + (sql.empty() ? call : sql) + ")");
            // The first failing entry ends the list. Entries that ran before it are not undone
            // here.
            return false;
        }
    }
    return true;
}

}  // namespace sba
