/*
 * Turns one T-SQL statement into a PostgreSQL plan. Translate cuts the text into tokens and first
 * tries the commands that become plan kinds of their own, a server procedure or BULK INSERT; a
 * match fills the plan and ends the work. Other statements pass through a chain of rewrites that
 * edit the same token vector in place, and Render joins the result into plan.Sql. Because the
 * rewrites insert and erase tokens, positions found by one step do not hold for the next, so each
 * step looks up its own. Statements the matchers recognise but cannot accept end in Refuse.
 */
#include "TsqlDialect.h"

#include "SqlTokens.h"
#include "SysUtils.h"

namespace sba {

using namespace sqltok;

namespace {

// ALTER TABLE t ADD a x, b y -> ... ADD COLUMN a x, ADD COLUMN b y (after the shared rewrite has
// made the first ADD an ADD COLUMN).
void RewriteAddList(std::vector<TToken>& toks) {
    const auto s = Solid(toks);
    if (s.size() < 6 || !IsWord(toks[s[0]], "ALTER") || !IsWord(toks[s[1]], "TABLE") || !IsWord(toks[s[3]], "ADD")) return;
    // Commas inside parentheses belong to a type, as in decimal(10, 2), and must not start a new
    // column.
    int depth = 0;
    for (size_t i = s[3] + 1; i < toks.size(); ++i) {
        if (IsPunct(toks[i], "(")) ++depth;
        else if (IsPunct(toks[i], ")")) --depth;
        else if (depth == 0 && IsPunct(toks[i], ",")) {
            size_t next = i + 1;
            while (next < toks.size() && toks[next].Kind == TTok::Space) ++next;
            // An item that already has its own ADD stays as it is.
            if (next < toks.size() && IsWord(toks[next], "ADD")) continue;
            toks.insert(toks.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                        {{TTok::Space, " "}, {TTok::Word, "ADD"}, {TTok::Space, " "}, {TTok::Word, "COLUMN"}});
            // Steps over the four inserted tokens; the loop's ++i then lands on whatever followed
            // the comma.
            i += 4;
        }
    }
}

// "AS 'alias'" -> AS "alias": a column alias in quotes is a name on the server, not a string.
void RewriteQuotedAliases(std::vector<TToken>& toks) {
    for (size_t i = 0; i < toks.size(); ++i) {
        if (!IsWord(toks[i], "AS")) continue;
        size_t next = i + 1;
        while (next < toks.size() && toks[next].Kind == TTok::Space) ++next;
        if (next >= toks.size() || toks[next].Kind != TTok::String) continue;
        const std::string& quoted = toks[next].Text;
        std::string name;
        // Walks between the outer quotes and folds each doubled quote into one, so 'it''s' gives
        // it's.
        for (size_t k = 1; k + 1 < quoted.size(); ++k) {
            name += quoted[k];
            if (quoted[k] == '\'' && k + 2 < quoted.size() && quoted[k + 1] == '\'') ++k;
        }
        // As a Bracket token the alias gets its lower case and double quotes from Render, like
        // other quoted names.
        toks[next] = {TTok::Bracket, name};
    }
}

// Expects a String token that still has its outer quotes: 'a''b' gives a'b.
std::string Unquote(const TToken& t) {
    return StringReplace(t.Text.substr(1, t.Text.size() - 2), "''", "'");
}

std::string FoldedName(const TToken& t) { return LowerCase(NameOf(t)); }

// Gives toks.size() when only spaces are left, so the result must be tested before it is used as
// an index.
size_t SkipSpace(const std::vector<TToken>& toks, size_t k) {
    while (k < toks.size() && toks[k].Kind == TTok::Space) ++k;
    return k;
}

// Only bracketed and double-quoted names are quoted anew. Other tokens, spaces and strings
// included, go out with the text they hold.
std::string Render(const std::vector<TToken>& toks) {
    std::string out;
    for (const auto& t : toks) {
        if (t.Kind == TTok::Bracket || t.Kind == TTok::DQuoted) out += PgQuotedName(NameOf(t));
        else out += t.Text;
    }
    return out;
}

// N'text' -> 'text'.
void DropNationalPrefix(std::vector<TToken>& toks) {
    // The N must touch its string; with a space token between them nothing is erased.
    for (size_t i = 0; i + 1 < toks.size(); ++i)
        if (toks[i].Kind == TTok::Word && SameText(toks[i].Text, "N") && toks[i + 1].Kind == TTok::String)
            toks.erase(toks.begin() + static_cast<long>(i));
}

// Positions of the top-level commas of the group that starts after `open`, and its end.
std::vector<size_t> ArgumentCommas(const std::vector<TToken>& toks, size_t open, size_t& close) {
    // For (a, f(b, c), d) this collects the commas after a and before d; the one inside f( ) is at
    // depth 1.
    std::vector<size_t> commas;
    int depth = 0;
    for (size_t i = open + 1; i < toks.size(); ++i) {
        if (IsPunct(toks[i], "(")) ++depth;
        else if (IsPunct(toks[i], ")")) {
            // A closing parenthesis at depth 0 is the partner of `open` itself.
            if (depth == 0) {
                close = i;
                return commas;
            }
            --depth;
        } else if (depth == 0 && IsPunct(toks[i], ",")) {
            commas.push_back(i);
        }
    }
    // There is no value to return here, so the code relies on Refuse not coming back.
    Refuse("Unbalanced parentheses in the statement");
}

// Works on words followed by an opening parenthesis, with or without spaces between. Arguments are
// visited later in the same pass, so nested calls are rewritten too.
void RewriteFunctions(std::vector<TToken>& toks) {
    static const struct {
        const char* from;
        const char* to;
    } renames[] = {{"LOG", "ln"},       {"Std", "stddev_samp"}, {"StDev", "stddev_samp"}, {"StDevP", "stddev_pop"},
                   {"ISNULL", "coalesce"}, {"LEN", "length"}};
    for (size_t i = 0; i < toks.size(); ++i) {
        if (toks[i].Kind != TTok::Word) continue;
        size_t open = SkipSpace(toks, i + 1);
        if (open >= toks.size() || !IsPunct(toks[open], "(")) continue;
        // A qualified name (x.LOG) is a column, not a function.
        if (i > 0 && IsPunct(toks[i - 1], ".")) continue;
        for (const auto& r : renames)
            if (SameText(toks[i].Text, r.from)) toks[i].Text = r.to;
        if (!SameText(toks[i].Text, "Round")) continue;
        size_t close = 0;
        auto commas = ArgumentCommas(toks, open, close);
        // Only the two-argument form needs the cast; other calls keep their text.
        if (commas.size() != 1) continue;
        // round(x, n) exists for numeric only; the answer stays a double.
        toks[i].Text = "round";
        // Inserts from back to front so that the earlier positions stay valid. Round(x, 2) becomes
        // round(CAST((x) AS numeric), 2)::float8; the extra parentheses keep an expression such as
        // a + b whole.
        toks.insert(toks.begin() + static_cast<long>(close) + 1, {TTok::Word, "::float8"});
        toks.insert(toks.begin() + static_cast<long>(commas[0]), {TTok::Word, ") AS numeric)"});
        toks.insert(toks.begin() + static_cast<long>(open) + 1, {TTok::Word, "CAST(("});
    }
}

// The first text value of a procedure's arguments: "@dbname = N'x'" or a positional 'x'.
std::string FirstTextArgument(const std::vector<TToken>& toks, size_t from) {
    for (size_t i = from; i < toks.size(); ++i)
        if (toks[i].Kind == TTok::String) return Unquote(toks[i]);
    return "";
}

// Needs at least one non-space token, since s[0] is read at once. A false result leaves toks
// unchanged for the matchers and rewrites that follow.
bool MatchProcedure(std::vector<TToken>& toks, TDbStatementPlan& plan) {
    auto s = Solid(toks);
    size_t first = 0;
    if (IsWord(toks[s[0]], "EXEC") || IsWord(toks[s[0]], "EXECUTE")) {
        if (s.size() < 2) return false;
        first = 1;
    }
    const TToken& name = toks[s[first]];
    if (name.Kind != TTok::Word) return false;
    if (SameText(name.Text, "xp_fixeddrives")) {
        if (s.size() != first + 1) Refuse("xp_fixeddrives takes no arguments");
        plan.Kind = TDbStatementPlan::TKind::FixedDrives;
        plan.ReturnsRows = true;
        return true;
    }
    bool attach = SameText(name.Text, "sp_attach_db");
    if (!attach && !SameText(name.Text, "sp_detach_db")) return false;
    // The erased tokens all lie after the procedure name, so the reference `name` and the position
    // s[first] still hold.
    DropNationalPrefix(toks);
    // Later strings, such as file names or the 'true' of sp_detach_db, are not read.
    std::string db = FirstTextArgument(toks, s[first] + 1);
    if (db.empty()) Refuse(name.Text + " needs a database name");
    plan.Kind = attach ? TDbStatementPlan::TKind::AttachDatabase : TDbStatementPlan::TKind::DetachDatabase;
    plan.Table = LowerCase(db);
    return true;
}

// BULK INSERT [db.][schema.]T FROM 'file' [WITH (FIELDTERMINATOR = 'x', ROWTERMINATOR = 'y')]
bool MatchBulkInsert(const std::vector<TToken>& toks, TDbStatementPlan& plan) {
    auto s = Solid(toks);
    if (s.size() < 2 || !IsWord(toks[s[0]], "BULK") || !IsWord(toks[s[1]], "INSERT")) return false;
    size_t k = 2;
    std::vector<std::string> parts;
    for (;;) {
        // Reads name parts joined by dots; a dot must be followed by another name.
        if (k >= s.size() || !IsNameToken(toks[s[k]])) Refuse("BULK INSERT needs a table name");
        parts.push_back(FoldedName(toks[s[k]]));
        ++k;
        if (k < s.size() && IsPunct(toks[s[k]], ".")) {
            ++k;
            continue;
        }
        break;
    }
    if (k + 1 >= s.size() || !IsWord(toks[s[k]], "FROM") || toks[s[k + 1]].Kind != TTok::String)
        Refuse("BULK INSERT needs FROM and a file name");
    plan.Kind = TDbStatementPlan::TKind::BulkCopy;
    if (parts.size() > 3) Refuse("BULK INSERT: the table name has too many parts");
    plan.Table = parts.back();
    // With three parts the first is the database. The schema is dropped in both the two-part and
    // the three-part form.
    if (parts.size() == 3) plan.Database = parts.front();
    plan.File = Unquote(toks[s[k + 1]]);
    // These stay in force for an option that is not given, or when WITH is missing.
    plan.FieldTerminator = "\t";
    plan.RowTerminator = "\n";
    k += 2;
    if (k == s.size()) return true;
    if (!IsWord(toks[s[k]], "WITH") || k + 1 >= s.size() || !IsPunct(toks[s[k + 1]], "("))
        Refuse("BULK INSERT: WITH (...) expected");
    k += 2;
    for (;;) {
        // Each option takes three tokens, name, = and string, so all three must exist before they
        // are read.
        if (k + 2 >= s.size()) Refuse("BULK INSERT: unterminated options");
        const TToken& option = toks[s[k]];
        if (!IsPunct(toks[s[k + 1]], "=") || toks[s[k + 2]].Kind != TTok::String)
            Refuse("BULK INSERT: only FIELDTERMINATOR and ROWTERMINATOR are supported");
        // Decoded before the empty test: '\0' becomes one zero byte and passes, while '' is
        // refused.
        std::string value = DecodeTerminator(Unquote(toks[s[k + 2]]));
        if (value.empty()) Refuse("BULK INSERT: a terminator must not be empty");
        // If an option is repeated, the last value wins.
        if (IsWord(option, "FIELDTERMINATOR")) plan.FieldTerminator = value;
        else if (IsWord(option, "ROWTERMINATOR")) plan.RowTerminator = value;
        else Refuse("BULK INSERT: only FIELDTERMINATOR and ROWTERMINATOR are supported");
        k += 3;
        if (k < s.size() && IsPunct(toks[s[k]], ",")) {
            ++k;
            continue;
        }
        // The closing parenthesis must be the last token of the statement.
        if (k + 1 != s.size() || !IsPunct(toks[s[k]], ")")) Refuse("BULK INSERT: unterminated options");
        return true;
    }
}

}  // namespace

// Folding comes first, then each inner quote is doubled: My"Col gives "my""col".
std::string PgQuotedName(const std::string& name) {
    std::string out = "\"";
    for (char c : LowerCase(name)) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

std::string DecodeTerminator(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            char c = text[i + 1];
            const char* decoded = c == 'n' ? "\n" : c == 't' ? "\t" : c == 'r' ? "\r" : c == '\\' ? "\\" : nullptr;
            // A zero byte needs its own branch, because appending it as a C string would add
            // nothing.
            if (c == '0') {
                out += '\0';
                ++i;
                continue;
            }
            if (decoded) {
                out += decoded;
                ++i;
                continue;
            }
        }
        // Ordinary characters, unknown escapes and a lone backslash at the end are kept as
        // written, so \q stays two characters.
        out += text[i];
    }
    return out;
}

