/*
 * Shows the editor modally, then marks the chart's layout stale whatever the answer.
 */
#include "ChartEditor.h"

namespace sba {

bool TChartEditor::Execute() {
    if (!Chart) return false;
    const TModalResult answer = ShowModal();
    Chart->InvalidateLayout();
    return answer == mrOk;
}

}  // namespace sba
