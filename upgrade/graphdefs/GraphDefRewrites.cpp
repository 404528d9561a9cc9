// The graph-definition rewrites of the coded steps: each graph of the session folder takes the
// settings of its template that the step brings, with the names of the step's conversion tables.
#include <algorithm>

#include "FileSystem.h"
#include "FileUtils.h"
#include "IniFiles.h"
#include "SbaFilter.h"
#include "SbaMetadataDataModule.h"
#include "SbaSettings.h"
#include "SbaUpdateVer.h"
#include "SessionGraphFiles.h"
#include "SettingsLog.h"
#include "StringList.h"
#include "SysUtils.h"

namespace sba {

namespace {

// Moves the session's result graphs one version step forward by taking over settings from the
// template each graph was made from. ConvertGraphDefs finds the template name, opens that template
// and hands both ini files to the function of the step. The steps are cumulative: each one first
// runs the one before it, so step 3 works on a graph that steps 0, 1 and 2 have already rewritten.
// The step functions change only the in-memory graph definition, apart from the table that step 1
// drops; ConvertGraphDefs writes the file.
constexpr const char* BasicInfo = "BasicInfo";
constexpr const char* GraphDefinitions = "Graph Definitions";
constexpr const char* GranularitySection = "Granularity";
constexpr const char* DimensionFunctions = "DimensionFunctions";

std::string Lower(std::string s) {
    // The parameter is unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Empty items are kept: "a,,b" gives three items and an empty text gives one empty item. JoinList
// therefore restores the exact text when no item was changed.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        const size_t p = text.find(',', start);
        items.push_back(text.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) break;
        start = p + 1;
    }
    return items;
}

std::string JoinList(const std::vector<std::string>& items) {
    std::string text;
    // The comma goes before each item except the first, so the text never ends with an extra one.
    for (size_t i = 0; i < items.size(); ++i) text += (i ? "," : "") + items[i];
    return text;
}

// Copies a key from the template when it is not empty there.
void CopyWhenSet(const TCustomIniFile& tmpl, TCustomIniFile& graph, const char* section, const char* key) {
    // A missing key and an empty value look the same here, and both leave the graph's own value in
    // place.
    const std::string value = tmpl.ReadString(section, key, "");
    if (!value.empty()) graph.WriteString(section, key, value);
}

// Every section entry of From into section To of the same file (keys kept, values replaced).
void CopySectionEntries(TCustomIniFile& ini, const std::string& from, const std::string& to) {
    TStringList keys;
    ini.ReadSection(from, keys);
    for (int32_t i = 0; i < keys.Count(); ++i) ini.WriteString(to, keys[i], ini.ReadString(from, keys[i], ""));
}

}  // namespace

std::vector<std::string> SessionGraphFiles(const std::string& folder, bool resultGraphsOnly) {
    TStringList list;
    ListFilesByExt(folder, "*.def", list, true);
    std::vector<std::string> files;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const std::string& path = list[i];
        if (!FileExists(path)) continue;
        // A match at position 0 makes this a prefix test; it respects case, so "result1.def" is
        // left out.
        if (resultGraphsOnly && ExtractFileName(path).rfind("Result", 0) != 0) continue;
        files.push_back(path);
    }
    // Listing order: by name without regard to case, so that first-wins rules are repeatable.
    std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
        const std::string la = Lower(a), lb = Lower(b);
        // Paths that differ only in case fall back to the exact comparison, which keeps the order
        // fixed for them too.
        return la != lb ? la < lb : a < b;
    });
    return files;
}

