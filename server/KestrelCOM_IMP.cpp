#include "KestrelCOM_IMP.h"

#include "Apartment.h"
#include "ConvertsionTemplate.h"
#include "FoundationInit.h"
#include "SbaCOM_ReportManager.h"
#include "SbaCOM_Result.h"
#include "SbaCOM_Statistics.h"
#include "SbaChartDataInit.h"
#include "SbaDbLoader7.h"
#include "SbaImportSummary.h"
#include "SettingsLog.h"
#include "Sba_UINamesMap.h"
#include "SmartAnalysisDocument.h"

namespace sba {

namespace {
bool initialized = false;

// Made at the end of the first start-up, so destroyed before what the start-up made: the unload
// of the library (or the end of the process) stops the server in reverse order.
struct TUnloadGuard {
    ~TUnloadGuard() {
        try {
            KestrelCOMFinalize();
        } catch (...) {
        }
    }
};
}  // namespace

TSba_SilentObjectFactory::TSba_SilentObjectFactory(TComServer& server, const TClassInfo& classInfo, TCreator creator,
                                                   TClassInstancing instancing, TThreadingModel threadingModel)
    : TAutoObjectFactory(server, classInfo, std::move(creator), instancing, threadingModel) {
    SetShowErrors(false);
}

void KestrelCOMInitialize() {
    if (initialized) return;
    FoundationInitialize();
    ChartDataInitialize();
    // The conversion policies of the data directory's conversion templates.
    LoadSesVersionInfo();
    UINamesMapInitialize();
    WriteLogLine("KestrelCOM_IMP initialization - begin", 3);
    TComServer& server = ComServer();
    server.SetTypeLib(&KestrelCOMTypeLib());
    auto add = [&](const TClassInfo& info, TAutoObjectFactory::TCreator creator) {
        server.AddFactory(std::make_unique<TSba_SilentObjectFactory>(
            server, info, std::move(creator), TClassInstancing::ciMultiInstance, TThreadingModel::tmApartment));
    };
    add(ClassInfo_Sba_KestrelCOMInterface(), TAutoObjectFactory::CreatorOf<TSba_KestrelCOMInterface>());
    add(ClassInfo_SbaCOM_Result(), TAutoObjectFactory::CreatorOf<TSbaCOM_Result>());
    add(ClassInfo_SbaCOM_Report(), TAutoObjectFactory::CreatorOf<TSbaCOM_Report>());
    add(ClassInfo_SbaCOM_ReportManager(), TAutoObjectFactory::CreatorOf<TSbaCOM_ReportManager>());
    add(ClassInfo_SbaCOM_ResultManager(), TAutoObjectFactory::CreatorOf<TSbaCOM_ResultManager>());
    add(ClassInfo_SbaCOM_Statistics(), TAutoObjectFactory::CreatorOf<TSba_Statistics>());
    server.SetUIInteractive(false);
    // Results of the current generation import through their own loader; every import ends with
    // the session's summary.
    InstallDbLoader7();
    InstallImportSummary();
    InstallSmartAnalysis();
    WriteLogLine("KestrelCOM_IMP initialization - end", 3);
    initialized = true;
    static TUnloadGuard unload;
}

void KestrelCOMFinalize() {
    if (!initialized) return;
    initialized = false;
    UninstallImportSummary();
    ComServer().ClearFactories();
    ComServer().SetUIInteractive(true);
    UINamesMapFinalize();
    UnloadSesVersionInfo();
    ChartDataFinalize();
    FoundationFinalize();
}

bool KestrelCOMInitialized() { return initialized; }

}  // namespace sba
