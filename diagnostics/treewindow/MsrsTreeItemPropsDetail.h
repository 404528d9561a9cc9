#pragma once
// What the two detail frames of the item properties share: a panel per kind of item (method or
// sub-area, transaction, request), the one that fits the selected item's data kind shown and
// filled, the others hidden and emptied; labels that follow the tree's view.
#include <string>
#include <vector>

#include "ComPtr.h"
#include "ExtCtrls.h"
#include "MsrInfo.h"
#include "StdCtrls.h"

namespace sba {

class TFrameMsrsTreeItemPropsDetail : public TFrame {
public:
    // Stores Cfg and its tree (nil with nil), forgets the item, relabels.
    void SetMsrInfosCfg(const TComPtr<IMsrInfosCfg>& cfg);
    void SetTransactionView(bool value);
    // Fills the panel of the item's kind; nil, no data, another family or kind 0 hide all three.
    void SetItem(IMsrInfo* item);
    // Text, a blank and Unit; "" for an empty Text.
    static std::string WithUnit(const std::string& text, const std::string& unit = "seconds");

    TPanel* PanelMethodProps = nullptr;
    TLabel* lblPctTrans = nullptr;
    TEdit* edtPctTrans = nullptr;
    TLabel* lblPctCaller = nullptr;
    TEdit* edtPctCaller = nullptr;
    TLabel* lblMethodVal = nullptr;
    TEdit* edtAvg = nullptr;
    TLabel* lblMethodSum = nullptr;
    TEdit* edtSum = nullptr;
    TLabel* lblMethodCount = nullptr;
    TEdit* edtCount = nullptr;
    TBevel* Bevel1 = nullptr;

    TPanel* PanelTransProps = nullptr;
    TLabel* Label9 = nullptr;
    TEdit* edtTrxName = nullptr;
    TLabel* lblTrxVal = nullptr;
    TEdit* edtTrxVal = nullptr;
    TLabel* lblTrxSum = nullptr;
    TEdit* edtTrxSum = nullptr;
    TLabel* lblTrxCount = nullptr;
    TEdit* edtTrxCount = nullptr;
    TBevel* Bevel2 = nullptr;

    TComPtr<IMsrInfosCfg> Cfg;
    TComPtr<IMsrInfos> Infos;
    bool TransactionView = false;

    // The designed size of the frame.
    static constexpr int DesignedWidth = 440;
    static constexpr int DesignedHeight = 232;

protected:
    explicit TFrameMsrsTreeItemPropsDetail(TComponent* owner);
    // Builds the method panel (its names first), the transaction panel and the request panel.
    void BuildPanels();
    TPanel* NewPanel(const char* name, bool visible);
    TLabel* NewLabel(TPanel* panel, const char* name, const std::string& caption);
    // An edit on the row of its label.
    template <class TEditKind = TEdit>
    TEditKind* NewEdit(TPanel* panel, const char* name, const TLabel* beside);
    TBevel* NewBevel(TPanel* panel, const char* name);
    void Relabel();

    virtual bool IsSarm() const = 0;
    // The rows of names at the head of the method panel.
    virtual void BuildMethodNames(TPanel* panel) = 0;
    virtual void BuildRequestPanel() = 0;
    virtual TPanel* RequestPanel() const = 0;
    virtual TLabel* RequestSumLabel() const = 0;
    virtual TCustomEdit* RequestSumEdit() const = 0;
    virtual void RelabelRequest(bool callStack) = 0;
    virtual void FillRequest(IMsrInfo& item) = 0;
    virtual void FillMethodNames(IMsrData& data) = 0;

private:
    void ShowOnly(TPanel* panel);
    std::vector<TCustomEdit*> EditsOf(TPanel* panel) const;
};

template <class TEditKind>
TEditKind* TFrameMsrsTreeItemPropsDetail::NewEdit(TPanel* panel, const char* name, const TLabel* beside) {
    auto* edit = Create<TEditKind>(this);
    edit->Name = name;
    edit->ReadOnly = true;
    edit->SetParent(panel);
    edit->SetBounds(220, beside->Top, 200, 21);
    return edit;
}

}  // namespace sba
