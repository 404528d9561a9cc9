#pragma once
// A session processor run on a section holding only its instruction: its answer and the document.
#include <string>

#include "RG_InstProcessors.h"
#include "RG_XmlDocument.h"

namespace sba::test {

inline HRESULT RunSessionProcessor(const std::string& name, std::string& out) {
    const auto doc = TRG_XmlDocument::LoadFromText("<section><?sb \"InstId=" + name + "\"?></section>");
    const HRESULT hr = CreateInstProcessor(name)->Execute(FindProcessingInstructions(doc, "sb").at(0).Get());
    out = doc->SaveToText();
    return hr;
}

}  // namespace sba::test
