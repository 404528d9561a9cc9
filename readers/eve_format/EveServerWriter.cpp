// TEveWriter: the server-side breakdown records (SARM areas and requests, J2EE calls).
#include "EveFormat.h"
#include "EveWriter.h"

namespace sba::eve {

// The five texts come first, then the two indexes, the order in which DispatchSarmArea reads them.
// Frame closes the payload and empties it for the next record.
void TEveWriter::SarmArea(const char* col1, const char* col2, const char* col3, const char* col4, const char* col5,
                          int32_t areaIndex, int32_t parentIndex) {
    for (const char* s : {col1, col2, col3, col4, col5}) Text(s);
    I32(areaIndex);
    I32(parentIndex);
    Frame(KindSarmArea);
}

// Unlike the area record, the numbers precede the texts here; DispatchSarmRequest relies on that.
void TEveWriter::SarmRequest(int32_t areaIndex, int32_t clickId, double serverTime, double networkTime,
                             const char* server, const char* script) {
    I32(areaIndex);
    I32(clickId);
    F64(serverTime);
    F64(networkTime);
    Text(server);
    Text(script);
    Frame(KindSarmRequest);
}

// With the path "a" the payload is 47 bytes: 3 for the text, 8 for the time, 36 for the
// statistics.
void TEveWriter::J2eeTransactionCall(const char* path, double time, const TStats& stats) {
    Text(path);
    F64(time);
    I32(stats.Count);
    for (double v : {stats.Sum, stats.Max, stats.Min, stats.SumSq}) F64(v);
    Frame(KindJ2eeTransactionCall);
}

// The record holds no reference to its transaction. The reader links them by position, so the
// transaction call must be written first.
void TEveWriter::J2eeUrlRequest(const char* url, const char* host, const char* process, double time,
                                const TStats& stats) {
    Text(url);
    Text(host);
    Text(process);
    F64(time);
    I32(stats.Count);
    for (double v : {stats.Sum, stats.Max, stats.Min, stats.SumSq}) F64(v);
    Frame(KindJ2eeUrlRequest);
}

// The single count serves both sets of statistics; the Count fields of total and net are not
// stored.
void TEveWriter::J2eeMethodCall(const char* layer, const char* className, const char* method, const char* sql,
                                bool ofUrlRequest, double time, int32_t count, const TStats& total,
                                const TStats& net, int32_t flag1, int32_t flag2) {
    for (const char* s : {layer, className, method, sql}) Text(s);
    // Stored as four bytes, and the reader accepts only 0 and 1.
    I32(ofUrlRequest ? 1 : 0);
    F64(time);
    I32(count);
    for (double v : {total.Sum, total.Max, total.Min, total.SumSq, net.Sum, net.Max, net.Min, net.SumSq}) F64(v);
    I32(flag1);
    I32(flag2);
    Frame(KindJ2eeMethodCall);
}

}  // namespace sba::eve
