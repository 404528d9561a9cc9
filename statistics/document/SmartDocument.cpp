/*
 * Constructing a document builds its whole handler chain, engine included.
 */
#include "SmartDocument.h"

namespace sba {

TSmartDoc::TSmartDoc() : Handler(std::make_unique<TApplicationRequestHandler>(this)) {}

}  // namespace sba
