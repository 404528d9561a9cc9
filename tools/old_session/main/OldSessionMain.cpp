// old_session <folder> version=<0..6> kind=<0|1|2> [server=<host>] [summary=1] [seed=<n>]
#include <iostream>
#include <string_view>

#include "OldSession.h"

namespace {

constexpr char kUsage[] = "usage: old_session <folder> version=<0..6> kind=<0|1|2> [server=<host>] [summary=1] [seed=<n>]\n";

}  // namespace

int main(int argc, char** argv) {
    // Help goes to standard output with exit code 0; a missing folder sends the same text to
    // standard error with 2.
    if (argc >= 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (argc < 2) {
        std::cerr << kUsage;
        return 2;
    }
    sba::oldsession::TOldSessionSpec spec;
    spec.folder = argv[1];
    try {
        // Argument 1 is the folder, so the settings start at 2. The first bad one ends the run
        // with 2, before WriteOldSession is called.
        for (int i = 2; i < argc; ++i) sba::oldsession::ApplyOldSessionArg(spec, argv[i]);
    } catch (const std::exception& e) {
        std::cerr << "old_session: " << e.what() << "\n";
        return 2;
    }
    try {
        const auto manifest = sba::oldsession::WriteOldSession(spec);
        // On success the manifest's path is the sole output; a failed write gives 1, distinct from
        // the 2 of bad arguments.
        std::cout << sba::oldsession::ManifestPathOf(spec.folder) << "\n";
    } catch (const std::exception& e) {
        std::cerr << "old_session: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
