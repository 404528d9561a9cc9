/*
 * Turns one Jet statement into a SQLite plan by editing a list of tokens instead of the text.
 * Translate first looks for a text file import; otherwise the rewriters change the same list one
 * after another and Render joins it into SQL. Bracketed names stay tokens until Render, so they
 * are quoted for SQLite in one place. Column types are mapped both ways: JetTypeToSqlite serves
 * the CREATE and ALTER rewriters, and FieldKindOfDeclaredType reads a declared type back into a
 * field kind.
 */
#include "JetDialect.h"

#include <cctype>

#include "ConnectionString.h"
#include "JetText.h"
#include "SqlTokens.h"
#include "SqliteQuoting.h"
#include "SysUtils.h"

namespace sba {

using namespace sqltok;

namespace {

// DROP INDEX [x] ON [t] -> DROP INDEX [x]: SQLite index names belong to the schema, not the table.
void RewriteDropIndex(std::vector<TToken>& toks) {
    // Solid yields positions in toks, so s[2] is where the index name stands in the full list. The
    // erase makes these positions stale; they are not used after it.
    const auto s = Solid(toks);
    if (s.size() == 5 && IsWord(toks[s[0]], "DROP") && IsWord(toks[s[1]], "INDEX") && IsWord(toks[s[3]], "ON"))
        toks.erase(toks.begin() + static_cast<std::ptrdiff_t>(s[2]) + 1, toks.end());
}

std::string Render(const std::vector<TToken>& toks) {
    std::string out;
    for (const auto& t : toks) out += t.Kind == TTok::Bracket ? SqliteQuotedName(t.Text) : t.Text;
    return out;
}

// Sets folder only when it returns true. Other keys are passed over and the first Database key
// wins.
bool TextSourceFolder(const TToken& t, std::string& folder) {
    if (t.Kind != TTok::Bracket) return false;
    std::string inner = Trim(t.Text);
    if (inner.size() < 4 || !SameText(inner.substr(0, 4), "Text")) return false;
    std::string rest = Trim(inner.substr(4));
    // Without the ";" test, a table named [Text] or [Textual] could be taken for a file source.
    if (rest.empty() || rest[0] != ';') return false;
    // The parts after "Text;" are read as a connection string's: a quoted value may hold ";".
    for (const auto& [key, value] : SplitConnectionString(rest.substr(1))) {
        if (SameText(key, "Database")) {
            folder = value;
            return true;
        }
    }
    return false;
}

// INSERT INTO T SELECT * FROM [Text; Database=dir].file
bool MatchTextImport(const std::vector<TToken>& toks, TDbStatementPlan& plan) {
    // The shortest match has eight solid tokens: INSERT, INTO, T, SELECT, *, FROM, the bracketed
    // source and the file part. The plan is not touched until every test has passed, so after
    // false the caller can go on with it.
    auto s = Solid(toks);
    if (s.size() < 8) return false;
    if (!IsWord(toks[s[0]], "INSERT") || !IsWord(toks[s[1]], "INTO") || !IsNameToken(toks[s[2]])) return false;
    if (!IsWord(toks[s[3]], "SELECT") || !IsPunct(toks[s[4]], "*") || !IsWord(toks[s[5]], "FROM")) return false;
    std::string folder;
    if (!TextSourceFolder(toks[s[6]], folder)) return false;
    // The file name follows the "."; a name that starts with digits ("12T.txt") is read as a number
    // that takes the "." with it, so the text after the source is taken as written.
    const std::string& dot = toks[s[7]].Text;
    if (dot.empty() || dot[0] != '.') return false;
    std::string file = dot.substr(1);
    // Walks all tokens and not only the solid ones, so a space inside a file name survives.
    // Everything up to the end of the statement becomes part of the name.
    for (size_t i = s[7] + 1; i < toks.size(); ++i) file += toks[i].Text;
    file = Trim(file);
    if (file.empty()) return false;
    plan.Kind = TDbStatementPlan::TKind::TextImport;
    plan.Table = NameOf(toks[s[2]]);
    // A separator is added only where the folder lacks one: "C:\in" and "a.txt" give
    // "C:\in/a.txt".
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    plan.File = folder + file;
    return true;
}

// SQLite divides two integers as integers, so 7/2 would give 3. As 7*1.0/2 the left side becomes
// floating point first and the result is 3.5.
void RewriteDivision(std::vector<TToken>& toks) {
    for (auto& t : toks)
        if (IsPunct(t, "/")) t.Text = "*1.0/";
}


}  // namespace

// Writes the form TextSourceFolder reads, which looks for the keyword "Database". Each "]" in the
// folder is doubled so that it does not end the bracketed name early.
std::string JetTextSource(const std::string& folder, const std::string& keyword) {
    return "[Text; " + keyword + "=" + StringReplace(QuoteConnectionValue(folder), "]", "]]") + "]";
}

std::string JetTypeToSqlite(const std::string& typeWord, int size) {
    switch (ColumnTypeClassOf(typeWord)) {
        // Both a missing size (below 0) and a size of 0 give VARCHAR(255).
        case TColumnTypeClass::Text: return "VARCHAR(" + std::to_string(size > 0 ? size : 255) + ")";
        case TColumnTypeClass::Memo: return "TEXT";
        case TColumnTypeClass::Integer: return "INTEGER";
        case TColumnTypeClass::SmallInt: return "SMALLINT";
        case TColumnTypeClass::TinyInt: return "TINYINT";
        case TColumnTypeClass::Float: return "DOUBLE";
        case TColumnTypeClass::DateTime: return "DATETIME";
        case TColumnTypeClass::Bit: return "BOOLEAN";
        case TColumnTypeClass::Counter:
        // SQLite allows AUTOINCREMENT only on an INTEGER PRIMARY KEY, so a counter column also
        // becomes the table's primary key.
        case TColumnTypeClass::Identity: return "INTEGER PRIMARY KEY AUTOINCREMENT";
        case TColumnTypeClass::BigInt:
        case TColumnTypeClass::Other: break;
    }
    return typeWord;
}

// Whole type words are compared before the substring tests, which only catch what is left.
// "VARCHAR(50)" splits into the word VARCHAR and the argument 50; without an argument the size is
// 255.
void FieldKindOfDeclaredType(const std::string& declaredType, TFieldType& kind, int& size) {
    std::string t = UpperCase(Trim(declaredType));
    size = 0;
    // Cutting at the first space or "(" reduces "INTEGER PRIMARY KEY AUTOINCREMENT" to INTEGER, so
    // a counter column reads back as ftInteger.
    std::string word = t.substr(0, t.find_first_of(" (")), arg;
    size_t open = t.find('(');
    if (open != std::string::npos) {
        size_t close = t.find(')', open);
        arg = Trim(t.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
    }
    if (word == "VARCHAR" || word == "NVARCHAR" || word == "CHAR" || word == "NCHAR" || word == "CHARACTER") {
        kind = TFieldType::ftWideString;
        size = StrToIntDef(arg, 255);
    } else if (word == "TEXT" || word == "CLOB") {
        kind = TFieldType::ftMemo;
    } else if (word == "INTEGER" || word == "INT" || word == "MEDIUMINT") {
        kind = TFieldType::ftInteger;
    } else if (word == "SMALLINT") {
        kind = TFieldType::ftSmallint;
    } else if (word == "TINYINT") {
        kind = TFieldType::ftWord;
    } else if (word == "BIGINT") {
        kind = TFieldType::ftLargeint;
    } else if (word == "DOUBLE" || word == "FLOAT" || word == "REAL" || word == "NUMERIC" || word == "DECIMAL") {
        kind = TFieldType::ftFloat;
    } else if (word == "DATETIME" || word == "DATE" || word == "TIMESTAMP") {
        kind = TFieldType::ftDateTime;
    } else if (word == "BOOLEAN" || word == "BIT") {
        kind = TFieldType::ftBoolean;
    } else if (word == "BLOB") {
        kind = TFieldType::ftBlob;
    } else if (t.find("INT") != std::string::npos) {
        // Reached by names such as "UNSIGNED BIG INT", whose first word matched nothing above.
        kind = TFieldType::ftInteger;
    } else if (t.find("CHAR") != std::string::npos || t.find("TEXT") != std::string::npos) {
        kind = TFieldType::ftMemo;
    } else if (t.find("REAL") != std::string::npos || t.find("FLOA") != std::string::npos ||
               t.find("DOUB") != std::string::npos) {
        kind = TFieldType::ftFloat;
    } else {
        // An expression has no declared type and ends here; its kind is then decided from the
        // values.
        kind = TFieldType::ftUnknown;
    }
}

TDbStatementPlan TJetSqliteDialect::Translate(const std::string& text) const {
    std::vector<TToken> toks = TokenizeOneStatement(text);

    TDbStatementPlan plan;
    // Must run before the rewriters: the file name is joined from token texts, and RewriteDivision
    // would put "*1.0/" in place of a "/" in it.
    if (MatchTextImport(toks, plan)) return plan;

    ExtractSelectInto(toks, plan);
    RewriteTop(toks);
    RewriteDivision(toks);
    RewriteCreateTable(toks, JetTypeToSqlite);
    RewriteAlterTable(toks, JetTypeToSqlite);
    RewriteUpdate(toks);
    RewriteDropIndex(toks);
    plan.Sql = Render(toks);
    if (plan.Kind == TDbStatementPlan::TKind::Plain) plan.ReturnsRows = StartsRowStatement(toks, {"PRAGMA"});
    return plan;
}

}  // namespace sba
