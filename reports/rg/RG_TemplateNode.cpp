/*
 * Wraps the report generator's XML nodes so that processors can use plain strings and exceptions
 * in place of result codes. The node methods convert text between UTF-8 and wide strings and throw
 * when a call fails; a missing parent, child or sibling comes back as an empty node, which callers
 * test before use. The free functions build tables and sub-sections on top of them: BeginTable
 * gives the tgroup that HeaderRow and BodyRow then extend.
 */
#include "RG_TemplateNode.h"

#include "SafeCall.h"
#include "SysUtils.h"
#include "WideString.h"

namespace sba {

namespace {

constexpr size_t kChunkCharacters = 50;

// Success codes such as S_FALSE pass without an exception.
void Check(HRESULT hr) {
    if (FAILED(hr)) OleCheck(hr);
}

// The byte length of the first Count characters of Text from At (UTF-8 sequences kept whole).
size_t ByteLengthOf(const std::string& text, size_t at, size_t count) {
    // Bytes of the form 10xxxxxx continue a character and are taken along with it: the first 2
    // characters of "aéb" are 3 bytes. Each round moves at least one byte on, so the callers'
    // loops end.
    size_t end = at;
    for (size_t n = 0; n < count && end < text.size(); ++n) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    }
    return end - at;
}

}  // namespace

// Gives an empty node both for null and for an object that has no XML node interface, so one test
// by the caller covers both.
TRG_Node TRG_Node::Of(IUnknown* node) {
    TComPtr<IRG_XMLNode> xml;
    if (node) node->QueryInterface(IRG_XMLNode::InterfaceID, xml.PutOutVoid());
    return TRG_Node(std::move(xml));
}

std::string TRG_Node::Name() const {
    WideString name;
    Check(node_->GetNodeName(name.PutOut()));
    return name.ToUtf8();
}

std::string TRG_Node::Value() const {
    WideString value;
    Check(node_->GetNodeValue(value.PutOut()));
    return value.ToUtf8();
}

TRG_Node TRG_Node::Parent() const {
    TComPtr<IRG_XMLNode> parent;
    Check(node_->GetParentNode(parent.PutOut()));
    return TRG_Node(std::move(parent));
}

// Reuses the first match and creates the element only when there is none, whereas NewChild adds
// another each time.
TRG_Node TRG_Node::Child(const std::string& name) const {
    TRG_Node child = Find(name);
    return child ? child : NewChild(name);
}

TRG_Node TRG_Node::FirstChild() const {
    TComPtr<IRG_XMLNode> child;
    Check(node_->GetFirstChild(child.PutOut()));
    return TRG_Node(std::move(child));
}

TRG_Node TRG_Node::NextSibling() const {
    TComPtr<IRG_XMLNode> sibling;
    Check(node_->GetNextSibling(sibling.PutOut()));
    return TRG_Node(std::move(sibling));
}

TRG_Node TRG_Node::Find(const std::string& name) const {
    TComPtr<IRG_XMLNode> child;
    Check(node_->FindChildElement(WideString(name).Get(), child.PutOut()));
    return TRG_Node(std::move(child));
}

TRG_Node TRG_Node::NewFirstChild(const std::string& name) const {
    TComPtr<IRG_XMLNode> child, first;
    Check(node_->CreateElement(WideString(name).Get(), child.PutOut()));
    // In a parent without children first stays null, and the new element is inserted with no node
    // to stand before.
    Check(node_->GetFirstChild(first.PutOut()));
    Check(node_->InsertBefore(child.Get(), first.Get()));
    return TRG_Node(std::move(child));
}

TRG_Node TRG_Node::AppendCopyOf(const TRG_Node& element) const {
    TComPtr<IRG_XMLNode> copy;
    Check(node_->AppendCopyOf(element.Get(), copy.PutOut()));
    return TRG_Node(std::move(copy));
}

std::string TRG_Node::Attribute(const std::string& name) const {
    WideString value;
    Check(node_->GetAttribute(WideString(name).Get(), value.PutOut()));
    return value.ToUtf8();
}

TRG_Node TRG_Node::NewChild(const std::string& name) const {
    TComPtr<IRG_XMLNode> child;
    Check(node_->CreateElement(WideString(name).Get(), child.PutOut()));
    Check(node_->AppendChild(child.Get()));
    return TRG_Node(std::move(child));
}

void TRG_Node::SetText(const std::string& text) const { Check(node_->SetText(WideString(text).Get())); }

void TRG_Node::SetAttribute(const std::string& name, const std::string& value) const {
    Check(node_->SetAttribute(WideString(name).Get(), WideString(value).Get()));
}

void TRG_Node::AppendInstruction(const std::string& target, const std::string& data) const {
    TComPtr<IRG_XMLNode> document, instruction;
    // Nodes are created by their document, so the owner is fetched before the instruction can be
    // made and appended here.
    Check(node_->GetOwnerDocument(document.PutOut()));
    if (!document) throw EOleSysError("The node belongs to no document", E_UNEXPECTED);
    Check(document->CreateProcessingInstruction(WideString(target).Get(), WideString(data).Get(),
                                                instruction.PutOut()));
    Check(node_->AppendChild(instruction.Get()));
}

TRG_Node BeginTable(const TRG_Node& section, const std::string& tabStyle, int32_t columns) {
    // The table is reused but the tgroup is new: a second call for the same section adds a second
    // tgroup and overwrites TabStyle.
    const TRG_Node table = section.Child("informaltable");
    table.SetAttribute("TabStyle", tabStyle);
    const TRG_Node tgroup = table.NewChild("tgroup");
    tgroup.SetAttribute("cols", std::to_string(columns));
    return tgroup;
}

// Repeated calls add rows to one thead; BodyRow does the same with tbody.
TRG_Node HeaderRow(const TRG_Node& tgroup) { return tgroup.Child("thead").NewChild("row"); }

TRG_Node BodyRow(const TRG_Node& tgroup) { return tgroup.Child("tbody").NewChild("row"); }

void AddEntry(const TRG_Node& row, const std::string& text, const std::string& align) {
    const TRG_Node entry = row.NewChild("entry");
    entry.SetText(text);
    // Without an alignment the attribute is left out altogether, not written empty.
    if (!align.empty()) entry.SetAttribute("align", align);
}

TRG_Node NewSubSection(const TRG_Node& section, const std::string& title) {
    const TRG_Node sub = section.NewChild("section");
    sub.Child("title").SetText(title);
    return sub;
}

// Expects a row that already has its caption. A value of 120 characters gives pieces of 50, 50 and
// 20: the first completes the given row, the others get rows of their own with an empty caption.
// The caller's row is changed to the last one written.
void AddChunkedValue(const TRG_Node& tgroup, TRG_Node& row, const std::string& value) {
    const std::string text = Trim(value);
    size_t at = ByteLengthOf(text, 0, kChunkCharacters);
    // Runs even for an empty value, so the row still gets its second entry.
    AddEntry(row, text.substr(0, at));
    while (at < text.size()) {
        const size_t length = ByteLengthOf(text, at, kChunkCharacters);
        row = BodyRow(tgroup);
        AddEntry(row, "");
        AddEntry(row, text.substr(at, length));
        at += length;
    }
}

}  // namespace sba
