#pragma once
// Tokens of the statements the engine writes, and the rewrites that the Jet and T-SQL dialects share.
#include <initializer_list>
#include <string>
#include <vector>

#include "DbDialect.h"
#include "DbTypes.h"

namespace sba::sqltok {

enum class TTok { Space, Word, Number, String, DQuoted, Bracket, Punct };

struct TToken {
    TTok Kind;
    std::string Text;  // as written; for Bracket the name inside with "]]" undone
};

// Raises EDatabaseError with DB_E_ERRORSINCOMMAND.
[[noreturn]] void Refuse(const std::string& message);
// Splits a statement; unterminated quotes and brackets are refused.
std::vector<TToken> Tokenize(const std::string& s);
// Tokens of one statement without its final ";" and outer blanks; text after a ";" and an empty
// statement are refused.
std::vector<TToken> TokenizeOneStatement(const std::string& text);

bool IsWord(const TToken& t, const char* w);
bool IsPunct(const TToken& t, const char* p);
// Indexes of the tokens that are not blanks.
std::vector<size_t> Solid(const std::vector<TToken>& toks);
// A table or column name token: its plain name.
std::string NameOf(const TToken& t);
bool IsNameToken(const TToken& t);
// Position of the token that closes the group opened before `from` (or toks.size()).
size_t GroupEnd(const std::vector<TToken>& toks, size_t from);

// SELECT [DISTINCT] TOP n ... -> SELECT [DISTINCT] ... LIMIT n, for every SELECT.
void RewriteTop(std::vector<TToken>& toks);
// Column types of CREATE TABLE (...) and ALTER TABLE ... ADD [COLUMN] through a type mapper
// (type word, size or -1 -> backend type; unknown words come back unchanged).
// The kinds of column type words both dialects accept in CREATE and ALTER TABLE (case ignored).
enum class TColumnTypeClass { Other, Text, Memo, Integer, SmallInt, TinyInt, BigInt, Float, DateTime, Bit, Counter, Identity };
TColumnTypeClass ColumnTypeClassOf(const std::string& typeWord);
using TTypeMapper = std::string (*)(const std::string& typeWord, int size);
void RewriteCreateTable(std::vector<TToken>& toks, TTypeMapper mapType);
void RewriteAlterTable(std::vector<TToken>& toks, TTypeMapper mapType);
// UPDATE [A],[B] SET [A].[c] = ... WHERE ... -> UPDATE A SET c = ... FROM B WHERE ...
// (assignment targets always lose their table qualifier).
void RewriteUpdate(std::vector<TToken>& toks);
// SELECT list INTO target rest -> plan SelectInto(target) with the tokens "SELECT list rest".
bool ExtractSelectInto(std::vector<TToken>& toks, TDbStatementPlan& plan);

// A plain statement returns rows when its first word is SELECT, WITH or VALUES, one of the
// dialect's own row words, or it opens with "(".
bool StartsRowStatement(const std::vector<TToken>& toks, std::initializer_list<const char*> dialectWords);

}  // namespace sba::sqltok
