/*
 * Loads a separate shared library and checks that error texts, strings and arrays made inside it
 * can be read and freed by the calling program.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "DynLib.h"
#include "SafeCall.h"
#include "WideString.h"

using namespace sba;

namespace {

using FailFn = HRESULT (*)(BSTR*);
using MakeFn = HRESULT (*)(BSTR*, SAFEARRAY**);

std::string ModulePath() {
    const char* bin = std::getenv("SBA_BINARY_DIR");
    // Without the environment variable, the path is taken relative to the current directory.
    return std::string(bin ? bin : ".") + "/bin/libsba_com_testmodule.so";
}

}  // namespace

TEST(Module, ErrorTextAndAllocationsCrossTheLibraryBoundary) {
    // Has to outlive every use of fail and make, whose code lies in the loaded library.
    TDynLib lib;
    ASSERT_TRUE(lib.Load(ModulePath())) << lib.Error();
    auto fail = lib.Proc<FailFn>("SbaTestModuleFail");
    auto make = lib.Proc<MakeFn>("SbaTestModuleMake");
    ASSERT_TRUE(fail && make);

    BSTR text = nullptr;
    EXPECT_EQ(fail(&text), E_UNEXPECTED);
    EXPECT_EQ(text, nullptr);
    TErrorInfoTexts info = TakeErrorInfoTexts();
    EXPECT_TRUE(info.present);
    EXPECT_EQ(info.description, "Raised inside the module");
    EXPECT_EQ(info.source, "TestModule.Thing");

    SAFEARRAY* array = nullptr;
    ASSERT_EQ(make(&text, &array), S_OK);
    EXPECT_EQ(BstrToUtf8(text), "made in the module");
    SysFreeString(text);  // freed here, allocated there
    int32_t i = 1;
    BSTR cell = nullptr;
    ASSERT_EQ(SafeArrayGetElement(array, &i, &cell), S_OK);
    EXPECT_EQ(BstrToUtf8(cell), "second");
    // Reading an element gives a copy of the string, so it is freed apart from the array.
    SysFreeString(cell);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}
