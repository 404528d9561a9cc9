// The XML export of a tree list: the document of an empty tree, the fixture tree against its
// golden file, the texts read back by libxml2 (non-ASCII, markup characters and bytes that are not
// UTF-8), the save action with its dialog, and a file that cannot be written.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ExportToXML.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "TreeWindowFixture.h"

namespace sba {
namespace {

using test::TempDir;

// The element children of a node with that name.
std::vector<xmlNode*> Children(xmlNode* node, const char* name) {
    std::vector<xmlNode*> out;
    // A null node gives an empty list, so lookups can be chained. Only direct children count, and
    // the element test skips the whitespace text that indentation leaves between them.
    for (xmlNode* c = node ? node->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && std::string(reinterpret_cast<const char*>(c->name)) == name) out.push_back(c);
    return out;
}

// libxml2 hands back an allocated string that the caller must free, so the text is copied first.
// Null content becomes an empty string.
std::string Text(xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

// Owns the parsed document, and the nodes returned by Root() are valid only while it lives. When
// parsing fails doc is null, Root() gives null and xmlFreeDoc accepts the null pointer.
struct XmlDoc {
    explicit XmlDoc(const std::string& path) : doc(xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET)) {}
    ~XmlDoc() { xmlFreeDoc(doc); }
    xmlNode* Root() const { return doc ? xmlDocGetRootElement(doc) : nullptr; }
    xmlDoc* doc;
};

// Every Value text of the items below an Items element, depth first.
void CollectValues(xmlNode* items, std::vector<std::vector<std::string>>& rows) {
    for (xmlNode* item : Children(items, "Item")) {
        std::vector<std::string> row;
        for (xmlNode* values : Children(item, "Values"))
            for (xmlNode* value : Children(values, "Value")) row.push_back(Text(value));
        // The row goes in before its sub-items are visited, so a parent precedes its children, the
        // order in which the test below lists the tree's nodes.
        rows.push_back(row);
        for (xmlNode* sub : Children(item, "Items")) CollectValues(sub, rows);
    }
}

class ExportToXMLTest : public test::TreeWindowTest {
protected:
    TempDir dir_;
};

// A frame that was given no configuration still has its Measurement column. The comparison is byte
// for byte, so it also fixes the indentation and the final newline.
TEST_F(ExportToXMLTest, AnEmptyTreeHasColumnsAndEmptyItems) {
    auto frame = MakeComponent<TOnlineMsrsTree>(nullptr);
    TExportToXML writer;
    writer.SetTreeList(frame->dxTreeList);
    writer.SaveToFile(dir_.file("empty.xml"));
    EXPECT_EQ(test::ReadWholeFile(dir_.file("empty.xml")),
              "<?xml version=\"1.0\"?>\n<Root>\n  <Columns>\n    <Column>Measurement</Column>\n  </Columns>\n"
              "  <Items/>\n</Root>\n");
    XmlDoc doc(dir_.file("empty.xml"));
    ASSERT_NE(doc.Root(), nullptr);
    // The element is written even when there are no items, so a reader can count on finding it.
    EXPECT_EQ(Children(doc.Root(), "Items").size(), 1u);
}

TEST_F(ExportToXMLTest, TheFixtureTreeMatchesItsGoldenFile) {
    auto frame = MakeComponent<TOnlineMsrsTree>(nullptr);
    frame->SetMsrInfosCfg(Cfg());
    // A second top node, so that top items count 0 and 1.
    TcxTreeListNode* extra = frame->dxTreeList->Add();
    extra->SetValue(0, "extra");
    TExportToXML writer;
    writer.SetTreeList(frame->dxTreeList);
    writer.SaveToFile(dir_.file("tree.xml"));
    // Any change to the fixture tree, the column texts or the layout of the XML needs a new golden
    // file.
    EXPECT_EQ(test::ReadWholeFile(dir_.file("tree.xml")),
              test::ReadWholeFile(test::SourceDir() + "/tests/diagnostics/treewindow/golden/FixtureTree.xml"));
}

TEST_F(ExportToXMLTest, TheFileReadBackGivesEveryCellText) {
    // The texts are changed in the global tree before Cfg() is called, so that the frame's cells
    // are built from them.
    TMsrTreeItem* a = global_.FindById(2);
    auto data = AsJ2EEMsrData(a->Data.Get());
    data->SetClassName("com.acme.\xC3\x84\xC3\x96\xE2\x82\xAC");
    data->SetMethodName("<&>\"'");
    global_.FindById(5)->Data->SetValue(12, Variant(false));
    // 0xFF cannot occur in UTF-8, while 0x01 is valid UTF-8 but not a character XML 1.0 allows.
    // The two bytes cover both reasons for a replacement.
    AsJ2EEMsrData(global_.FindById(5)->Data.Get())->SetMethodName("bad\xFF\x01");
    auto frame = MakeComponent<TOnlineMsrsTree>(nullptr);
    frame->SetMsrInfosCfg(Cfg());
    frame->SaveDialogXML->FileName = dir_.file("back.xml");
    // Only a save dialog is confirmed; a dialog of another kind would be cancelled.
    Answer = [](const TDialogRequest& r) { return r.Kind == TDialogKind::SaveDialog ? mrOk : mrCancel; };
    ASSERT_TRUE(frame->ActionSaveToXML->Execute());
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Dialog, frame->SaveDialogXML);
    EXPECT_EQ(frame->SaveDialogXML->DefaultExt, "xml");
    EXPECT_EQ(frame->SaveDialogXML->Filter, "XML File|*.xml|All Files|*.*");

