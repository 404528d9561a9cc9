/*
 * Fills one measurement tree from the active session's analysis database and answers breakdown
 * questions about graphs by name. Construction publishes the tree and the manager through
 * process-wide pointers and then reads the definitions. SetData later clears and refills the same
 * tree object, so the published pointer stays good from session to session. Loading needs its
 * order: the path table first gives the tree its items, then the map tables add fields to them
 * kind by kind. Name queries run on a breakdown tree borrowed from the graph or made for that one
 * call.
 */
#include "BreakdownMgr.h"

#include <exception>

#include "ActiveSessionServices.h"
#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "BreakdownMgrTool.h"
#include "DbTypes.h"
#include "MsrDataRegistration.h"
#include "MsrsTreeForm.h"
#include "MsrsTreeFrame.h"
#include "SbaBreakdownData.h"
#include "SbaBreakdownTree.h"
#include "SbaData.h"
#include "SbaDatabaseDataModule.h"
#include "SbaMetadataDataModule.h"
#include "TraceLogger.h"

namespace sba {

namespace {

// A value no column position can take, since Fields counts from 0; J2EE_Methods and SARM_Areas
// carry it in place of a position.
constexpr int32_t NoTypeField = -1;

// The map table of each measurement kind, in the order they are read.
struct TMapTable {
    const char* Name;
    uint8_t Kind;
    int32_t TypeField;
};
constexpr TMapTable MapTables[] = {
    {"Event_map", MsrKindTransaction, 1}, {"Breakdown_map", MsrKindPage, 1},
    {"J2EE_Methods", MsrKindJ2EEMethod, NoTypeField}, {"URL_map", MsrKindUrlRequest, 1},
    {"SARM_Areas", MsrKindSarmArea, NoTypeField}, {"Elements_map", MsrKindSqlElement, 1},
};

// Lookup vectors are indexed by position, so ElementLookups sizes its vector to 7 entries and
// leaves 0 to 5 null.
constexpr size_t ExtendElementsPosition = 6;

// The whole table through a table command, read once from the first row to the last.
std::unique_ptr<TAdoDataSet> OpenWholeTable(TAdoConnection& connection, const std::string& name) {
    auto table = std::make_unique<TAdoTable>();
    table->SetConnection(&connection);
    table->CursorType = TCursorType::ctOpenForwardOnly;
    table->LockType = TLockType::ltReadOnly;
    table->SetTableName(name);
    table->Open();
    return table;
}

// The whole table ordered by its first column, ascending.
std::unique_ptr<TAdoDataSet> OpenSortedTable(TAdoConnection& connection, const std::string& name) {
    std::string firstColumn;
    {
        // Opened just to learn the first column's name; the inner block ends its life before the
        // sorted query opens on the same connection.
        auto probe = OpenWholeTable(connection, name);
        firstColumn = probe->Fields(0).FieldName();
    }
    auto rows = std::make_unique<TAdoDataSet>();
    rows->SetConnection(&connection);
    rows->CursorType = TCursorType::ctOpenForwardOnly;
    rows->LockType = TLockType::ltReadOnly;
    rows->SetCommandText("SELECT * FROM " + QuoteName(name) + " ORDER BY " + QuoteName(firstColumn) + " ASC");
    rows->Open();
    return rows;
}

// Positions 1 to 3 the layer, class and method name maps, when the session has the layer names.
TArrayMapIdToVars J2EELookups() {
    TSba_MetadataDataModule* metadata = ActiveMetadataModule();
    // The layer table stands for all three: when it exists, the class and method lists are
    // requested without a test of their own.
    if (!metadata || !metadata->TableExists("J2EE_LayerNames")) return {};
    return {nullptr, metadata->GetListOrVals("J2EE_LayerNames", "Layer ID"),
            metadata->GetListOrVals("J2EE_ClassNames", "Class ID"),
            metadata->GetListOrVals("J2EE_MethodNames", "Method Name ID")};
}

// Position 6 the statement texts of the SQL elements.
TArrayMapIdToVars ElementLookups() {
    TArrayMapIdToVars maps(ExtendElementsPosition + 1, nullptr);
    // Without a metadata module the vector still has its 7 entries, all null, whereas J2EELookups
    // gives an empty one.
    if (TSba_MetadataDataModule* metadata = ActiveMetadataModule())
        maps[ExtendElementsPosition] = metadata->GetListOrVals("Extend_Elements", "Extend ID");
    return maps;
}

TArrayMapIdToVars LookupsOf(uint8_t kind) {
    if (kind == MsrKindJ2EEMethod) return J2EELookups();
    if (kind == MsrKindSqlElement) return ElementLookups();
    return {};
}

// The breakdown tree of Data: a breakdown graph's own, else the one the graph holds, else one of
// its main fact table made into Made.
TBreakdownTree& BreakdownTreeOf(TSba_ChartData& data, std::unique_ptr<TBreakdownTree>& made) {
    // The returned reference can point into "made", so the caller has to keep "made" alive for as
    // long as it uses the tree.
    if (auto* breakdown = dynamic_cast<TSba_BreakdownData*>(&data)) {
        breakdown->EnsureBreakdownTree();
        return *breakdown->BreakdownTree;
    }
    if (data.BreakdownTree) return *data.BreakdownTree;
    TSba_Data* source = data.GetData();
    made = MakeBreakdownTree(source ? source->MainFactTableName : std::string());
    return *made;
}

}  // namespace

TBreakdownMgr::TBreakdownMgr() : MsrsTree(std::make_unique<TMsrsTree>()) {
    RegisterDiagnosticsMsrData();
    GlobalMsrsTree = MsrsTree.get();
    SetBreakdownServices(this);
    LoadDefinitions();
}

TBreakdownMgr::~TBreakdownMgr() {
    // The process-wide pointers are cleared before the tree dies, and only while they still refer
    // to this manager, so one published later by another manager stays in place.
    if (GlobalMsrsTree == MsrsTree.get()) GlobalMsrsTree = nullptr;
    if (BreakdownServices() == this) SetBreakdownServices(nullptr);
    MsrsTree.reset();
    MsrBDs.reset();
    MsrBDsModule.reset();
}

std::unique_ptr<IBreakdownMgrTool> TBreakdownMgr::CreateBreakdownMgrTool() {
    // The tool keeps a reference to this manager and must not outlive it.
    return std::make_unique<TBreakdownMgrTool>(*this);
}

void TBreakdownMgr::LoadDefinitions() {
    MsrBDsModule = std::make_unique<TDataModuleMsrBDs>();
    MsrBDsModule->SetConnected(true);
    // Made even when the connection does not open, because Definitions() dereferences it without a
    // test.
    MsrBDs = std::make_unique<TMsrBDADO>();
    if (MsrBDsModule->GetConnected()) {
        MsrBDs->SetConnection(&MsrBDsModule->ADOConnection);
        try {
            MsrBDs->Load();
        } catch (const std::exception& e) {
            LogTraceError(e.what());
        }
        // Detached before the connection closes; from here on the definitions are used from
        // memory.
        MsrBDs->SetConnection(nullptr);
    }
    MsrBDsModule->SetConnected(false);
}

void TBreakdownMgr::SetData(TSba_DatabaseDataModule* database) {
    MsrsTree->Clear();
    Database = database;
    if (!database) return;
    try {
        LoadTree(*database);
    } catch (...) {
        // Ids dimensions must never translate through a half-loaded tree.
        MsrsTree->Clear();
        // Leaves the same state as SetData(nullptr), and the rethrow still tells the caller why.
        Database = nullptr;
        throw;
    }
}

void TBreakdownMgr::LoadTree(TSba_DatabaseDataModule& database) {
    TAdoConnection& connection = database.Connection();
    {
        // The items must exist before LoadItemFields can fill them, and the block closes this
        // recordset before the map tables open.
        auto paths = OpenWholeTable(connection, "MsrsTreePath");
        MsrsTree->LoadFromRecordset(*paths);
    }
    for (const TMapTable& table : MapTables) {
        auto rows = OpenSortedTable(connection, table.Name);
        const TArrayMapIdToVars lookups = LookupsOf(table.Kind);
        MsrsTree->LoadItemFields(table.Kind, table.TypeField, *rows, lookups);
    }
}

bool TBreakdownMgr::IsComponentActive(TSba_ChartData& data, const std::string& name) {
    std::unique_ptr<TBreakdownTree> made;
    std::vector<TBreakdownComponent*> nodes;
    // The matching nodes are collected because the search asks for a list; just the yes or no is
    // used.
    return FindActiveComponents(BreakdownTreeOf(data, made), name, nodes, false);
}

bool TBreakdownMgr::FindWebPageBreakdown(TSba_ChartData& data, const std::string& name, int32_t& pathId) {
    std::unique_ptr<TBreakdownTree> made;
    TBreakdownTree& tree = BreakdownTreeOf(data, made);
    std::string wanted = name;
    // Under a transaction breakdown root the name is cut at its first colon: "Login:Search"
    // becomes "Login". Without a colon, find gives npos and substr keeps the whole name.
    if (tree.Root->Kind == kTransactionBreakdown) wanted = wanted.substr(0, wanted.find(':'));
    std::vector<TBreakdownComponent*> named;
    tree.Root->CollectByName(wanted, named);
    // The first node with a breakdown wins, in the order CollectByName found them; pathId stays
    // untouched when the result is false.
    for (const TBreakdownComponent* node : named) {
        if (!node->HasBreakdown) continue;
        pathId = node->PathId;
        return true;
    }
    return false;
}

TComponent* TBreakdownMgr::ShowMsrsTreeWindow(TComponent* owner, uintptr_t parentWnd, const TComPtr<IMsrInfosCfg>& cfg) {
    auto* window = Create<TMsrsTreeFrm>(owner);
    window->SetParentWnd(parentWnd);
    // The configuration goes in before the expansion, and the window is shown last, with its tree
    // already prepared.
    window->OnlineMsrsTree->SetMsrInfosCfg(cfg);
    window->OnlineMsrsTree->ExpandOnlyRed();
    window->Show();
    return window;
}

}  // namespace sba
