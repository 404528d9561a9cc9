#pragma once
// Dimension functions: user-facing choices computed from other dimensions. A fragment function
// offers function values, each replacing dimension names inside a text by configured fragments; a
// per-count function offers named options. TSba_DimeFuncList owns a list of them and stores it in
// one ini section.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "IniFiles.h"
#include "StringList.h"

namespace sba {

class TSba_DimeFunc {
public:
    TSba_DimeFunc() = default;
    virtual ~TSba_DimeFunc() = default;
    TSba_DimeFunc(const TSba_DimeFunc&) = delete;
    TSba_DimeFunc& operator=(const TSba_DimeFunc&) = delete;

    // A new function of the same class with all of this one's name and values.
    virtual std::unique_ptr<TSba_DimeFunc> CreateCopy() const = 0;
    // The base copies FunctionName; the kinds raise for a source of another kind.
    virtual void Assign(const TSba_DimeFunc& source);
    virtual bool HasSameValues(const TSba_DimeFunc* other) const = 0;
    virtual void ClearValues() = 0;
    // "FuncFragment" or "FuncPerCount".
    virtual void GetTypeName(std::string& name) const = 0;
    // The keys carry the index as suffix ("FunctionName_UI0").
    virtual void LoadFromIni(const TCustomIniFile& ini, const std::string& section, int32_t index);
    virtual void SaveToIni(TCustomIniFile& ini, const std::string& section, int32_t index) const;
    // A new function of the same kind and name with the values both hold; raises unless Other is
    // the same function.
    virtual std::unique_ptr<TSba_DimeFunc> Intersect(const TSba_DimeFunc& other) const = 0;
    // Same FunctionName (exact) and same Negated; the kinds add their own tests.
    virtual bool IsSameFunction(const TSba_DimeFunc* other) const;
    // The definition without the values.
    virtual void AssignDefinition(const TSba_DimeFunc& source);
    virtual void AddValues(const TSba_DimeFunc& other) = 0;
    // The readable text of the choice Other holds, with this function's values as the choices.
    virtual void GetText(const TSba_DimeFunc* other, bool flag, std::string& text) const = 0;
    virtual bool IsEmpty() const = 0;

    std::string FunctionName;
    // Compared by IsSameFunction; neither stored nor copied here.
    bool Negated = false;
};

class TSba_DimeFuncFragment : public TSba_DimeFunc {
public:
    std::unique_ptr<TSba_DimeFunc> CreateCopy() const override;
    void Assign(const TSba_DimeFunc& source) override;
    bool HasSameValues(const TSba_DimeFunc* other) const override;
    void ClearValues() override;
    void GetTypeName(std::string& name) const override { name = "FuncFragment"; }
    void LoadFromIni(const TCustomIniFile& ini, const std::string& section, int32_t index) override;
    void SaveToIni(TCustomIniFile& ini, const std::string& section, int32_t index) const override;
    std::unique_ptr<TSba_DimeFunc> Intersect(const TSba_DimeFunc& other) const override;
    bool IsSameFunction(const TSba_DimeFunc* other) const override;
    void AssignDefinition(const TSba_DimeFunc& source) override;
    void AddValues(const TSba_DimeFunc& other) override;
    void GetText(const TSba_DimeFunc* other, bool flag, std::string& text) const override;
    bool IsEmpty() const override { return FunctionValues.Count() == 0; }

    int32_t GetValueCount() const { return FunctionValues.Count(); }
    // The function value without its leading "-".
    void GetValueText(int32_t index, std::string& text) const;
    // The index of Text, else of "-" + Text, else -1.
    int32_t IndexOfValue(const std::string& text) const;
    // Source's value Index counts as chosen here: present and positive, or absent and negated.
    bool IsValueSelected(const TSba_DimeFuncFragment& source, int32_t index) const;
    // Appends Source's value Index with its fragment when the value's sign matches Positive.
    void AddValueFrom(const TSba_DimeFuncFragment& source, int32_t index, bool positive);
    // Replaces the dimension names in Text by the fragments of Other's first value and turns the
    // fragments of every other value back into dimension names.
    void ApplyFragments(const TSba_DimeFunc* other, const std::string& text, std::string& result) const;

