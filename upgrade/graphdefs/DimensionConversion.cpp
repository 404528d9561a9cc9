// The name tables of "UpdateVerDim.txt" and the dimension conversion of graph definitions that a
// conversion template switches on.
#include "FileSystem.h"
#include "HashTables.h"
#include "IniFiles.h"
#include "SbaFilter.h"
#include "SbaGroupBy.h"
#include "SbaMetadataDataModule.h"
#include "SbaSettings.h"
#include "SbaUpdateVer.h"
#include "SessionGraphFiles.h"
#include "StringList.h"
#include "SysUtils.h"

namespace sba {

namespace {

// Carries the names in graph definitions from one version to the next, using tables read from an
// ini file in the data directory. ConvertName looks up a single name and gives it back unchanged
// when no table or entry matches. ConvertGraphDefDimensions opens each definition of the session
// folder, lets ConvertJ2eeNetGraphDef rewrite its one special template, then applies dimension
// types before dimension names, and may drop the graph's table. Both work on the same in-memory
// ini, which is written back at the end.
constexpr const char* UpdateVerDim = "UpdateVerDim.txt";

// The entries of a section as (key, value) in file order.
std::vector<std::pair<std::string, std::string>> SectionEntries(const TCustomIniFile& ini, const std::string& section) {
    TStringList lines;
    ini.ReadSectionValues(section, lines);
    std::vector<std::pair<std::string, std::string>> entries;
    for (int32_t i = 0; i < lines.Count(); ++i) {
        const std::string& line = lines[i];
        // The split is at the first equals sign, so "A=B=C" gives key "A" and value "B=C"; a line
        // without one is skipped.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        entries.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    return entries;
}

}  // namespace

std::string TSba_ConvertVersion::ConvertName(const std::string& kind, const std::string& from, const std::string& to,
                                             const std::string& group, const std::string& name) {
    const std::string path = GetDataPath() + UpdateVerDim;
    if (name.empty() || !FileExists(path)) return name;
    const TMemIniFile ini(path);
    // Kind "DimNamesConv" from "1" to "2" with group "Web" gives section "DimNamesConv_1_2_Web".
    // An empty group leaves the trailing underscore, which the section name in the file must then
    // have too.
    const std::string section = kind + "_" + from + "_" + to + "_" + group;
    if (!ini.SectionExists(section)) return name;
    // Keys are compared exactly, case included, and the first match in file order wins.
    for (const auto& [key, value] : SectionEntries(ini, section))
        if (key == name) return value;
    return name;
}

void TSba_ConvertVersion::ConvertGraphDefDimensions(const TConvertsionTemplate& tmpl) {
    const std::string folder = SessionFolder();
    if (folder.empty() || !DirectoryExists(folder)) return;
    const TMemIniFile names(GetDataPath() + UpdateVerDim);
    const std::string steps = IntToStr(tmpl.FVersion) + "_" + IntToStr(tmpl.TVersion) + "_";
    for (const std::string& path : SessionGraphFiles(folder, false)) {
        TMemIniFile graph(path);
        const std::string group = graph.ReadString("BasicInfo", "ChartGroup", "");
        ConvertJ2eeNetGraphDef(tmpl, graph);
        // The map is new for each graph because the sections that fill it depend on that graph's
        // ChartGroup.
        TStrToStrMap map(64);
        if (tmpl.UpdateDimentions) {
            const std::string types = "DimTypesConv_" + steps + group;
            if (names.SectionExists(types)) {
                for (const auto& [key, value] : SectionEntries(names, types)) map.Add(key, value);
                TSba_Filter filter;
                filter.ConvertIdsDimensionsInIni(map, graph);
            }
            const std::string dims = "DimNamesConv_" + steps + group;
            if (names.SectionExists(dims)) {
                for (const auto& [key, value] : SectionEntries(names, dims)) map.Add(key, value);
                TSba_Filter filter;
                filter.RenameDimensionsInIni(map, graph, true);
                TSba_GroupBy groupBy;
                groupBy.UpdateNamesInIni(map, graph);
            }
        }
        if (tmpl.RemoveGraphTable) {
            // The name has to be read and the table dropped before the key is blanked, as the
            // definition is where the name comes from.
            const std::string table = graph.ReadString("Graph Definitions", "TableName", "");
            if (!table.empty()) metadataModule_->DropTable(table);
            graph.WriteString("Graph Definitions", "TableName", "");
        }
        graph.UpdateFile();
    }
}

void TSba_ConvertVersion::ConvertJ2eeNetGraphDef(const TConvertsionTemplate& tmpl, TMemIniFile& graphDef) {
    // Applies to the step from 6 to 7 alone; any other pair leaves the definition untouched.
    if (tmpl.FVersion != 6 || tmpl.TVersion != 7) return;
    if (graphDef.ReadString("BasicInfo", "TemplateName", "") != "J2EETBDPerTrx_Net") return;
    const std::string source = GetDataPath() + "J2EETBD_Net.def";
    // Without the source file the reads below fall back to an empty description and help context
    // -1.
    const TMemIniFile net(FileExists(source) ? source : std::string());
    graphDef.WriteString("BasicInfo", "TemplateName", "J2EETBD_Net");
    graphDef.WriteString("BasicInfo", "ChartType", "Simple");
    graphDef.WriteString("BasicInfo", "Description", net.ReadString("BasicInfo", "Description", ""));
    graphDef.WriteInteger("BasicInfo", "HelpContext", net.ReadInteger("BasicInfo", "HelpContext", -1));
    graphDef.WriteInteger("DimensionFunctions", "DimeFuncCount", 1);
    graphDef.WriteString("DimensionFunctions", "DimeFuncType0", "FuncPerCount");
    graphDef.WriteString("DimensionFunctions", "FunctionName_UI0", "Averaged Relative to");
    graphDef.WriteString("DimensionFunctions", "Options0", "Transaction,J2EETBDPerTrx_OD");
    graphDef.UpdateFile();
}

}  // namespace sba
