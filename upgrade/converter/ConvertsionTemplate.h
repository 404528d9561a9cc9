#pragma once
// TConvertsionTemplate: one conversion template, a ".cnv" file of the data directory that describes
// the step from FVersion to TVersion (its statements and method calls per database kind, and the
// switches of the step's common actions), and the process-wide conversion policy table built from
// those files at start-up.
#include <cstdint>
#include <string>
#include <vector>

#include "StringList.h"

namespace sba {

class TConvertsionTemplate {
public:
    TConvertsionTemplate() = default;
    TConvertsionTemplate(const TConvertsionTemplate&) = delete;
    TConvertsionTemplate& operator=(const TConvertsionTemplate&) = delete;

    // Reads the file's sections of database kind Kind and its switches; a file that cannot be read
    // leaves the defaults (a template of no step).
    void Load(const std::string& fileName, int32_t kind);

    TStringList AlterSQLs;   // "SQL" + i / "Method" + i = ..., one line per entry
    TStringList CreateSQLs;
    TStringList UpdateSQLs;
    bool UpdateMTDTable = false;
    bool DeleteSQLsCache = true;
    int32_t FVersion = 7;
    int32_t TVersion = 7;
    uint8_t ConvPolicy = 0;
    int32_t UpdateSummaryFile = 0;
    bool DeleteMTDFile = false;
    bool UpdateGraphsDef = false;
    bool UpdateDimentions = false;
    bool RemoveGraphTable = false;
};

struct TSesVersionInfo {
    int32_t FVersion = 7;
    int32_t TVersion = 7;
    uint8_t ConvPolicy = 0;
};

using TSesVersionInfoArray = std::vector<TSesVersionInfo>;

// The ".cnv" files of the data directory, by name without regard to case.
std::vector<std::string> ConversionTemplateFiles();

// Builds the policy table: the two built-in entries, then one per template file of the data
// directory. Run at start-up; running it again rebuilds the table.
void LoadSesVersionInfo();
// Empties the table (at unload).
void UnloadSesVersionInfo();
TSesVersionInfoArray SesVersionInfo();

// The conversion policy of a session version from the table: 2 uses no progress window.
uint8_t ConversionPolicyOf(int32_t version);

}  // namespace sba
