/*
 * Carries each record from the reader's C callbacks to the loader that is current at that moment.
 * A callback packs its arguments into a lambda; Forward looks up the loader through the atomic
 * cell pointer, runs the lambda and turns a missing loader or an exception into -1. The loader's
 * owner publishes its cell with SetCurrentLoader before the reader runs and calls
 * ClearCurrentLoader before it destroys the loader, because nothing here owns or counts either of
 * them.
 */
#include "SbaLoaderCallbacks.h"

#include "SbaImportLoader.h"

namespace sba {
namespace {

// Only the pointer to the cell is atomic; the Loader field inside is plain. The cell therefore has
// to be filled before it is published and must outlive its publication.
std::atomic<TSba_CurrentLoaderCell*> currentCell{nullptr};

// Runs the handler on the current loader; -1 without one or when the handler raises.
template <class F>
int32_t Forward(F&& handler) noexcept {
    // Exceptions must not leave through the C interface into the reader library; since Forward is
    // noexcept, one that escaped this block would end the process.
    try {
        // The pointer is loaded once, so the test and the use below see the same cell even if the
        // reference is cleared in between.
        TSba_CurrentLoaderCell* cell = currentCell.load();
        if (!cell || !cell->Loader) return -1;
        return handler(*cell->Loader);
    } catch (...) {
        return -1;
    }
}

// Turns a handler's bool into the callback's code: true gives 1, and false gives -1, the same code
// as a missing loader.
int32_t Answer(bool ok) { return ok ? 1 : -1; }

}  // namespace

bool SetCurrentLoader(TSba_CurrentLoaderCell* cell) {
    // Replaces whatever cell was current; the previous one is neither freed nor changed.
    currentCell = cell;
    return true;
}

int32_t ClearCurrentLoader() {
    currentCell = nullptr;
    return 1;
}

TSba_ImportLoader* CurrentLoader() {
    TSba_CurrentLoaderCell* cell = currentCell.load();
    return cell ? cell->Loader : nullptr;
}

TAnaLoadCBs LoaderCallbacks() {
    // The initialisation is positional, so the functions must stand in the field order of
    // TAnaLoadCBs. Several of them share no signature, but the order is still what ties each one
    // to its record kind.
    return TAnaLoadCBs{DataPointCB, TransactionCB,  TraceRouteCB,      NetworkSegmentCB, ErrorCB,
                       SqlBreakdownInfoCB, WebBreakdownCB, SarmTransactionCB, SarmRequestCB};
}

extern "C" {

int32_t DataPointCB(double time, const char* name, double value, int32_t vuserId, const char* group) {
    // The callback gets the time first, while the handler takes the name and the vuser before it,
    // so the arguments are reordered here.
    return Forward([&](TSba_ImportLoader& l) { return Answer(l.HandleDataPoint(name, vuserId, time, value, group)); });
}

int32_t TransactionCB(double startTime, double endTime, const char* name, int64_t instanceId,
                      int64_t fatherInstanceId, double thinkTime, double wastedTime, int32_t status, int32_t vuserId,
                      const char* group, int16_t kind) {
    return Forward([&](TSba_ImportLoader& l) {
        return Answer(l.HandleTransaction(startTime, endTime, name, instanceId, fatherInstanceId, thinkTime,
                                          wastedTime, status, vuserId, group, kind));
    });
}

int32_t TraceRouteCB(const char* sourceName, const char* sourceIp, const char* destName, const char* destIp,
                     int32_t unused5, int32_t unused6, int32_t skip, double unused8, double unused9, double endTime,
                     int32_t unused11, int32_t value) {
    return Forward([&](TSba_ImportLoader& l) {
        // The handler's number is passed on as it is, without Answer, so a loader can return
        // values other than 1 and -1.
        return l.HandleTraceRoute(sourceName, sourceIp, destName, destIp, unused5, unused6, skip, unused8, unused9,
                                  endTime, unused11, value);
    });
}

int32_t NetworkSegmentCB(const char* hopName, const char* hopIp, int32_t unused3, int32_t value, int32_t skip,
                         int32_t unused6, int32_t unused7, int32_t unused8, int32_t hopIndex, double endTime,
                         const char* unused11) {
    return Forward([&](TSba_ImportLoader& l) {
        return Answer(l.HandleNetworkSegment(hopName, hopIp, unused3, value, skip, unused6, unused7, unused8,
                                             hopIndex, endTime, unused11));
    });
}

int32_t ErrorCB(const char* message, int32_t messageId, int64_t instanceId, double endTime, int32_t line,
                const char* action, int32_t iteration, int32_t vuserId, const char* group, int32_t unused10,
                int32_t unused11) {
    return Forward([&](TSba_ImportLoader& l) {
        return Answer(l.HandleError(message, messageId, instanceId, endTime, line, action, iteration, vuserId, group,
                                    unused10, unused11));
    });
}

int32_t SqlBreakdownInfoCB(const char* text, int64_t instanceId) {
    return Forward([&](TSba_ImportLoader& l) { return Answer(l.HandleSqlBreakdownInfo(text, instanceId)); });
}

int32_t WebBreakdownCB(double startTime, double endTime, const char* name, int64_t instanceId,
                       int64_t fatherInstanceId, double thinkTime, double wastedTime, int32_t vuserId,
                       const char* group, double dns, double connection, double server, double network,
                       double ftpAuth, double receive, double size, double firstBuffer, double ssl, double error,
                       double client, int16_t mainUrl, const char* contentType, int32_t httpStatus,
                       int32_t retryCount, int32_t lastSocketError, int32_t socketFunctionError, int32_t stageError,
                       int32_t serverIp, const char* referenceName, int32_t sarmClickId) {
    // The handler addresses these values by position: dns is 0, size is 6 and client is 10.
    // Reordering the list would shift values into other components without a compile error.
    const double components[11] = {dns, connection, server, network, ftpAuth, receive, size, firstBuffer, ssl, error,
                                   client};
    // Also positional, from httpStatus at 0 to serverIp at 5.
    const int32_t ints[6] = {httpStatus, retryCount, lastSocketError, socketFunctionError, stageError, serverIp};
    return Forward([&](TSba_ImportLoader& l) {
        return Answer(l.HandleWebBreakdown(startTime, endTime, name, instanceId, fatherInstanceId, thinkTime,
                                           wastedTime, vuserId, group, components, mainUrl, contentType, ints,
                                           referenceName, sarmClickId));
    });
}

int32_t SarmTransactionCB(const TSarmAreaRec* rec) {
    // A null record is answered with -1 before it is dereferenced; the handler takes a reference
    // and cannot test for it.
    return Forward([&](TSba_ImportLoader& l) { return rec ? Answer(l.HandleSarmArea(*rec)) : -1; });
}

int32_t SarmRequestCB(const TSarmRequestRec* rec) {
    return Forward([&](TSba_ImportLoader& l) { return rec ? Answer(l.HandleSarmRequest(*rec)) : -1; });
}
}

}  // namespace sba
