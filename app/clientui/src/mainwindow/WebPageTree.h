#pragma once
// The web-page component tree: fills the main window's breakdown tree view with the breakdown
// tree of the current graph (transactions, pages and their components) and selects the
// component the graph is filtered on. Every node's data is the component it shows.
#include <cstdint>
#include <string>

namespace sba {

class TBreakdownComponent;
class TSba_Chart;
class TTreeNode;
class TTreeView;

class TWebPageTree {
public:
    // The tree it fills (not owned).
    explicit TWebPageTree(TTreeView* treeView) : TreeView(treeView) {}

    // Chart := Chart, then Fill.
    void SetChart(TSba_Chart* chart);
    // The tree again from Chart: the top node with the whole tree below it, collapsed; the node
    // of the component the graph is filtered on selected (the first from the top), else the top
    // node. A graph without a breakdown tree (and none can be built) leaves the tree empty.
    void Fill();
    // The subtree of Component below Node, depth-first.
    void AddChildren(TTreeNode* node, TBreakdownComponent* component);
    void Clear();

    // The image of a component's kind; the top node has 24.
    static int32_t ImageOfKind(const std::string& kind);

    TTreeView* TreeView = nullptr;
    TSba_Chart* Chart = nullptr;
    TTreeNode* SelectedNode = nullptr;
};

}  // namespace sba
