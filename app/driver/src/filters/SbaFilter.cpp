/*
 * Keeps a filter's dimensions in an owning vector and moves them between memory, ini sections and
 * display text. Additions go through Append, which checks no names: AddDimension and LoadFromIni
 * look the name up first, while AddNewDimension leaves that to its caller. Loading turns a kind
 * name into a code, the code into a class and then sets the flags the class alone does not settle;
 * saving goes back from class and flags to the kind name. The ini conversions walk the table from
 * Roles and clear and reload each filter, so afterwards the filters hold what was read from the
 * file, not their earlier contents.
 */
#include "SbaFilter.h"

#include <algorithm>

#include "HashTables.h"
#include "SbaConstants.h"
#include "SbaContinuousDimension.h"
#include "SbaDimensionClasses.h"
#include "SbaDiscreteDimension.h"
#include "SbaIdsDimension.h"
#include "SbaRelatedContinuousDimension.h"
#include "SbaTexts.h"
#include "SysUtils.h"
#include "TextUtils.h"

namespace sba {

namespace {

// The class that reads each kind code of the DimensionType key.
const char* const KindClassNames[DimensionKindCount] = {
    "TSba_DiscreteDimension",   "TSba_DiscreteDimension",   "TSba_DiscreteDimension",
    "TSba_IdsDimension",        "TSba_ContinuousDimension", "TSba_ContinuousDimension",
    "TSba_RelatedContinuousDimension",
};

// The match is exact, case included. The index found also serves as index into KindClassNames, so
// a caller must rule out -1 first.
int32_t KindOfName(const std::string& kindName) {
    for (int32_t code = 0; code < DimensionKindCount; ++code)
        if (kindName == DimensionKindNames[code]) return code;
    return -1;
}

// The kind name a dimension is written with; nullptr for a class outside the four kinds.
const char* KindNameOf(const TSba_Dimension& dimension) {
    // IsNumber is tested before Sequential: a discrete dimension with both flags set is written as
    // kind 1, not 2.
    if (const auto* discrete = dynamic_cast<const TSba_DiscreteDimension*>(&dimension))
        return DimensionKindNames[discrete->IsNumber ? 1 : discrete->Sequential ? 2 : 0];
    if (dynamic_cast<const TSba_IdsDimension*>(&dimension)) return DimensionKindNames[3];
    if (const auto* continuous = dynamic_cast<const TSba_ContinuousDimension*>(&dimension))
        return DimensionKindNames[continuous->IsContinuous ? 4 : 5];
    if (dynamic_cast<const TSba_RelatedContinuousDimension*>(&dimension)) return DimensionKindNames[6];
    return nullptr;
}

void AppendPart(std::string& text, const std::string& part) {
    // An empty part is skipped before the separator is added, so "A", "" and "B" join to "A, B"
    // with no stray comma.
    if (part.empty()) return;
    if (!text.empty()) text += ", ";
    text += part;
}

}  // namespace

// ---- TSba_FilterData

TSba_FilterData::TSba_FilterData() { dims_.reserve(static_cast<size_t>(capacity_)); }

TSba_FilterData::~TSba_FilterData() = default;

std::unique_ptr<TSba_FilterData> TSba_FilterData::CreateCopy(const TSba_FilterData& source) {
    auto copy = std::make_unique<TSba_FilterData>();
    // Going through Assign means the copy grows from its own first capacity and holds each name
    // once, even if the source holds one twice.
    copy->Assign(source);
    return copy;
}

TSba_Dimension* TSba_FilterData::GetDimension(int32_t index) const {
    // The test is made on the signed index, before the cast, because a negative value would become
    // a huge size_t.
    return index >= 0 && index < GetDimensionCount() ? dims_[static_cast<size_t>(index)].get() : nullptr;
}

TSba_Dimension* TSba_FilterData::FindDimension(const std::string& name) const {
    for (const auto& dimension : dims_)
        if (dimension->Dimension == name) return dimension.get();
    return nullptr;
}

void TSba_FilterData::Append(std::unique_ptr<TSba_Dimension> dimension) {
    // Capacity is counted here rather than taken from the vector, so it moves in steps of ten: the
    // eleventh dimension raises 10 to 20. Removing dimensions does not lower it.
    if (GetDimensionCount() == capacity_) {
        capacity_ += 10;
        dims_.reserve(static_cast<size_t>(capacity_));
    }
    dims_.push_back(std::move(dimension));
}

TSba_Dimension* TSba_FilterData::AddNewDimension(int32_t kind, const std::string& name,
                                                 const std::string& internalName, const std::string& tableName,
                                                 const std::string& extra) {
    std::unique_ptr<TSba_Dimension> dimension;
    switch (kind) {
        case 0:
            dimension = std::make_unique<TSba_DiscreteDimension>(name, tableName, nullptr);
            break;
        case 3: {
            auto ids = std::make_unique<TSba_IdsDimension>(name, tableName, nullptr);
            if (extra != "nil") ids->SetTableBased(extra);
            dimension = std::move(ids);
            break;
        }
        case 4:
            dimension = std::make_unique<TSba_ContinuousDimension>(name, tableName, nullptr);
            break;
        case 6:
            dimension = std::make_unique<TSba_RelatedContinuousDimension>(name, tableName, nullptr);
            dimension->SetBaseDimension(extra);
            break;
        // The codes 1, 2 and 5 also end here, although LoadFromIni accepts them. Nothing has been
        // appended yet, so the filter is unchanged.
        default:
            return nullptr;
    }
    dimension->InternalDimName = internalName;
    // The pointer is taken before ownership moves into the vector. It stays good when the vector
    // grows, since only the owning pointers move, and ends when the dimension is freed.
    TSba_Dimension* added = dimension.get();
    Append(std::move(dimension));
    return added;
}

// The answer points at a dimension the filter owns, never at a new object for the caller to free.
// The values of a dimension already held survive when replace is false, as only AssignDefinition
// is called.
TSba_Dimension* TSba_FilterData::AddDimension(const TSba_Dimension& dimension, bool replace) {
    TSba_Dimension* present = FindDimension(dimension.Dimension);
    if (present == nullptr) {
        Append(dimension.CreateCopy(replace));
        return dims_.back().get();
    }
    // Handing the filter one of its own dimensions must not assign that object to itself.
    if (present == &dimension) return present;
    if (replace)
        present->Assign(dimension);
    else
        present->AssignDefinition(dimension);
    return present;
}

std::unique_ptr<TSba_Dimension> TSba_FilterData::ReplaceDimension(const std::string& name,
                                                                  std::unique_ptr<TSba_Dimension>& dimension) {
    std::unique_ptr<TSba_Dimension> old;
    if (!dimension) return old;
    // The index is needed after the loop: equal to the size it means the name was not found, and
    // the caller's dimension has not been touched.
    size_t i = 0;
    for (; i < dims_.size(); ++i)
        if (dims_[i]->Dimension == name) break;
    if (i == dims_.size()) return old;
    // The old dimension is moved out before its slot is overwritten, otherwise the assignment
    // would free it instead of handing it back.
    old = std::move(dims_[i]);
    dims_[i] = std::move(dimension);
    // A filter filled without name checks may hold the name twice: one slot keeps it.
    for (size_t j = dims_.size(); j-- > i + 1;)
        if (dims_[j]->Dimension == name) dims_.erase(dims_.begin() + static_cast<std::ptrdiff_t>(j));
    return old;
}

void TSba_FilterData::RemoveDimension(const std::string& name) {
    for (size_t i = 0; i < dims_.size(); ++i) {
        if (dims_[i]->Dimension != name) continue;
        // Filling the gap from the end avoids shifting the rest but changes the order: removing A
        // from A, B, C leaves C, B. Since SaveToIni numbers sections by position, section numbers
        // change too. When the match is the last one, the move onto itself keeps the pointer and
        // pop_back frees it.
        dims_[i] = std::move(dims_.back());
        dims_.pop_back();
        return;
    }
}

void TSba_FilterData::Clear() {
    dims_.clear();
    DimeFuncs.Clear();
}

// Only the class is tested, so a dimension saved as kind 5, with IsContinuous false, counts as
// well.
bool TSba_FilterData::HasContinuousDimension() const {
    for (const auto& dimension : dims_)
        if (dynamic_cast<const TSba_ContinuousDimension*>(dimension.get())) return true;
    return false;
}

void TSba_FilterData::Assign(const TPersistent& source) {
    const auto* filter = dynamic_cast<const TSba_FilterData*>(&source);
    // Assigning a filter to itself must stop here, because Clear would empty the source before it
    // is copied.
    if (filter == nullptr || filter == this) return;
    Clear();
    // AddDimension merges by name: if the source holds A twice, the copy has one A, assigned from
    // the later one.
    for (const auto& dimension : filter->dims_) AddDimension(*dimension, true);
    DimeFuncs.CopyFrom(filter->DimeFuncs);
    SingleValue = filter->SingleValue;
}

// Nothing is cleared first, so the sections add to the dimensions already held, and the first
// holder of a name wins.
void TSba_FilterData::LoadFromIni(TCustomIniFile& ini, int32_t count, const std::string& sectionPrefix,
                                  const std::string& functionsSection) {
    for (int32_t i = 0; i < count; ++i) {
        const std::string section = sectionPrefix + IntToStr(i);
        // A section without the key is read as kind 0; the exception is for a name that is present
        // but unknown.
        const int32_t kind = KindOfName(ini.ReadString(section, "DimensionType", DimensionKindNames[0]));
        if (kind < 0) throw EIniFileException("Dimension Type not specified in filter");
        std::unique_ptr<TSba_Dimension> dimension =
            CreateDimensionFromIniByClassName(KindClassNames[kind], ini, section, nullptr);
        // Codes 0 to 2 share one class, as do 4 and 5, so these flags restore the difference. The
        // casts rely on KindClassNames naming the matching class for the code.
        if (kind == 1) static_cast<TSba_DiscreteDimension&>(*dimension).IsNumber = true;
        if (kind == 5) static_cast<TSba_ContinuousDimension&>(*dimension).IsContinuous = false;
        if (kind == 2) static_cast<TSba_DiscreteDimension&>(*dimension).Sequential = true;
        if (FindDimension(dimension->Dimension) == nullptr) Append(std::move(dimension));
    }
    // A missing key empties SingleValue, replacing any earlier text.
    SingleValue = ini.ReadString("Filter Data", "SingleValue", "");
    if (!functionsSection.empty()) DimeFuncs.LoadFromIni(ini, functionsSection, "");
}

void TSba_FilterData::SaveToIni(TCustomIniFile& ini, int32_t, const std::string& sectionPrefix,
                                const std::string& functionsSection, bool useIds) {
    for (size_t i = 0; i < dims_.size(); ++i) {
        const char* kindName = KindNameOf(*dims_[i]);
        if (kindName == nullptr) throw Exception("Unknown Dimension Class. Cannot Save!");
        // Sections are numbered by position in the vector, not by the section a dimension was read
        // from.
        const std::string section = sectionPrefix + IntToStr(static_cast<int64_t>(i));
        ini.WriteString(section, "DimensionType", kindName);
        dims_[i]->SaveToIni(ini, section, useIds);
    }
    if (!SingleValue.empty()) ini.WriteString("Filter Data", "SingleValue", SingleValue);
    if (!functionsSection.empty()) DimeFuncs.SaveToIni(ini, functionsSection);
}

std::string TSba_FilterData::DimensionText(TSba_Dimension& dimension, bool withBlanks) {
    if (auto* ids = dynamic_cast<TSba_IdsDimension*>(&dimension)) {
        std::string values;
        ids->GetValuesText(withBlanks, values);
        return ids->Dimension + (withBlanks ? " = " : "=") + values;
    }
    auto* discrete = dynamic_cast<TSba_DiscreteDimension*>(&dimension);
    // A discrete dimension that holds id references takes its text from those instead of the
    // general condition.
    if (discrete != nullptr && discrete->HasIdReferenceValues())
        return discrete->GetIdReferenceCondition(true, withBlanks).Condition;
    return dimension.GetCondition(true, withBlanks).Condition;
}

void TSba_FilterData::GetDescription(const TStringList* excluded, const TSba_DimeFuncList* functions,
                                     std::string& text) {
    text.clear();
    // The count is that of the functions passed in, not of DimeFuncs. If dimensions exist but all
    // are excluded, the text stays empty instead.
    if (dims_.empty() && (functions == nullptr || functions->GetCount() == 0)) {
        text = LoadSbaText(65366);
        return;
    }
    for (const auto& dimension : dims_) {
        if (excluded != nullptr && excluded->Items().end() != std::find(excluded->Items().begin(),
                                                                        excluded->Items().end(),
                                                                        dimension->Dimension))
            continue;
        AppendPart(text, DimensionText(*dimension, true));
    }
    GetFunctionsText(functions, true, text);
}

void TSba_FilterData::GetFunctionsText(const TSba_DimeFuncList* functions, bool flag, std::string& text) const {
    if (functions == nullptr) return;
    for (int32_t i = 0; i < functions->GetCount(); ++i) {
        const TSba_DimeFunc* func = functions->GetItem(i);
        std::string part;
        // The function comes from the caller's list, while this filter's own counterpart, looked
        // up by Find, shapes the text.
        func->GetText(DimeFuncs.Find(func), flag, part);
        if (!part.empty()) AppendPart(text, "(" + part + ")");
    }
}

void TSba_FilterData::GetDimensionTexts(const TStringList& names, const TDimensionList* metadata, bool withBlanks,
                                        TStringList& list) {
    // The list is emptied before names is read, so the two must be different objects. Unknown
    // names are skipped, so positions in the two need not match.
    list.Clear();
    for (const std::string& name : names) {
        TSba_Dimension* dimension = FindDimension(name);
        if (dimension == nullptr && metadata != nullptr) dimension = metadata->FindByName(name);
        if (dimension != nullptr) list.Add(DimensionText(*dimension, withBlanks));
    }
}

// ---- TSba_Filter

void TSba_Filter::Assign(const TPersistent& source) {
    const auto* filter = dynamic_cast<const TSba_Filter*>(&source);
    if (filter == nullptr) return;
    Basic.Assign(filter->Basic);
    Additional.Assign(filter->Additional);
    RawData.Assign(filter->RawData);
}

std::vector<TSba_Filter::TRole> TSba_Filter::Roles() {
    // Both ini conversions run from this table. The pointers refer to this object's own members,
    // and only the additional filter has a functions section.
    return {
        {&Basic, "NumBasicFilters", "BasicFilter", ""},
        {&Additional, "NumAdditionalFilters", "AdditionalFilter", "DimensionFunctions"},
        {&RawData, "NumRawDataFilters", "RawDataFilter", ""},
    };
}

void TSba_Filter::RenameDimensionsInIni(const TStrToStrMap& namesMap, TCustomIniFile& ini, bool useIds) {
    for (const TRole& role : Roles()) {
        const int32_t count = ini.ReadInteger("Graph Definitions", role.CountKey, 0);
        // Only the file's dimensions are written back.
        role.Filter->Clear();
        role.Filter->LoadFromIni(ini, count, role.SectionPrefix, role.FunctionsSection);
        TDimensionsArray dimensions;
        // The array borrows the filter's dimensions, so renaming works in place and SaveToIni then
        // writes the new names.
        for (int32_t i = 0; i < role.Filter->GetDimensionCount(); ++i) dimensions.push_back(role.Filter->GetDimension(i));
        RenameDimensions(namesMap, dimensions);
        role.Filter->SaveToIni(ini, count, role.SectionPrefix, role.FunctionsSection, useIds);
    }
}

void TSba_Filter::ConvertIdsDimensionsInIni(const TStrToStrMap& namesMap, TCustomIniFile& ini) {
    bool written = false;
    for (const TRole& role : Roles()) {
        const int32_t count = ini.ReadInteger("Graph Definitions", role.CountKey, 0);
        role.Filter->Clear();
        role.Filter->LoadFromIni(ini, count, role.SectionPrefix, role.FunctionsSection);
        for (int32_t i = 0; i < role.Filter->GetDimensionCount(); ++i) {
            const TSba_Dimension* dimension = role.Filter->GetDimension(i);
            const std::string value = namesMap.GetValue(dimension->InternalDimName);
            if (value.empty() || dynamic_cast<const TSba_DiscreteDimension*>(dimension) == nullptr) continue;
            TStringList parts;
            SplitCommaList(value, parts, false);
            // For example, "IdsDimension,CustId,Customers" gives the internal name CustId and the
            // table name Customers below.
            if (parts.Count() != 3 || parts[0] != "IdsDimension") break;
            // The section the dimension was read from: the first of its name (a later one was dropped).
            std::string section = role.SectionPrefix + IntToStr(i);
            // With sections named A, A, B the filter holds A and B, so B has index 1 but its
            // section is number 2; the search by name finds it.
            for (int32_t s = 0; s < count; ++s) {
                const std::string candidate = role.SectionPrefix + IntToStr(s);
                if (ini.ReadString(candidate, "Dimension", "") == dimension->Dimension) {
                    section = candidate;
                    break;
                }
            }
            // Only the ini changes here; the loaded dimension stays discrete in memory until the
            // filter is read again.
            ini.WriteString(section, "DimensionType", DimensionKindNames[3]);
            ini.WriteString(section, "InternalDimName", parts[1]);
            ini.WriteString(section, "BasedOnTableName", parts[2]);
            ini.WriteBool(section, "UseIds", false);
            ini.DeleteKey(section, "NumValues");
            written = true;
        }
    }
    // One update after all three filters covers every change, and a file with nothing to convert
    // is left alone.
    if (written) ini.UpdateFile();
}

}  // namespace sba
