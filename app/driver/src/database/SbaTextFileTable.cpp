#include "SbaTextFileTable.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <charconv>
#include <cstring>
#include <exception>
#include <iterator>

#include "FileUtils.h"
#include "FloatText.h"
#include "JetText.h"
#include "SbaDatabaseDataModule.h"
#include "SbaSettings.h"
#include "SysUtils.h"

namespace sba {

namespace {

constexpr size_t WriteChunk = 1 << 20;  // formatted lines are written in pieces of about this size

enum class TValueClass { Text, Integer, Float, Nothing };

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

void AppendInt(std::string& out, int32_t v) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// The short form of a value whose shortest digits are its 15 significant digits: the runtime's
// general form, which has no exponent from 1E-4 up to below 1E15. Null when it does not apply.
char* WriteShortForm(char* p, double value) {
    char digits[17];
    int count = 0, exponent = 0;
    if (!detail::RoundedDigits15(value, digits, count, exponent) || exponent < -3 || exponent > 15) return nullptr;
    if (value < 0) *p++ = '-';
    if (exponent <= 0) {
        *p++ = '0';
        *p++ = '.';
        for (int i = exponent; i < 0; ++i) *p++ = '0';
        for (int i = 0; i < count; ++i) *p++ = digits[i];
    } else {
        for (int i = 0; i < exponent; ++i) *p++ = i < count ? digits[i] : '0';
        if (count > exponent) {
            *p++ = '.';
            for (int i = exponent; i < count; ++i) *p++ = digits[i];
        }
    }
    return p;
}

// The long form: a sign character (blank or "-"), one digit, ".", 14 digits, "E", the exponent's
// sign and four digits. Null when it does not apply.
char* WriteLongForm(char* p, double value) {
    char digits[17];
    int count = 0, exponent = 0;
    if (!detail::RoundedDigits15(value, digits, count, exponent) &&
        !detail::ShortestDigits15(value, digits, count, exponent))
        return nullptr;
    static constexpr char Zeros[] = " 0.00000000000000E+0000";
    std::memcpy(p, Zeros, 23);
    if (value < 0) p[0] = '-';
    p[1] = digits[0];
    for (int i = 1; i < count; ++i) p[2 + i] = digits[i];
    int e = exponent - 1;
    if (e < 0) {
        p[18] = '-';
        e = -e;
    }
    p[19] = static_cast<char>('0' + e / 1000);
    p[20] = static_cast<char>('0' + e / 100 % 10);
    p[21] = static_cast<char>('0' + e / 10 % 10);
    p[22] = static_cast<char>('0' + e % 10);
    return p + 23;
}

// A row repeats values in its aggregate columns (its maximum and minimum are the value a few columns
// before them): the texts of the last few values are kept, per thread.
class TRecentTexts {
public:
    // The kept text of value written at out; its end, or null when it is not kept.
    // (Zeros, whose sign the texts tell apart, are whole numbers and never come here.)
    char* Write(char* out, double value) const {
        for (const TEntry& e : entries_)
            if (e.Length > 0 && e.Value == value) {
                std::memcpy(out, e.Text, e.Length);
                return out + e.Length;
            }
        return nullptr;
    }
    void Keep(double value, const char* text, const char* end) {
        TEntry& e = entries_[next_++ % std::size(entries_)];
        e.Value = value;
        e.Length = static_cast<size_t>(end - text);
        std::memcpy(e.Text, text, e.Length);
    }

private:
    struct TEntry {
        double Value = 0;
        size_t Length = 0;  // 0: empty
        char Text[ImportFileFloatTextMax];
    };
    TEntry entries_[4];
    unsigned next_ = 0;
};

char* CopyText(char* out, const std::string& text) {
    // The runtime's forms are short (at most a sign, 15 digits, a point and an exponent).
    if (text.size() > ImportFileFloatTextMax) throw Exception("Number text too long: " + text);
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

}  // namespace

char* WriteImportFileFloatText(char* out, double value) {
    // The common forms are formatted here directly (the import's hot path); they are the runtime's
    // texts to the byte, which the other forms still come from.
    if (HideMessages.load(std::memory_order_relaxed)) {
        // Whole numbers below 10^15 print as their digits (a negative zero as "0").
        if (std::fabs(value) < 1e15 && value == std::trunc(value))
            return std::to_chars(out, out + ImportFileFloatTextMax, static_cast<int64_t>(value)).ptr;
        thread_local TRecentTexts recent;
        if (char* end = recent.Write(out, value)) return end;
        char* end = WriteShortForm(out, value);
        if (!end && std::isfinite(value)) {
            const auto r = std::to_chars(out, out + ImportFileFloatTextMax, value, std::chars_format::general, 15);
            if (r.ec == std::errc() && std::find(out, r.ptr, 'e') == r.ptr) end = r.ptr;
        }
        if (!end) return CopyText(out, FloatToDotText(value));
        recent.Keep(value, out, end);
        return end;
    }
    if (value == 0) value = 0.0;  // a negative zero too
    if (char* end = WriteLongForm(out, value)) return end;
    if (value == 0) return CopyText(out, " 0.00000000000000E+0000");
    if (std::isfinite(value)) {
        // More than 15 shortest digits: the 15 rounded ones.
        char buf[ImportFileFloatTextMax];
        const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
        const char* e = r.ec == std::errc() ? std::find(buf, r.ptr, 'e') : r.ptr;
        if (e + 2 < r.ptr && r.ptr - (e + 2) <= 4) {
            char* p = out;
            *p++ = value < 0 ? '-' : ' ';
            p = std::copy(static_cast<const char*>(buf), e, p);
            *p++ = 'E';
            *p++ = e[1];
            p = std::fill_n(p, 4 - (r.ptr - (e + 2)), '0');
            return std::copy(e + 2, static_cast<const char*>(r.ptr), p);
        }
    }
    return CopyText(out, (value < 0 ? "" : " ") + FloatToStrF(value, TFloatFormat::ffExponent, 15, 4));
}

void AppendImportFileFloatText(std::string& out, double value) {
    char buf[ImportFileFloatTextMax];
    out.append(buf, WriteImportFileFloatText(buf, value));
}

std::string ImportFileFloatText(double value) {
    std::string out;
    AppendImportFileFloatText(out, value);
    return out;
}

TSba_TextFileTable::TSba_TextFileTable(TSba_DatabaseDataModule* database, const std::string& tableName)
    : database_(database), tableName_(tableName) {
    delimiter_ = GetListDelimiter();
    mode_ = database_ && database_->DBType() == 2 ? 2 : 1;
}

TSba_TextFileTable::~TSba_TextFileTable() {
    if (!opened_) return;
    if (mode_ == 1) {
        CloseFile();
        DeleteFile();
    } else {
        try {
            if (table_) table_->CancelBatch();
        } catch (...) {
        }
        table_.reset();
    }
}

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

void TSba_TextFileTable::AddFieldsFromRecordset(TAdoDataSet& recordset) {
    for (int i = 0; i < recordset.FieldCount(); ++i) {
        TAdoField& f = recordset.Fields(i);
        AddField(f.FieldName(), KindOfAdoType(f.AdoType()), f.Size());
    }
}

void TSba_TextFileTable::ChangeField(const std::string& oldName, const std::string& newName, int32_t size,
                                     TFieldType kind) {
    for (int i = 0; i < columnNames_.Count(); ++i) {
        if (!SameText(columnNames_[i], oldName)) continue;
        columnNames_.SetString(i, newName);
        columnTypes_[static_cast<size_t>(i)] = {kind, size};
        values_[static_cast<size_t>(i)] = Variant::Null();
        return;
    }
}

std::string TSba_TextFileTable::GetFieldName(int32_t index) const { return columnNames_[index]; }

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

void TSba_TextFileTable::Open() {
    if (mode_ == 1) {
        fileName_ = "Temp" + GetUniqueName() + ".txt";
        folder_ = GetTempDir();
        const std::string path = folder_ + fileName_;
        // A new file of our own: never an entry that stands there already (a planted link).
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        textFile_ = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
        if (!textFile_) {
            const int err = errno;
            if (fd >= 0) ::close(fd);
            throw EInOutError("Cannot create file \"" + path + "\". " + std::strerror(err));
        }
        buffer_.clear();
        // The header is one line whatever the names hold (the columns are taken by position): a line
        // break in a name would make the rest of it a row.
        for (int i = 0; i < columnNames_.Count(); ++i) {
            if (i) buffer_ += delimiter_;
            for (char c : columnNames_[i]) buffer_ += (c == '\r' || c == '\n') ? ' ' : c;
        }
        buffer_ += "\r\n";
    } else {
        if (!database_) throw Exception("No database");
        table_.reset();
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

void TSba_TextFileTable::Append() {
    if (!opened_) Open();
    if (mode_ == 2) table_->Append();
}

void TSba_TextFileTable::FormatRow(std::string& line) const {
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
        if (buffer_.size() >= WriteChunk) WriteBuffer();
        return;
    }
    const int n = std::min(table_->FieldCount(), GetFieldCount());
    for (int i = 0; i < n; ++i) table_->Fields(i).SetValue(values_[static_cast<size_t>(i)]);
    table_->Post();
}

void TSba_TextFileTable::CloseFile() {
    if (!textFile_) return;
    std::FILE* f = textFile_;
    textFile_ = nullptr;
    std::fclose(f);
}

void TSba_TextFileTable::DeleteFile() {
    if (fileName_.empty()) return;
    std::remove((folder_ + fileName_).c_str());
}

void TSba_TextFileTable::Commit() {
    if (!opened_) return;
    if (mode_ == 2) {
        table_->UpdateBatch();
        return;
    }
    std::exception_ptr failure;
    try {
        WriteBuffer();
        std::FILE* f = textFile_;
        textFile_ = nullptr;
        if (f && std::fclose(f) != 0) throw EInOutError("Cannot close file \"" + folder_ + fileName_ + "\"");
        if (!database_) throw Exception("No database");
        database_->UseLoadProvider();
        database_->Connection().Execute("INSERT INTO " + QuoteName(tableName_) + " SELECT * FROM " +
                                        JetTextSource(folder_) + "." + fileName_);
    } catch (...) {
        failure = std::current_exception();
    }
    // Whatever happened: the select provider again, no file left, closed.
    CloseFile();
    try {
        if (database_) database_->UseSelectProvider();
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    DeleteFile();
    buffer_.clear();
    opened_ = false;
    if (failure) std::rethrow_exception(failure);
}

}  // namespace sba
