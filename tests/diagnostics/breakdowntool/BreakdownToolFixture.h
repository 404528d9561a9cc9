#pragma once
// The setting of the breakdown tool's tests: a private installation whose "MsrBDs.mdb" the test
// writes (template groups 1 source, 2 target, 3 both, 4 and 5 families; UI items 1 and 2; the
// test's definitions), the session's global metadata, the manager and its tool, and single-graph
// windows over in-memory graphs.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AdoConnection.h"
#include "BreakdownMgr.h"
#include "BreakdownMgrTool.h"
#include "DbBackend.h"
#include "FakeSingleGraph.h"
#include "MsrBDs.h"
#include "PrivateInstallation.h"
#include "SbaDimensionMetaDataInfo.h"
#include "SbaDiscreteDimension.h"
#include "SbaIdsDimension.h"
#include "SbaSettings.h"
#include "SchemaScript.h"
#include "TestSupport.h"

namespace sba::test {

// A definition row: Key "" is no source dimension, Values the comma text, Parent -1 none.
struct TDef {
    int Id;
    std::string Key;
    std::string Values;
    int Source;
    int Target;
    std::string ValueDim;
    std::string BreakdownDim;
    int Parent = -1;
    std::string Name = "";
    int UpItem = 2;
    int Enabled = 1;
};

inline std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

inline std::string DefRow(const TDef& d) {
    std::ostringstream s;
    s << "INSERT INTO [MsrBD] VALUES (" << d.Id << ", " << Quoted(d.Name) << ", " << d.Source << ", "
      << Quoted(d.Key) << ", " << Quoted(d.Values) << ", " << d.Target << ", " << Quoted(d.ValueDim) << ", "
      << Quoted(d.BreakdownDim) << ", 1, " << d.UpItem << ", " << d.Parent << ", " << d.Enabled << ");\n";
    return s.str();
}

// The graphs of the groups: 1 Trx, TrxPerSec; 2 TrxBD, TrxBDPerSec; 3 Trx, TrxBD; 4 Trx, TrxBD;
// 5 TrxPerSec, TrxBDPerSec.
constexpr char kGroupRows[] =
    "INSERT INTO [TempalteGroups] VALUES (1, 'source');\n"
    "INSERT INTO [TempalteGroups] VALUES (2, 'target');\n"
    "INSERT INTO [TempalteGroups] VALUES (3, 'both');\n"
    "INSERT INTO [TempalteGroups] VALUES (4, 'family a');\n"
    "INSERT INTO [TempalteGroups] VALUES (5, 'family b');\n"
    "INSERT INTO [TemplateGraphs] VALUES (1, 'Trx');\n"
    "INSERT INTO [TemplateGraphs] VALUES (2, 'TrxBD');\n"
    "INSERT INTO [TemplateGraphs] VALUES (3, 'TrxPerSec');\n"
    "INSERT INTO [TemplateGraphs] VALUES (4, 'TrxBDPerSec');\n"
    "INSERT INTO [TemplateGroupGraphs] VALUES (1, 1, 1, 0);\n"
    "INSERT INTO [TemplateGroupGraphs] VALUES (2, 1, 3, 1);\n"
    "INSERT INTO [TemplateGroupGraphs] VALUES (3, 2, 2, 0);\n"
    "INSERT INTO [TemplateGroupGraphs] VALUES (4, 2, 4, 1);\n"
    "INSERT INTO [TemplateGroupGraphs] VALUES (5, 3, 1, 0);\n"
    "INSERT INTO [TemplateGroupGraphs] VALUES (6, 3, 2, 1);\n"
    "INSERT INTO [TemplateGroupGraphs] VALUES (7, 4, 1, 0);\n"
    "INSERT INTO [TemplateGroupGraphs] VALUES (8, 4, 2, 1);\n"
    "INSERT INTO [TemplateGroupGraphs] VALUES (9, 5, 3, 0);\n"
    "INSERT INTO [TemplateGroupGraphs] VALUES (10, 5, 4, 1);\n"
    "INSERT INTO [UIItem] VALUES (1, 'Break down', 'Breakdown', -1);\n"
    "INSERT INTO [UIItem] VALUES (2, 'Roll up', 'Breakdown', -1);\n";

// The table definitions of the shipped definitions source.
inline std::string DefinitionTables() {
    std::istringstream lines(ReadWholeFile(SourceDir() + "/data/schema/msrbds.sql"));
    std::string line, tables;
    while (std::getline(lines, line))
        if (line.rfind("CREATE TABLE", 0) == 0) tables += line + "\n";
    return tables;
}

// Serves Metadata as the session's global metadata while it lives.
class TGlobalMetadata {
public:
    TGlobalMetadata() : previous_(GetSessionMetadataAccessor()) {
        current_ = &Metadata;
        SetSessionMetadataAccessor([] { return current_; });
    }
    ~TGlobalMetadata() {
        SetSessionMetadataAccessor(previous_);
        current_ = nullptr;
    }
    // A discrete dimension of Values.
    TSba_Dimension* Discrete(const std::string& name, const std::vector<std::string>& values) {
        TSba_DiscreteDimension d(name, "", nullptr);
        for (const std::string& v : values) d.AddValue(v);
        return Metadata.AddDimensionCopy(d);
    }
    // A table-based ids dimension of Ids.
    TSba_Dimension* Ids(const std::string& name, const std::vector<int32_t>& ids) {
        TSba_IdsDimension d(name, "", nullptr);
        d.SetTableBased("Page_map");
        for (int32_t id : ids) d.AddId(id);
        return Metadata.AddDimensionCopy(d);
    }
    TSba_DimensionMetaDataInfo Metadata;

private:
    static inline TSba_DimensionMetaDataInfo* current_ = nullptr;
    TSessionMetadataAccessor previous_;
};

// A graph of template Template grouped (basic) by Dimensions, one series named Name (the values
// joined by ":") with raw name parts Raw, in a single-graph window.
struct TGraphSpec {
    std::string Template = "Trx";
    std::vector<std::string> Dimensions = {"Transaction Name"};
    std::string Name = "login";
    std::vector<Variant> Raw = {};
    std::vector<std::string> Additional = {};  // additional group-by (also series-info dimensions)
};

class TBreakdownGraph {
public:
    explicit TBreakdownGraph(const TGraphSpec& spec) {
        std::vector<std::string> all = spec.Dimensions;
        all.insert(all.end(), spec.Additional.begin(), spec.Additional.end());
        window.Data->UseDataSource(all, 1, spec.Dimensions);
        for (const std::string& name : spec.Additional) window.Data->GetData()->GroupBy.Additional.Add(name);
        window.Data->TemplateName = spec.Template;
        auto info = std::make_unique<TSba_SeriesInfo>();
        for (const std::string& name : all) info->AddDimensionName(name);
        auto* series = new TSba_Series();
        series->Name = spec.Name;
        series->NameParts = spec.Raw;
        series->AddValue(0, 1);
        series->AddValue(10, 2);
        info->AddSeries(series);
        Info = info.get();
        Series = series;
        window.Data->AddInfo(std::move(info));
        window.Attach();
    }
    TSba_ChartForm& Form() { return *window.Form; }

