// gen_run: writes a sample load-test run folder and its manifest, or a token file of a given size.
#include <cstdio>
#include <string>
#include <vector>

#include "GenKnobs.h"
#include "GenRun.h"
#include "GenTokenFile.h"
#include "SysUtils.h"

namespace {

// Goes to standard output both for --help and for wrong arguments; main picks the exit code.
void Usage() {
    std::puts(
        "usage: gen_run <run folder> [knob=value ...]\n"
        "       gen_run --tokens <file> <token count> [seed]\n"
        "Writes a load-test run into the folder and its manifest beside it as\n"
        "<run folder>.manifest.ini; the same knobs give the same bytes.\n"
        "\n"
        "knobs (numbers are whole; a knob \"from the seed\" takes a value drawn from the seed\n"
        "unless given):");
    // fputs adds no line end, so the kinds printed by the loop stay on the line of their heading,
    // and the empty puts closes it.
    std::fputs(sba::gen::KnobHelpText().c_str(), stdout);
    std::fputs("\noutput kinds:", stdout);
    for (const auto& o : sba::gen::GenOutputs()) std::printf(" %s", o.name);
    std::puts("");
}

}  // namespace

// Exit codes: 0 when the output was written or help was asked for, 2 when there are no arguments
// or --tokens has the wrong number of them, 1 when an exception ended the work.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        Usage();
        return args.empty() ? 2 : 0;
    }
    try {
        if (args[0] == "--tokens") {
            if (args.size() < 3 || args.size() > 4) {
                Usage();
                return 2;
            }
            // stoull throws on text that does not start with a number, which ends in exit code 1
            // below. Without a fourth argument the seed is 1.
            const auto count = static_cast<uint64_t>(std::stoull(args[2]));
            const uint64_t seed = args.size() == 4 ? std::stoull(args[3]) : 1;
            const auto counts = sba::gen::WriteTokenFile(args[1], count, seed);
            std::printf("%s: %llu tokens\n", args[1].c_str(), static_cast<unsigned long long>(counts.tokens));
            return 0;
        }
        const std::string folder = args[0];
        // Parsed before GenerateRun is called, so an exception from the knobs ends the program
        // before the run is started.
        const sba::gen::TGenKnobs knobs =
            sba::gen::KnobsFromArgs(std::vector<std::string>(args.begin() + 1, args.end()));
        sba::gen::GenerateRun(knobs, folder);
        std::printf("%s: written; manifest %s\n", folder.c_str(), sba::gen::ManifestPath(folder).c_str());
        return 0;
    } catch (const sba::Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gen_run: %s\n", e.what());
    }
    return 1;
}
