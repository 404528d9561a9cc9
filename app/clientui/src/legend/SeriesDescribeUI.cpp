/*
 * Fills a list with the measurements of the attached chart and shows the texts of the one picked.
 * Rebuild loads the descriptions and has the list filled; from then on a pick by the user or a
 * call from outside ends in ShowEntry, which sets the current-series fields and every text
 * control. The list items, the entries behind them and the per-info dimensions are matched by
 * index alone, so they have to be filled and emptied together. URLs come from a metadata table
 * that is read once per window, when a series info first needs it. Losing the activation closes
 * the window unless it is pinned or its popup is open.
 */
#include "SeriesDescribeUI.h"

#include "FrameMsrNameProps.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaDimensionMetaDataInfo.h"
#include "SbaDiscreteDimension.h"
#include "SbaIdsDimension.h"
#include "SbaMetadataDataModule.h"
#include "SbaSeries.h"
#include "Screen.h"

namespace sba {

namespace {

constexpr int kDescribeHelpContext = 618;
inline constexpr char kURLMapTable[] = "URL_map";
inline constexpr char kURLIdField[] = "URL ID";

// The accessor is fetched anew on each call, so no metadata pointer is kept here between calls.
// Without an accessor or metadata the result is null, which callers treat as "no such dimension".
TSba_Dimension* ActiveDimension(const std::string& name) {
    const TSessionMetadataAccessor metadata = GetSessionMetadataAccessor();
    const TSba_DimensionMetaDataInfo* info = metadata ? metadata() : nullptr;
    return info ? info->FindDimension(name) : nullptr;
}

}  // namespace

TSeriesDescribeForm::TSeriesDescribeForm(TComponent* owner) : TSba_ChartView(owner) {
    Caption = "Measurement Description";
    HelpContext = kDescribeHelpContext;
    BorderStyle = TFormBorderStyle::bsSizeToolWin;
    BorderIcons = biSystemMenu;
    LabelMeasurement = Create<TLabel>(this);
    LabelMeasurement->Caption = "Measurement";
    LabelMeasurement->SetParent(this);
    comboSeries = Create<TComboBox>(this);
    comboSeries->Name = "comboSeries";
    comboSeries->Style = csDropDownList;
    comboSeries->SetParent(this);
    comboSeries->OnChange = [this](TObject* s) { comboSeriesChange(s); };
    FrmMsrNameProps = Create<TFrmMsrNameProps>(this);
    FrmMsrNameProps->Name = "FrmMsrNameProps";
    FrmMsrNameProps->Visible = false;
    dxPopupEditMsrName = Create<TPopupEdit>(this);
    dxPopupEditMsrName->Name = "dxPopupEditMsrName";
    dxPopupEditMsrName->ReadOnly = true;
    dxPopupEditMsrName->SetParent(this);
    // The properties frame gets no parent here and starts hidden, because the popup edit is what
    // displays it when dropped down.
    dxPopupEditMsrName->PopupControl = FrmMsrNameProps;
    dxPopupEditMsrName->OnCloseUp = [this](TObject* s, bool& accept) { PopupCloseUp(s, accept); };
    btnStayOnTop = Create<TSpeedButton>(this);
    btnStayOnTop->Name = "btnStayOnTop";
    btnStayOnTop->Flat = true;
    btnStayOnTop->Hint = "Stay On Top";
    btnStayOnTop->SetParent(this);
    btnStayOnTop->OnClick = [this](TObject* s) { btnStayOnTopClick(s); };
    LabelMonitorType = Create<TLabel>(this);
    LabelMonitorType->Caption = "Monitor Type:";
    LabelMonitorType->SetParent(this);
    edtMonitorType = Create<TEdit>(this);
    edtMonitorType->Name = "edtMonitorType";
    edtMonitorType->ReadOnly = true;
    edtMonitorType->SetParent(this);
    PanelAll = NewPanel("PanelAll", this, alClient);
    PanelURL = NewPanel("PanelURL", PanelAll, alTop);
    PanelURL->Caption = "URL";
    PanelURL->Visible = false;
    MemoURL = NewMemo("MemoURL", PanelURL);
    PanelDescAndSQL = NewPanel("PanelDescAndSQL", PanelAll, alClient);
    PanelDesc = NewPanel("PanelDesc", PanelDescAndSQL, alClient);
    PanelDesc->Caption = "Description";
    memoDescription = NewMemo("memoDescription", PanelDesc);
    // Fills the same client area as PanelDesc, so ShowEntry makes one of the two visible and hides
    // the other.
    PanelSQL = NewPanel("PanelSQL", PanelDescAndSQL, alClient);
    PanelSQL->Caption = "SQL";
    PanelSQL->Visible = false;
    edSQLView = NewMemo("edSQLView", PanelSQL);
    btnClose = Create<TButton>(this);
    btnClose->Name = "btnClose";
    btnClose->Caption = "&Close";
    btnClose->SetParent(this);
    btnClose->OnClick = [this](TObject* s) { btnCloseClick(s); };
    btnHelp = Create<TButton>(this);
    btnHelp->Name = "btnHelp";
    btnHelp->Caption = "&Help";
    btnHelp->SetParent(this);
    btnHelp->OnClick = [this](TObject*) { Application().HelpCommand(1, HelpContext); };
    OnDeactivate = [this](TObject* s) { FormDeactivate(s); };
    OnClose = [this](TObject*, TCloseAction& action) {
        // With FreeOnClose set, closing destroys the form, so its pointer must not be used after
        // that. Otherwise the default close action stands.
        if (FreeOnClose) action = caFree;
    };
}

TSeriesDescribeForm::~TSeriesDescribeForm() = default;

TPanel* TSeriesDescribeForm::NewPanel(const char* name, TWinControl* parent, TAlign align) {
    auto* panel = Create<TPanel>(this);
    panel->Name = name;
    panel->SetParent(parent);
    panel->Align = align;
    return panel;
}

TMemo* TSeriesDescribeForm::NewMemo(const char* name, TWinControl* parent) {
    auto* memo = Create<TMemo>(this);
    memo->Name = name;
    memo->ReadOnly = true;
    memo->SetParent(parent);
    memo->Align = alClient;
    return memo;
}

// The base runs first because it fills in the style tested next. A top-level window gets the owner
// form as its owner window, which makes Windows keep it above that form; an embedded child keeps
// the parent it has.
void TSeriesDescribeForm::CreateParams(TCreateParams& params) {
    TSba_ChartView::CreateParams(params);
    if (params.Style & WS_CHILD) return;
    if (auto* owner = dynamic_cast<TForm*>(Owner())) params.WndParent = owner->Handle();
}

// ---- Rebuild and release

uint8_t TSeriesDescribeForm::Rebuild() {
    SeriesInfos.clear();
    DescriptionDimensions.clear();
    TSba_Chart* chart = GetChart();
    TSba_ChartData* data = chart ? chart->GetChartData() : nullptr;
    if (data) {
        SeriesInfos = data->GetSeriesInfos();
        try {
            // Has to run before FillList, which decides from the loaded Describes how many entries
            // a series gets.
            data->LoadDescriptions(SeriesInfos);
        } catch (const Exception&) {
            // A graph whose data reads no descriptions (combined graphs) keeps the texts it has.
        }
        FillList();
    } else {
        comboSeries->Clear();
        entries_.clear();
        // Entries are emptied first; index -1 then resets the current series and all the texts, so
        // nothing of the former chart stays on display.
        ShowEntry(-1, false);
    }
    bool any = false;
    for (const TSba_SeriesInfo* info : SeriesInfos) any = any || (info && info->HasDescriptions());
    if (any)
        Show();
    else
        Hide();
    return 0;
}

void TSeriesDescribeForm::ReleaseChart() {
    // The texts belong to the series infos and not to this window, so they are cleared while the
    // array still holds the pointers.
    for (TSba_SeriesInfo* info : SeriesInfos)
        if (info) info->ClearDescriptions();
    SeriesInfos.clear();
    DescriptionDimensions.clear();
}

bool TSeriesDescribeForm::NeedsURL() const {
    for (const TSba_SeriesInfo* info : SeriesInfos)
        if (info && info->IndexOfDimension(kSiebelRequestNameText) >= 0) return true;
    return false;
}

// Each item added to the combo is paired with one entry, so an item index is also an entry index.
// For the first series info, a first series with two Describes gives {0,0,0} and {0,0,1}, and a
// second series with none gives {0,1,-1}. Nothing is selected afterwards.
void TSeriesDescribeForm::FillList() {
    comboSeries->Clear();
    entries_.clear();
    ShowEntry(-1, false);
    for (size_t i = 0; i < SeriesInfos.size(); ++i) {
        TSba_SeriesInfo* info = SeriesInfos[i];
        TSba_IdsDimension* ids = nullptr;
        if (info && info->DescriptionIndex >= 0 && info->DescriptionIndex < info->DimensionCount())
            ids = dynamic_cast<TSba_IdsDimension*>(ActiveDimension(info->GetDimensionName(info->DescriptionIndex)));
        // Pushed for a null info or a missing dimension too, before the continue below; ShowEntry
        // indexes this vector by series info, and a skipped slot would shift all later ones.
        DescriptionDimensions.push_back(ids);
        if (!info) continue;
        for (int32_t j = 0; j < info->SeriesCount(); ++j) {
            const TSba_Series* series = info->Series.GetItem(j);
            if (!series) continue;
            const auto si = static_cast<int32_t>(i);
            if (!series->Describes.empty()) {
                for (int32_t k = 0; k < static_cast<int32_t>(series->Describes.size()); ++k) {
                    comboSeries->Items.Add(info->GetSeriesName(*series, k));
                    entries_.push_back({si, j, k});
                }
            } else {
                comboSeries->Items.Add(series->Name);
                entries_.push_back({si, j, -1});
            }
        }
    }
    const bool url = NeedsURL();
    PanelURL->Visible = url;
    // A map that exists is reused, even when it is empty.
    if (url && !URLMap) ReadURLMap();
}

void TSeriesDescribeForm::ReadURLMap() {
    // Created before anything can fail, so a failed read leaves an empty map and is not tried
    // again for the life of this window.
    URLMap = std::make_unique<TMapStrToStr>();
    auto* requests = dynamic_cast<TSba_DiscreteDimension*>(ActiveDimension(kSiebelRequestNameText));
    TSba_MetadataDataModule* module = requests ? requests->MetadataModule() : nullptr;
    if (!module) return;
    TMapIdToVars* rows = nullptr;
    try {
        rows = module->GetListOrVals(kURLMapTable, kURLIdField);
    } catch (const Exception&) {
        return;  // no URL rows: the field stays empty
    }
    if (!rows) return;
    for (TBucketPos pos = rows->FirstPos(); !rows->IsEndPos(pos); pos = rows->NextPos(pos)) {
        const TSharedVars values = rows->ValuesAtPos(pos);
        // The second value of a row is the request name used as key, the third its URL. Shorter
        // rows are skipped.
        if (values && values->size() >= 3) URLMap->SetValue((*values)[1].AsString(), (*values)[2].AsString());
    }
}

// ---- Showing an entry

void TSeriesDescribeForm::ShowSeries(int32_t seriesInfo, int32_t series, int32_t value) {
    int32_t found = -1;
    for (int32_t i = 0; i < EntryCount() && found < 0; ++i) {
        const TEntry& e = entries_[static_cast<size_t>(i)];
        if (e.SeriesInfo == seriesInfo && e.Series == series && e.Value == value) found = i;
    }
    comboSeries->SetItemIndex(found);
    ShowEntry(found, false);
}

void TSeriesDescribeForm::comboSeriesChange(TObject*) { ShowEntry(comboSeries->ItemIndex(), true); }

// Both texts start empty and are filled only where a source exists, so nothing from the previous
// entry shows through. An index outside the entries is the normal way to blank the window.
void TSeriesDescribeForm::ShowEntry(int32_t index, bool byUser) {
    memoDescription->SetText("");
    edSQLView->SetText("");
    std::string description, sql;
    if (index < 0 || index >= EntryCount()) {
        edtMonitorType->Text = std::string();
        edtMonitorType->Enabled = false;
        CurrentSeries = nullptr;
        CurrentSeriesInfo = CurrentSeriesIndex = CurrentValue = -1;
        FrmMsrNameProps->ShowSeriesProperties(nullptr, nullptr, -1, {});
        MemoURL->SetText("");
    } else {
        const TEntry& e = entries_[static_cast<size_t>(index)];
        CurrentSeriesInfo = e.SeriesInfo;
        CurrentSeriesIndex = e.Series;
        CurrentValue = e.Value;
        TSba_SeriesInfo* info = SeriesInfos[static_cast<size_t>(e.SeriesInfo)];
        TSba_Series* series = info->Series.GetItem(e.Series);
        CurrentSeries = series;
        FrmMsrNameProps->ShowSeriesProperties(info, series, e.Value, {});
        edtMonitorType->Text = info->MonitorType;
        edtMonitorType->Enabled = !info->MonitorType.empty();
        // A negative value takes the text of the whole series. The upper check leaves the
        // description empty when the series has fewer Describes than the entry expects.
        if (e.Value < 0)
            description = series->Describe.Text;
        else if (e.Value < static_cast<int32_t>(series->Describes.size()))
            description = series->Describes[static_cast<size_t>(e.Value)].Text;
        const int32_t descriptionId = series->GetPointDescriptionId(e.Value);
        TSba_IdsDimension* ids = DescriptionDimensions[static_cast<size_t>(e.SeriesInfo)];
        if (descriptionId >= 0 && ids) {
            try {
                // A dimension that is not a tree has CheckVals run before its id is looked up. An
                // exception in any of these steps costs just the SQL text; the rest of the entry
                // is still shown.
                if (!ids->IsTree()) ids->CheckVals();
                TSba_IdsDimension::TIdPos pos;
                ids->FindId(descriptionId, pos);
                std::string name;
                if (!ids->GetValueTexts(pos, name, sql)) sql.clear();
            } catch (const Exception&) {
                sql.clear();
            }
        }
        const int32_t d = info->IndexOfDimension(kSiebelRequestNameText);
        // A name part has the same index as its dimension in the series info, so d picks the
        // request name that keys the URL map. A series with too few name parts shows no URL.
        if (d >= 0 && d < static_cast<int32_t>(series->NameParts.size()) && URLMap)
            MemoURL->SetText(URLMap->GetValue(series->NameParts[static_cast<size_t>(d)].AsString()));
        else
            MemoURL->SetText("");
    }
    memoDescription->SetText(description);
    edSQLView->SetText(sql);
    // The description wins when both texts exist. When both are empty the panels stay as they
    // were.
    if (!description.empty()) {
        PanelDesc->Visible = true;
        PanelSQL->Visible = false;
    } else if (!sql.empty()) {
        PanelSQL->Visible = true;
        PanelDesc->Visible = false;
    }
    // Comes last, so the handler already sees the new current series. Calls from ShowSeries do not
    // get here, which lets a handler or the legend set the entry without being called back.
    if (byUser && OnSeriesChange) OnSeriesChange(this);
}

// ---- Window behaviour

void TSeriesDescribeForm::btnStayOnTopClick(TObject*) {
    // The flag changes no window order here; it is read by FormDeactivate and PopupCloseUp, where
    // it stops the automatic closing.
    StayOnTop = !StayOnTop;
    btnStayOnTop->SetDown(StayOnTop);
}

void TSeriesDescribeForm::btnCloseClick(TObject*) { Close(); }

void TSeriesDescribeForm::FormDeactivate(TObject*) {
    // Dropping the popup down can deactivate this form. Closing then would take the popup away
    // from under the user, so the decision is left to PopupCloseUp.
    if (!StayOnTop && !dxPopupEditMsrName->DroppedDown()) Close();
}

void TSeriesDescribeForm::PopupCloseUp(TObject*, bool&) {
    // Makes up for the close that FormDeactivate skipped: if the user went to another window while
    // the popup was open, the form is inactive by now and closes.
    if (!Active() && !StayOnTop) Close();
}

}  // namespace sba