    TSingleWindow window;
    TSba_SeriesInfo* Info = nullptr;
    TSba_Series* Series = nullptr;
};

class BreakdownToolTest : public ::testing::Test {
protected:
    BreakdownToolTest() : savedHide_(HideMessages) {}
    ~BreakdownToolTest() override { HideMessages = savedHide_; }

    // "MsrBDs.mdb" of the group rows and Defs, then a new manager and tool over it.
    void Definitions(const std::vector<TDef>& defs, const std::string& extraRows = "") {
        tool_.reset();
        mgr_.reset();
        const std::string file = install_.DataDir() + "MsrBDs.mdb";
        std::filesystem::remove(file);
        CreateSqliteDatabaseFile(file);
        {
            TAdoConnection connection;
            connection.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file);
            connection.Open();
            std::string rows = DefinitionTables() + extraRows;
            if (extraRows.empty()) rows += kGroupRows;
            for (const TDef& d : defs) rows += DefRow(d);
            RunSchemaScript(connection, rows);
        }
        mgr_ = std::make_unique<TBreakdownMgr>();
        tool_ = std::make_unique<TBreakdownMgrTool>(*mgr_);
    }

    static std::vector<int32_t> Ids(const TBDDirToDataPtrs& entries) {
        std::vector<int32_t> ids;
        for (const TBDDirToData* e : entries) ids.push_back(e->MsrBD->Id);
        return ids;
    }

    // The ids offered for applying and removing on Graph's series (or without it).
    void Offered(TBreakdownGraph& graph, bool withSeries, std::vector<int32_t>& down, std::vector<int32_t>& up) {
        TBDDirToDataPtrs d, u;
        tool_->GetBreakdowns(graph.Form(), 0, graph.Info, withSeries ? graph.Series : nullptr, -1, d, u);
        down = Ids(d);
        up = Ids(u);
    }

    TPrivateInstallation install_;
    TGlobalMetadata global_;
    std::unique_ptr<TBreakdownMgr> mgr_;
    std::unique_ptr<TBreakdownMgrTool> tool_;

private:
    bool savedHide_;
};

}  // namespace sba::test
