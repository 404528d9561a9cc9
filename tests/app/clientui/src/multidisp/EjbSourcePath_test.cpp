// The EJB source search path: the files a class is looked up as, the roots read from the product
// settings ini, the path dialog's list and its saving, opening a source through the shell, and
// the answers of the not-found dialog.
#include "EjbSourcePath.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "FakeMainWindow.h"
#include "IniFiles.h"
#include "PrivateInstallation.h"
#include "SbaOS.h"
#include "SilentMessages.h"

namespace sba {
namespace {

// Records what the shell is asked to open; opening answers Code for every program in Refused.
struct TShellSpy {
    // The hook captures this, so the spy has to stay where it was built until its destructor runs.
    TShellSpy() {
        TShellHooks hooks;
        hooks.Open = [this](const std::string& file, const std::string& parameters, const std::string&) {
            // The call is recorded before the refusal is decided, so refused attempts show up in
            // Calls too.
            Calls.push_back(parameters.empty() ? file : file + " " + parameters);
            // Refused is matched against the program alone, without its parameters: "wordpad"
            // refuses "wordpad /x/X.java". As with ShellExecute, an answer above 32 means success,
            // so 33 opens and 2 fails.
            for (const std::string& r : Refused)
                if (r == file) return 2;
            return 33;
        };
        SetShellHooks(hooks);
    }
    // Empty hooks replace the ones that point into this object, so a later open cannot reach a
    // destroyed spy.
    ~TShellSpy() { SetShellHooks({}); }
    std::vector<std::string> Calls;
    std::vector<std::string> Refused;
};

class EjbSourcePath : public ::testing::Test {
protected:
    std::string Root(const std::string& name) {
        const std::string root = install_.Dir.file(name);
        std::filesystem::create_directories(root);
        return root;
    }
    void WriteSettings(const std::string& text) { install_.Dir.write("windows/RORudozaro80.ini", text); }
    // Returns the full path, which the tests compare directly with what the lookup finds.
    std::string Touch(const std::string& path) { return install_.Dir.write(path, "class X {}\n"); }

