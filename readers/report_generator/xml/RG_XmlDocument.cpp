/*
 * Presents libxml2 documents and their nodes as COM objects that can be walked, changed and saved.
 * Each TRG_XmlNode pairs a raw node with shared ownership of its document, so the tree outlives
 * the last object that points into it. CreateElement and CreateProcessingInstruction make loose
 * nodes that the document adopts; AppendChild or InsertBefore then gives them their place. Inside
 * node methods Run turns exceptions into HRESULTs, while loading and saving throw to the caller.
 * The free functions at the end go from raw nodes to COM objects and back.
 */
#include "RG_XmlDocument.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <cstring>

#include "ComObject.h"
#include "SafeCall.h"
#include "SysUtils.h"
#include "WideString.h"

namespace sba {

namespace {

// The result points into s, so it is good only while s lives. A temporary, as in
// X(BstrToUtf8(name)), lasts until the enclosing call has returned.
const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

std::string Text(const xmlChar* s) { return s ? std::string(reinterpret_cast<const char*>(s)) : std::string(); }

// Text that libxml2 allocated, freed here.
std::string TakeText(xmlChar* s) {
    // Copied before the free. A null s gives an empty text, which is how GetAttribute answers for
    // a missing attribute.
    std::string text = Text(s);
    xmlFree(s);
    return text;
}

std::string LastParseError() {
    const xmlError* error = xmlGetLastError();
    if (!error || !error->message) return "not well-formed";
    std::string message = error->message;
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    return message + " (line " + std::to_string(error->line) + ")";
}

// No network access while parsing, and no messages printed; the last error is still recorded for
// LastParseError. Blank text and entity references stay in the tree as nodes, since no option
// removes or replaces them.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR;

// This library's own view of its node objects.
struct IRG_XmlNodeAccess : IUnknown {
    // Only this library's nodes answer this identifier, so a failed query for it tells
    // LooseNodeOf, XmlDocumentOf and XmlHandleOf that an object is foreign.
    static constexpr IID InterfaceID = MakeGUID("{2B9E4F70-C13A-4D6B-9A85-6E0F1D7C3B28}");
    using InterfaceBase = IUnknown;
    // Borrowed: good only while something keeps the document alive.
    virtual xmlNodePtr RawNode() = 0;
    virtual TRG_XmlDocument* Document() = 0;
    virtual std::shared_ptr<TRG_XmlDocument> SharedDocument() = 0;

protected:
    // Protected, so that nobody can delete a node through this interface; objects go away through
    // Release.
    ~IRG_XmlNodeAccess() = default;
};

class TRG_XmlNode : public TComImplements<TComObject, IRG_XMLNode, IRG_Section, IRG_XmlNodeAccess> {
public:
    // The node must belong to the document. It is not owned: releasing this object leaves the node
    // where it is.
    TRG_XmlNode(std::shared_ptr<TRG_XmlDocument> document, xmlNodePtr node)
        : document_(std::move(document)), node_(node) {}

    xmlNodePtr RawNode() override { return node_; }
    TRG_XmlDocument* Document() override { return document_.get(); }
    std::shared_ptr<TRG_XmlDocument> SharedDocument() override { return document_; }

    // The number is libxml2's own node type, such as 1 for an element, 3 for text, 7 for a
    // processing instruction and 9 for a document.
    HRESULT GetNodeType(int32_t* kind) override {
        if (!kind) return E_POINTER;
        *kind = static_cast<int32_t>(node_->type);
        return S_OK;
    }
    HRESULT GetNodeName(BSTR* name) override {
        return Answer(name, IsDocument() ? std::string("#document") : Text(node_->name));
    }
    HRESULT GetNodeValue(BSTR* value) override {
        // Only these types keep their text in content. For the document node_ really addresses an
        // xmlDoc, which has other fields there, so content must not be read. Elements and the
        // document answer an empty text, not an error.
        const bool hasValue = node_->type == XML_PI_NODE || node_->type == XML_TEXT_NODE ||
                              node_->type == XML_COMMENT_NODE || node_->type == XML_CDATA_SECTION_NODE;
        return Answer(value, hasValue ? Text(node_->content) : std::string());
    }
    HRESULT GetParentNode(IRG_XMLNode** parent) override { return Node(parent, IsDocument() ? nullptr : node_->parent); }
    HRESULT GetOwnerDocument(IRG_XMLNode** document) override {
        return Node(document, reinterpret_cast<xmlNodePtr>(document_->Handle()));
    }
    HRESULT GetFirstChild(IRG_XMLNode** child) override { return Node(child, node_->children); }
    HRESULT GetNextSibling(IRG_XMLNode** sibling) override { return Node(sibling, IsDocument() ? nullptr : node_->next); }

