/*
 * Creates the viewer control while the host is constructed and forwards exports to it with the
 * strings converted to wide ones. A failed creation throws from the constructor, so ExportToXml
 * can use the control without checking it.
 */
#include "BvkRtsDlg1.h"

#include "Forms.h"
#include "InprocServer.h"
#include "SafeCall.h"
#include "WideString.h"

namespace sba {

TBvkRtsDlg1::TBvkRtsDlg1(TForm* owner) : TWinControl(owner), form_(owner) {
    SetParent(owner);
    const HRESULT hr = CreateComObject(CLASS_RtsViewer, IRtsViewer::InterfaceID, control_.PutOutVoid());
    // A success code without an interface also counts as failure and is reported as E_NOINTERFACE.
    if (FAILED(hr) || !control_) throw EOleSysError("The run-time settings viewer cannot be created", FAILED(hr) ? hr : E_NOINTERFACE);
}

int32_t TBvkRtsDlg1::WindowHandle() const {
    // Form window numbers are small counts; the low 31 bits keep them positive and nonzero.
    const uintptr_t handle = form_ ? form_->Handle() : 0;
    // 0x80000005 gives 5; 0x80000000 keeps no bits and gives 1, as a missing form does.
    const int32_t low = static_cast<int32_t>(handle & 0x7FFFFFFF);
    return low != 0 ? low : 1;
}

void TBvkRtsDlg1::ExportToXml(const std::string& scriptType, const std::string& datFile, const std::string& cfgFile,
                              const std::string& uspFile, const std::string& scriptName, int32_t flags,
                              const std::string& xmlFile, int32_t wnd) {
    OleCheck(control_->ExportToXml(WideString(scriptType).Get(), WideString(datFile).Get(), WideString(cfgFile).Get(),
                                   WideString(uspFile).Get(), WideString(scriptName).Get(), flags,
                                   WideString(xmlFile).Get(), wnd));
}

}  // namespace sba
