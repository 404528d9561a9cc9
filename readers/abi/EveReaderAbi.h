/* The C interface of the event-file reader libraries (libdriver, libtrans_server, libana_ext):
 * the nine record callbacks the engine registers with SetAnaLoadCBs, the report record of
 * SetEVEReaderReport and the entry points' signatures. Texts are zero-terminated 8-bit strings
 * that may be NULL; they point into the reader's buffer and are valid during the call only. */
#ifndef SBA_EVE_READER_ABI_H
#define SBA_EVE_READER_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Open codes of OpenEveFileEx. */
enum {
    EVE_OPEN_OK = 0,
    EVE_OPEN_DISK_SHORTAGE = -42, /* opened; written while a disk ran short */
    EVE_OPEN_ABNORMAL = -43       /* the file has no closing record */
};

/* 1: data point. */
typedef int32_t (*TDataPointCB)(double time, const char* name, double value, int32_t vuserId,
                                const char* group);
/* 2: transaction. */
typedef int32_t (*TTransactionCB)(double startTime, double endTime, const char* name, int64_t instanceId,
                                  int64_t fatherInstanceId, double thinkTime, double wastedTime,
                                  int32_t status, int32_t vuserId, const char* group, int16_t kind);
/* 3: traceroute (network path). */
typedef int32_t (*TTraceRouteCB)(const char* sourceName, const char* sourceIp, const char* destName,
                                 const char* destIp, int32_t unused5, int32_t unused6, int32_t skip,
                                 double unused8, double unused9, double endTime, int32_t unused11,
                                 int32_t value);
/* 4: network segment (hop). */
typedef int32_t (*TNetworkSegmentCB)(const char* hopName, const char* hopIp, int32_t unused3,
                                     int32_t value, int32_t skip, int32_t unused6, int32_t unused7,
                                     int32_t unused8, int32_t hopIndex, double endTime,
                                     const char* unused11);
/* 5: error. */
typedef int32_t (*TErrorCB)(const char* message, int32_t messageId, int64_t instanceId, double endTime,
                            int32_t line, const char* action, int32_t iteration, int32_t vuserId,
                            const char* group, int32_t unused10, int32_t unused11);
/* 6: SQL breakdown information. */
typedef int32_t (*TSqlBreakdownInfoCB)(const char* text, int64_t instanceId);
/* 7: web page breakdown. The eleven components in the order DNS Resolution, Connection, Server,
 * Network, FTP Authentication, Receive, Size, First Buffer, SSL Handshaking, Error, Client. */
typedef int32_t (*TWebBreakdownCB)(double startTime, double endTime, const char* name, int64_t instanceId,
                                   int64_t fatherInstanceId, double thinkTime, double wastedTime,
                                   int32_t vuserId, const char* group, double dns, double connection,
                                   double server, double network, double ftpAuth, double receive,
                                   double size, double firstBuffer, double ssl, double error,
                                   double client, int16_t mainUrl, const char* contentType,
                                   int32_t httpStatus, int32_t retryCount, int32_t lastSocketError,
                                   int32_t socketFunctionError, int32_t stageError, int32_t serverIp,
                                   const char* referenceName, int32_t sarmClickId);

/* SARM area record (callback 8). */
typedef struct TSarmAreaRec {
    const char* Col1;
    const char* Col2;
    const char* Col3;
    const char* Col4;
    const char* Col5;
    int32_t AreaIndex;
    int32_t ParentIndex; /* -1 for a root area */
} TSarmAreaRec;

/* SARM request record (callback 9). */
typedef struct TSarmRequestRec {
    int32_t AreaIndex;
    int32_t ClickId;
    uint8_t Unused[8];
    double ServerTime;
    double NetworkTime;
    const char* ServerName; /* NULL: "N/A" */
    const char* ScriptName; /* NULL: "NONE" */
} TSarmRequestRec;

/* 8 and 9: SARM area and SARM request. */
typedef int32_t (*TSarmTransactionCB)(const TSarmAreaRec* rec);
typedef int32_t (*TSarmRequestCB)(const TSarmRequestRec* rec);

