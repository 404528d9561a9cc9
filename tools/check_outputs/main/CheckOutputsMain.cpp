// check_outputs FILE... [--root FOLDER]: checks each file as its reader would (pages with their links
// followed, images decoded); prints each fault and ends with 1 when there was one.
#include <cstdio>
#include <string>
#include <vector>

#include "OutputCheck.h"

int main(int argc, char** argv) {
    std::vector<std::string> files;
    std::string root;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--root" && i + 1 < argc) {
            root = argv[++i];
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: check_outputs FILE... [--root FOLDER]\n");
        return 2;
    }
    bool faults = false;
    for (const std::string& file : files) {
        const sba::TOutputCheck check = sba::CheckOutputs(file, root);
        for (const std::string& error : check.Errors) std::fprintf(stderr, "%s\n", error.c_str());
        std::printf("%s: %zu files checked, %zu faults\n", file.c_str(), check.Checked.size(), check.Errors.size());
        faults = faults || !check.Ok();
    }
    return faults ? 1 : 0;
}
