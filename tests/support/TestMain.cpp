// The main function of every test program. A program holds the tests of all files of one test folder;
// "--sba_test_file=<name>_test.cpp" runs only the tests defined in that file, so that CTest keeps one
// test (one process) per file. An explicit --gtest_filter takes precedence.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kFileFlag = "--sba_test_file=";

bool EndsWithFile(std::string_view path, std::string_view name) {
    if (path == name) return true;
    return path.size() > name.size() && path.substr(path.size() - name.size()) == name &&
           (path[path.size() - name.size() - 1] == '/' || path[path.size() - name.size() - 1] == '\\');
}

// The filter naming every test defined in the file; empty when the file defines none.
std::string FilterOfFile(std::string_view name) {
    std::string filter;
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const testing::TestInfo& info = *suite.GetTestInfo(t);
            if (!EndsWithFile(info.file(), name)) continue;
            if (!filter.empty()) filter += ':';
            filter += std::string(info.test_suite_name()) + "." + info.name();
        }
    }
    return filter;
}

}  // namespace

int main(int argc, char** argv) {
    std::string file;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.substr(0, kFileFlag.size()) == kFileFlag) {
            file = arg.substr(kFileFlag.size());
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    testing::InitGoogleTest(&argc, argv);
    if (!file.empty() && GTEST_FLAG_GET(filter) == "*") {
        std::string filter = FilterOfFile(file);
        if (filter.empty()) {
            std::fprintf(stderr, "%s: no test is defined in %s\n", argv[0], file.c_str());
            return 1;
        }
        GTEST_FLAG_SET(filter, filter);
    }
    return RUN_ALL_TESTS();
}
