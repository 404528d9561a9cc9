/*
 * Puts real table names into a SQL statement and decides whether a statement is a single SELECT.
 * The two public functions do not call each other. IsSingleSelect has Words split the text into
 * upper-case words and two flags, then tests these in a fixed order; the first test that fails
 * sets the reason, which stays untouched on success.
 */
#include "SbaSummaryStatement.h"

#include <cctype>

#include "SysUtils.h"
#include "TextUtils.h"

namespace sba {

std::string ReplaceTableNames(const std::string& statement, const std::vector<std::string>& names) {
    std::string text = statement;
    // The index is tested before it is lowered, so 0 is still handled and an empty list makes no
    // pass.
    for (size_t i = names.size(); i-- > 0;) text = ReplaceAll(text, "Table" + std::to_string(i), names[i]);
    return text;
}

namespace {

// The statement's words (upper case) with quoted texts and names left out and each bracketed or
// quoted name as one word "[...]"; false for an unclosed quote or bracket.
bool Words(const std::string& sql, std::vector<std::string>& words, bool& semicolonInside, bool& comment) {
    // The flags are set before any return, but words is only appended to, so the caller passes an
    // empty vector.
    semicolonInside = comment = false;
    bool semicolonSeen = false;
    size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        // Reached only by a character that is not a space, so "SELECT 1; " passes while "SELECT 1;
        // x" and "SELECT 1;;" raise the flag.
        if (semicolonSeen) semicolonInside = true;
        if (c == '\'' || c == '"' || c == '[' || c == '`') {
            const char close = c == '[' ? ']' : c;
            size_t end = i + 1;
            for (;;) {
                end = sql.find(close, end);
                if (end == std::string::npos) return false;
                // In 'it''s' the second quote is followed by another, so the search goes on behind
                // the pair and ends at the last quote.
                if (close != ']' && end + 1 < sql.size() && sql[end + 1] == close) {
                    end += 2;  // a doubled quote inside the text
                    continue;
                }
                break;
            }
            // The added brackets keep a quoted name apart from a keyword: [Update] becomes
            // "[UPDATE]" and does not match "UPDATE".
            if (c != '\'') words.push_back("[" + UpperCase(sql.substr(i + 1, end - i - 1)) + "]");
            i = end + 1;
            continue;
        }
        if ((c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') || (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*')) {
            // The scan stops here with words incomplete, so the caller must test the comment flag
            // before it looks at the words.
            comment = true;
            return true;
        }
        if (c == ';') {
            semicolonSeen = true;
            ++i;
            continue;
        }
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            size_t end = i;
            while (end < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[end])) || sql[end] == '_')) ++end;
            words.push_back(UpperCase(sql.substr(i, end - i)));
            i = end;
            continue;
        }
        ++i;
    }
    return true;
}

// Compared with whole upper-case words, so entries must be in upper case. "last_update" is one
// word and passes; a bare column named Update is refused.
const char* const kChangingWords[] = {"INSERT", "UPDATE", "DELETE", "DROP",   "ALTER",  "CREATE",   "EXEC",
                                      "EXECUTE", "GRANT", "REVOKE", "ATTACH", "DETACH", "PRAGMA", "TRUNCATE"};

}  // namespace

bool IsSingleSelect(const std::string& statement, const std::string& intoTable, std::string& reason) {
    std::vector<std::string> words;
    bool semicolonInside = false, comment = false;
    if (!Words(statement, words, semicolonInside, comment)) {
        reason = "an unclosed quote or bracket";
        return false;
    }
    if (comment) {
        reason = "a comment";
        return false;
    }
    if (semicolonInside) {
        reason = "more than one statement";
        return false;
    }
    if (words.empty() || words[0] != "SELECT") {
        reason = "no SELECT";
        return false;
    }
    int intos = 0;
    for (size_t w = 0; w < words.size(); ++w) {
        for (const char* changing : kChangingWords)
            if (words[w] == changing) {
                reason = "the word " + words[w];
                return false;
            }
        if (words[w] != "INTO") continue;
        ++intos;
        const std::string target = w + 1 < words.size() ? words[w + 1] : std::string();
        const std::string wanted = UpperCase(intoTable);
        // For the table "Results" both INTO results and INTO [Results] match. INTO db.Results is
        // refused, as the word after INTO is then "DB".
        if (intoTable.empty() || (target != wanted && target != "[" + wanted + "]")) {
            reason = intoTable.empty() ? "an INTO" : "an INTO other than " + intoTable;
            return false;
        }
    }
    // Each INTO counted here has already matched the table; none at all or a second one is
    // refused.
    if (!intoTable.empty() && intos != 1) {
        reason = "no INTO " + intoTable;
        return false;
    }
    return true;
}

}  // namespace sba
