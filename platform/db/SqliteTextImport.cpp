// The Jet text-file import on SQLite: a delimited file loaded into a table in one transaction.
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "DbText.h"
#include "FloatText.h"
#include "RegularFile.h"
#include "SqliteQuoting.h"
#include "SqliteSession.h"
#include "SysUtils.h"

namespace sba {

namespace {

enum class TImportKind { Integer, Float, Text };

// The file's fault that stops the import; nothing of it is kept.
[[noreturn]] void FailTextFile(const std::string& path, const std::string& why) {
    TDbError e;
    e.Description = "Cannot read the text file '" + path + "': " + why;
    throw EDatabaseError(e.Description, {e});
}

// The kind each column's values are read as.
std::vector<TImportKind> ImportKinds(const std::vector<TDbColumnInfo>& columns) {
    std::vector<TImportKind> kinds;
    for (const auto& c : columns) {
        switch (c.Kind) {
        case TFieldType::ftInteger:
        case TFieldType::ftSmallint:
        case TFieldType::ftWord:
        case TFieldType::ftLargeint:
        case TFieldType::ftBoolean:
        case TFieldType::ftAutoInc: kinds.push_back(TImportKind::Integer); break;
        case TFieldType::ftFloat:
        case TFieldType::ftDateTime: kinds.push_back(TImportKind::Float); break;
        default: kinds.push_back(TImportKind::Text); break;
        }
    }
    return kinds;
}

// "INSERT INTO table VALUES (?,...)" of rows rows: the statement is stepped once for them all.
std::string InsertStatement(const std::string& table, size_t columns, size_t rows) {
    std::string row = "(";
    for (size_t i = 0; i < columns; ++i) row += i ? ",?" : "?";
    row += ")";
    std::string sql = "INSERT INTO " + SqliteQuotedName(table) + " VALUES " + row;
    for (size_t r = 1; r < rows; ++r) sql += "," + row;
    return sql;
}

// Rows per step of the insert: a statement of several rows costs less a row than a row at a time;
// bounded by the parameters a statement may have.
constexpr size_t RowsPerInsert = 64;
size_t RowsPerStatement(sqlite3* db, size_t columns) {
    const auto parameters = static_cast<size_t>(std::max(1, sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, -1)));
    return std::clamp<size_t>(parameters / std::max<size_t>(columns, 1), 1, RowsPerInsert);
}

// Only a regular file is read: a FIFO or a device would block or never end.
int OpenTextFile(const std::string& path) {
    const int fd = OpenRegularFile(path, true);
    if (fd < 0) {
        const int err = errno;
        FailTextFile(path, (err == EISDIR || err == ENODEV ? "it " : "") + RegularFileRefusal(err));
    }
    return fd;
}

inline void TrimBlanks(const char*& b, const char*& e) {
    while (b < e && (*b == ' ' || *b == '\t')) ++b;
    while (e > b && (e[-1] == ' ' || e[-1] == '\t')) --e;
}

inline bool ParseInt(const char* b, const char* e, int64_t& out) {
    if (b < e && *b == '+') ++b;
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e;
}

inline bool ParseFloat(const char* b, const char* e, double& out) {
    if (b < e && *b == '+') ++b;
    auto r = detail::DecimalFromChars(b, e, out);
    return r.ec == std::errc() && r.ptr == e;
}

// Rows parsed ahead of their inserts: one cell per column, the texts in one arena. A line parsed
// again (the buffer ended inside it) overwrites its cells and drops the texts it had added.
class TRowBatch {
public:
    static constexpr size_t Capacity = 4096;
    explicit TRowBatch(int columns) : columns_(static_cast<size_t>(columns)), cells_(Capacity * columns_) {}

    bool Full() const { return rows_ == Capacity; }
    size_t Rows() const { return rows_; }
    void Clear() {
        rows_ = 0;
        arena_.clear();
    }
    void BeginRow() { mark_ = arena_.size(); }
    void DropRow() { arena_.resize(mark_); }
    void EndRow() { ++rows_; }

