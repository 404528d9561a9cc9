// The four exports of our report generator's library.
#include "CoRG_Facade.h"
#include "SingleClassServer.h"

SBA_SINGLE_CLASS_SERVER_EXPORTS(sba::ReportGeneratorTypeLib(), sba::ClassInfo_RG_Facade(), sba::CoRG_Facade)
