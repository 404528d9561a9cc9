#pragma once
// The T-SQL dialect on PostgreSQL: the texts the engine writes for server databases, as PostgreSQL plans.
//  - [name], "name" -> "name" folded to lower case (one column is spelt in several cases); bare names
//    are left to the server, which folds them the same way
//  - N'text' -> 'text' (strings are taken as written: backslashes stay)
//  - LOG( -> ln(, Std( / StDev( -> stddev_samp(, ISNULL( -> coalesce(, LEN( -> length(
//  - Round(x, n) -> round on numeric, answered as double precision
//  - "SELECT ... INTO [T] FROM ..." -> SelectInto; "SELECT [DISTINCT] TOP n ..." -> "... LIMIT n"
//  - Jet and T-SQL column types in CREATE TABLE / ALTER TABLE ... ADD (the schema source is Jet)
//  - "UPDATE [A] SET [A].[c] = ..." -> the target without its table qualifier
//  - "BULK INSERT db.dbo.[T] FROM 'file' WITH (FIELDTERMINATOR = 'x', ROWTERMINATOR = '\n')" -> BulkCopy
//  - "sp_attach_db @dbname = N'x', ..." -> AttachDatabase x; "sp_detach_db 'x', 'true'" -> DetachDatabase x;
//    "xp_fixeddrives" -> FixedDrives (an optional EXEC / EXECUTE in front)
//  - one statement per execute: text after the first complete statement is refused
#include <string>

#include "DbDialect.h"

namespace sba {

class TTsqlPgDialect : public TDbDialectAdapter {
public:
    TDbStatementPlan Translate(const std::string& text) const override;
};

// The PostgreSQL column type of a Jet or T-SQL type word with its optional size ("nvarchar", 50 ->
// "varchar(50)"). size < 0: none given. Unknown words come back unchanged.
std::string TsqlTypeToPg(const std::string& typeWord, int size);
// A name as PostgreSQL sees it after folding: lower case, double-quoted, '"' doubled.
std::string PgQuotedName(const std::string& name);
// T-SQL terminator text ("\t", "\n", "\r", "\0", "\\" escapes) -> the bytes it stands for.
std::string DecodeTerminator(const std::string& text);

}  // namespace sba
