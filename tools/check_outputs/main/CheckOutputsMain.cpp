// check_outputs [--root FOLDER] [--size WxH] FILE...: checks each file as its reader would (pages
// with their links followed, images decoded, spreadsheets read back); --size makes the next file
// an image of that size ("Wx*": that width, any height). Prints each fault and ends with 1 when there was one, 2 for bad usage.
#include <cstdio>
#include <string>
#include <vector>

#include "OutputCheck.h"

namespace {

struct TFileToCheck {
    std::string file;
    int width = -1, height = -1;  // -1: any size (a height of -1 alone: any height)
};

bool ParseNumber(const std::string& text, int& value) {
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    value = std::stoi(text);
    return true;
}

// "WxH", or "Wx*" for any height.
bool ParseSize(const std::string& text, int& width, int& height) {
    const size_t x = text.find('x');
    if (x == std::string::npos || !ParseNumber(text.substr(0, x), width)) return false;
    const std::string h = text.substr(x + 1);
    height = -1;
    return h == "*" || ParseNumber(h, height);
}

}  // namespace

int main(int argc, char** argv) {
    constexpr char kUsage[] = "usage: check_outputs [--root FOLDER] [--size WxH|Wx*] FILE...\n";
    if (argc >= 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::vector<TFileToCheck> files;
    std::string root;
    int width = -1, height = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--root" && i + 1 < argc) {
            root = argv[++i];
        } else if (arg == "--size" && i + 1 < argc) {
            if (!ParseSize(argv[++i], width, height)) {
                std::fprintf(stderr, "check_outputs: --size takes <width>x<height>\n");
                return 2;
            }
        } else {
            files.push_back({arg, width, height});
            width = height = -1;
        }
    }
    if (files.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    bool faults = false;
    for (const TFileToCheck& f : files) {
        sba::TOutputCheck check = sba::CheckOutputs(f.file, root);
        int w = 0, h = 0;
        if (f.width >= 0 && check.Ok()) {
            if (!sba::DecodeImageFile(f.file, w, h))
                check.Errors.push_back(f.file + ": no decodable image");
            else if (w != f.width || (f.height >= 0 && h != f.height))
                check.Errors.push_back(f.file + ": " + std::to_string(w) + "x" + std::to_string(h) + ", not " +
                                       std::to_string(f.width) + "x" +
                                       (f.height >= 0 ? std::to_string(f.height) : std::string("*")));
        }
        for (const std::string& error : check.Errors) std::fprintf(stderr, "%s\n", error.c_str());
        std::printf("%s: %zu files checked, %zu faults\n", f.file.c_str(), check.Checked.size(), check.Errors.size());
        faults = faults || !check.Ok();
    }
    return faults ? 1 : 0;
}