    void Null(int idx) { Cell(idx).kind = TKind::Null; }
    void Int(int idx, int64_t v) {
        TCell& c = Cell(idx);
        c.kind = TKind::Int;
        c.i = v;
    }
    void Float(int idx, double v) {
        TCell& c = Cell(idx);
        c.kind = TKind::Float;
        c.d = v;
    }
    void Text(int idx, const char* b, const char* e) {
        TCell& c = Cell(idx);
        c.kind = TKind::Text;
        c.off = arena_.size();
        AppendDbText(arena_, std::string_view(b, static_cast<size_t>(e - b)));
        c.len = arena_.size() - c.off;
    }

    // Binds row r to the statement's parameters from first on; its texts stay valid until the batch
    // is cleared.
    void Bind(sqlite3_stmt* st, size_t r, int first = 1) const {
        const TCell* row = cells_.data() + r * columns_;
        for (size_t c = 0; c < columns_; ++c) {
            const int idx = static_cast<int>(c) + first;
            const TCell& cell = row[c];
            switch (cell.kind) {
            case TKind::Null: sqlite3_bind_null(st, idx); break;
            case TKind::Int: sqlite3_bind_int64(st, idx, cell.i); break;
            case TKind::Float: sqlite3_bind_double(st, idx, cell.d); break;
            case TKind::Text:
                sqlite3_bind_text(st, idx, arena_.data() + cell.off, static_cast<int>(cell.len), SQLITE_STATIC);
                break;
            }
        }
    }

private:
    enum class TKind : uint8_t { Null, Int, Float, Text };
    struct TCell {
        TKind kind = TKind::Null;
        union {
            int64_t i;
            double d;
        };
        size_t off = 0, len = 0;
    };
    TCell& Cell(int idx) { return cells_[rows_ * columns_ + static_cast<size_t>(idx - 1)]; }

    size_t columns_;
    std::vector<TCell> cells_;
    std::string arena_;
    size_t rows_ = 0, mark_ = 0;
};

// Hands filled batches from the reading thread to the inserting one, a few at a time. The reader
// ends with Finish (its error, if any, travels with it); the inserter stops the reader with Stop.
class TBatchPipe {
public:
    TBatchPipe(int columns, int batches) {
        for (int i = 0; i < batches; ++i) free_.push_back(std::make_unique<TRowBatch>(columns));
    }
    // Reader: an empty batch, or none when the inserter has stopped.
    std::unique_ptr<TRowBatch> TakeEmpty() {
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return stop_ || !free_.empty(); });
        if (stop_) return nullptr;
        auto b = std::move(free_.front());
        free_.pop_front();
        return b;
    }
    void PutFull(std::unique_ptr<TRowBatch> b) {
        std::lock_guard lock(m_);
        full_.push_back(std::move(b));
        cv_.notify_all();
    }
    void Finish(std::exception_ptr error) {
        std::lock_guard lock(m_);
        finished_ = true;
        error_ = error;
        cv_.notify_all();
    }
    // Inserter: the next filled batch; none at the end, after which the reader's error is raised.
    std::unique_ptr<TRowBatch> TakeFull() {
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return !full_.empty() || finished_; });
        if (!full_.empty()) {
            auto b = std::move(full_.front());
            full_.pop_front();
            return b;
        }
        if (error_) std::rethrow_exception(error_);
        return nullptr;
    }
    void PutEmpty(std::unique_ptr<TRowBatch> b) {
        b->Clear();
        std::lock_guard lock(m_);
        free_.push_back(std::move(b));
        cv_.notify_all();
    }
    void Stop() {
        std::lock_guard lock(m_);
        stop_ = true;
        cv_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::unique_ptr<TRowBatch>> free_, full_;
    bool stop_ = false, finished_ = false;
    std::exception_ptr error_;
};

