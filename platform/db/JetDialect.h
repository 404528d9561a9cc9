#pragma once
// The Jet dialect on SQLite: the texts the engine writes for file databases, as SQLite plans.
//  - "SELECT ... INTO [T] FROM ..." -> SelectInto (T created from the result's columns; exact row count)
//  - "SELECT [DISTINCT] TOP n ..." -> "... LIMIT n" (per SELECT, also in sub-queries)
//  - "/" divides as floating point
//  - [name] with "]]" inside -> "name" quoted for SQLite
//  - Jet column types in CREATE TABLE and ALTER TABLE ... ADD (Text (n), Memo, Integer, Long, ...)
//  - "UPDATE [A],[B] SET [A].[c] = [B].[d] WHERE ..." -> "UPDATE A SET c = B.d FROM B WHERE ..."
//  - "INSERT INTO T SELECT * FROM [Text; Database=dir].file" -> TextImport of dir/file into T
//  - one statement per execute: text after the first complete statement is refused
// The Jet functions (int, SGN, sqr, Std, LOG, Round) are registered on every SQLite connection.
#include <string>

#include "DbDialect.h"
#include "DbTypes.h"

namespace sba {

class TJetSqliteDialect : public TDbDialectAdapter {
public:
    TDbStatementPlan Translate(const std::string& text) const override;
};

// The SQLite column type of a Jet type word with its optional size ("Text", 50 -> "VARCHAR(50)").
// size < 0: none given. Unknown words come back unchanged.
std::string JetTypeToSqlite(const std::string& typeWord, int size);
// The field kind and size of an SQLite declared type ("VARCHAR(50)" -> ftWideString, 50).
void FieldKindOfDeclaredType(const std::string& declaredType, TFieldType& kind, int& size);

}  // namespace sba
