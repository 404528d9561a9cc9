/*
 * Checks two helpers for the application's windows and menus. DisableAppWindows notes in a state
 * object what it disabled and which form was active, and EnableAppWindows must get that same
 * object to undo just those changes. HideEmptySubMenus sets the visibility of a range of menu
 * items by whether they have a shown sub-item other than a separator.
 */
#include "AppWindows.h"

#include <gtest/gtest.h>

#include <memory>

#include "Forms.h"
#include "Menus.h"

using namespace sba;

TEST(AppWindowsTest, DisableAndEnableRestoreTheWindows) {
    TForm main, other, hidden, alreadyOff;
    main.Show();
    alreadyOff.Show();
    alreadyOff.Enabled = false;
    other.Show();
    // main has to be the active form when the state is taken, since that is the form activated
    // again at the end.
    main.SetFocus();
    TAppWindowsState state;
    DisableAppWindows(state);
    EXPECT_FALSE(main.Enabled);
    EXPECT_FALSE(other.Enabled);
    EXPECT_TRUE(hidden.Enabled);  // not a visible window
    other.SetFocus();
    EnableAppWindows(state);
    EXPECT_TRUE(main.Enabled);
    EXPECT_TRUE(other.Enabled);
    EXPECT_FALSE(alreadyOff.Enabled);  // was not disabled by us
    EXPECT_EQ(Screen().ActiveForm(), &main);
}

TEST(AppWindowsTest, WindowsFreedMeanwhileAreSkipped) {
    TForm main;
    main.Show();
    auto gone = std::make_unique<TForm>();
    gone->Show();
    TAppWindowsState state;
    DisableAppWindows(state);
    EXPECT_EQ(state.Active, gone.get());
    // The state still holds this form's address, so enabling has to find out that the form is gone
    // before using it.
    gone.reset();
    EnableAppWindows(state);  // must not touch the freed window
    EXPECT_TRUE(main.Enabled);
    EXPECT_EQ(Screen().ActiveForm(), nullptr);
}

TEST(AppWindowsTest, HideEmptySubMenus) {
    TMenuItem menu;
    TMenuItem& onlySeparators = menu.Add("A");
    onlySeparators.Add("-");
    TMenuItem& onlyHidden = menu.Add("B");
    onlyHidden.Add("x", false);
    onlyHidden.Add("-");
    // Starts hidden and ends shown because of "y": visibility is set both ways, not only taken
    // away.
    TMenuItem& oneShown = menu.Add("C", false);
    oneShown.Add("-");
    oneShown.Add("y");
    menu.Add("D");  // no sub-items
    TMenuItem& outside = menu.Add("E");
    // Both ends are included: "D" at index 3 is hidden, "E" at index 4 is left alone.
    HideEmptySubMenus(menu, 0, 3);
    EXPECT_FALSE(onlySeparators.Visible);
    EXPECT_FALSE(onlyHidden.Visible);
    EXPECT_TRUE(oneShown.Visible);
    EXPECT_FALSE(menu.Items(3).Visible);
    EXPECT_TRUE(outside.Visible);  // beyond To
    EXPECT_NO_THROW(HideEmptySubMenus(menu, -5, 99));  // clipped
    EXPECT_FALSE(outside.Visible);
}
