/*
 * Runs one instruction of a report template, and writes such instructions into a node. Execute
 * goes through Init, Run and Done in that order inside Guard; a derived processor supplies Run,
 * which works on the node and section fields Init has filled. The chart base finds its window
 * between Init and Run. What its WriteInstruction puts into the data, ResolveChart reads back, so
 * item names and quoting must agree on both sides.
 */
#include "RG_IPBase.h"

#include <limits>

#include "HandleRegistry.h"
#include "PathNames.h"
#include "ReportProcessorRefs.h"
#include "SafeCall.h"
#include "SbaChartView.h"
#include "SbaChartViewFactory.h"
#include "SbaResultMgr.h"
#include "StringList.h"
#include "WideString.h"

namespace sba {

namespace {

constexpr char kTarget[] = "sb";

// Decimal digits with an optional minus sign that fit 32 bits; -1 for anything else.
int32_t DecimalOrMinusOne(const std::string& text) {
    // A lone "-" is not taken as a sign, so it fails the digit test and gives -1.
    size_t at = text.size() > 1 && text[0] == '-' ? 1 : 0;
    if (at == text.size()) return -1;
    int64_t value = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9') return -1;
        value = value * 10 + (text[at] - '0');
        // One above the maximum is let through for now, so that "-2147483648" can still be
        // negated. Stopping here also keeps long input from overflowing the 64 bits.
        if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return -1;
    }
    if (text[0] == '-') value = -value;
    // Turns away "2147483648" without a minus sign, which the looser test in the loop let pass.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return -1;
    return static_cast<int32_t>(value);
}

}  // namespace

// An item A"B comes out as "A""B", so a quote in a template name cannot end its item early.
std::string RG_InstructionData(const std::vector<std::string>& items) {
    std::string data;
    for (const std::string& item : items) {
        if (!data.empty()) data += ',';
        data += '"';
        for (char c : item) {
            if (c == '"') data += '"';
            data += c;
        }
        data += '"';
    }
    return data;
}

void* TRG_IPBase::GetInterface(const IID& iid) {
    if (iid == IRG_InstructionProcessor::InterfaceID) return static_cast<IRG_InstructionProcessor*>(this);
    return TAutoObject::GetInterface(iid);
}

HRESULT TRG_IPBase::Execute(IUnknown* node) {
    return Guard(IRG_InstructionProcessor::InterfaceID, [&]() -> HRESULT {
        try {
            const HRESULT hr = Init(node);
            // S_FALSE ends the call here too. Done is not armed yet, so an Init that fails must
            // release what it took by itself.
            if (hr != S_OK) return hr;
            struct TDone {
                TRG_IPBase& processor;
                ~TDone() {
                    // An exception leaving a destructor would end the program, so a failing Done
                    // is swallowed and the result of Run stands.
                    try {
                        processor.Done();
                    } catch (...) {
                    }
                }
            } done{*this};
            return Run();
        } catch (const std::exception& e) {
            throw EOleSysError(e.what(), E_UNEXPECTED);
        }
    });
}

HRESULT TRG_IPBase::CreateInstruction(IUnknown* node, IUnknown* context) {
    return Guard(IRG_InstructionProcessor::InterfaceID, [&]() -> HRESULT {
        try {
            // WriteInstruction reads FName, so it must be set first; Execute does not set it.
            FName = RegisteredName();
            return WriteInstruction(node, context);
        } catch (const std::exception& e) {
            throw EOleSysError(e.what(), E_UNEXPECTED);
        }
    });
}

HRESULT TRG_IPBase::WriteInstruction(IUnknown* node, IUnknown*) {
    const TRG_Node xml = TRG_Node::Of(node);
    if (!xml) return E_UNEXPECTED;
    xml.AppendInstruction(kTarget, RG_InstructionData({"InstId=" + FName}));
    return S_OK;
}

HRESULT TRG_IPBase::Init(IUnknown* node) {
    const TRG_Node xml = TRG_Node::Of(node);
    if (!xml) return E_UNEXPECTED;
    const TRG_Node parent = xml.Parent();
    if (!parent) return E_UNEXPECTED;
    TComPtr<IRG_Section> section;
    if (FAILED(parent.Get()->QueryInterface(IRG_Section::InterfaceID, section.PutOutVoid())) || !section)
        return E_UNEXPECTED;
    TComPtr<IRG_XMLNode> element;
    if (FAILED(section->GetElement(element.PutOut())) || !element) return E_UNEXPECTED;
    // The fields are assigned together, after the last check, so they never mix two nodes.
    FNode = TComPtr<IUnknown>(node);
    FXMLNode = xml;
    FSection = section;
    FSectionNode = TRG_Node(std::move(element));
    return S_OK;
}

HRESULT TRG_IPChartBase::WriteInstruction(IUnknown* node, IUnknown* context) {
    TComPtr<IRG_ChartContext> chart;
    if (!context || FAILED(context->QueryInterface(IRG_ChartContext::InterfaceID, chart.PutOutVoid())) || !chart)
        return E_UNEXPECTED;
    const TRG_Node xml = TRG_Node::Of(node);
    if (!xml) return E_UNEXPECTED;
    int32_t pdata = 0;
    WideString tmpl;
    // Both values are read before the append, so a failing context leaves the node unchanged.
    OleCheck(chart->GetPData(&pdata));
    OleCheck(chart->GetTemplate(tmpl.PutOut()));
    xml.AppendInstruction(kTarget, RG_InstructionData({"InstId=" + FName, "Template=" + tmpl.ToUtf8(),
                                                       "PData=" + std::to_string(pdata)}));
    return S_OK;
}

HRESULT TRG_IPChartBase::Init(IUnknown* node) {
    const HRESULT hr = TRG_IPBase::Init(node);
    // The base goes first because ResolveChart reads the data of FXMLNode.
    return hr == S_OK ? ResolveChart() : hr;
}

void TRG_IPChartBase::Done() {
    // A window found by its number belongs to someone else and is only forgotten; FChart is a
    // plain pointer, so it must not outlive built_.
    if (FOwnsChart) built_.reset();
    FOwnsChart = false;
    FChart = nullptr;
}

HRESULT TRG_IPChartBase::ResolveChart() {
    FOwnsChart = false;
    FChart = nullptr;
    built_.reset();
    TStringList items;
    items.SetCommaText(FXMLNode.Value());
    const std::string tmpl = items.Values("Template");
    const int32_t pdata = DecimalOrMinusOne(items.Values("PData"));
    if (pdata == -1) return E_UNEXPECTED;
    // The template names files: the definition read and the image written.
    if (!tmpl.empty() && !IsPlainFileName(tmpl)) return E_UNEXPECTED;
    // "PData=0" builds a window from the template, while "PData=12" looks up the open window with
    // handle 12.
    if (pdata != 0) {
        FChart = FindHandleAs<TSba_ChartView>(pdata, THandleKind::GraphWindow);
    } else {
        if (!ChartViewFactoryRef || !ResultManagerRef) return E_UNEXPECTED;
        try {
            built_ = ChartViewFactoryRef->CreateViewFromTemplateName(tmpl, {ResultManagerRef->GetFirstResult()});
        } catch (...) {
            built_.reset();
            return E_UNEXPECTED;
        }
        FOwnsChart = true;
        FChart = built_.get();
    }
    // Reached for an unknown number or a factory that returned nothing. Done is called by hand, as
    // Execute does not run it after a failed Init.
    if (!FChart) {
        Done();
        return E_UNEXPECTED;
    }
    return S_OK;
}

}  // namespace sba
