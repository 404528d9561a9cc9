/*
 * Checks the set of components that CreateShippedMsrsGroups puts into a module: measurement
 * groups, groups of template names, tree builds and actions. The tests look components up by type
 * or by name and compare their fields with tables of expected values. Tree builds point to groups,
 * template groups and actions that live beside them in the same module, and these references must
 * turn null when their target is freed. The fixture fills a new module for every test, so freeing
 * components in one cannot affect another.
 */
#include "SbaMsrsGroups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SbaShippedMsrsGroups.h"

namespace sba {
namespace {

// Collects the owner's direct components of type T in the owner's order. The cast also accepts
// classes derived from T, so they would be counted too.
template <class T>
std::vector<T*> ComponentsOf(const TComponent& owner) {
    std::vector<T*> found;
    for (int i = 0; i < owner.ComponentCount(); ++i)
        if (auto* c = dynamic_cast<T*>(owner.Components(i))) found.push_back(c);
    return found;
}

// Throws both when the name is unknown and when the component has another type, so callers get a
// valid reference and need no null check. The reference lasts only until that component is freed.
template <class T>
T& Named(const TComponent& owner, const std::string& name) {
    auto* c = dynamic_cast<T*>(owner.FindComponent(name));
    if (!c) throw Exception("no component " + name);
    return *c;
}

std::vector<std::string> DimensionsOf(const TSba_MsrsGroup& group) {
    std::vector<std::string> names;
    for (int i = 0; i < group.MsrProps.Count(); ++i) names.push_back(group.MsrProps.GetItem(i)->DimensionUIName);
    return names;
}

std::vector<std::string> GroupsOf(const TSba_MsrsTreeBuild& tree) {
    std::vector<std::string> names;
    for (int i = 0; i < tree.MsrsGroups.Count(); ++i) {
        const TSba_MsrsGroup* group = tree.MsrsGroups.GetItem(i)->MsrGroup();
        names.push_back(group ? group->Name() : "<none>");
    }
    return names;
}

class ShippedMsrsGroupsTest : public ::testing::Test {
protected:
    void SetUp() override { CreateShippedMsrsGroups(*module); }
    // Created with the fixture, before SetUp passes it on to be filled.
    TComponentPtr<TComponent> module = MakeComponent<TComponent>();
};

// The tables below spell out only five of the nine measurement groups, so these totals are what
// notices a component added or removed elsewhere in the set.
TEST_F(ShippedMsrsGroupsTest, CountsOfEachKind) {
    EXPECT_EQ(ComponentsOf<TSba_MsrsGroup>(*module).size(), 9u);
    EXPECT_EQ(ComponentsOf<TSba_GroupOfTemplates>(*module).size(), 8u);
    EXPECT_EQ(ComponentsOf<TSba_MsrsTreeBuild>(*module).size(), 3u);
    EXPECT_EQ(ComponentsOf<TAction>(*module).size(), 2u);
}

TEST_F(ShippedMsrsGroupsTest, MeasurementGroups) {
    struct Case {
        const char* name;
        int32_t id;
        const char* factTable;
        std::vector<std::string> dimensions;
        const char* eventTypes;  // CommaText
        const char* chartTemplate;
        const char* treeTemplate;
    };
    // Event types are compared as CommaText, which quotes an item containing a blank: SARM Request
    // appears in quotes and Transaction does not. A group without event types gives an empty
    // string.
    const Case cases[] = {
        {"SARM_Reqs", 6, "URL_meter", {"Siebel Request Name"}, "\"SARM Request\"", "SARM_ReqsAvg", "SARM_ReqsAvg_Tree"},
        {"Transactions", 0, "Event_Meter", {"Transaction Name"}, "Transaction", "ResponseTime", ""},
        {"J2EETBD_Net", 2, "J2EETBD_Net_meter", {"Layer name", "Component Name", "Method name"}, "",
         "J2EETBDPerTrx_Net", "J2EETBD_Tree_Net"},
        {"SIEBELS", 3, "SQLBD_meter", {"Transaction Name - SIEBEL"}, "STransaction", "SiebleTransactionLine", ""},
        {"SARM_Areas_Gross", 7, "SARM_meter", {"Siebel Layer Name", "Siebel Area Name", "Siebel Sub-Area Name"},
         "\"SARM Transaction\"", "SARM_AreasPerTransGross", "SARM_AreasAvgGross_Tree"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& group = Named<TSba_MsrsGroup>(*module, c.name);
        EXPECT_EQ(group.Id, c.id);
        EXPECT_EQ(group.FactTableName, c.factTable);
        EXPECT_EQ(DimensionsOf(group), c.dimensions);
        EXPECT_EQ(group.EventTypes.CommaText(), c.eventTypes);
        EXPECT_EQ(group.DefaultChartTemplateName, c.chartTemplate);
        EXPECT_EQ(group.DefaultTreeTempalteName, c.treeTemplate);
        // The collection has to name this very group as its owner, so the addresses are compared.
        EXPECT_EQ(group.MsrProps.GetOwner(), &group);
    }
}

// The names are matched letter for letter, including spellings such as TemplatesReponseTime and
// SiebleTransactionLine. Changing one here or in the module alone makes the lookup or the
// comparison fail.
TEST_F(ShippedMsrsGroupsTest, TemplateGroupsKeepTheStoredNames) {
    EXPECT_EQ(Named<TSba_GroupOfTemplates>(*module, "TemplatesReponseTime").TemplateNames.CommaText(),
              "ResponseTime,J2EETBDTrx,J2EETBD_Net,J2EETBDPerTrx_Net,SiebleTransactionLine,SiebelSQLBreakdown");
    EXPECT_EQ(Named<TSba_GroupOfTemplates>(*module, "TemplatesSARM").TemplateNames.Count(), 8);
    // Indexes start at 0, so this is the eighth name.
    EXPECT_EQ(Named<TSba_GroupOfTemplates>(*module, "TemplatesTrx").TemplateNames[7], "Distribution");
}

TEST_F(ShippedMsrsGroupsTest, TreeBuilds) {
    struct Case {
        const char* name;
        intptr_t tag;
        const char* action;
        std::vector<std::string> groups;
        const char* forTemplates;
        const char* trxDim;
        const char* serverDim;
    };
    // The two J2EE trees share their action and their three groups and differ in the template
    // group they serve. The SARM tree alone has tag 1.
    const Case cases[] = {
        {"TreeJ2EETBD", 0, "ActionShowMsrsTree_J2EE", {"J2EETBD_Trx", "J2EETBD_Gross", "J2EETBD_URL"}, "TemplatesJ2EE",
         "Transaction Name - J2EE", "Application Host Name - (JVM)"},
        {"TreeJ2EETBDTrx", 0, "ActionShowMsrsTree_J2EE", {"J2EETBD_Trx", "J2EETBD_Gross", "J2EETBD_URL"},
         "TemplatesJ2EETrx", "Transaction Name - J2EE", "Application Host Name - (JVM)"},
        {"TreeSARM", 1, "ActionShowMsrsTree_SARM", {"SARM_Trans", "SARM_Reqs", "SARM_Areas_Gross"}, "TemplatesSARM",
         "Siebel Transaction Name", "Siebel Server Name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& tree = Named<TSba_MsrsTreeBuild>(*module, c.name);
        EXPECT_EQ(tree.Tag, c.tag);
        // Compares addresses, so the tree must refer to the module's own action and not to an
        // equal copy.
        EXPECT_EQ(tree.Action(), &Named<TAction>(*module, c.action));
        EXPECT_EQ(GroupsOf(tree), c.groups);
        EXPECT_EQ(tree.ForTemplates(), &Named<TSba_GroupOfTemplates>(*module, c.forTemplates));
        EXPECT_EQ(tree.TrxDimName, c.trxDim);
        EXPECT_EQ(tree.ServerDimName, c.serverDim);
    }
}

TEST_F(ShippedMsrsGroupsTest, Actions) {
    const auto& sarm = Named<TAction>(*module, "ActionShowMsrsTree_SARM");
    EXPECT_EQ(sarm.Category, "Siebel Breakdown");
    EXPECT_EQ(sarm.Caption(), "Show Siebel Measurements Tree");
    const auto& j2ee = Named<TAction>(*module, "ActionShowMsrsTree_J2EE");
    EXPECT_EQ(j2ee.Category, "J2EE Breakdown");
    EXPECT_EQ(j2ee.Caption(), "Show Measurements Tree");
    // Both actions start hidden and use the same image index.
    for (const TAction* a : {&sarm, &j2ee}) {
        EXPECT_EQ(a->ImageIndex(), 3);
        EXPECT_FALSE(a->Visible());
    }
}

TEST_F(ShippedMsrsGroupsTest, ReferencesClearWhenTheirComponentGoes) {
    auto& tree = Named<TSba_MsrsTreeBuild>(*module, "TreeSARM");
    Named<TSba_MsrsGroup>(*module, "SARM_Reqs").Free();
    Named<TAction>(*module, "ActionShowMsrsTree_SARM").Free();
    Named<TSba_GroupOfTemplates>(*module, "TemplatesSARM").Free();
    // Freeing the group clears the reference inside the item but does not remove the item, so the
    // other two groups keep their positions.
    EXPECT_EQ(GroupsOf(tree), (std::vector<std::string>{"SARM_Trans", "<none>", "SARM_Areas_Gross"}));
    EXPECT_EQ(tree.Action(), nullptr);
    EXPECT_EQ(tree.ForTemplates(), nullptr);
    // A group freed after its tree build leaves nothing dangling either.
    Named<TSba_MsrsTreeBuild>(*module, "TreeJ2EETBD").Free();
    // Both J2EE trees referred to this group. The first tree is already gone, so its items must
    // have withdrawn from the group, or freeing the group would reach destroyed objects.
    Named<TSba_MsrsGroup>(*module, "J2EETBD_Trx").Free();
    EXPECT_EQ(GroupsOf(Named<TSba_MsrsTreeBuild>(*module, "TreeJ2EETBDTrx"))[0], "<none>");
}

// Covers copying between collections and between components. Copied items must stand on their own,
// including the notice they get when a referenced group is freed.
TEST(MsrsGroupsTest, AssignCopiesTheFieldsAndReferences) {
    auto module = MakeComponent<TComponent>();
    auto* group = Create<TSba_MsrsGroup>(module.get());
    // These collections have no owning group, and adding and assigning must work without one.
    TSba_MsrProps props(nullptr), copies(nullptr);
    props.Add()->DimensionUIName = "Layer name";
    copies.Assign(props);
    EXPECT_EQ(copies.GetItem(0)->DimensionUIName, "Layer name");

    auto* tree = Create<TSba_MsrsTreeBuild>(module.get());
    auto* other = Create<TSba_MsrsTreeBuild>(module.get());
    tree->MsrsGroups.Add()->SetMsrGroup(group);
    // The copy refers to the same group, not to a duplicate, and each copied item has to register
    // for the group's end by itself.
    other->MsrsGroups.Assign(tree->MsrsGroups);
    EXPECT_EQ(other->MsrsGroups.GetItem(0)->MsrGroup(), group);
    group->Free();  // both copies hear of it
    EXPECT_EQ(tree->MsrsGroups.GetItem(0)->MsrGroup(), nullptr);
    EXPECT_EQ(other->MsrsGroups.GetItem(0)->MsrGroup(), nullptr);
    // Collections holding different kinds of item cannot be assigned to one another.
    EXPECT_THROW(props.Assign(tree->MsrsGroups), EConvertError);

    auto* a = Create<TSba_GroupOfTemplates>(module.get());
    auto* b = Create<TSba_GroupOfTemplates>(module.get());
    a->TemplateNames.Add("ResponseTime");
    b->TemplateNames.Add("old");
    b->Assign(*a);
    // The earlier entry "old" is gone because Assign replaces the names and does not add to them.
    EXPECT_EQ(b->TemplateNames.CommaText(), "ResponseTime");
}

}  // namespace
}  // namespace sba