    HRESULT CreateProcessingInstruction(BSTR target, BSTR data, IRG_XMLNode** node) override {
        return Make(node, [&] { return xmlNewDocPI(document_->Handle(), X(BstrToUtf8(target)), X(BstrToUtf8(data))); });
    }
    HRESULT CreateElement(BSTR name, IRG_XMLNode** node) override {
        return Make(node, [&] {
            const std::string tag = BstrToUtf8(name);
            // The check returns 0 for a valid name: "section" passes, while "", "1a" and the
            // prefixed "a:b" are refused.
            if (xmlValidateNCName(X(tag), 0) != 0) throw EOleSysError("Not an element name: " + tag, E_INVALIDARG);
            return xmlNewDocNode(document_->Handle(), nullptr, X(tag), nullptr);
        });
    }
    HRESULT AppendChild(IRG_XMLNode* child) override { return InsertBefore(child, nullptr); }
    HRESULT InsertBefore(IRG_XMLNode* child, IRG_XMLNode* reference) override {
        return Run([&] {
            // All checks on the child come before the first change, so a refused call leaves the
            // tree as it was.
            xmlNodePtr c = LooseNodeOf(child);
            if (!reference) {
                if (!xmlAddChild(node_, c)) throw EOleSysError("The node cannot be appended", E_FAIL);
                return;
            }
            xmlNodePtr r = XmlHandleOf(reference);
            // The reference must be a direct child, since xmlAddPrevSibling inserts under whatever
            // parent the reference has.
            if (!r || r->parent != node_) throw EOleSysError("The reference is no child of the node", E_INVALIDARG);
            if (!xmlAddPrevSibling(r, c)) throw EOleSysError("The node cannot be inserted", E_FAIL);
        });
    }
    HRESULT FindChildElement(BSTR name, IRG_XMLNode** element) override {
        const std::string tag = BstrToUtf8(name);
        // Looks at direct children only and takes the first match. The name is compared without
        // its prefix, so "item" also finds "x:item". No match is S_OK with a null element.
        for (xmlNodePtr c = node_->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE && Text(c->name) == tag) return Node(element, c);
        return Node(element, nullptr);
    }
    HRESULT GetAttribute(BSTR name, BSTR* value) override {
        if (node_->type != XML_ELEMENT_NODE) return Answer(value, "");
        return Answer(value, TakeText(xmlGetProp(node_, X(BstrToUtf8(name)))));
    }
    HRESULT SetAttribute(BSTR name, BSTR value) override {
        return Run([&] {
            const std::string key = BstrToUtf8(name);
            if (node_->type != XML_ELEMENT_NODE) throw EOleSysError("Only elements have attributes", E_UNEXPECTED);
            if (xmlValidateNCName(X(key), 0) != 0) throw EOleSysError("Not an attribute name: " + key, E_INVALIDARG);
            if (!xmlSetProp(node_, X(key), X(BstrToUtf8(value)))) throw EOleSysError("Attribute not set", E_FAIL);
        });
    }
    // Joins the text of all descendants: an element with the text "x" and a child holding "y"
    // answers "xy".
    HRESULT GetText(BSTR* text) override { return Answer(text, TakeText(xmlNodeGetContent(node_))); }
    HRESULT SetText(BSTR text) override {
        return Run([&] {
            const std::string content = BstrToUtf8(text);
            if (node_->type == XML_ELEMENT_NODE) {
                // The text is taken as it is: no entity references are read in it.
                xmlNodeSetContent(node_, nullptr);
                // Takes the characters with their length, so "a<b" is stored as those three
                // characters and escaped only when the document is saved.
                xmlNodeAddContentLen(node_, X(content), static_cast<int>(content.size()));
            } else if (!IsDocument()) {
                // For a processing instruction this replaces its data, the value that GetNodeValue
                // returns.
                xmlNodeSetContent(node_, X(content));
            } else {
                throw EOleSysError("A document has no text of its own", E_UNEXPECTED);
            }
        });
    }
    HRESULT AppendCopyOf(IRG_XMLNode* element, IRG_XMLNode** copy) override {
        return Make(copy, [&] {
            xmlNodePtr source = XmlHandleOf(element);
            if (!source || source->type != XML_ELEMENT_NODE) throw EOleSysError("No element to copy", E_INVALIDARG);
            // The copy includes attributes and descendants and belongs to this document, so the
            // source may come from another one. It is complete before it is linked, so an element
            // can even receive a copy of itself.
            xmlNodePtr made = xmlDocCopyNode(source, document_->Handle(), 1);
            if (!made) throw EOleSysError("The element cannot be copied", E_OUTOFMEMORY);
            if (!xmlAddChild(node_, made)) {
                // Nothing owns the copy until it is linked. Once linked it belongs to the tree,
                // hence the false below, which skips Adopt.
                xmlFreeNode(made);
                throw EOleSysError("The copy cannot be appended", E_FAIL);
            }
            return made;
        }, false);
    }

protected:
    void* GetInterface(const IID& iid) override {
        // Only elements named "section" offer IRG_Section. No method here renames a node, so the
        // answer stays the same for the object's life, as COM expects.
        if (iid == IRG_Section::InterfaceID && !IsSection()) return nullptr;
        return TComImplements::GetInterface(iid);
    }

private:
    HRESULT GetElement(IRG_XMLNode** element) override { return Node(element, node_); }

