/*
 * Collects graph items and writes them as a frameset page with a folder of pages, pictures and
 * copied support files beside it. AddGraph gives an item the shared settings and stores its
 * template name at the same index, which ties the names to the page numbers. WriteHtmlReport then
 * makes the folder ready and writes the summary, the frameset, the support files and the graph
 * pages. The contents page is saved after the graphs because its rows are gathered while they are
 * written. The names written on the way form a set, and that set decides which files of an earlier
 * report may go at the end.
 */
#include "SbaReportGen.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <set>

#include "FileSystem.h"
#include "FileUtils.h"
#include "HtmlReportLines.h"
#include "HtmlText.h"
#include "OutputFile.h"
#include "ProgressForm.h"
#include "SbaChartView.h"
#include "SbaSettings.h"
#include "SbaSummaryData.h"
#include "SbaTexts.h"
#include "Screen.h"
#include "SysUtils.h"

namespace sba {

// The size 15 also stands in the header's declaration, so a new file changes both. A size raised
// without a name would leave a null entry, which the loops over this array would read as a string.
// The names serve three uses: the check of the installation, the copying, and the recognition of
// report files in IsReportFile.
const char* const kHtmlReportSupportFiles[15] = {
    "Properties.css", "adv_properties.css", "PageHeaderBullet_trans.gif", "top_grad.gif", "dot_trans.gif",
    "ic_info.gif",    "ic_help_light.png",  "logo_bg.jpg",                "top.html",     "lab_analysis.png",
    "qx_logo_bot.jpg", "qx_logo_top.jpg",   "qx_logo.jpg",                "sb_logo.jpg",  "tbic_toexcel.png"};

namespace {

constexpr uint16_t kCreatingReportText = 65319;
constexpr uint16_t kAnalysisSummaryReportText = 65445;
constexpr uint16_t kMainFrameText = 65456;
constexpr uint16_t kWelcomeText = 65459;
constexpr uint16_t kHtmlReportText = 65486;
constexpr uint16_t kTableOfContentsText = 65487;
constexpr uint16_t kSummaryText = 65488;
constexpr uint16_t kWelcomeToText = 65489;
constexpr uint16_t kReportText = 65490;
constexpr uint16_t kClickOnReportsText = 65491;
constexpr uint16_t kHtmlVersionText = 65492;
constexpr uint16_t kReportsText = 65493;

const char kCannotCreateFolder[] = "Cannot create a directory for HTML report";

void AddMetaLines(THtmlReportLines& page) {
    TStringList meta;
    ReadMetaLines(meta, true);
    for (int i = 0; i < meta.Count(); ++i) page.Add(0, meta[i]);
}

// Two cells, because the contents table has two columns: a narrow margin 10 wide and the column
// with the links.
void AddSpacerRow(THtmlReportLines& page, const std::string& cellClass) {
    page.Add(3, "<tr>");
    page.Add(4, "<td width=\"10\"></td>");
    page.Add(4, "<td class=\"" + cellClass + "\"></td>");
    page.Add(3, "</tr>");
}

// "Report" + digits + (".html" | ".png" | "lgn.png" | ".xls").
bool IsGraphPageFile(const std::string& name) {
    // Searching backwards from position 0 can only match at the start, so this is a plain prefix
    // test.
    if (name.rfind("Report", 0) != 0) return false;
    // Starts behind the six letters of "Report". For "Report12lgn.png" the loop stops at 8 and the
    // rest "lgn.png" matches; for "Report.html" it stays at 6, and a name without digits is
    // refused.
    size_t i = 6;
    while (i < name.size() && std::isdigit(static_cast<unsigned char>(name[i]))) ++i;
    if (i == 6) return false;
    const std::string rest = name.substr(i);
    return rest == ".html" || rest == ".png" || rest == "lgn.png" || rest == ".xls";
}

// The test handed to RemoveOutputLeftovers for the report folder. A new kind of output file needs
// its name added here, or its leftovers are not recognised. The frameset page is not among the
// names since it lies beside the folder; WriteHtmlReport tests for it separately.
bool IsReportFile(const std::string& name) {
    if (name == "summary.html" || name == "contents.html") return true;
    for (const char* support : kHtmlReportSupportFiles)
        if (name == support) return true;
    return IsGraphPageFile(name);
}

std::string CannotCreateFolder(const std::string& folder, int error) {
    return std::string(kCannotCreateFolder) + " " + folder + ": " + std::strerror(error);
}

// The report folder made ready: an existing folder keeps the earlier report's files, which the
// new ones replace one by one, and loses what killed writers of ours left; a link in its place is
// removed and the folder made anew.
void PrepareReportFolder(const std::string& folder, const std::string& name) {
    struct stat st {};
    // lstat looks at the link itself where stat would follow it, and unlink takes away only the
    // link, not the folder it points to. When nothing is there lstat fails, the condition is false
    // and the folder is made below.
    if (::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::unlink(folder.c_str()) != 0)
        throw Exception(CannotCreateFolder(folder, errno));
    if (!DirectoryExists(folder)) {
        // The name is empty for a file name such as "out/.html", which gives the folder "out/".
        // Such a folder is used when it exists but not created.
        if (name.empty()) throw Exception(kCannotCreateFolder);
        if (!CreateDirPath(folder)) throw Exception(CannotCreateFolder(folder, errno));
    }
    RemoveOutputLeftovers(folder, IsReportFile);
}

}  // namespace

// Only the last dot of the name part is cut, and dots in the folders before it do not count:
// "out/a.b/run.1.html" gives "out/a.b/run.1".
std::string HtmlReportFolder(const std::string& fileName) {
    const size_t slash = fileName.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return folder + name;
}

TSba_ReportGen::TSba_ReportGen() { LoadGraphPrefix(); }

// The items point to GraphPrefix, which is declared after Items and so would be destroyed before
// them. Emptying the list here lets every item go while the prefix lines still exist, the last one
// added first.
TSba_ReportGen::~TSba_ReportGen() {
    while (!Items.empty()) Items.pop_back();
}

void TSba_ReportGen::LoadGraphPrefix() {
    const std::string file = GetDataPath() + "GraphPrefix.txt";
    // Leaves before Clear, so without a data path or a file the lines already held stay as they
    // are.
    if (GetDataPath().empty() || !FileExists(file)) return;
    GraphPrefix.Clear();
    GraphPrefix.LoadFromFile(file);
}

// The item must not be null, as it is used at once. Its place in Items becomes the number of its
// page, so the order of the calls is the order of the report.
void TSba_ReportGen::AddGraph(std::unique_ptr<TSba_ReportGenObj> item) {
    // Copied at this moment: a later change of the writer's ExportToExcel does not reach items
    // already added.
    item->ExportToExcel = ExportToExcel;
    std::string name;
    if (item->View) item->View->GetTemplateName(name);
    // A pointer to the member, not a copy: lines loaded later are seen by the items too, and an
    // item must not be used after this object is gone.
    item->GraphPrefix = &GraphPrefix;
    Items.push_back(std::move(item));
    // Added even when it is empty because the item has no view; otherwise the later names would
    // slip to the wrong graph numbers.
    GraphNames.Add(name);
}

TSba_ReportGenObj& TSba_ReportGen::GetItem(int index) const {
    if (index < 0 || index >= Count()) throw Exception("Index out of Bounds");
    return *Items[static_cast<size_t>(index)];
}

bool TSba_ReportGen::WriteHtmlReport(const std::string& fileName, bool showProgress, const std::string& browserKind) {
    ErrorText.clear();
    // The pages need every support file of the installation: without one nothing is written.
    const std::string source = GetHtmlPath();
    for (const char* support : kHtmlReportSupportFiles)
        if (!FileExists(source + support)) {
            ErrorText = DirectoryExists(source) ? "The report's support file " + source + support + " is missing"
                                                : "The report's support folder " + source + " is missing";
            ErrorText += " (an installation holds it beside the program, in SBA_HOME)";
            return false;
        }
    std::unique_ptr<TPRogressForm> progress;
    if (showProgress) {
        progress = std::make_unique<TPRogressForm>();
        // Nothing below asks whether the user cancelled, so the button is not offered.
        progress->CancelButton.Visible = false;
        progress->ShowBigText(LoadSbaText(kCreatingReportText));
    }
    const std::string folder = HtmlReportFolder(fileName);
    const size_t slash = folder.find_last_of("\\/");
    // For "out/run.html" the folder is "out/run" and this is "run", the part the frameset needs
    // for its relative links.
    const std::string name = slash == std::string::npos ? folder : folder.substr(slash + 1);
    PrepareReportFolder(folder, name);
    {
        const size_t cut = fileName.find_last_of("\\/");
        const std::string frameset = cut == std::string::npos ? fileName : fileName.substr(cut + 1);
        // The frameset lies outside the report folder, so its own folder is searched separately,
        // and only for this one name: for "out/run.html" the folder "out" and the name "run.html".
        RemoveOutputLeftovers(cut == std::string::npos ? std::string() : fileName.substr(0, cut),
                              [&frameset](const std::string& target) { return target == frameset; });
    }
    // The names of the files this report writes into its folder.
    std::set<std::string> written = {"summary.html", "contents.html"};
    if (SummaryData) {
        const TStringList noGraphs;
        // With SummaryLinks off the writer gets an empty list, not a null pointer. The call stands
        // before the try block, so its exceptions reach the caller instead of ErrorText.
        SummaryData->WriteHTML(folder + "/summary.html", SummaryLinks ? &GraphNames : &noGraphs, browserKind);
    }

    bool ok = true;
    try {
        // Relative to the frameset page, so page and folder can be moved together and the frames
        // still find their files.
        const std::string sub = name + "/";
        THtmlReportLines frames;
        frames.Add(0, "<HTML><HEAD><TITLE>" + LoadSbaText(kAnalysisSummaryReportText) + "</TITLE>");
        AddMetaLines(frames);
        frames.Add(0, "</HEAD>");
        // The left column is 200 pixels wide, the same width as the logo and heading pictures in
        // the contents page.
        frames.Add(0, "<FRAMESET" + HtmlAttribute("tilte", LoadSbaText(kHtmlReportText)) + HtmlAttribute("border", "0") +
                          HtmlAttribute("COLS", "200,*") + HtmlAttribute("frameborder", "no") +
                          HtmlAttribute("framespacing", "0") + ">");
        frames.Add(0, "<FRAME" + HtmlAttribute("SRC", sub + "contents.html") + HtmlAttribute("NAME", "Toc_frame") +
                          HtmlAttribute("title", LoadSbaText(kTableOfContentsText)) + ">");
        frames.AddIndented(1, 2, "<frameset rows=\"18,*\">");
        frames.AddIndented(8, 0, "<FRAME" + HtmlAttribute("scrolling", "no") + HtmlAttribute("SRC", sub + "top.html") +
                                     HtmlAttribute("NAME", "top_Frame") + HtmlAttribute("title", "Main Frame") + ">");
        // The links in contents.html aim at the frame called "Main_Frame". The name must stay the
        // same here and there, or a click no longer opens its page in this frame.
        frames.Add(0, "<FRAME" + HtmlAttribute("SRC", sub + "summary.html") + HtmlAttribute("NAME", "Main_Frame") +
                          HtmlAttribute("title", LoadSbaText(kMainFrameText)) + ">");
        frames.Add(0, "</FRAMESET></html>");
        frames.SaveToFile(fileName);

        // Only for a report without SummaryData, whose page is already written above. Being inside
        // the try block, a failure here makes the result false and fills ErrorText.
        if (!SummaryData) {
            if (SummaryFailure.empty()) WriteWelcomePage(folder + "/summary.html");
            else WriteSummaryFailurePage(folder + "/summary.html");
        }
        for (const char* support : kHtmlReportSupportFiles) {
            if (!CopyFileClearAttr(source + support, folder + "/" + support, false))
                throw EOutputError(folder + "/" + support, std::strerror(errno));
            // Every file meant to stay has to be in this set, since RemoveEarlierOutputs gets it
            // as the list of what this report wrote.
            written.insert(support);
        }

        THtmlReportLines contents;
        try {
            contents.Add(0, "<HTML><HEAD>");
            contents.Add(2, "<TITLE>Reports List</TITLE>");
            contents.Add(2, "<link href=\"Properties.css\" rel=\"stylesheet\" type=\"text/css\" media=\"all\">");
            contents.Add(2, "<style type=\"text/css\" media=\"screen\"><!--");
            contents.Add(0,
                         ".logo { background: url(logo_bg.jpg) repeat-x; text-align: left; width: 100%; height: 52px }");
            contents.Add(0, "--></style>");
            // A new report reuses the names of the old one, so the browser is told not to keep
            // this page; a cached copy could list graphs that are gone.
            contents.Add(0, "<META HTTP-EQUIV=\"Expires\" CONTENT=\"0\">");
            contents.Add(0, "<META HTTP-EQUIV=\"Pragma\" CONTENT=\"no-cache\">");
            contents.Add(0, "<META HTTP-EQUIV=\"Cache-Control\" CONTENT=\"no-cache\">");
            AddMetaLines(contents);
            contents.Add(0, "</HEAD>");
            contents.Add(0, "<body class=\"top\">");
            contents.Add(2, "<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">");
            contents.Add(3, "<tr>");
            contents.Add(4, std::string("<td class=\"logo\" colspan=\"2\"><img src=\"") +
                                (HideMessages ? "qx_logo.jpg" : "sb_logo.jpg") +
                                "\" alt=\"\" height=\"52\" width=\"200\" border=\"0\"><br>");
            contents.Add(4, "</td>");
            contents.Add(3, "</tr>");
            contents.Add(3, "<tr>");
            contents.Add(4,
                         "<td colspan=\"2\"><img src=\"lab_analysis.png\" alt=\"\" height=\"26\" width=\"200\" "
                         "border=\"0\"></td>");
            contents.Add(3, "</tr>");
            AddSpacerRow(contents, "sp_5px_row");
            contents.Add(3, "<tr>");
            contents.Add(4, "<td width=\"10\">");
            contents.Add(5, "<p></p>");
            contents.Add(4, "</td>");
            contents.Add(4, "<td>");
            // The link goes to summary.html in every case and only its text changes: the welcome
            // text when there is neither a summary nor a failure to tell of, the summary text
            // otherwise.
            contents.Add(3, "<p><a class=\"treelink\" href=\"summary.html\" target=\"Main_Frame\"><span class=\"text_em\">" +
                                LoadSbaText(SummaryData || !SummaryFailure.empty() ? kSummaryText : kWelcomeText) +
                                "</span></a></p>");
            contents.Add(0, "</td>");
            contents.Add(3, "</tr>");
            AddSpacerRow(contents, "sp_10px_row");

            if (!Items.empty() && progress) {
                // Positions run from 0, so with five graphs the maximum is 4 and the last graph
                // fills the bar.
                progress->SetMax(Count() - 1);
                progress->SetTitle("Creating HTML Report");
                progress->Show();
            }
            for (int n = 0; n < Count(); ++n) {
                if (progress) progress->SetPosition(n);
                TSba_ReportGenObj& item = *Items[static_cast<size_t>(n)];
                // A skipped item still uses up its number. With the second of three items not
                // ready, the pages are Report0.html and Report2.html, so a page number remains the
                // item's index in Items and GraphNames.
                if (!item.View || !item.View->IsChartReady()) continue;
                const std::string page = "Report" + std::to_string(n) + ".html";
                item.WriteGraph(folder + "/" + page, browserKind);
                // Read after WriteGraph, which fills the list anew. It holds names without a
                // folder, like the rest of the set.
                written.insert(item.WrittenFiles.begin(), item.WrittenFiles.end());
                std::string title;
                item.View->GetTitle(title);
                contents.Add(3, "<tr>");
                contents.Add(4, "<td width=\"10\"></td>");
                contents.Add(4, "<td><a" + HtmlAttribute("class", "treelink") + HtmlAttribute("href", page) +
                                    HtmlAttribute("Target", "Main_Frame") + "><span" + HtmlAttribute("class", "text_em") +
                                    ">" + HtmlEscape(title) + "</span></a></td>");
                contents.Add(3, "</tr>");
                AddSpacerRow(contents, "sp_10px_row");
            }
            contents.Add(2, "</table>");
            contents.Add(0, "</body></html>");
        } catch (...) {
            try {
                // The list as far as it came is saved, so that graph pages finished before the
                // failure can still be reached. A second failure here is dropped in favour of the
                // first.
                contents.SaveToFile(folder + "/contents.html");
            } catch (...) {
            }
            // The inner handler has ended by now, so this passes on the exception that stopped the
            // pages, not one from saving the list.
            throw;
        }
        // Saved before the old files are removed, so the list on disk no longer names pages about
        // to go. An exception anywhere above skips the removal, and a failed report deletes none
        // of the earlier report's pages here.
        contents.SaveToFile(folder + "/contents.html");
        // The earlier report's files that this one did not write again (its pages past the new
        // count, images or spreadsheets no longer made) go, as far as the folder's record vouches for them.
        RemoveEarlierOutputs(folder, written);
    } catch (const std::exception& e) {
        ok = false;
        ErrorText = e.what();
    } catch (...) {
        ok = false;
        ErrorText = "the report " + fileName + " was not written";
    }
    if (progress) progress->Close();
    return ok;
}

void TSba_ReportGen::WriteWelcomePage(const std::string& fileName) {
    const std::string title = Application().Title();
    THtmlReportLines page;
    page.Add(0, "<html>");
    page.Add(0, "");
    page.Add(0, "<head>");
    page.Add(0, "<meta http-equiv=\"Content-Type\"");
    page.Add(0, "content=\"text/html; charset=iso-8859-1\">");
    page.Add(0, "<title>" + LoadSbaText(kWelcomeText) + "</title>");
    AddMetaLines(page);
    page.Add(0, "</head>");
    page.Add(0, "");
    page.Add(0, "<body bgcolor=\"#FFFFFF\">");
    page.Add(0, "");
    // The number before each colon picks the argument, so the parts are joined in list order with
    // nothing between them. Blanks between the words have to come from the texts.
    page.Add(0, "<h1 align=\"center\">" +
                    Format("%0:s%1:s%2:s", {LoadSbaText(kWelcomeToText), HtmlEscape(title), LoadSbaText(kReportText)}) +
                    "</h1>");
    page.Add(0, "");
    page.Add(0, "<p>&nbsp;</p>");
    page.Add(0, "");
    page.Add(0, "<p>&nbsp;</p>");
    page.Add(0, "");
    page.Add(0, "<p>" +
                    Format("%0:s%1:s%2:s%3:s", {LoadSbaText(kClickOnReportsText), LoadSbaText(kHtmlVersionText),
                                                HtmlEscape(title), LoadSbaText(kReportsText)}) +
                    "</p>");
    page.Add(0, "</body>");
    page.Add(0, "</html>");
    page.SaveToFile(fileName);
}

void TSba_ReportGen::WriteSummaryFailurePage(const std::string& fileName) {
    const std::string title = LoadSbaText(kAnalysisSummaryReportText);
    THtmlReportLines page;
    page.Add(0, "<html>");
    page.Add(0, "<head>");
    page.Add(0, "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">");
    page.Add(0, "<title>" + HtmlEscape(title) + "</title>");
    AddMetaLines(page);
    page.Add(0, "<link href=\"Properties.css\" rel=\"stylesheet\" type=\"text/css\" media=\"all\">");
    page.Add(0, "</head>");
    page.Add(0, "<body bgcolor=\"#FFFFFF\">");
    page.Add(0, "<h1>" + HtmlEscape(title) + "</h1>");
    // The reason is free text that may hold a file name, so it is escaped before it goes into the
    // page.
    page.Add(0, "<p>The summary could not be read: " + HtmlEscape(SummaryFailure) + "</p>");
    page.Add(0, "</body>");
    page.Add(0, "</html>");
    page.SaveToFile(fileName);
}

}  // namespace sba
