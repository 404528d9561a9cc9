#pragma once
// Token files for the tests: records written as lists of integers, doubles and texts.
#include <string>
#include <vector>

#include "EveTokenWriter.h"

namespace sba::test {

struct Tok {
    enum Kind { Int, Dbl, Str };
    Tok(int v) : kind(Int), i(static_cast<int32_t>(v)) {}
    Tok(double v) : kind(Dbl), d(v) {}
    Tok(const char* v) : kind(Str), s(v) {}
    Tok(std::string v) : kind(Str), s(std::move(v)) {}
    Kind kind;
    int32_t i = 0;
    double d = 0.0;
    std::string s;
};
using Record = std::vector<Tok>;

// Writes the records (each closed by an end of record); with `complete` the end-of-file token follows.
inline void WriteRecords(const std::string& path, const std::vector<Record>& records, bool complete = true) {
    TEveTokenWriter w(path);
    for (const Record& r : records) {
        for (const Tok& t : r) {
            if (t.kind == Tok::Int) w.Integer(t.i);
            else if (t.kind == Tok::Dbl) w.Double(t.d);
            else w.String(t.s);
        }
        w.EndRecord();
    }
    if (complete) w.Close();
    else w.CloseWithoutEnd();
}

}  // namespace sba::test
