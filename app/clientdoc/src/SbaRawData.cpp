/*
 * Fetches the individual rows behind a graph's time window and keeps them as columns of text. Load
 * points the shared data source at this object's own table, sets a row limit, runs the query and
 * hands over to ReadRows, which turns ids into names. Scope objects put the data source and the
 * driver back on success and on exceptions alike. The destructor uses the same table scope to drop
 * the table, so the data source must outlive this object.
 */
#include "SbaRawData.h"

#include "FileUtils.h"
#include "HashTables.h"
#include "MsrsTree.h"
#include "SbaData.h"
#include "SbaDiscreteDimension.h"
#include "SbaIdsDimension.h"
#include "SbaSettings.h"

namespace sba {

namespace {

constexpr const char* NoRawDataDimension = "No Raw Data Available for this graph";
constexpr const char* NoRawRows = "No raw data available for this graph";
constexpr const char* TooManyRows = "The raw data fetched contains too many rows. The maximum allowed number of rows is - ";
constexpr const char* TooManyRowsEnd = ". Please set the range to a shorter interval.";
constexpr const char* NoEvent = "NONE";
constexpr const char* NoTreeItem = "N\\A";
constexpr const char* NoIdRow = "??";

std::string NewTableName() { return "T" + GetUniqueName() + "R"; }

// Text that is no integer becomes -1, the same value as a stored -1, so such a cell in the event
// column reads "NONE".
int32_t IntegerOf(const Variant& value) {
    if (value.IsNumeric()) return static_cast<int32_t>(value.AsInt64());
    return StrToIntDef(Trim(value.AsString()), -1);
}

// The data source's row limit and result table name, put back when the load ends.
class TResultTableScope {
public:
    // The old name is saved in the initializer list, before the body sets the new one; the
    // destructor relies on that order.
    TResultTableScope(TSba_Data& data, const std::string& table) : data_(data), saved_(data.GetResultTableName()) {
        std::string used;
        data_.SetResultTableName(table, false, used);
    }
    ~TResultTableScope() {
        // Reset outside the try, so the row limit is lifted even when the old table name cannot be
        // put back.
        data_.Top = -1;
        try {
            std::string used;
            data_.SetResultTableName(saved_, false, used);
        } catch (...) {
            // A table that cannot be closed keeps its name; nothing may leave a destructor.
        }
    }
    TResultTableScope(const TResultTableScope&) = delete;
    TResultTableScope& operator=(const TResultTableScope&) = delete;

private:
    TSba_Data& data_;
    std::string saved_;
};

}  // namespace

TSba_RawData::TSba_RawData(TSba_Data* data) : TableName(NewTableName()), data_(data) {
    // Read once per object: a later change of the setting reaches only objects made after it.
    Limit = GetGeneralSettingsIni()->ReadInteger("General", "RawDataLimit", DefaultRawDataLimit);
}

TSba_RawData::~TSba_RawData() {
    rows_.clear();
    if (!data_ || !data_->Database()) return;
    try {
        // DropResultTable takes no name, so this object's table is made the current one first. The
        // scope stands inside the try because its constructor can throw too.
        TResultTableScope scope(*data_, TableName);
        data_->DropResultTable();
    } catch (...) {
        // A database that went away leaves the table to the session's clean-up.
    }
}

bool TSba_RawData::IsAvailable() const { return !Disabled && GetRawDataDimension() != nullptr; }

TSba_Dimension* TSba_RawData::GetRawDataDimension() const { return data_ ? data_->RawDataDimension : nullptr; }

void TSba_RawData::Assign(const TPersistent& source) {
    const auto* s = dynamic_cast<const TSba_RawData*>(&source);
    if (!s || s == this) return;
    From = s->From;
    To = s->To;
    // Each object drops the table it names when it is destroyed, so a shared name would let one
    // object drop the other's table.
    TableName = NewTableName();
    Disabled = s->Disabled;
    rows_ = s->rows_;
}

void TSba_RawData::Load(double from, double to) {
    if (!GetRawDataDimension()) throw ERawDataException(NoRawDataDimension);
    // Declared before staticMode and therefore destroyed after it: the driver leaves forward-only
    // mode first, then the table name changes back.
    TResultTableScope scope(*data_, TableName);
    data_->Top = Limit + 1;
    data_->Driver().DropGraphTable();
    From = from;
    To = to;
    // The rows are read in one pass (a forward-only cursor holds one row at a time); the driver is
    // left in its static mode afterwards.
    struct TStaticModeScope {
        TSba_Data& data;
        ~TStaticModeScope() {
            try {
                data.Driver().SetForwardOnly(false);
            } catch (...) {
            }
        }
    } staticMode{*data_};
    // Switched on only after the guard exists, so an exception from this call also ends in static
    // mode.
    data_->Driver().SetForwardOnly(true);
    if (!data_->ExecuteRawData(1, 0, from, to)) {
        // From and To already describe the new window, so rows of an earlier load must not stay
        // beside them.
        rows_.clear();
        throw ERawDataException(NoRawRows);
    }
    ReadRows();
}

// Gives every column a role first, then converts each cell by the role of its column. The result
// grows in a local variable while rows_ is already empty, so a failure halfway leaves no rows
// rather than some of them.
void TSba_RawData::ReadRows() {
    TNumbersHashTable pathCache(256);
    rows_.clear();
    TAdoTable& table = data_->Driver().GraphTable;
    const int columns = table.FieldCount();
    const TStringList& names = data_->Metadata.RawDataDimes;
    const std::string tooMany = TooManyRows + IntToStr(Limit) + TooManyRowsEnd;
    table.First();
    if (table.Eof()) throw ERawDataException(NoRawRows);
    if (names.Count() != columns) {
        // The row count decides first, as it would with the rows read.
        int32_t n = 0;
        // Counting stops at Limit + 1, which is enough to choose the message. The cursor is used
        // up by this, but the column counts differ, so no rows are read from it afterwards.
        for (; !table.Eof() && n <= Limit; table.Next()) ++n;
        if (n > Limit) throw ERawDataException(tooMany);
        SBA_ASSERT(names.Count() == columns);
    }

    // Column roles.
    int eventColumn = -1, treeColumn = -1;
    // One slot per column; a null slot in a column that is neither event nor tree means its value
    // is shown as plain text.
    std::vector<TSba_IdsDimension*> idColumns(static_cast<size_t>(columns), nullptr);
    TStringList eventNames;
    for (int c = 0; c < columns; ++c) {
        const std::string& name = names[c];
        std::string display;
        // Only the first match takes the event role; a second such column goes on to the tests
        // below.
        if (eventColumn < 0 && IsIdReferenceDimensionName(name)) {
            eventColumn = c;
            data_->GetEventNameIds("Event_map", eventNames, false);
            continue;
        }
        if (treeColumn < 0 && ((data_->NamesMap.GetDimensionName(name, display) && display == "Tree Path ID") ||
                               name == "Tree Path ID")) {
            treeColumn = c;
            continue;
        }
        // Tree dimensions are left out and keep their plain text. CheckVals runs once per column
        // here, before the first IdToValueText call.
        if (auto* ids = dynamic_cast<TSba_IdsDimension*>(data_->Metadata.FindDimension(name)); ids && !ids->IsTree()) {
            ids->CheckVals();
            idColumns[static_cast<size_t>(c)] = ids;
        }
    }

    TRawDataRows rows(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) rows[static_cast<size_t>(c)].push_back(names[c]);
    int32_t n = 0;
    for (; !table.Eof(); table.Next()) {
        // Top lets one row more than Limit through: that row says there are too many.
        if (++n > Limit) throw ERawDataException(tooMany);
        for (int c = 0; c < columns; ++c) {
            // The reference stays valid for the whole cell because nothing else is appended to
            // this column until the next row.
            std::string& cell = rows[static_cast<size_t>(c)].emplace_back();
            const Variant value = table.Fields(c).Value();
            if (c == eventColumn) {
                const int32_t id = IntegerOf(value);
                if (id == -1) cell = NoEvent;
                else if (id >= 0 && id < eventNames.Count()) cell = eventNames[id];
                else cell = NoIdRow;
            } else if (c == treeColumn) {
                const int32_t id = IntegerOf(value);
                // Many rows can share a tree item, so each path is built once per id. Ids without
                // an item are cached as well and are not searched again.
                if (TNumbersVal* cached = pathCache.Find(id)) {
                    cell = cached->Text;
                } else {
                    TMsrTreeItem* item = GlobalMsrsTree ? GlobalMsrsTree->FindById(id) : nullptr;
                    cell = item ? item->GetPathText(false) : NoTreeItem;
                    pathCache.AddText(id, cell);
                }
            } else if (TSba_IdsDimension* ids = idColumns[static_cast<size_t>(c)]) {
                if (!ids->IdToValueText(IntegerOf(value), cell)) cell = NoIdRow;
            } else {
                cell = value.AsString();
            }
        }
    }
    // Reached only when every row was read and the limit held.
    rows_ = std::move(rows);
}

}  // namespace sba
