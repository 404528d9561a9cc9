/*
 * Prints a tab-separated table that relates two graphs of a session: a column for each given value
 * of the first graph, a row for each named measurement of the second. StatsCommand checks its
 * arguments before it locks or opens the session, then has the server's statistics object compute
 * the matrix and turns its cells into text. Rows without a single value lead to a check of their
 * names against the second graph's measurements. Printing begins after the last check, so a
 * refused command writes no part of the table.
 */
#include <algorithm>
#include <cstdio>

#include "CommandArgs.h"
#include "CommandUsage.h"
#include "IniFiles.h"
#include "OleVariant.h"
#include "RoadCommands.h"
#include "SafeCall.h"
#include "SbaSeriesInfo.h"
#include "SbaSettings.h"
#include "SessionClient.h"
#include "StringList.h"
#include "SysUtils.h"
#include "WideString.h"

namespace sba {

namespace {

constexpr int ExitDone = 0, ExitBadInput = 2, ExitFailed = 3;
const std::string kUsage = CommandUsage("stats");
constexpr int64_t kNoValue = -100000000;  // the currency -10000

int Fail(int code, const std::string& text) {
    std::fprintf(stderr, "sba stats: %s\n", text.c_str());
    return code;
}

// Empty items are kept: "a,,b" gives a, an empty text and b, and an empty text gives one empty
// item. The result therefore has at least one item, and the caller can refuse an empty name.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        items.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return items;
        start = comma + 1;
    }
}

// A one-dimensional array of variants from index 0.
OleVariant VariantVector(const std::vector<OleVariant>& items) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<uint32_t>(items.size()));
    if (!array) throw EOleSysError("Out of memory", E_OUTOFMEMORY);
    OleVariant vector = OleVariant::FromArray(array);
    for (size_t i = 0; i < items.size(); ++i) {
        const int32_t at = static_cast<int32_t>(i);
        // SafeArrayPutElement stores a copy of the variant, so items keeps its own values.
        OleCheck(SafeArrayPutElement(array, &at, &items[i].Raw()));
    }
    return vector;
}

constexpr char kNoValueText[] = "N/A";

// A value as the graph's legend shows it.
std::string CellText(const VARIANT& cell) {
    // A currency is an integer scaled by 10000: 125000 stands for 12.5. The missing value is
    // compared in that integer form, before the division, so the test is exact.
    if (cell.vt == VT_CY) return cell.cyVal.int64 == kNoValue ? kNoValueText : LegendNumberText(cell.cyVal.int64 / 10000.0);
    if (cell.vt == VT_R8) return LegendNumberText(cell.dblVal);
    return OleVariant(cell).AsString();
}

// The title of a graph definition of the data directory, as one cell: its template name when it
// has none.
std::string DefinitionTitle(const std::string& templateName) {
    std::string title = TMemIniFile(GetDataPath() + templateName + ".def").ReadString("BasicInfo", "Title", "");
    // Tabs separate the columns and line ends the rows of the output, so one inside a title would
    // break the header apart.
    for (char& c : title)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return title.empty() ? templateName : title;
}

// The measurements of the graph of a template over the session's first result, through a report
// made for the purpose and deleted again; none when the graph has no data. False with the reason
// when it cannot be made.
bool GraphMeasurements(TSessionClient& client, const std::string& templateName, std::vector<std::string>& names,
                       std::string& error) {
    TComPtr<IDispatch> item;
    HRESULT hr = client.Results->GetSba_Result(0, item.PutOut());
    TComPtr<ISba_Result> result = SUCCEEDED(hr) ? item.As<ISba_Result>() : nullptr;
    if (!result) {
        error = CallFailure("GetSba_Result", FAILED(hr) ? hr : E_NOINTERFACE);
        return false;
    }
    item = nullptr;
    hr = client.Reports->CreateSba_Report(result.Get(), WideString(templateName).Get(), item.PutOut());
    if (FAILED(hr)) {
        error = CallFailure("CreateSba_Report", hr);
        return false;
    }
    TComPtr<ISba_Report> report = item.As<ISba_Report>();
    if (!report) return true;  // no data: no measurements
    // The outcome is stored rather than returned at once, so that the temporary report is deleted
    // after a failed listing too. The deletion's own result does not change the answer.
    const bool listed = client.MeasurementNames(*report, names);
    if (!listed) error = client.Error;
    WideString answer;
    client.Reports->DeleteGraph(report.Get(), answer.PutOut());
    return listed;
}

bool ParseTime(const TCommandArgs& a, const char* option, double& value) {
    // -1 stands for an option that was not given and is passed on to the server as it is. The
    // function is false only for an option whose text is no number.
    value = -1;
    return !a.Has(option) || TryStrToFloat(a.Get(option), value);
}

}  // namespace

