#pragma once
// "GeneralSettings.txt" of the data directory, as the automation server reads it (a plain ini
// file; a missing file or key gives the default).
#include <cstdint>
#include <string>

namespace sba {

struct TGeneralSettings {
    int32_t MonBaseGran = -1;                // [General] MonBaseGran
    bool HideMessagesInCOMServerMode = true;  // [General] HideMessagesInCOMServerMode
    int32_t ComServerDataCreationMode = 1;   // [General] ComServerDataCreationMode
    std::string AppSightBridge;              // [General] AppSightBridge: the bridge library's file name
};

TGeneralSettings ReadGeneralSettings();

}  // namespace sba
