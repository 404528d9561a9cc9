#pragma once
// The search path of EJB sources and the lookup of a class's source file: the root folders are kept
// in section [EjbPath] of the product settings ini file in the Windows directory; the path dialog
// edits them, and the not-found dialog offers to edit them or to browse. GUI thread only.
#include <string>
#include <vector>

#include "Dialogs.h"
#include "Forms.h"
#include "StdCtrls.h"

namespace sba {

inline constexpr char kEjbSettingsFile[] = "RORudozaro80.ini";
inline constexpr char kEjbPathSection[] = "EjbPath";
inline constexpr int kEjbPathHelpContext = 1169;

// GetWindowsDir(true) + "RORudozaro80.ini".
std::string EjbSettingsFileName();
// Every value of [EjbPath] in file order, whatever its key; blank values skipped. Empty when the
// file or the section is missing.
std::vector<std::string> ReadEjbRoots();
// Root ending in exactly one "/" (a stored trailing "\" or "/" is replaced).
std::string EjbRootFolder(const std::string& root);
// The files tried for ClassName in order: with a package (the part before the last ".") each root
// + the package folders + the short name + ".java", then + ".jad", over every root; then the same
// directly under each root. Without a package only the second pass.
std::vector<std::string> EjbSourceCandidates(const std::string& className, const std::vector<std::string>& roots);
// The first existing candidate over the stored roots; empty when there is none.
std::string FindEjbSource(const std::string& className);
// False for a missing file; else the shell opens it with its program, then "wordpad", then
// "notepad" are tried with the file as their argument; true when one of them opened it.
bool OpenSourceFile(const std::string& fileName);
// The source lookup of a class: a found file is opened ("Can't open file " + name when that
// fails); otherwise the not-found dialog: Search Path (1) runs the path dialog of the main window
// and looks again, Browse (6) asks OpenDialog (a chosen file is opened, a cancel looks again),
// Cancel (2) ends.
void LookUpEjbSource(const std::string& className, TOpenDialog& openDialog, TComponent* owner);

// One folder of the path dialog's list.
class TPathObj {
public:
    explicit TPathObj(std::string path) : Path(std::move(path)) {}
    std::string Path;  // with a trailing separator
};

class TEjbPathDlg : public TForm {
public:
    explicit TEjbPathDlg(TComponent* owner = nullptr);
    ~TEjbPathDlg() override;
    std::string ClassName() const override { return "TEjbPathDlg"; }

    // Loads the list from the ini file.
    void FormCreate(TObject* sender);
    // Frees every entry's object and empties the list.
    void FormDestroy(TObject* sender);
    // Path with a trailing separator appended as the selected entry.
    void AddPath(const std::string& path);
    void UpdateButtons();
    // The folder dialog; a folder already listed (same text) gives "This path already exists: "
    // + folder and is not added.
    void BtnAddClick(TObject* sender);
    void BtnRemoveClick(TObject* sender);
    void BtnUpClick(TObject* sender);
    void BtnDownClick(TObject* sender);
    void BtnHelpClick(TObject* sender);
    void List1MouseUp(TObject* sender);
    // [EjbPath] erased and rewritten as "Path_0", "Path_1", ... in list order. A failure is logged
    // and answers false; the dialog closes normally either way.
    bool SaveEjbPaths();
    // The listed folders in order.
    std::vector<std::string> Paths() const;

    TLabel* Label1 = nullptr;
    TListBox* List1 = nullptr;
    TButton* BtnAdd = nullptr;
    TButton* BtnRemove = nullptr;
    TButton* BtnUp = nullptr;
    TButton* BtnDown = nullptr;
    TButton* BtnOk = nullptr;
    TButton* BtnCancel = nullptr;
    TButton* BtnHelp = nullptr;

protected:
    void DoCreate() override;
    void DoDestroy() override;

private:
    TPathObj* PathAt(int index) const;
};

// Modal results: Search Path 1, Browse 6, Cancel 2.
class TNoEjbSrcDlg : public TForm {
public:
    explicit TNoEjbSrcDlg(TComponent* owner = nullptr);
    std::string ClassName() const override { return "TNoEjbSrcDlg"; }

    TMemo* Memo1 = nullptr;
    TButton* BtnPath = nullptr;
    TButton* BtnBrowse = nullptr;
    TButton* BtnCancel = nullptr;
};

}  // namespace sba