    XmlDoc doc(dir_.file("back.xml"));
    ASSERT_NE(doc.Root(), nullptr);
    std::vector<std::string> columns;
    // at(0) throws when the Columns element is missing, which fails the test instead of reading
    // past an empty vector.
    for (xmlNode* c : Children(Children(doc.Root(), "Columns").at(0), "Column")) columns.push_back(Text(c));
    EXPECT_EQ(columns, (std::vector<std::string>{"Measurement", "% of Transaction", "No. of Calls", "Avg Response Time"}));
    std::vector<std::vector<std::string>> rows;
    CollectValues(Children(doc.Root(), "Items").at(0), rows);
    std::vector<std::vector<std::string>> shown;
    for (TcxTreeListNode* node : frame->dxTreeList->AllNodes()) shown.push_back(test::Cells(node));
    // Must hold before the rows are indexed below.
    ASSERT_EQ(rows.size(), shown.size());
    EXPECT_EQ(rows[1], shown[1]);
    // Only the last part of the class name is shown: "com.acme." is gone, then come a dot, the
    // method name and the percentage. The markup characters return unescaped from the parser.
    EXPECT_EQ(rows[1][0], "\xC3\x84\xC3\x96\xE2\x82\xAC.<&>\"'   50.0%");
    EXPECT_EQ(rows[4][0], ".bad\xEF\xBF\xBD\xEF\xBF\xBD   15.0%");  // U+FFFD twice
    // Row 1 was compared above. Row 4 is left out because the file has replacement characters
    // where the method name has raw bytes.
    for (size_t i : {0u, 2u, 3u, 5u}) EXPECT_EQ(rows[i], shown[i]) << i;
}

TEST_F(ExportToXMLTest, CancelWritesNothingAndAnUnwritableFileRaises) {
    auto frame = MakeComponent<TOnlineMsrsTree>(nullptr);
    frame->SetMsrInfosCfg(Cfg());
    frame->SaveDialogXML->FileName = dir_.file("never.xml");
    // Execute tells that the action ran, not that a file was saved: it is true although the dialog
    // was not confirmed and no file appears.
    EXPECT_TRUE(frame->ActionSaveToXML->Execute());
    EXPECT_EQ(Asked.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir_.file("never.xml")));

    TExportToXML writer;
    writer.SetTreeList(frame->dxTreeList);
    // The writer does not create missing folders. The next line gives it a path that is itself a
    // folder, which raises the same exception.
    EXPECT_THROW(writer.SaveToFile(dir_.file("missing/folder/x.xml")), EInOutError);
    EXPECT_THROW(writer.SaveToFile(dir_.str()), EInOutError);
}

}  // namespace
}  // namespace sba
