#pragma once
// The dialect step: a statement as the engine writes it (Jet or T-SQL) becomes a plan for one backend.
#include <memory>
#include <string>

namespace sba {

// What the backend is asked to do for one input statement.
struct TDbStatementPlan {
    enum class TKind {
        Plain,       // Sql is one backend statement
        SelectInto,  // Sql is the SELECT without its target; Table receives its rows (created)
        TextImport,  // load the delimited file File into Table (Jet text driver form)
        BulkCopy,    // load File into Table with FieldTerminator / RowTerminator (BULK INSERT form)
        AttachDatabase,  // servers: make the database Table available (sp_attach_db)
        DetachDatabase,  // servers: close this program's connections to the database Table (sp_detach_db)
        FixedDrives      // servers: rows (drive, megabytes free) of the server's storage (xp_fixeddrives)
    };
    TKind Kind = TKind::Plain;
    std::string Sql;
    std::string Table;            // unquoted name (the database name for the server kinds)
    std::string File;             // TextImport / BulkCopy: the file's path
    std::string FieldTerminator;  // BulkCopy
    std::string RowTerminator;    // BulkCopy
    std::string Database;         // BulkCopy: the database the target names ("" when none)
    bool ReturnsRows = false;     // Plain: the statement yields rows (SELECT, PRAGMA ...)
    // Set by the caller: the statement's time limit in seconds (0: none). Past it the statement
    // stops and raises "Query timeout expired".
    int TimeoutSec = 0;
};

// Translates input texts to backend plans. Raises EDatabaseError for text after the first complete
// statement (one statement per execute) and for forms the backend cannot run.
class TDbDialectAdapter {
public:
    virtual ~TDbDialectAdapter() = default;
    virtual TDbStatementPlan Translate(const std::string& text) const = 0;
};

}  // namespace sba
