#pragma once
// The nine reader callbacks registered with SetAnaLoadCBs and the current-loader reference through
// which they reach the loader. Every callback catches every exception and then answers -1.
#include <atomic>
#include <cstdint>

#include "EveReaderAbi.h"

namespace sba {

class TSba_ImportLoader;

// The one-reference cell that holds the current loader.
struct TSba_CurrentLoaderCell {
    TSba_ImportLoader* Loader = nullptr;
};

// Stores the cell as the process-wide current loader; answers true.
bool SetCurrentLoader(TSba_CurrentLoaderCell* cell);
// Clears the reference; answers 1.
int32_t ClearCurrentLoader();
// The current loader, or nullptr.
TSba_ImportLoader* CurrentLoader();

// The callbacks in the order of SetAnaLoadCBs.
TAnaLoadCBs LoaderCallbacks();

extern "C" {
int32_t DataPointCB(double time, const char* name, double value, int32_t vuserId, const char* group);
int32_t TransactionCB(double startTime, double endTime, const char* name, int64_t instanceId,
                      int64_t fatherInstanceId, double thinkTime, double wastedTime, int32_t status, int32_t vuserId,
                      const char* group, int16_t kind);
int32_t TraceRouteCB(const char* sourceName, const char* sourceIp, const char* destName, const char* destIp,
                     int32_t unused5, int32_t unused6, int32_t skip, double unused8, double unused9, double endTime,
                     int32_t unused11, int32_t value);
int32_t NetworkSegmentCB(const char* hopName, const char* hopIp, int32_t unused3, int32_t value, int32_t skip,
                         int32_t unused6, int32_t unused7, int32_t unused8, int32_t hopIndex, double endTime,
                         const char* unused11);
int32_t ErrorCB(const char* message, int32_t messageId, int64_t instanceId, double endTime, int32_t line,
                const char* action, int32_t iteration, int32_t vuserId, const char* group, int32_t unused10,
                int32_t unused11);
int32_t SqlBreakdownInfoCB(const char* text, int64_t instanceId);
int32_t WebBreakdownCB(double startTime, double endTime, const char* name, int64_t instanceId,
                       int64_t fatherInstanceId, double thinkTime, double wastedTime, int32_t vuserId,
                       const char* group, double dns, double connection, double server, double network,
                       double ftpAuth, double receive, double size, double firstBuffer, double ssl, double error,
                       double client, int16_t mainUrl, const char* contentType, int32_t httpStatus,
                       int32_t retryCount, int32_t lastSocketError, int32_t socketFunctionError, int32_t stageError,
                       int32_t serverIp, const char* referenceName, int32_t sarmClickId);
int32_t SarmTransactionCB(const TSarmAreaRec* rec);
int32_t SarmRequestCB(const TSarmRequestRec* rec);
}

}  // namespace sba
