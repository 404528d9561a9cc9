/*
 * Loads shared libraries through TDynLib and looks up functions in them. Failed loads must leave
 * the object unloaded with an error text, and lookups then give null. The successful case uses the
 * C library already in the process, as its path can be asked for at run time.
 */
#include "DynLib.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "TestSupport.h"

namespace sba {
namespace {

// The absolute path of the C library this program runs with.
std::string LibcPath() {
    Dl_info info{};
    // dladdr reports failure with 0. The empty path then stops the calling test at its first
    // assertion.
    if (dladdr(reinterpret_cast<void*>(&std::printf), &info) == 0 || !info.dli_fname) return "";
    return info.dli_fname;
}

TEST(TDynLib, RefusesRelativePaths) {
    TDynLib lib;
    // The dynamic loader would find a bare libc.so.6 on its search path, so the refusal must rest
    // on the form of the path.
    for (const char* path : {"", "libc.so.6", "./libc.so.6", "sub/libx.so"}) {
        EXPECT_FALSE(lib.Load(path)) << path;
        EXPECT_FALSE(lib.Loaded());
        EXPECT_FALSE(lib.Error().empty());
    }
}

TEST(TDynLib, MissingOrBrokenLibraryFails) {
    test::TempDir dir;
    TDynLib lib;
    EXPECT_FALSE(lib.Load(dir.file("libnone.so")));
    EXPECT_FALSE(lib.Error().empty());
    EXPECT_FALSE(lib.Load(dir.write("libbroken.so", "not a library")));
    EXPECT_FALSE(lib.Loaded());
    EXPECT_EQ(lib.Symbol("anything"), nullptr);
}

TEST(TDynLib, LoadsByAbsolutePathAndFindsSymbols) {
    const std::string path = LibcPath();
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(path[0], '/');
    TDynLib lib;
    ASSERT_TRUE(lib.Load(path)) << lib.Error();
    EXPECT_EQ(lib.Path(), path);
    auto len = lib.Proc<size_t (*)(const char*)>("strlen");
    ASSERT_NE(len, nullptr);
    EXPECT_EQ(len("abc"), 3u);
    EXPECT_EQ(lib.Symbol("no_such_symbol_here"), nullptr);

    // Moving hands over the loaded library; the source must report itself as unloaded.
    TDynLib moved(std::move(lib));
    EXPECT_FALSE(lib.Loaded());
    EXPECT_TRUE(moved.Loaded());
    moved.Unload();
    EXPECT_FALSE(moved.Loaded());
    EXPECT_EQ(moved.Symbol("strlen"), nullptr);
}

}  // namespace
}  // namespace sba
