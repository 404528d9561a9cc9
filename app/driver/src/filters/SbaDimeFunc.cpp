/*
 * Models selectable functions of two kinds and the list that owns them. A function has a
 * definition (its name, and for fragments the dimension names) and values; IsSameFunction compares
 * the definition and Negated, while HasSameValues compares the values. Combine matches the
 * functions of two lists by definition, lets Intersect build the common values and merges them
 * through AddValues. Fragment functions can rewrite a text with ApplyFragments, and both kinds
 * describe a choice through GetText. Loading and saving number the ini keys by position, and a
 * stored type name decides which class is created.
 */
#include "SbaDimeFunc.h"

#include "SysUtils.h"
#include "TextUtils.h"

namespace sba {

namespace {

std::string Key(const char* name, int32_t index) { return name + IntToStr(index); }

bool IsNegatedValue(const std::string& value) { return !value.empty() && value[0] == '-'; }

// A stored comma list; an empty text is an empty list, not one empty item.
void ReadCommaList(const TCustomIniFile& ini, const std::string& section, const std::string& key,
                   TStringList& list) {
    list.Clear();
    const std::string text = ini.ReadString(section, key, "");
    if (!text.empty()) SplitCommaList(text, list, false);
}

std::string JoinWith(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += separator;
        text += parts[i];
    }
    return text;
}

}  // namespace

// ---- TSba_DimeFunc

void TSba_DimeFunc::Assign(const TSba_DimeFunc& source) { FunctionName = source.FunctionName; }

void TSba_DimeFunc::LoadFromIni(const TCustomIniFile& ini, const std::string& section, int32_t index) {
    FunctionName = ini.ReadString(section, Key("FunctionName_UI", index), "");
}

void TSba_DimeFunc::SaveToIni(TCustomIniFile& ini, const std::string& section, int32_t index) const {
    ini.WriteString(section, Key("FunctionName_UI", index), FunctionName);
}

bool TSba_DimeFunc::IsSameFunction(const TSba_DimeFunc* other) const {
    return other != nullptr && FunctionName == other->FunctionName && Negated == other->Negated;
}

void TSba_DimeFunc::AssignDefinition(const TSba_DimeFunc& source) { FunctionName = source.FunctionName; }

// ---- TSba_DimeFuncFragment

std::unique_ptr<TSba_DimeFunc> TSba_DimeFuncFragment::CreateCopy() const {
    auto copy = std::make_unique<TSba_DimeFuncFragment>();
    copy->Assign(*this);
    return copy;
}

void TSba_DimeFuncFragment::Assign(const TSba_DimeFunc& source) {
    const auto* fragment = dynamic_cast<const TSba_DimeFuncFragment*>(&source);
    // The class is tested before anything is copied, so a rejected source leaves this function
    // unchanged.
    if (fragment == nullptr) throw Exception("Invalid type assigned to - TSba_DimeFuncFragment");
    TSba_DimeFunc::Assign(source);
    DimensionNames.Assign(fragment->DimensionNames);
    FunctionValues.Assign(fragment->FunctionValues);
    FragmentValues.Assign(fragment->FragmentValues);
}

// Order does not matter: a, b equals b, a. Equal counts plus a one-way lookup suffice as long as
// no value repeats within a list. Fragments are not compared.
bool TSba_DimeFuncFragment::HasSameValues(const TSba_DimeFunc* other) const {
    const auto* fragment = dynamic_cast<const TSba_DimeFuncFragment*>(other);
    if (fragment == nullptr || fragment->FunctionValues.Count() != FunctionValues.Count()) return false;
    for (const std::string& value : FunctionValues)
        if (fragment->FunctionValues.IndexOf(value) < 0) return false;
    return true;
}

// DimensionNames stays, as it belongs to the definition. The fragments go together with the values
// they belong to.
void TSba_DimeFuncFragment::ClearValues() {
    FunctionValues.Clear();
    FragmentValues.Clear();
}

