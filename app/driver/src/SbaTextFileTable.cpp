/*
 * Collects rows for one database table and loads them in bulk, by one of two roads chosen at
 * construction. In file mode rows are formatted into a buffer, written to a temporary delimited
 * text file and imported by one INSERT ... SELECT in Commit; in batch mode they go into a
 * client-side recordset that Commit sends with UpdateBatch. Callers add the columns first, then
 * call Append, SetValue and Post for each row, and Commit at the end. Rows that were never
 * committed are dropped by the destructor.
 */
#include "SbaTextFileTable.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cmath>
#include <charconv>
#include <cstring>
#include <exception>

#include "FileUtils.h"
#include "JetText.h"
#include "SbaDatabaseDataModule.h"
#include "SbaSettings.h"
#include "SysUtils.h"

namespace sba {

namespace {

constexpr size_t WriteChunk = 1 << 20;  // formatted lines are written in pieces of about this size

enum class TValueClass { Text, Integer, Float, Nothing };

// Decides how FormatRow writes a value. A kind outside the three groups writes nothing, but its
// delimiter still stands, so later columns keep their places.
TValueClass ClassOf(TFieldType kind) {
    switch (kind) {
    case TFieldType::ftString:
    case TFieldType::ftMemo:
    case TFieldType::ftWideString: return TValueClass::Text;
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord: return TValueClass::Integer;
    case TFieldType::ftFloat: return TValueClass::Float;
    default: return TValueClass::Nothing;
    }
}

// Each type text starts with a blank because it directly follows the quoted column name. A string
// column of size 10 gives " Text (10)"; a size below 1 leaves the length out.
std::string JetColumnType(const TSba_TextFileColumn& c) {
    switch (c.Kind) {
    case TFieldType::ftString:
    case TFieldType::ftWideString: return c.Size < 1 ? " Text" : " Text (" + IntToStr(c.Size) + ")";
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord: return " Integer";
    case TFieldType::ftFloat: return " Float";
    case TFieldType::ftMemo: return " Memo";
    default: return " Text";
    }
}

// Here a string without a usable size needs an explicit length and gets 120; size 10 gives "
// nvarchar(10)".
std::string ServerColumnType(const TSba_TextFileColumn& c) {
    switch (c.Kind) {
    case TFieldType::ftString:
    case TFieldType::ftWideString: return c.Size < 1 ? " nvarchar(120)" : " nvarchar(" + IntToStr(c.Size) + ")";
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord: return " Integer";
    case TFieldType::ftFloat: return " Float";
    case TFieldType::ftMemo: return " text";
    default: return " nvarchar(120)";
    }
}

TFieldType KindOfAdoType(TAdoDataType type) {
    switch (type) {
    case TAdoDataType::adSmallInt: return TFieldType::ftSmallint;
    case TAdoDataType::adInteger: return TFieldType::ftInteger;
    case TAdoDataType::adSingle:
    case TAdoDataType::adDouble: return TFieldType::ftFloat;
    case TAdoDataType::adLongVarWChar: return TFieldType::ftMemo;
    default: return TFieldType::ftString;  // adChar and every other type
    }
}

// Wraps the text in quotes and doubles each quote inside it: a"b becomes "a""b". Delimiters within
// the text then do not end the field.
void AppendQuoted(std::string& out, const std::string& text) {
    out += '"';
    size_t from = 0;
    for (;;) {
        const size_t q = text.find('"', from);
        if (q == std::string::npos) {
            out.append(text, from, std::string::npos);
            break;
        }
        out.append(text, from, q + 1 - from);
        out += '"';
        from = q + 1;
    }
    out += '"';
}

// Digits from the first non-zero one to the last, without the decimal point.
int SignificantDigits(const char* first, const char* last) {
    while (first < last && (*first == '-' || *first == '0' || *first == '.')) ++first;
    while (last > first && (last[-1] == '0' || last[-1] == '.')) --last;
    // Only the point is skipped now, and inner zeros count: "-0.01050" was cut to "105", which
    // gives 3.
    int n = 0;
    for (const char* p = first; p < last; ++p) n += *p != '.';
    return n;
}

void AppendInt(std::string& out, int32_t v) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

}  // namespace

void AppendImportFileFloatText(std::string& out, double value) {
    // The common forms are formatted here directly (the import's hot path); they are the runtime's
    // texts to the byte, which the other forms still come from.
    char buf[48];
    if (HideMessages.load()) {
        // Rows repeat a value in their aggregate columns: the last text is kept per thread.
        thread_local double lastValue = 0;
        thread_local char lastText[24];
        thread_local size_t lastLength = 0;
        // Zero and negative zero compare equal, so the sign bit is compared as well. A NaN never
        // equals the stored value and cannot hit the cache.
        if (lastLength > 0 && value == lastValue && std::signbit(value) == std::signbit(lastValue)) {
            out.append(lastText, lastLength);
            return;
        }
        // Whole numbers below 10^15 print as their digits.
        if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
            // In this range the cast is exact, and the text has at most 15 digits and a sign, so
            // it fits lastText without a length check.
            const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(value));
            out.append(buf, r.ptr);
            lastValue = value;
            lastLength = static_cast<size_t>(r.ptr - buf);
            std::memcpy(lastText, buf, lastLength);
            return;
        }
        if (std::isfinite(value)) {
            // The shortest text that reads back as the value, when it has at most 15 significant
            // digits and no exponent, is the 15-digit text (and much cheaper to make).
            const auto shortest = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
            // 0.1 passes with one digit. 0.30000000000000004 has 17 and goes on to the 15-digit
            // form below. A very large value does not fit buf in fixed notation, which shows in
            // ec.
            if (shortest.ec == std::errc() && SignificantDigits(buf, shortest.ptr) <= 15 &&
                std::fabs(value) >= 1e-4 && std::fabs(value) < 1e15) {
                out.append(buf, shortest.ptr);
                lastLength = static_cast<size_t>(shortest.ptr - buf);
                if (lastLength <= sizeof lastText) {
                    lastValue = value;
                    std::memcpy(lastText, buf, lastLength);
                } else {
                    // Zero marks the cache as empty; otherwise the new length would be paired with
                    // the older value and text.
                    lastLength = 0;
                }
                return;
            }
            // Rounding to 15 digits turns 0.30000000000000004 into 0.3. A result with an exponent,
            // such as 1e+15, is not used and falls through to FloatToDotText.
            const auto r = std::to_chars(buf, buf + sizeof buf, value == 0 ? 0.0 : value, std::chars_format::general, 15);
            if (r.ec == std::errc() && std::find(buf, r.ptr, 'e') == r.ptr) {
                out.append(buf, r.ptr);
                lastLength = static_cast<size_t>(r.ptr - buf);
                if (lastLength <= sizeof lastText) {
                    lastValue = value;
                    std::memcpy(lastText, buf, lastLength);
                } else {
                    lastLength = 0;
                }
                return;
            }
        }
        out += FloatToDotText(value);
        return;
    }
    // A sign character (blank or "-"), one digit, ".", 14 digits, "E", the exponent's sign and four digits.
    if (!(value < 0)) out += ' ';
    if (std::isfinite(value)) {
        // Negative zero is not below zero and has already got its blank; without this it would get
        // a minus sign too.
        const double v = value == 0 ? 0.0 : value;
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
        const char* e = r.ec == std::errc() ? std::find(buf, r.ptr, 'e') : r.ptr;
        // Here e points at the exponent mark, e[1] is its sign and the digits start at e + 2. They
        // are padded to four: 123.4 gives 1.23400000000000e+02, written as "
        // 1.23400000000000E+0002".
        if (e + 2 < r.ptr && r.ptr - (e + 2) <= 4) {
            out.append(static_cast<const char*>(buf), e);
            out += 'E';
            out += e[1];
            out.append(static_cast<size_t>(4 - (r.ptr - (e + 2))), '0');
            out.append(e + 2, static_cast<const char*>(r.ptr));
            return;
        }
    }
    out += FloatToStrF(value, TFloatFormat::ffExponent, 15, 4);
}

