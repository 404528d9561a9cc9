/*
 * Edits a filter as a grid with one row per dimension and filter function: name, comparison,
 * values. LoadFilter builds the rows from the form's own metadata copy and from copies of the
 * filter's values. Editors and dialogs change those row copies, and GetFilter writes them into the
 * filter that LoadFilter was given. Selecting a cell lays one of the shared editors over it, and
 * the editors' handlers act on the grid's current row. Entry r of rows_ belongs to grid row r,
 * with an empty entry 0 for the header.
 */
#include "FilterGridForm.h"

#include <algorithm>

#include "DateTime.h"
#include "FrameKeyVals.h"
#include "IdRanges.h"
#include "RangeDlg.h"
#include "RelatedDimGridForm.h"
#include "SbaContinuousDimension.h"
#include "SbaDimeFunc.h"
#include "SbaDimensionMetaDataInfo.h"
#include "SbaDiscreteDimension.h"
#include "SbaFilter.h"
#include "SbaIdsDimension.h"
#include "SbaMetaDataIni.h"
#include "SbaMetadataDataModule.h"
#include "SbaRelatedContinuousDimension.h"
#include "SbaTimeConv.h"
#include "SeqDimDlg.h"
#include "SysUtils.h"
#include "TextUtils.h"
#include "TreePathDim.h"

