/*
 * Picks the character set from the language RegionalSettings reports at each call.
 */
#include "SystemFonts.h"

#include "RegionalSettings.h"

namespace sba {

uint8_t DefaultGuiFontCharset() {
    return RegionalSettings().LanguageId() == JapaneseLanguageId ? ShiftJisCharset : AnsiCharset;
}

}  // namespace sba
