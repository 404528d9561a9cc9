#pragma once
// TExportToXML: writes what a tree list shows to an XML file: the column captions, then every
// node's cell texts nested like the tree (Root > Columns > Column, Root > Items > Item[Index] >
// Values > Value, and Items again for the children of a node).
#include <string>

namespace sba {

class TcxTreeList;

class TExportToXML {
public:
    void SetTreeList(TcxTreeList* treeList) { TreeList = treeList; }
    // Writes the document to FileName ("<?xml version="1.0"?>", two blanks of indent per level,
    // UTF-8 text; bytes that are not UTF-8 and control characters that XML cannot hold become
    // U+FFFD). EInOutError when the file cannot be written; nothing is written without a list.
    void SaveToFile(const std::string& fileName);

    TcxTreeList* TreeList = nullptr;  // not owned
};

}  // namespace sba
