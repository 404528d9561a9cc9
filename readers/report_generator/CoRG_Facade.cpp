/*
 * Runs XML report templates through processors registered by name, and also loads, edits and saves
 * templates for a designer. The facade's methods do their work in a lambda under Guard and signal
 * errors by throwing inside it. RegisterInstructionProcessor fills processors_, which FillTemplate
 * and PlaceInstruction search through Find. FillTemplate leaves one line per instruction in
 * answers_ for Get_AnswerCount and GetAnswer to read. Initialize must run before GetPreferences
 * and SetImagesFolder, which both use the object it creates.
 */
#include "CoRG_Facade.h"

#include <cstdio>

#include "ComObject.h"
#include "RG_XmlDocument.h"
#include "SafeCall.h"
#include "StringList.h"
#include "SysUtils.h"
#include "WideString.h"

namespace sba {

namespace {

constexpr char kTarget[] = "sb";

// The cast to unsigned prints failure codes, which are negative, as eight hex digits: E_INVALIDARG
// becomes "0x80070057". That is ten characters and a NUL, so 16 bytes suffice.
std::string HResultText(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

// The context a designer hands to a chart processor.
class TRG_ChartContext : public TComImplements<TComObject, IRG_ChartContext> {
public:
    // The context holds its own copy of the template name, so a processor that keeps a reference
    // after CreateInstruction can still read it.
    TRG_ChartContext(std::string tmpl, int32_t pdata) : template_(std::move(tmpl)), pdata_(pdata) {}
    HRESULT GetPData(int32_t* value) override {
        if (!value) return E_POINTER;
        *value = pdata_;
        return S_OK;
    }
    HRESULT GetTemplate(BSTR* name) override {
        if (!name) return E_POINTER;
        *name = BstrFromUtf8(template_);
        return S_OK;
    }

private:
    std::string template_;
    int32_t pdata_;
};

}  // namespace

HRESULT TRG_AnalysisPreferences::Get_ImagesFolder(BSTR* Value) {
    return Guard(IRG_AnalysisPreferences::InterfaceID, [&] { *Value = BstrFromUtf8(ImagesFolder); }, Value);
}

HRESULT TRG_AnalysisPreferences::Set_ImagesFolder(BSTR Value) {
    return Guard(IRG_AnalysisPreferences::InterfaceID, [&] { ImagesFolder = BstrToUtf8(Value); });
}

void CoRG_Facade::Initialize() { preferences_ = NewComObject<TRG_AnalysisPreferences>(); }

// The match is exact and case-sensitive. The pointer is borrowed from processors_, so callers wrap
// it in a TComPtr before calling into the processor; null means the name is unknown.
IRG_InstructionProcessor* CoRG_Facade::Find(const std::string& name) const {
    for (const auto& [n, p] : processors_)
        if (n == name) return p.Get();
    return nullptr;
}

HRESULT CoRG_Facade::FillTemplate(BSTR TemplateFile, BSTR OutputFile) {
    return Guard(IRG_Facade::InterfaceID, [&] {
        const std::string output = BstrToUtf8(OutputFile);
        if (output.empty()) throw EOleSysError("No output file", E_INVALIDARG);
        const std::shared_ptr<TRG_XmlDocument> document = TRG_XmlDocument::LoadFromFile(BstrToUtf8(TemplateFile));
        // Cleared only once the template has loaded: a run refused for an empty output name or an
        // unreadable template leaves the previous answers readable.
        answers_.clear();
        // Found before any runs: the processors add nodes, never instructions.
        for (const TComPtr<IRG_XMLNode>& node : FindProcessingInstructions(document, kTarget)) {
            WideString data;
            OleCheck(node->GetNodeValue(data.PutOut()));
            TStringList items;
            items.SetCommaText(data.ToUtf8());
            // The instruction's data is a comma text of name=value items: "InstId=Chart,Size=3"
            // gives "Chart". Without that item the name is empty, which no registration allows, so
            // the answer becomes ": not registered".
            const std::string name = items.Values("InstId");
            IRG_InstructionProcessor* processor = Find(name);
            if (!processor) {
                answers_.push_back(name + ": not registered");
                continue;
            }
            const TComPtr<IRG_InstructionProcessor> keep(processor);
            // A failing HRESULT is recorded and the loop goes on, so one processor's failure
            // neither stops the others nor prevents the save.
            answers_.push_back(name + ": " + HResultText(keep->Execute(node.Get())));
        }
        document->SaveToFile(output);
    });
}

HRESULT CoRG_Facade::Get_AnswerCount(int32_t* Value) {
    return Guard(IRG_Facade::InterfaceID, [&] {
        if (!Value) throw EOleSysError("No out value", E_POINTER);
        *Value = static_cast<int32_t>(answers_.size());
    });
}

HRESULT CoRG_Facade::GetAnswer(int32_t Index, BSTR* Text) {
    return Guard(IRG_Facade::InterfaceID, [&] {
        if (!Text) throw EOleSysError("No out value", E_POINTER);
        // Indexes start at 0: with three answers 0 to 2 are accepted, while -1 and 3 throw. Before
        // the first run each index is refused.
        if (Index < 0 || Index >= static_cast<int32_t>(answers_.size()))
            throw EOleSysError("Index out of bounds", E_INVALIDARG);
        *Text = BstrFromUtf8(answers_[static_cast<size_t>(Index)]);
    }, Text);
}

HRESULT CoRG_Facade::GetPreferences(IRG_AnalysisPreferences** Value) {
    return Guard(IRG_Facade::InterfaceID, [&] {
        if (!Value) throw EOleSysError("No out value", E_POINTER);
        *Value = preferences_.Get();
        (*Value)->AddRef();
    }, Value);
}

// Changes the same object that GetPreferences hands out, so a client already holding it reads the
// new folder at its next Get_ImagesFolder.
HRESULT CoRG_Facade::SetImagesFolder(BSTR Folder) {
    return Guard(IRG_Facade::InterfaceID, [&] { preferences_->ImagesFolder = BstrToUtf8(Folder); });
}

HRESULT CoRG_Facade::GetRegisteredNames(BSTR* Names) {
    return Guard(IRG_Facade::InterfaceID, [&] {
        if (!Names) throw EOleSysError("No out value", E_POINTER);
        TStringList list;
        for (const auto& entry : processors_) list.Add(entry.first);
        *Names = BstrFromUtf8(list.CommaText());
    }, Names);
}

HRESULT CoRG_Facade::RegisterInstructionProcessor(BSTR Name, IRG_InstructionProcessor* Processor) {
    return Guard(IRG_Facade::InterfaceID, [&] {
        const std::string name = BstrToUtf8(Name);
        if (name.empty()) throw EOleSysError("No processor name", E_INVALIDARG);
        if (!Processor) throw EOleSysError("No processor for " + name, E_POINTER);
        for (auto& entry : processors_)
            if (entry.first == name) {
                // Swapping the pointer in place keeps names unique, so Find never has to choose
                // between two entries. The return leaves only the lambda.
                entry.second = TComPtr<IRG_InstructionProcessor>(Processor);
                return;
            }
        processors_.emplace_back(name, TComPtr<IRG_InstructionProcessor>(Processor));
    });
}

HRESULT CoRG_Facade::PlaceInstruction(BSTR Name, IUnknown* Element, BSTR Template, int32_t PData) {
    return Guard(IRG_Facade::InterfaceID, [&] {
        const std::string name = BstrToUtf8(Name);
        IRG_InstructionProcessor* processor = Find(name);
        // An unknown name is an error here, whereas FillTemplate records it and carries on.
        if (!processor) throw EOleSysError("No processor is registered as " + name, E_INVALIDARG);
        const TComPtr<IRG_InstructionProcessor> keep(processor);
        TComPtr<TRG_ChartContext> context = NewComObject<TRG_ChartContext>(BstrToUtf8(Template), PData);
        OleCheck(keep->CreateInstruction(Element, static_cast<IRG_ChartContext*>(context.Get())));
    });
}

HRESULT CoRG_Facade::LoadTemplate(BSTR TemplateFile, IUnknown** Document) {
    return Guard(IRG_Facade::InterfaceID, [&] {
        if (!Document) throw EOleSysError("No out value", E_POINTER);
        // The facade keeps no reference to the document. The returned node shares ownership of it,
        // so the document lives until the caller has released its last node.
        const auto document = TRG_XmlDocument::LoadFromFile(BstrToUtf8(TemplateFile));
        *Document = XmlNodeOf(document).Detach();
    }, Document);
}

HRESULT CoRG_Facade::SaveTemplate(IUnknown* Document, BSTR FileName) {
    return Guard(IRG_Facade::InterfaceID, [&] {
        // Any node of the document will do, not just the one LoadTemplate returned, and the whole
        // document is written. A null or foreign object gives E_INVALIDARG.
        const std::shared_ptr<TRG_XmlDocument> document = XmlDocumentOf(Document);
        if (!document) throw EOleSysError("Not a document of this generator", E_INVALIDARG);
        document->SaveToFile(BstrToUtf8(FileName));
    });
}

const TClassInfo& ClassInfo_RG_Facade() {
    // Built at the first call and kept for the life of the process, so the reference stays valid.
    // The typed null pointer only tells DispInfoOf which interface is meant.
    static const TClassInfo info{"RG_Facade", CLASS_RG_Facade, "ReportGeneratorLib.RG_Facade", "RG_Facade Object",
                                 &DispInfoOf(static_cast<const IRG_Facade*>(nullptr))};
    return info;
}

const TTypeLibInfo& ReportGeneratorTypeLib() {
    static const TTypeLibInfo lib{"ReportGeneratorLib",
                                  LIBID_ReportGeneratorLib,
                                  1,
                                  0,
                                  0,
                                  "ReportGeneratorLib Library",
                                  {&DispInfoOf(static_cast<const IRG_Facade*>(nullptr)),
                                   &DispInfoOf(static_cast<const IRG_AnalysisPreferences*>(nullptr))},
                                  {&ClassInfo_RG_Facade()}};
    return lib;
}

}  // namespace sba
