#pragma once
// Disabling the application's windows around a long operation, and tidying sub-menus.
#include <vector>

namespace sba {

class TForm;
class TMenuItem;

// The windows that DisableAppWindows disabled and the window that was active.
struct TAppWindowsState {
    std::vector<TForm*> Disabled;
    TForm* Active = nullptr;
};

// Records the active window and disables every visible, enabled window.
void DisableAppWindows(TAppWindowsState& state);
// Re-enables the recorded windows that still exist and reactivates the recorded one.
void EnableAppWindows(TAppWindowsState& state);

// Items From..To of menu (clipped to its items): each is made visible exactly when at least one
// of its sub-items is visible and no separator.
void HideEmptySubMenus(TMenuItem& menu, int from, int to);

}  // namespace sba