void TSba_DimeFuncFragment::LoadFromIni(const TCustomIniFile& ini, const std::string& section, int32_t index) {
    TSba_DimeFunc::LoadFromIni(ini, section, index);
    ReadCommaList(ini, section, Key("DimensionName_UI", index), DimensionNames);
    ReadCommaList(ini, section, Key("FunctionFragmentValues_UI", index), FunctionValues);
    ReadCommaList(ini, section, Key("DimensionFragmentValues_UI", index), FragmentValues);
}

void TSba_DimeFuncFragment::SaveToIni(TCustomIniFile& ini, const std::string& section, int32_t index) const {
    TSba_DimeFunc::SaveToIni(ini, section, index);
    ini.WriteString(section, Key("DimensionName_UI", index), JoinCommaList(DimensionNames));
    ini.WriteString(section, Key("FunctionFragmentValues_UI", index), JoinCommaList(FunctionValues));
    ini.WriteString(section, Key("DimensionFragmentValues_UI", index), JoinCommaList(FragmentValues));
}

// Values are matched as stored, sign included, so x and -x have nothing in common. The result
// follows the order of the other function's values.
std::unique_ptr<TSba_DimeFunc> TSba_DimeFuncFragment::Intersect(const TSba_DimeFunc& other) const {
    // This test also proves the class of other, which makes the static_cast below valid.
    if (!IsSameFunction(&other)) throw Exception("Trying to add values from unmatch 'TSba_DimeFunc' object");
    const auto& source = static_cast<const TSba_DimeFuncFragment&>(other);
    auto result = std::make_unique<TSba_DimeFuncFragment>();
    result->AssignDefinition(*this);
    for (int32_t i = 0; i < source.FunctionValues.Count(); ++i) {
        const int32_t own = FunctionValues.IndexOf(source.FunctionValues[i]);
        if (own < 0) continue;
        const std::string fragment = source.FragmentAt(i);
        // One value with two different fragments has no common meaning, so the whole intersection
        // is given up.
        if (fragment != FragmentAt(own))
            throw Exception("Tow 'TSba_DimeFunc' objects with same Function Value but different Dimension value");
        result->AppendValue(source.FunctionValues[i], fragment);
    }
    return result;
}

// The class must match, then name and Negated through the base, then the dimension names in any
// order. Values play no part, so two functions with different choices can still be the same
// function.
bool TSba_DimeFuncFragment::IsSameFunction(const TSba_DimeFunc* other) const {
    const auto* fragment = dynamic_cast<const TSba_DimeFuncFragment*>(other);
    if (fragment == nullptr || !TSba_DimeFunc::IsSameFunction(other)) return false;
    if (fragment->DimensionNames.Count() != DimensionNames.Count()) return false;
    for (const std::string& name : DimensionNames)
        if (fragment->DimensionNames.IndexOf(name) < 0) return false;
    return true;
}

void TSba_DimeFuncFragment::AssignDefinition(const TSba_DimeFunc& source) {
    TSba_DimeFunc::AssignDefinition(source);
    if (const auto* fragment = dynamic_cast<const TSba_DimeFuncFragment*>(&source))
        DimensionNames.Assign(fragment->DimensionNames);
}

// A different function is ignored without an exception, unlike in Intersect. A value already
// present keeps its own fragment.
void TSba_DimeFuncFragment::AddValues(const TSba_DimeFunc& other) {
    if (!IsSameFunction(&other)) return;
    const auto& source = static_cast<const TSba_DimeFuncFragment&>(other);
    for (int32_t i = 0; i < source.FunctionValues.Count(); ++i)
        if (FunctionValues.IndexOf(source.FunctionValues[i]) < 0)
            AppendValue(source.FunctionValues[i], source.FragmentAt(i));
}

// Walks this function's values and asks the other one which count as chosen. With values a and -b
// here and only a in the other, both are chosen and the text is "a, b". If the other holds only
// -b, neither is chosen: flag gives "do not a, do not b", and without flag the text is empty. A
// null other, or one of another kind, also chooses nothing.
void TSba_DimeFuncFragment::GetText(const TSba_DimeFunc* other, bool flag, std::string& text) const {
    const auto* chosen = dynamic_cast<const TSba_DimeFuncFragment*>(other);
    std::vector<std::string> parts;
    for (int32_t i = 0; i < FunctionValues.Count(); ++i) {
        std::string value;
        GetValueText(i, value);
        if (chosen != nullptr && chosen->IsValueSelected(*this, i))
            parts.push_back(value);
        else if (flag)
            parts.push_back("do not " + value);
    }
    text = JoinWith(parts, ", ");
}