    TStringList DimensionNames;
    // A value beginning with "-" is the same choice, excluded.
    TStringList FunctionValues;
    // One fragment per dimension name for each function value.
    TStringList FragmentValues;

private:
    // The fragment at Index; empty beyond the list.
    std::string FragmentAt(int32_t index) const;
    void AppendValue(const std::string& value, const std::string& fragment);
};

struct TSba_DimFuncPerCountOption {
    std::string Name;
    std::string Value;
};

class TSba_DimFuncPerCount : public TSba_DimeFunc {
public:
    std::unique_ptr<TSba_DimeFunc> CreateCopy() const override;
    void Assign(const TSba_DimeFunc& source) override;
    bool HasSameValues(const TSba_DimeFunc* other) const override;
    void ClearValues() override { Options.clear(); }
    void GetTypeName(std::string& name) const override { name = "FuncPerCount"; }
    void LoadFromIni(const TCustomIniFile& ini, const std::string& section, int32_t index) override;
    void SaveToIni(TCustomIniFile& ini, const std::string& section, int32_t index) const override;
    std::unique_ptr<TSba_DimeFunc> Intersect(const TSba_DimeFunc& other) const override;
    bool IsSameFunction(const TSba_DimeFunc* other) const override;
    void AddValues(const TSba_DimeFunc& other) override;
    // Other must be a per-count function or nullptr (EInvalidCast otherwise).
    void GetText(const TSba_DimeFunc* other, bool flag, std::string& text) const override;
    bool IsEmpty() const override { return Options.empty(); }

    void AddOption(const std::string& name, const std::string& value);
    int32_t GetOptionCount() const { return static_cast<int32_t>(Options.size()); }
    // Exception for an index outside the options.
    void GetOption(int32_t index, TSba_DimFuncPerCountOption& option) const;
    // Exact comparison; -1 when absent.
    int32_t IndexOfOptionValue(const std::string& value) const;

    std::vector<TSba_DimFuncPerCountOption> Options;
};

// An owning list of dimension functions.
class TSba_DimeFuncList {
public:
    TSba_DimeFuncList() = default;
    TSba_DimeFuncList(const TSba_DimeFuncList&) = delete;
    TSba_DimeFuncList& operator=(const TSba_DimeFuncList&) = delete;

    int32_t GetCount() const { return static_cast<int32_t>(items_.size()); }
    // Exception for an index outside the list.
    TSba_DimeFunc* GetItem(int32_t index) const;
    // Takes Func over; the new index.
    int32_t Add(std::unique_ptr<TSba_DimeFunc> func);
    // Stores a copy made by the function's own class; the new index.
    int32_t AddCopy(const TSba_DimeFunc& func);
    void Clear() { items_.clear(); }
    // Frees the functions and takes copies of Source's.
    void CopyFrom(const TSba_DimeFuncList& source);
    // The first function that is the same function as Func, else -1 (nullptr).
    int32_t IndexOfSame(const TSba_DimeFunc* func) const;
    TSba_DimeFunc* Find(const TSba_DimeFunc* func) const;
    // Adds the intersections of ListA's functions with ListB's same ones; values of functions this
    // list already holds are merged in. True when a function was added.
    bool Combine(const TSba_DimeFuncList& listA, const TSba_DimeFuncList& listB);
    // Appends the functions of Section, leaving out those named in the comma list HiddenFunctions;
    // Exception "Invalid DIME function type" for an unknown type (those read before it stay).
    void LoadFromIni(const TCustomIniFile& ini, const std::string& section, const std::string& hiddenFunctions);
    void SaveToIni(TCustomIniFile& ini, const std::string& section) const;

private:
    std::vector<std::unique_ptr<TSba_DimeFunc>> items_;
};

}  // namespace sba