int StatsCommand(const std::vector<std::string>& args) {
    // Positional 0 to 2 are the session folder and the two graph templates. They are indexed below
    // without a size check, so an empty Error has to mean that all three are there.
    const TCommandArgs a = ParseCommandArgs(args, 3, {"names", "values", "from", "to"});
    if (!a.Error.empty()) return Fail(ExitBadInput, a.Error + "\n" + kUsage);
    if (!a.Has("names") || !a.Has("values")) return Fail(ExitBadInput, "--names and --values are needed\n" + kUsage);
    const std::vector<std::string> names = SplitList(a.Get("names"));
    std::vector<OleVariant> nameItems, valueItems;
    for (const std::string& name : names) {
        if (name.empty()) return Fail(ExitBadInput, "--names holds an empty name");
        nameItems.emplace_back(name);
    }
    for (const std::string& text : SplitList(a.Get("values"))) {
        double x = 0;
        if (!TryStrToFloat(text, x)) return Fail(ExitBadInput, "--values holds \"" + text + "\", which is no number");
        valueItems.emplace_back(x);
    }
    double from = -1, to = -1;
    if (!ParseTime(a, "from", from) || !ParseTime(a, "to", to)) return Fail(ExitBadInput, "--from and --to take seconds");
    // A percentile graph has a value per percent, no time over which the two graphs could be merged.
    for (size_t i = 1; i <= 2; ++i)
        if (TMemIniFile(GetDataPath() + a.Positional[i] + ".def").ReadBool("Graph Definitions", "Percentile", false))
            return Fail(ExitBadInput, "the graph " + a.Positional[i] +
                                          " is a percentile graph: its values are per percent, not over the scenario's "
                                          "time, so it merges with no graph; its values are in its spreadsheet "
                                          "(sba excel) and its legend");
    const std::string folder = SessionFolderArg(a.Positional[0]);

    TSessionClient client;
    // The last argument marks the command as one that writes, so CreateAndOpen refuses a session
    // on a read-only file system with 3 and ends its message with this text.
    if (const int code = client.CreateAndOpen(folder, "stats", "makes its graphs' result tables in its database");
        code != ExitDone)
        return Fail(code, client.Error);
    TComPtr<IDispatch> item;
    HRESULT hr = client.Reports->CreateStatistics(item.PutOut());
    TComPtr<ISba_Statistics> statistics = SUCCEEDED(hr) ? item.As<ISba_Statistics>() : nullptr;
    if (!statistics) return Fail(ExitFailed, CallFailure("CreateStatistics", FAILED(hr) ? hr : E_NOINTERFACE));
    OleVariant matrix;
    hr = statistics->GetMsrsCorrelatedValues(WideString(a.Positional[1]).Get(), WideString(a.Positional[2]).Get(),
                                             VariantVector(nameItems).Raw(), VariantVector(valueItems).Raw(), from, to,
                                             matrix.PutOut());
    if (FAILED(hr)) return Fail(ExitFailed, CallFailure("GetMsrsCorrelatedValues", hr));
    // The type is tested first because parray may be read only when the variant holds an array.
    if (matrix.Type() != (VT_ARRAY | VT_VARIANT) || SafeArrayGetDim(matrix.Raw().parray) != 2)
        return Fail(ExitFailed, "GetMsrsCorrelatedValues gave no matrix");
    SAFEARRAY* cells = matrix.Raw().parray;
    // SAFEARRAY dimensions count from 1: the first runs over the names, the second over the
    // values. Upper bounds are inclusive, so bounds 0 to 1 and 0 to 2 make two rows of three
    // cells.
    int32_t nLo = 0, nHi = -1, bLo = 0, bHi = -1;
    OleCheck(SafeArrayGetLBound(cells, 1, &nLo));
    OleCheck(SafeArrayGetUBound(cells, 1, &nHi));
    OleCheck(SafeArrayGetLBound(cells, 2, &bLo));
    OleCheck(SafeArrayGetUBound(cells, 2, &bHi));
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> unknown;
    for (int32_t i = nLo; i <= nHi; ++i) {
        std::vector<std::string>& row = rows.emplace_back();
        bool any = false;
        for (int32_t j = bLo; j <= bHi; ++j) {
            const int32_t at[2] = {i, j};
            VARIANT cell;
            VariantInit(&cell);
            // The element is copied into cell, and the copy may own a string or an object, hence
            // the VariantClear at the end of each pass.
            OleCheck(SafeArrayGetElement(cells, at, &cell));
            row.push_back(CellText(cell));
            any = any || row.back() != kNoValueText;
            VariantClear(&cell);
        }
        // Subtracting the lower bound turns the array's index into a position in names: with nLo
        // 1, row 1 belongs to names[0]. A matrix with more rows than names makes at throw if such
        // a row is empty.
        if (!any) unknown.push_back(names.at(static_cast<size_t>(i - nLo)));
    }
    // A name without a single value may name no measurement of the graph at all.
    if (!unknown.empty()) {
        // A known measurement may simply have no value at these points, so only names the graph
        // lacks are refused. With a and x unknown and the measurements a and b, wrong becomes "x"
        // in quotes and known becomes a, b. If the measurements cannot be read, the table is
        // printed with its empty rows.
        std::vector<std::string> measurements;
        std::string error;
        if (GraphMeasurements(client, a.Positional[2], measurements, error)) {
            std::string wrong, known;
            for (const std::string& name : unknown)
                if (std::find(measurements.begin(), measurements.end(), name) == measurements.end())
                    wrong += (wrong.empty() ? "\"" : ", \"") + name + "\"";
            for (const std::string& name : measurements) known += (known.empty() ? "" : ", ") + name;
            if (!wrong.empty())
                return Fail(ExitBadInput, "the graph " + a.Positional[2] + " has no measurement " + wrong +
                                              "; its measurements: " + (known.empty() ? "none" : known));
        }
    }
    std::string header = DefinitionTitle(a.Positional[1]);
    for (const OleVariant& x : valueItems) header += "\t" + FloatToStr(x.AsDouble());
    std::printf("%s\n", header.c_str());
    for (size_t i = 0; i < rows.size(); ++i) {
        // rows was filled from position 0 whatever the array's lower bound, so here i serves for
        // names without a shift.
        std::string line = names.at(i);
        for (const std::string& cell : rows[i]) line += "\t" + cell;
        std::printf("%s\n", line.c_str());
    }
    return ExitDone;
}

}  // namespace sba