void TSba_DimeFuncFragment::GetValueText(int32_t index, std::string& text) const {
    text = FunctionValues[index];
    if (IsNegatedValue(text)) text.erase(0, 1);
}

int32_t TSba_DimeFuncFragment::IndexOfValue(const std::string& text) const {
    const int32_t index = FunctionValues.IndexOf(text);
    return index >= 0 ? index : FunctionValues.IndexOf("-" + text);
}

bool TSba_DimeFuncFragment::IsValueSelected(const TSba_DimeFuncFragment& source, int32_t index) const {
    const std::string& value = source.FunctionValues[index];
    const bool present = FunctionValues.IndexOf(value) >= 0;
    // The inequality acts as an exclusive or: x is chosen when present, -x when absent.
    return present != IsNegatedValue(value);
}

void TSba_DimeFuncFragment::AddValueFrom(const TSba_DimeFuncFragment& source, int32_t index, bool positive) {
    const std::string& value = source.FunctionValues[index];
    if (IsNegatedValue(value) != positive) AppendValue(value, source.FragmentAt(index));
}

// FragmentValues is laid out value by value with n entries each, so entry k belongs to value k / n
// and name k % n. With two names and value 1 chosen, entries 2 and 3 replace names 0 and 1, while
// entries 0, 1 and those from 4 on are turned back into names.
void TSba_DimeFuncFragment::ApplyFragments(const TSba_DimeFunc* other, const std::string& text,
                                           std::string& result) const {
    const int32_t n = DimensionNames.Count();
    result = text;
    // Also keeps the divisions by n below from dividing by zero.
    if (n == 0) return;
    // With -1 no name is replaced, and as k / n is never negative, the last loop turns all
    // fragments back into names.
    int32_t chosen = -1;
    const auto* fragment = dynamic_cast<const TSba_DimeFuncFragment*>(other);
    if (fragment != nullptr && fragment->FunctionValues.Count() > 0)
        chosen = FunctionValues.IndexOf(fragment->FunctionValues[0]);
    if (chosen >= 0) {
        for (int32_t k = chosen * n; k < chosen * n + n && k < FragmentValues.Count(); ++k)
            result = StringReplace(result, DimensionNames[k % n], FragmentValues[k], true, true);
    }
    for (int32_t k = 0; k < FragmentValues.Count(); ++k)
        if (k / n != chosen) result = StringReplace(result, FragmentValues[k], DimensionNames[k % n], true, true);
}

std::string TSba_DimeFuncFragment::FragmentAt(int32_t index) const {
    return index >= 0 && index < FragmentValues.Count() ? FragmentValues[index] : std::string();
}

void TSba_DimeFuncFragment::AppendValue(const std::string& value, const std::string& fragment) {
    FunctionValues.Add(value);
    FragmentValues.Add(fragment);
}

// ---- TSba_DimFuncPerCount

std::unique_ptr<TSba_DimeFunc> TSba_DimFuncPerCount::CreateCopy() const {
    auto copy = std::make_unique<TSba_DimFuncPerCount>();
    copy->Assign(*this);
    return copy;
}

void TSba_DimFuncPerCount::Assign(const TSba_DimeFunc& source) {
    const auto* perCount = dynamic_cast<const TSba_DimFuncPerCount*>(&source);
    if (perCount == nullptr) throw Exception("Invalid type assigned to - TSba_DimFuncPerCount");
    TSba_DimeFunc::Assign(source);
    Options = perCount->Options;
}

bool TSba_DimFuncPerCount::HasSameValues(const TSba_DimeFunc* other) const {
    const auto* perCount = dynamic_cast<const TSba_DimFuncPerCount*>(other);
    if (perCount == nullptr || perCount->Options.size() != Options.size()) return false;
    // Options are matched by Value alone; a different Name does not make them different.
    for (const TSba_DimFuncPerCountOption& option : Options)
        if (perCount->IndexOfOptionValue(option.Value) < 0) return false;
    return true;
}

