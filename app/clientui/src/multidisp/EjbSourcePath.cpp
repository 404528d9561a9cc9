/*
 * Finds the Java source of a class under a list of root folders kept in an ini file, and opens it
 * with an external program. LookUpEjbSource drives the lookup: it searches, and when nothing is
 * found it shows a dialog whose modal result decides whether to edit the roots, browse or stop.
 * The roots are read from the ini file again on each search, so a list changed between two rounds
 * counts at once. The path dialog edits its own copy of the list, in which each row carries a heap
 * object that the dialog must free.
 */
#include "EjbSourcePath.h"

#include <algorithm>

#include "ChildControls.h"
#include "FileSystem.h"
#include "FileUtils.h"
#include "IniFiles.h"
#include "MainWindowServices.h"
#include "SbaOS.h"
#include "Screen.h"
#include "SilentMessages.h"
#include "StringList.h"
#include "SysUtils.h"
#include "TraceLogger.h"

namespace sba {

namespace {

// These two values are the modal results that the not-found dialog's buttons return;
// LookUpEjbSource compares against them, so both sides must use the constants.
constexpr int kNoSourceSearchPath = 1;
constexpr int kNoSourceBrowse = 6;
constexpr char kOpenCaption[] = "Can't open file";

bool EndsInSeparator(const std::string& path) {
    return !path.empty() && (path.back() == '\\' || path.back() == '/');
}

}  // namespace

std::string EjbSettingsFileName() { return GetWindowsDir(true) + kEjbSettingsFile; }

std::vector<std::string> ReadEjbRoots() {
    std::vector<std::string> roots;
    const std::string file = EjbSettingsFileName();
    if (!FileExists(file)) return roots;
    const TIniFile ini(file);
    if (!ini.SectionExists(kEjbPathSection)) return roots;
    TStringList pairs;
    ini.ReadSectionValues(kEjbPathSection, pairs);
    for (int i = 0; i < pairs.Count(); ++i) {
        const std::string& line = pairs[i];
        const size_t eq = line.find('=');
        // The value starts after the first "=", so later ones stay part of the path; a line
        // without "=" counts as blank.
        const std::string value = Trim(eq == std::string::npos ? std::string() : line.substr(eq + 1));
        if (!value.empty()) roots.push_back(value);
    }
    return roots;
}

std::string EjbRootFolder(const std::string& root) {
    std::string folder = root;
    // One separator is taken off before "/" is added, so "C:\src\" becomes "C:\src/" and "src"
    // becomes "src/".
    if (EndsInSeparator(folder)) folder.pop_back();
    return folder + "/";
}

std::vector<std::string> EjbSourceCandidates(const std::string& className, const std::vector<std::string>& roots) {
    std::string shortName = className;
    std::string package;
    const size_t dot = className.rfind('.');
    // A name ending in a dot has no short name after it and is used whole, without a package.
    if (dot != std::string::npos && dot + 1 < className.size()) {
        shortName = className.substr(dot + 1);
        package = className.substr(0, dot + 1);
        std::replace(package.begin(), package.end(), '.', '/');
    }
    std::vector<std::string> files;
    // Pass 0 uses the package folders and pass 1 the bare root. For "com.shop.Cart" and root "/a"
    // the order is /a/com/shop/Cart.java, /a/com/shop/Cart.jad, /a/Cart.java, /a/Cart.jad. With
    // several roots, pass 0 covers them all before pass 1 starts, so a packaged match in the last
    // root beats a bare one in the first.
    for (int pass = package.empty() ? 1 : 0; pass < 2; ++pass)
        for (const std::string& root : roots) {
            const std::string folder = EjbRootFolder(root) + (pass == 0 ? package : std::string());
            files.push_back(folder + shortName + ".java");
            files.push_back(folder + shortName + ".jad");
        }
    return files;
}

std::string FindEjbSource(const std::string& className) {
    for (const std::string& file : EjbSourceCandidates(className, ReadEjbRoots()))
        if (FileExists(file)) return file;
    return {};
}

bool OpenSourceFile(const std::string& fileName) {
    if (!FileExists(fileName)) return false;
    if (ShellOpen(fileName, "", "", kOpenCaption)) return true;
    // Reached when no program opened the file by its own type; here the program is what gets
    // launched and the file is its argument.
    for (const char* program : {"wordpad", "notepad"})
        if (ShellOpen(program, fileName, "", kOpenCaption)) return true;
    return false;
}

void LookUpEjbSource(const std::string& className, TOpenDialog& openDialog, TComponent* owner) {
    // Each round ends, or asks a person again; without an answer hook the dialog answers Cancel.
    for (;;) {
        const std::string file = FindEjbSource(className);
        if (!file.empty()) {
            if (!OpenSourceFile(file)) SilentShowMessage(std::string(kOpenCaption) + " " + file);
            return;
        }
        TComponentPtr<TNoEjbSrcDlg> dialog = MakeComponent<TNoEjbSrcDlg>(owner);
        const TModalResult answer = dialog->ShowModal();
        // Freed before the next dialog opens, so the rounds of the loop do not pile up forms under
        // the owner.
        dialog.reset();
        if (answer == kNoSourceSearchPath) {
            // The search runs again whatever the path dialog answered.
            ShowEjbPathDialog(owner);
            continue;
        }
        if (answer != kNoSourceBrowse) return;
        if (openDialog.Execute()) {
            OpenSourceFile(openDialog.FileName);
            return;
        }
    }
}

// ---- The path dialog

TEjbPathDlg::TEjbPathDlg(TComponent* owner) : TForm(owner) {
    Name = "EjbPathDlg";
    Caption = "EJB Options";
    BorderStyle = TFormBorderStyle::bsDialog;
    HelpContext = kEjbPathHelpContext;
    Label1 = CreateChild<TLabel>(this, this, "Label1", 8, 8, 160, 13);
    Label1->Caption = "EJB Source Search Path:";
    List1 = CreateChild<TListBox>(this, this, "List1", 8, 24, 320, 160);
    List1->ShowHint = true;
    List1->OnMouseUp = [this](TObject* s, TMouseButton, TShiftState, int, int) { List1MouseUp(s); };
    List1->OnKeyDown = [this](TObject* s, uint16_t&, TShiftState) { List1MouseUp(s); };
    // Shared maker for the button column. A null handler leaves OnClick unset, as for OK and
    // Cancel, which close the form through their ModalResult; the list is not written until
    // SaveEjbPaths is called.
    const auto button = [this](const char* name, const char* caption, int top, void (TEjbPathDlg::*handler)(TObject*)) {
        TButton* b = CreateChild<TButton>(this, this, name, 336, top, 75, 25);
        b->Caption = caption;
        if (handler) b->OnClick = [this, handler](TObject* s) { (this->*handler)(s); };
        return b;
    };
    BtnAdd = button("BtnAdd", "&Add...", 24, &TEjbPathDlg::BtnAddClick);
    BtnAdd->Default = true;
    BtnRemove = button("BtnRemove", "&Remove", 56, &TEjbPathDlg::BtnRemoveClick);
    BtnUp = button("BtnUp", "&Up    ", 88, &TEjbPathDlg::BtnUpClick);
    BtnUp->HelpContext = 524;
    BtnDown = button("BtnDown", "&Down", 120, &TEjbPathDlg::BtnDownClick);
    BtnDown->HelpContext = 524;
    BtnOk = button("BtnOk", "OK", 200, nullptr);
    BtnOk->ModalResult = mrOk;
    BtnCancel = button("BtnCancel", "Cancel", 232, nullptr);
    BtnCancel->Cancel = true;
    BtnCancel->ModalResult = mrCancel;
    BtnHelp = button("BtnHelp", "&Help", 264, &TEjbPathDlg::BtnHelpClick);
}

// The objects went with FormDestroy in the destroy steps.
TEjbPathDlg::~TEjbPathDlg() = default;

void TEjbPathDlg::DoCreate() {
    FormCreate(this);
    TForm::DoCreate();
}

void TEjbPathDlg::DoDestroy() {
    TForm::DoDestroy();
    // Frees the row objects while List1 still exists; doing it in the destructor would be too late
    // to rely on the child controls.
    FormDestroy(this);
}

void TEjbPathDlg::FormCreate(TObject*) {
    HelpContext = kEjbPathHelpContext;
    for (const std::string& root : ReadEjbRoots()) AddPath(root);
    UpdateButtons();
}

void TEjbPathDlg::FormDestroy(TObject*) {
    if (!List1) return;
    // The list holds bare pointers, so each object is deleted before Clear drops the last
    // reference to it.
    for (int i = 0; i < List1->Items.Count(); ++i) delete PathAt(i);
    List1->Clear();
}

// The cast relies on AddPath being the one place that adds rows, and on moves carrying the pointer
// along.
TPathObj* TEjbPathDlg::PathAt(int index) const { return static_cast<TPathObj*>(List1->Items.Objects(index)); }

// Makes one row from two copies of the folder, the visible text and the TPathObj that Paths reads
// later. The row takes the new object, which BtnRemoveClick or FormDestroy deletes.
void TEjbPathDlg::AddPath(const std::string& path) {
    const std::string folder = EndsInSeparator(path) ? path : path + "/";
    const int index = List1->Items.AddObject(folder, new TPathObj(folder));
    List1->SetItemIndex(index);
    List1->HorizontalExtent = 1000;
    UpdateButtons();
}

void TEjbPathDlg::UpdateButtons() {
    const int index = List1->ItemIndex();
    BtnAdd->Enabled = true;
    BtnRemove->Enabled = index >= 0;
    BtnUp->Enabled = index >= 1;
    // With three rows, Down works for rows 0 and 1 and Up for rows 1 and 2; with no selection the
    // index is -1 and Add alone stays enabled.
    BtnDown->Enabled = index >= 0 && index < List1->Items.Count() - 1;
}

void TEjbPathDlg::BtnAddClick(TObject*) {
    auto folderDialog = MakeComponent<TFolderDialog>(this);
    folderDialog->Title = "Select root directory for EJB sources";
    if (!folderDialog->Execute()) return;
    // Brought to the stored form before comparing, otherwise "/a" would not match the listed
    // "/a/". The comparison is of exact text, so a difference in case or slash counts as another
    // folder.
    const std::string folder = EndsInSeparator(folderDialog->Directory) ? folderDialog->Directory
                                                                         : folderDialog->Directory + "/";
    for (int i = 0; i < List1->Items.Count(); ++i)
        if (List1->Items[i] == folder) {
            SilentShowMessage("This path already exists: " + folder);
            return;
        }
    AddPath(folder);
}

void TEjbPathDlg::BtnRemoveClick(TObject*) {
    const int index = List1->ItemIndex();
    if (index < 0) return;
    delete PathAt(index);
    List1->Items.Delete(index);
    // Selects the row that moved up into the gap, or the new last one: removing row 2 of 3 selects
    // row 1, and removing the sole row gives -1.
    List1->SetItemIndex(std::min(index, List1->Items.Count() - 1));
    UpdateButtons();
}

void TEjbPathDlg::BtnUpClick(TObject*) {
    const int index = List1->ItemIndex();
    if (index < 1) return;
    // Text and object are saved before Delete takes the row away. The object itself is not freed,
    // as it goes back onto the inserted row.
    const std::string text = List1->Items[index];
    void* object = List1->Items.Objects(index);
    List1->Items.Delete(index);
    List1->Items.Insert(index - 1, text);
    List1->Items.SetObject(index - 1, object);
    List1->SetItemIndex(index - 1);
    UpdateButtons();
}

void TEjbPathDlg::BtnDownClick(TObject*) {
    const int index = List1->ItemIndex();
    if (index < 0 || index >= List1->Items.Count() - 1) return;
    const std::string text = List1->Items[index];
    void* object = List1->Items.Objects(index);
    List1->Items.Delete(index);
    // Delete has already shortened the list, so index + 1 may equal the count: moving row 1 of 3
    // leaves two rows and inserts at 2, the end.
    List1->Items.Insert(index + 1, text);
    List1->Items.SetObject(index + 1, object);
    List1->SetItemIndex(index + 1);
    UpdateButtons();
}

void TEjbPathDlg::BtnHelpClick(TObject*) { Application().HelpCommand(1, kEjbPathHelpContext); }

void TEjbPathDlg::List1MouseUp(TObject*) { UpdateButtons(); }

std::vector<std::string> TEjbPathDlg::Paths() const {
    std::vector<std::string> paths;
    for (int i = 0; i < List1->Items.Count(); ++i) paths.push_back(PathAt(i)->Path);
    return paths;
}

bool TEjbPathDlg::SaveEjbPaths() {
    try {
        TIniFile ini(EjbSettingsFileName());
        // Erased first, because a shorter list would otherwise leave old higher-numbered entries
        // that ReadEjbRoots would still pick up.
        ini.EraseSection(kEjbPathSection);
        const std::vector<std::string> paths = Paths();
        for (size_t i = 0; i < paths.size(); ++i)
            ini.WriteString(kEjbPathSection, "Path_" + std::to_string(i), paths[i]);
        return true;
    } catch (const std::exception& e) {
        LogTraceError("EJB source search path not saved: " + std::string(e.what()));
        return false;
    }
}

// ---- The not-found dialog

TNoEjbSrcDlg::TNoEjbSrcDlg(TComponent* owner) : TForm(owner) {
    Name = "NoEjbSrcDlg";
    Caption = "Source File Not Found";
    BorderStyle = TFormBorderStyle::bsDialog;
    Memo1 = CreateChild<TMemo>(this, this, "Memo1", 56, 8, 320, 72);
    Memo1->ReadOnly = true;
    Memo1->SetText(
        "The EJB Source file was not found in the search path!\n\n"
        "Click Search Path to change the default search path of EJB sources, \n"
        "Browse to search for the source file, or Cancel to quit.");
    // Each button closes the form by its modal result alone, and LookUpEjbSource acts on the
    // answer.
    const auto button = [this](const char* name, const char* caption, int left, TModalResult result) {
        TButton* b = CreateChild<TButton>(this, this, name, left, 92, 90, 25);
        b->Caption = caption;
        b->ModalResult = result;
        return b;
    };
    BtnPath = button("BtnPath", "&Search Path...", 56, kNoSourceSearchPath);
    BtnPath->Default = true;
    BtnBrowse = button("BtnBrowse", "&Browse...", 152, kNoSourceBrowse);
    BtnCancel = button("BtnCancel", "&Cancel", 248, mrCancel);
    BtnCancel->Cancel = true;
}

}  // namespace sba
