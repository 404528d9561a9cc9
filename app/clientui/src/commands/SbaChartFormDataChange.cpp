// The bracket the breakdown tool puts around an in-place change of the window's chart.
#include "MainWindowServices.h"
#include "SbaChartForm.h"
#include "SbaSettings.h"

namespace sba {

void TSba_ChartForm::BeforeDataChange() {
    if (!HideMessages) NotifyMainForm(2);
    ++DataGeneration;
}

void TSba_ChartForm::AfterDataChange(int32_t kind) {
    if (!HideMessages) {
        RefreshAllViews();
        SetSessionModified(true);
    }
    RecordAction(kind);
}

}  // namespace sba
