/* The C interface of the two SQL log reader libraries. libsblogreader (Siebel object-manager logs)
 * and libOraTraceReader (Oracle trace files) export entry points of the same names with different
 * arguments, so each is bound through its own library handle. Every library keeps one reader and
 * one open file as its own state. */
#ifndef SBA_SQL_LOG_READER_ABI_H
#define SBA_SQL_LOG_READER_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* libsblogreader. Info buffers hold 264 bytes, the SQL buffer 8193. */
typedef int32_t (*TSblCreateLogReader)(void);
typedef int32_t (*TSblFreeLogReader)(void);
typedef int32_t (*TSblGetFirstTimeStamp)(int32_t* seconds);
typedef int32_t (*TSblGetLoginName)(char* buffer);
typedef int32_t (*TSblGetSessionID)(char* buffer);
typedef int32_t (*TSblGetIPAddress)(char* buffer);
/* 0: a statement; -1 or -3: the end of the log; other values: nothing this time. */
typedef int32_t (*TSblGetSQLData)(char* buffer, double* first, double* second, double* third, int32_t* seconds);
typedef int32_t (*TSblSetTimeDiff)(int32_t seconds);
typedef int32_t (*TSblOpenLog)(const char* fileName);

/* libOraTraceReader. The SQL buffer holds 8193 bytes. */
typedef int32_t (*TOraCreateLogReader)(void);
typedef int32_t (*TOraFreeLogReader)(void);
typedef int32_t (*TOraOpenLog)(const char* fileName, int32_t sessions);
typedef int32_t (*TOraSetInitTimeDiff)(double seconds);
typedef int32_t (*TOraSetTimScale)(double scale);
/* 0: a statement; 1: a new session; -1: a read error; -2: the end; -3: a time jump; others: read on. */
typedef int32_t (*TOraGetSQLData)(char* buffer, double* relTime, double* elapsed, double* first, double* second,
                                  double* third);

#ifdef __cplusplus
}
#endif

#endif
