/*
 * Builds the usage and help texts of the host program from one table of commands. CommandUsage and
 * CommandHelp look up a single command and return an empty string for an unknown one, while
 * ProgramHelp walks the whole table. All of them take the synopsis from the same helper, so a
 * changed table entry shows up in each text.
 */
#include "CommandUsage.h"

#include <string_view>

namespace sba {

namespace {

struct TCommandUsage {
    const char* Name;
    const char* Arguments;  // after the name
    const char* Purpose;    // lines of what it does and what its exit codes say
};

constexpr char kRoadExits[] = "exit 0 done, 2 bad usage or input, 3 failed";

// Table order is the order in the program's help. Purpose lines are separated by newlines and
// carry no indent of their own, because Indented adds it.
const TCommandUsage kCommands[] = {
    {"demo", "", "print the data directory, the settings in force and the number of texts"},
    {"register", "[library]", "register the automation server (default: libkestrelcom.so beside sba)"},
    {"unregister", "[library]", "undo one registration of the automation server"},
    {"client", "[ProgID|{CLSID}]",
     "create the session object (default KestrelCOM.Sba_KestrelCOMInterface)\n"
     "and call it as a script client; HRESULTs are printed as 0x + 8 hex digits"},
    {"import", "<result folder> [--session <folder>] [--server <host>] [--summary]",
     "import the folder's result (.sbr) through the automation server into\n"
     "the session in the session folder (default <folder>_session; its\n"
     "database SQLite in it, or PostgreSQL on the host), make its summary and\n"
     "print the rows per table; exit 0 imported, 2 bad input, 3 failed, 4 cancelled"},
    {"session", "<folder>",
     "open the session in the folder through the automation server and list\n"
     "its results and graphs; exit 0 opened, 2 no session file, 3 failed"},
    {"graph", "<session> <template> [--result <i>] [--png <file>] [--jpeg <file>] [--size <W>x<H>] [--legend 0|1]",
     "make a graph of the template for result i (default 0) in the session,\n"
     "write its images (size 0x0: the chart's own; legend 1) and save the session"},
    {"report", "<session> <file> [--browser ie|nc]",
     "write the HTML report of the session's summary and graphs into the file"},
    {"excel", "<session> <folder> [--graph <id> [--name <file>]]",
     "write the data of every graph (or of graph id) into spreadsheet files in\n"
     "the folder, named as the HTML report names them: Report<n>, n the graph's\n"
     "place in the session's list from 0; each line printed names the graph"},
    {"stats", "<session> <base template> <to template> --names <a,b,...> --values <x1,x2,...> [--from <s>] [--to <s>]",
     "print what each named measurement of the second graph is worth at the\n"
     "values of the first graph's measurement: a header line with the first\n"
     "graph's title and the values, then a line per name, rounded as the\n"
     "legend (N/A: none); a name the second graph does not have is refused"},
};

// The commands over an open session share their exit codes.
bool IsRoadCommand(std::string_view name) {
    // A command listed here gets the shared exit-code line added to its purpose. The others state
    // their exit codes in their own Purpose text, if at all. The string_view makes these
    // comparisons go by content, not by pointer.
    return name == "graph" || name == "report" || name == "excel" || name == "stats";
}

// Matches the exact name, case included. The result points into the static table, so it stays
// valid and must not be freed.
const TCommandUsage* Find(const std::string& command) {
    for (const TCommandUsage& c : kCommands)
        if (command == c.Name) return &c;
    return nullptr;
}

// The space is added only when there are arguments, so "demo" gets no trailing blank.
std::string Synopsis(const TCommandUsage& c) { return std::string(c.Name) + (*c.Arguments ? " " : "") + c.Arguments; }

// Each line of Text after Indent.
std::string Indented(const std::string& text, const std::string& indent) {
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        // Every line written ends with a newline, also the last one when the text has none; empty
        // text gives an empty result.
        out += indent + text.substr(start, end == std::string::npos ? std::string::npos : end - start) + "\n";
        // Needed to end the loop: npos + 1 wraps to 0 and would start again at the first line.
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

std::string PurposeOf(const TCommandUsage& c) {
    return std::string(c.Purpose) + (IsRoadCommand(c.Name) ? std::string("\n") + kRoadExits : std::string());
}

// One entry of the program's help: the synopsis, and the purpose from the column on (below a long
// synopsis).
std::string HelpRow(const std::string& synopsis, const std::string& purpose) {
    constexpr size_t kColumn = 30;
    const std::string lines = Indented(purpose, std::string(kColumn, ' '));
    // The synopsis takes the place of the first line's indent. "demo" with its two leading spaces
    // fills 6 characters, so 6 of the 30 blanks are dropped and the purpose still starts at column
    // 30. At most 27 characters fit, which leaves one blank between. The purpose must not be empty
    // here, as substr would throw on the empty lines.
    if (synopsis.size() + 2 < kColumn) return "  " + synopsis + lines.substr(2 + synopsis.size());
    return "  " + synopsis + "\n" + lines;
}

}  // namespace

std::string CommandUsage(const std::string& command) {
    const TCommandUsage* c = Find(command);
    return c ? "usage: sba " + Synopsis(*c) : std::string();
}

std::string CommandHelp(const std::string& command) {
    const TCommandUsage* c = Find(command);
    // The empty indent leaves the lines as they are and only makes sure that the text ends with a
    // newline.
    return c ? CommandUsage(command) + "\n\n" + Indented(PurposeOf(*c), "") : std::string();
}

std::string ProgramHelp() {
    std::string text = "usage: sba <command>\n\ncommands:\n";
    for (const TCommandUsage& c : kCommands) text += HelpRow(Synopsis(c), PurposeOf(c));
    // These two rows are not commands in the table, but go through HelpRow to line up with the
    // rest.
    text += HelpRow("--help", "print this text");
    text += HelpRow("<command> --help", "print the usage of the command");
    text += "\nenvironment: SBA_REGISTRY_FILE, SBA_WINDOWS_DIR, SBA_HOME, TMPDIR, TZ, ANALYSIS_LOG_FILE,\n"
            "             SBA_IMPORT_ERROR_LOG\n";
    return text;
}

}  // namespace sba
