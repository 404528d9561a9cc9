#pragma once
// What a graph definition file (".def") says about a graph before any data is attached: name,
// title, type, event, help context and display settings. Read from the sections "BasicInfo" and
// "Graph Definitions"; SaveToIni writes that template part back.
#include <cstdint>
#include <memory>
#include <string>

#include "SbaDocument.h"
#include "SbaFilter.h"

namespace sba {

constexpr int32_t DefaultHelpContext = 537;
constexpr int32_t DefaultChart3dPercent = 20;

class TSba_ChartTemplate : public TSba_Document {
public:
    // An empty template of the given type.
    explicit TSba_ChartTemplate(uint8_t chartType = 0);
    // A new template into which Source's AssignTo copied the template fields.
    static std::unique_ptr<TSba_ChartTemplate> CreateCopy(const TSba_ChartTemplate& source);
    // Reads a graph definition file. EIniFileException "Missing graph definition file " +
    // FileName, "Incorrect format for graph definition file " + FileName (no "BasicInfo") or
    // "Chart Type not set for " + FileName (a ChartType that is none of the eight names).
    static std::unique_ptr<TSba_ChartTemplate> CreateFromFile(const std::string& fileName);

    // Graph Definitions: ChartFile (the ini's file name, ".def" replaced by ".cfg"), View3D,
    // IntLegendVisible, Chart3dPercent; BasicInfo: TemplateName, ChartType, Title, Description,
    // HelpContext, EventType, EventName, ChartGroup. Flag is not used.
    void SaveToIni(TCustomIniFile& ini, bool flag) override;
    uint8_t GetChartType() const override { return ChartType; }
    void SetChartType(uint8_t value) { ChartType = value; }
    void GetDescription(std::string& text) const override { text = Description; }
    void GetTemplateName(std::string& name) const { name = TemplateName; }

    std::string Title;
    std::string Description;
    std::string TemplateName;
    uint8_t ChartType = 0;  // 0..7, the index into ChartTypeNames
    std::string EventType;
    std::string EventName;
    int32_t HelpContext = 0;
    std::string ChartGroup;
    bool DisplayAsStairs = false;  // read only; the chart data writes the key
    std::string ChartFile;         // always in the folder of the definition file
    bool View3D = false;
    int32_t Chart3dPercent = 0;
    bool IntLegendVisible = false;
    bool IsMonitorGraph = false;
    // Extra query settings a caller attaches before handing the template to the chart factory.
    std::unique_ptr<TSba_FilterData> Filter;
    std::string GroupByItems;  // dimension names separated by ","

protected:
    // Reads the template part of a graph definition file into this object, with the exceptions of
    // CreateFromFile.
    void ReadTemplateFile(const std::string& fileName);

public:
    // Into a template: ChartType, Title, Description, TemplateName, HelpContext, EventType,
    // EventName, IsMonitorGraph, Chart3dPercent, View3D and ChartGroup. Any other destination is
    // left as it is.
    void AssignTo(TPersistent& dest) const override;
};

// The template name a definition file gives without a TemplateName key: the part after the last
// "\" or "/", less its last four characters (empty when shorter).
std::string TemplateNameOfFile(const std::string& fileName);

}  // namespace sba
