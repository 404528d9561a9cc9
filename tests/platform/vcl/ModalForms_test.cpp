/*
 * Runs modal forms and file dialogs without a user by letting a hook play that part. ShowModal
 * shows the form and asks the hook; a result other than mrNone ends the loop, whether the hook
 * returns it or a button clicked by the hook sets it on the form. Otherwise the hook is asked
 * again, up to a fixed limit. The last test covers closing a form that is not modal, where freeing
 * is put off until messages are processed.
 */
#include "Forms.h"

#include <gtest/gtest.h>

#include <vector>

#include "Apartment.h"

using namespace sba;

namespace {

// OK answers the Return key and Cancel the Escape key. Apply has no ModalResult, so clicking it
// leaves the dialog open.
class TOptionsDlg : public TForm {
public:
    TOptionsDlg() {
        OK.ModalResult = mrOk;
        OK.Default = true;
        OK.SetParent(this);
        Apply.SetParent(this);
        Cancel.ModalResult = mrCancel;
        Cancel.Cancel = true;
        Cancel.SetParent(this);
    }
    std::string ClassName() const override { return "TOptionsDlg"; }
    TButton OK, Apply, Cancel;
    TCheckBox Flag;
};

}  // namespace

TEST(ModalFormsTest, WithoutHookTheAnswerIsCancel) {
    TOptionsDlg dlg;
    EXPECT_EQ(dlg.ShowModal(), 2);
    EXPECT_FALSE(dlg.Visible);
}

TEST(ModalFormsTest, ScriptedAnswersComeInOrderAndSeeTheForm) {
    TOptionsDlg dlg;
    std::vector<TModalResult> script{mrOk, mrCancel};
    size_t next = 0;
    std::vector<TForm*> seen;
    TScopedModalAnswer hook([&](const TDialogRequest& r) {
        seen.push_back(r.Form);
        EXPECT_EQ(r.FormClass, "TOptionsDlg");
        EXPECT_TRUE(r.Form->Visible);
        // The hook must be asked once for each ShowModal; one question more would make at() throw
        // instead of going unnoticed.
        return script.at(next++);
    });
    EXPECT_EQ(dlg.ShowModal(), 1);
    // The same form can be shown again, and the mrOk of the first run does not leak into the
    // second.
    EXPECT_EQ(dlg.ShowModal(), 2);
    EXPECT_EQ(seen, (std::vector<TForm*>{&dlg, &dlg}));
}

TEST(ModalFormsTest, HookThatWorksTheForm) {
    TOptionsDlg dlg;
    int asks = 0;
    TScopedModalAnswer hook([&](const TDialogRequest& r) {
        auto& f = *static_cast<TOptionsDlg*>(r.Form);
        ++asks;
        if (asks == 1) {
            f.Flag.Checked = true;
            Screen().Click(f.Apply);  // keeps the form open: asked again
        } else {
            Screen().Click(f.OK);
        }
        // With mrNone the hook leaves the decision to the form: Apply set no result, so a second
        // question follows, and then OK ends the loop with 1.
        return mrNone;
    });
    EXPECT_EQ(dlg.ShowModal(), 1);
    EXPECT_EQ(asks, 2);
    EXPECT_TRUE(dlg.Flag.Checked);
}

TEST(ModalFormsTest, KeysWorkDefaultAndCancelButtonsAndAnEndlessHookEnds) {
    TOptionsDlg dlg;
    {
        TScopedModalAnswer hook([](const TDialogRequest& r) {
            Screen().KeyDown(*r.Form, VK_ESCAPE);
            return mrNone;
        });
        EXPECT_EQ(dlg.ShowModal(), mrCancel);
    }
    {
        TScopedModalAnswer hook([](const TDialogRequest& r) {
            Screen().KeyDown(*r.Form, VK_RETURN);
            return mrNone;
        });
        EXPECT_EQ(dlg.ShowModal(), mrOk);
    }
    int asks = 0;
    TScopedModalAnswer hook([&](const TDialogRequest&) { ++asks; return mrNone; });
    EXPECT_EQ(dlg.ShowModal(), mrCancel);
    // A hook that neither answers nor touches the form would loop without end, so ShowModal gives
    // up after MaxModalAsks questions and returns mrCancel.
    EXPECT_EQ(asks, TForm::MaxModalAsks);
}

TEST(ModalFormsTest, FileDialogsAskTheHook) {
    TSaveDialog save;
    save.DefaultExt = "xls";
    save.Filter = "Excel files|*.xls";
    save.InitialDir = "/tmp";
    save.Title = "Export";
    // Without a hook a file dialog counts as cancelled, just like a modal form.
    EXPECT_FALSE(save.Execute());
    TScopedModalAnswer hook([](const TDialogRequest& r) {
        EXPECT_EQ(r.Kind, TDialogKind::SaveDialog);
        EXPECT_EQ(r.Text, "Export");
        // The hook chooses the file by writing to the dialog itself; mrOk then makes Execute
        // return true.
        static_cast<TSaveDialog*>(r.Dialog)->FileName = "/tmp/out";
        return mrOk;
    });
    EXPECT_TRUE(save.Execute());
    EXPECT_EQ(save.FileNameWithDefaultExt(), "/tmp/out.xls");
    save.FileName = "/tmp/a.b/out.csv";
    EXPECT_EQ(save.FileNameWithDefaultExt(), "/tmp/a.b/out.csv");
    save.FileName = "/tmp/a.b/out";
    // Only a dot in the last path part counts as an extension: the one in the folder a.b does not
    // stop ".xls" from being added, while ".csv" above was kept.
    EXPECT_EQ(save.FileNameWithDefaultExt(), "/tmp/a.b/out.xls");
}

TEST(FormsTest, CloseActionsAndRelease) {
    // Empties the queue first, so the later call handles only what this test has put there.
    ProcessMessages();
    auto* f = Create<TForm>();
    f->OnClose = [](TObject*, TCloseAction& a) { a = caNone; };
    f->Show();
    f->Close();
    EXPECT_TRUE(f->Visible);
    // With caFree the form is released by the next ProcessMessages; after that f is only an
    // address to look up.
    f->OnClose = [](TObject*, TCloseAction& a) { a = caFree; };
    f->Close();
    EXPECT_TRUE(Screen().HasForm(f));  // freed later, not inside its own event
    ProcessMessages();
    EXPECT_FALSE(Screen().HasForm(f));
}
