#pragma once
// The filters of a graph. TSba_FilterData is one filter: its dimensions with the values they admit,
// its dimension functions and a free text. TSba_Filter holds a graph's three filters (basic,
// additional, raw data) and brings the filter sections of older graph definition files up to date.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "IniFiles.h"
#include "Persistent.h"
#include "SbaDimeFunc.h"
#include "SbaDimension.h"
#include "StringList.h"

namespace sba {

class TStrToStrMap;

class TSba_FilterData : public TPersistent {
public:
    TSba_FilterData();
    ~TSba_FilterData() override;
    static std::unique_ptr<TSba_FilterData> CreateCopy(const TSba_FilterData& source);

    // nullptr outside the dimensions.
    TSba_Dimension* GetDimension(int32_t index) const;
    int32_t GetDimensionCount() const { return static_cast<int32_t>(dims_.size()); }
    // Length of the dimension slots: 10 at first, 10 more whenever an addition finds them full.
    int32_t Capacity() const { return capacity_; }
    // The first dimension whose Dimension equals Name exactly; nullptr when none.
    TSba_Dimension* FindDimension(const std::string& name) const;

    // An empty dimension of kind 0 (discrete), 3 (ids: table-based on Extra unless Extra is "nil"),
    // 4 (continuous) or 6 (related, base dimension Extra), without a catalogue, appended without a
    // name check; nullptr for any other kind.
    TSba_Dimension* AddNewDimension(int32_t kind, const std::string& name, const std::string& internalName,
                                    const std::string& tableName, const std::string& extra);
    // Appends a copy (with the values only when Replace) unless a dimension of that name is held;
    // that one then takes the values (Replace) or only the definition. Answers the filter's dimension.
    TSba_Dimension* AddDimension(const TSba_Dimension& dimension, bool replace);
    // The first dimension named Name gives its slot to Dimension (taken over) and is returned to the
    // caller; further dimensions of that name are removed. Without one nothing changes, Dimension
    // stays with the caller and the answer is nullptr.
    std::unique_ptr<TSba_Dimension> ReplaceDimension(const std::string& name,
                                                     std::unique_ptr<TSba_Dimension>& dimension);
    // Frees the first dimension named Name; the last dimension moves into its slot.
    void RemoveDimension(const std::string& name);
    // Frees the dimensions and the functions; SingleValue stays.
    void Clear();
    // No dimension and no dimension function.
    bool IsEmpty() const { return dims_.empty() && DimeFuncs.GetCount() == 0; }
    // Some dimension is continuous (the related kind does not count).
    bool HasContinuousDimension() const;
    // From another filter: its dimensions with their values, copies of its functions, SingleValue.
    // A source of another class changes nothing.
    void Assign(const TPersistent& source) override;

    // Adds the dimensions of the sections Prefix + 0 .. Count - 1 (a name already held drops the
    // section's dimension), then SingleValue and, with FunctionsSection, the functions.
    // EIniFileException for an unknown kind name; the dimensions read before it stay.
    void LoadFromIni(TCustomIniFile& ini, int32_t count, const std::string& sectionPrefix,
                     const std::string& functionsSection);
    // Writes every dimension held (Count is not used), SingleValue when not empty and, with
    // FunctionsSection, the functions. Exception for a dimension of an unknown class.
    void SaveToIni(TCustomIniFile& ini, int32_t count, const std::string& sectionPrefix,
                   const std::string& functionsSection, bool useIds);

    // The filter in words: each dimension not named in Excluded, then the texts of Functions
    // chosen by this filter's own functions; "None" when there is neither.
    void GetDescription(const TStringList* excluded, const TSba_DimeFuncList* functions, std::string& text);
    // Appends "(" + text + ")" for each function of Functions with a text, joined by ", ".
    void GetFunctionsText(const TSba_DimeFuncList* functions, bool flag, std::string& text) const;
    // One text per name found here or else in Metadata: "Name = (values)" with blanks, "Name=values"
    // without.
    void GetDimensionTexts(const TStringList& names, const TDimensionList* metadata, bool withBlanks,
                           TStringList& list);

    TSba_DimeFuncList DimeFuncs;
    std::string SingleValue;

private:
    void Append(std::unique_ptr<TSba_Dimension> dimension);
    static std::string DimensionText(TSba_Dimension& dimension, bool withBlanks);

    std::vector<std::unique_ptr<TSba_Dimension>> dims_;
    int32_t capacity_ = 10;
};

class TSba_Filter : public TPersistent {
public:
    // Each filter takes the source's filter of the same role; another class changes nothing.
    void Assign(const TPersistent& source) override;

    // Reads each role's filter from the graph definition (counts in [Graph Definitions]), gives
    // the dimensions the names map renames their new names and writes the filters back.
    void RenameDimensionsInIni(const TStrToStrMap& namesMap, TCustomIniFile& ini, bool useIds);
    // Rewrites the sections of discrete dimensions whose internal name the map gives as
    // "IdsDimension,internal name,table name" as ids dimensions whose values are texts; a map
    // value of another form ends the conversion of that filter. Writes the file when it changed.
    void ConvertIdsDimensionsInIni(const TStrToStrMap& namesMap, TCustomIniFile& ini);

    TSba_FilterData Basic;
    TSba_FilterData Additional;
    TSba_FilterData RawData;

private:
    struct TRole {
        TSba_FilterData* Filter;
        const char* CountKey;
        const char* SectionPrefix;
        const char* FunctionsSection;
    };
    std::vector<TRole> Roles();
};

}  // namespace sba
