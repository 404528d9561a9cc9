// sba: the host program of the analysis engine.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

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

const char* const kUsage =
    "usage: sba <command>\n"
    "\n"
    "commands:\n"
    "  demo                        print the data directory, the settings in force and the number of texts\n"
    "  register [library]          register the automation server (default: libkestrelcom.so beside sba)\n"
    "  unregister [library]        undo one registration of the automation server\n"
    "  client [ProgID|{CLSID}]     create the session object (default KestrelCOM.Sba_KestrelCOMInterface)\n"
    "                              and call it as a script client; HRESULTs are printed as 0x + 8 hex digits\n"
    "  import <folder> [--session <folder>] [--server <host>] [--summary]\n"
    "                              import the folder's result (.sbr) through the automation server into\n"
    "                              the session in the session folder (default <folder>_session; its\n"
    "                              database SQLite in it, or PostgreSQL on the host) and print the rows\n"
    "                              per table; exit 0 imported, 2 bad input, 3 failed, 4 cancelled\n"
    "  session <folder>            open the session in the folder through the automation server and list\n"
    "                              its results and graphs; exit 0 opened, 2 no session file, 3 failed\n"
    "  graph <session> <template> [--result <i>] [--png <file>] [--jpeg <file>] [--size <W>x<H>] [--legend 0|1]\n"
    "                              make a graph of the template for result i (default 0) in the session,\n"
    "                              write its images (size 0x0: the chart's own; legend 1) and save the session\n"
    "  report <session> <file> [--browser ie|nc]\n"
    "                              write the HTML report of the session's graphs into the file\n"
    "  excel <session> <folder> [--graph <id> [--name <file>]]\n"
    "                              write the data of every graph (or of graph id, default name Report<id>)\n"
    "                              into spreadsheet files in the folder\n"
    "  stats <session> <base template> <to template> --names <a,b,...> --values <x1,x2,...> [--from <s>] [--to <s>]\n"
    "                              print what each named measurement of the second graph is worth at the\n"
    "                              values of the first graph's measurement (N/A: none)\n"
    "                              graph, report, excel, stats: exit 0 done, 2 bad usage or input, 3 failed\n"
    "  --help                      print this text\n"
    "\n"
    "environment: SBA_REGISTRY_FILE, SBA_WINDOWS_DIR, SBA_HOME, TMPDIR, TZ, ANALYSIS_LOG_FILE,\n"
    "             SBA_IMPORT_ERROR_LOG\n";

std::string CharText(char c) {
    if (c == '\t') return "<tab>";
    if (c == ' ') return "<blank>";
    return std::string(1, c);
}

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

}  // namespace

int main(int argc, char** argv) {
    std::string command = argc > 1 ? argv[1] : "";
    try {
        if (command == "demo" && argc == 2) return Demo();
        if (command == "import") return sba::ImportCommand(std::vector<std::string>(argv + 2, argv + argc));
        if ((command == "register" || command == "unregister") && argc <= 3)
            return sba::RegisterCommand(argc == 3 ? argv[2] : "", command == "unregister");
        if (command == "session") return sba::SessionCommand(std::vector<std::string>(argv + 2, argv + argc));
        const std::vector<std::string> rest(argv + std::min(argc, 2), argv + argc);
        if (command == "graph") return sba::GraphCommand(rest);
        if (command == "report") return sba::ReportCommand(rest);
        if (command == "excel") return sba::ExcelCommand(rest);
        if (command == "stats") return sba::StatsCommand(rest);
        if (command == "client" && argc <= 3) return sba::ClientCommand(argc == 3 ? argv[2] : "");
        if (command == "--help" || command == "-h" || command == "help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sba: %s\n", e.what());
        return 1;
    }
    std::fputs(kUsage, stderr);
    return 2;
}