std::string ImportFileFloatText(double value) {
    std::string out;
    AppendImportFileFloatText(out, value);
    return out;
}

TSba_TextFileTable::TSba_TextFileTable(TSba_DatabaseDataModule* database, const std::string& tableName)
    : database_(database), tableName_(tableName) {
    delimiter_ = GetListDelimiter();
    // Batch mode needs a database of kind 2. Without a database file mode is chosen: rows can
    // still be formatted and written, but Commit fails.
    mode_ = database_ && database_->DBType() == 2 ? 2 : 1;
}

// Anything still open was not committed: the file is deleted without being imported, and a pending
// batch is cancelled.
TSba_TextFileTable::~TSba_TextFileTable() {
    if (!opened_) return;
    if (mode_ == 1) {
        CloseFile();
        DeleteFile();
    } else {
        // An exception leaving a destructor would end the program, so a failed cancel is
        // swallowed.
        try {
            if (table_) table_->CancelBatch();
        } catch (...) {
        }
        table_.reset();
    }
}

// Names, types and values are parallel lists with one shared index. Columns must be complete
// before the first Append in file mode, because Open writes the heading line from them.
void TSba_TextFileTable::AddField(const std::string& name, TFieldType kind, int32_t size) {
    columnNames_.Add(name);
    columnTypes_.push_back({kind, size});
    values_.push_back(Variant::Null());
}

