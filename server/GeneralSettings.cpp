/*
 * Reads the server's settings from an ini file in the data directory, or gives the defaults when
 * there is no data path.
 */
#include "GeneralSettings.h"

#include "IniFiles.h"
#include "SbaSettings.h"

namespace sba {

TGeneralSettings ReadGeneralSettings() {
    TGeneralSettings s;
    const std::string dataPath = GetDataPath();
    if (dataPath.empty()) return s;
    TMemIniFile ini(dataPath + "GeneralSettings.txt");
    // Each field is its own fallback, so defaults are set only in TGeneralSettings.
    s.MonBaseGran = ini.ReadInteger("General", "MonBaseGran", s.MonBaseGran);
    s.HideMessagesInCOMServerMode = ini.ReadBool("general", "HideMessagesInCOMServerMode", s.HideMessagesInCOMServerMode);
    s.ComServerDataCreationMode = ini.ReadInteger("General", "ComServerDataCreationMode", s.ComServerDataCreationMode);
    s.AppSightBridge = ini.ReadString("General", "AppSightBridge", s.AppSightBridge);
    return s;
}

}  // namespace sba
