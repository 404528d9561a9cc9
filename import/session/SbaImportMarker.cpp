#include "SbaImportMarker.h"

#include "FileSystem.h"
#include "IniFiles.h"
#include "SbaResultMgr.h"

namespace sba {
namespace {

constexpr const char* Section = "Import";

}  // namespace

std::string TSba_ImportMarker::FileName(const std::string& sessionFile) {
    return TSba_ResultMgr::SessionStem(sessionFile) + "imp";
}

bool TSba_ImportMarker::Read(const std::string& sessionFile, TSba_ImportMarker& marker) {
    const std::string file = FileName(sessionFile);
    if (!FileExists(file)) return false;
    TMemIniFile ini(file);
    marker.ResultID = ini.ReadInteger(Section, "ResultID", -1);
    marker.NewSession = ini.ReadBool(Section, "NewSession", false);
    marker.DBType = ini.ReadInteger(Section, "DBType", 1);
    marker.CurrServer = ini.ReadString(Section, "CurrServer", "");
    marker.DataBaseName = ini.ReadString(Section, "DataBaseName", "");
    marker.DataBaseId = ini.ReadString(Section, "DataBaseId", "");
    return marker.ResultID >= 0;
}

void TSba_ImportMarker::Write(const std::string& sessionFile) const {
    TMemIniFile ini(FileName(sessionFile));
    ini.Clear();
    ini.WriteInteger(Section, "ResultID", ResultID);
    ini.WriteBool(Section, "NewSession", NewSession);
    ini.WriteInteger(Section, "DBType", DBType);
    ini.WriteString(Section, "CurrServer", CurrServer);
    ini.WriteString(Section, "DataBaseName", DataBaseName);
    if (!DataBaseId.empty()) ini.WriteString(Section, "DataBaseId", DataBaseId);
    ini.UpdateFile();  // a temporary file renamed over the name: never half written
}

bool TSba_ImportMarker::Exists(const std::string& sessionFile) { return FileExists(FileName(sessionFile)); }

void TSba_ImportMarker::Remove(const std::string& sessionFile) { DeleteFile(FileName(sessionFile)); }

}  // namespace sba
