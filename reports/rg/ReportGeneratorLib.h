#pragma once
// The outside report generator's type library as this system sees it: the generator's facade and
// preferences, the instruction processors it calls back, the chart context a report designer
// hands to a chart processor, and the document access of a template being filled (nodes, and the
// `section` interface of elements named "section"). Our own generator (readers/report_generator)
// implements the facade and the document; the processors (this folder) implement the processors.
// Texts are BSTRs; every method answers an HRESULT and raises nothing.
#include "Dispatch.h"
#include "Unknown.h"

namespace sba {

// Node kinds of IRG_XMLNode::GetNodeType (the DOM's numbering).
enum : int32_t {
    RG_ELEMENT_NODE = 1,
    RG_TEXT_NODE = 3,
    RG_PROCESSING_INSTRUCTION_NODE = 7,
    RG_COMMENT_NODE = 8,
    RG_DOCUMENT_NODE = 9,
};

// One node of a document. Out nodes are counted references, null where there is none. A node
// made by CreateElement or CreateProcessingInstruction belongs to the document of the node it
// was asked of and stays outside the tree until appended.
struct IRG_XMLNode : IUnknown {
    static constexpr IID InterfaceID = MakeGUID("{3E1B6C52-8A47-4F0D-B2E9-71C4D05A9F13}");
    using InterfaceBase = IUnknown;
    virtual HRESULT GetNodeType(int32_t* kind) = 0;
    // The element's tag or the processing instruction's target.
    virtual HRESULT GetNodeName(BSTR* name) = 0;
    // A processing instruction's data, a text's or comment's text; empty for elements.
    virtual HRESULT GetNodeValue(BSTR* value) = 0;
    virtual HRESULT GetParentNode(IRG_XMLNode** parent) = 0;
    virtual HRESULT GetOwnerDocument(IRG_XMLNode** document) = 0;
    virtual HRESULT GetFirstChild(IRG_XMLNode** child) = 0;
    virtual HRESULT GetNextSibling(IRG_XMLNode** sibling) = 0;
    virtual HRESULT CreateProcessingInstruction(BSTR target, BSTR data, IRG_XMLNode** node) = 0;
    virtual HRESULT CreateElement(BSTR name, IRG_XMLNode** node) = 0;
    // Child must be a node of the same document that is outside the tree (E_INVALIDARG otherwise).
    virtual HRESULT AppendChild(IRG_XMLNode* child) = 0;
    // Before Reference (a child of this node); a null Reference appends.
    virtual HRESULT InsertBefore(IRG_XMLNode* child, IRG_XMLNode* reference) = 0;
    // The first child element of that tag (exact), or null.
    virtual HRESULT FindChildElement(BSTR name, IRG_XMLNode** element) = 0;
    // An absent attribute reads as empty.
    virtual HRESULT GetAttribute(BSTR name, BSTR* value) = 0;
    virtual HRESULT SetAttribute(BSTR name, BSTR value) = 0;
    // The whole text content; setting it replaces every child by one text.
    virtual HRESULT GetText(BSTR* text) = 0;
    virtual HRESULT SetText(BSTR text) = 0;
    // A deep copy of Element (a node of any document) appended as this node's last child.
    virtual HRESULT AppendCopyOf(IRG_XMLNode* element, IRG_XMLNode** copy) = 0;

protected:
    ~IRG_XMLNode() = default;
};

// Answered only by elements named "section".
struct IRG_Section : IUnknown {
    static constexpr IID InterfaceID = MakeGUID("{9A7D2E04-51C3-4B8F-8E6A-3F0B9C12D745}");
    using InterfaceBase = IUnknown;
    // The section's element.
    virtual HRESULT GetElement(IRG_XMLNode** element) = 0;

protected:
    ~IRG_Section() = default;
};

// What a report designer hands to a chart processor placing its instruction.
struct IRG_ChartContext : IUnknown {
    static constexpr IID InterfaceID = MakeGUID("{C64F1A83-0E2D-4D77-9B15-A8E3705F2C61}");
    using InterfaceBase = IUnknown;
    // The report-object number (0: build the chart from its template).
    virtual HRESULT GetPData(int32_t* value) = 0;
    virtual HRESULT GetTemplate(BSTR* name) = 0;

protected:
    ~IRG_ChartContext() = default;
};

// A processor of one instruction name. Plain HRESULTs: S_OK, S_FALSE (nothing to report),
// E_UNEXPECTED (a node, context or instruction it cannot use, or a failure while writing).
struct IRG_InstructionProcessor : IUnknown {
    static constexpr IID InterfaceID = MakeGUID("{5C3E0A71-9D2B-4E8F-A6C4-1B7D3F5E9A20}");
    using InterfaceBase = IUnknown;
    virtual HRESULT Execute(IUnknown* node) = 0;
    virtual HRESULT CreateInstruction(IUnknown* node, IUnknown* context) = 0;

protected:
    ~IRG_InstructionProcessor() = default;
};

#define SBA_IRG_ANALYSISPREFERENCES_METHODS(M)                                                  \
    M(0x1, PropertyGet, Get_ImagesFolder, ImagesFolder, "", (RetVal, BSTR*, Value))               \
    M(0x1, PropertyPut, Set_ImagesFolder, ImagesFolder, "", (In, BSTR, Value))
SBA_DISP_INTERFACE(IRG_AnalysisPreferences, "{E02B7C95-6D18-4A3E-B4F7-0C9A81D3E526}",
                   "Report generator preferences", SBA_IRG_ANALYSISPREFERENCES_METHODS)

// The generator. The system calls GetPreferences (4th) and RegisterInstructionProcessor (7th);
// the others are the generator's own: filling a template file, its answers, the image folder,
// the registered names, and the designer's side (a template loaded, an instruction placed into
// one of its elements, the template saved). Documents are handed out as IRG_XMLNode.
#define SBA_IRG_FACADE_METHODS(M)                                                                     \
    M(0x1, Method, FillTemplate, FillTemplate, "", (In, BSTR, TemplateFile), (In, BSTR, OutputFile))   \
    M(0x2, PropertyGet, Get_AnswerCount, AnswerCount, "", (RetVal, int32_t*, Value))                   \
    M(0x3, Method, GetAnswer, GetAnswer, "", (In, int32_t, Index), (RetVal, BSTR*, Text))                \
    M(0x4, Method, GetPreferences, GetPreferences, "", (RetVal, IRG_AnalysisPreferences**, Value))     \
    M(0x5, Method, SetImagesFolder, SetImagesFolder, "", (In, BSTR, Folder))                            \
    M(0x6, Method, GetRegisteredNames, GetRegisteredNames, "", (RetVal, BSTR*, Names))                  \
    M(0x7, Method, RegisterInstructionProcessor, RegisterInstructionProcessor, "", (In, BSTR, Name),   \
      (In, IRG_InstructionProcessor*, Processor))                                                        \
    M(0x8, Method, PlaceInstruction, PlaceInstruction, "", (In, BSTR, Name), (In, IUnknown*, Element),  \
      (In, BSTR, Template), (In, int32_t, PData))                                                        \
    M(0x9, Method, LoadTemplate, LoadTemplate, "", (In, BSTR, TemplateFile), (RetVal, IUnknown**, Document)) \
    M(0xa, Method, SaveTemplate, SaveTemplate, "", (In, IUnknown*, Document), (In, BSTR, FileName))
SBA_DISP_INTERFACE(IRG_Facade, "{B8798DE8-35F1-472A-9999-8D0899405CA7}", "Report generator facade",
                   SBA_IRG_FACADE_METHODS)

// "ReportGeneratorLib.RG_Facade".
constexpr CLSID CLASS_RG_Facade = MakeGUID("{0D4B6F2A-3C8E-4A1D-9F57-E2B6C8A4D130}");
constexpr GUID LIBID_ReportGeneratorLib = MakeGUID("{6F3A9D21-7B4C-4E05-A1D8-52C7E90B3F64}");

}  // namespace sba