void TSba_DimFuncPerCount::LoadFromIni(const TCustomIniFile& ini, const std::string& section, int32_t index) {
    TSba_DimeFunc::LoadFromIni(ini, section, index);
    TStringList items;
    ReadCommaList(ini, section, Key("Options", index), items);
    Options.clear();
    // Items alternate between Name and Value; a last Name without a Value is dropped, so a, 1, b
    // gives the single option a with value 1.
    for (int32_t i = 0; i + 1 < items.Count(); i += 2) AddOption(items[i], items[i + 1]);
}

void TSba_DimFuncPerCount::SaveToIni(TCustomIniFile& ini, const std::string& section, int32_t index) const {
    TSba_DimeFunc::SaveToIni(ini, section, index);
    std::vector<std::string> items;
    for (const TSba_DimFuncPerCountOption& option : Options) {
        items.push_back(option.Name);
        items.push_back(option.Value);
    }
    ini.WriteString(section, Key("Options", index), JoinWith(items, ","));
}

std::unique_ptr<TSba_DimeFunc> TSba_DimFuncPerCount::Intersect(const TSba_DimeFunc& other) const {
    if (!IsSameFunction(&other)) throw Exception("Trying to add values from unmatch 'TSba_DimeFunc' object");
    const auto& source = static_cast<const TSba_DimFuncPerCount&>(other);
    auto result = std::make_unique<TSba_DimFuncPerCount>();
    result->AssignDefinition(*this);
    // Going through the other function's options means that its order and its names enter the
    // result; this one only supplies the Values to match.
    for (const TSba_DimFuncPerCountOption& option : source.Options)
        if (IndexOfOptionValue(option.Value) >= 0) result->AddOption(option.Name, option.Value);
    return result;
}

bool TSba_DimFuncPerCount::IsSameFunction(const TSba_DimeFunc* other) const {
    return dynamic_cast<const TSba_DimFuncPerCount*>(other) != nullptr && TSba_DimeFunc::IsSameFunction(other);
}

// The other function's options replace the present ones here, whereas the fragment kind appends
// what is missing.
void TSba_DimFuncPerCount::AddValues(const TSba_DimeFunc& other) {
    if (IsSameFunction(&other)) Options = static_cast<const TSba_DimFuncPerCount&>(other).Options;
}

// Only the other function's options are listed; this one supplies at most its name. With
// FunctionName Rate and options one and two, flag gives "Rate - one, two", and without flag the
// text is "one, two". So flag adds the name here, while in the fragment kind it adds the values
// not chosen.
void TSba_DimFuncPerCount::GetText(const TSba_DimeFunc* other, bool flag, std::string& text) const {
    text.clear();
    if (other == nullptr) return;
    const auto* chosen = dynamic_cast<const TSba_DimFuncPerCount*>(other);
    if (chosen == nullptr) throw EInvalidCast("Invalid class typecast");
    std::vector<std::string> names;
    for (const TSba_DimFuncPerCountOption& option : chosen->Options) names.push_back(option.Name);
    text = JoinWith(names, ", ");
    if (flag && !text.empty()) text = FunctionName + " - " + text;
}

void TSba_DimFuncPerCount::AddOption(const std::string& name, const std::string& value) {
    Options.push_back(TSba_DimFuncPerCountOption{name, value});
}

void TSba_DimFuncPerCount::GetOption(int32_t index, TSba_DimFuncPerCountOption& option) const {
    if (index < 0 || index >= GetOptionCount())
        throw Exception("Option index out of bounds (" + IntToStr(index) + ")");
    option = Options[static_cast<size_t>(index)];
}

int32_t TSba_DimFuncPerCount::IndexOfOptionValue(const std::string& value) const {
    for (size_t i = 0; i < Options.size(); ++i)
        if (Options[i].Value == value) return static_cast<int32_t>(i);
    return -1;
}

// ---- TSba_DimeFuncList