// Step n stands for the move from version n to n + 1, so step 1 looks for renamed templates in
// "TemplateNamesConv_1_2_". A graph whose template can't be determined is saved without any step
// applied, and the loop goes on.
void TSba_ConvertVersion::ConvertGraphDefs(int step) {
    const std::string folder = SessionFolder();
    if (folder.empty() || !DirectoryExists(folder)) return;
    std::vector<std::string> helpNames;
    std::vector<int32_t> helpIds;
    for (const std::string& path : SessionGraphFiles(folder, true)) {
        TMemIniFile graph(path);
        std::string name = graph.ReadString(BasicInfo, "TemplateName", "");
        name = ConvertName("TemplateNamesConv", IntToStr(step), IntToStr(step + 1), "", name);
        // "SDWeb" becomes "Web". A name of just "SD" becomes empty and goes on to the help context
        // lookup below.
        if (name.rfind("SD", 0) == 0) name = name.substr(2);
        if (name.empty()) {
            try {
                // The map opens many template files, so it is built when the first graph without a
                // name needs it and then reused for later graphs.
                if (helpNames.empty()) BuildTemplateHelpMap(helpNames, helpIds);
                const int32_t help = graph.ReadInteger(BasicInfo, "HelpContext", -1);
                // -1 means the graph has no help context. Templates without one are also stored as
                // -1, so without this test such a graph would be matched to the first of them.
                if (help != -1)
                    for (size_t i = 0; i < helpNames.size(); ++i)
                        if (helpIds[i] == help) {
                            name = helpNames[i];
                            break;
                        }
            } catch (const std::exception& e) {
                // A failure in this lookup is only logged; the name stays empty and the graph
                // passes through unconverted.
                WriteLogLine("TSba_ConvertVersion.ConvertGraphDefs - " + path + ": " + e.what(), 3);
            }
        }
        // A template is a file of the data directory: a name that leaves it is no template.
        if (name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos) {
            WriteLogLine("TSba_ConvertVersion.ConvertGraphDefs - " + path + ": template name " + name + " refused", 2);
            name.clear();
        }
        try {
            if (!name.empty()) {
                TMemIniFile tmpl(GetDataPath() + name + ".def");
                switch (step) {
                    case 0: ConvertGraphDefStep0(tmpl, graph); break;
                    case 1: ConvertGraphDefStep1(tmpl, graph); break;
                    case 2: ConvertGraphDefStep2(tmpl, graph); break;
                    case 3: ConvertGraphDefStep3(tmpl, graph); break;
                    default: break;
                }
            }
        } catch (...) {
            // The changes made before the failure are still written, then the exception ends the
            // loop, so graphs later in the order are not converted in this run.
            graph.UpdateFile();
            throw;
        }
        graph.UpdateFile();
    }
}

// Fills two parallel lists: names[i] belongs to helpIds[i]. The order is that of the groups and
// then of the graphs within a group, and it matters because the caller takes the first template
// with a matching help context.
void TSba_ConvertVersion::BuildTemplateHelpMap(std::vector<std::string>& names, std::vector<int32_t>& helpIds) {
    const std::string data = GetDataPath();
    TMemIniFile settings(data + "GeneralSettings.txt");
    for (const std::string& rawGroup : SplitList(settings.ReadString("UIGroups", "GroupNames", ""))) {
        const std::string group = Trim(rawGroup);
        if (group.empty()) continue;
        const int32_t count = settings.ReadInteger(group, "NumGraphs", 0);
        for (int32_t j = 0; j < count; ++j) {
            const std::string t = settings.ReadString(group, "Graph" + IntToStr(j), "");
            // Nothing is added for a missing template file, so a gap in the numbering doesn't
            // shift the two lists against each other.
            if (t.empty() || !FileExists(data + t + ".def")) continue;
            const TMemIniFile tmpl(data + t + ".def");
            names.push_back(t);
            helpIds.push_back(tmpl.ReadInteger(BasicInfo, "HelpContext", -1));
        }
    }
}

void TSba_ConvertVersion::ConvertGraphDefStep0(TCustomIniFile& tmpl, TCustomIniFile& graph) {
    const std::string main = tmpl.ReadString(GraphDefinitions, "MainFactTableName", "");
    // A template that names no main fact table leaves the graph's table and StdMonitor as they
    // are. Only step 0 ends here; the later steps go on after their call.
    if (main.empty()) return;
    graph.WriteString(GraphDefinitions, "MainFactTableName", main);
    if (main == "Monitor_meter")
        graph.WriteBool(GraphDefinitions, "StdMonitor", tmpl.ReadBool(GraphDefinitions, "StdMonitor", true));
}