// The common field of a fact file, a number (after blanks and a "+" as the general road skips them)
// ending at the delimiter or the line's end, parsed where it lies and bound in one pass. Answers
// false, with nothing bound and p unchanged, for every other field (trailing blanks, quotes, empty
// fields, a field the buffer cuts): the general road takes those, and gives the same value for every
// field taken here.
inline bool BindNumberInline(TRowBatch& st, int idx, TImportKind kind, char delimiter, const char*& p,
                             const char* end, bool& lineDone) {
    const char* b = p;
    while (b < end && (*b == ' ' || *b == '\t')) ++b;
    if (b < end && *b == '+') ++b;
    const char* q;
    int64_t iv = 0;
    double dv = 0;
    if (kind == TImportKind::Integer) {
        const auto r = std::from_chars(b, end, iv);
        if (r.ec != std::errc()) return false;
        q = r.ptr;
    } else {
        const auto r = detail::DecimalFromChars(b, end, dv);
        if (r.ec != std::errc()) return false;
        q = r.ptr;
    }
    if (q == b || q >= end) return false;
    const char* next;
    if (*q == delimiter) {
        next = q + 1;
    } else if (*q == '\n') {
        next = q + 1;
        lineDone = true;
    } else if (*q == '\r' && q + 1 < end && q[1] == '\n') {
        next = q + 2;
        lineDone = true;
    } else {
        return false;
    }
    if (kind == TImportKind::Integer) st.Int(idx, iv);
    else st.Float(idx, dv);
    p = next;
    return true;
}

