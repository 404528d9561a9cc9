// Masked edits: fixed positions, literals kept, blanks shown as the blank character; and the form
// and control state the dialogs stand on: creation parameters, close queries, focus changes.
#include "Mask.h"

#include <gtest/gtest.h>

#include "Forms.h"

namespace sba {
namespace {

TEST(MaskEdit, TimeMaskFitsTextsToItsPositions) {
    TMaskEdit edit;
    edit.SetEditMask("!900:90:00;1;_");
    EXPECT_EQ(edit.MaskLength(), 9);
    EXPECT_EQ(static_cast<const std::string&>(edit.Text), "   :  :  ");
    struct Case {
        std::string Typed, Text, Shown;
    } cases[] = {
        {"012:75:99", "012:75:99", "012:75:99"},
        {"1", "1  :  :  ", "1__:__:__"},
        {"ab1:2x:33", "  1:2 :33", "__1:2_:33"},
        {"12345678901", "123:56:89", "123:56:89"},  // cut at the mask's end, literals put back
        {"", "   :  :  ", "___:__:__"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        edit.Text = c.Typed;
        EXPECT_EQ(static_cast<const std::string&>(edit.Text), c.Text);
        EXPECT_EQ(edit.EditText(), c.Shown);
    }
    edit.Text = "  1:2 :33";
    EXPECT_TRUE(edit.IsBlank(0));
    EXPECT_FALSE(edit.IsBlank(2));
    EXPECT_FALSE(edit.IsBlank(3));  // a literal
    EXPECT_TRUE(edit.IsLiteral(3));
    EXPECT_TRUE(edit.IsBlank(5));
    EXPECT_FALSE(edit.IsBlank(9));  // outside the mask
    // Without a mask the text stays as typed.
    edit.SetEditMask("");
    EXPECT_FALSE(edit.HasMask());
    edit.Text = "12.5";
    EXPECT_EQ(static_cast<const std::string&>(edit.Text), "12.5");
}

TEST(FormState, CreationParametersCloseQueryAndFocusChanges) {
    TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    form->Caption = "Float";
    EXPECT_NE(form->Handle(), 0u);
    EXPECT_EQ(form->Params().Caption, "Float");
    EXPECT_EQ(form->Params().Style & (WS_CAPTION | WS_SYSMENU | WS_POPUP), WS_CAPTION | WS_SYSMENU | WS_POPUP);
    form->BorderStyle = TFormBorderStyle::bsNone;
    EXPECT_NE(form->Params().Style & WS_CAPTION, 0u);  // kept until the window is made again
    form->RecreateWnd();
    EXPECT_EQ(form->RecreateCount, 1);
    EXPECT_EQ(form->Params().Style & WS_CAPTION, 0u);

    bool allow = false;
    form->OnCloseQuery = [&allow](TObject*, bool& canClose) { canClose = allow; };
    form->Show();
    form->Close();
    EXPECT_TRUE(form->Visible);
    allow = true;
    form->Close();
    EXPECT_FALSE(form->Visible);

    auto* first = Create<TEdit>(form.get());
    auto* second = Create<TEdit>(form.get());
    first->SetParent(form.get());
    second->SetParent(form.get());
    int exits = 0;
    first->OnExit = [&exits](TObject*) { ++exits; };
    first->SetFocus();
    first->SetFocus();
    EXPECT_EQ(exits, 0);
    second->SetFocus();
    EXPECT_EQ(exits, 1);
}

}  // namespace
}  // namespace sba
