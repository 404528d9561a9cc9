/*
 * Keeps an ordered list of text values in a vector that grows in blocks, of which the first
 * NumValues slots are in use. Values come from an ini section, from another dimension, from a
 * notification or from database rows. They enter through AddValue, which refuses duplicates, or
 * through AppendValue, which does not look. UseEscapeSequence travels with the list and says
 * whether its ini text is escaped.
 */
#include "SbaDiscreteDimension.h"

#include "SbaConstants.h"
#include "SbaDBNotificationRec.h"
#include "SbaDimensionValueRows.h"
#include "SbaMetadataDataModule.h"
#include "StrAppender.h"
#include "TextUtils.h"

namespace sba {

TSba_DiscreteDimension::TSba_DiscreteDimension(const std::string& name, const std::string& tableName,
                                               TSba_MetadataDataModule* module)
    : TSba_Dimension(name, tableName, module) {
    // Storage for the first 50 values. The constructor CreateFromIni uses skips this and leaves
    // UseEscapeSequence false until the section is read.
    Grow();
    UseEscapeSequence = true;
}

std::unique_ptr<TSba_DiscreteDimension> TSba_DiscreteDimension::CreateFromIni(TCustomIniFile& ini,
                                                                              const std::string& section,
                                                                              TSba_MetadataDataModule* module) {
    std::unique_ptr<TSba_DiscreteDimension> d(new TSba_DiscreteDimension(module));
    d->LoadFromIni(ini, section);
    return d;
}

std::unique_ptr<TSba_DiscreteDimension> TSba_DiscreteDimension::CreateCopyOf(const TSba_DiscreteDimension& source,
                                                                             bool full) {
    auto d = std::make_unique<TSba_DiscreteDimension>(source.Dimension, source.DimensionTableName,
                                                      source.MetadataModule());
    if (full)
        d->Assign(source);
    else
        d->AssignDefinition(source);
    // Set after the assignment because Assign copies the source's flag; the copy is thus saved
    // escaped even when its source was not.
    d->UseEscapeSequence = true;
    return d;
}

std::unique_ptr<TSba_Dimension> TSba_DiscreteDimension::CreateCopy(bool full) const { return CreateCopyOf(*this, full); }

void TSba_DiscreteDimension::AssignDefinition(const TSba_Dimension& source) {
    TSba_Dimension::AssignDefinition(source);
    const auto* other = dynamic_cast<const TSba_DiscreteDimension*>(&source);
    if (!other) return;
    TMyVarRec props;
    other->GetProperties(props);
    // The record carries InRange and ExtraProperty; IsNumber and Sequential are not part of it and
    // are copied separately below.
    SetProperties(props);
    IsNumber = other->IsNumber;
    Sequential = other->Sequential;
    InRange = other->InRange;
}

void TSba_DiscreteDimension::Assign(const TSba_Dimension& source) {
    if (&source == this) return;
    TSba_Dimension::Assign(source);
    const auto* other = dynamic_cast<const TSba_DiscreteDimension*>(&source);
    if (!other) return;
    // Appending keeps the source's order and any duplicates it holds, and avoids a search of the
    // list for each value.
    for (int32_t i = 0; i < other->NumValues; ++i) AppendValue(other->values_[static_cast<size_t>(i)]);
    UseEscapeSequence = other->UseEscapeSequence;
}

void TSba_DiscreteDimension::Grow() {
    // Capacity and the vector's size must move together, since AppendValue writes by index.
    // Resizing keeps the present values and fills the new slots with empty strings.
    Capacity += 50;
    values_.resize(static_cast<size_t>(Capacity));
}

// ---- Values

void TSba_DiscreteDimension::AppendValue(const std::string& text) {
    const int32_t index = NextValueIndex();
    values_[static_cast<size_t>(index)] = text;
}

void TSba_DiscreteDimension::AddValue(const std::string& text) {
    if (ContainsValue(text)) return;
    AppendValue(text);
}

void TSba_DiscreteDimension::GetValueText(int32_t index, std::string& text) const {
    if (ValidIndex(index))
        text = values_[static_cast<size_t>(index)];
    else
        text.clear();
}

int32_t TSba_DiscreteDimension::IndexOfValue(const std::string& text) const {
    // Stops at NumValues, not at the vector's size: the unused slots hold empty strings and would
    // otherwise match a search for an empty text.
    for (int32_t i = 0; i < NumValues; ++i)
        if (values_[static_cast<size_t>(i)] == text) return i;
    return -1;
}

// An empty list also counts as having no real values.
bool TSba_DiscreteDimension::HasNoRealValues() const {
    for (int32_t i = 0; i < NumValues; ++i)
        if (values_[static_cast<size_t>(i)] != "N/A") return false;
    return true;
}

namespace {

bool ContainsAny(const std::string& text, std::initializer_list<const char*> parts) {
    // Case-sensitive substring test, so "Parent " with its trailing space matches "Parent ID" but
    // not "ParentID".
    for (const char* part : parts)
        if (text.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace

bool IsIdReferenceDimensionName(const std::string& name) {
    return !name.empty() &&
           ContainsAny(name, {"Father ID", "Parent ", "EJB Method", "COM+ Method", ".Net Method", "SQL Statement",
                              "Network Path Father", "Network Full Path", "Network Segment Full Path"});
}

bool TSba_DiscreteDimension::HasIdReferenceValues() const { return IsNumber && IsIdReferenceDimensionName(Dimension); }

bool TSba_DiscreteDimension::IsMinusOneValueAllowed() const {
    // Only a number dimension can answer false here; a text dimension with one of these names
    // still allows the value.
    return !(IsNumber &&
             ContainsAny(Dimension, {"EJB Method", "COM+ Method", "Network Full Path", "Network Segment Full Path"}));
}

bool TSba_DiscreteDimension::IsEqual(const TSba_Dimension& other) const {
    const auto* d = dynamic_cast<const TSba_DiscreteDimension*>(&other);
    if (!d || !TSba_Dimension::IsEqual(other) || NumValues != d->NumValues) return false;
    // Order is ignored: with equal counts, A, B equals B, A. Each value costs a linear search in
    // the other list.
    for (int32_t i = 0; i < NumValues; ++i)
        if (!d->ContainsValue(values_[static_cast<size_t>(i)])) return false;
    return IsNumber == d->IsNumber && Sequential == d->Sequential && InRange == d->InRange &&
           ExtraProperty == d->ExtraProperty && UseEscapeSequence == d->UseEscapeSequence;
}

void TSba_DiscreteDimension::SetProperties(const TMyVarRec& props) {
    InRange = props.Bool1;
    ExtraProperty = props.Bool2;
}

void TSba_DiscreteDimension::GetProperties(TMyVarRec& props) const {
    props.Bool1 = InRange;
    props.Bool2 = ExtraProperty;
}

// ---- Ini sections

void TSba_DiscreteDimension::SaveValuesToIni(TCustomIniFile& ini, const std::string& section, bool) {
    // IsNumber wins over Sequential when both are set, so such a dimension is written as kind 1.
    ini.WriteString(section, "DimensionType", DimensionKindNames[IsNumber ? 1 : Sequential ? 2 : 0]);
    TStrAppender values(true, DimensionValuesDelimiter());
    for (int32_t i = 0; i < NumValues; ++i) {
        const std::string& v = values_[static_cast<size_t>(i)];
        values.Append(UseEscapeSequence ? EscapeText(v, true) : v);
    }
    ini.WriteString(section, "Values", values.GetText());
    // The key exists only when the flag is true. Deleting it clears a value left by an earlier
    // save, and LoadExtraFromIni reads a missing key as false.
    if (InRange)
        ini.WriteBool(section, "InRange", true);
    else
        ini.DeleteKey(section, "InRange");
    ini.WriteBool(section, "UseEscapeSequence", UseEscapeSequence);
}

void TSba_DiscreteDimension::LoadExtraFromIni(TCustomIniFile& ini, const std::string& section) {
    InRange = ini.ReadBool(section, "InRange", false);
    // A section without the key is read as unescaped text. The flag has to be loaded before
    // SetValues runs, which uses it to decide whether to unescape.
    UseEscapeSequence = ini.ReadBool(section, "UseEscapeSequence", false);
}

void TSba_DiscreteDimension::SetValues(TStringList& list, bool&) {
    for (int i = 0; i < list.Count(); ++i) AppendValue(UseEscapeSequence ? UnescapeText(list[i], true) : list[i]);
    // The list now holds plain text whichever way it was stored, so the next save escapes it.
    UseEscapeSequence = true;
}

// ---- Values from the database

bool TSba_DiscreteDimension::LoadValuesFromNotifications() {
    TSba_MetadataDataModule* md = MetadataModule();
    TDBNotificationRec rec;
    if (!ReadDimensionNotification(md, *this, rec)) return false;
    TStringList parts;
    SplitCommaList(rec.Value, parts, false);
    // Values are added to those already present, skipping duplicates. The result is true even when
    // the notification's list is empty, which still stops LoadValuesFromDB from reading rows.
    for (int i = 0; i < parts.Count(); ++i) AddValue(parts[i]);
    return true;
}

void TSba_DiscreteDimension::LoadValuesFromDB(const std::string& mainTable, const std::string& condition,
                                              bool useCache) {
    TSba_MetadataDataModule* md = MetadataModule();
    if (!md) return;
    // A matching notification takes the place of the rows. ClearValues comes after this test, so
    // it runs only when rows are going to be read.
    if (LoadValuesFromNotifications()) return;
    ClearValues();
    ReadDimensionValueRows(*md, *this, mainTable, 0, condition, useCache, [&](const std::string& value, bool) {
        // Cached rows are appended without a search and rely on the row reader to drop
        // neighbouring repeats; query rows also pass the duplicate check.
        if (useCache)
            AppendValue(value);
        else
            AddValue(value);
    });
}

}  // namespace sba
