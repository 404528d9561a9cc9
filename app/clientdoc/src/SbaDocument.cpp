/*
 * Gives documents their default copying, saving and notes handling; Assign lets the source's
 * AssignTo do the work, so a derived class copies by overriding that.
 */
#include "SbaDocument.h"

namespace sba {

void TSba_Document::Assign(const TPersistent& source) {
    if (const auto* document = dynamic_cast<const TSba_Document*>(&source)) document->AssignTo(*this);
    else TPersistent::Assign(source);
}

void TSba_Document::AssignTo(TPersistent&) const {}

void TSba_Document::SaveToIni(TCustomIniFile&, bool) {}

void TSba_Document::SetNotes(const TStringList& lines) {
    if (!notes_) notes_ = std::make_unique<TStringList>();
    // Notes() can hand out this same list, and Clear would empty it before it is copied.
    if (notes_.get() == &lines) return;
    notes_->Clear();
    notes_->AddStrings(lines);
}

}  // namespace sba
