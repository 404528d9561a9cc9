/*
 * Fills the measurement-data registry with the J2EE and SARM factories.
 */
#include "MsrDataRegistration.h"

#include "J2EEMsrData.h"
#include "MsrDataRegistry.h"
#include "MsrsTree.h"
#include "SARMMsrData.h"

namespace sba {

void RegisterDiagnosticsMsrData() {
    // The registry must exist by the first call: the static keeps the result, false included, and
    // the lambda does not run again.
    static const bool registered = [] {
        if (!MsrDataRegistry) return false;
        MsrDataRegistry->Register(MsrKindJ2EEMethod, "", CreateJ2EEMethodData);
        MsrDataRegistry->Register(MsrKindTransaction, "J2EE Transaction", CreateJ2EETransactionData);
        MsrDataRegistry->Register(MsrKindUrlRequest, "URL Request", CreateJ2EEUrlRequestData);
        MsrDataRegistry->Register(MsrKindSarmArea, "", CreateSARMAreaData);
        // Both families use this kind; the type name tells their factories apart.
        MsrDataRegistry->Register(MsrKindTransaction, "SARM Transaction", CreateSARMTransactionData);
        MsrDataRegistry->Register(MsrKindUrlRequest, "SARM Request", CreateSARMRequestData);
        return true;
    }();
    (void)registered;
}

}  // namespace sba
