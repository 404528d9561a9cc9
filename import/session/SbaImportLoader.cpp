/*
 * Keeps the process-wide factory that makes import loaders, and the answers a loader inherits for
 * reader records it does not take. A factory has to be installed with SetImportLoaderFactory
 * first; CreateImportLoader then copies it, calls it and turns an empty result into an exception,
 * so its callers never receive a null loader. The inherited handlers answer false, or -1 for a
 * trace route, and the reader callbacks hand both on as -1.
 */
#include "SbaImportLoader.h"

#include <mutex>

#include "CopyFilesThread.h"
#include "SysUtils.h"

namespace sba {
namespace {
std::mutex factoryMutex;
// The static is built on the first call, so a factory can be installed even while another source
// file's statics are being initialised. Callers hold factoryMutex for as long as they use the
// reference.
TSba_ImportLoaderFactory& Factory() {
    static TSba_ImportLoaderFactory factory;
    return factory;
}
}  // namespace

bool TSba_ImportLoader::PendingInsertReady(const TCopyFilesThread& copier) { return copier.Done(PendingCopyIndex()); }

bool TSba_ImportLoader::HandleDataPoint(const char*, int32_t, double, double, const char*) { return false; }
bool TSba_ImportLoader::HandleTransaction(double, double, const char*, int64_t, int64_t, double, double, int32_t,
                                          int32_t, const char*, int16_t) {
    return false;
}
int32_t TSba_ImportLoader::HandleTraceRoute(const char*, const char*, const char*, const char*, int32_t, int32_t,
                                            int32_t, double, double, double, int32_t, int32_t) {
    return -1;
}
bool TSba_ImportLoader::HandleNetworkSegment(const char*, const char*, int32_t, int32_t, int32_t, int32_t, int32_t,
                                             int32_t, int32_t, double, const char*) {
    return false;
}
bool TSba_ImportLoader::HandleError(const char*, int32_t, int64_t, double, int32_t, const char*, int32_t, int32_t,
                                    const char*, int32_t, int32_t) {
    return false;
}
bool TSba_ImportLoader::HandleSqlBreakdownInfo(const char*, int64_t) { return false; }
bool TSba_ImportLoader::HandleWebBreakdown(double, double, const char*, int64_t, int64_t, double, double, int32_t,
                                           const char*, const double (&)[11], int16_t, const char*,
                                           const int32_t (&)[6], const char*, int32_t) {
    return false;
}
bool TSba_ImportLoader::HandleSarmArea(const TSarmAreaRec&) { return false; }
bool TSba_ImportLoader::HandleSarmRequest(const TSarmRequestRec&) { return false; }
TEveReaderReport TSba_ImportLoader::BuildReaderReport() { return TEveReaderReport{this, nullptr, nullptr, nullptr}; }

TSba_ImportLoaderFactory SetImportLoaderFactory(TSba_ImportLoaderFactory factory) {
    std::lock_guard lock(factoryMutex);
    // After the swap the parameter holds the previous factory, which the caller can keep and
    // install again.
    std::swap(Factory(), factory);
    return factory;
}

std::unique_ptr<TSba_ImportLoader> CreateImportLoader(int32_t generation, TSba_DatabaseDataModule* database,
                                                      TSba_DirsCollection* dirs) {
    // The factory is copied under the lock but called after its release; a factory that itself
    // called SetImportLoaderFactory would otherwise lock the same mutex twice.
    TSba_ImportLoaderFactory factory;
    {
        std::lock_guard lock(factoryMutex);
        factory = Factory();
    }
    std::unique_ptr<TSba_ImportLoader> loader = factory ? factory(generation, database, dirs) : nullptr;
    if (!loader) throw Exception("No loader for result generation " + std::to_string(generation));
    return loader;
}

}  // namespace sba