void TSba_TextFileTable::AddFieldsFromDataSet(TAdoDataSet& dataSet) {
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        TAdoField& f = dataSet.Fields(i);
        AddField(f.FieldName(), f.DataType(), f.Size());
    }
}

// Goes by the ADO type instead of the field's own kind, so only the five kinds KindOfAdoType
// returns can occur.
void TSba_TextFileTable::AddFieldsFromRecordset(TAdoDataSet& recordset) {
    for (int i = 0; i < recordset.FieldCount(); ++i) {
        TAdoField& f = recordset.Fields(i);
        AddField(f.FieldName(), KindOfAdoType(f.AdoType()), f.Size());
    }
}

void TSba_TextFileTable::ChangeField(const std::string& oldName, const std::string& newName, int32_t size,
                                     TFieldType kind) {
    // Only the first column with the name changes, and its current value is reset to null since it
    // may not suit the new kind. An unknown name is ignored.
    for (int i = 0; i < columnNames_.Count(); ++i) {
        if (!SameText(columnNames_[i], oldName)) continue;
        columnNames_.SetString(i, newName);
        columnTypes_[static_cast<size_t>(i)] = {kind, size};
        values_[static_cast<size_t>(i)] = Variant::Null();
        return;
    }
}

std::string TSba_TextFileTable::GetFieldName(int32_t index) const { return columnNames_[index]; }

// The value is stored as given; in file mode one that cannot be converted to the column's kind is
// noticed only when the row is formatted.
void TSba_TextFileTable::SetValue(int32_t index, const Variant& value) {
    if (index < 0 || index >= GetFieldCount()) throw Exception("Column index out of range: " + IntToStr(index));
    values_[static_cast<size_t>(index)] = value;
}

void TSba_TextFileTable::GetValue(int32_t index, Variant& value) const {
    if (index < 0 || index >= GetFieldCount()) throw Exception("Column index out of range: " + IntToStr(index));
    value = values_[static_cast<size_t>(index)];
}

std::string TSba_TextFileTable::CreateTableSql() const {
    const bool server = database_ && database_->DBType() == 2;
    std::string sql = "Create Table " + QuoteName(tableName_) + " ( ";
    for (size_t i = 0; i < columnTypes_.size(); ++i) {
        if (i) sql += ",";
        sql += " " + QuoteName(columnNames_[static_cast<int>(i)]);
        sql += server ? ServerColumnType(columnTypes_[i]) : JetColumnType(columnTypes_[i]);
    }
    return sql + ");";
}

void TSba_TextFileTable::CreateTable() {
    if (!database_) throw Exception("No database");
    database_->Connection().Execute(CreateTableSql());
}

// Sets opened_ only at the very end. After a failure it stays false, so the destructor does not
// delete a file at that path which this object did not create.
void TSba_TextFileTable::Open() {
    if (mode_ == 1) {
        fileName_ = "Temp" + GetUniqueName() + ".txt";
        folder_ = GetTempDir();
        const std::string path = folder_ + fileName_;
        // A new file of our own: never an entry that stands there already (a planted link).
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Once fdopen succeeds the stream owns the descriptor, and fclose closes both; only when
        // it fails must the descriptor be closed by hand.
        textFile_ = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
        if (!textFile_) {
            // Saved first, because close may change errno.
            const int err = errno;
            if (fd >= 0) ::close(fd);
            throw EInOutError("Cannot create file \"" + path + "\". " + std::strerror(err));
        }
        buffer_.clear();
        for (int i = 0; i < columnNames_.Count(); ++i) {
            if (i) buffer_ += delimiter_;
            buffer_ += columnNames_[i];
        }
        buffer_ += "\r\n";
    } else {
        if (!database_) throw Exception("No database");
        table_.reset();
        // Built in a local pointer, so a failing Open leaves table_ empty rather than holding a
        // half-opened table.
        auto table = std::make_unique<TAdoTable>();
        table->SetConnection(&database_->Connection());
        table->CursorLocation = TCursorLocation::clUseClient;
        table->LockType = TLockType::ltBatchOptimistic;
        table->CursorType = TCursorType::ctKeyset;
        table->SetTableName(tableName_);
        table->Open();
        table_ = std::move(table);
    }
    opened_ = true;
}

// The first call opens the file or table. In file mode nothing more happens here, as the row is
// only written by Post.
void TSba_TextFileTable::Append() {
    if (!opened_) Open();
    if (mode_ == 2) table_->Append();
}