void TSba_ConvertVersion::ConvertGraphDefStep1(TCustomIniFile& tmpl, TCustomIniFile& graph) {
    // Step 0 comes first and step 1 builds on its result; steps 2 and 3 reach it through this call
    // as well.
    ConvertGraphDefStep0(tmpl, graph);
    for (const char* key : {"ChartGroup", "Title", "Description", "HelpContext", "EventType"})
        CopyWhenSet(tmpl, graph, BasicInfo, key);
    // The group comes from the template, not from the graph, and selects the rename sections used
    // further down.
    const std::string group = tmpl.ReadString(BasicInfo, "ChartGroup", "");
    CopyWhenSet(tmpl, graph, GraphDefinitions, "BasicGroupBy");
    const std::string table = graph.ReadString(GraphDefinitions, "TableName", "");
    if (!table.empty()) metadataModule_->DropTable(table);
    // These three are written unconditionally: when the template lacks a key, the default given
    // here replaces the graph's value.
    graph.WriteBool(GraphDefinitions, "UserGranularity", tmpl.ReadBool(GraphDefinitions, "UserGranularity", true));
    graph.WriteBool(GraphDefinitions, "ProduceRealStatis", tmpl.ReadBool(GraphDefinitions, "ProduceRealStatis", false));
    graph.WriteBool(GraphDefinitions, "RoundBarValues", tmpl.ReadBool(GraphDefinitions, "RoundBarValues", false));
    // Without this test a template that has no filter section would blank the graph's SingleValue.
    if (tmpl.SectionExists("Filter Data"))
        graph.WriteString("Filter Data", "SingleValue", tmpl.ReadString("Filter Data", "SingleValue", ""));
    // The graph sets the count and the template supplies the contents. With 3 select strings in
    // the graph and sections 0 and 1 in the template, SelectString2 stays as it was. Within a
    // copied section, a key missing from the template becomes empty in the graph.
    const int32_t selects = graph.ReadInteger(GraphDefinitions, "NumSelectStrings", 0);
    for (int32_t i = 0; i < selects; ++i) {
        const std::string section = "SelectString" + IntToStr(i);
        if (!tmpl.SectionExists(section)) continue;
        for (const char* key : {"Dimension", "AggregateFunction", "ResultSetAggregateFunction", "CountField", "Title"})
            graph.WriteString(section, key, tmpl.ReadString(section, key, ""));
    }
    // The basic filter is the template's: a template filter that cannot be read fails the step.
    {
        const int32_t count = tmpl.ReadInteger(GraphDefinitions, "NumBasicFilters", 0);
        TSba_FilterData basic;
        // Loading comes before erasing, so if it throws, the graph still has its old basic filters
        // when the caller saves it.
        basic.LoadFromIni(tmpl, count, "BasicFilter", DimensionFunctions);
        const int32_t old = graph.ReadInteger(GraphDefinitions, "NumBasicFilters", 0);
        // Erasing goes by the old count: going from 3 filters to 1 would otherwise leave
        // BasicFilter1 and BasicFilter2 behind in the file.
        for (int32_t i = 0; i < old; ++i) graph.EraseSection("BasicFilter" + IntToStr(i));
        graph.WriteInteger(GraphDefinitions, "NumBasicFilters", count);
        basic.SaveToIni(graph, count, "BasicFilter", "", true);
    }
    const std::string groupBy = graph.ReadString(GraphDefinitions, "AdditionalGroupBy", "");
    if (!groupBy.empty()) {
        std::vector<std::string> names = SplitList(groupBy);
        // The versions are fixed to 1 and 2, not taken from the running step, so steps 2 and 3 use
        // this same table when they pass through here. A name without an entry stays unchanged.
        for (std::string& n : names) n = ConvertName("DimNamesConv", "1", "2", group, n);
        graph.WriteString(GraphDefinitions, "AdditionalGroupBy", JoinList(names));
    }
    const int32_t filters = graph.ReadInteger(GraphDefinitions, "NumAdditionalFilters", 0);
    for (int32_t i = 0; i < filters; ++i) {
        const std::string section = "AdditionalFilter" + IntToStr(i);
        const std::string dimension = graph.ReadString(section, "Dimension", "");
        // Only a dimension that is present is converted, so no empty key is added to the filter's
        // section.
        if (!dimension.empty())
            graph.WriteString(section, "Dimension", ConvertName("DimNamesConv", "1", "2", group, dimension));
        const std::string table2 = graph.ReadString(section, "DimensionTableName", "");
        if (!table2.empty())
            graph.WriteString(section, "DimensionTableName", ConvertName("DimTablesConv", "1", "2", group, table2));
    }
    // There are three outcomes. A template without granularity switches it off in the graph and
    // removes the section; a template whose granularity is not for the user to set replaces the
    // graph's section; in the remaining case the graph keeps its own.
    const bool tmplGran = tmpl.ReadBool(GraphDefinitions, "HasGranularity", false);
    if (!tmplGran && graph.ReadBool(GraphDefinitions, "HasGranularity", false)) {
        graph.WriteBool(GraphDefinitions, "HasGranularity", false);
        graph.EraseSection(GranularitySection);
    } else if (tmplGran && !tmpl.ReadBool(GraphDefinitions, "UserGranularity", true)) {
        // The template's own granularity replaces the graph's.
        graph.EraseSection(GranularitySection);
        TStringList keys;
        tmpl.ReadSection(GranularitySection, keys);
        for (int32_t i = 0; i < keys.Count(); ++i)
            graph.WriteString(GranularitySection, keys[i], tmpl.ReadString(GranularitySection, keys[i], ""));
    }
}