namespace sba {

namespace {

constexpr char kTimePattern[] = "hh:nn:ss";
constexpr int kDropEntryHeight = 23;
constexpr int kDropMaxEntries = 4;
constexpr int kDropMinHeight = 50;
constexpr int kNumberEditWidth = 55;

// An empty text counts as equal. That matters because opening the comparison list blanks the cell,
// and it stays blank when the user picks nothing.
bool IsNegatedText(const std::string& comparison) { return !comparison.empty() && comparison != kEqualText; }

std::string JoinTexts(const std::vector<std::string>& texts, const std::string& separator) {
    std::string joined;
    for (size_t i = 0; i < texts.size(); ++i) joined += (i ? separator : "") + texts[i];
    return joined;
}

// A Vuser value without its "Vuser" prefix (the first five characters).
std::string WithoutPrefix(const std::string& value) { return value.size() > 5 ? value.substr(5) : std::string(); }

std::string TimeOfDayText(double seconds) {
    return FormatDateTime(kTimePattern, ScenarioSecondsToDateTime(0, false, static_cast<float>(seconds)));
}

}  // namespace

TFilterGridFrm::TFilterGridFrm(TComponent* owner) : TForm(owner) {
    BorderStyle = TFormBorderStyle::bsNone;
    Label1 = Create<TLabel>(this);
    Label1->Caption = "Filter condition:";
    Label1->SetParent(this);
    FilterGrid = Create<TStringGrid>(this);
    FilterGrid->SetParent(this);
    FilterGrid->SetColCount(3);
    FilterGrid->SetRowCount(2);
    FilterGrid->SetFixedCols(1);
    FilterGrid->SetFixedRows(1);
    FilterGrid->DefaultRowHeight = 16;
    // The grid's own cell editing is off, since separate controls laid over the cell do the
    // editing.
    FilterGrid->Options &= ~goEditing;
    FilterGrid->SetColWidth(0, 160);
    FilterGrid->SetColWidth(1, 46);
    FilterGrid->SetColWidth(2, 303);
    FilterGrid->SetCell(1, 0, "Criteria");
    FilterGrid->SetCell(2, 0, "Values");
    FilterGrid->OnSelectCell = [this](TObject* s, int c, int r, bool& ok) { FilterGridSelectCell(s, c, r, ok); };
    // Drawing the focused cell places the editor again, so it follows the cell when the grid
    // scrolls or a column width changes.
    FilterGrid->OnDrawCell = [this](TObject*, int c, int r, TRect, uint8_t state) {
        if (state & gdFocused) PlaceEditor(c, r);
    };

    CmbDimValues = Create<TComboBox>(this);
    CmbDimValues->Style = csDropDownList;
    CmbDimValues->Items.Add(kEqualText);
    CmbDimValues->Items.Add(kNotEqualText);
    CmbDimValues->Visible = false;
    CmbDimValues->SetParent(this);
    CmbDimValues->OnDropDown = [this](TObject*) { FilterGrid->SetCell(1, FilterGrid->Row(), ""); };
    CmbDimValues->OnChange = [this](TObject*) { FilterGrid->SetCell(1, FilterGrid->Row(), CmbDimValues->Text()); };

    cmbCheckListPanel = Create<TPanel>(this);
    cmbCheckListPanel->Visible = false;
    cmbCheckListPanel->SetParent(this);
    DimValueEdit = Create<TEdit>(this);
    // Read-only because the text just mirrors the row's values. Typing changes nothing except
    // Delete and Backspace, which DimValueEditKeyDown takes as clearing the row.
    DimValueEdit->ReadOnly = true;
    DimValueEdit->SetParent(cmbCheckListPanel);
    DimValueEdit->OnKeyDown = [this](TObject* s, uint16_t& k, TShiftState sh) { DimValueEditKeyDown(s, k, sh); };
    BtnDrop = Create<TBitBtn>(this);
    BtnDrop->SetParent(cmbCheckListPanel);
    BtnDrop->OnClick = [this](TObject* s) { BtnDropClick(s); };

    FrmKeyVals = Create<TFrmKeyVals>(this);
    FrmKeyVals->Visible = false;
    FrmKeyVals->SetParent(this);
    dxPopupEdit = Create<TPopupEdit>(this);
    dxPopupEdit->Visible = false;
    // The parent matters to PlaceEditor: children of the grid use cell coordinates as they are,
    // while children of the form need the grid's offset added.
    dxPopupEdit->SetParent(FilterGrid);
    dxPopupEdit->PopupControl = FrmKeyVals;
    dxPopupEdit->OnPopup = [this](TObject* s) { PopupEditPopup(s); };
    dxPopupEdit->OnCloseUp = [this](TObject* s, bool& accept) { PopupEditCloseUp(s, accept); };
    dxPickEditSelectOne = Create<TPickEdit>(this);
    dxPickEditSelectOne->DropDownListStyle = true;
    dxPickEditSelectOne->Visible = false;
    dxPickEditSelectOne->SetParent(FilterGrid);

    DimValueChkLst = Create<TCheckListBox>(this);
    DimValueChkLst->Visible = false;
    DimValueChkLst->SetParent(this);
    DimValueChkLst->OnClickCheck = [this](TObject* s) { DimValueChkLstClickCheck(s); };
    DimValueChkLst->OnClick = [this](TObject*) {
        const int i = DimValueChkLst->ItemIndex();
        if (i >= 0) DimValueChkLst->Hint = DimValueChkLst->Items[i];
    };
    // The list stays open when the focus goes to the drop button. If it were hidden here, the
    // click that follows would find it closed, and ToggleDropList would open it again instead of
    // closing it.
    DimValueChkLst->OnExit = [this](TObject*) {
        if (!BtnDrop->Focused()) DimValueChkLst->Visible = false;
    };

    // Reads the id and name rows of a reference dimension, from the dimension's own metadata
    // module or else from the one the catalogue callback gives. With neither, the rows stay empty
    // and the names cannot be resolved. Being a replaceable member, it lets the rows come from
    // another source.
    ReadParentEvents = [](const TSba_Dimension& dimension, TMatrix& rows) {
        rows.clear();
        TSba_MetadataDataModule* module = dimension.MetadataModule();
        if (!module)
            if (TDimensionCatalogueCallback callback = GetDimensionCatalogueCallback()) module = callback();
        if (module) module->GetParentEvents(dimension.DimensionTableName, rows);
    };
    ReadGroupLists = [](TStringListMatrix& lists) { LoadMetaDataGroupLists(lists); };
}

// The owned controls are gone before this runs: the rows go without touching the grid.
TFilterGridFrm::~TFilterGridFrm() = default;

void TFilterGridFrm::SetHelpContextAll(int context) {
    HelpContext = context;
    for (TControl* c : std::initializer_list<TControl*>{FilterGrid, CmbDimValues, cmbCheckListPanel, DimValueEdit,
                                                          BtnDrop, dxPopupEdit, dxPickEditSelectOne, DimValueChkLst})
        c->HelpContext = context;
}

// ---- Rows

TFilterGridFrm::TRow* TFilterGridFrm::RowAt(int row) const {
    // Null for the header row, for negative numbers and for rows past the end. The grid has a
    // blank row 1 even when there is nothing to filter, so the handlers have to test the result.
    return row > 0 && row < static_cast<int>(rows_.size()) ? rows_[static_cast<size_t>(row)].get() : nullptr;
}

int TFilterGridFrm::RowOfName(const std::string& name) const {
    for (int r = 1; r < FilterGrid->RowCount(); ++r)
        if (FilterGrid->Cells(0, r) == name) return r;
    return -1;
}

TSba_Dimension* TFilterGridFrm::RowDimension(int row) const {
    TRow* r = RowAt(row);
    return r ? r->Dim.get() : nullptr;
}

TSba_DimeFunc* TFilterGridFrm::RowFunction(int row) const {
    TRow* r = RowAt(row);
    return r ? r->Func.get() : nullptr;
}

void TFilterGridFrm::FreeRows() {
    // The grid holds plain pointers to the objects in rows_, so they are taken out before the rows
    // are destroyed.
    for (int r = 0; r < FilterGrid->RowCount(); ++r)
        for (int c = 0; c < FilterGrid->ColCount(); ++c) FilterGrid->SetObject(c, r, nullptr);
    rows_.clear();
}

// Writes the text to the cell and to both text editors, so that whichever editor lies over the
// cell agrees with the grid.
void TFilterGridFrm::ShowValues(int row, const std::string& text) {
    FilterGrid->SetCell(2, row, text);
    DimValueEdit->Text = text;
    dxPopupEdit->Text = text;
}

void TFilterGridFrm::SetComparison(int row, bool negated) {
    FilterGrid->SetCell(1, row, negated ? kNotEqualText : kEqualText);
}

// ---- Loading

void TFilterGridFrm::LoadFilter(const TSba_DimensionMetaDataInfo* metadata, TSba_FilterData* filter, bool empty) {
    // The editor and the drop list work on the current row, so they are put away before FreeRows
    // destroys the rows.
    if (CurrentEditor) CurrentEditor->Visible = false;
    CurrentEditor = nullptr;
    CloseDropList();
    FreeRows();
    references_.clear();
    groupLists_.clear();
    // Has to come before the metadata copy below, because IsSelectableValue looks into these lists
    // to decide which dimensions get a row.
    if (ReadGroupLists) ReadGroupLists(groupLists_);
    filter_ = filter;
    // The copy is made on the first load and kept. Later calls ignore their metadata argument,
    // which lets ResetFilter pass this very copy back in.
    if (!metadata_) {
        metadata_ = std::make_unique<TSba_DimensionMetaDataInfo>();
        if (metadata) {
            metadata_->Functions.CopyFrom(metadata->Functions);
            metadata_->RawDataDimes.Assign(metadata->RawDataDimes);
            for (int32_t i = 0; i < metadata->DimensionCount(); ++i) {
                TSba_Dimension* d = metadata->GetDimension(i);
                auto* discrete = dynamic_cast<TSba_DiscreteDimension*>(d);
                if (discrete && discrete->HasIdReferenceValues()) {
                    // A dimension that holds reference ids is left out when none of its values can
                    // be selected, since its drop list would be empty. The search stops at the
                    // first selectable value; FillDropList applies the same test to each value.
                    bool any = false;
                    std::string value;
                    for (int32_t v = 0; v < discrete->NumValues && !any; ++v) {
                        discrete->GetValueText(v, value);
                        any = IsSelectableValue(*discrete, value);
                    }
                    if (!any) continue;
                }
                metadata_->AddDimensionCopy(*d);
            }
        }
    }
    const int32_t dimensions = metadata_->DimensionCount();
    const int32_t functions = metadata_->Functions.GetCount();
    // One header row plus one per dimension and function: 3 dimensions and 2 functions give 6. The
    // minimum of 2 leaves a normal row below the fixed one when both counts are 0.
    FilterGrid->SetRowCount(std::max(2, 1 + dimensions + functions));
    for (int r = 1; r < FilterGrid->RowCount(); ++r)
        for (int c = 0; c < 3; ++c) FilterGrid->SetCell(c, r, "");
    rows_.clear();
    // Placeholder for the header, which keeps the indexes of rows_ equal to the grid's row
    // numbers.
    rows_.push_back(nullptr);
    for (int32_t i = 0; i < dimensions; ++i) {
        const int r = static_cast<int>(rows_.size());
        auto row = std::make_unique<TRow>();
        row->Meta = metadata_->GetDimension(i);
        FilterGrid->SetCell(0, r, row->Meta->Dimension);
        // Values are matched to the metadata by dimension name. A dimension without held values
        // gets no Dim object until an editor makes one, and with Empty set that goes for each
        // dimension row.
        TSba_Dimension* held = !empty && filter ? filter->FindDimension(row->Meta->Dimension) : nullptr;
        if (held) {
            // A copy, so that edits stay in the grid until GetFilter runs.
            row->Dim = held->CreateCopy(true);
            FilterGrid->SetObject(0, r, row->Dim.get());
            SetComparison(r, row->Dim->Negated);
            FilterGrid->SetCell(2, r, ValuesText(*row->Dim));
        }
        rows_.push_back(std::move(row));
    }
    for (int32_t i = 0; i < functions; ++i) {
        const int r = static_cast<int>(rows_.size());
        auto row = std::make_unique<TRow>();
        row->MetaFunc = metadata_->Functions.GetItem(i);
        FilterGrid->SetCell(0, r, row->MetaFunc->FunctionName);
        FilterGrid->SetObject(0, r, row->MetaFunc);
        TSba_DimeFunc* held = !empty && filter ? filter->DimeFuncs.Find(row->MetaFunc) : nullptr;
        if (held) {
            row->Func = held->CreateCopy();
        } else {
            // Unlike a dimension row, a function row has its Func object from the start: a copy of
            // the metadata's function with values and negation cleared. The editors can therefore
            // use row.Func without a null test.
            row->Func = row->MetaFunc->CreateCopy();
            row->Func->ClearValues();
            row->Func->Negated = false;
        }
        FilterGrid->SetObject(2, r, row->Func.get());
        SetComparison(r, row->Func->Negated);
        FilterGrid->SetCell(2, r, FunctionText(*row));
        rows_.push_back(std::move(row));
    }
}

std::string TFilterGridFrm::FunctionText(const TRow& row) const {
    std::string text;
    row.MetaFunc->GetText(row.Func.get(), false, text);
    return text;
}

TSba_FilterData* TFilterGridFrm::GetFilter() {
    // Null when the grid was loaded without a filter; the edits then have nowhere to go.
    if (!filter_) return nullptr;
    // The filter is rebuilt from the rows alone, so whatever it held that has no row in the grid
    // is gone afterwards.
    filter_->Clear();
    for (int r = 1; r < static_cast<int>(rows_.size()); ++r) {
        TRow& row = *rows_[static_cast<size_t>(r)];
        const bool negated = IsNegatedText(FilterGrid->Cells(1, r));
        // A function counts by its own IsEmpty. A dimension also needs text in its values cell,
        // which keeps out rows whose Dim was made for a dialog the user then cancelled. The
        // comparison is read from the cell in both cases, so editors need not keep Negated up to
        // date.
        if (row.Func) {
            row.Func->Negated = negated;
            if (!row.Func->IsEmpty()) filter_->DimeFuncs.AddCopy(*row.Func);
        } else if (row.Dim && !FilterGrid->Cells(2, r).empty()) {
            row.Dim->Negated = negated;
            if (!row.Dim->IsEmpty()) filter_->AddDimension(*row.Dim, true);
        }
    }
    return filter_;
}

void TFilterGridFrm::ResetFilter() {
    // Loads the same filter again with Empty set. The filter object is just read here; its
    // contents change at the next GetFilter. The shared editors are blanked below because
    // LoadFilter leaves their texts alone.
    LoadFilter(metadata_.get(), filter_, true);
    DimValueEdit->Text = std::string();
    dxPopupEdit->Text = std::string();
    dxPickEditSelectOne->Text = std::string();
    for (int i = 0; i < DimValueChkLst->Items.Count(); ++i) DimValueChkLst->SetChecked(i, false);
}

void TFilterGridFrm::CloseDropList() {
    if (DimValueChkLst->Visible) DimValueChkLst->Visible = false;
}

// ---- Value texts

std::string TFilterGridFrm::ValuesText(TSba_Dimension& dimension) {
    if (auto* ids = dynamic_cast<TSba_IdsDimension*>(&dimension)) {
        std::string text;
        ids->GetValuesText(false, text);
        return text;
    }
    if (auto* discrete = dynamic_cast<TSba_DiscreteDimension*>(&dimension)) {
        std::vector<std::string> values;
        std::string value;
        for (int32_t i = 0; i < discrete->NumValues; ++i) {
            discrete->GetValueText(i, value);
            values.push_back(value);
        }
        // A range holds each id as a value of its own but shows just its ends: Vuser3 to Vuser7
        // reads "From VuserID: 3  to VuserID: 7".
        if (discrete->InRange && values.size() > 1)
            return "From VuserID: " + WithoutPrefix(values.front()) + "  to VuserID: " + WithoutPrefix(values.back());
        if (discrete->HasIdReferenceValues())
            for (std::string& v : values) {
                // Reference dimensions store ids but show names. An id without a known name, such
                // as -1 for none, shows as kNoneName.
                v = ReferenceName(*discrete, v);
                if (v.empty()) v = kNoneName;
            }
        return JoinTexts(values, " or ");
    }
    if (auto* related = dynamic_cast<TSba_RelatedContinuousDimension*>(&dimension)) {
        // Negated is saved and put back around GetCondition, so that building the display text
        // cannot change the row's comparison.
        const bool negated = related->Negated;
        std::string text = related->GetCondition(true, true).Condition;
        related->Negated = negated;
        return text;
    }
    if (auto* continuous = dynamic_cast<TSba_ContinuousDimension*>(&dimension)) {
        std::vector<std::string> ranges;
        TContinuousDimensionValue range;
        for (int32_t i = 0; i < continuous->NumValues; ++i) {
            continuous->GetValueRange(i, range);
            ranges.push_back("From: " + TimeOfDayText(range.Min) + " To: " + TimeOfDayText(range.Max));
        }
        return JoinTexts(ranges, ", ");
    }
    // Each class of dimension needs a branch above; one that is not covered stops the load with
    // this exception.
    throw Exception(std::string("Cannot Create filter statement for dimension ") + dimension.ClassName());
}

// ---- Reference names

void TFilterGridFrm::LoadReferenceRows(const TSba_Dimension& dimension) {
    // Rows are read once per dimension table and shared by dimensions with the same table. An
    // empty answer is kept as well, so a table without rows is not read again. The next LoadFilter
    // drops the cache.
    for (const TReferenceRows& entry : references_)
        if (entry.Table == dimension.DimensionTableName) return;
    TReferenceRows entry;
    entry.Table = dimension.DimensionTableName;
    if (ReadParentEvents) ReadParentEvents(dimension, entry.Rows);
    references_.push_back(std::move(entry));
}

const TFilterGridFrm::TReferenceRows* TFilterGridFrm::ReferenceRows(const TSba_Dimension& dimension) {
    // Loads on demand, so callers need no step before it. They use the pointer at once and do not
    // keep it, as it points into references_, which grows with the next new table.
    LoadReferenceRows(dimension);
    for (const TReferenceRows& entry : references_)
        if (entry.Table == dimension.DimensionTableName) return &entry;
    return nullptr;
}

// Column 0 is the id and column 1 the name. Rows with fewer columns are passed over, and an
// unknown id gives an empty string, for which the callers show kNoneName.
std::string TFilterGridFrm::ReferenceName(const TSba_Dimension& dimension, const std::string& id) {
    if (const TReferenceRows* entry = ReferenceRows(dimension))
        for (const auto& row : entry->Rows)
            if (row.size() > 1 && row[0] == id) return row[1];
    return std::string();
}

// The reverse of ReferenceName: a row of "12" and "Login" turns "Login" into 12. If two rows share
// a name the first one counts, and an unknown name or an id that is no number gives -1.
int32_t TFilterGridFrm::ReferenceId(const TSba_Dimension& dimension, const std::string& name) {
    if (const TReferenceRows* entry = ReferenceRows(dimension))
        for (const auto& row : entry->Rows)
            if (row.size() > 1 && row[1] == name) return StrToIntDef(row[0], -1);
    return -1;
}

// The value -1 is decided by the dimension alone. Any other id needs a row with a third column,
// and some group list must name this dimension in its first list and that third column in its
// second. For the row "12", "Login", "G" the text looked for in the second list is "G".
bool TFilterGridFrm::IsSelectableValue(const TSba_DiscreteDimension& dimension, const std::string& value) {
    if (value == "-1") return dimension.IsMinusOneValueAllowed();
    const TReferenceRows* entry = ReferenceRows(dimension);
    if (!entry) return false;
    const std::vector<std::string>* found = nullptr;
    for (const auto& row : entry->Rows)
        if (!row.empty() && row[0] == value) {
            found = &row;
            break;
        }
    if (!found || found->size() < 3) return false;
    for (const auto& group : groupLists_)
        if (group.size() > 1 && group[0].IndexOf(dimension.Dimension) >= 0 && group[1].IndexOf((*found)[2]) >= 0)
            return true;
    return false;
}

// ---- Editors

void TFilterGridFrm::FilterGridSelectCell(TObject*, int col, int row, bool&) {
    // At most one editor is active: the old one is hidden first, and a cell that cannot be edited
    // leaves CurrentEditor null, so that PlaceEditor does nothing on redraw.
    if (CurrentEditor) CurrentEditor->Visible = false;
    CurrentEditor = nullptr;
    TRow* r = RowAt(row);
    if (!r) return;
    const std::string text = FilterGrid->Cells(col, row);
    if (col == 1) {
        // Meta is null in function rows, so the comparison can be changed just for discrete
        // dimensions; the other rows keep the text they were loaded with.
        if (r->Meta && r->Meta->IsDiscrete()) {
            CmbDimValues->SetItemIndex(text != kEqualText && !text.empty() ? 1 : 0);
            CurrentEditor = CmbDimValues;
        }
    } else if (col == 2) {
        // Ids without a tree get the popup key list, and per-count functions get the pick list.
        // The remaining rows get the read-only edit with the drop button, and BtnDropClick then
        // finds the fitting list or dialog.
        auto* ids = dynamic_cast<TSba_IdsDimension*>(r->Meta);
        if (ids && !ids->IsTree()) {
            dxPopupEdit->Text = text;
            CurrentEditor = dxPopupEdit;
        } else if (r->MetaFunc && dynamic_cast<TSba_DimFuncPerCount*>(r->MetaFunc)) {
            FillPickList(*r);
            CurrentEditor = dxPickEditSelectOne;
        } else {
            DimValueEdit->Text = text;
            CurrentEditor = cmbCheckListPanel;
        }
    }
    if (CurrentEditor) PlaceEditor(col, row);
}

void TFilterGridFrm::PlaceEditor(int col, int row) {
    if (!CurrentEditor) return;
    // The rectangle is relative to the grid. With the grid at Left 8, a cell at 206 puts a child
    // of the form at 214 and a child of the grid at 206.
    const TRect cell = FilterGrid->CellRect(col, row);
    const bool gridChild = CurrentEditor->Parent() == FilterGrid;
    int left = cell.Left, top = cell.Top;
    int right = std::min(cell.Right, static_cast<int>(FilterGrid->ClientWidth));
    int height = cell.Bottom - cell.Top;
    if (gridChild) {
        right += 1;
        height += 2;
    } else {
        left += FilterGrid->Left;
        top += FilterGrid->Top;
        right += FilterGrid->Left;
    }
    // The right edge was cut to the grid's client width, so a cell scrolled out of view could give
    // a negative width; that becomes 0.
    CurrentEditor->SetBounds(left, top, std::max(0, right - left), height);
    CurrentEditor->Visible = true;
}

// Gives the row its own empty discrete dimension at the first edit, with name, table and number
// flag from the metadata. Call it for the grid's current row, because the object is hung on that
// row, and just where Meta is discrete, because the result is cast without a test.
TSba_DiscreteDimension& TFilterGridFrm::EnsureDiscrete(TRow& row) {
    if (!row.Dim) {
        auto d = std::make_unique<TSba_DiscreteDimension>(row.Meta->Dimension, row.Meta->DimensionTableName,
                                                          row.Meta->MetadataModule());
        if (auto* meta = dynamic_cast<TSba_DiscreteDimension*>(row.Meta)) d->IsNumber = meta->IsNumber;
        row.Dim = std::move(d);
        FilterGrid->SetObject(0, FilterGrid->Row(), row.Dim.get());
    }
    return static_cast<TSba_DiscreteDimension&>(*row.Dim);
}

void TFilterGridFrm::FillDropList(TRow& row) {
    DimValueChkLst->Clear();
    if (auto* meta = dynamic_cast<TSba_DimeFuncFragment*>(row.MetaFunc)) {
        auto* edited = static_cast<TSba_DimeFuncFragment*>(row.Func.get());
        std::string text;
        for (int32_t i = 0; i < meta->GetValueCount(); ++i) {
            meta->GetValueText(i, text);
            DimValueChkLst->Items.Add(text);
            // For fragments the list index equals the value index in the metadata.
            // DimValueChkLstClickCheck relies on this, so no value may be skipped here.
            DimValueChkLst->SetChecked(i, edited->IsValueSelected(*meta, i));
        }
        return;
    }
    auto* meta = dynamic_cast<TSba_DiscreteDimension*>(row.Meta);
    if (!meta) return;
    const bool references = meta->HasIdReferenceValues();
    auto* held = dynamic_cast<TSba_DiscreteDimension*>(row.Dim.get());
    std::string value;
    for (int32_t i = 0; i < meta->NumValues; ++i) {
        meta->GetValueText(i, value);
        std::string shown = value;
        if (references) {
            if (!IsSelectableValue(*meta, value)) continue;
            shown = ReferenceName(*meta, value);
            if (shown.empty()) shown = kNoneName;
        } else if (value == "-1" && !meta->IsMinusOneValueAllowed()) {
            continue;
        }
        // The check goes by the index that Add returns, not by I, because skipped values shift the
        // list: with 5, -1 and 7, where -1 is not allowed, 7 has I = 2 but list index 1.
        const int index = DimValueChkLst->Items.Add(shown);
        DimValueChkLst->SetChecked(index, held && held->IndexOfValue(value) >= 0);
    }
}

void TFilterGridFrm::ToggleDropList() {
    // A second call closes the list, so the same button opens and closes it.
    if (DimValueChkLst->Visible) {
        DimValueChkLst->Visible = false;
        return;
    }
    TRow* row = RowAt(FilterGrid->Row());
    if (!row) return;
    FillDropList(*row);
    TWinControl* top = TopParent(this);
    // The outermost parent takes the list, so that the borders of the form and its panel do not
    // cut it off.
    DimValueChkLst->SetParent(top ? top : this);
    // The height covers at most four entries and is at least 50: one entry gives 50, three give
    // 69, ten give 92 and a list that scrolls.
    const int entries = std::min(DimValueChkLst->Items.Count(), kDropMaxEntries);
    DimValueChkLst->SetBounds(cmbCheckListPanel->Left, cmbCheckListPanel->Top + cmbCheckListPanel->Height + 1,
                              cmbCheckListPanel->Width, std::max(kDropMinHeight, kDropEntryHeight * entries));
    int widest = 0;
    for (int i = 0; i < DimValueChkLst->Items.Count(); ++i)
        widest = std::max(widest, TextWidth(DimValueChkLst->Items[i], DimValueChkLst->Font));
    DimValueChkLst->HorizontalExtent = widest + 18;
    DimValueChkLst->Visible = true;
    if (firstDrop_) {
        firstDrop_ = false;
        DimValueChkLst->Visible = false;
        DimValueChkLst->Visible = true;
    }
    // The list needs the focus for its OnExit to come when the user goes elsewhere, and that
    // handler closes it.
    DimValueChkLst->SetFocus();
}

void TFilterGridFrm::FillPickList(TRow& row) {
    auto* meta = static_cast<TSba_DimFuncPerCount*>(row.MetaFunc);
    auto* edited = static_cast<TSba_DimFuncPerCount*>(row.Func.get());
    const TNotifyEvent change = dxPickEditSelectOne->OnChange;
    // The handler is off while items and text change; otherwise PickEditChange could take the
    // refill for a choice and overwrite the row's function. It is set to PickEditChange again at
    // the end.
    dxPickEditSelectOne->OnChange = nullptr;
    dxPickEditSelectOne->Items.Clear();
    dxPickEditSelectOne->Items.Add(kNoneName);
    for (const TSba_DimFuncPerCountOption& option : meta->Options) dxPickEditSelectOne->Items.Add(option.Name);
    int chosen = 0;
    // Item 0 is kNoneName, so option index 1 is item 2. A value the metadata does not know gives
    // index -1 and so ends at item 0.
    if (!edited->Options.empty()) chosen = meta->IndexOfOptionValue(edited->Options.front().Value) + 1;
    dxPickEditSelectOne->Text = dxPickEditSelectOne->Items[std::max(0, chosen)];
    dxPickEditSelectOne->OnChange = [this](TObject* s) { PickEditChange(s); };
    (void)change;
}

void TFilterGridFrm::PickEditChange(TObject*) {
    const int r = FilterGrid->Row();
    TRow* row = RowAt(r);
    auto* meta = row ? dynamic_cast<TSba_DimFuncPerCount*>(row->MetaFunc) : nullptr;
    if (!meta) return;
    auto* edited = static_cast<TSba_DimFuncPerCount*>(row->Func.get());
    // Cleared first, so the function holds one option at most. Item 0 and no selection leave it
    // empty, which GetFilter then skips; item 2 stores option 1 of the metadata.
    edited->ClearValues();
    const int index = dxPickEditSelectOne->ItemIndex();
    if (index > 0 && index <= meta->GetOptionCount()) {
        TSba_DimFuncPerCountOption option;
        meta->GetOption(index - 1, option);
        edited->AddOption(option.Name, option.Value);
    }
    ShowValues(r, FunctionText(*row));
}

void TFilterGridFrm::DimValueChkLstClickCheck(TObject*) {
    const int r = FilterGrid->Row();
    TRow* row = RowAt(r);
    if (!row) return;
    if (auto* meta = dynamic_cast<TSba_DimeFuncFragment*>(row->MetaFunc)) {
        auto* edited = static_cast<TSba_DimeFuncFragment*>(row->Func.get());
        // The values are rebuilt from the whole list at each click instead of adding or removing
        // the clicked one, so checks and values cannot drift apart.
        edited->ClearValues();
        for (int i = 0; i < DimValueChkLst->Items.Count() && i < meta->GetValueCount(); ++i)
            edited->AddValueFrom(*meta, i, DimValueChkLst->Checked(i));
        ShowValues(r, FunctionText(*row));
        return;
    }
    if (!row->Meta) return;
    TSba_DiscreteDimension& dimension = EnsureDiscrete(*row);
    const bool references = dimension.HasIdReferenceValues();
    // Emptied and filled again from the checked entries. The list shows names for reference
    // dimensions, so these go back to ids: kNoneName becomes "-1" and other names go through
    // ReferenceId. The cell gets the names as shown.
    dimension.ClearValues();
    std::vector<std::string> texts;
    for (int i = 0; i < DimValueChkLst->Items.Count(); ++i) {
        if (!DimValueChkLst->Checked(i)) continue;
        const std::string text = DimValueChkLst->Items[i];
        texts.push_back(text);
        if (!references)
            dimension.AddValue(text);
        else if (text == kNoneName)
            dimension.AddValue("-1");
        else
            dimension.AddValue(IntToStr(ReferenceId(dimension, text)));
    }
    ShowValues(r, JoinTexts(texts, " or "));
}

void TFilterGridFrm::DimValueEditKeyDown(TObject*, uint16_t& key, TShiftState) {
    // Other keys pass through without effect on the row. Both of these clear all its values at
    // once, not single characters.
    if (key != VK_DELETE && key != VK_BACK) return;
    const int r = FilterGrid->Row();
    TRow* row = RowAt(r);
    if (!row) return;
    if (row->Func) {
        row->Func->ClearValues();
        // The open list and the pick list are filled again from the emptied function, so that they
        // show no stale choice.
        if (DimValueChkLst->Visible) FillDropList(*row);
        if (dynamic_cast<TSba_DimFuncPerCount*>(row->MetaFunc)) FillPickList(*row);
        ShowValues(r, FunctionText(*row));
        for (int i = 0; i < DimValueChkLst->Items.Count(); ++i) DimValueChkLst->SetChecked(i, false);
        return;
    }
    // The Dim object stays, but without values and with a blank cell GetFilter leaves it out.
    if (row->Dim) row->Dim->ClearValues();
    ShowValues(r, "");
    for (int i = 0; i < DimValueChkLst->Items.Count(); ++i) DimValueChkLst->SetChecked(i, false);
}

void TFilterGridFrm::BtnDropClick(TObject*) {
    const int r = FilterGrid->Row();
    TRow* row = RowAt(r);
    if (!row) return;
    // Of the functions just the fragments use the check list here; per-count functions have their
    // own pick list and need no button.
    if (row->MetaFunc) {
        if (dynamic_cast<TSba_DimeFuncFragment*>(row->MetaFunc)) ToggleDropList();
        return;
    }
    // The metadata's type picks the dialog, because row.Dim may still be null. The methods called
    // from here rely on these tests: they use the row and cast Meta without checking again.
    if (dynamic_cast<TSba_RelatedContinuousDimension*>(row->Meta))
        RelatedRoad(r);
    else if (dynamic_cast<TSba_ContinuousDimension*>(row->Meta))
        RangeRoad(r);
    else if (auto* ids = dynamic_cast<TSba_IdsDimension*>(row->Meta)) {
        if (ids->IsTree()) TreePathRoad(r);
    } else if (auto* discrete = dynamic_cast<TSba_DiscreteDimension*>(row->Meta)) {
        if (discrete->Sequential)
            VuserRoad(r);
        else
            ToggleDropList();
    }
}

// ---- The value dialogs

void TFilterGridFrm::RangeRoad(int r) {
    TRow& row = *RowAt(r);
    auto& meta = static_cast<TSba_ContinuousDimension&>(*row.Meta);
    const bool isTime = meta.IsContinuous;
    TContinuousDimensionValue limits;
    meta.GetValueRange(0, limits);
    // Time ranges are narrowed to the window set from the graph's result: 0 to 600 with limits 60
    // and 300 becomes 60 to 300. Dimensions that are not time keep the metadata's range.
    if (isTime && LimitsApply) {
        limits.Min = std::max<double>(limits.Min, LimitStart);
        limits.Max = std::min<double>(limits.Max, LimitEnd);
    }
    if (!row.Dim) {
        auto d = std::make_unique<TSba_ContinuousDimension>(meta.Dimension, meta.DimensionTableName,
                                                            meta.MetadataModule());
        d->IsContinuous = meta.IsContinuous;
        row.Dim = std::move(d);
        FilterGrid->SetObject(0, r, row.Dim.get());
    }
    TContinuousDimensionValue initial;
    // The dialog starts with the first range the row holds, or with the metadata's full range when
    // it has none.
    meta.GetValueRange(0, initial);
    if (row.Dim->NumValues > 0) row.Dim->GetValueRange(0, initial);

    auto dialog = MakeComponent<TRangeDialog>(this);
    dialog->Caption = meta.Dimension;
    dialog->SetLimits(static_cast<float>(limits.Min), static_cast<float>(limits.Max));
    dialog->SetRange(isTime, static_cast<float>(initial.Min), static_cast<float>(initial.Max));
    if (isTime) {
        dialog->ShowTimes();
    } else {
        // The masked texts are no numbers: the typing check stays off while the edits change.
        for (auto [edit, value] : {std::pair{dialog->FromEdit, initial.Min}, std::pair{dialog->ToEdit, initial.Max}}) {
            const TNotifyEvent change = edit->OnChange;
            edit->OnChange = nullptr;
            edit->SetEditMask("");
            edit->Width = kNumberEditWidth;
            edit->Text = FormatFloatTrimmed(7, 4, value);
            edit->OnChange = change;
        }
    }
    // Anything but OK leaves values and text alone. A Dim made above stays empty then, and
    // GetFilter skips it.
    if (dialog->ShowModal() != mrOk) return;
    const std::string fromText = dialog->FromEdit->Text;
    const std::string toText = dialog->ToEdit->Text;
    const double from = isTime ? TimeTextToSeconds(fromText) : StrToFloat(fromText);
    const double to = isTime ? TimeTextToSeconds(toText) : StrToFloat(toText);
    // The row ends up with this one range, even if the loaded filter held several.
    row.Dim->ClearValues();
    row.Dim->AddRange(from, to);
    ShowValues(r, "From: " + fromText + " To: " + toText);
}

void TFilterGridFrm::VuserRoad(int r) {
    TRow& row = *RowAt(r);
    auto& meta = static_cast<TSba_DiscreteDimension&>(*row.Meta);
    TSba_DiscreteDimension& dimension = EnsureDiscrete(row);
    dimension.Sequential = true;

    auto dialog = MakeComponent<TSequentialDimDlg>(this);
    dialog->Caption = meta.Dimension;
    std::string existing;
    meta.GetValueText(0, existing);
    if (existing.find('#') != std::string::npos) {
        // Turns the stored id list into readable text: "1-3#7" becomes "1 - 3,7".
        dialog->ExistingIdsText = StringReplace(StringReplace(existing, "#", ",", true), "-", " - ", true);
    } else if (existing.find("Vuser") == std::string::npos && existing.find("Dummy") == std::string::npos) {
        dialog->ExistingIdsText = existing;
    } else {
        // The first value is then a Vuser name or a dummy and no id list, so there are no existing
        // ids to show or to check against.
        dialog->btnExistVu->Visible = false;
    }
    // An unreadable id list checks nothing against existing ids.
    if (dialog->btnExistVu->Visible) try {
            dialog->ExistingIds = IdRangesToFlags(existing);
        } catch (const EConvertError&) {
            dialog->ExistingIds.clear();
        }

    if (dimension.NumValues > 0) {
        std::string value;
        // A range is shown by its first and last value, which relies on the values standing in
        // ascending order, as the loop at the end adds them. Single ids are joined, so Vuser3 and
        // Vuser5 give "3,5".
        if (dimension.InRange) {
            dimension.GetValueText(0, value);
            dialog->edFrom->Text = WithoutPrefix(value);
            dimension.GetValueText(dimension.NumValues - 1, value);
            dialog->edTo->Text = WithoutPrefix(value);
            dialog->rbRange->Checked = true;
        } else {
            std::vector<std::string> ids;
            for (int32_t i = 0; i < dimension.NumValues; ++i) {
                dimension.GetValueText(i, value);
                ids.push_back(WithoutPrefix(value));
            }
            dialog->edValue->Text = JoinTexts(ids, ",");
        }
    }
    if (dialog->ShowModal() != mrOk) return;
    dimension.ClearValues();
    dimension.InRange = dialog->rbRange->Checked;
    if (!dimension.InRange) {
        TStringList pieces;
        SplitCommaList(Trim(dialog->edValue->Text), pieces, false);
        std::vector<std::string> values;
        for (const std::string& piece : pieces) {
            // Blanks around an id and empty pieces are dropped: "3, 5,,8" adds Vuser3, Vuser5 and
            // Vuser8.
            const std::string p = Trim(piece);
            if (p.empty()) continue;
            dimension.AddValue("Vuser" + p);
            values.push_back("Vuser" + p);
        }
        ShowValues(r, JoinTexts(values, ","));
        return;
    }
    const std::string fromText = Trim(dialog->edFrom->Text);
    const std::string toText = Trim(dialog->edTo->Text);
    if (fromText.empty() || toText.empty()) return;
    // From 10 to 12 adds Vuser10, Vuser11 and Vuser12, each as a value of its own; a start above
    // the end adds none.
    const int64_t from = StrToInt64(fromText), to = StrToInt64(toText);
    // The dialog refused ranges beyond its bound, so the expansion stays bounded.
    for (int64_t id = from; id <= to && id - from < MaxVuserRangeIds; ++id) dimension.AddValue("Vuser" + IntToStr(id));
    ShowValues(r, "From VuserID: " + fromText + "  to VuserID: " + toText);
}

void TFilterGridFrm::RelatedRoad(int r) {
    TRow& row = *RowAt(r);
    auto& meta = static_cast<TSba_RelatedContinuousDimension&>(*row.Meta);
    auto dialog = MakeComponent<TRelatedDimForm>(this);
    // The second argument is null while the row has no values yet, so Setup has to work from the
    // metadata alone.
    dialog->Setup(&meta, dynamic_cast<TSba_RelatedContinuousDimension*>(row.Dim.get()));
    if (dialog->ShowModal() != mrOk) return;
    // Made after OK, so a cancelled dialog leaves the row without a dimension.
    if (!row.Dim) {
        row.Dim = meta.CreateCopy(false);
        FilterGrid->SetObject(0, r, row.Dim.get());
    }
    row.Dim->Assign(*dialog->GetResult());
    ShowValues(r, ValuesText(*row.Dim));
}

void TFilterGridFrm::TreePathRoad(int r) {
    TRow& row = *RowAt(r);
    auto& meta = static_cast<TSba_IdsDimension&>(*row.Meta);
    // Made before the dialog, which needs an object to read the current choice from. It is emptied
    // just after OK, so Cancel keeps the old ids.
    if (!row.Dim) {
        row.Dim = meta.CreateCopy(false);
        FilterGrid->SetObject(0, r, row.Dim.get());
    }
    auto& dimension = static_cast<TSba_IdsDimension&>(*row.Dim);
    auto dialog = MakeComponent<TTreePathDimDlg>(this);
    dialog->Caption = meta.Dimension;
    dialog->Setup(&meta, &dimension);
    dialog->TreePath->FullExpand();
    if (dialog->ShowModal() != mrOk) return;
    dimension.ClearValues();
    std::string text;
    dialog->GetResult(dimension, text);
    ShowValues(r, text);
}

void TFilterGridFrm::PopupEditPopup(TObject*) {
    const int r = FilterGrid->Row();
    TRow* row = RowAt(r);
    auto* meta = row ? dynamic_cast<TSba_IdsDimension*>(row->Meta) : nullptr;
    if (!meta) return;
    // The popup shows the row's ids as checks, so the row needs a dimension even when nothing is
    // chosen yet; PopupEditCloseUp writes into the same object.
    if (!row->Dim) {
        row->Dim = meta->CreateCopy(false);
        FilterGrid->SetObject(0, r, row->Dim.get());
    }
    meta->CheckVals();
    FrmKeyVals->Fill(meta->GetVals());
    // The checks go on after Fill, since the entries they belong to have to be in the list first.
    FrmKeyVals->SetChecked(static_cast<TSba_IdsDimension&>(*row->Dim).Ids);
}

void TFilterGridFrm::PopupEditCloseUp(TObject*, bool&) {
    const int r = FilterGrid->Row();
    TRow* row = RowAt(r);
    auto* dimension = row ? dynamic_cast<TSba_IdsDimension*>(row->Dim.get()) : nullptr;
    // Null when PopupEditPopup made no dimension for this row; there is nothing to write then.
    if (!dimension) return;
    TSetOfIds checked;
    FrmKeyVals->GetChecked(checked);
    // The accept flag is not looked at, so closing the popup takes over the checks whichever way
    // it was closed. The old ids are dropped first, and unchecking everything leaves the row
    // empty.
    dimension->ClearValues();
    for (TBucketPos pos = checked.FirstPos(); !checked.IsEndPos(pos); pos = checked.NextPos(pos))
        dimension->AddId(checked.IdAtPos(pos));
    ShowValues(r, ValuesText(*dimension));
}

}  // namespace sba