/* The nine callbacks in the order of SetAnaLoadCBs. */
typedef struct TAnaLoadCBs {
    TDataPointCB DataPoint;
    TTransactionCB Transaction;
    TTraceRouteCB TraceRoute;
    TNetworkSegmentCB NetworkSegment;
    TErrorCB Error;
    TSqlBreakdownInfoCB SqlBreakdownInfo;
    TWebBreakdownCB WebBreakdown;
    TSarmTransactionCB SarmTransaction;
    TSarmRequestCB SarmRequest;
} TAnaLoadCBs;

/* J2EE transaction tree call: a dot-separated transaction path and its calls' statistics. The
 * loader writes the out fields back; a nil or empty path is replaced by a static text. */
typedef struct TJ2eeTransactionCallRec {
    const char* Path;
    double Time;         /* absolute seconds */
    double RelativeTime; /* out: the time written */
    int32_t Count;
    double Sum;
    double Max;
    double Min;
    double SumSq;
    int32_t EventId;    /* out: Event_map id of the J2EE transaction */
    int32_t TreePathId; /* out */
} TJ2eeTransactionCallRec;

/* J2EE URL request under a transaction call. A nil or empty host is replaced by a static text. */
typedef struct TJ2eeUrlRequestRec {
    int32_t Reserved0;
    const char* Url;
    const char* Host;
    const char* Process; /* third column of AppHost */
    int32_t FatherEventId;
    double Time; /* relative to the scenario start */
    int32_t Count;
    double Sum;
    double Max;
    double Min;
    double SumSq;
    int32_t ParentTreePathId; /* set by the reader */
    int32_t UrlId;            /* out: URL_map id */
    int32_t AppHostId;        /* out */
    int32_t TreePathId;       /* out */
} TJ2eeUrlRequestRec;

/* J2EE method call, with its total and net times. */
typedef struct TJ2eeMethodCallRec {
    int32_t Reserved0;
    const char* Layer;
    const char* Class;
    const char* Method;
    const char* Sql;                      /* nil or empty: no SQL */
    const TJ2eeUrlRequestRec* UrlRequest; /* the request the call belongs to, or NULL */
    double Time;                          /* relative to the scenario start */
    int32_t Count;
    int32_t ParentTreePathId; /* set by the reader */
    int32_t TreePathId;       /* out */
    double TotalSum;
    double TotalMax;
    double TotalMin;
    double TotalSumSq;
    double NetSum;
    double NetMax;
    double NetMin;
    double NetSumSq;
    int32_t Flag1; /* the two method flags of J2EETBD_meter */
    int32_t Flag2;
} TJ2eeMethodCallRec;

/* The J2EE report record: a context and three handlers taking the context and a record
 * (TJ2eeTransactionCallRec, TJ2eeUrlRequestRec, TJ2eeMethodCallRec); each answers 1. */
typedef int32_t (*TEveReportHandler)(void* context, void* record);
typedef struct TEveReaderReport {
    void* Context;
    TEveReportHandler TransactionCall;
    TEveReportHandler UrlRequest;
    TEveReportHandler MethodCall;
} TEveReaderReport;

/* Entry points. */
typedef int32_t (*Tdrv_init)(const char* commandLine);
typedef int32_t (*Tdrv_free)(void);
typedef int32_t (*TReadEveFile)(const char* fileName);
typedef int32_t (*TOpenEveFileEx)(const char* fileName, int64_t* amount);
typedef int64_t (*TOpenEveFile)(const char* fileName);
typedef int32_t (*TReadNextRecordOfEveFile)(void);
typedef int32_t (*TCloseEveFile)(void);
typedef int32_t (*TSetAnaLoadCBs)(TDataPointCB, TTransactionCB, TTraceRouteCB, TNetworkSegmentCB, TErrorCB,
                                  TSqlBreakdownInfoCB, TWebBreakdownCB, TSarmTransactionCB, TSarmRequestCB);
typedef int32_t (*TSetEVEReaderReport)(const TEveReaderReport* report);

#ifdef __cplusplus
}
#endif

#endif
