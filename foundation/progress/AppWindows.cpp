/*
 * Disabling and enabling form a pair joined by the caller's state record: only windows switched
 * off by the first call are switched on by the second, so those disabled beforehand stay so.
 */
#include "AppWindows.h"

#include <algorithm>

#include "Forms.h"
#include "Menus.h"

namespace sba {

void DisableAppWindows(TAppWindowsState& state) {
    // A second call on the same record before EnableAppWindows would forget the windows already
    // disabled.
    state.Disabled.clear();
    state.Active = Screen().ActiveForm();
    for (TForm* f : Screen().Forms()) {
        if (f->Visible && f->Enabled) {
            f->Enabled = false;
            state.Disabled.push_back(f);
        }
    }
}

void EnableAppWindows(TAppWindowsState& state) {
    // A form may have been destroyed meanwhile, so its pointer is looked up before it is used.
    for (TForm* f : state.Disabled)
        if (Screen().HasForm(f)) f->Enabled = true;
    if (state.Active && Screen().HasForm(state.Active)) state.Active->SetFocus();
    state.Disabled.clear();
    state.Active = nullptr;
}

void HideEmptySubMenus(TMenuItem& menu, int from, int to) {
    from = std::max(from, 0);
    to = std::min(to, menu.Count() - 1);
    for (int i = from; i <= to; ++i) {
        TMenuItem& item = menu.Items(i);
        // Stays false for an item without sub-items, which is therefore hidden too.
        bool any = false;
        for (int j = 0; j < item.Count() && !any; ++j)
            any = !item.Items(j).IsLine() && item.Items(j).Visible;
        item.Visible = any;
    }
}

}  // namespace sba
