#include "ExportToXML.h"

#include <libxml/xmlwriter.h>

#include <memory>

#include "SysUtils.h"
#include "TreeList.h"
#include "Utf16.h"

namespace sba {

namespace {

// Text that any XML reader accepts: valid UTF-8 without the control characters XML 1.0 forbids.
std::string XmlText(const std::string& text) {
    std::u16string wide = Utf8ToUtf16(text);
    for (char16_t& c : wide)
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') c = 0xFFFD;
        else if (c == 0xFFFE || c == 0xFFFF) c = 0xFFFD;
    return Utf16ToUtf8(wide);
}

struct TWriterFree {
    void operator()(xmlTextWriterPtr w) const { xmlFreeTextWriter(w); }
};

class TWriter {
public:
    explicit TWriter(const std::string& fileName) : fileName_(fileName), w_(xmlNewTextWriterFilename(fileName.c_str(), 0)) {
        if (!w_) Fail();
        Check(xmlTextWriterSetIndent(w_.get(), 1));
        Check(xmlTextWriterSetIndentString(w_.get(), BAD_CAST "  "));
        Check(xmlTextWriterStartDocument(w_.get(), nullptr, nullptr, nullptr));
    }
    void Start(const char* name) { Check(xmlTextWriterStartElement(w_.get(), BAD_CAST name)); }
    void Attribute(const char* name, const std::string& value) {
        Check(xmlTextWriterWriteAttribute(w_.get(), BAD_CAST name, BAD_CAST value.c_str()));
    }
    void End() { Check(xmlTextWriterEndElement(w_.get())); }
    void Element(const char* name, const std::string& text) {
        Check(xmlTextWriterWriteElement(w_.get(), BAD_CAST name, BAD_CAST XmlText(text).c_str()));
    }
    void Finish() {
        Check(xmlTextWriterEndDocument(w_.get()));
        xmlTextWriterPtr w = w_.release();
        // Freeing the writer flushes and closes the file.
        xmlFreeTextWriter(w);
    }

private:
    void Check(int rc) {
        if (rc < 0) Fail();
    }
    [[noreturn]] void Fail() { throw EInOutError("Cannot write the XML file \"" + fileName_ + "\""); }
    std::string fileName_;
    std::unique_ptr<xmlTextWriter, TWriterFree> w_;
};

void WriteValues(TWriter& w, const TcxTreeList& list, const TcxTreeListNode& node) {
    w.Start("Values");
    for (int i = 0; i < list.ColumnCount(); ++i) w.Element("Value", node.Values(list.Columns(i)));
    w.End();
}

// The nodes of one level in order, each with its children nested. The depth follows the tree, so
// it is walked with a stack of its own rather than by recursion.
void WriteItems(TWriter& w, const TcxTreeList& list, const TcxTreeListNode* first) {
    w.Start("Items");
    const TcxTreeListNode* node = first;
    while (node) {
        w.Start("Item");
        w.Attribute("Index", std::to_string(node->Index()));
        WriteValues(w, list, *node);
        if (node->HasChildren()) {
            w.Start("Items");
            node = node->GetFirstChild();
            continue;
        }
        w.End();  // Item
        // Climb until a node with a next sibling, closing the levels left.
        while (node && !node->GetNextSibling()) {
            node = node->Parent();
            if (node) {
                w.End();  // the Items of node
                w.End();  // the Item of node
            }
        }
        if (node) node = node->GetNextSibling();
    }
    w.End();  // the top Items
}

}  // namespace

void TExportToXML::SaveToFile(const std::string& fileName) {
    if (!TreeList) return;
    TWriter w(fileName);
    w.Start("Root");
    w.Start("Columns");
    for (int i = 0; i < TreeList->ColumnCount(); ++i) w.Element("Column", TreeList->Columns(i)->Caption);
    w.End();
    WriteItems(w, *TreeList, TreeList->TopNode());
    w.End();
    w.Finish();
}

}  // namespace sba
