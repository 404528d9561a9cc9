#pragma once
// TStringList: an ordered list of texts with optional objects, name=value pairs, CommaText and DelimitedText.
#include <memory>
#include <string>
#include <vector>

#include "SysUtils.h"

namespace sba {

// Index out of range, duplicates refused, changes not allowed on a sorted list.
class EStringListError : public Exception { using Exception::Exception; };

enum class TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList {
public:
    TStringList() = default;
    virtual ~TStringList();
    TStringList(const TStringList& o);
    TStringList& operator=(const TStringList& o);

    int Count() const { return static_cast<int>(items_.size()); }
    const std::string& operator[](int i) const;      // EStringListError when out of range
    const std::string& Strings(int i) const { return (*this)[i]; }
    void SetString(int i, const std::string& s);
    void* Objects(int i) const;
    void SetObject(int i, void* obj);

    int Add(const std::string& s);                    // index of the new entry (sorted position when Sorted)
    int AddObject(const std::string& s, void* obj);
    void Insert(int i, const std::string& s);
    void Delete(int i);
    void Clear();
    void Exchange(int i, int j);
    void AddStrings(const TStringList& other);
    void Assign(const TStringList& other);

    // Without regard to case unless CaseSensitive.
    int IndexOf(const std::string& s) const;
    int IndexOfName(const std::string& name) const;
    bool Find(const std::string& s, int& index) const;  // binary search when Sorted

    // Name=Value pairs.
    std::string Names(int i) const;
    std::string ValueFromIndex(int i) const;
    std::string Values(const std::string& name) const;
    void SetValue(const std::string& name, const std::string& value);  // empty value removes the pair
    char NameValueSeparator = '=';

    // CommaText: "," delimiter, quote char '"', items with blanks, commas or quotes are quoted.
    std::string CommaText() const;
    void SetCommaText(const std::string& text);
    // DelimitedText with Delimiter and QuoteChar; StrictDelimiter stops splitting at blanks.
    std::string DelimitedText() const;
    void SetDelimitedText(const std::string& text);
    char Delimiter = ',';
    char QuoteChar = '"';
    bool StrictDelimiter = false;

    // Text: every line followed by LineBreak ("\n"); SetText splits at CR LF, LF or CR.
    std::string Text() const;
    void SetText(const std::string& text);
    std::string LineBreak = "\n";

    // EInOutError when unreadable, not a regular file or over 64 MiB.
    void LoadFromFile(const std::string& path);
    void SaveToFile(const std::string& path) const;  // EInOutError when it cannot be written

    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted);
    void Sort();
    bool CaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(bool cs);
    TDuplicates Duplicates = TDuplicates::dupIgnore;
    // With a deleter the list owns its objects and frees them on Delete, Clear and destruction.
    // Copies never own the objects they share with the original.
    void SetOwnsObjects(void (*deleter)(void*)) { deleter_ = deleter; }

    std::vector<std::string>::const_iterator begin() const;
    std::vector<std::string>::const_iterator end() const;
    const std::vector<std::string>& Items() const { return items_; }

private:
    int Compare(const std::string& a, const std::string& b) const;
    void FreeObject(int i);

    std::vector<std::string> items_;
    std::vector<void*> objects_;
    bool sorted_ = false;
    bool caseSensitive_ = false;
    void (*deleter_)(void*) = nullptr;
};

}  // namespace sba
