/*
 * Holds a list of texts with an object pointer for each, in two parallel vectors, items_ and
 * objects_, that must keep the same length and order. Additions go through AddObject, which on a
 * sorted list asks Find for the position, so Find, Sort and the name lookups all share Compare.
 * The text forms (CommaText, DelimitedText, Text) are built from the entries and read back by
 * clearing the list and adding the pieces one by one. While a deleter is set, removing an entry
 * also frees its object.
 */
#include "StringList.h"

#include <cerrno>

#include <algorithm>
#include <fstream>
#include <numeric>
#include <sstream>

#include "RegularFile.h"

namespace sba {

namespace {

// Codes 1 to 32 quote an entry and separate entries; code 0 is an ordinary character.
bool IsBlank(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= 1 && u <= ' ';
}

[[noreturn]] void IndexError(int i) {
    throw EStringListError("List index out of bounds (" + std::to_string(i) + ")");
}

[[noreturn]] void SortedError() { throw EStringListError("Operation not allowed on sorted list"); }

std::string Joined(const std::vector<std::string>& items, char delimiter, char quote, bool strict) {
    // A lone empty entry is written as two quotes, because an empty text would be read back as no
    // entries at all.
    if (items.size() == 1 && items[0].empty()) return std::string(2, quote);
    std::string out;
    for (size_t k = 0; k < items.size(); ++k) {
        const std::string& s = items[k];
        // Quotes are added where Split would otherwise cut or misread the entry: a b and c"d
        // become "a b","c""d". In strict mode blanks do not separate, so they need no quotes.
        bool needsQuotes = false;
        for (char c : s)
            if (c == quote || c == delimiter || (!strict && IsBlank(c))) { needsQuotes = true; break; }
        if (k) out += delimiter;
        if (needsQuotes) {
            out += quote;
            for (char c : s) {
                out += c;
                if (c == quote) out += quote;
            }
            out += quote;
        } else {
            out += s;
        }
    }
    return out;
}

// Each pass takes one entry and the delimiter after it. Without strict, blanks separate too: a b,c
// gives a, b and c, while strict gives "a b" and c.
std::vector<std::string> Split(const std::string& text, char delimiter, char quote, bool strict) {
    std::vector<std::string> items;
    size_t p = 0;
    const size_t n = text.size();
    auto skipBlanks = [&] {
        if (!strict)
            while (p < n && IsBlank(text[p])) ++p;
    };
    skipBlanks();
    while (p < n) {
        std::string s;
        if (text[p] == quote) {
            ++p;
            while (p < n) {
                if (text[p] == quote) {
                    // A doubled quote stands for one quote inside the entry; a single one ends it.
                    // A missing closing quote lets the entry run to the end of the text.
                    if (p + 1 < n && text[p + 1] == quote) { s += quote; p += 2; continue; }
                    ++p;
                    break;
                }
                s += text[p++];
            }
        } else {
            size_t start = p;
            while (p < n && text[p] != delimiter && (strict || !IsBlank(text[p]))) ++p;
            s = text.substr(start, p - start);
        }
        items.push_back(std::move(s));
        skipBlanks();
        if (p < n && text[p] == delimiter) {
            // A delimiter as the last character has an empty entry after it, which the loop would
            // miss because p reaches n: "a," gives "a" and "".
            if (p + 1 == n) items.emplace_back();
            ++p;
            skipBlanks();
        }
    }
    return items;
}

}  // namespace

TStringList::~TStringList() {
    if (deleter_)
        for (void* o : objects_)
            if (o) deleter_(o);
}

// deleter_ is left out and stays null: the copy shares the object pointers, and two owners would
// free them twice.
TStringList::TStringList(const TStringList& o)
    : NameValueSeparator(o.NameValueSeparator), Delimiter(o.Delimiter), QuoteChar(o.QuoteChar),
      StrictDelimiter(o.StrictDelimiter), LineBreak(o.LineBreak), Duplicates(o.Duplicates),
      items_(o.items_), objects_(o.objects_), sorted_(o.sorted_), caseSensitive_(o.caseSensitive_) {}

TStringList& TStringList::operator=(const TStringList& o) {
    // Without this test Clear would empty the source as well.
    if (this != &o) {
        Clear();
        NameValueSeparator = o.NameValueSeparator;
        Delimiter = o.Delimiter;
        QuoteChar = o.QuoteChar;
        StrictDelimiter = o.StrictDelimiter;
        LineBreak = o.LineBreak;
        Duplicates = o.Duplicates;
        items_ = o.items_;
        objects_ = o.objects_;
        sorted_ = o.sorted_;
        caseSensitive_ = o.caseSensitive_;
        // Dropped only now, because Clear above needed it to free this list's former objects; the
        // ones just copied still belong to the source list.
        deleter_ = nullptr;
    }
    return *this;
}

const std::string& TStringList::operator[](int i) const {
    if (i < 0 || i >= Count()) IndexError(i);
    return items_[static_cast<size_t>(i)];
}

void TStringList::SetString(int i, const std::string& s) {
    if (i < 0 || i >= Count()) IndexError(i);
    // A text changed in place could break the order that Find's binary search relies on.
    if (sorted_) SortedError();
    items_[static_cast<size_t>(i)] = s;
}

void* TStringList::Objects(int i) const {
    if (i < 0 || i >= Count()) IndexError(i);
    return objects_[static_cast<size_t>(i)];
}

void TStringList::SetObject(int i, void* obj) {
    if (i < 0 || i >= Count()) IndexError(i);
    objects_[static_cast<size_t>(i)] = obj;
}

int TStringList::Add(const std::string& s) { return AddObject(s, nullptr); }

int TStringList::AddObject(const std::string& s, void* obj) {
    // An unsorted list appends and does not look at Duplicates. In a sorted one Find sets index to
    // the first entry not less than s, so an accepted duplicate goes in front of its equals.
    int index = Count();
    if (sorted_) {
        if (Find(s, index)) {
            // The entry already there keeps its own text and object; obj is not stored.
            if (Duplicates == TDuplicates::dupIgnore) return index;
            if (Duplicates == TDuplicates::dupError) throw EStringListError("String list does not allow duplicates");
        }
    }
    items_.insert(items_.begin() + index, s);
    objects_.insert(objects_.begin() + index, obj);
    return index;
}

void TStringList::Insert(int i, const std::string& s) {
    if (sorted_) SortedError();
    // i may equal Count(), which appends.
    if (i < 0 || i > Count()) IndexError(i);
    items_.insert(items_.begin() + i, s);
    objects_.insert(objects_.begin() + i, nullptr);
}

// Callers check the range first. The slot is set to null so that the object cannot be freed a
// second time through it.
void TStringList::FreeObject(int i) {
    void* o = objects_[static_cast<size_t>(i)];
    if (deleter_ && o) deleter_(o);
    objects_[static_cast<size_t>(i)] = nullptr;
}

void TStringList::Delete(int i) {
    if (i < 0 || i >= Count()) IndexError(i);
    // Must come before the erase, which drops the only pointer the list has to the object.
    FreeObject(i);
    items_.erase(items_.begin() + i);
    objects_.erase(objects_.begin() + i);
}

void TStringList::Clear() {
    for (int i = 0; i < Count(); ++i) FreeObject(i);
    items_.clear();
    objects_.clear();
}

void TStringList::Exchange(int i, int j) {
    if (i < 0 || i >= Count()) IndexError(i);
    if (j < 0 || j >= Count()) IndexError(j);
    if (sorted_) SortedError();
    std::swap(items_[static_cast<size_t>(i)], items_[static_cast<size_t>(j)]);
    std::swap(objects_[static_cast<size_t>(i)], objects_[static_cast<size_t>(j)]);
}

void TStringList::AddStrings(const TStringList& other) {
    for (int i = 0; i < other.Count(); ++i) AddObject(other.items_[static_cast<size_t>(i)], other.objects_[static_cast<size_t>(i)]);
}

// Unlike operator=, this keeps the list's own sorting, case rule and Duplicates. A sorted list
// therefore adds the entries singly, so that each finds its place under those rules, while an
// unsorted one takes over the vectors as they are.
void TStringList::Assign(const TStringList& other) {
    if (this == &other) return;
    Clear();
    NameValueSeparator = other.NameValueSeparator;
    Delimiter = other.Delimiter;
    QuoteChar = other.QuoteChar;
    StrictDelimiter = other.StrictDelimiter;
    LineBreak = other.LineBreak;
    if (sorted_) {
        AddStrings(other);
    } else {
        items_ = other.items_;
        objects_ = other.objects_;
    }
}

int TStringList::Compare(const std::string& a, const std::string& b) const {
    return caseSensitive_ ? CompareStr(a, b) : CompareText(a, b);
}

int TStringList::IndexOf(const std::string& s) const {
    int index;
    return Find(s, index) ? index : -1;
}

// When nothing matches, index still tells where s would be inserted: the end for an unsorted list,
// the sorted position otherwise.
bool TStringList::Find(const std::string& s, int& index) const {
    if (!sorted_) {
        for (int i = 0; i < Count(); ++i)
            if (Compare(items_[static_cast<size_t>(i)], s) == 0) { index = i; return true; }
        index = Count();
        return false;
    }
    int lo = 0, hi = Count() - 1;
    bool found = false;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = Compare(items_[static_cast<size_t>(mid)], s);
        if (c < 0) lo = mid + 1;
        else {
            // The search goes on to the left after a match, so index ends at the first of several
            // equals. For b in a, b, b, c: mid 1 matches and hi becomes 0, mid 0 is less and lo
            // becomes 1, the result.
            hi = mid - 1;
            if (c == 0) found = true;
        }
    }
    index = lo;
    return found;
}

