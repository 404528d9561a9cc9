/*
 * Maps field kinds to record set type numbers, carries provider errors in an exception, and writes
 * names and strings as statement text. TableRef relies on IsPlainDbName to decide whether
 * QuoteName is needed, and IsOneBracketedName accepts the form that QuoteName writes. The two
 * error tests look through the whole error list, so one matching entry is enough.
 */
#include "DbTypes.h"

namespace sba {

TAdoDataType AdoDataTypeOf(TFieldType kind) {
    switch (kind) {
    case TFieldType::ftString: return TAdoDataType::adVarChar;
    case TFieldType::ftWideString: return TAdoDataType::adVarWChar;
    case TFieldType::ftFixedChar: return TAdoDataType::adChar;
    case TFieldType::ftSmallint: return TAdoDataType::adSmallInt;
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc: return TAdoDataType::adInteger;
    // ftWord is the kind FieldKindOfDeclaredType gives a TINYINT column, hence the one-byte type.
    case TFieldType::ftWord: return TAdoDataType::adUnsignedTinyInt;
    case TFieldType::ftLargeint: return TAdoDataType::adBigInt;
    case TFieldType::ftBoolean: return TAdoDataType::adBoolean;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency: return TAdoDataType::adDouble;
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: return TAdoDataType::adDate;
    case TFieldType::ftMemo:
    case TFieldType::ftFmtMemo: return TAdoDataType::adLongVarWChar;
    // Kinds without a case above, such as ftBlob and ftBCD, report adEmpty.
    default: return TAdoDataType::adEmpty;
    }
}

// An exception built from a message alone gets one entry holding that message, so code that reads
// Errors() finds the text there too. The message has been moved into the base by then, so it is
// read back through Message().
EDatabaseError::EDatabaseError(std::string message, std::vector<TDbError> errors)
    : Exception(std::move(message)), errors_(std::move(errors)) {
    if (errors_.empty()) {
        TDbError e;
        e.Description = Message();
        errors_.push_back(std::move(e));
    }
}

std::string QuoteName(const std::string& name) {
    std::string out = "[";
    for (char c : name) {
        out += c;
        if (c == ']') out += ']';
    }
    out += ']';
    return out;
}

std::string QuoteSqlString(const std::string& value) {
    std::string out = "'";
    for (char c : value) {
        out += c;
        if (c == '\'') out += '\'';
    }
    out += '\'';
    return out;
}

// The explicit ranges keep the result independent of the locale. An empty name is not plain, so
// TableRef brackets it; a leading digit is accepted.
bool IsPlainDbName(const std::string& name) {
    if (name.empty()) return false;
    for (unsigned char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

bool IsOneBracketedName(const std::string& text) {
    if (text.size() < 2 || text.front() != '[' || text.back() != ']') return false;
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        if (text[i] != ']') continue;
        // A "]" must be followed by a second one that is not the closing bracket. "[a]]" fails
        // because its pair would use up the last character, and "[a], [b]" fails at the comma.
        if (i + 2 >= text.size() || text[i + 1] != ']') return false;
        // Steps over the second "]" of the pair, which would otherwise be taken as the start of a
        // new one.
        ++i;
    }
    return true;
}

std::string TableRef(const std::string& name) { return IsPlainDbName(name) ? name : QuoteName(name); }

// SQLSTATE class 08 covers connection exceptions, so the first two characters decide.
bool IsConnectionFailure(const EDatabaseError& e) {
    for (const TDbError& err : e.Errors())
        if (err.SQLState.rfind("08", 0) == 0) return true;
    return false;
}

// 53300 is PostgreSQL's state for too many connections.
bool IsConnectionLimitRefusal(const EDatabaseError& e) {
    // libpq gives no state for a refused log-in: the server's reason tells it.
    for (const TDbError& err : e.Errors())
        if (err.SQLState == "53300" || err.Description.find("too many clients already") != std::string::npos ||
            err.Description.find("too many connections for") != std::string::npos)
            return true;
    return false;
}

}  // namespace sba
