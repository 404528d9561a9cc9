/*
 * Holds the state of one graph over a result: copies it, keeps its step width, picks the time axis
 * format and caches the series it shows. SetResult or Assign makes the data source that the
 * granularity methods reach through DataSource(), which throws while there is none. Granularity
 * changes mark the graph modified for the next Build. The axis format combines that step width,
 * the value range and the scenario times, while the series cache reuses or converts what it holds
 * before it builds from the result table again.
 */
#include "SbaSingleChartData.h"

#include <cmath>

#include "Rounding.h"
#include "SbaData.h"
#include "SbaFilter.h"
#include "SbaGlobalMetaDataInfo.h"
#include "SbaGranularity.h"
#include "SbaRawData.h"
#include "SbaResult.h"
#include "SbaResultMgr.h"
#include "SbaTexts.h"
#include "SysUtils.h"
#include "TextUtils.h"

namespace sba {

namespace {

// The text id loaded as the data column title when the graph has none of its own.
constexpr uint16_t MeasurementText = 65229;
constexpr char NoGranularity[] = "No granularity set";

// Every unit code but the three named ones counts as seconds, in line with the default branch of
// StepSeconds.
bool IsSecondsUnit(int32_t unit) { return unit != tsMilliseconds && unit != tsMinutes && unit != tsHours; }

}  // namespace

// The order must follow the values of TDisplayType, since DisplayTypeFromName casts the index of a
// match straight to the type.
const char* const DisplayTypeNames[DisplayTypeCount] = {"None", "Line", "Point", "Bar",    "Pie",
                                                        "Grid", "Area", "Gantt", "NoPoints"};

// When no name matches, the caller's type keeps the value it had.
bool DisplayTypeFromName(const std::string& name, TDisplayType& type) {
    const std::string upper = UpperCase(name);
    for (int i = 0; i < DisplayTypeCount; ++i) {
        if (UpperCase(DisplayTypeNames[i]) != upper) continue;
        type = static_cast<TDisplayType>(i);
        return true;
    }
    return false;
}

TSba_SingleChartData::TSba_SingleChartData() {
    DefaultDisplayOptions = TDisplayOptions{};
    DefaultDisplayOptions.Values = {};
    ParentIds.SetSorted(true);
}

TSba_SingleChartData::~TSba_SingleChartData() {
    // The raw data drops its table through the data source.
    RawData.reset();
    Data.reset();
    Result = nullptr;
}

std::unique_ptr<TSba_SingleChartData> TSba_SingleChartData::CreateCopy(const TSba_SingleChartData& source) {
    auto copy = std::make_unique<TSba_SingleChartData>();
    copy->Assign(source);
    return copy;
}

// SetResult has to run first, because it makes the data source and DataSource() throws until then.
std::unique_ptr<TSba_SingleChartData> TSba_SingleChartData::CreateFromFile(TSba_Result* result,
                                                                           const std::string& defFile,
                                                                           bool applyGlobalFilter) {
    auto data = std::make_unique<TSba_SingleChartData>();
    data->SetResult(result);
    data->LoadFromIni(defFile);
    if (applyGlobalFilter) data->ApplyGlobalFilter();
    return data;
}

TSba_Data& TSba_SingleChartData::DataSource() {
    if (!Data) throw ESba_SingleChartDataException("The graph has no result");
    return *Data;
}

const TSba_Data& TSba_SingleChartData::DataSource() const {
    if (!Data) throw ESba_SingleChartDataException("The graph has no result");
    return *Data;
}

void TSba_SingleChartData::SetResult(TSba_Result* result) {
    Result = result;
    // The raw data holds a plain pointer to the data source, so it goes before the next line
    // destroys the old one.
    RawData.reset();
    Data = std::make_unique<TSba_Data>(result ? result->GetDatabase() : nullptr);
    RawData = std::make_unique<TSba_RawData>(Data.get());
}

void TSba_SingleChartData::NewTemporaryTable() { DataSource().SetResultTableName("", true, ResultTable); }

void TSba_SingleChartData::Assign(const TPersistent& source) {
    const auto* src = dynamic_cast<const TSba_SingleChartData*>(&source);
    // A source of another type, or the graph itself, is ignored without an error and leaves
    // everything as it was.
    if (!src || src == this) return;
    TSba_ChartData::Assign(source);
    TimeBasedXAxis = src->TimeBasedXAxis;
    Percentile = src->Percentile;
    ChartGroup = src->ChartGroup;
    ZeroValue = src->ZeroValue;
    TemplateName = src->TemplateName;
    DataColumnTitle = src->DataColumnTitle;
    XAxisTitle = src->XAxisTitle;
    YAxisTitle = src->YAxisTitle;
    RoundBarValues = src->RoundBarValues;
    StdMonitor = src->StdMonitor;
    Standalone = src->Standalone;
    DefaultDisplayOptions = src->DefaultDisplayOptions;
    DisplayAsStairs = src->DisplayAsStairs;
    // The old raw data goes before the data source it points to; the new pair is made in the
    // opposite order.
    RawData.reset();
    Data.reset();
    if (src->Data) {
        Data = TSba_Data::CreateCopy(*src->Data);
        if (src->Result && src->Result->IsAggregatedGroup(src->ChartGroup)) Data->AddAggregateColumns();
        RawData = std::make_unique<TSba_RawData>(Data.get());
        if (src->RawData) RawData->Assign(*src->RawData);
        // The source's dimension pointer belongs to the source's metadata, so the copy looks up
        // the dimension of the same name in its own metadata and does not point into another
        // graph.
        if (src->Data->RawDataDimension)
            Data->RawDataDimension = Data->Metadata.FindDimension(src->Data->RawDataDimension->Dimension);
        // The copy needs a table name of its own before rows are copied, so that the two graphs do
        // not share one table. With an empty source name the new table gets no rows here.
        NewTemporaryTable();
        if (!src->ResultTable.empty()) Data->CopyResultTable(src->ResultTable);
    } else {
        ResultTable.clear();
    }
    Result = src->Result;
    CustomData = src->CustomData;
    CompleteMissingValuesWithZeroes = src->CompleteMissingValuesWithZeroes;
    CompleteMissingValues = src->CompleteMissingValues;
    BaseGranularityUIName = src->BaseGranularityUIName;
    MinimumGranularity = src->MinimumGranularity;
    Stacked = src->Stacked;
    BreakdownTreeFlag = src->BreakdownTreeFlag;
    TransactionBreakdownGraph = src->TransactionBreakdownGraph;
    EnabledInSD = src->EnabledInSD;
    UserGranularity = src->UserGranularity;
    ProduceRealStatis = src->ProduceRealStatis;
    StatisticsDisabled = src->StatisticsDisabled;
    // A graph flagged as an external dependency keeps the dependent graph it has. Otherwise the
    // source's one is copied through CreateCopy, which comes back to Assign for the nested graph.
    if (!IsExtDependency) {
        DependentGraph.reset();
        if (src->DependentGraph) DependentGraph = CreateCopy(*src->DependentGraph);
    }
    Settings.BasicGroupBy->Assign(*src->Settings.BasicGroupBy);
    DisableFilter = src->DisableFilter;
    BreakdownChartType = src->BreakdownChartType;
    HiddenDimensions = src->HiddenDimensions;
    KeepStatistics = src->KeepStatistics;
    KeepCounts = src->KeepCounts;
    SetPieToPercent = src->SetPieToPercent;
    ForceCompleteValsOnArea = src->ForceCompleteValsOnArea;
    IdsToStrs = src->IdsToStrs;
    LoadedFromTemplate = src->LoadedFromTemplate;
}

std::string TSba_SingleChartData::GetDataColumnTitle() const {
    return DataColumnTitle.empty() ? LoadSbaText(MeasurementText) : DataColumnTitle;
}

bool TSba_SingleChartData::IsAggregated() { return Result && Result->IsAggregatedGroup(ChartGroup); }

void TSba_SingleChartData::GetTemplateNames(TStringList& lines) {
    lines.Clear();
    lines.Add(TemplateName);
}

// The flag lives in two places that must agree: the field, which UpdateSeriesInfoPair puts over
// the options it is given, and the default options handed to callers.
void TSba_SingleChartData::SetAbsoluteTime(bool flag) {
    AbsoluteTime = flag;
    DefaultDisplayOptions.AbsoluteTime = flag;
}

bool TSba_SingleChartData::IsVuserEventMeter() {
    return Data && UpperCase(Data->MainFactTableName) == "VUSEREVENT_METER";
}

// ---- Granularity

void TSba_SingleChartData::SetGranularityValue(const std::string& dimension, int32_t unit, double value) {
    TSba_GranularityData& g = DataSource().Granularity.Data;
    // Entry 0 is replaced; the entries after it stay.
    TSba_GranularityData rest;
    // Entries from 1 on are set aside because the list is cleared to replace its head: A, B, C
    // with a new X becomes X, B, C. An empty list simply gains X.
    for (int i = 1; i < g.Count(); ++i) {
        std::string d, text;
        uint8_t u = 0;
        g.GetEntry(i, d, u, text);
        rest.AddEntry(d, text, u);
    }
    g.Clear();
    g.AddEntry(dimension, FloatToStr(static_cast<float>(value)), static_cast<uint8_t>(unit));
    for (int i = 0; i < rest.Count(); ++i) {
        std::string d, text;
        uint8_t u = 0;
        rest.GetEntry(i, d, u, text);
        g.AddEntry(d, text, u);
    }
    // After a commit, a modified graph makes the next Build move to a new temporary table, so the
    // committed rows stay.
    SetModified(true);
}

void TSba_SingleChartData::SetGranularityScale(double seconds) {
    TSba_GranularityData& g = DataSource().Granularity.Data;
    // Without an entry there is nothing to scale and the graph stays unmodified, whereas
    // GetGranularity throws in that case.
    if (g.Count() == 0) return;
    g.SetGranularitySeconds(0, static_cast<float>(seconds));
    SetModified(true);
}

void TSba_SingleChartData::GetGranularity(double& value, int32_t& unit) {
    const TSba_GranularityData& g = DataSource().Granularity.Data;
    if (g.Count() == 0) throw ESba_SingleChartDataException(NoGranularity);
    std::string dimension, text;
    uint8_t u = 0;
    g.GetEntry(0, dimension, u, text);
    // A width written with a fraction counts by its whole part.
    value = std::trunc(StrToFloat(text));
    unit = u;
}

std::string TSba_SingleChartData::GetGranularityName() {
    const TSba_GranularityData& g = DataSource().Granularity.Data;
    if (g.Count() == 0) throw ESba_SingleChartDataException(NoGranularity);
    std::string name;
    g.GetDimension(0, name);
    return name;
}

namespace {

// The seconds of a step of Value in Unit.
float StepSeconds(double value, int32_t unit) {
    switch (unit) {
        // The division is between whole numbers: 2500 ms gives 2 and 999 ms gives 0.
        case tsMilliseconds: return static_cast<float>(static_cast<int64_t>(value) / 1000);
        case tsMinutes: return static_cast<float>(value * 60);
        case tsHours: return static_cast<float>(value * 3600);
        default: return static_cast<float>(value);
    }
}

// Whether steps of Value in Unit fall between whole minutes (64 s: 01:04, 02:08, ...), so that a
// time without seconds would not say where a step lies.
bool StepsNeedSeconds(double value, int32_t unit) {
    // 64 s leaves 4 and needs seconds, 120 s leaves 0 and does not. A step that comes to 0 is
    // excluded by the first test.
    const float seconds = StepSeconds(value, unit);
    return seconds > 0 && std::fmod(seconds, 60.0f) != 0;
}

}  // namespace

double TSba_SingleChartData::GetGranularityValue() {
    double value = 0;
    int32_t unit = 0;
    GetGranularity(value, unit);
    const float seconds = StepSeconds(value, unit);
    // A step that comes to zero, such as 500 ms, is reported as 1 so that callers do not get a
    // zero width.
    return seconds == 0 ? 1 : seconds;
}

// ---- Time axis

std::string TSba_SingleChartData::GetTimeAxisFormat() {
    if (!Result) throw ESba_SingleChartDataException("The graph has no result");
    // -1 stands for no scenario end taken from the global metadata; a standard monitor with such
    // metadata replaces it with the rounded end.
    int32_t k = -1;
    if (StdMonitor)
        if (const TSba_GlobalMetaDataInfo* global = Result->GetGlobalMetaDataInfo())
            k = static_cast<int32_t>(RoundHalfEven(global->ScenarioEnd));
    const std::string f = Result->GetTimeAxisFormat(k);
    // A span under 180 is short enough to ask for seconds, for example 100 to 250. A MaxX of -1
    // rules the test out.
    const bool rangeCondition = MaxX - MinX < 180 && MaxX != -1;
    auto granularityCondition = [](double value, int32_t unit) { return IsSecondsUnit(unit) && value < 60; };
    const bool hasHours = f.find("hh") != std::string::npos;
    if (!AbsoluteTime) {
        std::string answer = f;
        double value = 0;
        int32_t unit = tsSeconds;
        // A relative axis can do without a granularity entry and then takes the result's default
        // width. The absolute branch below has no such fallback and lets GetGranularity throw.
        if (Data && Data->Granularity.Data.Count() > 0) {
            GetGranularity(value, unit);
        } else {
            int32_t v = 0, scale = tsSeconds;
            Result->GetDefaultGranularity(v, scale, 0);
            value = v;
            unit = scale;
        }
        if (StdMonitor && Result->GetTimeAxisFormat(-1) != f && value < 60) answer = "hh:nn:ss";
        if (hasHours && Data && Data->Filter.Additional.HasContinuousDimension() &&
            (rangeCondition || granularityCondition(value, unit)))
            answer = "hh:nn:ss";
        // Last check for a format still without seconds: steps of 64 s would otherwise show as
        // 00:01, 00:02 and hide where they lie.
        if (answer.find("ss") == std::string::npos && StepsNeedSeconds(value, unit)) answer = "hh:nn:ss";
        return answer;
    }
    std::string answer = hasHours ? "hh:nn" : "hh:nn:ss";
    double value = 0;
    int32_t unit = 0;
    GetGranularity(value, unit);
    if ((rangeCondition || granularityCondition(value, unit) || StepsNeedSeconds(value, unit)) &&
        answer.find("ss") == std::string::npos)
        answer = "hh:nn:ss";
    if (k == -1) k = Result->ScenarioEndTime - Result->ScenarioStartTime;
    // Whole-number division, so the date is added from one full day on: 86399 gives 0 and no date,
    // 90000 gives 1. Time format 0 puts the day first.
    if (k / 86400 > 0) answer += Result->GetTimeFormat() == 0 ? " dd/MM" : " MM/dd";
    return answer;
}

// ---- Series infos

TSba_SeriesInfo* TSba_SingleChartData::UpdateSeriesInfo(const TDisplayOptions& options) {
    // Stale infos are dropped before the pair is read, so outdated series can be neither reused
    // nor converted.
    if (SeriesInfosStale) SeriesInfos.Clear();
    SeriesInfos.SetCount(1);
    TSba_SeriesInfo* oldCurrent = nullptr;
    TSba_SeriesInfo* oldSaved = nullptr;
    SeriesInfos.GetPair(0, oldCurrent, oldSaved);
    TSba_SeriesInfo* current = oldCurrent;
    TSba_SeriesInfo* saved = oldSaved;
    try {
        // Works on local copies of the two pointers; comparing them with the old ones tells the
        // handler which infos were made during the call.
        UpdateSeriesInfoPair(current, saved, options);
    } catch (...) {
        // Infos made on the way belong to nobody yet.
        for (TSba_SeriesInfo* made : {current, saved})
            if (made && made != oldCurrent && made != oldSaved) delete made;
        if (saved == current) saved = nullptr;
        SeriesInfos.SetPair(0, nullptr, nullptr);
        SeriesInfosStale = false;
        throw;
    }
    SeriesInfos.SetPair(0, current, saved);
    SeriesInfosStale = false;
    return current;
}

// The pair is a small cache: current is what is shown, saved the info it was converted from. Going
// from lines to a pie that is a new info leaves the pie in current and the lines in saved; going
// back to the same line options takes saved again without a build.
void TSba_SingleChartData::UpdateSeriesInfoPair(TSba_SeriesInfo*& current, TSba_SeriesInfo*& saved,
                                                const TDisplayOptions& options) {
    TDisplayOptions wanted = options;
    wanted.AbsoluteTime = AbsoluteTime;
    auto same = [&wanted](const TSba_SeriesInfo* info) {
        return info && SameDisplayOptions(info->DisplayOptions, wanted);
    };
    if (same(current)) return;
    // Conversion starts from the saved original, not from the converted info, whose form may no
    // longer suit it.
    if (saved) {
        current = saved;
        saved = nullptr;
        if (same(current)) return;
    }
    if (current && !CanConvertSeriesInfo(current->DisplayOptions, wanted)) current = nullptr;
    if (!current) current = BuildSeriesInfo();
    // Without an info there is nothing to convert, and the caller gets null.
    if (!current) return;
    // A null return means the info was changed in place, so current stays and saved remains empty.
    if (TSba_SeriesInfo* converted = ConvertSeriesInfo(*current, wanted)) {
        saved = current;
        current = converted;
    }
}

}  // namespace sba