std::string TsqlTypeToPg(const std::string& typeWord, int size) {
    switch (ColumnTypeClassOf(typeWord)) {
        // Only text types use the size. Without a positive one the length is 255: nvarchar with -1
        // gives varchar(255).
        case TColumnTypeClass::Text: return "varchar(" + std::to_string(size > 0 ? size : 255) + ")";
        case TColumnTypeClass::Memo: return "text";
        case TColumnTypeClass::Integer: return "integer";
        case TColumnTypeClass::SmallInt:
        // PostgreSQL has no one-byte integer, so TinyInt shares the two-byte type.
        case TColumnTypeClass::TinyInt: return "smallint";
        case TColumnTypeClass::BigInt: return "bigint";
        case TColumnTypeClass::Float:
        // Times are kept as day numbers, as the engine writes them.
        case TColumnTypeClass::DateTime: return "double precision";
        case TColumnTypeClass::Bit: return "boolean";
        case TColumnTypeClass::Counter: return "serial";
        case TColumnTypeClass::Identity:
        case TColumnTypeClass::Other: break;
    }
    // Identity ends here too, so its word passes through unchanged.
    return typeWord;
}

TDbStatementPlan TTsqlPgDialect::Translate(const std::string& text) const {
    std::vector<TToken> toks = TokenizeOneStatement(text);
    TDbStatementPlan plan;
    // Runs before the rewrites, because these commands give a filled plan and no SQL text.
    if (MatchProcedure(toks, plan) || MatchBulkInsert(toks, plan)) return plan;

    DropNationalPrefix(toks);
    // The table name is kept in the plan, outside the tokens, so Render cannot fold it and it is
    // folded here.
    if (ExtractSelectInto(toks, plan)) plan.Table = LowerCase(plan.Table);
    RewriteTop(toks);
    RewriteCreateTable(toks, TsqlTypeToPg);
    RewriteAlterTable(toks, TsqlTypeToPg);
    RewriteAddList(toks);
    RewriteUpdate(toks);
    RewriteFunctions(toks);
    RewriteQuotedAliases(toks);
    plan.Sql = Render(toks);
    // Asked only while the kind is still Plain; a plan of another kind keeps the ReturnsRows it
    // has.
    if (plan.Kind == TDbStatementPlan::TKind::Plain) plan.ReturnsRows = StartsRowStatement(toks, {"SHOW"});
    return plan;
}

}  // namespace sba
