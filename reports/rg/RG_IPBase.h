#pragma once
// The two bases of the instruction processors. TRG_IPBase finds the instruction's node and the
// `section` that holds it, writes the processor's instruction for a report designer, and turns an
// exception of the processor's body into E_UNEXPECTED with its message in the error info.
// TRG_IPChartBase adds the graph window an instruction names: an open report's window by its
// report-object number, or one built from the template over the session's first result (owned,
// freed after the call). One object serves every instruction of its name, one call at a time, on
// the session object's thread.
//
// The instruction's data is a list of quoted items name=value joined by single commas; a quote
// inside an item is doubled: "InstId=ChartImage","Template=Load","PData=0".
#include <string>

#include "AutoObject.h"
#include "Classes.h"
#include "RG_TemplateNode.h"
#include "ReportGeneratorLib.h"
#include "SbaChartView.h"

namespace sba {

// The data of an instruction: each item quoted, quotes inside doubled, joined by ",".
std::string RG_InstructionData(const std::vector<std::string>& items);

class TRG_IPBase : public TAutoObject, public IRG_InstructionProcessor {
public:
    HRESULT Execute(IUnknown* node) final;
    HRESULT CreateInstruction(IUnknown* node, IUnknown* context) final;

    // The name the processor is registered under.
    virtual const char* RegisteredName() const = 0;

protected:
    void* GetInterface(const IID& iid) override;

    // Appends the instruction `"InstId=<name>"` to Node; Context is not used.
    virtual HRESULT WriteInstruction(IUnknown* node, IUnknown* context);
    // FNode, FXMLNode and FSection from Node, whose parent must be a section (E_UNEXPECTED
    // otherwise, the fields kept).
    virtual HRESULT Init(IUnknown* node);
    // Runs after the body, whatever happened in it.
    virtual void Done() {}
    // The processor's own routine, after a successful Init.
    virtual HRESULT Run() = 0;

    TComPtr<IUnknown> FNode;
    TRG_Node FXMLNode;
    TComPtr<IRG_Section> FSection;
    // The section's element, where the processor writes.
    TRG_Node FSectionNode;
    std::string FName;
};

class TRG_IPChartBase : public TRG_IPBase {
protected:
    // `"InstId=<name>","Template=<template>","PData=<number>"` from the context's IRG_ChartContext.
    HRESULT WriteInstruction(IUnknown* node, IUnknown* context) override;
    // The base Init, then ResolveChart.
    HRESULT Init(IUnknown* node) override;
    // Frees the window when the processor built it.
    void Done() override;
    // FChart from the instruction's Template and PData; E_UNEXPECTED when PData is missing, not a
    // decimal number or -1, when the template is no plain file name, when no window has that
    // number, or when none can be built for the template.
    HRESULT ResolveChart();

    bool FOwnsChart = false;
    TSba_ChartView* FChart = nullptr;

private:
    TComponentPtr<TSba_ChartView> built_;
};

// A processor class with the interface of its own (no operations beyond reference counting).
template <class Processor, class ClassInterface>
using TRG_IPClass = TComImplements<Processor, ClassInterface>;

#define SBA_RG_CLASS_INTERFACE(Name, iidText)                                 \
    struct Name : ::sba::IUnknown {                                           \
        static constexpr ::sba::IID InterfaceID = ::sba::MakeGUID(iidText);   \
        using InterfaceBase = ::sba::IUnknown;                                \
                                                                              \
    protected:                                                                \
        ~Name() = default;                                                    \
    };

}  // namespace sba
