// The coded steps 0 to 1, 1 to 2, 2 to 3 and 3 to 4 and the actions they share.
#include <cerrno>
#include <fstream>

#include "FileSystem.h"
#include "FileUtils.h"
#include "IniFiles.h"
#include "SbaDatabaseDataModule.h"
#include "SbaMetadataDataModule.h"
#include "SbaResultMgr.h"
#include "SbaSessionFile.h"
#include "SbaSettings.h"
#include "SbaUpdateVer.h"
#include "SettingsLog.h"
#include "SysUtils.h"
#include "SystemDirs.h"
#include "AdoDataSet.h"

namespace sba {

namespace {

// Eleven column names, in the same order as the fields of each row in MetaDataRows.
// ImportMetaDataRows writes exactly eleven fields a line, so a new column must be added to the
// header, the rows and that loop together.
constexpr const char* MetaDataHeader[] = {"Table Name", "Field Name", "Field Number", "Join Table Name",
                                          "Dimension", "Dimension Type", "Related Dimension",
                                          "Main Fact Table Flag", "Field Type", "Key", "Elapsed Time Flag"};

// The catalogue rows of the web-event fact table that version 1 adds.
constexpr const char* MetaDataRows[][11] = {
    {"WebEvent_meter", "Group ID", "4", "VuserGroup", "no", "nil", "nil", "yes", "integer", "nil", "no"},
    {"WebEvent_meter", "Script ID", "7", "Script", "no", "nil", "nil", "yes", "integer", "nil", "no"},
    {"WebEvent_meter", "Result ID", "8", "Result", "no", "nil", "nil", "yes", "integer", "nil", "no"},
    {"WebEvent_meter", "Vuser ID", "5", "VuserId", "no", "nil", "nil", "yes", "integer", "nil", "no"},
    {"WebEvent_meter", "Value", "3", "nil", "yes", "continuous", "Event Name", "yes", "double", "nil", "no"},
    {"WebEvent_meter", "End Time", "2", "nil", "yes", "continuous", "nil", "yes", "double", "nil", "yes"},
    {"WebEvent_meter", "Event ID", "1", "Event_map", "no", "nil", "nil", "yes", "integer", "nil", "no"},
    {"WebEvent_meter", "Event Instance ID", "0", "nil", "no", "nil", "nil", "yes", "integer", "nil", "no"},
    {"WebEvent_meter", "Host ID", "6", "Host", "no", "nil", "nil", "yes", "integer", "nil", "no"},
    {"VuserId", "Vuser ID", "0", "WebEvent_meter", "no", "nil", "nil", "no", "integer", "id", "no"},
    {"Event_map", "Event ID", "0", "WebEvent_meter", "no", "nil", "nil", "no", "integer", "id", "no"},
    {"Host", "Host ID", "0", "WebEvent_meter", "no", "nil", "nil", "no", "integer", "id", "no"},
    {"Result", "Result ID", "0", "WebEvent_meter", "no", "nil", "nil", "no", "integer", "id", "no"},
    {"Script", "Script ID", "0", "WebEvent_meter", "no", "nil", "nil", "no", "integer", "id", "no"},
    {"Host", "Host ID", "0", "VuserEvent_meter", "no", "nil", "nil", "no", "integer", "id", "no"},
    {"VuserGroup", "Group ID", "0", "WebEvent_meter", "no", "nil", "nil", "no", "integer", "id", "no"},
};

constexpr const char* kDimensionFunctionsSection = "DimensionFunctions";

}  // namespace

// Each stage runs only if the ones before it succeeded, and SetVersion(1) comes after them all, so
// a failed import, split or cache removal never reaches the new version number. ConvertGraphDefs
// returns no result that is looked at here; it can stop the step only by an exception.
bool TSba_ConvertVersion::ConvertFrom0To1() {
    RefreshMainWindowTree();
    bool ok = ImportMetaDataRows();
    if (ok) SetProgress(10);
    if (ok) {
        ok = SplitWebEvents();
        SetProgress(70);
    }
    if (ok) {
        ConvertGraphDefs(0);
        SetProgress(80);
    }
    if (ok) {
        ok = DeleteMtdFile();
        SetProgress(90);
    }
    if (ok) {
        SetVersion(1);
        SetProgress(100);
    }
    return ok;
}

bool TSba_ConvertVersion::ConvertFrom1To2() {
    bool ok = RefreshMetaDataTable();
    if (ok) SetProgress(10);
    ok = CreateNewTables(1);
    if (ok) SetProgress(20);
    // The range 20 to 60 has no effect for step 1: AlterTables returns from that branch before it
    // reports any progress.
    ok = AlterTables(1, 20, 60);
    if (ok) SetProgress(60);
    ok = DeleteMtdFile();
    if (ok) SetProgress(70);
    if (ok) {
        UpdateSessionFile(1);
        SetProgress(80);
    }
    if (ok) {
        ConvertGraphDefs(1);
        SetProgress(90);
    }
    if (ok) {
        SetVersion(2);
        SetProgress(100);
    }
    return ok;
}

bool TSba_ConvertVersion::ConvertFrom2To3() {
    bool ok = RefreshMetaDataTable();
    if (ok) SetProgress(4);
    ok = CreateNewTables(2);
    if (ok) SetProgress(12);
    // Here the range is used: AlterTables reports values between 12 and 80 as its statement sets
    // finish.
    ok = AlterTables(2, 12, 80);
    if (ok) SetProgress(80);
    ok = DeleteMtdFile();
    if (ok) UpdateSessionFile(2);
    if (ok) {
        ConvertGraphDefs(2);
        SetProgress(92);
    }
    if (ok) {
        SetVersion(3);
        SetProgress(93);
    }
    if (ok) {
        ReloadResults();
        RegenerateSummary(1);
        SetProgress(100);
    }
    return ok;
}

// Runs no schema statement of its own and has no failure result: it either returns true or leaves
// by an exception.
bool TSba_ConvertVersion::ConvertFrom3To4() {
    ConvertGraphDefs(3);
    SetProgress(50);
    SetVersion(4);
    SetProgress(80);
    ReloadResults();
    SetProgress(100);
    return true;
}

// Brings the rows in as a text file: header and rows go into a uniquely named file in the
// temporary folder, and one INSERT reads that file as if it were a table of a text database. The
// result turns true only after the INSERT, and the file is removed on success and on a caught
// failure alike.
bool TSba_ConvertVersion::ImportMetaDataRows() {
    const std::string folder = GetTempDir();
    const std::string name = GetUniqueName() + "MetaData.txt";
    const std::string path = folder + name;
    bool ok = false;
    try {
        {
            // The inner block closes the stream before the INSERT runs; otherwise the database
            // engine could read a file whose last lines are still in the buffer. Binary mode keeps
            // the explicit CR LF as written.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            if (!out) throw EInOutError("Cannot create " + path);
            // The engine must split the lines at the same character, so it is asked for and not
            // fixed as a comma. Fields are written without quotes, so no entry of the tables above
            // may contain the delimiter or a line break.
            const char delimiter = GetListDelimiter();
            auto writeLine = [&](const char* const* fields) {
                for (int i = 0; i < 11; ++i) {
                    if (i > 0) out << delimiter;
                    out << fields[i];
                }
                out << "\r\n";
            };
            writeLine(MetaDataHeader);
            for (const auto& row : MetaDataRows) writeLine(row);
            if (!out) throw EInOutError("Cannot write " + path);
        }
        // An internal statement: the folder and the name are this converter's own.
        Exec("Insert into MetaData select * FROM [Text; database=" + folder + "]." + name + ";");
        ok = true;
    } catch (const std::exception& e) {
        WriteLogLine("TSba_ConvertVersion.ImportMetaDataRows - " + std::string(e.what()), 1);
        NoteFailure(DatabaseOfSession() + ": " + e.what());
    }
    if (FileExists(path)) DeleteFile(path);
    return ok;
}

// With "Hits" as 12 and "Throughput" as 13 the result is "[Event ID] =12 or [Event ID] = 13"; a
// "Throughput" of -100 is left out. The text has no brackets around it, so a caller that adds an
// "and" must supply them.
std::string TSba_ConvertVersion::GetWebEventCondition() {
    std::string cond = "[Event ID] =" + IntToStr(metadataModule_->GetEventMapId("Hits"));
    const int32_t throughput = metadataModule_->GetEventMapId("Throughput");
    if (throughput != -100) cond += " or [Event ID] = " + IntToStr(throughput);
    return cond;
}

bool TSba_ConvertVersion::SplitWebEvents() {
    try {
        // Built once, so that the copy and the delete pick the same rows. The copy comes first: if
        // it throws, the delete is skipped and the events stay in Event_Meter. When the table
        // exists already only the delete runs, which lets a repeat finish a split that stopped
        // between the two.
        const std::string cond = GetWebEventCondition();
        // An existing table is kept as it is.
        if (!metadataModule_->TableExists("WebEvent_Meter"))
            Exec("SELECT [Event Instance ID],[Event ID],[End Time],[Value],[Group ID],[Vuser ID],[Host ID],[Script ID],"
                 "[Result ID] INTO WebEvent_Meter FROM Event_Meter where " + cond + ";");
        Exec("Delete from Event_Meter where " + cond + ";");
        return true;
    } catch (const std::exception& e) {
        WriteLogLine("TSba_ConvertVersion.SplitWebEvents - " + std::string(e.what()), 1);
        NoteFailure(DatabaseOfSession() + ": " + e.what());
        return false;
    }
}

// Replaces the session's catalogue with the template's. The rows lie on two connections, so they
// are carried over one at a time through a pair of open tables.
bool TSba_ConvertVersion::RefreshMetaDataTable() {
    try {
        // Checked before the delete, so a session keeps its catalogue when there is no template to
        // copy from.
        if (!TemplateDatabase() || !TemplateDatabase()->Connection().Connected())
            throw Exception("The template database is not open");
        Exec("Delete from MetaData");
        TAdoTable source;
        source.SetConnection(&TemplateDatabase()->Connection());
        source.SetTableName("MetaData");
        source.Open();
        TAdoTable target;
        target.SetConnection(&sessionDatabase_->Connection());
        target.SetTableName("MetaData");
        target.Open();
        while (!source.Eof()) {
            target.Last();
            target.Append();
            // Fields are matched by position, so both tables must have the same column order.
            // Column 2, the field number in the order of MetaDataHeader, is carried as an integer
            // and the others as text.
            for (int i = 0; i < source.FieldCount(); ++i) {
                if (i == 2)
                    target.Fields(i).SetAsInteger(source.Fields(i).AsInteger());
                else
                    target.Fields(i).SetAsString(source.Fields(i).AsString());
            }
            target.Post();
            source.Next();
        }
        target.Close();
        source.Close();
        return true;
    } catch (const std::exception& e) {
        WriteLogLine("TSba_ConvertVersion.RefreshMetaDataTable - " + std::string(e.what()), 1);
        NoteFailure(DatabaseOfSession() + ": " + e.what());
        return false;
    }
}

bool TSba_ConvertVersion::DeleteMtdFile() {
    // Only "mtd" is appended, so a dot before it has to come from SessionStem.
    const std::string cache = TSba_ResultMgr::SessionStem(SessionFile()) + "mtd";
    try {
        // errno is taken at once, before another call can change it. A file that cannot be deleted
        // gives its errno, a directory of that name gives EISDIR, and an absent or deleted file
        // gives 0. The test below looks at the disk again, so success means that nothing of that
        // name is left, and a cache that never existed counts as success.
        const int error = FileExists(cache) && !DeleteFile(cache) ? errno : DirectoryExists(cache) ? EISDIR : 0;
        if (FileExists(cache) || DirectoryExists(cache)) {
            // A cache that stays would be read at the next opening.
            WriteLogLine("TSba_ConvertVersion.DeleteMtdFile - " + cache + " cannot be removed", 1);
            NoteFailure("Cannot remove " + cache + (error ? ": " + SysErrorMessage(error) : std::string()));
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        WriteLogLine("TSba_ConvertVersion.DeleteMtdFile - " + std::string(e.what()), 1);
        NoteFailure(e.what());
        return false;
    }
}

// Works on the ini in memory and writes it back with UpdateFile at the end, on the failure path
// too.
void TSba_ConvertVersion::UpdateSessionFile(int step) {
    TMemIniFile ini(SessionFile());
    // Applies to a count of exactly 1, whose entry has the suffix 0. The three names and the three
    // fragments belong together by position; Aminimum and Amaximum are columns that step 2 adds in
    // AlterTables.
    if (step == 2 && ini.SectionExists(kDimensionFunctionsSection) && ini.ReadInteger(kDimensionFunctionsSection, "DimeFuncCount", 0) == 1) {
        ini.WriteString(kDimensionFunctionsSection, "DimensionName_UI0", "Transaction Response Time,Aminimum,Amaximum");
        ini.WriteString(kDimensionFunctionsSection, "DimensionFragmentValues_UI0",
                        "!([Value]-[Think Time])!,!([Value]-[Think Time])!,!([Value]-[Think Time])!");
    }
    // Read before the count is set to 0 below. A count of 2 means the sections Graph_0 and
    // Graph_1.
    const int32_t n = ini.ReadInteger("ExsistTemplateGraphs", "NumberOfGraphs", 0);
    try {
        if (step == 1)
            for (int32_t i = 0; i < n; ++i) {
                const std::string table = ini.ReadString("Graph_" + IntToStr(i), "TableNum", "");
                if (!table.empty()) metadataModule_->DropTable(table);
            }
        if (step == 2) {
            const int32_t results = ReadSessionCount(ini, "Workspace", "NumResults", 1, NumberedSections(ini, "Result"));
            for (int32_t i = 0; i < results; ++i) {
                const std::string section = "Result" + IntToStr(i);
                ini.WriteBool(section, "ResInSD", isSummaryData_);
                // -1 stands for a missing key, so a result that already has a start time keeps its
                // four values. The odd spelling of the key is what the file holds and must be the
                // same in the read and the write.
                if (ini.ReadInteger(section, "FSartTime", -1) == -1) {
                    ini.WriteInteger(section, "WebGran", 5);
                    ini.WriteBool(section, "FilterEdge", false);
                    ini.WriteInteger(section, "FSartTime", 0);
                    ini.WriteInteger(section, "FEndTime", 0);
                }
            }
        }
    } catch (...) {
        // Some tables may be dropped by now, so the file must stop listing the graphs that used
        // them before the error goes on to the caller. An exception from the saving itself would
        // replace the first one.
        ini.WriteInteger("ExsistTemplateGraphs", "NumberOfGraphs", 0);
        resultMgr_->SaveToIni(ini);
        ini.UpdateFile();
        throw;
    }
    ini.WriteInteger("ExsistTemplateGraphs", "NumberOfGraphs", 0);
    resultMgr_->SaveToIni(ini);
    ini.UpdateFile();
}

// The automation server has no main window whose tree would show the session.
void TSba_ConvertVersion::RefreshMainWindowTree() {}

}  // namespace sba
