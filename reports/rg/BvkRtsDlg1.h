#pragma once
// TBvkRtsDlg1: the run-time settings viewer control hosted on a form. It makes the control by
// its class id through the class store (EOleSysError when that fails) and calls its export,
// raising the control's failure as EOleSysError. The control's window is the form's: the handle
// passed to the control is the form's window number.
#include <string>

#include "ComPtr.h"
#include "Controls.h"
#include "RtsViewerLib.h"

namespace sba {

class TForm;

class TBvkRtsDlg1 : public TWinControl {
public:
    // Owner is the form that the control is placed on.
    explicit TBvkRtsDlg1(TForm* owner);

    // The window handle handed to the control: a nonzero number that names the form.
    int32_t WindowHandle() const;
    void ExportToXml(const std::string& scriptType, const std::string& datFile, const std::string& cfgFile,
                     const std::string& uspFile, const std::string& scriptName, int32_t flags,
                     const std::string& xmlFile, int32_t wnd);

private:
    TForm* form_;
    TComPtr<IRtsViewer> control_;
};

}  // namespace sba
