#pragma once
// TSba_LoaderDataHandler: the import thread's helper that follows a loader's transaction rows and
// finishes the transaction percentiles after a successful run. Made through an installed factory;
// without one a run has no handler.
#include <cstdint>
#include <functional>
#include <memory>

namespace sba {

class TSba_DatabaseDataModule;
class TSba_ImportLoader;

class TSba_LoaderDataHandler {
public:
    virtual ~TSba_LoaderDataHandler() = default;
    virtual void SetDatabase(TSba_DatabaseDataModule* database) = 0;
    virtual void SetLoader(TSba_ImportLoader* loader, int32_t sessionResultCount, bool summaryMode) = 0;
    // After a successful load; raises on failure.
    virtual void Finish() = 0;
};

using TSba_LoaderDataHandlerFactory = std::function<std::unique_ptr<TSba_LoaderDataHandler>()>;
// Installs the factory (an empty one removes it) and answers the previous one.
TSba_LoaderDataHandlerFactory SetLoaderDataHandlerFactory(TSba_LoaderDataHandlerFactory factory);
// A new handler, or nullptr without a factory.
std::unique_ptr<TSba_LoaderDataHandler> CreateLoaderDataHandler();

}  // namespace sba
