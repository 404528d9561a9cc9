/*
 * Builds a fixed set of measurement groups, template lists, actions and tree builders from
 * constant tables and creates them all under one owner. The tables refer to each other by
 * component name only, and the names are resolved through the owner while the trees are built. The
 * trees therefore come last, after everything they point to. A renamed row must be renamed in the
 * tree table too, because a failed lookup gives a null pointer and no error at that point.
 */
#include "SbaShippedMsrsGroups.h"

#include <cstdint>
#include <initializer_list>
#include <string>

#include "ActnList.h"
#include "SbaMsrsGroups.h"

namespace sba {

namespace {

using Names = std::initializer_list<const char*>;

// One measurement group. The Names members only refer to their strings' array, which lives as long
// as the table because the rows are initialized in place at namespace scope; a row copied out of a
// temporary would be left dangling.
struct GroupRow {
    const char* name;
    int32_t id;
    const char* factTable;
    Names dimensions;
    Names eventTypes;
    const char* chartTemplate;
    const char* treeTemplate;
};

// The stored misspellings ("SiebleTransactionLine") are the template names as shipped.
const GroupRow groupRows[] = {
    {"Transactions", 0, "Event_Meter", {"Transaction Name"}, {"Transaction"}, "ResponseTime", ""},
    {"J2EETBD_Gross", 2, "J2EETBD_meter", {"Layer name", "Component Name", "Method name"}, {}, "J2EETBDPerTrx_Gross",
     "J2EETBD_Tree_Gross"},
    {"J2EETBD_Net", 2, "J2EETBD_Net_meter", {"Layer name", "Component Name", "Method name"}, {}, "J2EETBDPerTrx_Net",
     "J2EETBD_Tree_Net"},
    {"J2EETBD_Trx", 0, "Event_Meter", {"Transaction Name - J2EE"}, {"Transaction"}, "J2EETBDTrx", "J2EETBDTrx_Tree"},
    {"SIEBELS", 3, "SQLBD_meter", {"Transaction Name - SIEBEL"}, {"STransaction"}, "SiebleTransactionLine", ""},
    {"J2EETBD_URL", 4, "J2EETBD_URL", {"URL Request"}, {"URL Request"}, "J2EETBD_URL", "J2EETBD_URL_Tree"},
    {"SARM_Trans", 5, "Event_Meter", {"Siebel Transaction Name"}, {"SARM Transaction"}, "SARM_TransAvg",
     "SARM_TransAvg_Tree"},
    {"SARM_Reqs", 6, "URL_meter", {"Siebel Request Name"}, {"SARM Request"}, "SARM_ReqsAvg", "SARM_ReqsAvg_Tree"},
    {"SARM_Areas_Gross", 7, "SARM_meter", {"Siebel Layer Name", "Siebel Area Name", "Siebel Sub-Area Name"},
     {"SARM Transaction"}, "SARM_AreasPerTransGross", "SARM_AreasAvgGross_Tree"},
};

// A named list of chart templates. The row's name is what forTemplates in a TreeRow must match,
// while the entries are stored as plain text and not looked up here.
struct TemplatesRow {
    const char* name;
    Names templates;
};

const TemplatesRow templatesRows[] = {
    {"TemplatesTrx",
     {"ResponseTime", "TransactionsPerSecond", "TotalTransactionsPass", "TransactionSummary", "ResponseTimeSummary",
      "UnderLoad", "Percentile", "Distribution"}},
    {"TemplatesJ2EETrx", {"J2EETBDTrx", "J2EETBDTrxPerSec"}},
    {"TemplatesJ2EE", {"J2EETBDPerTrx_Net", "J2EETBD_Net", "J2EETBDPerSec"}},
    {"TemplatesPerSecond", {"TransactionsPerSecond", "J2EETBDTrxPerSec", "J2EETBDPerSec"}},
    {"TemplatesReponseTime",
     {"ResponseTime", "J2EETBDTrx", "J2EETBD_Net", "J2EETBDPerTrx_Net", "SiebleTransactionLine", "SiebelSQLBreakdown"}},
    {"TemplatesSiebel", {"SiebleTransactionLine"}},
    {"TemplatesSiebelStages", {"SiebelSQLBreakdown"}},
    {"TemplatesSARM",
     {"SARM_TransAvg", "SARM_TransPerSec", "SARM_ReqsAvg", "SARM_ReqsPerSec", "SARM_AreasAvg", "SARM_AreasPerSec",
      "SARM_AreasPerTrans", "SARM_AreasPerReq"}},
};

// One action; its name is what the action field of a TreeRow must match.
struct ActionRow {
    const char* name;
    const char* category;
    const char* caption;
};

const ActionRow actionRows[] = {
    {"ActionShowMsrsTree_J2EE", "J2EE Breakdown", "Show Measurements Tree"},
    {"ActionShowMsrsTree_SARM", "Siebel Breakdown", "Show Siebel Measurements Tree"},
};
// Shared by all the actions made from the table, which is why it is not a column of it.
constexpr int MsrsTreeImageIndex = 3;

// One tree builder. The fields action, groups and forTemplates name components from the other
// tables and are looked up; the two dimension names are copied as text.
struct TreeRow {
    const char* name;
    // The value separates the two families of trees: 0 for the J2EE rows and 1 for the SARM row.
    intptr_t tag;
    const char* action;
    Names groups;
    const char* forTemplates;
    const char* trxDimName;
    const char* serverDimName;
};

const TreeRow treeRows[] = {
    {"TreeJ2EETBD", 0, "ActionShowMsrsTree_J2EE", {"J2EETBD_Trx", "J2EETBD_Gross", "J2EETBD_URL"}, "TemplatesJ2EE",
     "Transaction Name - J2EE", "Application Host Name - (JVM)"},
    {"TreeJ2EETBDTrx", 0, "ActionShowMsrsTree_J2EE", {"J2EETBD_Trx", "J2EETBD_Gross", "J2EETBD_URL"},
     "TemplatesJ2EETrx", "Transaction Name - J2EE", "Application Host Name - (JVM)"},
    {"TreeSARM", 1, "ActionShowMsrsTree_SARM", {"SARM_Trans", "SARM_Reqs", "SARM_Areas_Gross"}, "TemplatesSARM",
     "Siebel Transaction Name", "Siebel Server Name"},
};

// Appends in table order and does not clear the list first; an empty list of names adds nothing.
void AddNames(TStringList& list, Names names) {
    for (const char* name : names) list.Add(name);
}

// Gives null both when the owner has no component of that name and when it has one of another
// type, since the cast checks the type at run time.
template <class T>
T* Find(const TComponent& owner, const char* name) {
    return dynamic_cast<T*>(owner.FindComponent(name));
}

}  // namespace

// The first three loops may change places, but the loop over the trees must stay last, because
// Find sees only components that already exist under the owner.
void CreateShippedMsrsGroups(TComponent& owner) {
    for (const GroupRow& row : groupRows) {
        auto* group = Create<TSba_MsrsGroup>(&owner);
        group->Name = row.name;
        group->Id = row.id;
        group->FactTableName = row.factTable;
        // Each dimension gets its own item, in table order, so J2EETBD_Gross ends up with three:
        // layer, component and method.
        for (const char* dimension : row.dimensions) group->MsrProps.Add()->DimensionUIName = dimension;
        AddNames(group->EventTypes, row.eventTypes);
        group->DefaultChartTemplateName = row.chartTemplate;
        group->DefaultTreeTempalteName = row.treeTemplate;
    }
    for (const TemplatesRow& row : templatesRows) {
        auto* templates = Create<TSba_GroupOfTemplates>(&owner);
        templates->Name = row.name;
        AddNames(templates->TemplateNames, row.templates);
    }
    for (const ActionRow& row : actionRows) {
        auto* action = Create<TAction>(&owner);
        action->Name = row.name;
        action->Category = row.category;
        action->Caption = row.caption;
        action->ImageIndex = MsrsTreeImageIndex;
        // The actions start out hidden; nothing in this function shows them.
        action->Visible = false;
    }
    for (const TreeRow& row : treeRows) {
        auto* tree = Create<TSba_MsrsTreeBuild>(&owner);
        tree->Name = row.name;
        tree->Tag = row.tag;
        tree->SetAction(Find<TAction>(owner, row.action));
        // Every name adds an item, even one that is not found, whose group is then set to null.
        // The items keep the order of the row.
        for (const char* group : row.groups) tree->MsrsGroups.Add()->SetMsrGroup(Find<TSba_MsrsGroup>(owner, group));
        tree->SetForTemplates(Find<TSba_GroupOfTemplates>(owner, row.forTemplates));
        tree->TrxDimName = row.trxDimName;
        tree->ServerDimName = row.serverDimName;
    }
}

}  // namespace sba
