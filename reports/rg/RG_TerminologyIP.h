#pragma once
// "Terminology": a glossary from "Terminology.asc" in the data directory ("Terminology_kv.asc"
// in result mode 2): per section of the file, in file order, a sub-section titled by its "Title"
// key (found in any case) with a table (TabStyle "5") of "Term" | "Definition" and one row per
// key other than exactly "Title". A missing file answers E_UNEXPECTED with nothing written.
#include "RG_IPBase.h"

namespace sba {

SBA_RG_CLASS_INTERFACE(IRG_TerminologyIP, "{D3862A07-91C4-45BE-B063-472B1E58D9CA}")

class TRG_TerminologyIP : public TRG_IPBase {
public:
    const char* RegisteredName() const override { return "Terminology"; }

protected:
    HRESULT Run() override;
};

}  // namespace sba