void TSba_TextFileTable::FormatRow(std::string& line) const {
    // Null is written differently by class: a text column gets an empty pair of quotes, a number
    // column nothing at all between its delimiters.
    for (size_t i = 0; i < values_.size(); ++i) {
        if (i) line += delimiter_;
        const Variant& v = values_[i];
        switch (ClassOf(columnTypes_[i].Kind)) {
        case TValueClass::Text:
            if (v.Type() == VarType::Text) AppendQuoted(line, v.AsString());
            else AppendQuoted(line, v.IsEmptyOrNull() ? std::string() : v.AsString());
            break;
        case TValueClass::Integer:
            // An empty value leaves the field empty (a null in the table).
            if (!v.IsEmptyOrNull()) AppendInt(line, v.AsInt());
            break;
        case TValueClass::Float:
            if (!v.IsEmptyOrNull()) {
                const double d = v.AsDouble();
                // The import would read it back as an empty cell: refused, as the table writes do.
                if (!std::isfinite(d))
                    throw EConvertError("The value of column '" + columnNames_[static_cast<int>(i)] +
                                        "' is not a finite number");
                AppendImportFileFloatText(line, d);
            }
            break;
        case TValueClass::Nothing: break;
        }
    }
    line += "\r\n";
}

std::string TSba_TextFileTable::RowText() const {
    std::string line;
    FormatRow(line);
    return line;
}

void TSba_TextFileTable::WriteBuffer() {
    if (buffer_.empty() || !textFile_) return;
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), textFile_) != buffer_.size())
        throw EInOutError("Cannot write file \"" + folder_ + fileName_ + "\". " + std::strerror(errno));
    // Emptied only after the whole piece was written.
    buffer_.clear();
}

void TSba_TextFileTable::Post() {
    if (!opened_) throw Exception("Append must come before Post");
    if (mode_ == 1) {
        // The whole line is formatted first, so a value that cannot be converted leaves no half line.
        const size_t mark = buffer_.size();
        try {
            FormatRow(buffer_);
        } catch (...) {
            buffer_.resize(mark);
            throw;
        }
        // Checked after whole rows, so a piece holds at least 1048576 bytes and ends at a line
        // end.
        if (buffer_.size() >= WriteChunk) WriteBuffer();
        return;
    }
    // Values go to the table's fields by position, not by name, so the columns must be added in
    // the table's order. Surplus ones on either side are left alone.
    const int n = std::min(table_->FieldCount(), GetFieldCount());
    for (int i = 0; i < n; ++i) table_->Fields(i).SetValue(values_[static_cast<size_t>(i)]);
    table_->Post();
}

void TSba_TextFileTable::CloseFile() {
    if (!textFile_) return;
    std::FILE* f = textFile_;
    // Cleared before closing, so a second call finds nothing to close.
    textFile_ = nullptr;
    std::fclose(f);
}

void TSba_TextFileTable::DeleteFile() {
    if (fileName_.empty()) return;
    std::remove((folder_ + fileName_).c_str());
}

// In batch mode the table stays open for further rows. In file mode the object is closed again,
// whether the import worked or not, and the next Append starts a new file with the same columns.
void TSba_TextFileTable::Commit() {
    if (!opened_) return;
    if (mode_ == 2) {
        table_->UpdateBatch();
        return;
    }
    std::exception_ptr failure;
    try {
        // The order matters: the last rows must be written and the file closed before the INSERT
        // reads it, or rows still held in the stream's buffer would be absent.
        WriteBuffer();
        std::FILE* f = textFile_;
        textFile_ = nullptr;
        // Closing flushes the stream, so a write error can show up only here. textFile_ is already
        // null, which keeps the CloseFile below from closing it twice.
        if (f && std::fclose(f) != 0) throw EInOutError("Cannot close file \"" + folder_ + fileName_ + "\"");
        if (!database_) throw Exception("No database");
        database_->UseLoadProvider();
        database_->Connection().Execute("INSERT INTO " + QuoteName(tableName_) + " SELECT * FROM " +
                                        JetTextSource(folder_) + "." + fileName_);
    } catch (...) {
        // Held back so that the cleanup below runs first, then rethrown at the end.
        failure = std::current_exception();
    }
    // Whatever happened: the select provider again, no file left, closed.
    CloseFile();
    try {
        if (database_) database_->UseSelectProvider();
    } catch (...) {
        // The first failure wins: if the INSERT failed and switching the provider back fails too,
        // the caller gets the INSERT's error.
        if (!failure) failure = std::current_exception();
    }
    DeleteFile();
    buffer_.clear();
    opened_ = false;
    if (failure) std::rethrow_exception(failure);
}

}  // namespace sba