TSba_DimeFunc* TSba_DimeFuncList::GetItem(int32_t index) const {
    if (index < 0 || index >= GetCount())
        throw Exception("Dimension function index out of bounds (" + IntToStr(index) + ")");
    return items_[static_cast<size_t>(index)].get();
}

// Func must not be null, because IndexOfSame, CopyFrom and SaveToIni dereference every item.
// Growing the vector moves only the owning pointers, so pointers handed out by GetItem and Find
// stay valid until Clear, CopyFrom or the end of the list.
int32_t TSba_DimeFuncList::Add(std::unique_ptr<TSba_DimeFunc> func) {
    items_.push_back(std::move(func));
    return GetCount() - 1;
}

int32_t TSba_DimeFuncList::AddCopy(const TSba_DimeFunc& func) { return Add(func.CreateCopy()); }

void TSba_DimeFuncList::CopyFrom(const TSba_DimeFuncList& source) {
    // Clear would otherwise empty the source itself.
    if (&source == this) return;
    Clear();
    for (const auto& func : source.items_) AddCopy(*func);
}

int32_t TSba_DimeFuncList::IndexOfSame(const TSba_DimeFunc* func) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->IsSameFunction(func)) return static_cast<int32_t>(i);
    return -1;
}

TSba_DimeFunc* TSba_DimeFuncList::Find(const TSba_DimeFunc* func) const {
    const int32_t index = IndexOfSame(func);
    return index >= 0 ? items_[static_cast<size_t>(index)].get() : nullptr;
}

// Each function of listA is intersected with the first same one in listB, and the outcome is
// either merged into a function already here or added. If one function has values a, b in listA
// and b, c in listB, an empty list gains that function with b. An intersection without values is
// added as well. If Intersect raises, what was added before stays.
bool TSba_DimeFuncList::Combine(const TSba_DimeFuncList& listA, const TSba_DimeFuncList& listB) {
    bool added = false;
    for (const auto& func : listA.items_) {
        const TSba_DimeFunc* same = listB.Find(func.get());
        if (same == nullptr) continue;
        std::unique_ptr<TSba_DimeFunc> common = func->Intersect(*same);
        if (TSba_DimeFunc* present = Find(common.get())) {
            present->AddValues(*common);
        } else {
            Add(std::move(common));
            added = true;
        }
    }
    return added;
}

void TSba_DimeFuncList::LoadFromIni(const TCustomIniFile& ini, const std::string& section,
                                    const std::string& hiddenFunctions) {
    if (section.empty()) return;
    TStringList hidden;
    if (!hiddenFunctions.empty()) SplitCommaList(hiddenFunctions, hidden, false);
    const int32_t count = ini.ReadInteger(section, "DimeFuncCount", 0);
    for (int32_t i = 0; i < count; ++i) {
        const std::string type = ini.ReadString(section, Key("DimeFuncType", i), "");
        std::unique_ptr<TSba_DimeFunc> func;
        if (type == "FuncFragment")
            func = std::make_unique<TSba_DimeFuncFragment>();
        else if (type == "FuncPerCount")
            func = std::make_unique<TSba_DimFuncPerCount>();
        else
            throw Exception("Invalid DIME function type");
        // The function is read completely before the hidden test, because its name comes from its
        // own keys.
        func->LoadFromIni(ini, section, i);
        // The index i numbers the stored entries, not the list: with entry 1 of 3 hidden, entries
        // 0 and 2 become items 0 and 1.
        if (hidden.IndexOf(func->FunctionName) < 0) Add(std::move(func));
    }
}

void TSba_DimeFuncList::SaveToIni(TCustomIniFile& ini, const std::string& section) const {
    // Items are numbered afresh from 0, so functions left out on loading are not in the count.
    // Keys from a longer earlier list are not erased here, but the count keeps LoadFromIni from
    // reading them.
    ini.WriteInteger(section, "DimeFuncCount", GetCount());
    for (int32_t i = 0; i < GetCount(); ++i) {
        std::string type;
        items_[static_cast<size_t>(i)]->GetTypeName(type);
        ini.WriteString(section, Key("DimeFuncType", i), type);
        items_[static_cast<size_t>(i)]->SaveToIni(ini, section, i);
    }
}

}  // namespace sba
