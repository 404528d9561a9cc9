#pragma once
// What libana_ext offers the reading library besides its entry points.
#include "EveReaderAbi.h"

extern "C" {
// The registered callbacks (all NULL until SetAnaLoadCBs) and report record.
__attribute__((visibility("default"))) const TAnaLoadCBs* AnaExtCallbacks(void);
__attribute__((visibility("default"))) const TEveReaderReport* AnaExtReport(void);
}
