/*
 * Stores granularity entries in three parallel arrays that share one index, with count_ telling
 * how many leading slots are in use. An index passed in by a caller goes through CheckIndex before
 * a slot is touched. A width is kept as text in the entry's own unit: SetGranularitySeconds
 * converts seconds into that form, and GetGranularityStructure converts it back to seconds for the
 * statement.
 */
#include "SbaGranularity.h"

#include <cmath>

#include "IniFiles.h"
#include "SysUtils.h"

namespace sba {

void TSba_GranularityData::CheckIndex(int index) const {
    if (index < 0 || index >= count_) throw Exception("Index out of bounds for Granularity Array");
}

void TSba_GranularityData::AddEntry(const std::string& dimension, const std::string& granularity,
                                    uint8_t timeScaleType) {
    if (count_ >= MaxGranularityEntries)
        throw Exception("Too many granularity entries (at most " + IntToStr(MaxGranularityEntries) + ")");
    dimensions_[count_] = dimension;
    granularities_[count_] = granularity;
    timeScaleTypes_[count_] = timeScaleType;
    ++count_;
}

void TSba_GranularityData::GetEntry(int index, std::string& dimension, uint8_t& timeScaleType,
                                    std::string& granularity) const {
    CheckIndex(index);
    dimension = dimensions_[index];
    timeScaleType = timeScaleTypes_[index];
    granularity = granularities_[index];
}

void TSba_GranularityData::GetDimension(int index, std::string& name) const {
    CheckIndex(index);
    name = dimensions_[index];
}

void TSba_GranularityData::Assign(const TSba_GranularityData& source) {
    // Without this test a self-assignment would lose its entries: Clear sets count_ to 0, and the
    // loop would then find nothing to copy.
    if (&source == this) return;
    Clear();
    for (int i = 0; i < source.count_; ++i)
        AddEntry(source.dimensions_[i], source.granularities_[i], source.timeScaleTypes_[i]);
}

void TSba_GranularityData::SaveToIni(TCustomIniFile& ini, const std::string& section) const {
    ini.WriteString(section, "Dimension", dimensions_[0]);
    ini.WriteInteger(section, "TimeScaleType", timeScaleTypes_[0]);
    ini.WriteString(section, "Granularity", granularities_[0]);
}

void TSba_GranularityData::LoadFromIni(const TCustomIniFile& ini, const std::string& section) {
    dimensions_[0] = ini.ReadString(section, "Dimension", "");
    const int32_t unit = ini.ReadInteger(section, "TimeScaleType", tsDefault);
    // A plain cast would wrap, turning a stored 260 into 4, the code for hours; numbers outside a
    // byte fall back to seconds instead.
    timeScaleTypes_[0] = unit >= 0 && unit <= 255 ? static_cast<uint8_t>(unit) : tsDefault;
    granularities_[0] = ini.ReadString(section, "Granularity", "1");
    count_ = 1;
}

void TSba_GranularityData::SetGranularitySeconds(int index, float seconds) {
    CheckIndex(index);
    if (!std::isfinite(seconds) || seconds <= 0)
        throw Exception("Invalid granularity: " + FloatToDotText(seconds) + " seconds");
    double inUnit = seconds;
    switch (timeScaleTypes_[index]) {
        case tsMilliseconds: inUnit = static_cast<double>(seconds) * 1000; break;
        case tsMinutes: inUnit = static_cast<double>(seconds) / 60; break;
        case tsHours: inUnit = static_cast<double>(seconds) / 3600; break;
        default: break;
    }
    // Narrowing to float absorbs conversion noise: 0.1f times 1000 is slightly above 100 in
    // double, but becomes exactly 100 here and passes the whole-number test.
    const float value = static_cast<float>(inUnit);
    // In a minutes entry, 120 seconds is kept as 2 minutes, while 90 seconds would be 1.5 and is
    // kept as 90 with the unit switched to seconds.
    if (std::trunc(value) == value) {
        granularities_[index] = FloatToDotText(value);
    } else {
        granularities_[index] = FloatToDotText(seconds);
        timeScaleTypes_[index] = tsSeconds;
    }
}

void TSba_GranularityData::GetGranularityStructure(int index, TGranularityStructure& s) const {
    CheckIndex(index);
    const std::string& text = granularities_[index];
    s = TGranularityStructure();
    s.Field = "@" + dimensions_[index] + "@";
    // A width of 5 in minutes comes out as 300, and 250 in milliseconds as 0.25; other units pass
    // their text through unparsed.
    switch (timeScaleTypes_[index]) {
        case tsMilliseconds: s.Granularity = FloatToDotText(StrToFloat(text) / 1000); break;
        case tsMinutes: s.Granularity = FloatToDotText(StrToFloat(text) * 60); break;
        case tsHours: s.Granularity = FloatToDotText(StrToFloat(text) * 3600); break;
        default: s.Granularity = text; break;
    }
}

}  // namespace sba