    // xmlDoc starts with the same fields as xmlNode, among them type, children, parent and next,
    // which is what lets a document stand in for a node. Fields beyond those differ.
    bool IsDocument() const { return node_ == reinterpret_cast<xmlNodePtr>(document_->Handle()); }
    bool IsSection() const { return node_->type == XML_ELEMENT_NODE && Text(node_->name) == "section"; }

    template <class F>
    static HRESULT Run(F&& body) noexcept {
        // No exception may cross a COM call. EOleSysError keeps its own code, such as E_INVALIDARG
        // for a bad name; anything else, std::bad_alloc included, becomes E_UNEXPECTED.
        try {
            body();
            return S_OK;
        } catch (const EOleSysError& e) {
            return e.ErrorCode();
        } catch (...) {
            return E_UNEXPECTED;
        }
    }
    static HRESULT Answer(BSTR* out, const std::string& text) noexcept {
        if (!out) return E_POINTER;
        *out = nullptr;
        return Run([&] { *out = BstrFromUtf8(text); });
    }
    HRESULT Node(IRG_XMLNode** out, xmlNodePtr node) noexcept {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Must be caught here, because XmlNodeOf takes null to mean the document itself. A walk
        // over siblings therefore ends with S_OK and a null node, not with an error.
        if (!node) return S_OK;
        return Run([&] { *out = XmlNodeOf(document_, node).Detach(); });
    }
    // A new node made by Maker (a loose one the document adopts unless Loose is false).
    template <class F>
    HRESULT Make(IRG_XMLNode** out, F&& maker, bool loose = true) noexcept {
        if (!out) return E_POINTER;
        *out = nullptr;
        return Run([&] {
            xmlNodePtr made = maker();
            if (!made) throw EOleSysError("The node cannot be made", E_OUTOFMEMORY);
            // Adopted before the COM object is made, so the node already has an owner if XmlNodeOf
            // throws.
            if (loose) document_->Adopt(made);
            *out = XmlNodeOf(document_, made).Detach();
        });
    }
    // A node of this document outside the tree.
    xmlNodePtr LooseNodeOf(IRG_XMLNode* child) const {
        TComPtr<IRG_XmlNodeAccess> access;
        if (!child || FAILED(child->QueryInterface(IRG_XmlNodeAccess::InterfaceID, access.PutOutVoid())))
            throw EOleSysError("Not a node of this generator", E_INVALIDARG);
        if (access->Document() != document_.get()) throw EOleSysError("A node of another document", E_INVALIDARG);
        xmlNodePtr c = access->RawNode();
        // Nodes cannot be moved: whatever already has a parent is refused, and so is the document.
        if (c->parent || c == reinterpret_cast<xmlNodePtr>(document_->Handle()))
            throw EOleSysError("The node is in the tree already", E_INVALIDARG);
        // Guards against a cycle among loose nodes: if A holds B and neither is in the tree,
        // appending A to B meets A on the way up from B and fails.
        for (xmlNodePtr up = node_; up; up = up->parent)
            if (up == c) throw EOleSysError("A node cannot hold itself", E_INVALIDARG);
        return c;
    }