    test::TPrivateInstallation install_;
};

// The lookup makes two passes: the package path under every root, then the bare class name under
// every root, with .java before .jad each time. Three roots give 3 * 2 * 2 = 12 candidates. A
// class without a package needs one pass and gives 6. "com." has nothing after its last dot, so it
// is not split and the name stays whole, giving "com..java". A root may end in either separator or
// none.
TEST_F(EjbSourcePath, CandidatesInLookupOrder) {
    const std::vector<std::string> roots = {"/r1", "/r2\\", "/r3/"};
    const struct {
        const char* ClassName;
        std::vector<std::string> Files;
    } cases[] = {
        {"com.acme.Account",
         {"/r1/com/acme/Account.java", "/r1/com/acme/Account.jad", "/r2/com/acme/Account.java",
          "/r2/com/acme/Account.jad", "/r3/com/acme/Account.java", "/r3/com/acme/Account.jad", "/r1/Account.java",
          "/r1/Account.jad", "/r2/Account.java", "/r2/Account.jad", "/r3/Account.java", "/r3/Account.jad"}},
        {"Account",
         {"/r1/Account.java", "/r1/Account.jad", "/r2/Account.java", "/r2/Account.jad", "/r3/Account.java",
          "/r3/Account.jad"}},
        {"com.", {"/r1/com..java", "/r1/com..jad", "/r2/com..java", "/r2/com..jad", "/r3/com..java", "/r3/com..jad"}},
    };
    for (const auto& c : cases) EXPECT_EQ(EjbSourceCandidates(c.ClassName, roots), c.Files) << c.ClassName;
}

TEST_F(EjbSourcePath, RootsOfAnyKeyAreSearched) {
    EXPECT_TRUE(ReadEjbRoots().empty());  // no file
    const std::string a = Root("a"), b = Root("b");
    WriteSettings("[Other]\nPath_0=/nowhere\n");
    EXPECT_TRUE(ReadEjbRoots().empty());  // no section
    // A blank value is skipped and the key names do not matter. The trailing backslash of the
    // first root is kept as written.
    WriteSettings("[EjbPath]\nPath_0=" + a + "\\\nblank=  \nHandWritten=" + b + "\n");
    EXPECT_EQ(ReadEjbRoots(), (std::vector<std::string>{a + "\\", b}));
    EXPECT_EQ(FindEjbSource("com.acme.Account"), "");
    // The files appear from the weakest match to the strongest, and each new one must win. The
    // packaged file in b beats the bare one in b, and then the .jad in a beats the .java in b,
    // because root order counts before the extension.
    const std::string direct = Touch("b/Account.jad");
    EXPECT_EQ(FindEjbSource("com.acme.Account"), direct);
    const std::string packaged = Touch("b/com/acme/Account.java");
    EXPECT_EQ(FindEjbSource("com.acme.Account"), packaged);
    const std::string first = Touch("a/com/acme/Account.jad");
    EXPECT_EQ(FindEjbSource("com.acme.Account"), first);
}

TEST_F(EjbSourcePath, PathDialogListAndSave) {
    const std::string a = Root("a"), b = Root("b"), c = Root("c");
    WriteSettings("[EjbPath]\nmine=" + a + "\n");
    auto dlg = MakeComponent<TEjbPathDlg>(nullptr);
    EXPECT_EQ(dlg->HelpContext, 1169);
    // The list adds the closing separator, although the settings held the path without it.
    EXPECT_EQ(dlg->Paths(), (std::vector<std::string>{a + "/"}));
    // With a single entry there is nowhere to move it, but it is selected and can be removed.
    EXPECT_FALSE(dlg->BtnUp->Enabled);
    EXPECT_FALSE(dlg->BtnDown->Enabled);
    EXPECT_TRUE(dlg->BtnRemove->Enabled);

    std::string folder;
    TSilentMessageSpy spy;
    // folder is captured by reference, so each click on Add gets the value set just before it. Any
    // other dialog is cancelled.
    TScopedModalAnswer answers([&folder](const TDialogRequest& r) {
        if (r.Kind != TDialogKind::FolderDialog) return mrCancel;
        EXPECT_EQ(r.Dialog->Title, "Select root directory for EJB sources");
        static_cast<TFolderDialog*>(r.Dialog)->Directory = folder;
        return mrOk;
    });
    // One folder comes without a separator and one with it; both must end in exactly one.
    for (const std::string& f : {b, c + "/"}) {
        folder = f;
        dlg->BtnAdd->Click();
    }
    folder = a;  // listed already (with its separator added)
    dlg->BtnAdd->Click();
    // Stops here if no message came, since the next line reads the first one.
    ASSERT_EQ(spy.Calls().size(), 1u);
    EXPECT_EQ(spy.Calls()[0].Text, "This path already exists: " + a + "/");
    EXPECT_EQ(dlg->Paths(), (std::vector<std::string>{a + "/", b + "/", c + "/"}));
    // The refused duplicate leaves the selection on c, the last path added, so Down has nowhere to
    // go.
    EXPECT_EQ(dlg->List1->ItemIndex(), 2);
    EXPECT_FALSE(dlg->BtnDown->Enabled);

    // The selection moves with the path: c goes from 2 to 1, and Down brings it back to 2.
    dlg->BtnUp->Click();
    EXPECT_EQ(dlg->Paths(), (std::vector<std::string>{a + "/", c + "/", b + "/"}));
    EXPECT_EQ(dlg->List1->ItemIndex(), 1);
    dlg->BtnDown->Click();
    EXPECT_EQ(dlg->Paths(), (std::vector<std::string>{a + "/", b + "/", c + "/"}));
    // Removes b from the middle; index 1 then means c, which moved up.
    dlg->List1->SetItemIndex(1);
    dlg->BtnRemove->Click();
    EXPECT_EQ(dlg->List1->ItemIndex(), 1);
    ASSERT_TRUE(dlg->SaveEjbPaths());
    TStringList keys;
    TIniFile(EjbSettingsFileName()).ReadSection("EjbPath", keys);
    // Saving replaces the whole section: the old key "mine" is gone and the remaining paths are
    // numbered from 0 without a gap.
    EXPECT_EQ(keys.CommaText(), "Path_0,Path_1");
    EXPECT_EQ(ReadEjbRoots(), (std::vector<std::string>{a + "/", c + "/"}));
}

TEST_F(EjbSourcePath, AFailedSaveAnswersFalse) {
    auto dlg = MakeComponent<TEjbPathDlg>(nullptr);
    dlg->AddPath("/src");
    std::filesystem::create_directories(EjbSettingsFileName());  // a folder where the file goes
    EXPECT_FALSE(dlg->SaveEjbPaths());
}

// The file itself is tried first, then wordpad, then notepad, stopping at the first that opens.
// Only when all three refuse is the answer false.
TEST_F(EjbSourcePath, OpenSourceFileFallsBackToTheEditors) {
    const std::string file = Touch("a/X.java");
    const struct {
        std::vector<std::string> Refused;
        bool Opened;
        std::vector<std::string> Calls;
    } cases[] = {
        {{}, true, {file}},
        {{file}, true, {file, "wordpad " + file}},
        {{file, "wordpad"}, true, {file, "wordpad " + file, "notepad " + file}},
        {{file, "wordpad", "notepad"}, false, {file, "wordpad " + file, "notepad " + file}},
    };
    HideMessages = true;
    for (const auto& c : cases) {
        // A fresh spy for each case, so Calls starts empty.
        TShellSpy shell;
        shell.Refused = c.Refused;
        EXPECT_EQ(OpenSourceFile(file), c.Opened);
        EXPECT_EQ(shell.Calls, c.Calls);
    }
    // The flag outlives this test, so it is set back for the ones that follow.
    HideMessages = false;
    TShellSpy shell;
    // A missing file is turned down before the shell is asked at all.
    EXPECT_FALSE(OpenSourceFile(install_.Dir.file("a/missing.java")));
    EXPECT_TRUE(shell.Calls.empty());
}

// A main window whose EJB path dialog adds a root.
class TPathMainWindow : public test::TFakeMainWindow {
public:
    TPathMainWindow() {
        EjbPathDialog = [this](TComponent*) {
            ++Dialogs;
            // Stands in for what the user does in the dialog; the true answer below then reports
            // it as confirmed.
            if (OnDialog) OnDialog();
            return true;
        };
    }
    int Dialogs = 0;
    std::function<void()> OnDialog;
};

// Answer 1 opens the path dialog and looks again, 6 browses for a file, and 2 gives up. After a
// cancelled browse the question is asked once more, which is why {6, 2} takes two answers and
// opens nothing.
TEST_F(EjbSourcePath, NotFoundDialogAnswers) {
    const std::string root = Root("src");
    const std::string browsed = Touch("elsewhere/Account.java");
    const struct {
        std::vector<TModalResult> Answers;  // of the not-found dialog, in turn
        bool BrowseChooses;
        int PathDialogs;
        std::vector<std::string> Opened;
    } cases[] = {
        {{1}, false, 1, {root + "/com/acme/Account.java"}},  // the path dialog adds the root
        {{6}, true, 0, {browsed}},
        {{6, 2}, false, 0, {}},  // a cancelled browse looks again
        {{2}, false, 0, {}},
    };
    for (const auto& c : cases) {
        // Without this, the root written by the first case would let later cases find the class
        // with no question asked.
        std::filesystem::remove(install_.Dir.file("windows/RORudozaro80.ini"));
        const std::string source = Touch("src/com/acme/Account.java");
        TPathMainWindow main;
        // The source exists from the start but lies under no known root; writing the root here is
        // what lets the second lookup find it.
        main.OnDialog = [&] { WriteSettings("[EjbPath]\nPath_0=" + root + "\n"); };
        TShellSpy shell;
        size_t asked = 0;
        int browses = 0;
        TScopedModalAnswer answers([&](const TDialogRequest& r) -> int32_t {
            if (r.Kind == TDialogKind::OpenDialog) {
                ++browses;
                if (!c.BrowseChooses) return mrCancel;
                static_cast<TOpenDialog*>(r.Dialog)->FileName = browsed;
                return mrOk;
            }
            EXPECT_EQ(r.Form ? r.Form->ClassName() : "", "TNoEjbSrcDlg");
            // Cancel once the list is used up, so an unexpected extra question ends the lookup
            // instead of repeating it.
            return asked < c.Answers.size() ? c.Answers[asked++] : mrCancel;
        });
        TOpenDialog open;
        LookUpEjbSource("com.acme.Account", open, nullptr);
        EXPECT_EQ(asked, c.Answers.size());
        EXPECT_EQ(main.Dialogs, c.PathDialogs);
        EXPECT_EQ(shell.Calls, c.Opened);
        std::filesystem::remove(source);
    }
}

}  // namespace
}  // namespace sba
