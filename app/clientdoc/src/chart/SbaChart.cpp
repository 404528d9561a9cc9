/*
 * Implements the chart document, which owns its chart data, legend columns and display options.
 * The three factories make a chart from bare data, from a template or from a saved file, and all
 * pass the data through AttachChartData. Build and CommitChartData hand over to the chart data,
 * while SaveToIni writes the sections that CreateFromFile reads back. The order of steps matters
 * around AttachChartData, because it looks at the template name and the notes and clears the
 * custom data.
 */
#include "SbaChart.h"

#include "FileSystem.h"
#include "SbaChartData.h"
#include "SbaChartDataClasses.h"
#include "SbaChartIni.h"
#include "SbaResult.h"
#include "SysUtils.h"

namespace sba {

namespace {

constexpr const char* VuserStateTemplate = "VuserStateGraph";
constexpr size_t SessionExtensionLength = 3;  // "sba", replaced by "unt"

// The chart data's type name by chart type; type 4 (Schema) and unknown types have none.
const char* TypeNameOfChartType(uint8_t chartType) {
    switch (chartType) {
        case 0: return "Simple Graph";
        case 1: return "Correlate";
        case 2: return "Overlay";
        case 3: return "Tile";
        case 5: return "Breakdown";
        case 6: return "MultiDisp";
        case 7: return "ExtDepend";
        default: return nullptr;
    }
}

void CopyColumns(const TLegendColumnsArray& source, TLegendColumnsArray& target) {
    target.clear();
    for (const auto& column : source) {
        // A null column is copied as null, so the positions in both arrays keep matching.
        if (!column) {
            target.emplace_back();
            continue;
        }
        auto copy = std::make_unique<TLegendColumn>();
        copy->CopyFrom(*column);
        target.push_back(std::move(copy));
    }
}

}  // namespace

TSba_Chart::TSba_Chart(uint8_t chartType) : TSba_ChartTemplate(chartType) { ResetDisplayOptions(); }

TSba_Chart::~TSba_Chart() {
    LegendColumns.clear();
    SavedLegendColumns.clear();
    chartData_.reset();
}

std::unique_ptr<TSba_Chart> TSba_Chart::CreateWithData(std::unique_ptr<TSba_ChartData> data, uint8_t chartType) {
    auto chart = std::make_unique<TSba_Chart>(chartType);
    (void)chart->AttachChartData(std::move(data));
    if (TSba_ChartData* d = chart->GetChartData()) d->SetCustomData("");
    chart->SetTypeNameByChartType();
    chart->AddMachineColumns();
    return chart;
}

std::unique_ptr<TSba_Chart> TSba_Chart::CreateFromTemplate(std::unique_ptr<TSba_ChartData> data,
                                                           const TSba_ChartTemplate& source) {
    auto chart = std::make_unique<TSba_Chart>();
    // Comes before the data is attached, because AttachChartData consults TemplateName to decide
    // whether to load notes.
    source.AssignTo(*chart);
    (void)chart->AttachChartData(std::move(data));
    chart->SetTypeNameByChartType();
    // Takes the first source that yields columns: the template's own legend, then the general
    // settings, then the built-in defaults. The second read runs just when the first returns 0.
    if (ReadTemplateLegend(chart->TemplateName, chart->LegendColumns) == 0 &&
        ReadGeneralSettingsLegend(chart->LegendColumns) == 0)
        chart->SetDefaultLegendColumns();
    chart->AddMachineColumns();
    return chart;
}

std::unique_ptr<TSba_Chart> TSba_Chart::CreateFromFile(std::unique_ptr<TSba_ChartData> data,
                                                       const std::string& fileName) {
    auto chart = std::make_unique<TSba_Chart>();
    chart->ReadTemplateFile(fileName);
    TMemIniFile ini(fileName);
    TStringList notes;
    // Notes from the file are set before the data is attached; once present, they keep
    // AttachChartData from loading the session's notes in their place.
    if (ReadNotes(ini, notes)) chart->SetNotes(notes);
    if (ReadLegendSection(ini, chart->LegendColumns) == 0) chart->SetDefaultLegendColumns();
    ReadDisplayOptions(ini, chart->CurrentDisplayOptions, chart->DisplayOptionsByType);
    chart->SavedLegendColumns.clear();
    (void)chart->AttachChartData(std::move(data));
    if (TSba_ChartData* d = chart->GetChartData()) {
        // Has to follow AttachChartData, which sets the custom data to an empty string.
        d->SetCustomData(ini.ReadString("BasicInfo", "CustomData", ""));
        chart->SetTypeNameByChartType();
        ReadSmartCorrelation(ini, *d);
    }
    return chart;
}

// Returns the former data to the caller, who then owns it; the result is null when there was none.
// Passing null data detaches the present one.
std::unique_ptr<TSba_ChartData> TSba_Chart::AttachChartData(std::unique_ptr<TSba_ChartData> data,
                                                            bool resetDisplayOptions) {
    if (resetDisplayOptions) ResetDisplayOptions();
    std::unique_ptr<TSba_ChartData> former = std::move(chartData_);
    chartData_ = std::move(data);
    SetSaved(false);
    // Runs after the new data is in place, since the notes file is located through that data's
    // result. Notes that the chart already has are kept.
    if (TemplateName == VuserStateTemplate && !Notes()) LoadNotesFromVuserStateFile();
    if (chartData_) chartData_->SetCustomData("");
    return former;
}

void TSba_Chart::LoadNotesFromVuserStateFile() {
    TSba_Result* result = chartData_ ? chartData_->GetResult() : nullptr;
    if (!result) return;
    const std::string session = result->GetSessionFile();
    if (session.size() < SessionExtensionLength) return;
    // The dot is kept: "run.sba" has 7 characters, the first 4 give "run.", and the result is
    // "run.unt".
    const std::string notesFile = session.substr(0, session.size() - SessionExtensionLength) + "unt";
    if (!FileExists(notesFile)) return;
    TStringList lines;
    lines.LoadFromFile(notesFile);
    SetNotes(lines);
}

int32_t TSba_Chart::Build() {
    // Without chart data the result is 2; otherwise it is the code from the data's own Build.
    if (!chartData_) return 2;
    if (!chartData_->KeptResultTable.empty()) SetSaved(false);
    const int32_t built = chartData_->Build();
    // Runs whatever code Build returned, and does not alter that code.
    chartData_->LoadPendingCorrelationMatrix();
    return built;
}

void TSba_Chart::CommitChartData() {
    if (chartData_) chartData_->CommitResultTable();
}

void TSba_Chart::Assign(const TPersistent& source) {
    TSba_Document::Assign(source);
    const auto* src = dynamic_cast<const TSba_Chart*>(&source);
    // A source that is no chart contributes just the document part. The self check matters because
    // the data is released below before the source is read.
    if (!src || src == this) return;
    if (src->Notes()) SetNotes(*src->Notes());
    chartData_.reset();
    if (const TSba_ChartData* data = src->GetChartData()) {
        // Looked up by class name so that the copy has the source's concrete class. When the class
        // is unregistered or has no CreateCopy, the exception leaves this chart without data, its
        // former data being released already.
        const TChartDataClass* entry = FindChartDataClass(data->ClassName());
        if (!entry || !entry->CreateCopy)
            throw EConvertError("Chart data class " + data->ClassName() + " is not registered");
        chartData_ = entry->CreateCopy(*data);
    }
    CopyColumns(src->LegendColumns, LegendColumns);
    CopyColumns(src->SavedLegendColumns, SavedLegendColumns);
    CurrentDisplayOptions = src->CurrentDisplayOptions;
    DisplayOptionsByType = src->DisplayOptionsByType;
}

void TSba_Chart::AssignWithTemplate(const TPersistent& source) {
    Assign(source);
    // Applied after the full copy, so the template's values have the last word.
    if (const auto* t = dynamic_cast<const TSba_ChartTemplate*>(&source)) t->AssignTo(*this);
}

void TSba_Chart::SaveToIni(TCustomIniFile& ini, bool flag) {
    TSba_ChartTemplate::SaveToIni(ini, flag);
    if (Notes()) WriteNotes(ini, *Notes());
    if (chartData_) {
        chartData_->SaveToIni(ini, flag);
        WriteSmartCorrelation(ini, *chartData_);
        // Stored under the same section and key that CreateFromFile reads after attaching the
        // data.
        ini.WriteString("BasicInfo", "CustomData", chartData_->GetCustomData());
    }
    WriteLegendSection(ini, LegendColumns);
    WriteDisplayOptions(ini, CurrentDisplayOptions, DisplayOptionsByType);
}

// ---- Display options

void TSba_Chart::ResetDisplayOptions() {
    CurrentDisplayOptions = DefaultDisplayOptions;
    DisplayOptionsByType.fill(DefaultDisplayOptions);
}

void TSba_Chart::SetDisplayOptions(const TDisplayOptions& options) {
    CurrentDisplayOptions = options;
    // Also remembered for its type, so GetDisplayOptionsFor can return it later. A type at or
    // above DisplayTypeCount has no slot and changes the current options alone.
    if (options.DisplayType < DisplayTypeCount) DisplayOptionsByType[options.DisplayType] = options;
}

void TSba_Chart::GetDisplayOptions(TDisplayOptions& options) {
    // Defaults are fetched on demand and stored in CurrentDisplayOptions, which is why this getter
    // is not const. Without chart data the caller receives sbNone as the type.
    if (CurrentDisplayOptions.DisplayType == sbNone && chartData_)
        chartData_->GetDefaultDisplayOptions(CurrentDisplayOptions);
    options = CurrentDisplayOptions;
}

TDisplayOptions TSba_Chart::GetDisplayOptions() {
    TDisplayOptions options;
    GetDisplayOptions(options);
    return options;
}

void TSba_Chart::GetDisplayOptionsFor(TDisplayType type, TDisplayOptions& options) const {
    options = type < DisplayTypeCount ? DisplayOptionsByType[type] : DefaultDisplayOptions;
}

void TSba_Chart::SetTypeNameByChartType() {
    if (!chartData_) return;
    // A chart type without a name leaves the data's type name as it is: type 3 sets "Tile", type 4
    // changes nothing.
    if (const char* name = TypeNameOfChartType(ChartType)) chartData_->SetTypeName(name);
}

bool TSba_Chart::HasSeriesInfos() const { return chartData_ && chartData_->SeriesInfoCount() > 0; }

}  // namespace sba