    std::shared_ptr<TRG_XmlDocument> document_;
    xmlNodePtr node_;
};

}  // namespace

std::shared_ptr<TRG_XmlDocument> TRG_XmlDocument::LoadFromFile(const std::string& fileName) {
    // LastParseError reads libxml2's last error, so one left by an earlier call has to be cleared
    // first.
    xmlResetLastError();
    xmlDocPtr doc = xmlReadFile(fileName.c_str(), nullptr, kParseOptions);
    if (!doc) throw Exception("Cannot read the template " + fileName + ": " + LastParseError());
    return std::shared_ptr<TRG_XmlDocument>(new TRG_XmlDocument(doc));
}

std::shared_ptr<TRG_XmlDocument> TRG_XmlDocument::LoadFromText(const std::string& text) {
    xmlResetLastError();
    // "text.xml" is no file; it only names the text for the parser.
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "text.xml", nullptr, kParseOptions);
    if (!doc) throw Exception("Cannot read the XML text: " + LastParseError());
    return std::shared_ptr<TRG_XmlDocument>(new TRG_XmlDocument(doc));
}

TRG_XmlDocument::~TRG_XmlDocument() {
    for (xmlNodePtr node : made_)
        if (!node->parent) xmlFreeNode(node);
    // Comes last, since freeing a node consults the document's string dictionary.
    xmlFreeDoc(doc_);
}

void TRG_XmlDocument::SaveToFile(const std::string& fileName) const {
    // Written as UTF-8 whatever encoding the template had, with no indentation added.
    if (xmlSaveFileEnc(fileName.c_str(), doc_, "UTF-8") < 0) throw EInOutError("Cannot write the file " + fileName);
}

std::string TRG_XmlDocument::SaveToText() const {
    xmlChar* buffer = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc_, &buffer, &size, "UTF-8");
    // A failed dump leaves buffer null and gives an empty text, where SaveToFile would throw.
    std::string text(reinterpret_cast<const char*>(buffer), buffer ? static_cast<size_t>(size) : 0);
    xmlFree(buffer);
    return text;
}

// A null node stands for the document itself, as LoadTemplate uses it. Each call makes a new
// object, so two objects may stand for one node; compare their raw nodes, not their pointers.
TComPtr<IRG_XMLNode> XmlNodeOf(const std::shared_ptr<TRG_XmlDocument>& document, _xmlNode* node) {
    if (!node) node = reinterpret_cast<xmlNodePtr>(document->Handle());
    TComPtr<TRG_XmlNode> object = NewComObject<TRG_XmlNode>(document, node);
    return TComPtr<IRG_XMLNode>(static_cast<IRG_XMLNode*>(object.Get()));
}

std::shared_ptr<TRG_XmlDocument> XmlDocumentOf(IUnknown* node) {
    TComPtr<IRG_XmlNodeAccess> access;
    if (!node || FAILED(node->QueryInterface(IRG_XmlNodeAccess::InterfaceID, access.PutOutVoid()))) return nullptr;
    return access->SharedDocument();
}

// The node is borrowed: the caller must keep its own reference, as the one taken here is released
// on return. Null for a null or foreign object.
_xmlNode* XmlHandleOf(IUnknown* node) {
    TComPtr<IRG_XmlNodeAccess> access;
    if (!node || FAILED(node->QueryInterface(IRG_XmlNodeAccess::InterfaceID, access.PutOutVoid()))) return nullptr;
    return access->RawNode();
}

// The list is complete before it is returned and each entry keeps the document alive. The walk
// begins at the document's children, so instructions before and after the root element are found
// too; without a root the list is empty.
std::vector<TComPtr<IRG_XMLNode>> FindProcessingInstructions(const std::shared_ptr<TRG_XmlDocument>& document,
                                                            const std::string& target) {
    std::vector<TComPtr<IRG_XMLNode>> found;
    // Document order: depth first, children before the next sibling.
    xmlNodePtr node = xmlDocGetRootElement(document->Handle()) ? document->Handle()->children : nullptr;
    while (node) {
        if (node->type == XML_PI_NODE && Text(node->name) == target) found.push_back(XmlNodeOf(document, node));
        // Only elements are entered. The child of an entity reference is the entity's declaration,
        // whose parent would not lead back to this place.
        if (node->type == XML_ELEMENT_NODE && node->children) {
            node = node->children;
            continue;
        }
        // Climbs from a last child to the nearest ancestor with a next sibling. With a root
        // holding an element a, itself holding p, and then q: p climbs to a, whose next is q; q
        // climbs to the root and then the document, which ends the walk.
        while (node && !node->next) {
            node = node->parent;
            if (node && node->type == XML_DOCUMENT_NODE) node = nullptr;
        }
        if (node) node = node->next;
    }
    return found;
}

}  // namespace sba
