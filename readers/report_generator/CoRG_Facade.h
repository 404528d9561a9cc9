#pragma once
// Our report generator: the class "ReportGeneratorLib.RG_Facade". It keeps the instruction
// processors by name in registration order (a name registered again keeps its place and takes
// the new processor) and the image folder of its preferences. FillTemplate parses a template
// file and, in document order, hands each processing instruction with target "sb" to the
// processor its "InstId" item names; each answer is recorded ("<InstId>: 0x<HRESULT>", or
// "<InstId>: not registered"), and the filled document is written with its instructions in place.
#include <string>
#include <utility>
#include <vector>

#include "AutoObject.h"
#include "ClassFactory.h"
#include "ComPtr.h"
#include "ReportGeneratorLib.h"

namespace sba {

class TRG_AnalysisPreferences : public TAutoImplements<IRG_AnalysisPreferences> {
public:
    HRESULT Get_ImagesFolder(BSTR* Value) override;
    HRESULT Set_ImagesFolder(BSTR Value) override;
    std::string ImagesFolder;
};

class CoRG_Facade : public TAutoImplements<IRG_Facade> {
public:
    void Initialize() override;

    HRESULT FillTemplate(BSTR TemplateFile, BSTR OutputFile) override;
    HRESULT Get_AnswerCount(int32_t* Value) override;
    HRESULT GetAnswer(int32_t Index, BSTR* Text) override;
    HRESULT GetPreferences(IRG_AnalysisPreferences** Value) override;
    HRESULT SetImagesFolder(BSTR Folder) override;
    HRESULT GetRegisteredNames(BSTR* Names) override;
    HRESULT RegisterInstructionProcessor(BSTR Name, IRG_InstructionProcessor* Processor) override;
    HRESULT PlaceInstruction(BSTR Name, IUnknown* Element, BSTR Template, int32_t PData) override;
    HRESULT LoadTemplate(BSTR TemplateFile, IUnknown** Document) override;
    HRESULT SaveTemplate(IUnknown* Document, BSTR FileName) override;

private:
    IRG_InstructionProcessor* Find(const std::string& name) const;

    std::vector<std::pair<std::string, TComPtr<IRG_InstructionProcessor>>> processors_;
    TComPtr<TRG_AnalysisPreferences> preferences_;
    std::vector<std::string> answers_;
};

// The class's entry in its type library.
const TClassInfo& ClassInfo_RG_Facade();
const TTypeLibInfo& ReportGeneratorTypeLib();

}  // namespace sba
