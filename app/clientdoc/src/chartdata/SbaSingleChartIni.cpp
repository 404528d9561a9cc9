// The chart-data keys of graph definition files: what a single chart data reads from a definition
// and its template, and writes back.
#include <algorithm>
#include <vector>

#include "AutoGranularity.h"
#include "SbaConstants.h"
#include "FileSystem.h"
#include "IniFiles.h"
#include "MyMemIniFile.h"
#include "PathNames.h"
#include "SbaChartTemplate.h"
#include "SbaData.h"
#include "SbaGlobalMetaDataInfo.h"
#include "SbaMainFactTableInfo.h"
#include "SbaMetadataInfo.h"
#include "SbaRawData.h"
#include "SbaRelatedContinuousDimension.h"
#include "SbaResult.h"
#include "SbaSettings.h"
#include "SbaSingleChartData.h"
#include "ChartTextCap.h"
#include "SbaTexts.h"
#include "SettingsLog.h"
#include "SysUtils.h"
#include "TextUtils.h"

namespace sba {

namespace {

// Loads a graph definition into a chart data and writes it back under the same keys. Loading runs
// in a fixed order: the definition, the chart group's filter and functions, the template's title
// and group-by, and then the metadata, whose source depends on how the graph compares with its
// group. The select string is regenerated after the metadata is settled, and an existing dependent
// graph is read last from the companion file that saving writes. Missing required keys raise
// exceptions midway, so a failed load leaves the object partly filled.
constexpr char BI[] = "BasicInfo";
constexpr char GD[] = "Graph Definitions";
constexpr char GranularitySection[] = "Granularity";
constexpr char PercentileSection[] = "Percentile";
constexpr char ScaleSection[] = "Scale";
constexpr char MonitorMeter[] = "Monitor_meter";
constexpr uint16_t ElapsedScenarioTimeText = 65462;

// The process-wide list delimiter forced to "," for a scope, restored also when loading raises.
class TCommaDelimiterScope {
public:
    // With force false, both the constructor and the destructor do nothing, so the scope can be
    // declared unconditionally.
    explicit TCommaDelimiterScope(bool force) : forced_(force) {
        if (forced_) ForceCommaDataDelimiter();
    }
    ~TCommaDelimiterScope() {
        if (forced_) RestoreDataDelimiter();
    }
    // A copy would restore the delimiter a second time, so copying is ruled out.
    TCommaDelimiterScope(const TCommaDelimiterScope&) = delete;
    TCommaDelimiterScope& operator=(const TCommaDelimiterScope&) = delete;

private:
    bool forced_;
};

// The trimmed, non-empty names of a comma list.
std::vector<std::string> NamesOf(const std::string& list) {
    TStringList parts;
    SplitCommaList(list, parts, false);
    std::vector<std::string> names;
    for (int i = 0; i < parts.Count(); ++i)
        if (std::string name = Trim(parts[i]); !name.empty()) names.push_back(name);
    return names;
}

std::string GroupByText(const TSba_GroupByData& groupBy) {
    std::string text;
    groupBy.GetText(text);
    return text;
}

// A saved scale factor (default 1); one that is 0 or not finite is logged and read as 1.
double ReadScale(const TCustomIniFile& ini, const std::string& file, const std::string& key) {
    const std::string text = ini.ReadString(ScaleSection, key, "1");
    const double scale = StrToFloat(text);
    if (IsUsableScale(scale)) return scale;
    WriteLogLine("TSba_SingleChartData.LoadFromIni - " + file + ": the scale " + key + "=" + text + " is ignored",
                 llWarning);
    return 1;
}

}  // namespace

// Needs Result to be set, since default granularity, metadata and time range all come from it. The
// definition's values are stored as they are read, while names that can only be resolved against
// the metadata wait in locals until it exists.
void TSba_SingleChartData::LoadFromIni(const std::string& defFile) {
    TSba_Data& data = DataSource();
    if (!Result) throw ESba_SingleChartDataException("The graph has no result");
    const bool summaryData = Result->IsSummaryData();
    RawData->Disabled = summaryData;

    std::string templateTitleGroupBy;
    std::string hiddenFunctionsOfDefinition;
    std::string rawDataDimension;
    // Holds the flag that is put back near the end, because filling the lists below marks the
    // graph as modified although nothing was edited.
    bool modified = Modified;
    {
        TMemIniFile ini(defFile);
        TChartTextCap cap(defFile);
        data.SetSingleValue(ini.ReadString("Filter Data", "SingleValue", ""));
        data.Driver().DescFromFID = ini.ReadBool(GD, "DescFromFID", false);
        SetPieToPercent = ini.ReadBool(GD, "SetPieToPercent", false);
        RoundBarValues = ini.ReadBool(GD, "RoundBarValues", false);
        // Noted before TemplateName gets its fallback from the file name. A definition without
        // this key has its filter lists read with a comma delimiter further down.
        const bool noTemplateKey = ini.ReadString(BI, "TemplateName", "").empty();
        if (!ini.SectionExists(GD)) throw EIniDataMissingException("Graph Definition Section");

        Title = cap.Read(ini, BI, "Title", "");
        TemplateName = ini.ReadString(BI, "TemplateName", "");
        if (TemplateName.empty()) TemplateName = TemplateNameOfFile(ToSlashes(defFile));

        std::string mainFact = ini.ReadString(GD, "MainFactTableName", "");
        if (mainFact.empty()) throw EIniDataMissingException("MainFactTableName");
        // Only the Monitor_meter table can be a standard monitor; for another table the flag is
        // false whatever the file says. The test uses the name as written in the file, before the
        // metadata replaces it.
        StdMonitor = SameText(mainFact, MonitorMeter) ? ini.ReadBool(GD, "StdMonitor", true) : false;

        int32_t defaultValue = 0, defaultUnit = tsSeconds;
        // These defaults serve definitions that name a granularity dimension but hold no saved
        // granularity.
        Result->GetDefaultGranularity(defaultValue, defaultUnit, 0);

        // Takes over the table name as the metadata has it; a table not found there keeps the name
        // from the file.
        if (const TSba_MetadataInfo* info = Result->GetMetadataInfo())
            if (const TSba_MainFactTableInfo* table = info->FindFactTable(mainFact)) mainFact = table->TableName();
        data.SetMainFactTableName(mainFact);
        data.Metadata.MainFactTableName = mainFact;

        EnabledInSD = ini.ReadBool(BI, "EnabledInSD", true);
        ChartGroup = ini.ReadString(BI, "ChartGroup", "");
        UserGranularity = ini.ReadBool(GD, "UserGranularity", true);
        DataColumnTitle = cap.Read(ini, GD, "GraphDataCol1", "");
        ResultTable = ini.ReadString(GD, "TableName", "");
        // Only a table the engine names as a graph's is the graph's: another name (one of the
        // database's own tables) is no kept result, and the graph is built anew.
        if (!TSba_Data::IsResultTableName(ResultTable)) ResultTable.clear();
        DisableFilter = ini.ReadBool(GD, "DisableFilter", false);

        // Without a kept result table the graph gets a new temporary one. If the definition names
        // a basic table, its content is copied and the graph counts as committed and unmodified;
        // otherwise the flags stay as they are.
        if (ResultTable.empty()) {
            const std::string basicTable = ini.ReadString(GD, "BasicTableName", "");
            NewTemporaryTable();
            if (!basicTable.empty()) {
                data.CopyResultTable(basicTable);
                Committed = true;
                SetModified(false);
            }
        } else {
            Committed = true;
            SetModified(false);
            std::string used;
            data.SetResultTableName(ResultTable, false, used);
        }

        // The lists filled below leave the table state as these steps set it.
        modified = Modified;
        // Comes after the flag was captured, so whatever this call does to Modified is undone at
        // the end of the load.
        SetAbsoluteTime(ini.ReadBool(GD, "AbsoluteTime", false));
        if (ChartGroup.empty()) throw EIniDataMissingException("ChartGroup");

        // The group can be checked only against global metadata; without it, the name is accepted
        // as it stands.
        if (const TSba_GlobalMetaDataInfo* global = Result->GetGlobalMetaDataInfo()) {
            if (global->GroupNames.IndexOf(ChartGroup) < 0) {
                std::string known;
                // Builds the list for the error text: two groups A and B give "A, B", and an empty
                // list is reported as none.
                for (int i = 0; i < global->GroupNames.Count(); ++i) known += (i ? ", " : "") + global->GroupNames[i];
                throw EIniFileException("Unknown ChartGroup " + ChartGroup + " in " + defFile + "; the groups are " +
                                        (known.empty() ? "none" : known));
            }
            // Relies on the check above that the group exists. It must come before the hidden
            // names are added further down, because assigning the map afterwards would replace
            // them.
            data.NamesMap.Assign(*global->GetNamesMap(ChartGroup));
        }

        // A definition without this key is a line graph, and case does not matter. A name that
        // matches no display type stops the load.
        const std::string displayType = UpperCase(ini.ReadString(GD, "DefaultDisplayType", "Line"));
        if (displayType.empty()) throw EIniDataMissingException("DefaultDisplayType");
        TDisplayType type = sbNone;
        if (!DisplayTypeFromName(displayType, type)) throw EBadIniData("DefaultDisplayType");
        DefaultDisplayOptions.DisplayType = type;
        DefaultDisplayOptions.Values = TValueTypeSet::FromBits(4);
        // Only ever switched on here: another display type leaves the setting as it was.
        if (type == sbBar || type == sbPie) KeepStatistics = true;

        ProduceRealStatis = ini.ReadBool(GD, "ProduceRealStatis", false);
        // The default of -1 tells a missing key from a real 0. Missing is an error, 0 is allowed
        // only for a percentile graph, and more than Capacity is refused before any entry is
        // added.
        const int32_t n = ini.ReadInteger(GD, "NumSelectStrings", -1);
        if (n < 0) throw EIniDataMissingException("NumSelectStrings");
        if (n > TSba_SelectStringData::Capacity) throw EBadIniData("NumSelectStrings");
        if (n == 0) {
            if (!ini.ReadBool(GD, "Percentile", false)) throw EIniDataMissingException("Select String");
            Percentile = true;
            data.SetPercentileArgs(ini.ReadString(PercentileSection, "ValueField", ""),
                                   ini.ReadString(PercentileSection, "ResultSetColumnName", ""),
                                   ini.ReadString(PercentileSection, "DivideInQuery", ""),
                                   ini.ReadString(PercentileSection, "CountField", ""));
            // The last argument, 1, marks an entry that does not come from the definition.
            // SaveToIni counts and writes only entries with flag 0, so a percentile graph is saved
            // with 0 select strings and takes this branch again when loaded.
            data.SelectString.Data.AddSelect(data.ValueField, agNone, "", rsYValue, data.ResultSetColumnName, 1);
            // Set on each load of a percentile graph, which is why SaveToIni writes no granularity
            // for one.
            SetGranularityValue("RecordCount", tsSeconds, 1);
        }
        // Sections must be numbered without gaps: with a count of 3, SelectString0 to
        // SelectString2 must all exist, or the load stops at the first one absent.
        for (int32_t i = 0; i < n; ++i) {
            const std::string section = "SelectString" + IntToStr(i);
            if (!ini.SectionExists(section)) throw EIniDataMissingException(section);
            uint8_t role = ResultSetAggregateFunctionFromName(ini.ReadString(section, "ResultSetAggregateFunction", "Y Value"));
            // A role name that is not recognised is treated as a Y value, the same as a missing
            // one.
            if (role == rsNone) role = rsYValue;
            data.SelectString.Data.AddSelect(ini.ReadString(section, "Dimension", ""),
                                             AggregateFunctionFromName(ini.ReadString(section, "AggregateFunction", "")),
                                             ini.ReadString(section, "CountField", ""), role,
                                             cap.Read(ini, section, "Title", ""), 0);
        }

        // Kept apart from the member because the chart group's functions take its place when the
        // definition has none.
        hiddenFunctionsOfDefinition = ini.ReadString(GD, "HiddenFunctions", "");
        data.HiddenFunctions = hiddenFunctionsOfDefinition;
        {
            // Covers all three filter lists and ends with this block, so the process-wide
            // delimiter is back even if one of them throws.
            TCommaDelimiterScope comma(noTemplateKey);
            data.Filter.Basic.LoadFromIni(ini, ini.ReadInteger(GD, "NumBasicFilters", 0), "BasicFilter", "");
            data.Filter.Additional.LoadFromIni(ini, ini.ReadInteger(GD, "NumAdditionalFilters", 0), "AdditionalFilter",
                                               "DimensionFunctions");
            data.Filter.RawData.LoadFromIni(ini, ini.ReadInteger(GD, "NumRawDataFilters", 0), "RawDataFilter", "");
        }

        HiddenDimensions = ini.ReadString(GD, "HiddenDimensions", "");
        // Hidden names go into this graph's own map, on top of those the chart group brought.
        for (const std::string& name : NamesOf(HiddenDimensions)) data.NamesMap.AddHiddenName(name);
        for (const std::string& name : NamesOf(ini.ReadString(GD, "BasicGroupBy", ""))) AddGroupBy(name, true);
        for (const std::string& name : NamesOf(ini.ReadString(GD, "AdditionalGroupBy", ""))) AddGroupBy(name, false);

        // An aggregation other than 1 fixes the smallest step by itself, and the definition's own
        // minimum is then not read.
        const int32_t aggregation = Result->GetAggregationGranularity(ChartGroup);
        if (aggregation != 1) {
            MinimumGranularity = aggregation;
        } else {
            BaseGranularityUIName = ini.ReadString(GranularitySection, "BaseGranularityUIName", "");
            if (!BaseGranularityUIName.empty()) {
                // Two values are special: -2 derives the minimum from the length of the run, so a
                // range from 100 to 700 passes 600, and -1, also used when the key is missing,
                // asks the result for its web granularity. Another number is taken as it is.
                const int32_t m = ini.ReadInteger(GranularitySection, "MinimumDefaultGranularity", -1);
                if (m == -2) {
                    int32_t from = 0, to = 0;
                    Result->GetTimeRange(from, to);
                    MinimumGranularity = GetAutoGranularity(to - from);
                } else if (m == -1) {
                    MinimumGranularity = Result->GetWebGranularity(BaseGranularityUIName);
                } else {
                    MinimumGranularity = m;
                }
            }
        }

        if (ini.ReadBool(GD, "HasGranularity", false)) {
            // A saved granularity list is loaded whole. Without one, the dimension is required and
            // the step is worked out from the defaults.
            if (ini.ValueExists(GranularitySection, "Granularity")) {
                data.Granularity.Data.LoadFromIni(ini, GranularitySection);
            } else {
                const std::string dimension = ini.ReadString(GranularitySection, "Dimension", "");
                if (dimension.empty()) throw EIniFileException("Granularity not defined in " + defFile);
                int32_t value = defaultValue, unit = defaultUnit;
                // For a standard monitor graph, a base granularity other than -1 replaces the
                // default and is counted in seconds.
                if (MonBaseGranularity != -1 && StdMonitor) {
                    value = MonBaseGranularity;
                    unit = tsSeconds;
                }
                // The minimum raises a step in seconds but never lowers it: a default of 5 with a
                // minimum of 10 gives 10, and a default of 15 stays 15. Steps in other units are
                // not compared with it.
                if (unit == tsSeconds && MinimumGranularity > value)
                    SetGranularityValue(dimension, tsSeconds, MinimumGranularity);
                else
                    SetGranularityValue(dimension, unit, value);
            }
        }

        YAxisTitle = cap.Read(ini, GD, "YAxisTitle", "");
        TimeBasedXAxis = ini.ReadBool(GD, "TimeBasedXAxis", false);
        if (TimeBasedXAxis) {
            // After the granularity: steps between whole minutes show their seconds.
            std::string format = GetTimeAxisFormat();
            // In the time format nn stands for minutes, which readers expect as mm in a title:
            // hh:nn:ss is shown as hh:mm:ss.
            if (const size_t p = format.find("nn"); p != std::string::npos) format.replace(p, 2, "mm");
            XAxisTitle = LoadSbaText(ElapsedScenarioTimeText) + format;
        } else {
            XAxisTitle = cap.Read(ini, GD, "XAxisTitle", "");
        }

        DisplayAsStairs = ini.ReadBool(GD, "DisplayAsStairs", false);
        // Only the name is kept here; it is looked up once the metadata has been filled.
        rawDataDimension = ini.ReadString(GD, "RawDataDimension", "");
        Scaling = ini.ReadBool(GD, "Scaling", false);
        ZeroValue = ini.ReadBool(GD, "ZeroValue", false);
        CompleteValFromLast = ini.ReadBool(GD, "CompleteValFromLast", false);
        CompleteMissingValuesWithZeroes = ini.ReadBool(GD, "CompleteMissingValuesWithZeroes", false);
        CompleteMissingValues = ini.ReadBool(GD, "CompleteMissingValues", false);
        ForceCompleteValsOnArea = ini.ReadBool(GD, "ForceCompleteValsOnArea", true);
        IdsToStrs = ini.ReadBool(GD, "IdsToStrs", true);

        Scales.clear();
        if (ini.SectionExists(ScaleSection)) {
            // A negative count is read as 0, because converted to size_t it would ask for an
            // enormous vector.
            const int32_t count = std::max(0, ini.ReadInteger(ScaleSection, "NumOfSeries", 0));
            Scales.resize(static_cast<size_t>(count));
            for (int32_t i = 0; i < count; ++i) {
                // All values of a series share this stem: series 0 uses Series_0,
                // Series_0_Standardized and so on.
                const std::string key = "Series_" + IntToStr(i);
                TScaleInfo& s = Scales[static_cast<size_t>(i)];
                s.Scale = ReadScale(ini, defFile, key);
                s.Standardized = ini.ReadBool(ScaleSection, key + "_Standardized", false);
                s.ScaleBeforeStandardized = ReadScale(ini, defFile, key + "_ScaleBeforeStandardized");
                s.AvgForScale1 = StrToFloat(ini.ReadString(ScaleSection, key + "_AvgForScale1", "1"));
                s.StdForScale1 = StrToFloat(ini.ReadString(ScaleSection, key + "_StdForScale1", "1"));
                // One standardized series is enough to mark the whole graph.
                if (s.Standardized) Standardized = true;
            }
        }

        Stacked = ini.ReadBool(GD, "Stacked", false);
        BreakdownTreeFlag = ini.ReadBool(GD, "BreakdownTree", false);
        TransactionBreakdownGraph = ini.ReadBool(GD, "TransactionBreakdownGraph", false);
        BreakdownChartType = ini.ReadString(GD, "BreakdownChartType", "");
        // Walks the group-by lists, so it has to follow the lines that fill them.
        BuildRelatedContinuousRanges();
    }

    // The chart group's own filter and hidden functions.
    TSba_FilterData groupFilter;
    std::string groupHiddenFunctions;
    // Without a chart groups file, the group's filter and functions stay empty and are compared as
    // such below.
    if (const TMemIniFile* groups = GetChartGroupsIni()) {
        // Keys run Dimension, Dimension1, Dimension2 and so on, and the first one missing ends the
        // list, so entries after a gap are not read.
        for (int i = 0;; ++i) {
            const std::string suffix = i == 0 ? std::string() : IntToStr(i);
            const std::string dimension = groups->ReadString(ChartGroup, "Dimension" + suffix, "");
            if (dimension.empty()) break;
            TSba_Dimension* d = groupFilter.AddNewDimension(
                0, dimension, dimension, groups->ReadString(ChartGroup, "DimensionTableName" + suffix, ""), "");
            TStringList values;
            SplitCommaList(groups->ReadString(ChartGroup, "DimensionValue" + suffix, ""), values, false);
            for (int v = 0; v < values.Count(); ++v) d->AddValue(values[v]);
        }
        // Summary data has its own list of hidden functions in the group's section.
        groupHiddenFunctions = groups->ReadString(ChartGroup, summaryData ? "SDHiddenFunctions" : "HiddenFunctions", "");
    }
    // The definition's own list wins. This must precede the metadata choice below, or a definition
    // that merely inherits the group's functions would seem to differ from its group.
    if (hiddenFunctionsOfDefinition.empty()) data.HiddenFunctions = groupHiddenFunctions;

    // The template: its title and its basic group-by.
    TemplateTitle.clear();
    // Cleared even when no template is found, so names from an earlier load do not remain.
    Settings.BasicGroupBy->Clear();
    const std::string templateFile = TemplateFile();
    if (!templateFile.empty() && FileExists(templateFile)) {
        TMemIniFile templ(templateFile);
        TemplateTitle = TChartTextCap(templateFile).Read(templ, BI, "Title", "");
        for (const std::string& name : NamesOf(templ.ReadString(GD, "BasicGroupBy", "")))
            Settings.BasicGroupBy->Add(name);
    }

    const TSba_GlobalMetaDataInfo* global = Result->GetGlobalMetaDataInfo();
    const std::string mainFact = data.MainFactTableName;
    // The global metadata fits only a graph that has exactly its group's filter and hidden
    // functions and hides no dimension of its own. One difference is enough to have the metadata
    // built for this graph alone.
    if (global && SameFilters(data.Filter.Basic, groupFilter) && data.HiddenFunctions == groupHiddenFunctions &&
        HiddenDimensions.empty()) {
        global->FillGraphMetaData(data.Metadata, ChartGroup, &data.NamesMap, StdMonitor);
    } else {
        const TSba_MetadataInfo* info = Result->GetMetadataInfo();
        data.BuildMetaData(info ? info->FindFactTable(mainFact) : nullptr, ChartGroup);
    }
    // Both ways of filling the metadata may leave the table name empty; the one from the
    // definition then stands in.
    if (data.Metadata.MainFactTableName.empty()) data.Metadata.MainFactTableName = mainFact;
    if (IsAggregated()) data.AddAggregateColumns();

    // True when the definition just read is the template itself rather than a saved graph based on
    // it. ApplyGlobalFilterIfEnabled depends on this.
    LoadedFromTemplate = !templateFile.empty() && templateFile == ToSlashes(defFile);

    // Puts back the table's state, dropping the marks left by AddGroupBy and the other setters.
    Modified = modified;
    // Must wait for the metadata, since the result refers to one of its dimensions. An empty name
    // gives null, which SaveToIni writes as an empty string.
    data.RawDataDimension = rawDataDimension.empty() ? nullptr : data.Metadata.FindDimension(rawDataDimension);
    data.SetMainFactTableName(data.Metadata.MainFactTableName);
    RegenerateSelectString();

    // Reloads a dependent graph that already exists and does not create one. For sales.def the
    // companion is sales_Count.def; if that file is absent, the dependent graph stays as it is.
    if (DependentGraph && !IsExtDependency) {
        const std::string companion = ChangeFileExt(defFile, "_Count.def");
        if (FileExists(companion)) {
            DependentGraph->LoadFromIni(companion);
            DependentGraphCopy = CreateCopy(*DependentGraph);
        }
    }
}

// Turns the named ranges of related continuous dimensions into ranges for the group-by fields,
// covering both lists. A name the global metadata does not know, or one without such a relation,
// is passed over, and without a result or global metadata nothing happens.
void TSba_SingleChartData::BuildRelatedContinuousRanges() {
    TSba_Data& data = DataSource();
    const TSba_GlobalMetaDataInfo* global = Result ? Result->GetGlobalMetaDataInfo() : nullptr;
    if (!global) return;
    for (const TSba_GroupByData* list : {&data.GroupBy.Basic, &data.GroupBy.Additional}) {
        for (int i = 0; i < list->Count(); ++i) {
            TGroupByStructure s;
            list->GetGroupByStructure(i, s);
            std::string name;
            list->GetItem(i, name);
            const TSba_Dimension* base = global->FindDimension(name);
            if (!base) continue;
            const TSba_Dimension* related = global->FindRelatedDimension(*base, 0);
            // A missing relation is null and fails the cast as well, so this one test covers both
            // cases.
            if (!dynamic_cast<const TSba_RelatedContinuousDimension*>(related)) continue;
            auto ranges = std::make_unique<TDimensionRanges>(s.Field);
            // Built for the group-by field but labelled with the related dimension's name; each of
            // that dimension's values then supplies one named range with its minimum and maximum.
            ranges->Values.Add(related->Dimension);
            for (int32_t v = 0; v < related->GetCount(); ++v) {
                TRelatedContinuousDimensionValue value;
                related->GetValueRecord(v, value);
                ranges->AddRange(value.Name, value.Min, value.Max, 0.0001);
            }
            data.DimensionRanges.Add(std::move(ranges));
        }
    }
}

// Mirrors LoadFromIni key by key, so a key renamed on one side must be renamed on the other. The
// values go into the given ini object, and writing that object to disk is left to the caller; only
// the companion is flushed here.
void TSba_SingleChartData::SaveToIni(TCustomIniFile& ini, bool flag) {
    TSba_Data& data = DataSource();
    ini.EraseSection(ScaleSection);
    // A title already in the file is kept, and the graph's own is written only where there is
    // none.
    if (ini.ReadString(BI, "Title", "").empty()) ini.WriteString(BI, "Title", Title);
    ini.WriteString(BI, "TemplateName", TemplateName);
    ini.WriteString(GD, "MainFactTableName", data.MainFactTableName);
    ini.WriteString(BI, "ChartGroup", ChartGroup);
    // The remainder keeps a type at or beyond DisplayTypeCount inside the table of names.
    ini.WriteString(GD, "DefaultDisplayType", DisplayTypeNames[DefaultDisplayOptions.DisplayType % DisplayTypeCount]);
    ini.WriteBool(GD, "UserGranularity", UserGranularity);
    ini.WriteBool(GD, "RoundBarValues", RoundBarValues);
    ini.WriteString(GD, "GraphDataCol1", DataColumnTitle);
    ini.WriteString(GD, "TableName", ResultTable);
    ini.WriteBool(GD, "AbsoluteTime", AbsoluteTime);
    ini.WriteBool(GD, "DisableFilter", DisableFilter);
    ini.WriteBool(GD, "SetPieToPercent", SetPieToPercent);
    ini.WriteBool(GD, "DescFromFID", data.Driver().DescFromFID);
    const TSba_SelectStringData& select = data.SelectString.Data;
    // Entries with another flag were added by the program and are left out of both this count and
    // the sections below.
    const int32_t definitionEntries = select.CountByFlag(0);
    ini.WriteInteger(GD, "NumSelectStrings", definitionEntries);
    ini.WriteBool(GD, "ProduceRealStatis", ProduceRealStatis);
    ini.WriteBool(GD, "CompleteMissingValuesWithZeroes", CompleteMissingValuesWithZeroes);
    ini.WriteBool(GD, "CompleteMissingValues", CompleteMissingValues);
    ini.WriteBool(GD, "ForceCompleteValsOnArea", ForceCompleteValsOnArea);
    ini.WriteBool(GD, "IdsToStrs", IdsToStrs);
    ini.WriteBool(GD, "StdMonitor", StdMonitor);
    if (definitionEntries > 0) {
        // Counts written sections separately from the select order. With flags 0, 1, 0 the entries
        // at 0 and 2 become SelectString0 and SelectString1, the unbroken numbering that loading
        // insists on.
        int32_t number = 0;
        for (int32_t p = 0; p < select.OrderCount(); ++p) {
            if (select.GetFlag(p) != 0) continue;
            const std::string section = "SelectString" + IntToStr(number++);
            ini.WriteString(section, "Dimension", select.GetExpression(p));
            ini.WriteString(section, "CountField", select.GetFactor(p));
            ini.WriteString(section, "AggregateFunction", AggregateFunctionName(select.GetAggregateCode(p)));
            ini.WriteString(section, "ResultSetAggregateFunction", ResultSetAggregateFunctionName(select.GetResultSetCode(p)));
            std::string expression, factor, alias;
            uint8_t a = 0, r = 0, f = 0;
            // Called for the alias alone; the other outputs are not used.
            select.GetSelect(p, expression, a, factor, r, alias, f);
            ini.WriteString(section, "Title", alias);
        }
    } else {
        // No entries of its own means a percentile graph. The flag is required, since loading
        // rejects a count of 0 without it.
        ini.WriteBool(GD, "Percentile", true);
        std::string valueField, columnName, divide, countField;
        data.GetPercentileArgs(valueField, columnName, divide, countField);
        ini.WriteString(PercentileSection, "ValueField", valueField);
        ini.WriteString(PercentileSection, "ResultSetColumnName", columnName);
        ini.WriteString(PercentileSection, "DivideInQuery", divide);
        ini.WriteString(PercentileSection, "CountField", countField);
    }
    ini.WriteString(GD, "HiddenFunctions", data.HiddenFunctions);
    // Ties each filter to its keys, which must match the ones LoadFromIni passes. Only the
    // additional filter names a section for dimension functions.
    const struct {
        TSba_FilterData* Filter;
        const char* CountKey;
        const char* Prefix;
        const char* Functions;
    } filters[] = {{&data.Filter.Basic, "NumBasicFilters", "BasicFilter", ""},
                   {&data.Filter.Additional, "NumAdditionalFilters", "AdditionalFilter", "DimensionFunctions"},
                   {&data.Filter.RawData, "NumRawDataFilters", "RawDataFilter", ""}};
    for (const auto& f : filters) {
        ini.WriteInteger(GD, f.CountKey, f.Filter->GetDimensionCount());
        f.Filter->SaveToIni(ini, f.Filter->GetDimensionCount(), f.Prefix, f.Functions, flag);
    }
    ini.WriteString(GD, "HiddenDimensions", HiddenDimensions);
    ini.WriteString(GD, "BasicGroupBy", GroupByText(data.GroupBy.Basic));
    ini.WriteString(GD, "AdditionalGroupBy",
                    data.GroupBy.Additional.Count() > 0 ? GroupByText(data.GroupBy.Additional) : std::string());
    // A percentile graph is excluded because loading sets its granularity itself.
    const bool hasGranularity = data.Granularity.Data.Count() > 0 && !Percentile;
    ini.WriteBool(GD, "HasGranularity", hasGranularity);
    if (hasGranularity) {
        data.Granularity.Data.SaveToIni(ini, GranularitySection);
        ini.WriteString(GranularitySection, "BaseGranularityUIName", BaseGranularityUIName);
        ini.WriteInteger(GranularitySection, "MinimumDefaultGranularity", MinimumGranularity);
    }
    ini.WriteString(GD, "YAxisTitle", YAxisTitle);
    ini.WriteBool(GD, "TimeBasedXAxis", TimeBasedXAxis);
    // For a time-based axis this text is not read back; loading composes the title again from the
    // granularity.
    ini.WriteString(GD, "XAxisTitle", XAxisTitle);
    ini.WriteBool(GD, "DisplayAsStairs", DisplayAsStairs);
    ini.WriteString(GD, "RawDataDimension", data.RawDataDimension ? data.RawDataDimension->Dimension : std::string());
    ini.WriteBool(GD, "Scaling", Scaling);
    ini.WriteBool(GD, "ZeroValue", ZeroValue);
    ini.WriteBool(GD, "CompleteValFromLast", CompleteValFromLast);
    ini.WriteBool(GD, "Stacked", Stacked);
    ini.WriteBool(GD, "BreakdownTree", BreakdownTreeFlag);
    ini.WriteBool(GD, "TransactionBreakdownGraph", TransactionBreakdownGraph);
    // An absent key reads back as empty, so an empty type needs no entry.
    if (!BreakdownChartType.empty()) ini.WriteString(GD, "BreakdownChartType", BreakdownChartType);

    if (DependentGraph && !IsExtDependency) {
        TMyMemIniFile companion(ChangeFileExt(ini.FileName(), "_Count.def"));
        // Starts from an empty companion, so no section of an earlier save survives and the title
        // check sees a blank title and writes the current one.
        companion.Clear();
        DependentGraph->SaveToIni(companion, flag);
        companion.UpdateFile();
        // Refreshed after the write, as after a load, so the copy matches what the companion file
        // holds.
        DependentGraphCopy = CreateCopy(*DependentGraph);
    }
}

}  // namespace sba
