#pragma once
// A template document of the report generator, parsed and written by libxml2, and its nodes as
// IRG_XMLNode objects. Every node object keeps its document alive. Nodes made but never put into
// the tree are freed with the document. Parsing never fetches from the network and expands no
// entities.
#include <memory>
#include <string>
#include <vector>

#include "ComPtr.h"
#include "ReportGeneratorLib.h"

struct _xmlDoc;
struct _xmlNode;

namespace sba {

class TRG_XmlDocument {
public:
    // Raises Exception naming the file (or "XML text") and libxml2's reason when it does not parse.
    static std::shared_ptr<TRG_XmlDocument> LoadFromFile(const std::string& fileName);
    static std::shared_ptr<TRG_XmlDocument> LoadFromText(const std::string& text);
    ~TRG_XmlDocument();
    TRG_XmlDocument(const TRG_XmlDocument&) = delete;
    TRG_XmlDocument& operator=(const TRG_XmlDocument&) = delete;

    // UTF-8 with an XML declaration; EInOutError naming the file when it cannot be written.
    void SaveToFile(const std::string& fileName) const;
    std::string SaveToText() const;

    _xmlDoc* Handle() const { return doc_; }
    // Remembers a node made for this document, freed with it unless it is in the tree then.
    void Adopt(_xmlNode* node) { made_.push_back(node); }

private:
    explicit TRG_XmlDocument(_xmlDoc* doc) : doc_(doc) {}
    _xmlDoc* doc_;
    std::vector<_xmlNode*> made_;
};

// The node object of Node in Document (the document itself when Node is null).
TComPtr<IRG_XMLNode> XmlNodeOf(const std::shared_ptr<TRG_XmlDocument>& document, _xmlNode* node = nullptr);

// The document of a node object of this library, or null for anything else.
std::shared_ptr<TRG_XmlDocument> XmlDocumentOf(IUnknown* node);

// The libxml2 node behind a node object of this library, or null for anything else.
_xmlNode* XmlHandleOf(IUnknown* node);

// The processing instructions with this target, in document order.
std::vector<TComPtr<IRG_XMLNode>> FindProcessingInstructions(const std::shared_ptr<TRG_XmlDocument>& document,
                                                            const std::string& target);

}  // namespace sba
