/*
 * Holds one record as a fixed array of typed fields, filled either token by token from the reader
 * library or from a line of text. Both ways first reset the count and the flags but leave old
 * field contents in place, so what lies past the count is stale and the index check keeps it from
 * the getters. The getters also test the type, because a field reused for a number token still
 * carries its former text.
 */
#include "SbaFileString.h"

#include <cstring>

#include "RegionalSettings.h"
#include "SysUtils.h"
#include "TextUtils.h"

namespace sba {

TSba_FileString::TSba_FileString(const std::string& line) { SetLine(line); }

const TSba_FileString::TField& TSba_FileString::At(int index) const {
    if (index < 0 || index >= count_)
        throw Exception("Field index " + std::to_string(index) + " out of bounds (" + std::to_string(count_) + ")");
    return fields_[index];
}

int32_t TSba_FileString::GetInteger(int index) const {
    const TField& f = At(index);
    if (f.type != ftNumber) throw Exception("The Field type must be integer");
    return f.i;
}

double TSba_FileString::GetDouble(int index) const {
    const TField& f = At(index);
    if (f.type != ftNumber) throw Exception("The Field type must be double");
    return f.d;
}

const std::string& TSba_FileString::GetString(int index) const {
    const TField& f = At(index);
    if (f.type != ftString) throw Exception("The Field type must be string");
    return f.s;
}

int TSba_FileString::FieldType(int index) const { return At(index).type; }

std::string TokenText(const char* text, int32_t delivered, double length, bool& cut) {
    // Lengths that cannot be true, a NaN among them, mean a reader that gives none. The text is
    // then measured by its terminator, which the caller must have set.
    if (delivered < 0 || delivered > EveTextCapacity || !(length >= delivered)) {
        cut = false;
        return std::string(text, std::strlen(text));
    }
    cut = length > delivered;
    // The explicit length keeps NUL bytes inside the text, so that HoldsNul can find them.
    return std::string(text, static_cast<size_t>(delivered));
}

std::string TokenTextOf(const std::string& text) { return Utf8Head(text, EveTextCapacity); }

int TSba_FileString::ReadRecord(TEveGetTokenProc getToken) {
    count_ = 0;
    overflowed_ = false;
    textCut_ = false;
    textNul_ = false;
    char text[EveTextCapacity + 2];
    int type = 0;
    double d = 0.0;
    int32_t i = 0;
    for (;;) {
        // Keeps the text of an earlier token from being taken for this one if the call writes
        // none.
        text[0] = '\0';
        if (getToken(&type, text, EveTextCapacity, &d, &i) != 0) return 2;
        // Surplus tokens are still read up to the end of the record; stopping here would make the
        // next call take the rest for a new record. The range test relies on the three value types
        // being numbered in a row.
        if (type >= ttInteger && type <= ttString && count_ >= MaxFields) {
            overflowed_ = true;
            continue;
        }
        switch (type) {
        case ttInteger: {
            TField& f = fields_[count_++];
            f.i = i;
            f.d = static_cast<double>(i);
            f.type = ftNumber;
            break;
        }
        case ttDouble: {
            // A double gives no integer value.
            TField& f = fields_[count_++];
            f.i = 0;
            f.d = d;
            f.type = ftNumber;
            break;
        }
        case ttString: {
            // The last byte lies beyond the capacity given to the token function and stops the
            // search for a terminator at the buffer's end.
            text[EveTextCapacity + 1] = '\0';
            TField& f = fields_[count_++];
            bool cut = false;
            f.s = TokenText(text, i, d, cut);
            textCut_ = textCut_ || cut;
            textNul_ = textNul_ || HoldsNul(f.s);
            f.type = ftString;
            break;
        }
        case ttEndOfRecord:
            return 0;
        case ttEndOfFile:
            return 2;
        default:
            break;  // other token types are ignored
        }
    }
}

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

void TSba_FileString::SetLine(const std::string& text) {
    count_ = 0;
    overflowed_ = false;
    textCut_ = false;
    textNul_ = HoldsNul(text);
    const char decimal = RegionalSettings().DecimalSeparator();
    size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && IsBlank(text[pos])) ++pos;
        if (pos >= text.size()) break;
        size_t end = pos;
        while (end < text.size() && !IsBlank(text[end])) ++end;
        if (count_ >= MaxFields) {
            // Scanning can stop at once, unlike in ReadRecord, since the next line comes as a text
            // of its own.
            overflowed_ = true;
            break;
        }
        TField& f = fields_[count_++];
        f.s = text.substr(pos, end - pos);
        double v = 0.0;
        if (TryStrToFloat(f.s, v, decimal)) {
            // Here a fraction does give an integer value, unlike a double token in ReadRecord: 2.9
            // gives 2, and 3e9 gives 2147483647. The limits are needed because converting a double
            // outside the integer range is undefined in C++.
            f.type = ftNumber;
            f.d = v;
            // The truncation, kept inside the integer range.
            f.i = v != v ? 0 : v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(v);
        } else {
            f.type = ftString;
            f.i = 0;
            f.d = 0.0;
        }
        pos = end;
    }
}

}  // namespace sba
