// The Jet text-file import on SQLite: a delimited file loaded into a table in one transaction.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstring>

#include "SqliteSession.h"
#include "SysUtils.h"

namespace sba {

namespace {

enum class TImportKind { Integer, Float, Text };

// A read-only view of a whole file.
class TMappedFile {
public:
    explicit TMappedFile(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) Fail(path);
        struct stat st {};
        if (::fstat(fd_, &st) != 0) Fail(path);
        size_ = static_cast<size_t>(st.st_size);
        if (size_ > 0) {
            void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
            if (p == MAP_FAILED) Fail(path);
            data_ = static_cast<const char*>(p);
            ::madvise(p, size_, MADV_SEQUENTIAL);
        }
    }
    ~TMappedFile() {
        if (data_) ::munmap(const_cast<char*>(data_), size_);
        if (fd_ >= 0) ::close(fd_);
    }
    TMappedFile(const TMappedFile&) = delete;
    TMappedFile& operator=(const TMappedFile&) = delete;
    const char* data() const { return data_; }
    size_t size() const { return size_; }
    // Gives back the pages before p that have been read, so that the memory of a load does not grow
    // with the file.
    void Release(const char* p) {
        static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        const size_t upto = (static_cast<size_t>(p - data_) / page) * page;
        if (upto <= released_ + ReleaseStep) return;
        ::madvise(const_cast<char*>(data_) + released_, upto - released_, MADV_DONTNEED);
        released_ = upto;
    }

private:
    [[noreturn]] void Fail(const std::string& path) {
        std::string why = std::strerror(errno);
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        TDbError e;
        e.Description = "Cannot read the text file '" + path + "': " + why;
        throw EDatabaseError(e.Description, {e});
    }
    int fd_ = -1;
    static constexpr size_t ReleaseStep = 8u << 20;
    const char* data_ = nullptr;
    size_t size_ = 0;
    size_t released_ = 0;
};

std::string Quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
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
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e;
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

}  // namespace

int64_t TSqliteSession::ImportTextFile(const std::string& table, const std::string& path, char delimiter) {
    std::vector<TDbColumnInfo> cols = TableColumns(table);
    const int n = static_cast<int>(cols.size());
    std::vector<TImportKind> kinds;
    for (const auto& c : cols) {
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
    TMappedFile file(path);
    std::string sql = "INSERT INTO " + Quoted(table) + " VALUES (";
    for (int i = 0; i < n; ++i) sql += i ? ",?" : "?";
    sql += ")";

    TSavepointGuard sp(db_);
    TInsert insert(db_, sql);
    sqlite3_stmt* st = insert.get();
    std::vector<std::string> unquoted(static_cast<size_t>(n));
    std::string scratch;  // quoted fields beyond the table's columns

    const char* p = file.data();
    const char* end = p + file.size();
    // The header line names the columns; the columns are taken by position.
    if (p) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        p = nl ? nl + 1 : end;
    }
    int64_t rows = 0;
    while (p && p < end) {
        // A blank line (also a lone CR) holds no row.
        if (*p == '\n' || (*p == '\r' && p + 1 < end && p[1] == '\n')) {
            p += *p == '\n' ? 1 : 2;
            continue;
        }
        int col = 0;
        bool lineDone = false;
        while (!lineDone) {
            const char* fb;
            const char* fe;
            bool quoted = false;
            if (p < end && *p == '"') {
                quoted = true;
                std::string& buf = col < n ? unquoted[static_cast<size_t>(col)] : scratch;
                buf.clear();
                ++p;
                for (;;) {
                    const char* q = static_cast<const char*>(std::memchr(p, '"', static_cast<size_t>(end - p)));
                    if (!q) { buf.append(p, end); p = end; break; }
                    buf.append(p, q);
                    if (q + 1 < end && q[1] == '"') { buf += '"'; p = q + 2; continue; }
                    p = q + 1;
                    break;
                }
                fb = buf.data();
                fe = fb + buf.size();
                // Whatever follows the closing quote up to the delimiter is dropped.
                while (p < end && *p != delimiter && *p != '\n') ++p;
            } else {
                fb = p;
                while (p < end && *p != delimiter && *p != '\n') ++p;
                fe = p;
                if (fe > fb && fe[-1] == '\r' && (p >= end || *p == '\n')) --fe;
            }
            if (p >= end || *p == '\n') lineDone = true;
            if (p < end) ++p;
            if (col < n) {
                int idx = col + 1;
                TImportKind k = kinds[static_cast<size_t>(col)];
                if (k == TImportKind::Text) {
                    if (fe == fb && !quoted) sqlite3_bind_null(st, idx);
                    else sqlite3_bind_text(st, idx, fb, static_cast<int>(fe - fb), SQLITE_STATIC);
                } else {
                    TrimBlanks(fb, fe);
                    int64_t iv;
                    double dv;
                    if (fb == fe) sqlite3_bind_null(st, idx);
                    else if (k == TImportKind::Integer && ParseInt(fb, fe, iv)) sqlite3_bind_int64(st, idx, iv);
                    else if (ParseFloat(fb, fe, dv)) {
                        if (k == TImportKind::Integer && std::trunc(dv) == dv && std::fabs(dv) < 9.0e18)
                            sqlite3_bind_int64(st, idx, static_cast<int64_t>(dv));
                        else
                            sqlite3_bind_double(st, idx, dv);
                    } else {
                        // A value that is no number leaves the cell empty, as the text driver does.
                        sqlite3_bind_null(st, idx);
                    }
                }
            }
            ++col;
        }
        for (int c = col; c < n; ++c) sqlite3_bind_null(st, c + 1);
        insert.Run();
        ++rows;
        // The row's values are bound from the current line only: what lies before it is done.
        if ((rows & 4095) == 0) file.Release(p);
    }
    sp.Release();
    return rows;
}

}  // namespace sba
