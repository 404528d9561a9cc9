#pragma once
// The time granularity of a graph: entries of (rounded dimension, unit of the width, width as text),
// at most eleven, of which the graph definition file keeps entry 0.
#include <array>
#include <cstdint>
#include <string>

#include "SbaDriverTypes.h"

namespace sba {

class TCustomIniFile;

// Units of a granularity width; any other code counts as seconds.
constexpr uint8_t tsDefault = 0;  // seconds
constexpr uint8_t tsMilliseconds = 1;
constexpr uint8_t tsSeconds = 2;
constexpr uint8_t tsMinutes = 3;
constexpr uint8_t tsHours = 4;

class TSba_GranularityData {
public:
    TSba_GranularityData() = default;
    // CreateCopy: a new object with the entries of source.
    TSba_GranularityData(const TSba_GranularityData& source) { Assign(source); }
    TSba_GranularityData& operator=(const TSba_GranularityData& source) {
        Assign(source);
        return *this;
    }

    void Clear() { count_ = 0; }
    // Appends an entry; a twelfth is refused with Exception.
    void AddEntry(const std::string& dimension, const std::string& granularity, uint8_t timeScaleType);
    void GetEntry(int index, std::string& dimension, uint8_t& timeScaleType, std::string& granularity) const;
    void GetDimension(int index, std::string& name) const;
    int Count() const { return count_; }
    void Assign(const TSba_GranularityData& source);

    // Entry 0 under the keys Dimension, TimeScaleType and Granularity.
    void SaveToIni(TCustomIniFile& ini, const std::string& section) const;
    // Entry 0 from the section (defaults: empty dimension, unit 0, width "1"); Count becomes 1.
    void LoadFromIni(const TCustomIniFile& ini, const std::string& section);

    // Sets entry index's width from seconds: in the entry's unit when that is whole, else in seconds.
    void SetGranularitySeconds(int index, float seconds);
    // The statement record of entry index: field macro "@dimension@" and the width in seconds.
    void GetGranularityStructure(int index, TGranularityStructure& s) const;

private:
    void CheckIndex(int index) const;

    std::array<std::string, MaxGranularityEntries> dimensions_;
    std::array<uint8_t, MaxGranularityEntries> timeScaleTypes_{};
    std::array<std::string, MaxGranularityEntries> granularities_;
    int count_ = 0;
};

class TSba_Granularity {
public:
    TSba_GranularityData Data;

    void Assign(const TSba_Granularity& source) { Data.Assign(source.Data); }
};

}  // namespace sba
