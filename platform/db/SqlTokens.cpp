/*
 * Cuts SQL text into tokens and rewrites Jet forms (TOP, column types, updates over several
 * tables, SELECT ... INTO) by editing the token list in place, without a syntax tree.
 * TokenizeOneStatement gives a trimmed list that the rewriting passes can take; a pass that does
 * not find its keywords leaves the list as it is. Clauses are told apart by keyword and
 * parenthesis depth, so that a nested query is not taken for the outer one. Token positions go
 * stale with an insert or erase, so the passes adjust them or work backwards. Unterminated quotes
 * and forms such as TOP ... PERCENT raise through Refuse.
 */
#include "SqlTokens.h"

#include <cctype>

#include "SysUtils.h"

namespace sba::sqltok {

namespace {

// Bytes from 0x80 up count as word characters, which keeps a UTF-8 name in one token. The casts
// matter: isalnum is undefined for a negative char.
bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

// The message goes both into the exception and into its error list, under the code for a faulty
// command, so a caller that reads either one finds the reason.
[[noreturn]] void Refuse(const std::string& message) {
    TDbError e;
    e.Number = DB_E_ERRORSINCOMMAND;
    e.Description = message;
    throw EDatabaseError(message, {e});
}

// Tokens keep their text as written, quotes and white space included, with one exception: a
// Bracket token holds the bare name, without its brackets and with "]]" already turned into "]".
// Whoever writes the tokens out again has to quote that name.
std::vector<TToken> Tokenize(const std::string& s) {
    std::vector<TToken> out;
    size_t i = 0, n = s.size();
    while (i < n) {
        char c = s[i];
        size_t start = i;
        if (std::isspace(static_cast<unsigned char>(c))) {
            while (i < n && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
            out.push_back({TTok::Space, s.substr(start, i - start)});
        } else if (c == '\'' || c == '"') {
            ++i;
            for (;;) {
                if (i >= n) Refuse("Unterminated quoted text in the statement");
                if (s[i] == c) {
                    // A doubled quote stays inside the text: 'it''s' is one String token, still
                    // with both quotes.
                    if (i + 1 < n && s[i + 1] == c) { i += 2; continue; }
                    ++i;
                    break;
                }
                ++i;
            }
            out.push_back({c == '\'' ? TTok::String : TTok::DQuoted, s.substr(start, i - start)});
        } else if (c == '[') {
            std::string name;
            ++i;
            for (;;) {
                if (i >= n) Refuse("Unterminated name in brackets in the statement");
                if (s[i] == ']') {
                    if (i + 1 < n && s[i + 1] == ']') { name += ']'; i += 2; continue; }
                    ++i;
                    break;
                }
                name += s[i++];
            }
            out.push_back({TTok::Bracket, name});
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            while (i < n && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '.')) {
                // Steps over the exponent letter here and over its sign below, so that "1e-5" is
                // one number and not "1e", "-", "5".
                if ((s[i] == 'e' || s[i] == 'E') && i + 1 < n && (s[i + 1] == '+' || s[i + 1] == '-')) ++i;
                ++i;
            }
            out.push_back({TTok::Number, s.substr(start, i - start)});
        } else if (IsWordChar(c)) {
            while (i < n && IsWordChar(s[i])) ++i;
            out.push_back({TTok::Word, s.substr(start, i - start)});
        } else {
            // Pairs are tried before single characters; otherwise "<=" would come out as "<" and
            // "=". At the last character compare sees a shorter text, which equals none of the
            // pairs.
            static const char* two[] = {"<>", "<=", ">=", "!=", "||", "=="};
            bool done = false;
            for (const char* t : two) {
                if (s.compare(i, 2, t) == 0) {
                    out.push_back({TTok::Punct, t});
                    i += 2;
                    done = true;
                    break;
                }
            }
            if (!done) {
                out.push_back({TTok::Punct, std::string(1, c)});
                ++i;
            }
        }
    }
    return out;
}

// Keywords match in any case, but only as bare words: [Select] or "select" in quotes is a name and
// never matches.
bool IsWord(const TToken& t, const char* w) { return t.Kind == TTok::Word && SameText(t.Text, w); }
bool IsPunct(const TToken& t, const char* p) { return t.Kind == TTok::Punct && t.Text == p; }

// Positions of the tokens that are not white space, for looking at the n-th meaningful token. They
// describe the list as it is now and are wrong after an insert or erase before them.
std::vector<size_t> Solid(const std::vector<TToken>& toks) {
    std::vector<size_t> idx;
    for (size_t i = 0; i < toks.size(); ++i)
        if (toks[i].Kind != TTok::Space) idx.push_back(i);
    return idx;
}


// Bracket names were unescaped by Tokenize; a double-quoted one still has its quotes, so they are
// cut off here and "" becomes a single quote.
std::string NameOf(const TToken& t) {
    if (t.Kind == TTok::Bracket) return t.Text;
    if (t.Kind == TTok::DQuoted) return StringReplace(t.Text.substr(1, t.Text.size() - 2), "\"\"", "\"");
    return t.Text;
}

// A bare keyword passes as a name too, so callers have to test for the keywords they care about
// first.
bool IsNameToken(const TToken& t) {
    return t.Kind == TTok::Bracket || t.Kind == TTok::Word || t.Kind == TTok::DQuoted;
}

// The text of the Jet text-driver source "[Text; Database=dir]": its folder, or false.

size_t GroupEnd(const std::vector<TToken>& toks, size_t from) {
    // Starts inside a group: nested pairs raise and lower the depth, and the first ")" met at
    // depth 0 is the one that closes the group. At the top level there is none, and the result is
    // the end of the list.
    int depth = 0;
    for (size_t i = from; i < toks.size(); ++i) {
        if (IsPunct(toks[i], "(")) ++depth;
        else if (IsPunct(toks[i], ")")) {
            if (depth == 0) return i;
            --depth;
        }
    }
    return toks.size();
}

// Moves each TOP count to the end of its own query: "SELECT TOP 5 a FROM t" becomes "SELECT a FROM
// t LIMIT 5". The scan goes on right after each SELECT, so nested queries get their turn, and
// DISTINCT or ALL before TOP stays in place.
void RewriteTop(std::vector<TToken>& toks) {
    for (size_t i = 0; i < toks.size(); ++i) {
        if (!IsWord(toks[i], "SELECT")) continue;
        size_t j = i + 1;
        auto skipSpace = [&](size_t k) { while (k < toks.size() && toks[k].Kind == TTok::Space) ++k; return k; };
        j = skipSpace(j);
        if (j < toks.size() && (IsWord(toks[j], "DISTINCT") || IsWord(toks[j], "ALL"))) j = skipSpace(j + 1);
        if (j >= toks.size() || !IsWord(toks[j], "TOP")) continue;
        size_t k = skipSpace(j + 1);
        if (k >= toks.size() || toks[k].Kind != TTok::Number) Refuse("TOP needs a whole number");
        std::string count = toks[k].Text;
        size_t after = skipSpace(k + 1);
        if (after < toks.size() && IsWord(toks[after], "PERCENT")) Refuse("TOP ... PERCENT is not supported");
        toks.erase(toks.begin() + j, toks.begin() + after);
        // For a query in parentheses the limit goes before its closing ")", not at the end of the
        // whole statement.
        size_t end = GroupEnd(toks, j);
        toks.insert(toks.begin() + end, {TTok::Word, " LIMIT " + count});
    }
}

// Jet divides as floating point: "a / b" -> "a *1.0/ b" (same precedence, left to right).

// Maps the type of every column definition in "( def, def, ... )" starting at toks[open].
namespace {

// Replaces the type of one column definition by what mapType returns. A table constraint comes
// through here too: in PRIMARY KEY (id) the word KEY stands where a type would, so the mapper has
// to return words it does not know unchanged.
void MapColumnTypes(std::vector<TToken>& toks, size_t first, size_t last, TTypeMapper mapType) {
    // first..last: the tokens of one column definition; name first, then the type.
    size_t i = first;
    while (i < last && toks[i].Kind == TTok::Space) ++i;
    if (i >= last || !IsNameToken(toks[i])) return;
    size_t j = i + 1;
    while (j < last && toks[j].Kind == TTok::Space) ++j;
    if (j >= last || toks[j].Kind != TTok::Word) return;
    // Optional "(n)" after the type word.
    int size = -1;
    size_t k = j + 1;
    while (k < last && toks[k].Kind == TTok::Space) ++k;
    // The range to replace covers the type word alone unless a complete "(n)" follows. TEXT(50) is
    // replaced whole with size 50; in DECIMAL(10,2) a comma follows the 10, so the size stays -1
    // and "(10,2)" is kept.
    size_t typeEnd = j + 1;
    if (k < last && IsPunct(toks[k], "(")) {
        size_t m = k + 1;
        while (m < last && toks[m].Kind == TTok::Space) ++m;
        if (m < last && toks[m].Kind == TTok::Number) {
            size_t close = m + 1;
            while (close < last && toks[close].Kind == TTok::Space) ++close;
            if (close < last && IsPunct(toks[close], ")")) {
                size = StrToIntDef(toks[m].Text, -1);
                typeEnd = close + 1;
            }
        }
    }
    std::string mapped = mapType(toks[j].Text, size);
    // Without this return an unchanged type would lose its size, since the erase below takes "(n)"
    // along.
    if (size >= 0 && SameText(mapped, toks[j].Text)) return;  // unknown type: leave it as written
    toks.erase(toks.begin() + j, toks.begin() + typeEnd);
    toks.insert(toks.begin() + j, {TTok::Word, mapped});
}

}  // namespace

void RewriteCreateTable(std::vector<TToken>& toks, TTypeMapper mapType) {
    auto s = Solid(toks);
    if (s.size() < 4 || !IsWord(toks[s[0]], "CREATE") || !IsWord(toks[s[1]], "TABLE")) return;
    size_t open = 0;
    for (size_t i = s[2]; i < toks.size(); ++i) {
        // AS or SELECT before the first parenthesis means the table is made from a query, with no
        // column definitions to map.
        if (IsWord(toks[i], "AS") || IsWord(toks[i], "SELECT")) return;
        if (IsPunct(toks[i], "(")) { open = i; break; }
    }
    if (open == 0) return;
    // Walk back from the end so that positions stay valid while definitions are rewritten.
    size_t close = GroupEnd(toks, open + 1);
    std::vector<std::pair<size_t, size_t>> defs;
    int depth = 0;
    size_t start = open + 1;
    for (size_t i = open + 1; i < close; ++i) {
        // Only commas at depth 0 part two definitions; the one in DECIMAL(10,2) does not.
        if (IsPunct(toks[i], "(")) ++depth;
        else if (IsPunct(toks[i], ")")) --depth;
        else if (depth == 0 && IsPunct(toks[i], ",")) {
            defs.emplace_back(start, i);
            start = i + 1;
        }
    }
    defs.emplace_back(start, close);
    for (auto it = defs.rbegin(); it != defs.rend(); ++it) MapColumnTypes(toks, it->first, it->second, mapType);
}

// Handles one added column and a table name of a single token. Jet allows ADD without COLUMN, so
// the word is put in: "ADD x TEXT(10)" goes on as "ADD COLUMN x TEXT(10)" before its type is
// mapped.
void RewriteAlterTable(std::vector<TToken>& toks, TTypeMapper mapType) {
    auto s = Solid(toks);
    if (s.size() < 6 || !IsWord(toks[s[0]], "ALTER") || !IsWord(toks[s[1]], "TABLE") || !IsWord(toks[s[3]], "ADD")) return;
    size_t def = s[4];
    if (IsWord(toks[s[4]], "COLUMN")) def = s[5];
    else {
        toks.insert(toks.begin() + s[4], {{TTok::Word, "COLUMN"}, {TTok::Space, " "}});
        // Two tokens now stand before the definition, so its position moves by two.
        def += 2;
    }
    MapColumnTypes(toks, def, toks.size(), mapType);
}

void RewriteUpdate(std::vector<TToken>& toks) {
    auto s = Solid(toks);
    if (s.size() < 4 || !IsWord(toks[s[0]], "UPDATE")) return;
    size_t setPos = 0;
    int depth = 0;
    for (size_t i = s[1]; i < toks.size(); ++i) {
        if (IsPunct(toks[i], "(")) ++depth;
        else if (IsPunct(toks[i], ")")) --depth;
        else if (depth == 0 && IsWord(toks[i], "SET")) { setPos = i; break; }
    }
    if (setPos == 0) return;
    // Tables between UPDATE and SET.
    size_t firstComma = 0;
    for (size_t i = s[1]; i < setPos; ++i)
        if (IsPunct(toks[i], ",")) { firstComma = i; break; }
    std::vector<TToken> extraTables;
    if (firstComma) {
        extraTables.assign(toks.begin() + firstComma + 1, toks.begin() + setPos);
        toks.erase(toks.begin() + firstComma, toks.begin() + setPos);
        // The erase also took the space before SET; this one replaces it, which puts SET right
        // after the comma's old position.
        toks.insert(toks.begin() + firstComma, {TTok::Space, " "});
        setPos = firstComma + 1;
    }
    // Assignment targets lose their table qualifier; find the end of the SET list.
    size_t end = toks.size();
    depth = 0;
    // True only at the start of an assignment. In "a.x = b.y" just a.x loses its qualifier, and a
    // comma inside a function call does not start a new target.
    bool atTarget = true;
    for (size_t i = setPos + 1; i < toks.size(); ++i) {
        const auto& t = toks[i];
        if (t.Kind == TTok::Space) continue;
        if (IsPunct(t, "(")) { ++depth; atTarget = false; continue; }
        if (IsPunct(t, ")")) { --depth; continue; }
        if (depth == 0 && IsWord(t, "WHERE")) { end = i; break; }
        if (depth == 0 && IsPunct(t, ",")) { atTarget = true; continue; }
        if (atTarget && IsNameToken(t)) {
            size_t dot = i + 1;
            if (dot + 1 < toks.size() && IsPunct(toks[dot], ".") && IsNameToken(toks[dot + 1]))
                toks.erase(toks.begin() + i, toks.begin() + dot + 1);
            atTarget = false;
            continue;
        }
        atTarget = false;
    }
    if (!extraTables.empty()) {
        while (!extraTables.empty() && extraTables.back().Kind == TTok::Space) extraTables.pop_back();
        while (!extraTables.empty() && extraTables.front().Kind == TTok::Space) extraTables.erase(extraTables.begin());
        std::vector<TToken> from;
        if (end == 0 || toks[end - 1].Kind != TTok::Space) from.push_back({TTok::Space, " "});
        from.push_back({TTok::Word, "FROM"});
        from.push_back({TTok::Space, " "});
        from.insert(from.end(), extraTables.begin(), extraTables.end());
        if (end < toks.size()) from.push_back({TTok::Space, " "});
        toks.insert(toks.begin() + end, from.begin(), from.end());
    }
}

// Takes "INTO t" out of the statement and records t in the plan: "SELECT a INTO t FROM u" leaves a
// plain SELECT of a from u. When it returns false, neither the tokens nor the plan have changed.
bool ExtractSelectInto(std::vector<TToken>& toks, TDbStatementPlan& plan) {
    auto s = Solid(toks);
    if (s.empty()) return false;
    if (!IsWord(toks[s[0]], "SELECT")) {
        // " INTO [T] From ..." (an empty select list) is still a SELECT ... INTO; SQLite rejects the rest.
        if (!IsWord(toks[s[0]], "INTO")) return false;
    }
    int depth = 0;
    for (size_t i = 0; i < toks.size(); ++i) {
        if (IsPunct(toks[i], "(")) ++depth;
        else if (IsPunct(toks[i], ")")) --depth;
        else if (depth == 0 && IsWord(toks[i], "FROM")) return false;
        else if (depth == 0 && IsWord(toks[i], "INTO")) {
            size_t t = i + 1;
            while (t < toks.size() && toks[t].Kind == TTok::Space) ++t;
            if (t >= toks.size() || !IsNameToken(toks[t])) Refuse("SELECT ... INTO needs a table name");
            plan.Kind = TDbStatementPlan::TKind::SelectInto;
            plan.Table = NameOf(toks[t]);
            toks.erase(toks.begin() + i, toks.begin() + t + 1);
            if (!IsWord(toks[s[0]], "SELECT")) toks.insert(toks.begin(), {TTok::Word, "SELECT"});
            return true;
        }
    }
    return false;
}

// A semicolon inside quotes belongs to its String token and parts nothing. One final ";" is
// dropped; anything but white space after it, even a second ";", is refused.
std::vector<TToken> TokenizeOneStatement(const std::string& text) {
    std::vector<TToken> toks = Tokenize(text);
    for (size_t i = 0; i < toks.size(); ++i) {
        if (!IsPunct(toks[i], ";")) continue;
        for (size_t j = i + 1; j < toks.size(); ++j)
            if (toks[j].Kind != TTok::Space) Refuse("Only one statement can be executed at a time");
        toks.erase(toks.begin() + i, toks.end());
        break;
    }
    while (!toks.empty() && toks.back().Kind == TTok::Space) toks.pop_back();
    while (!toks.empty() && toks.front().Kind == TTok::Space) toks.erase(toks.begin());
    if (toks.empty()) Refuse("The statement is empty");
    return toks;
}

// Judges by the first token alone, so a SELECT ... INTO that still has its INTO answers true as
// well.
bool StartsRowStatement(const std::vector<TToken>& toks, std::initializer_list<const char*> dialectWords) {
    auto s = Solid(toks);
    if (s.empty()) return false;
    const TToken& first = toks[s[0]];
    if (IsWord(first, "SELECT") || IsWord(first, "WITH") || IsWord(first, "VALUES") || IsPunct(first, "(")) return true;
    for (const char* w : dialectWords)
        if (IsWord(first, w)) return true;
    return false;
}

// Sorts a single type word, in any case and without its size, into a class. CURRENCY and DECIMAL
// share the class of the floating-point types, and a word in no list gives Other instead of an
// error.
TColumnTypeClass ColumnTypeClassOf(const std::string& typeWord) {
    const std::string w = UpperCase(typeWord);
    auto is = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (w == n) return true;
        return false;
    };
    using C = TColumnTypeClass;
    if (is({"TEXT", "CHAR", "VARCHAR", "NVARCHAR", "NCHAR", "STRING", "ALPHANUMERIC", "CHARACTER"})) return C::Text;
    if (is({"MEMO", "LONGTEXT", "LONGCHAR", "NOTE", "NTEXT"})) return C::Memo;
    if (is({"INTEGER", "INT", "LONG", "INTEGER4", "INT4"})) return C::Integer;
    if (is({"SMALLINT", "SHORT", "INTEGER2"})) return C::SmallInt;
    if (is({"BYTE", "TINYINT", "INTEGER1"})) return C::TinyInt;
    if (is({"BIGINT", "INT8"})) return C::BigInt;
    if (is({"FLOAT", "DOUBLE", "FLOAT8", "NUMBER", "REAL", "SINGLE", "FLOAT4", "IEEEDOUBLE", "IEEESINGLE",
            "CURRENCY", "MONEY", "NUMERIC", "DECIMAL"}))
        return C::Float;
    if (is({"DATETIME", "DATE", "TIME", "TIMESTAMP"})) return C::DateTime;
    if (is({"BIT", "YESNO", "LOGICAL", "LOGICAL1", "BOOLEAN"})) return C::Bit;
    if (is({"COUNTER", "AUTOINCREMENT"})) return C::Counter;
    if (w == "IDENTITY") return C::Identity;
    return C::Other;
}

}  // namespace sba::sqltok
