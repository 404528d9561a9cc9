/*
 * Mirrors the breakdown tree of a chart in a tree view and selects the node for the component the
 * chart is filtered on. SetChart stores the chart and calls Fill, which clears, rebuilds and
 * selects in that order. The nodes point at components owned by the chart's data, so that data has
 * to outlive them.
 */
#include "WebPageTree.h"

#include <utility>

#include "SbaBreakdownData.h"
#include "SbaBreakdownTree.h"
#include "SbaChart.h"
#include "TreeView.h"

namespace sba {

namespace {
constexpr int32_t TopNodeImage = 24;
}  // namespace

int32_t TWebPageTree::ImageOfKind(const std::string& kind) {
    static const std::pair<const char*, int32_t> images[] = {
        {"Transaction", 38}, {"Page", 28},  {"Text", 29},  {"Multipart", 30}, {"Message", 31},
        {"Application", 32}, {"Image", 33}, {"Audio", 34}, {"Video", 35},     {"Resource", 36}};
    for (const auto& [name, image] : images)
        if (kind == name) return image;
    return 38;
}

void TWebPageTree::SetChart(TSba_Chart* chart) {
    Chart = chart;
    Fill();
}

void TWebPageTree::Clear() {
    // Reset together with the nodes, as it would otherwise point at a freed one.
    SelectedNode = nullptr;
    if (TreeView) TreeView->Clear();
}

void TWebPageTree::AddChildren(TTreeNode* node, TBreakdownComponent* component) {
    if (!TreeView || !node || !component) return;
    for (const auto& child : component->Children) {
        TTreeNode* added = TreeView->AddChild(node, child->Caption, child.get());
        added->ImageIndex = added->SelectedIndex = ImageOfKind(child->Kind);
        AddChildren(added, child.get());
    }
}

void TWebPageTree::Fill() {
    Clear();
    if (!TreeView || !Chart) return;
    TSba_ChartData* data = Chart->GetChartData();
    if (!data) return;
    auto* breakdown = dynamic_cast<TSba_BreakdownData*>(data);
    // The tree is built on first need, and just for data of the breakdown type; other data must
    // already carry one.
    if (!data->BreakdownTree && breakdown) breakdown->BuildBreakdownTree();
    if (!data->BreakdownTree || !data->BreakdownTree->Root) return;
    TBreakdownComponent* root = data->BreakdownTree->Root.get();
    TTreeNode* top = TreeView->Add(root->Caption, root);
    top->ImageIndex = top->SelectedIndex = TopNodeImage;
    AddChildren(top, root);
    top->Collapse(true);

    int32_t pathId = -2;
    bool asParent = true;
    data->GetBreakdownPathId(pathId, asParent);
    std::string name;
    if (!breakdown) data->GetBreakdownName(name);
    // A name, asked for when the data is not breakdown data, takes precedence over the bare id.
    TBreakdownComponent* found = name.empty() ? root->FindById(pathId) : root->FindByName(name, pathId);
    TTreeNode* node = nullptr;
    if (found)
        for (TTreeNode* n : TreeView->AllNodes())
            if (n->Data == found) {
                node = n;
                break;
            }
    SelectedNode = node ? node : top;
    TreeView->SetSelected(SelectedNode);
    TreeView->Invalidate();
}

}  // namespace sba
