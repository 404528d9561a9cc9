/*
 * Holds a dimension whose values are numeric ranges, each a minimum and a maximum. The first
 * NumValues entries of ranges_ are in use and the rest is spare room. Ranges come from ini text, a
 * notification or a database query, and all of them enter through AddRange. After rows were added,
 * MergeRangeFromDB can derive the new range from the previous one and the added rows alone; when
 * it answers false it has added nothing, and LoadValuesFromDB can still do the full read. Both
 * read through the metadata module's one query and close it afterwards.
 */
#include "SbaContinuousDimension.h"

#include <algorithm>

#include "AdoDataSet.h"
#include "SbaConstants.h"
#include "SbaDimensionValueRows.h"
#include "SbaMetadataDataModule.h"
#include "StrAppender.h"

namespace sba {

TSba_ContinuousDimension::TSba_ContinuousDimension(const std::string& name, const std::string& tableName,
                                                   TSba_MetadataDataModule* module)
    : TSba_Dimension(name, tableName, module) {
    Grow();
    IsContinuous = true;
}

std::unique_ptr<TSba_ContinuousDimension> TSba_ContinuousDimension::CreateFromIni(TCustomIniFile& ini,
                                                                                  const std::string& section,
                                                                                  TSba_MetadataDataModule* module) {
    std::unique_ptr<TSba_ContinuousDimension> d(new TSba_ContinuousDimension(module));
    d->LoadFromIni(ini, section);
    return d;
}

std::unique_ptr<TSba_ContinuousDimension> TSba_ContinuousDimension::CreateCopyOf(const TSba_ContinuousDimension& source,
                                                                                 bool full) {
    auto d = std::make_unique<TSba_ContinuousDimension>(source.Dimension, source.DimensionTableName,
                                                        source.MetadataModule());
    if (full)
        d->Assign(source);
    else
        d->AssignDefinition(source);
    // The constructor set the flag to true and Assign does not set it in this class, so it is
    // copied here for a source where it is false.
    d->IsContinuous = source.IsContinuous;
    return d;
}

std::unique_ptr<TSba_Dimension> TSba_ContinuousDimension::CreateCopy(bool full) const {
    return CreateCopyOf(*this, full);
}

void TSba_ContinuousDimension::AssignDefinition(const TSba_Dimension& source) {
    TSba_Dimension::AssignDefinition(source);
    if (const auto* other = dynamic_cast<const TSba_ContinuousDimension*>(&source)) IsContinuous = other->IsContinuous;
}

void TSba_ContinuousDimension::Assign(const TSba_Dimension& source) {
    // Without this return the loop below would read from the same list it is adding to.
    if (&source == this) return;
    TSba_Dimension::Assign(source);
    const auto* other = dynamic_cast<const TSba_ContinuousDimension*>(&source);
    if (!other) return;
    ExclusiveMax = other->ExclusiveMax;
    for (int32_t i = 0; i < other->NumValues; ++i) AddRange(other->ranges_[static_cast<size_t>(i)]);
}

void TSba_ContinuousDimension::Grow() {
    // Capacity and the size of ranges_ change together; the resize keeps the ranges already
    // stored.
    Capacity += 50;
    ranges_.resize(static_cast<size_t>(Capacity));
}

void TSba_ContinuousDimension::GetValueRange(int32_t index, TContinuousDimensionValue& range) const {
    // An invalid index gives a default range and does not raise.
    range = ValidIndex(index) ? ranges_[static_cast<size_t>(index)] : TContinuousDimensionValue{};
}

void TSba_ContinuousDimension::AddRange(const TContinuousDimensionValue& range) {
    const int32_t index = NextValueIndex();
    // The subscript is unchecked, so the index has to lie below Capacity.
    ranges_[static_cast<size_t>(index)] = range;
}

void TSba_ContinuousDimension::SetProperties(const TMyVarRec& props) { ExclusiveMax = props.Bool1; }

void TSba_ContinuousDimension::SaveValuesToIni(TCustomIniFile& ini, const std::string& section, bool) {
    ini.WriteString(section, "DimensionType", DimensionKindNames[IsContinuous ? 4 : 5]);
    TStrAppender values(true, DimensionValuesDelimiter());
    // Each range is written as minimum, then maximum, the order in which SetValues pairs the
    // entries again.
    for (int32_t i = 0; i < NumValues; ++i)
        values.AppendPair(DimensionFloatText(ranges_[static_cast<size_t>(i)].Min),
                          DimensionFloatText(ranges_[static_cast<size_t>(i)].Max));
    ini.WriteString(section, "Values", values.GetText());
}

void TSba_ContinuousDimension::SetValues(TStringList& list, bool&) {
    // An odd count would leave a minimum without its maximum, so it is refused before a range is
    // added. The four entries 0, 10, 10, 25 become the ranges 0 .. 10 and 10 .. 25.
    if (list.Count() % 2 != 0) throw EIniFileException("Dimension Values not formatted correctly");
    for (int i = 0; i + 1 < list.Count(); i += 2)
        AddRange(DimensionTextFloat(list[i]), DimensionTextFloat(list[i + 1]));
    IsContinuous = true;
}

bool TSba_ContinuousDimension::LoadValuesFromNotifications() {
    TDBNotificationRec rec;
    if (!ReadDimensionNotification(MetadataModule(), *this, rec)) return false;
    AddRange(rec.FVal1, rec.FVal2);
    return true;
}

void TSba_ContinuousDimension::LoadValuesFromDB(const std::string& mainTable, const std::string& condition, bool) {
    TSba_MetadataDataModule* md = MetadataModule();
    if (!md) return;
    // A range from a notification takes the place of the query, which is then not opened.
    if (LoadValuesFromNotifications()) return;
    // Read also while SQL errors are hidden: hiding them only hides the dialog.
    if (md->OpenDimensionValues(mainTable, DimensionTableName, Dimension, 4, condition, "")) {
        TAdoDataSet& rs = md->MetaDataQuery();
        for (; rs.Active() && !rs.Eof(); rs.Next())
            AddRange(rs.FieldByName("Minimum").AsFloat(), rs.FieldByName("Maximun").AsFloat());
    }
    md->MetaDataQuery().Close();
}

// Works only on a dimension that is still empty, with exactly one previous range and a condition
// that selects the added rows.
bool TSba_ContinuousDimension::MergeRangeFromDB(const TSba_ContinuousDimension& previous, bool previousHadRows,
                                                const std::string& mainTable, const std::string& addedRows) {
    TSba_MetadataDataModule* md = MetadataModule();
    if (!md || addedRows.empty() || NumValues != 0 || previous.NumValues != 1) return false;
    TDBNotificationRec rec;
    if (ReadDimensionNotification(md, *this, rec)) return false;
    TContinuousDimensionValue added;
    bool none = false;
    try {
        if (!md->OpenDimensionValues(mainTable, DimensionTableName, Dimension, 4, addedRows, "")) {
            md->MetaDataQuery().Close();
            return false;
        }
        TAdoDataSet& rs = md->MetaDataQuery();
        if (!rs.Active() || rs.Eof()) {
            rs.Close();
            return false;
        }
        // Both null means the added rows hold no value; the flag keeps the numbers read next from
        // widening the earlier range.
        none = rs.FieldByName("Minimum").IsNull() && rs.FieldByName("Maximun").IsNull();
        added = {rs.FieldByName("Minimum").AsFloat(), rs.FieldByName("Maximun").AsFloat()};
        rs.Close();
    } catch (const std::exception&) {
        // A failed query counts as "cannot merge" and is not passed on as an error.
        md->MetaDataQuery().Close();
        return false;
    }
    // Without earlier rows the added rows are all the rows; without added rows the range stays. A
    // range of 0 .. 0 may stand for earlier rows that held no value: it is merged only with an added
    // range that holds 0, for which both readings agree.
    TContinuousDimensionValue range = previous.ranges_[0];
    // With 0 .. 0 before and 3 .. 8 added, the result could be 0 .. 8 or 3 .. 8, so the merge is
    // refused. With -2 .. 5 added it is -2 .. 5 either way.
    if (previousHadRows && !none && range.Min == 0 && range.Max == 0 && (added.Min > 0 || added.Max < 0)) return false;
    // Earlier rows with 1 .. 5 and added rows with 3 .. 9 give 1 .. 9; without earlier rows the
    // result is 3 .. 9, whatever the previous range says.
    if (!previousHadRows)
        range = added;
    else if (!none)
        range = {std::min(range.Min, added.Min), std::max(range.Max, added.Max)};
    AddRange(range);
    return true;
}

}  // namespace sba
