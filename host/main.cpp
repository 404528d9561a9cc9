// sba: the host program of the analysis engine.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "CommandUsage.h"
#include "FoundationInit.h"
#include "Profile.h"
#include "Registry.h"
#include "ImportCommand.h"
#include "RoadCommands.h"
#include "ServerCommands.h"
#include "SessionCommand.h"
#include "SbaSettings.h"
#include "SbaTexts.h"
#include "SysUtils.h"
#include "SystemDirs.h"

namespace {

// Makes a delimiter visible in the printed list, where a raw tab or blank would look like padding.
std::string CharText(char c) {
    if (c == '\t') return "<tab>";
    if (c == ' ') return "<blank>";
    return std::string(1, c);
}

// Prints the folders and settings in force. They are read between FoundationInitialize and
// FoundationFinalize, so a new line of output belongs between those two calls.
int Demo() {
    using namespace sba;
    FoundationInitialize();

    std::string dataPath = GetDataPath();
    std::printf("Data directory:      %s\n", dataPath.empty() ? "(none)" : dataPath.c_str());
    std::printf("Registry file:       %s\n", RegistryFileName().c_str());
    std::printf("Windows directory:   %s\n", GetWindowsDir().c_str());
    std::printf("Temporary folder:    %s\n", GetTempDir().c_str());
    std::printf("Executable folder:   %s\n", GetHostExeDir().c_str());
    std::printf("\nSettings in force:\n");
    std::printf("  DelStr             %s\n", DelStr.c_str());
    std::printf("  ChartWidth         %d\n", ChartWidth.load());
    std::printf("  ChartHeight        %d\n", ChartHeight.load());
    std::printf("  IgnSizeOnGElemnts  %s\n", IgnSizeOnGElemnts ? "true" : "false");
    std::printf("  EnableJ2EE         %s\n", IsJ2EEEnabled() ? "true" : "false");
    std::printf("  ListDelimiter      %s\n", CharText(ListDelimiter).c_str());
    std::printf("  DataDelimiter      %s\n", CharText(DataDelimiter).c_str());
    std::printf("  DecimalChar        %s\n", CharText(DecimalChar).c_str());
    std::printf("  ProductRegName     %s\n", ProductRegName.c_str());
    std::printf("  Workstation        %s\n", IsWorkstationInstall ? "true" : "false");
    std::printf("  English user       %s\n", IsEnglishUser() ? "true" : "false");
    std::printf("  OSName             %s\n", OSName.c_str());
    std::printf("\nTexts: %d\n", SbaTextCount());
    FoundationFinalize();
    return 0;
}

// "--help" or "-h" among a command's arguments.
bool AsksForHelp(int argc, char** argv) {
    // Starts at 2 because argv[0] is the program and argv[1] the command itself; a bare "sba -h"
    // is left to main.
    for (int i = 2; i < argc; ++i)
        if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Without arguments the command is an empty string, which matches no branch below and ends in
    // the program help with status 2.
    std::string command = argc > 1 ? argv[1] : "";
    // Answered before any dispatch, so a command that has help text is not run when -h stands
    // anywhere among its arguments.
    if (const std::string help = sba::CommandHelp(command); !help.empty() && AsksForHelp(argc, argv)) {
        std::fputs(help.c_str(), stdout);
        return 0;
    }
    try {
        // A surplus argument fails this test and falls through to the program help with status 2.
        if (command == "demo" && argc == 2) return Demo();
        // A matched command means argc is at least 2, so argv + 2 is at most the end of the
        // arguments; "sba import" alone passes an empty list.
        if (command == "import") return sba::ImportCommand(std::vector<std::string>(argv + 2, argv + argc));
        if ((command == "register" || command == "unregister") && argc <= 3)
            return sba::RegisterCommand(argc == 3 ? argv[2] : "", command == "unregister");
        if (command == "session") return sba::SessionCommand(std::vector<std::string>(argv + 2, argv + argc));
        // This line is also reached without a command, when argv + 2 would lie beyond argv + argc.
        // With argc 1 both ends are argv + 1 and the list is empty.
        const std::vector<std::string> rest(argv + std::min(argc, 2), argv + argc);
        if (command == "graph") return sba::GraphCommand(rest);
        if (command == "report") return sba::ReportCommand(rest);
        if (command == "excel") return sba::ExcelCommand(rest);
        if (command == "stats") return sba::StatsCommand(rest);
        if (command == "client" && argc <= 3) return sba::ClientCommand(argc == 3 ? argv[2] : "");
        if (command == "--help" || command == "-h" || command == "help") {
            std::fputs(sba::ProgramHelp().c_str(), stdout);
            return 0;
        }
    } catch (const std::exception& e) {
        // A raised error ends in status 1, unlike the 2 for a call that matched no command.
        std::fprintf(stderr, "sba: %s\n", e.what());
        return 1;
    }
    // A command that has usage text but came with the wrong number of arguments gets the help
    // without being called unknown.
    if (!command.empty() && sba::CommandUsage(command).empty())
        std::fprintf(stderr, "sba: unknown command \"%s\"\n", command.c_str());
    std::fputs(sba::ProgramHelp().c_str(), stderr);
    return 2;
}