void TSba_ConvertVersion::ConvertGraphDefStep2(TCustomIniFile& tmpl, TCustomIniFile& graph) {
    ConvertGraphDefStep1(tmpl, graph);
    // This must come before the percentile block, which replaces the name with "Percentile" for
    // such graphs.
    graph.WriteString(BasicInfo, "TemplateName", tmpl.ReadString(BasicInfo, "TemplateName", ""));
    if (graph.ReadBool(GraphDefinitions, "Percentile", false)) {
        for (const char* key : {"ResultSetColumnName", "DivideInQuery", "CountField"})
            graph.WriteString("Percentile", key, tmpl.ReadString("Percentile", key, ""));
        graph.WriteString(BasicInfo, "TemplateName", "Percentile");
    }
    // Only a graph with exactly one dimension function gets these fixed texts; with none or
    // several the section is left alone.
    if (graph.SectionExists(DimensionFunctions) && graph.ReadInteger(DimensionFunctions, "DimeFuncCount", 0) == 1) {
        graph.WriteString(DimensionFunctions, "DimensionName_UI0", "Transaction Response Time,Aminimum,Amaximum");
        graph.WriteString(DimensionFunctions, "DimensionFragmentValues_UI0",
                          "!([Value]-[Think Time])!,!([Value]-[Think Time])!,!([Value]-[Think Time])!");
    }
    const int32_t n = graph.ReadInteger(GraphDefinitions, "NumAdditionalFilters", 0);
    for (int32_t i = 0; i < n; ++i) {
        const std::string section = "AdditionalFilter" + IntToStr(i);
        if (graph.ReadString(section, "Dimension", "") != "Vuser End Status") continue;
        // Whole items only: a converted list ("Passed") stays as it is.
        std::vector<std::string> values = SplitList(graph.ReadString(section, "Values", ""));
        for (std::string& v : values) {
            // Case and surrounding blanks are ignored for the comparison only: "pass, Fail,Other"
            // becomes "Passed,Failed,Other", while an unmatched item keeps its blanks.
            const std::string item = Lower(Trim(v));
            if (item == "pass") v = "Passed";
            else if (item == "fail") v = "Failed";
            else if (item == "abort") v = "Stopped";
        }
        graph.WriteString(section, "Values", JoinList(values));
    }
    const std::string hidden = tmpl.ReadString(GraphDefinitions, "HiddenDimensions", "");
    if (!hidden.empty()) {
        graph.WriteString(GraphDefinitions, "HiddenDimensions", hidden);
        // Closes the gaps left by "Vuser Status" filters; k is the next free position. With that
        // filter at 0 and others at 1 and 2, section 1 is copied to 0, section 2 to 1, and the
        // count becomes 2. As k never exceeds i, no section is overwritten before it has been
        // read.
        int32_t k = 0;
        for (int32_t i = 0; i < n; ++i) {
            const std::string section = "AdditionalFilter" + IntToStr(i);
            if (graph.ReadString(section, "Dimension", "") == "Vuser Status") continue;
            if (k != i) CopySectionEntries(graph, section, "AdditionalFilter" + IntToStr(k));
            ++k;
        }
        // Step 3 reads this count again, so it visits only the filters that were kept.
        graph.WriteInteger(GraphDefinitions, "NumAdditionalFilters", k);
    }
}

void TSba_ConvertVersion::ConvertGraphDefStep3(TCustomIniFile& tmpl, TCustomIniFile& graph) {
    // The names met below have already been through the 1 to 2 tables, so the keys of the 3 to 4
    // tables must match what those produce.
    ConvertGraphDefStep2(tmpl, graph);
    const std::string group = tmpl.ReadString(BasicInfo, "ChartGroup", "");
    CopyWhenSet(tmpl, graph, BasicInfo, "ChartGroup");
    CopyWhenSet(tmpl, graph, BasicInfo, "EventName");
    CopyWhenSet(tmpl, graph, GraphDefinitions, "BasicGroupBy");
    const std::string groupBy = graph.ReadString(GraphDefinitions, "AdditionalGroupBy", "");
    if (!groupBy.empty()) {
        std::vector<std::string> names = SplitList(groupBy);
        for (std::string& n : names) n = ConvertName("DimNamesConv", "3", "4", group, n);
        graph.WriteString(GraphDefinitions, "AdditionalGroupBy", JoinList(names));
    }
    const int32_t filters = graph.ReadInteger(GraphDefinitions, "NumAdditionalFilters", 0);
    for (int32_t i = 0; i < filters; ++i) {
        const std::string section = "AdditionalFilter" + IntToStr(i);
        // BaseDimension holds a dimension name and so shares the table of Dimension, while the
        // table name has its own. Each value is looked up separately, and an empty or missing one
        // is not written.
        for (const auto& [key, kind] : {std::pair{"Dimension", "DimNamesConv"}, std::pair{"DimensionTableName", "DimTablesConv"},
                                        std::pair{"BaseDimension", "DimNamesConv"}}) {
            const std::string value = graph.ReadString(section, key, "");
            if (!value.empty()) graph.WriteString(section, key, ConvertName(kind, "3", "4", group, value));
        }
    }
}

}  // namespace sba
