/*
 * Loads the descriptive part of a graph definition file into a template, writes it back and copies
 * it between templates. Reading checks the file, its basic section and the chart type before it
 * takes the remaining settings, and raises an exception when one of these checks fails. The chart
 * file is stored by name and tied to the definition's own folder on reading, so a definition and
 * its chart settings can be moved together.
 */
#include "SbaChartTemplate.h"

#include "ChartTextCap.h"
#include "FileSystem.h"
#include "PathNames.h"
#include "SbaConstants.h"
#include "SysUtils.h"
#include "TraceLogger.h"

namespace sba {

namespace {

constexpr const char* BasicInfo = "BasicInfo";
constexpr const char* GraphDefinitions = "Graph Definitions";
constexpr size_t DefExtensionLength = 4;  // ".def"

// These three event types do not count as monitors, even when the graph reads the monitor table.
bool IsMonitorEventType(const std::string& eventType) {
    return eventType != "comp_interface" && eventType != "ejb_class" && eventType != "dotnet_class";
}

// The stored chart settings file moved into the definition's folder; empty (and logged) when its
// file-name part is no plain path component.
std::string RebasedChartFile(const std::string& defFile, const std::string& stored) {
    if (stored.empty()) return "";
    // Only the file-name part of the stored path survives: "C:\old\a.cfg" in a definition under
    // "D:\new\" becomes "D:\new\a.cfg".
    const std::string name = ExtractFileName(stored);
    if (!IsPlainFileName(name)) {
        TraceLogger()->Error("Graph definition file " + defFile + ": ChartFile \"" + stored +
                             "\" names no file; ignored");
        return "";
    }
    return ExtractFilePath(defFile) + name;
}

}  // namespace

std::string TemplateNameOfFile(const std::string& fileName) {
    const std::string name = ExtractFileName(fileName);
    // The last four characters are cut without checking that they are ".def": "graph.def" gives
    // "graph", and a three-character name gives an empty one.
    return name.size() < DefExtensionLength ? std::string() : name.substr(0, name.size() - DefExtensionLength);
}

TSba_ChartTemplate::TSba_ChartTemplate(uint8_t chartType) : ChartType(chartType) {}

std::unique_ptr<TSba_ChartTemplate> TSba_ChartTemplate::CreateCopy(const TSba_ChartTemplate& source) {
    auto copy = std::make_unique<TSba_ChartTemplate>();
    source.AssignTo(*copy);
    return copy;
}

std::unique_ptr<TSba_ChartTemplate> TSba_ChartTemplate::CreateFromFile(const std::string& fileName) {
    auto t = std::make_unique<TSba_ChartTemplate>();
    t->ReadTemplateFile(fileName);
    return t;
}

void TSba_ChartTemplate::ReadTemplateFile(const std::string& fileName) {
    // Checked before the file is opened, so that a missing file gets its own message and not the
    // one for a bad format.
    if (!FileExists(fileName)) throw EIniFileException("Missing graph definition file " + fileName);
    TSba_ChartTemplate* t = this;
    const std::string fileTemplateName = TemplateNameOfFile(fileName);
    TIniFile ini(fileName);
    if (!ini.SectionExists(BasicInfo))
        throw EIniFileException("Incorrect format for graph definition file " + fileName);
    t->TemplateName = ini.ReadString(BasicInfo, "TemplateName", fileTemplateName);

    // A missing ChartType key falls back to the first name and so to type 0; the exception below
    // is for a name that is present but unknown.
    const std::string typeName = ini.ReadString(BasicInfo, "ChartType", ChartTypeNames[0]);
    // The name's position in ChartTypeNames is the type. The comparison is case-sensitive, and
    // type ends at ChartTypeCount when nothing matches.
    int type = 0;
    while (type < ChartTypeCount && typeName != ChartTypeNames[type]) ++type;
    if (type == ChartTypeCount) throw EIniFileException("Chart Type not set for " + fileName);
    t->ChartType = static_cast<uint8_t>(type);

    t->Title = TChartTextCap(fileName).Read(ini, BasicInfo, "Title", "");
    t->Description = ini.ReadString(BasicInfo, "Description", "");
    t->HelpContext = ini.ReadInteger(BasicInfo, "HelpContext", DefaultHelpContext);
    t->EventType = ini.ReadString(BasicInfo, "EventType", "");
    t->EventName = ini.ReadString(BasicInfo, "EventName", "");
    t->DisplayAsStairs = ini.ReadBool(GraphDefinitions, "DisplayAsStairs", false);
    t->ChartFile = RebasedChartFile(fileName, ini.ReadString(GraphDefinitions, "ChartFile", ""));
    t->View3D = ini.ReadBool(GraphDefinitions, "View3D", false);
    // Without View3D the percentage is 1, whatever the file holds.
    t->Chart3dPercent = t->View3D ? ini.ReadInteger(GraphDefinitions, "Chart3dPercent", DefaultChart3dPercent) : 1;
    t->IntLegendVisible = ini.ReadBool(GraphDefinitions, "IntLegendVisible", false);
    // Needs EventType, read above. The table name is compared without case: "monitor_meter" with
    // event type "ejb_class" still gives false.
    t->IsMonitorGraph = SameText(ini.ReadString(GraphDefinitions, "MainFactTableName", ""), "MONITOR_METER") &&
                        IsMonitorEventType(t->EventType);
    t->ChartGroup = ini.ReadString(BasicInfo, "ChartGroup", "");
}

void TSba_ChartTemplate::SaveToIni(TCustomIniFile& ini, bool) {
    const std::string& iniName = ini.FileName();
    const std::string base = iniName.size() < DefExtensionLength ? std::string()
                                                                 : iniName.substr(0, iniName.size() - DefExtensionLength);
    // The name follows the ini being written, not the ChartFile field, so saving under another
    // name also points the definition at another settings file.
    ini.WriteString(GraphDefinitions, "ChartFile", base + ".cfg");
    ini.WriteBool(GraphDefinitions, "View3D", View3D);
    ini.WriteBool(GraphDefinitions, "IntLegendVisible", IntLegendVisible);
    ini.WriteInteger(GraphDefinitions, "Chart3dPercent", Chart3dPercent);
    ini.WriteString(BasicInfo, "TemplateName", TemplateName);
    // SetChartType accepts any byte, so the check keeps the index inside the name table; a type
    // past its end is written as an empty name.
    ini.WriteString(BasicInfo, "ChartType", ChartType < ChartTypeCount ? ChartTypeNames[ChartType] : "");
    ini.WriteString(BasicInfo, "Title", Title);
    ini.WriteString(BasicInfo, "Description", Description);
    ini.WriteInteger(BasicInfo, "HelpContext", HelpContext);
    ini.WriteString(BasicInfo, "EventType", EventType);
    ini.WriteString(BasicInfo, "EventName", EventName);
    ini.WriteString(BasicInfo, "ChartGroup", ChartGroup);
}

void TSba_ChartTemplate::AssignTo(TPersistent& dest) const {
    auto* t = dynamic_cast<TSba_ChartTemplate*>(&dest);
    // The cast gives nil for a destination of another class, which is passed over silently, as is
    // copying onto itself.
    if (!t || t == this) return;
    t->ChartType = ChartType;
    t->Title = Title;
    t->Description = Description;
    t->TemplateName = TemplateName;
    t->HelpContext = HelpContext;
    t->EventType = EventType;
    t->EventName = EventName;
    t->IsMonitorGraph = IsMonitorGraph;
    t->Chart3dPercent = Chart3dPercent;
    t->View3D = View3D;
    // DisplayAsStairs, ChartFile, IntLegendVisible, Filter and GroupByItems are not copied: an
    // existing destination keeps its own, and a new copy has the defaults.
    t->ChartGroup = ChartGroup;
}

}  // namespace sba