class TInsert {
public:
    TInsert(sqlite3* db, const std::string& sql) : db_(db) {
        int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr);
        if (rc != SQLITE_OK) RaiseSqliteError(db, rc);
    }
    ~TInsert() { sqlite3_finalize(stmt_); }
    TInsert(const TInsert&) = delete;
    TInsert& operator=(const TInsert&) = delete;
    sqlite3_stmt* get() const { return stmt_; }
    void Run() {
        int rc = sqlite3_step(stmt_);
        if (rc != SQLITE_DONE) {
            sqlite3_reset(stmt_);
            RaiseSqliteError(db_, rc, "Text file import");
        }
        sqlite3_reset(stmt_);
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

class TSavepointGuard {
public:
    explicit TSavepointGuard(sqlite3* db) : db_(db) {
        int rc = sqlite3_exec(db_, "SAVEPOINT sba_text_import", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) RaiseSqliteError(db_, rc);
    }
    ~TSavepointGuard() {
        if (!done_) {
            sqlite3_exec(db_, "ROLLBACK TO sba_text_import", nullptr, nullptr, nullptr);
            sqlite3_exec(db_, "RELEASE sba_text_import", nullptr, nullptr, nullptr);
        }
    }
    void Release() {
        int rc = sqlite3_exec(db_, "RELEASE sba_text_import", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) RaiseSqliteError(db_, rc);
        done_ = true;
    }

private:
    sqlite3* db_;
    bool done_ = false;
};

// The rows of a text file, parsed on the reading thread into the batches of a pipe. The header line
// names the columns; the columns are taken by position. Lines end with LF or CR LF; a CR alone outside
// a quoted text would join lines (a file of CR-only line ends read as its header alone): it stops the
// import, naming the line. A quoted text runs to the quote that a delimiter, a line end or the end of
// the file follows ("" inside it is a quote); one left open would swallow the lines after it, so
// that its row is left out with an error line and the reading goes on after the line end that follows
// its opening quote.
class TTextRowReader {
public:
    TTextRowReader(const std::string& path, std::vector<TImportKind> kinds, char delimiter)
        : path_(path),
          kinds_(std::move(kinds)),
          columns_(static_cast<int>(kinds_.size())),
          delimiter_(delimiter),
          // A delimiter that can be part of a number would end no number: such files take the
          // general road.
          numbersInline_(std::strchr("0123456789+-.eEinfatyINFATY\"\r\n \t", delimiter) == nullptr),
          unquoted_(kinds_.size()),
          blocks_(OpenTextFile(path)) {}

    // Every row of the file into the pipe's batches; returns early when the inserter stopped.
    void ReadAll(TBatchPipe& pipe) {
        SkipHeader();
        ReadRows(pipe);
    }

    // The rows left out, one line each.
    std::vector<TDbError> TakeRowErrors() { return std::move(rowErrors_); }

private:
    enum class TLine { Row, Blank, Left, NeedMore };
    static constexpr size_t KeptRowErrors = 100;

    [[noreturn]] void Fail(const std::string& why) const { FailTextFile(path_, why); }
    [[noreturn]] void LoneCr(int64_t line) const {
        Fail("line " + std::to_string(line) + " ends with a carriage return without a line feed");
    }

    // Keeps what is not consumed and reads the next block after it.
    void Fill() {
        if (blocks_.eof()) return;
        if (!blocks_.Fill()) Fail(std::strerror(errno));
        if (blocks_.CutShort()) Fail("the file was cut short while it was read");
    }

    void SkipHeader() {
        Fill();
        for (;;) {
            const char* b = blocks_.begin();
            const char* e = blocks_.end();
            const char* nl = static_cast<const char*>(std::memchr(b, '\n', static_cast<size_t>(e - b)));
            const char* cr = static_cast<const char*>(std::memchr(b, '\r', static_cast<size_t>((nl ? nl : e) - b)));
            if (cr && ((nl && cr + 1 != nl) || (!nl && (cr + 1 < e || blocks_.eof())))) LoneCr(1);
            if (nl) {
                blocks_.Consume(nl + 1);
                break;
            }
            if (blocks_.eof()) {
                blocks_.Consume(e);
                break;
            }
            Fill();
        }
        ++lineNo_;
    }

    void ReadRows(TBatchPipe& pipe) {
        std::unique_ptr<TRowBatch> batch;
        for (;;) {
            const char* p = blocks_.begin();
            const char* end = blocks_.end();
            if (p >= end) {
                if (blocks_.eof()) break;
                Fill();
                continue;
            }
            if (!batch && !(batch = pipe.TakeEmpty())) return;
            batch->BeginRow();
            int64_t breaks = 0;
            const TLine line = ParseLine(*batch, p, end, breaks);
            if (line == TLine::NeedMore) {
                batch->DropRow();
                Fill();
                continue;
            }
            if (line == TLine::Row) {
                batch->EndRow();
                if (batch->Full()) pipe.PutFull(std::move(batch));
            } else if (line == TLine::Left) {
                batch->DropRow();
            }
            lineNo_ += breaks;
            blocks_.Consume(p);
        }
        if (batch && batch->Rows() > 0) pipe.PutFull(std::move(batch));
    }

    // Binds the row at p and moves p past its line, with the line feeds it passed in breaks;
    // NeedMore when the buffer ends inside the line before the end of the file (nothing is
    // inserted then, and the line is parsed again).
    TLine ParseLine(TRowBatch& st, const char*& p, const char* end, int64_t& breaks) {
        const bool eof = blocks_.eof();
        breaks = 0;
        // A blank line holds no row.
        if (*p == '\n') {
            ++p;
            breaks = 1;
            return TLine::Blank;
        }
        if (*p == '\r') {
            if (p + 1 >= end && !eof) return TLine::NeedMore;
            if (p + 1 >= end || p[1] != '\n') LoneCr(lineNo_);
            p += 2;
            breaks = 1;
            return TLine::Blank;
        }
        int col = 0;
        bool lineDone = false;
        while (!lineDone) {
            const char* fb;
            const char* fe;
            bool quoted = false;
            if (p < end && *p == '"') {
                quoted = true;
                std::string& buf = col < columns_ ? unquoted_[static_cast<size_t>(col)] : scratch_;
                const char* open = p;
                const TLine read = ReadQuoted(buf, p, end, breaks);
                if (read == TLine::NeedMore) return read;
                if (read == TLine::Left) return LeaveRow(open, p, end, breaks);
                fb = buf.data();
                fe = fb + buf.size();
            } else {
                if (numbersInline_ && col < columns_ && p < end) {
                    const TImportKind k = kinds_[static_cast<size_t>(col)];
                    if (k != TImportKind::Text && BindNumberInline(st, col + 1, k, delimiter_, p, end, lineDone)) {
                        if (lineDone) ++breaks;
                        ++col;
                        continue;
                    }
                }
                fb = p;
                while (p < end && *p != delimiter_ && *p != '\n' && *p != '\r') ++p;
                fe = p;
            }
            if (p < end && *p == '\r') {
                if (p + 1 >= end && !eof) return TLine::NeedMore;
                if (p + 1 >= end || p[1] != '\n') LoneCr(lineNo_ + breaks);
                ++p;  // to the line feed
            }
            if (p >= end && !eof) return TLine::NeedMore;
            if (p >= end || *p == '\n') lineDone = true;
            if (p < end) {
                if (*p == '\n') ++breaks;
                ++p;
            }
            if (col < columns_) BindField(st, col + 1, fb, fe, quoted);
            ++col;
        }
        for (int c = col; c < columns_; ++c) st.Null(c + 1);
        return TLine::Row;
    }

    // The quoted text at p (its opening quote) into buf, p past its closing quote, the line feeds
    // inside it added to breaks; Left when it is not closed.
    TLine ReadQuoted(std::string& buf, const char*& p, const char* end, int64_t& breaks) const {
        const bool eof = blocks_.eof();
        buf.clear();
        const char* q = p + 1;
        int64_t inside = 0;
        for (;;) {
            const char* close = static_cast<const char*>(std::memchr(q, '"', static_cast<size_t>(end - q)));
            if (!close || close + 1 >= end) {
                if (!eof) return TLine::NeedMore;
                if (!close) return TLine::Left;
            }
            inside += std::count(q, close, '\n');
            buf.append(q, close);
            if (close + 1 < end && close[1] == '"') {
                buf += '"';
                q = close + 2;
                continue;
            }
            q = close + 1;
            if (q < end && *q != delimiter_ && *q != '\n' && *q != '\r') return TLine::Left;
            break;
        }
        p = q;
        breaks += inside;
        return TLine::Row;
    }

    // A row whose quoted text opening at `open` is not closed: one error line, and p after the line
    // end that follows the quote (the end of the file when none does).
    TLine LeaveRow(const char* open, const char*& p, const char* end, int64_t& breaks) {
        const char* nl = static_cast<const char*>(std::memchr(open, '\n', static_cast<size_t>(end - open)));
        if (!nl && !blocks_.eof()) return TLine::NeedMore;
        if (rowErrors_.size() < KeptRowErrors) {
            TDbError e;
            e.Number = DB_E_ERRORSINCOMMAND;
            e.Description = "The text file '" + path_ + "': the row on line " + std::to_string(lineNo_) +
                            " is left out: its quoted text that opens on line " + std::to_string(lineNo_ + breaks) +
                            " is not closed";
            e.Source = "Text file import";
            rowErrors_.push_back(std::move(e));
        } else if (rowErrors_.size() == KeptRowErrors) {
            TDbError e;
            e.Number = DB_E_ERRORSINCOMMAND;
            e.Description = "The text file '" + path_ + "': further rows with a quoted text that is not closed are left out";
            e.Source = "Text file import";
            rowErrors_.push_back(std::move(e));
        }
        p = nl ? nl + 1 : end;
        ++breaks;
        return TLine::Left;
    }

    void BindField(TRowBatch& st, int idx, const char* fb, const char* fe, bool quoted) const {
        const TImportKind k = kinds_[static_cast<size_t>(idx - 1)];
        if (k == TImportKind::Text) {
            if (fe == fb && !quoted) st.Null(idx);
            else st.Text(idx, fb, fe);
            return;
        }
        TrimBlanks(fb, fe);
        int64_t iv;
        double dv;
        if (fb == fe) st.Null(idx);
        else if (k == TImportKind::Integer && ParseInt(fb, fe, iv)) st.Int(idx, iv);
        else if (ParseFloat(fb, fe, dv)) {
            if (k == TImportKind::Integer && std::trunc(dv) == dv && std::fabs(dv) < 9.0e18)
                st.Int(idx, static_cast<int64_t>(dv));
            else
                st.Float(idx, dv);
        } else {
            // A value that is no number leaves the cell empty, as the text driver does.
            st.Null(idx);
        }
    }

    std::string path_;
    std::vector<TImportKind> kinds_;
    int columns_;
    char delimiter_;
    bool numbersInline_;
    std::vector<std::string> unquoted_;  // the quoted fields of the row, one per column
    std::string scratch_;                // quoted fields beyond the table's columns
    TFileBlocks blocks_;
    int64_t lineNo_ = 1;                 // the line the row being parsed starts on
    std::vector<TDbError> rowErrors_;
};

// Runs the reader on a thread of its own, which parses the file into batches while the caller
// inserts them. However the inserts end, the reader is stopped and joined before its state goes.
class TReadingThread {
public:
    TReadingThread(TTextRowReader& reader, TBatchPipe& pipe)
        : pipe_(pipe), thread_([&reader, &pipe] {
              std::exception_ptr error;
              try {
                  reader.ReadAll(pipe);
              } catch (...) {
                  error = std::current_exception();
              }
              pipe.Finish(error);
          }) {}
    ~TReadingThread() {
        pipe_.Stop();
        thread_.join();
    }
    TReadingThread(const TReadingThread&) = delete;
    TReadingThread& operator=(const TReadingThread&) = delete;

private:
    TBatchPipe& pipe_;
    std::thread thread_;
};

// Inserts the batches as the pipe hands them, in order, perStatement rows at a time through several
// and the rest through single, calling Check every checkEvery rows; the rows inserted.
template <class TCheck>
int64_t InsertBatches(TBatchPipe& pipe, TInsert& several, size_t perStatement, TInsert& single, int columns,
                      int64_t checkEvery, TCheck&& check) {
    int64_t rows = 0;
    const auto inserted = [&](size_t n) {
        const int64_t before = rows;
        rows += static_cast<int64_t>(n);
        if (rows / checkEvery != before / checkEvery) check();
    };
    while (auto batch = pipe.TakeFull()) {
        size_t r = 0;
        for (; r + perStatement <= batch->Rows(); r += perStatement) {
            for (size_t k = 0; k < perStatement; ++k) batch->Bind(several.get(), r + k, static_cast<int>(k) * columns + 1);
            several.Run();
            inserted(perStatement);
        }
        for (; r < batch->Rows(); ++r) {
            batch->Bind(single.get(), r);
            single.Run();
            inserted(1);
        }
        pipe.PutEmpty(std::move(batch));
    }
    return rows;
}

}  // namespace

int64_t TSqliteSession::ImportTextFile(const std::string& table, const std::string& path, char delimiter) {
    cancelled_.store(false);
    warnings_.clear();
    const int64_t deadline = deadlineNs_.load();  // the column lookup runs without the limit
    const std::vector<TDbColumnInfo> columns = TableColumns(table);
    deadlineNs_.store(deadline);
    TTextRowReader reader(path, ImportKinds(columns), delimiter);
    TSavepointGuard savepoint(db_);
    const size_t perStatement = RowsPerStatement(db_, columns.size());
    TInsert several(db_, InsertStatement(table, columns.size(), perStatement));
    TInsert single(db_, InsertStatement(table, columns.size(), 1));
    TBatchPipe pipe(static_cast<int>(columns.size()), 3);
    int64_t rows = 0;
    {
        TReadingThread reading(reader, pipe);
        rows = InsertBatches(pipe, several, perStatement, single, static_cast<int>(columns.size()), CancelCheckRows,
                             [this] { CheckCancelled(); });
    }
    savepoint.Release();
    warnings_ = reader.TakeRowErrors();
    return rows;
}

}  // namespace sba
