/*
 * Cuts a schema text into statements line by line and runs them in order on a connection, all
 * inside one transaction so that a failure can undo the statements before it.
 */
#include "SchemaScript.h"

#include "AdoConnection.h"
#include "SysUtils.h"

namespace sba {

std::vector<std::string> SplitSchemaStatements(const std::string& text) {
    std::vector<std::string> out;
    std::string current;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string trimmed = Trim(line);
        // Comment lines are dropped even in the middle of a statement; the lines around them join
        // up.
        if (trimmed.rfind("--", 0) == 0) continue;
        if (trimmed.empty() && current.empty()) continue;
        if (!current.empty()) current += '\n';
        current += line;
        // Only a semicolon at a line's end closes a statement: "A; B;" on one line stays one
        // piece.
        if (!trimmed.empty() && trimmed.back() == ';') {
            out.push_back(Trim(current));
            current.clear();
        }
    }
    if (!Trim(current).empty()) out.push_back(Trim(current));
    return out;
}

void RunSchemaScript(TAdoConnection& connection, const std::string& text) {
    std::vector<std::string> statements = SplitSchemaStatements(text);
    connection.BeginTrans();
    for (const auto& sql : statements) {
        try {
            connection.Execute(sql);
        } catch (const EDatabaseError& e) {
            // A failing rollback is swallowed so that the caller still gets the statement's own
            // error.
            try { connection.RollbackTrans(); } catch (...) {}
            throw EDatabaseError(e.Message() + " in: " + sql, e.Errors());
        }
    }
    connection.CommitTrans();
}

}  // namespace sba
