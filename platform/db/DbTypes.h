#pragma once
// Shared types of the database layer: field kinds, provider errors, column descriptions.
#include <cstdint>
#include <string>
#include <vector>

#include "SysUtils.h"

namespace sba {

// Field kinds with the class library's numbering (the Parts use these codes).
enum class TFieldType : uint8_t {
    ftUnknown = 0, ftString = 1, ftSmallint = 2, ftInteger = 3, ftWord = 4, ftBoolean = 5, ftFloat = 6,
    ftCurrency = 7, ftBCD = 8, ftDate = 9, ftTime = 10, ftDateTime = 11, ftBytes = 12, ftVarBytes = 13,
    ftAutoInc = 14, ftBlob = 15, ftMemo = 16, ftGraphic = 17, ftFmtMemo = 18, ftParadoxOle = 19,
    ftDBaseOle = 20, ftTypedBinary = 21, ftCursor = 22, ftFixedChar = 23, ftWideString = 24,
    ftLargeint = 25
};

// The data-access layer's own type numbers of a field, as record sets report them.
enum class TAdoDataType : int {
    adEmpty = 0, adSmallInt = 2, adInteger = 3, adSingle = 4, adDouble = 5, adDate = 7, adBoolean = 11,
    adUnsignedTinyInt = 17, adBigInt = 20, adChar = 129, adWChar = 130, adVarChar = 200,
    adLongVarChar = 201, adVarWChar = 202, adLongVarWChar = 203
};

TAdoDataType AdoDataTypeOf(TFieldType kind);

// Provider error numbers the callers examine.
constexpr uint32_t DB_E_ERRORSINCOMMAND = 0x80040E14u;  // the statement was rejected
constexpr uint32_t DB_E_CANCELED = 0x80040E4Eu;         // the statement was cancelled
constexpr uint32_t E_FAIL_DB = 0x80004005u;             // any other failure

// One entry of a connection's provider error list.
struct TDbError {
    uint32_t Number = E_FAIL_DB;   // provider error number (see above)
    int NativeError = 0;           // the engine's own code
    std::string Description;
    std::string SQLState;
    std::string Source;
};

// Raised by every operation of the layer. Message() is the provider's description (never a
// connection string with a password); Errors() the provider errors behind it.
class EDatabaseError : public Exception {
public:
    explicit EDatabaseError(std::string message, std::vector<TDbError> errors = {});
    const std::vector<TDbError>& Errors() const { return errors_; }
    uint32_t Number() const { return errors_.empty() ? E_FAIL_DB : errors_.front().Number; }

private:
    std::vector<TDbError> errors_;
};

// True when the error is a connection that could not be made or was lost (the server went away
// or stopped answering): trying the statement again on it is of no use.
bool IsConnectionFailure(const EDatabaseError& e);
// True when a log-in was refused for want of a free connection (the server's or the role's limit
// reached): the server answers, and a connection already open can run the statement.
bool IsConnectionLimitRefusal(const EDatabaseError& e);

// A column of a result or a table as the backend describes it.
struct TDbColumnInfo {
    std::string Name;
    TFieldType Kind = TFieldType::ftUnknown;  // ftUnknown: decided from the values
    int Size = 0;                             // declared text length; 0 for other kinds
    std::string DeclaredType;                 // the backend's declared type, "" for expressions
};

// Quoting for statements assembled from names and values.
// QuoteName("a]b") is "[a]]b]"; QuoteSqlString("it's") is "'it''s'".
std::string QuoteName(const std::string& name);
std::string QuoteSqlString(const std::string& value);
// Names this program generates contain [A-Za-z0-9_] only.
bool IsPlainDbName(const std::string& name);
// True for exactly one bracketed name: "[" ... "]" with every "]" inside doubled ("[a]]b]"), so
// that "[a], (SELECT ...) as [b]" is not one.
bool IsOneBracketedName(const std::string& text);
// A table name as statements write it: a plain name as it is, any other through QuoteName.
std::string TableRef(const std::string& name);

}  // namespace sba
