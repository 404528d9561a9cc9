// TSba_DbLoader7: the J2EE records of the reader's report record — transaction tree calls, URL
// requests and method calls — written at once, with their ids written back into the records.
#include <cmath>
#include <exception>

#include "SbaDbLoader7.h"
#include "SbaEvents.h"
#include "SysUtils.h"

namespace sba {
namespace {

// Stands in for an absent path. It has no dot, so AddTransactionPath makes a single tree node of
// it.
constexpr const char* MissingTransactionName = "Missing Transaction Name";
constexpr const char* UnknownHost = "Unknown host";
// Lower limit for pulling a time up to the scenario start: a result between this and 0 becomes 0,
// while one at or below it stays negative and is logged.
constexpr double FarBeforeStart = -1e10;

bool Empty(const char* text) { return !text || !*text; }

// The average of a record's calls; a record without calls (a damaged one) gives 0.
double Average(double sum, int32_t count) { return count > 0 ? sum / count : 0.0; }

// Runs a handler of the report record; a failure inside it is taken as a refused record.
template <class Rec>
int32_t Run(void* context, void* record, bool (TSba_DbLoader7::*handler)(Rec&)) {
    // Both casts are unchecked: context has to be the loader that BuildReaderReport passed in, and
    // record has to be of the type Rec named by the calling callback.
    auto* loader = static_cast<TSba_DbLoader7*>(context);
    if (!loader || !record) return 1;
    try {
        (loader->*handler)(*static_cast<Rec*>(record));
    } catch (const std::exception&) {
    }
    // The reader gets 1 whether the row was written, filtered out or refused, or a pointer was
    // null; the handler's own bool is dropped.
    return 1;
}

}  // namespace

int32_t TSba_DbLoader7::HandleJ2EETransactionCall(void* context, void* record) {
    return Run<TJ2eeTransactionCallRec>(context, record, &TSba_DbLoader7::HandleJ2eeCall);
}
int32_t TSba_DbLoader7::HandleJ2EEUrlRequest(void* context, void* record) {
    return Run<TJ2eeUrlRequestRec>(context, record, &TSba_DbLoader7::HandleJ2eeUrl);
}
int32_t TSba_DbLoader7::HandleJ2EEMethodCall(void* context, void* record) {
    return Run<TJ2eeMethodCallRec>(context, record, &TSba_DbLoader7::HandleJ2eeMethod);
}

// The callbacks cast this back from the context, so the loader has to outlive the reader's use of
// the report. The handlers are given by position, so their order has to match the members of
// TEveReaderReport.
TEveReaderReport TSba_DbLoader7::BuildReaderReport() {
    return TEveReaderReport{this, &HandleJ2EETransactionCall, &HandleJ2EEUrlRequest, &HandleJ2EEMethodCall};
}

// Walks a dotted path down from the root (-1), one tree node per segment, and returns the node of
// the last one. "Buy.Pay" gives Buy under -1, then Pay under Buy, and leaves "Pay" in lastName. An
// empty segment, as after a trailing dot, still gets a node.
int32_t TSba_DbLoader7::AddTransactionPath(const std::string& path, std::string& lastName) {
    int32_t tree = -1;
    size_t from = 0;
    for (;;) {
        const size_t dot = path.find('.', from);
        lastName = path.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        tree = TreePath(tree, KindTransactionNode, EventIdIgnoringCase("Transaction", lastName, -1));
        if (dot == std::string::npos) return tree;
        from = dot + 1;
    }
}

bool TSba_DbLoader7::HandleJ2eeCall(TJ2eeTransactionCallRec& rec) {
    // The record keeps this pointer after the call, which works because the constant lives as long
    // as the program.
    if (Empty(rec.Path)) rec.Path = MissingTransactionName;
    const std::string path = rec.Path;
    // FTimeDiff is in milliseconds, the other times in seconds. Only whole seconds are taken off,
    // cut toward zero: 2500 gives 2 and -2500 gives -2.
    const double clockDifference = std::trunc(FTimeDiff / 1000.0);
    double relative = rec.Time - clockDifference - FScenarioStart;
    if (relative < 0 && relative > FarBeforeStart) relative = 0;
    relative = CutToMilliseconds(relative);
    rec.RelativeTime = relative;
    // An out-of-range time is only logged here; whether the record is dropped is decided by
    // TimeFiltered below.
    if (relative < 0 || relative > FDuration)
        WriteErrorLog(std::string(relative < 0 ? "Data is report before scenario start time."
                                               : "Data is report after scenario end time.'") +
                      ". J2EE Transaction Tree Call. For Transaction - " + path + ", Time - " +
                      FloatToStrF(rec.Time, TFloatFormat::ffGeneral, 11, 0));
    // A filtered record leaves before any id is made, so its EventId and TreePathId stay as they
    // came; RelativeTime is already set.
    if (TimeFiltered(relative)) return true;

    std::string last;
    const int32_t parent = AddTransactionPath(path, last);
    // The last segment gets a second event of its own type, hung as a child under the plain
    // transaction node of the same name.
    rec.EventId = EventId("J2EE Transaction", last, -1);
    rec.TreePathId = TreePath(parent, KindTransactionNode, rec.EventId);

    TSba_DbFactTable* table = FactHandle(FEventTable, "Event_meter");
    table->SetInt(0, NextEventInstance());
    table->SetInt(1, rec.EventId);
    table->SetFloat(2, relative);
    table->SetFloat(3, Average(rec.Sum, rec.Count));
    // These columns hold the virtual user's ids in the rows of WriteSarmRows; a J2EE call has no
    // such user, hence -1.
    for (int c = 4; c <= 8; ++c) table->SetInt(c, -1);
    table->SetInt(9, FResultId);
    table->SetFloat(10, 0.0);
    table->SetFloat(11, 0.0);
    table->SetInt(12, rec.TreePathId);
    table->SetFloat(13, rec.Max);
    table->SetFloat(14, rec.Min);
    table->SetFloat(15, rec.SumSq);
    table->SetFloat(16, rec.Count);
    table->WriteRow(true);
    return true;
}

// Writes the URL and host rows first, because the fact row needs their ids. UrlId, AppHostId and
// TreePathId go back into the record, where HandleJ2eeMethod reads the first two through
// UrlRequest, so a request has to be handled before its method calls.
bool TSba_DbLoader7::HandleJ2eeUrl(TJ2eeUrlRequestRec& rec) {
    if (TimeFiltered(rec.Time)) return true;
    if (Empty(rec.Host)) rec.Host = UnknownHost;
    const std::string url = ReaderText(rec.Url);
    TSba_DbSecondaryTable* urls = Secondary("URL_map");
    urls->SetString(1, "URL Request");
    // The short name depends on the names already known to FUrlShortNames, which
    // LoadExistingUrlNames fills from the database.
    urls->SetString(2, FUrlShortNames.GetShortName(url));
    urls->SetString(3, url);
    rec.UrlId = urls->WriteRow(false);
    rec.TreePathId = TreePath(rec.ParentTreePathId, KindUrlRequestNode, rec.UrlId);
    TSba_DbSecondaryTable* hosts = Secondary("AppHost");
    hosts->SetString(1, rec.Host);
    hosts->SetString(2, "N/A");
    hosts->SetString(3, ReaderText(rec.Process));
    rec.AppHostId = hosts->WriteRow(false);

    TSba_DbFactTable* table = Fact("URL_meter");
    table->SetInt(0, NextEventInstance());
    table->SetInt(1, rec.UrlId);
    table->SetFloat(2, rec.Time);
    table->SetFloat(3, Average(rec.Sum, rec.Count));
    table->SetInt(4, rec.FatherEventId);
    for (int c = 5; c <= 9; ++c) table->SetInt(c, -1);
    table->SetInt(10, FResultId);
    table->SetInt(11, rec.AppHostId);
    table->SetInt(12, rec.TreePathId);
    table->SetFloat(13, rec.Max);
    table->SetFloat(14, rec.Min);
    table->SetFloat(15, rec.SumSq);
    table->SetFloat(16, rec.Count);
    table->WriteRow(true);
    return true;
}

// Writes one method call as two fact rows, total times and net times, which share the method id,
// the time and the tree path.
bool TSba_DbLoader7::HandleJ2eeMethod(TJ2eeMethodCallRec& rec) {
    if (TimeFiltered(rec.Time)) return true;
    TSba_DbSecondaryTable* sqls = Secondary("J2EE_SQLs");
    int32_t sqlId = -1;
    if (Empty(rec.Sql)) {
        // Methods without SQL refer to SQL id -1, so a row with that id has to exist. It is added
        // by hand, with the id in column 0, only while the table lacks it.
        if (!sqls->HasMinusOneId) {
            sqls->SetInt(0, -1);
            sqls->SetString(1, "No SQL");
            sqls->SetString(2, "");
            sqls->AddRowWithId(true);
        }
    } else {
        sqls->SetString(2, rec.Sql);
        sqlId = sqls->WriteRow(false);
    }
    TSba_DbSecondaryTable* methods = Secondary("J2EE_Methods");
    // The method row is made of ids alone, so the layer, class, method and SQL rows have to exist
    // before it is written.
    methods->SetInt(1, RowId("J2EE_LayerNames", ReaderText(rec.Layer)));
    methods->SetInt(2, RowId("J2EE_ClassNames", ReaderText(rec.Class)));
    methods->SetInt(3, RowId("J2EE_MethodNames", ReaderText(rec.Method)));
    methods->SetInt(4, sqlId);
    const int32_t methodId = methods->WriteRow(false);
    rec.TreePathId = TreePath(rec.ParentTreePathId, KindMethodNode, methodId);

    const TJ2eeUrlRequestRec* url = rec.UrlRequest;
    struct TTimes {
        const char* table;
        double sum, max, min, sumSq;
    };
    // Only these four figures differ between the two tables; the call count is common, so a total
    // sum of 30 and a net sum of 10 over 4 calls average 7.5 and 2.5.
    const TTimes times[] = {{"J2EETBD_meter", rec.TotalSum, rec.TotalMax, rec.TotalMin, rec.TotalSumSq},
                            {"J2EETBD_Net_meter", rec.NetSum, rec.NetMax, rec.NetMin, rec.NetSumSq}};
    for (const TTimes& t : times) {
        TSba_DbFactTable* table = Fact(t.table);
        table->SetInt(0, NextEventInstance());
        table->SetInt(1, methodId);
        table->SetFloat(2, rec.Time);
        table->SetFloat(3, Average(t.sum, rec.Count));
        table->SetInt(4, url ? url->FatherEventId : -1);
        for (int c = 5; c <= 9; ++c) table->SetInt(c, -1);
        table->SetInt(10, FResultId);
        table->SetInt(11, url ? url->AppHostId : -1);
        table->SetInt(12, rec.TreePathId);
        table->SetFloat(13, t.max);
        table->SetFloat(14, t.min);
        table->SetFloat(15, t.sumSq);
        table->SetFloat(16, rec.Count);
        table->SetInt(17, url ? url->UrlId : -1);
        // Compares pointers, not text: it holds only on the first pass, since only J2EETBD_meter
        // gets the two flag columns.
        if (t.table == times[0].table) {
            table->SetInt(18, rec.Flag1);
            table->SetInt(19, rec.Flag2);
        }
        table->WriteRow(true);
    }
    return true;
}

// Refills the short names from the stored rows, so that names given from here on take the existing
// ones into account. Has to run before the first HandleJ2eeUrl of a load.
void TSba_DbLoader7::LoadExistingUrlNames() {
    FUrlShortNames.Clear();
    // Only the type that HandleJ2eeUrl writes is read; the "SARM Request" rows of the same table
    // stay out.
    TAdoDataSet* rows = LoaderMetadata->OpenLoaderQuery(
        "SELECT [URL Name], [URL Full Name] FROM [URL_map] WHERE [URL Type] = 'URL Request';", false);
    // The query gives the short name first, but AddExisting takes the full name first, hence
    // fields 1 and 0.
    for (; rows && !rows->Eof(); rows->Next())
        FUrlShortNames.AddExisting(rows->Fields(1).AsString(), rows->Fields(0).AsString());
}

}  // namespace sba
