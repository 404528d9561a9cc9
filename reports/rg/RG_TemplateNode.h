#pragma once
// The processors' view of a template node: the generator's IRG_XMLNode with texts, and the output
// idioms every processor follows (the X child, a new X, the table of a section, its rows and
// cells). A failing call of the generator raises EOleSysError with its HRESULT.
#include <string>

#include "ComPtr.h"
#include "ReportGeneratorLib.h"

namespace sba {

class TRG_Node {
public:
    TRG_Node() = default;
    explicit TRG_Node(TComPtr<IRG_XMLNode> node) : node_(std::move(node)) {}
    // The node interface of Node; empty when it offers none.
    static TRG_Node Of(IUnknown* node);

    explicit operator bool() const { return static_cast<bool>(node_); }
    IRG_XMLNode* Get() const { return node_.Get(); }

    std::string Name() const;
    std::string Value() const;
    TRG_Node Parent() const;
    TRG_Node FirstChild() const;
    TRG_Node NextSibling() const;
    // The first child element named Name; a new one appended when there is none.
    TRG_Node Child(const std::string& name) const;
    // The first child element named Name, or an empty node.
    TRG_Node Find(const std::string& name) const;
    // A new child element appended after the existing children.
    TRG_Node NewChild(const std::string& name) const;
    // A new child element put before the existing children.
    TRG_Node NewFirstChild(const std::string& name) const;
    // A deep copy of Element (of any document) appended as the last child.
    TRG_Node AppendCopyOf(const TRG_Node& element) const;
    // An absent attribute reads as empty.
    std::string Attribute(const std::string& name) const;
    void SetText(const std::string& text) const;
    void SetAttribute(const std::string& name, const std::string& value) const;
    // A processing instruction made through the owner document and appended as the last child.
    void AppendInstruction(const std::string& target, const std::string& data) const;

private:
    TComPtr<IRG_XMLNode> node_;
};

// The section's table: its informaltable child gets TabStyle; the new tgroup with cols is answered.
TRG_Node BeginTable(const TRG_Node& section, const std::string& tabStyle, int32_t columns);
// A new row in the tgroup's thead or tbody child.
TRG_Node HeaderRow(const TRG_Node& tgroup);
TRG_Node BodyRow(const TRG_Node& tgroup);
// A new entry with Text (and align unless Align is empty).
void AddEntry(const TRG_Node& row, const std::string& text, const std::string& align = "");
// A sub-section of Section titled Title.
TRG_Node NewSubSection(const TRG_Node& section, const std::string& title);

// The value cell of a caption/value row: Value trimmed (blanks and control characters), in pieces
// of 50 characters; every further piece goes into a new body row of TGroup with an empty first
// cell, which becomes Row.
void AddChunkedValue(const TRG_Node& tgroup, TRG_Node& row, const std::string& value);

}  // namespace sba
