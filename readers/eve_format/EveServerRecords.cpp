/*
 * Turns the payloads of server-side records into callback records. Each handler reads the fields
 * in the order the writer stored them, asks the cursor whether the payload was complete, and only
 * then calls out. The J2EE handler also carries state from record to record: ids that a callback
 * writes into its record are kept in the chain and become the parent ids of later records. One
 * chain must therefore see the records of a file in file order.
 */
#include "EveServerRecords.h"

namespace sba::eve {
namespace {

// Holds the statistics until the caller has checked the cursor; ReadStats itself reports no
// damage.
struct TStatsFields {
    int32_t Count;
    double Sum, Max, Min, SumSq;
};

// Separate statements fix the order of the reads, which must match the writer: count, sum,
// maximum, minimum, sum of squares.
TStatsFields ReadStats(Cursor& c) {
    TStatsFields s{};
    s.Count = c.I32();
    s.Sum = c.F64();
    s.Max = c.F64();
    s.Min = c.F64();
    s.SumSq = c.F64();
    return s;
}

// A text the chain keeps: its copy, and whether it was nil.
const char* Keep(const char* text, std::string& copy, bool& nil) {
    // Nil and empty texts both leave an empty copy, so the flag and the returned null keep them
    // apart. The returned pointer leads into the copy and holds only until that string changes.
    nil = text == nullptr;
    copy = text ? text : "";
    return nil ? nullptr : copy.c_str();
}

}  // namespace

int32_t DispatchSarmArea(Cursor& c, const TAnaLoadCBs& callbacks) {
    TSarmAreaRec rec{};
    rec.Col1 = c.Text();
    rec.Col2 = c.Text();
    rec.Col3 = c.Text();
    rec.Col4 = c.Text();
    rec.Col5 = c.Text();
    rec.AreaIndex = c.I32();
    rec.ParentIndex = c.I32();
    if (!c.Complete()) return -1;
    // The record is a local, so its address is good only during the callback.
    if (callbacks.SarmTransaction) callbacks.SarmTransaction(&rec);
    return 0;
}

int32_t DispatchSarmRequest(Cursor& c, const TAnaLoadCBs& callbacks) {
    TSarmRequestRec rec{};
    rec.AreaIndex = c.I32();
    rec.ClickId = c.I32();
    rec.ServerTime = c.F64();
    rec.NetworkTime = c.F64();
    rec.ServerName = c.Text();
    rec.ScriptName = c.Text();
    if (!c.Complete()) return -1;
    if (callbacks.SarmRequest) callbacks.SarmRequest(&rec);
    return 0;
}

// Any kind but the first two is decoded as a method call, so the caller must pass J2EE kinds only.
// Without a report the chain still advances, with ids of -1.
int32_t DispatchJ2ee(uint32_t kind, Cursor& c, const TEveReaderReport* report, TJ2eeChain& chain) {
    void* context = report ? report->Context : nullptr;
    if (kind == KindJ2eeTransactionCall) {
        TJ2eeTransactionCallRec rec{};
        rec.Path = c.Text();
        rec.Time = c.F64();
        const TStatsFields s = ReadStats(c);
        if (!c.Complete()) return -1;
        rec.Count = s.Count;
        rec.Sum = s.Sum;
        rec.Max = s.Max;
        rec.Min = s.Min;
        rec.SumSq = s.SumSq;
        // The ids start at -1 and keep that value when no callback fills them in.
        rec.EventId = -1;
        rec.TreePathId = -1;
        if (report && report->TransactionCall) report->TransactionCall(context, &rec);
        // A new transaction call ends the URL request of the one before.
        chain.HasTransaction = true;
        // Must follow the callback, which may have set the ids in rec.
        chain.TransactionEventId = rec.EventId;
        chain.TransactionTreePathId = rec.TreePathId;
        chain.HasUrlRequest = false;
        return 0;
    }
    if (kind == KindJ2eeUrlRequest) {
        // Decoded into locals first, so a damaged record returns without touching the chain's
        // previous request.
        const char* url = c.Text();
        const char* host = c.Text();
        const char* process = c.Text();
        const double time = c.F64();
        const TStatsFields s = ReadStats(c);
        if (!c.Complete()) return -1;
        TJ2eeUrlRequestRec& rec = chain.UrlRequest;
        rec = TJ2eeUrlRequestRec{};
        rec.Url = Keep(url, chain.Url, chain.UrlNil);
        rec.Host = Keep(host, chain.Host, chain.HostNil);
        rec.Process = Keep(process, chain.Process, chain.ProcessNil);
        rec.FatherEventId = chain.TransactionEventId;
        rec.Time = time;
        rec.Count = s.Count;
        rec.Sum = s.Sum;
        rec.Max = s.Max;
        rec.Min = s.Min;
        rec.SumSq = s.SumSq;
        rec.ParentTreePathId = chain.TransactionTreePathId;
        rec.UrlId = rec.AppHostId = rec.TreePathId = -1;
        chain.HasUrlRequest = true;
        // The callback gets the chain's own record, so a TreePathId it sets is there for the
        // method calls that follow.
        if (report && report->UrlRequest) report->UrlRequest(context, &rec);
        return 0;
    }
    TJ2eeMethodCallRec rec{};
    rec.Layer = c.Text();
    rec.Class = c.Text();
    rec.Method = c.Text();
    rec.Sql = c.Text();
    const int32_t ofUrl = c.I32();
    rec.Time = c.F64();
    rec.Count = c.I32();
    rec.TotalSum = c.F64();
    rec.TotalMax = c.F64();
    rec.TotalMin = c.F64();
    rec.TotalSumSq = c.F64();
    rec.NetSum = c.F64();
    rec.NetMax = c.F64();
    rec.NetMin = c.F64();
    rec.NetSumSq = c.F64();
    rec.Flag1 = c.I32();
    rec.Flag2 = c.I32();
    // The flag must be exactly 0 or 1; a value of 2 makes the record damaged even if its length is
    // right.
    if (!c.Complete() || (ofUrl != 0 && ofUrl != 1)) return -1;
    // A call marked as a URL request's falls back to the transaction when no request has come
    // since the last transaction call.
    if (ofUrl && chain.HasUrlRequest) {
        rec.UrlRequest = &chain.UrlRequest;
        rec.ParentTreePathId = chain.UrlRequest.TreePathId;
    } else {
        rec.ParentTreePathId = chain.TransactionTreePathId;
    }
    rec.TreePathId = -1;
    if (report && report->MethodCall) report->MethodCall(context, &rec);
    return 0;
}

}  // namespace sba::eve
