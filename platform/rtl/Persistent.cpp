/*
 * Gives the base Assign, which refuses every source with EConvertError.
 */
#include "Persistent.h"

namespace sba {

void TPersistent::Assign(const TPersistent&) { throw EConvertError("Cannot assign the object"); }

}  // namespace sba
