/*
 * Turns one record payload into at most one call of the registered callback for its kind.
 * DispatchRecord wraps the payload in a Cursor and selects a decoder, which reads the fields in
 * their stored order, checks that the payload was used up exactly, and only then makes the call.
 * Texts are handed on as pointers into the payload, so its bytes must stay in place until the
 * callback returns. The record callbacks' own results are ignored in the decoders here.
 */
#include "EveDecoder.h"

#include "EveServerRecords.h"
#include "EveFormat.h"

namespace sba::eve {
namespace {

// Fields are read into locals first: the order of evaluation of call arguments is unspecified.
int32_t DataPoint(Cursor& c, const TAnaLoadCBs& cb) {
    const double time = c.F64();
    const char* name = c.Text();
    const double value = c.F64();
    const int32_t vuser = c.I32();
    const char* group = c.Text();
    // One check at the end is enough because the cursor remembers a failed read. With both texts
    // nil the fields take 8 + 1 + 8 + 4 + 1 = 22 bytes; 21 or 23 bytes give -1 and no call.
    if (!c.Complete()) return -1;
    // A callback left NULL is no failure: the record has still been checked and counts as handled.
    if (cb.DataPoint) cb.DataPoint(time, name, value, vuser, group);
    return 0;
}

int32_t Transaction(Cursor& c, const TAnaLoadCBs& cb) {
    const double start = c.F64();
    const double end = c.F64();
    // A nil text arrives as a null pointer, a present but empty one as a pointer to its zero byte.
    const char* name = c.Text();
    const int64_t instance = c.I64();
    const int64_t father = c.I64();
    const double think = c.F64();
    const double wasted = c.F64();
    const int32_t status = c.I32();
    const int32_t vuser = c.I32();
    const char* group = c.Text();
    const int16_t kind = c.I16();
    if (!c.Complete()) return -1;
    if (cb.Transaction) cb.Transaction(start, end, name, instance, father, think, wasted, status, vuser, group, kind);
    return 0;
}

int32_t TraceRoute(Cursor& c, const TAnaLoadCBs& cb) {
    const char* sourceName = c.Text();
    const char* sourceIp = c.Text();
    const char* destName = c.Text();
    const char* destIp = c.Text();
    // The numbered fields have no meaning here but must be read, since skipping one would shift
    // each field after it.
    const int32_t a5 = c.I32();
    const int32_t a6 = c.I32();
    const int32_t skip = c.I32();
    const double a8 = c.F64();
    const double a9 = c.F64();
    const double endTime = c.F64();
    const int32_t a11 = c.I32();
    const int32_t value = c.I32();
    if (!c.Complete()) return -1;
    if (cb.TraceRoute) cb.TraceRoute(sourceName, sourceIp, destName, destIp, a5, a6, skip, a8, a9, endTime, a11, value);
    return 0;
}

int32_t NetworkSegment(Cursor& c, const TAnaLoadCBs& cb) {
    const char* hopName = c.Text();
    const char* hopIp = c.Text();
    const int32_t a3 = c.I32();
    const int32_t value = c.I32();
    const int32_t skip = c.I32();
    const int32_t a6 = c.I32();
    const int32_t a7 = c.I32();
    const int32_t a8 = c.I32();
    const int32_t hopIndex = c.I32();
    const double endTime = c.F64();
    // This last text also has to be consumed, or Complete would find bytes left over and refuse
    // the record.
    const char* a11 = c.Text();
    if (!c.Complete()) return -1;
    if (cb.NetworkSegment) cb.NetworkSegment(hopName, hopIp, a3, value, skip, a6, a7, a8, hopIndex, endTime, a11);
    return 0;
}

int32_t Error(Cursor& c, const TAnaLoadCBs& cb) {
    const char* message = c.Text();
    const int32_t messageId = c.I32();
    const int64_t instance = c.I64();
    const double endTime = c.F64();
    const int32_t line = c.I32();
    const char* action = c.Text();
    const int32_t iteration = c.I32();
    const int32_t vuser = c.I32();
    const char* group = c.Text();
    const int32_t a10 = c.I32();
    const int32_t a11 = c.I32();
    // Runs before the call, so a callback never sees an error record with missing fields.
    if (!c.Complete()) return -1;
    if (cb.Error) cb.Error(message, messageId, instance, endTime, line, action, iteration, vuser, group, a10, a11);
    return 0;
}

// The shortest valid payload is 9 bytes: one tag byte for a nil text and eight for the instance.
int32_t SqlBreakdownInfo(Cursor& c, const TAnaLoadCBs& cb) {
    const char* text = c.Text();
    const int64_t instance = c.I64();
    if (!c.Complete()) return -1;
    if (cb.SqlBreakdownInfo) cb.SqlBreakdownInfo(text, instance);
    return 0;
}

int32_t WebBreakdown(Cursor& c, const TAnaLoadCBs& cb) {
    const double start = c.F64();
    const double end = c.F64();
    const char* name = c.Text();
    const int64_t instance = c.I64();
    const int64_t father = c.I64();
    const double think = c.F64();
    const double wasted = c.F64();
    const int32_t vuser = c.I32();
    const char* group = c.Text();
    double comp[11];
    // Fills the eleven components in the order TWebBreakdownCB lists them, from comp[0] for dns to
    // comp[10] for client; they take 88 bytes.
    for (double& v : comp) v = c.F64();
    const int16_t mainUrl = c.I16();
    const char* contentType = c.Text();
    int32_t ints[6];
    // In order: httpStatus, retryCount, lastSocketError, socketFunctionError, stageError and
    // serverIp. The call below relies on these positions.
    for (int32_t& v : ints) v = c.I32();
    const char* reference = c.Text();
    const int32_t click = c.I32();
    if (!c.Complete()) return -1;
    if (cb.WebBreakdown)
        cb.WebBreakdown(start, end, name, instance, father, think, wasted, vuser, group, comp[0], comp[1], comp[2],
                        comp[3], comp[4], comp[5], comp[6], comp[7], comp[8], comp[9], comp[10], mainUrl,
                        contentType, ints[0], ints[1], ints[2], ints[3], ints[4], ints[5], reference, click);
    return 0;
}

}  // namespace

// J2EE kinds have no case here, so through this overload they fall to the default and return 0
// without being decoded.
int32_t DispatchRecord(uint32_t kind, const uint8_t* payload, uint32_t length, const TAnaLoadCBs& callbacks) {
    Cursor c(payload, length);
    switch (kind) {
        case KindDataPoint: return DataPoint(c, callbacks);
        case KindTransaction: return Transaction(c, callbacks);
        case KindTraceRoute: return TraceRoute(c, callbacks);
        case KindNetworkSegment: return NetworkSegment(c, callbacks);
        case KindError: return Error(c, callbacks);
        case KindSqlBreakdownInfo: return SqlBreakdownInfo(c, callbacks);
        case KindWebBreakdown: return WebBreakdown(c, callbacks);
        case KindSarmArea: return DispatchSarmArea(c, callbacks);
        case KindSarmRequest: return DispatchSarmRequest(c, callbacks);
        // The payload is not examined at all, so an unknown kind cannot be reported as damaged.
        default: return 0;  // a kind this reader does not know: skipped
    }
}

int32_t DispatchRecord(uint32_t kind, const uint8_t* payload, uint32_t length, const TAnaLoadCBs& callbacks,
                       const TEveReaderReport* report, TJ2eeChain& chain) {
    // The range test needs the J2EE kinds to stay numbered without foreign kinds between the first
    // and the last; a kind outside it leaves report and chain unused.
    if (kind < KindJ2eeTransactionCall || kind > KindJ2eeMethodCall)
        return DispatchRecord(kind, payload, length, callbacks);
    Cursor c(payload, length);
    // The chain is the caller's object, passed by reference, so what one record leaves in it can
    // be there for the next.
    return DispatchJ2ee(kind, c, report, chain);
}

}  // namespace sba::eve
