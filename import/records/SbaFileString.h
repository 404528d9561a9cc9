#pragma once
// The record line: one record of a token file as typed fields, read through the token reader
// library's token function, or one line of text cut at blanks.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sba {

// The token reader library's entry points (readers/evescan).
using TEveOpenFileProc = int (*)(const char* fileName);
using TEveGetTokenProc = int (*)(int* tokenType, char* text, int capacity, double* doubleValue, int* intValue);

// Token types of the library.
enum TEveTokenType : int { ttInteger = 0, ttDouble = 1, ttString = 2, ttEndOfRecord = 3, ttEndOfFile = 4 };

// Field types of a record line.
constexpr int ftString = 2;
constexpr int ftNumber = 3;

// Text capacity handed to the token function (the buffer holds one byte more).
constexpr int EveTextCapacity = 2047;

// The text of a string token: the token reader hands the bytes it delivered (NUL bytes included) in
// the integer value and the text's length in the file in the double value. cut: the file's text was
// longer than the capacity. A reader that gives no lengths has its text read up to the first NUL.
std::string TokenText(const char* text, int32_t delivered, double length, bool& cut);
// A text as the token reader delivers a longer one: at most EveTextCapacity bytes, never cut inside
// a character. A name from another file that keys records of a token file is cut the same way.
std::string TokenTextOf(const std::string& text);

// The records of a file that were refused because a text of theirs holds a NUL byte: no stored name
// can keep one, and a name cut there would be another name. Records count from 1 in their file.
struct TSba_NulTextRecords {
    static constexpr size_t KeptRecords = 10;
    int64_t Count = 0;
    std::vector<int64_t> First;  // the first KeptRecords of them

    void Add(int64_t record) {
        ++Count;
        if (First.size() < KeptRecords) First.push_back(record);
    }
    void Clear() {
        Count = 0;
        First.clear();
    }
};

// Whether a text a token reader delivered holds a NUL byte.
inline bool HoldsNul(const std::string& text) { return text.find('\0') != std::string::npos; }

class TSba_FileString {
public:
    static constexpr int MaxFields = 51;

    explicit TSba_FileString(const std::string& line = std::string());

    // Reads one record: 0 when it ended with an end-of-record token, 2 at the end of the file or
    // after a failed token call. Tokens beyond MaxFields are read and dropped (Overflowed()).
    int ReadRecord(TEveGetTokenProc getToken);
    // Cuts the text at runs of blanks; a piece that reads as a number (current decimal separator)
    // is a number field, the others string fields.
    void SetLine(const std::string& text);

    int Count() const { return count_; }
    // True when the last record held more than MaxFields tokens.
    bool Overflowed() const { return overflowed_; }
    // A text of the last record was longer than the token capacity and was cut.
    bool TextCut() const { return textCut_; }
    // A text of the last record holds a NUL byte (see TSba_NulTextRecords).
    bool TextHoldsNul() const { return textNul_; }

    // The typed getters raise "The Field type must be ..." for a field of another type and an
    // error for an index outside the record.
    int32_t GetInteger(int index) const;
    double GetDouble(int index) const;
    const std::string& GetString(int index) const;
    int FieldType(int index) const;
    // Whether the field exists and is a number.
    bool IsNumber(int index) const { return index >= 0 && index < count_ && fields_[index].type == ftNumber; }

private:
    struct TField {
        int32_t i = 0;
        double d = 0.0;
        std::string s;
        int type = ftString;
    };
    const TField& At(int index) const;

    std::array<TField, MaxFields> fields_;
    int count_ = 0;
    bool overflowed_ = false;
    bool textCut_ = false;
    bool textNul_ = false;
};

}  // namespace sba
