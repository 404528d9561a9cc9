/*
 * Holds a sorted set of integer ids and translates between ids and texts. An empty
 * BasedOnTableName makes the ids nodes of the measurement tree, answered by the Msrs functions;
 * otherwise they are rows of a table, looked up in m_Vals. CheckVals must load m_Vals before table
 * texts can be resolved, and the lookups themselves do not load it. NegativeCount runs beside the
 * set and has to change with it, because HasNoRealValues compares the two counts.
 */
#include "SbaIdsDimension.h"

#include "SbaConstants.h"
#include "SbaDimensionValueRows.h"
#include "SbaMetadataDataModule.h"
#include "SbaSettings.h"
#include "StrAppender.h"
#include "SysUtils.h"
#include "TextUtils.h"

namespace sba {

TSba_IdsDimension::TSba_IdsDimension(const std::string& name, const std::string& tableName,
                                     TSba_MetadataDataModule* module)
    : TSba_Dimension(name, tableName, module) {}

std::unique_ptr<TSba_IdsDimension> TSba_IdsDimension::CreateFromIni(TCustomIniFile& ini, const std::string& section,
                                                                    TSba_MetadataDataModule* module) {
    std::unique_ptr<TSba_IdsDimension> d(new TSba_IdsDimension(module));
    d->LoadFromIni(ini, section);
    return d;
}

std::unique_ptr<TSba_IdsDimension> TSba_IdsDimension::CreateCopyOf(const TSba_IdsDimension& source, bool full) {
    std::unique_ptr<TSba_IdsDimension> d(new TSba_IdsDimension(source.MetadataModule()));
    if (full)
        d->Assign(source);
    else
        d->AssignDefinition(source);
    return d;
}

std::unique_ptr<TSba_Dimension> TSba_IdsDimension::CreateCopy(bool full) const { return CreateCopyOf(*this, full); }

void TSba_IdsDimension::AssignDefinition(const TSba_Dimension& source) {
    TSba_Dimension::AssignDefinition(source);
    const auto* other = dynamic_cast<const TSba_IdsDimension*>(&source);
    if (!other) return;
    AsParent = other->AsParent;
    BasedOnTableName = other->BasedOnTableName;
    // Shares the loaded rows with the source, so the copy need not ask the catalogue for them
    // again.
    m_Vals = other->m_Vals;
}

void TSba_IdsDimension::Assign(const TSba_Dimension& source) {
    // Without this test the base call would clear the very ids about to be copied.
    if (&source == this) return;
    TSba_Dimension::Assign(source);  // clears the ids
    const auto* other = dynamic_cast<const TSba_IdsDimension*>(&source);
    if (!other) return;
    CopyIdsFrom(*other);
    // CopyIdsFrom inserts without counting negatives, so the count is taken over whole.
    NegativeCount = other->NegativeCount;
}

void TSba_IdsDimension::CopyIdsFrom(const TSba_IdsDimension& source) {
    for (TIdPos pos = source.Ids.FirstPos(); !source.Ids.IsEndPos(pos); pos = source.Ids.NextPos(pos))
        InsertInOrder(source.Ids.IdAtPos(pos));
}

// ---- The set

void TSba_IdsDimension::ClearValues() {
    Ids.Clear();
    NegativeCount = 0;
}

void TSba_IdsDimension::InsertInOrder(int32_t id) {
    // After any equal ids; the located place keeps the bucket sorted whatever order ids come in.
    bool found = false;
    TIdPos pos;
    Ids.Locate(id, found, pos);
    Ids.InsertAt(pos, id);
}

void TSba_IdsDimension::AddId(int32_t id) {
    // Testing first keeps a repeated negative id from being counted twice.
    if (Ids.Contains(id)) return;
    if (id < 0) ++NegativeCount;
    Ids.SetMember(id, true);
}

void TSba_IdsDimension::AppendId(int32_t id) {
    // Counts without a membership test, so an id that is already present is inserted and counted
    // again.
    if (id < 0) ++NegativeCount;
    InsertInOrder(id);
}

void TSba_IdsDimension::FindId(int32_t id, TIdPos& pos) const {
    bool found = false;
    Ids.Locate(id, found, pos);
    // For an absent id Locate yields the place where it would be inserted, which callers could
    // mistake for a hit.
    if (!found) pos = Ids.EndPos();
}

void TSba_IdsDimension::SetTreeBased(bool asParent) {
    // An empty table name is what IsTree tests, so clearing it is the switch to tree mode. Passing
    // an empty name to SetTableBased would likewise leave the dimension tree-based.
    BasedOnTableName.clear();
    AsParent = asParent;
}

void TSba_IdsDimension::SetTableBased(const std::string& tableName) {
    BasedOnTableName = tableName;
    AsParent = false;
}

bool TSba_IdsDimension::IsEqual(const TSba_Dimension& other) const {
    const auto* d = dynamic_cast<const TSba_IdsDimension*>(&other);
    if (!d || !TSba_Dimension::IsEqual(other) || Ids.Count() != d->Ids.Count()) return false;
    // Equal counts plus membership of each id decide the match; the loaded rows are not compared.
    for (TIdPos pos = Ids.FirstPos(); !Ids.IsEndPos(pos); pos = Ids.NextPos(pos))
        if (!d->Ids.Contains(Ids.IdAtPos(pos))) return false;
    return AsParent == d->AsParent && BasedOnTableName == d->BasedOnTableName;
}

// ---- Rows of the table

void TSba_IdsDimension::CheckVals() {
    if (m_Vals) return;
    if (IsTree()) throw Exception("TSba_IdsDimension.CheckVals - not applicable when IsTree");
    TSba_MetadataDataModule* md = MetadataModule();
    if (!md) {
        // The dimension's own catalogue comes first; the callback is a fallback for a dimension
        // created without one.
        if (TDimensionCatalogueCallback callback = GetDimensionCatalogueCallback()) md = callback();
    }
    if (!md) throw Exception("TSba_IdsDimension.CheckVals - m_MetadataModule = nil");
    m_Vals = md->GetSharedListOrVals(BasedOnTableName, InternalDimName);
    if (!m_Vals) throw Exception("TSba_IdsDimension.CheckVals - m_Vals = nil");
}

const TIdVarsItem* TSba_IdsDimension::Row(int32_t id) const { return m_Vals ? m_Vals->Find(id) : nullptr; }

namespace {

std::string Column(const TIdVarsItem& row, size_t index) {
    // A row without values, or with too few columns, gives an empty text instead of an
    // out-of-range access.
    return row.Values && row.Values->size() > index ? (*row.Values)[index].AsString() : std::string();
}

}  // namespace

bool TSba_IdsDimension::IdToValueText(int32_t id, std::string& text) const {
    const TIdVarsItem* row = Row(id);
    // An id without a row leaves text untouched and returns false, while a row without columns
    // returns true with an empty text.
    if (!row) return false;
    text = Column(*row, 0);
    return true;
}

bool TSba_IdsDimension::GetValueTexts(const TIdPos& pos, std::string& name, std::string& extra) const {
    if (Ids.IsEndPos(pos)) return false;
    const TIdVarsItem* row = Row(Ids.IdAtPos(pos));
    if (!row) return false;
    name = Column(*row, 0);
    extra = Column(*row, 1);
    return true;
}

bool TSba_IdsDimension::ValueToId(const std::string& text, int32_t& id) const {
    if (IsTree()) return MsrsTreeIdOfKeyPath(text, id);
    // Unloaded rows look the same as no match, so callers with a table-based dimension run
    // CheckVals first. The search is linear, and when several rows share a text the first in map
    // order wins.
    if (!m_Vals) return false;
    for (TIdPos pos = m_Vals->FirstPos(); !m_Vals->IsEndPos(pos); pos = m_Vals->NextPos(pos)) {
        const TIdVarsItem& row = m_Vals->ItemAtPos(pos);
        if (row.Values && !row.Values->empty() && (*row.Values)[0].AsString() == text) {
            id = row.Id;
            return true;
        }
    }
    return false;
}

bool TSba_IdsDimension::TreeIdToPath(int32_t id, std::string& path) const { return MsrsTreePathText(id, path); }

void TSba_IdsDimension::GetValuesText(bool parenthesized, std::string& text) {
    if (!IsTree()) CheckVals();
    TStrAppender joined(true, ',');
    for (TIdPos pos = Ids.FirstPos(); !Ids.IsEndPos(pos); pos = Ids.NextPos(pos)) {
        std::string one;
        if (IsTree())
            MsrsTreePathText(Ids.IdAtPos(pos), one);
        else
            IdToValueText(Ids.IdAtPos(pos), one);
        // An id without a row still appends its empty text. With ids whose texts are A and B the
        // result is A,B, or (A,B) when parenthesized; an empty set gets no parentheses.
        joined.Append(one);
    }
    text = joined.GetText();
    if (parenthesized && Ids.Count() > 0) text = "(" + text + ")";
}

// ---- Ini sections

void TSba_IdsDimension::SaveValuesToIni(TCustomIniFile& ini, const std::string& section, bool useIds) {
    ini.WriteString(section, "DimensionType", DimensionKindNames[3]);
    // Saving by id needs no texts, so the rows are loaded only when a table-based dimension is
    // saved by text.
    if (!useIds && !IsTree()) CheckVals();
    TStrAppender values(true, DimensionValuesDelimiter());
    for (TIdPos pos = Ids.FirstPos(); !Ids.IsEndPos(pos); pos = Ids.NextPos(pos)) {
        const int32_t id = Ids.IdAtPos(pos);
        if (useIds) {
            values.Append(IntToStr(id));
            continue;
        }
        std::string text;
        if (IsTree())
            MsrsTreeKeyPath(id, text);
        else
            IdToValueText(id, text);
        values.Append(EscapeText(text, true));
    }
    ini.WriteString(section, "Values", values.GetText());
    // A missing key is read as true, so only false is ever written, and an older false has to be
    // deleted here.
    if (useIds)
        ini.DeleteKey(section, "UseIds");
    else
        ini.WriteBool(section, "UseIds", false);
    ini.WriteBool(section, "AsParent", AsParent);
    ini.WriteString(section, "BasedOnTableName", BasedOnTableName);
}

void TSba_IdsDimension::LoadExtraFromIni(TCustomIniFile& ini, const std::string& section) {
    // With neither key present the section describes a tree-based dimension selected as parent.
    AsParent = ini.ReadBool(section, "AsParent", true);
    BasedOnTableName = ini.ReadString(section, "BasedOnTableName", "");
}

void TSba_IdsDimension::SetValues(TStringList& list, bool&) {
    // Goes through AppendId, so ids repeated in the list stay repeated. They need not be sorted,
    // as each is inserted at its ordered place.
    for (int i = 0; i < list.Count(); ++i) AppendId(StrToInt(Trim(list[i])));
}

void TSba_IdsDimension::LoadValuesFromIni(TCustomIniFile& ini, const std::string& section) {
    const bool useIds = ini.ReadBool(section, "UseIds", true);
    const std::string values = ini.ReadString(section, "Values", "");
    if (values.empty()) return;
    // Split on "," and on the data delimiter, so that a list written with another delimiter
    // reads back.
    TStringList commaParts, list;
    SplitCommaList(values, commaParts, false);
    for (int i = 0; i < commaParts.Count(); ++i) {
        // With ';' as the delimiter, "1,2;3" is first cut into "1" and "2;3", then into 1, 2 and
        // 3. With ',' the first split has already done the work.
        if (DataDelimiter == ',')
            list.Add(commaParts[i]);
        else
            SplitDataDelimList(commaParts[i], list, false);
    }
    if (useIds) {
        bool converted = false;
        SetValues(list, converted);
        return;
    }
    // IsTree depends on BasedOnTableName, so LoadExtraFromIni must have run before texts are
    // resolved.
    if (!IsTree()) CheckVals();
    for (int i = 0; i < list.Count(); ++i) {
        int32_t id;
        // Texts that no longer resolve are dropped silently. AddId is used because two texts may
        // lead to the same id.
        if (ValueToId(UnescapeText(list[i], true), id)) AddId(id);
    }
}

// ---- Values from the database

void TSba_IdsDimension::LoadValuesFromDB(const std::string& mainTable, const std::string& condition, bool useCache) {
    // Clearing comes before the catalogue test, so without a catalogue the dimension ends up
    // empty.
    ClearValues();
    TSba_MetadataDataModule* md = MetadataModule();
    if (!md) return;
    std::string where = condition;
    // The measurement kind is a column of the tree's path table: the ids of that kind come from
    // there, whichever fact table the catalogue lists the column under.
    std::string rowsTable;
    if (Dimension == "Tree Path ID") {
        static const struct {
            const char* Table;
            const char* Type;
        } msrTypes[] = {{"Event_meter", "0"}, {"BREAKDOWN_METER", "1"}, {"J2EETBD_meter", "2"}, {"SQLBD_meter", "3"}};
        for (const auto& m : msrTypes)
            if (SameText(mainTable, m.Table)) {
                where = std::string("([Msr Type]=") + m.Type + ")";
                rowsTable = "MsrsTreePath";
            }
    }
    bool first = true;
    int32_t previous = 0;
    ReadDimensionValueRows(*md, *this, mainTable, 3, where, useCache, [&](const std::string& value, bool isNull) {
        // Nulls are dropped before conversion and do not touch previous, so 5, null, 5 still
        // yields a single 5.
        if (isNull) return;
        const int32_t id = StrToInt(value);
        // The row reader compares texts while this compares numbers, so neighbours such as "7" and
        // "07" also collapse into one id.
        if (!first && id == previous) return;
        first = false;
        previous = id;
        // Cached ids skip the membership test, so a repeat that is not adjacent would be inserted
        // twice; query rows go through AddId, which refuses it.
        if (useCache)
            AppendId(id);
        else
            AddId(id);
    }, rowsTable);
}

}  // namespace sba
