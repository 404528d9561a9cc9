// A separately loaded library: its failures and the texts and arrays it makes reach the caller.
#include "OleAuto.h"
#include "SafeCall.h"
#include "WideString.h"

using namespace sba;

namespace {
constexpr IID kModuleIID = MakeGUID("{A4C1D0E2-6B3F-4F7A-8C21-0D9E8F7A6B5C}");
}

// The text is made before the throw, so the caller must find it emptied: SafeCall frees it and
// leaves the message as error info.
extern "C" __attribute__((visibility("default"))) HRESULT SbaTestModuleFail(BSTR* text) {
    return SafeCall("TestModule.Thing", kModuleIID, [&] {
        *text = BstrFromUtf8("never seen");
        throw Exception("Raised inside the module");
    }, text);
}

extern "C" __attribute__((visibility("default"))) HRESULT SbaTestModuleMake(BSTR* text, SAFEARRAY** array) {
    return SafeCall("TestModule.Thing", kModuleIID, [&] {
        *text = BstrFromUtf8("made in the module");
        *array = SafeArrayCreateVector(VT_BSTR, 0, 2);
        for (int32_t i = 0; i < 2; ++i) {
            WideString cell(i ? "second" : "first");
            BSTR b = cell.Get();
            // The array stores its own copy of the text, so cell still owns b and frees it at the
            // end of each pass.
            OleCheck(SafeArrayPutElement(*array, &i, &b));
        }
    }, text);
}
