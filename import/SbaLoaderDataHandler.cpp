/*
 * Keeps one process-wide factory behind a mutex and makes each handler through a copy of it.
 */
#include "SbaLoaderDataHandler.h"

#include <mutex>

namespace sba {
namespace {
std::mutex factoryMutex;
TSba_LoaderDataHandlerFactory& Factory() {
    static TSba_LoaderDataHandlerFactory factory;
    return factory;
}
}  // namespace

TSba_LoaderDataHandlerFactory SetLoaderDataHandlerFactory(TSba_LoaderDataHandlerFactory factory) {
    std::lock_guard lock(factoryMutex);
    std::swap(Factory(), factory);
    return factory;
}

std::unique_ptr<TSba_LoaderDataHandler> CreateLoaderDataHandler() {
    TSba_LoaderDataHandlerFactory factory;
    {
        std::lock_guard lock(factoryMutex);
        // Copied so that the call below runs unlocked; a factory that installs another one would
        // otherwise block on this mutex.
        factory = Factory();
    }
    return factory ? factory() : nullptr;
}

}  // namespace sba
