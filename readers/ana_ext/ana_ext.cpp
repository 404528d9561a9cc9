// The registration library: keeps the nine record callbacks and the J2EE report record, one copy
// per process, for the reading library (libtrans_server) to call.
#include "AnaExt.h"

namespace {
TAnaLoadCBs callbacks{};
TEveReaderReport report{};
}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t SetAnaLoadCBs(TDataPointCB dataPoint, TTransactionCB transaction,
                                                             TTraceRouteCB traceRoute, TNetworkSegmentCB segment,
                                                             TErrorCB error, TSqlBreakdownInfoCB sqlInfo,
                                                             TWebBreakdownCB webBreakdown,
                                                             TSarmTransactionCB sarmTransaction,
                                                             TSarmRequestCB sarmRequest) {
    callbacks = TAnaLoadCBs{dataPoint, transaction, traceRoute, segment, error, sqlInfo, webBreakdown,
                            sarmTransaction, sarmRequest};
    return 0;
}

__attribute__((visibility("default"))) int32_t SetEVEReaderReport(const TEveReaderReport* rec) {
    report = rec ? *rec : TEveReaderReport{};
    return 0;
}

const TAnaLoadCBs* AnaExtCallbacks(void) { return &callbacks; }
const TEveReaderReport* AnaExtReport(void) { return &report; }
}