int TStringList::IndexOfName(const std::string& name) const {
    for (int i = 0; i < Count(); ++i) {
        const std::string& s = items_[static_cast<size_t>(i)];
        // The first separator divides the entry, so a=b=c has the name a and the value b=c.
        // Entries without a separator have no name and are passed over.
        size_t p = s.find(NameValueSeparator);
        if (p != std::string::npos && Compare(s.substr(0, p), name) == 0) return i;
    }
    return -1;
}

std::string TStringList::Names(int i) const {
    const std::string& s = (*this)[i];
    size_t p = s.find(NameValueSeparator);
    return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStringList::ValueFromIndex(int i) const {
    const std::string& s = (*this)[i];
    size_t p = s.find(NameValueSeparator);
    return p == std::string::npos ? std::string() : s.substr(p + 1);
}

// A missing name and a name with nothing after the separator both give an empty text; IndexOfName
// tells them apart.
std::string TStringList::Values(const std::string& name) const {
    int i = IndexOfName(name);
    return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::SetValue(const std::string& name, const std::string& value) {
    int i = IndexOfName(name);
    if (!value.empty()) {
        // A sorted list deletes the old pair and adds the new one, since the changed text may
        // belong elsewhere. An unsorted list replaces the text in place, and the entry keeps its
        // position and object.
        std::string item = name + NameValueSeparator + value;
        if (i < 0) Add(item);
        else if (sorted_) { Delete(i); Add(item); }
        else items_[static_cast<size_t>(i)] = item;
    } else if (i >= 0) {
        Delete(i);
    }
}

std::string TStringList::CommaText() const { return Joined(items_, ',', '"', false); }

void TStringList::SetCommaText(const std::string& text) {
    Clear();
    // Add, rather than filling items_ directly, keeps a sorted list in order and applies
    // Duplicates.
    for (auto& s : Split(text, ',', '"', false)) Add(s);
}

std::string TStringList::DelimitedText() const { return Joined(items_, Delimiter, QuoteChar, StrictDelimiter); }

void TStringList::SetDelimitedText(const std::string& text) {
    Clear();
    for (auto& s : Split(text, Delimiter, QuoteChar, StrictDelimiter)) Add(s);
}

std::string TStringList::Text() const {
    std::string out;
    for (const auto& s : items_) {
        out += s;
        out += LineBreak;
    }
    return out;
}

void TStringList::SetText(const std::string& text) {
    Clear();
    size_t p = 0;
    const size_t n = text.size();
    // A break ends a line and does not start another: "a\n" gives one entry, "a\n\n" gives "a" and
    // "". LineBreak plays no part in the splitting.
    while (p < n) {
        size_t e = p;
        while (e < n && text[e] != '\n' && text[e] != '\r') ++e;
        Add(text.substr(p, e - p));
        if (e < n) {
            if (text[e] == '\r' && e + 1 < n && text[e + 1] == '\n') e += 2;
            else ++e;
        }
        p = e;
    }
}

void TStringList::LoadFromFile(const std::string& path) {
    std::string text;
    if (!ReadRegularFile(path, text))
        throw EInOutError("Cannot open file \"" + path + "\": " + RegularFileRefusal(errno));
    // The list is cleared only here, after a complete read, so a failed load leaves the old
    // entries in place.
    SetText(text);
}

void TStringList::SaveToFile(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw EInOutError("Cannot create file \"" + path + "\"");
    out << Text();
    // Pushes out the buffered bytes while the stream can still be tested; a failure at the
    // destructor's own flush would go unnoticed.
    out.flush();
    if (!out) throw EInOutError("Cannot write file \"" + path + "\"");
}

void TStringList::SetSorted(bool sorted) {
    // Switching sorting off leaves the entries in the order they have.
    if (sorted && !sorted_) Sort();
    sorted_ = sorted;
}

void TStringList::Sort() {
    // Sorts positions instead of entries, so that one order can be applied to both vectors. The
    // texts are moved only after the sort, because Compare reads them from items_. Equal entries
    // keep their relative order.
    std::vector<size_t> order(items_.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return Compare(items_[a], items_[b]) < 0; });
    std::vector<std::string> items;
    std::vector<void*> objects;
    items.reserve(order.size());
    objects.reserve(order.size());
    for (size_t k : order) {
        items.push_back(std::move(items_[k]));
        objects.push_back(objects_[k]);
    }
    items_ = std::move(items);
    objects_ = std::move(objects);
}

void TStringList::SetCaseSensitive(bool cs) {
    if (cs == caseSensitive_) return;
    caseSensitive_ = cs;
    // The two rules order differently, and Find needs the one in force: a, B without regard to
    // case becomes B, a with it.
    if (sorted_) Sort();
}

std::vector<std::string>::const_iterator TStringList::begin() const { return items_.begin(); }
std::vector<std::string>::const_iterator TStringList::end() const { return items_.end(); }

}  // namespace sba
