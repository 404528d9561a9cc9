// The summary page: the HTML form of a summary document, as the session page or as the page of an
// HTML report, and the support files it names.
#include "AnsiCodePage.h"
#include "FileUtils.h"
#include "HtmlText.h"
#include "OutputFile.h"
#include "RegionalSettings.h"
#include "SbaSettings.h"
#include "SbaSummaryData.h"
#include "SbaTexts.h"
#include "SysUtils.h"
#include "TextUtils.h"

namespace sba {

namespace {

// Ids for LoadSbaText, which supplies the wording of the title and of the two block labels.
constexpr uint16_t kPageTitleText = 65445;
constexpr uint16_t kFiltersText = 65380;
constexpr uint16_t kNotesText = 65189;

// Whole cells, td tags included, since AddRow puts only the row tags around its argument.
const char kSpacerCell[] = "<td class=\"sp_5px_row\"></td>";
const char kRuleCell[] =
    "<td class=\"sp_h_line\"><img src=\"dot_trans.gif\" alt=\"\" height=\"1\" width=\"1\" border=\"0\"></td>";

// The page's lines, each with its tabs and CR LF.
class PageLines {
public:
    // The text goes in as it stands, so a caller escapes whatever is not markup. The tab count
    // must not be negative, because the cast to size_t would turn -1 into a huge length.
    void Add(int tabs, const std::string& text) {
        page_.append(static_cast<size_t>(tabs), '\t');
        page_ += text;
        page_ += kCrLf;
    }
    void AddRow(const std::string& cell) {
        Add(3, "<tr>");
        Add(4, cell);
        Add(3, "</tr>");
    }
    const std::string& Text() const { return page_; }

private:
    std::string page_;
};

// Opens the outer table of a filter or notes block; the last line of CloseBlock ends it. A
// tableLeft of "10px" gives the style "margin-left: 10px;".
std::string BlockOpeningLine(const std::string& tableLeft, const std::string& height) {
    return "<table style = \"margin-left: " + tableLeft + ";\"" + TSba_SummaryField::Attribute("width", "750") +
           TSba_SummaryField::Attribute("height", height) + TSba_SummaryField::Attribute("summary", "Filters") + ">";
}

// The rows after the block's content: the rule, the spacer and the end of the block's table.
void CloseBlock(PageLines& page) {
    // The closing tags undo, innermost first, what both block functions leave open: inner table,
    // div, cell and row. Only then do the rule and the spacer become rows of the outer table. A
    // change to the nesting in either block function has to be matched here.
    page.Add(6, "</table>");
    page.Add(5, "</div>");
    page.Add(4, "</td>");
    page.Add(3, "</tr>");
    page.AddRow(kRuleCell);
    page.AddRow(kSpacerCell);
    page.Add(0, "</table>");
}

// The description is plain text and is escaped here, while the label from LoadSbaText goes in
// unescaped as markup.
void AddFilterBlock(PageLines& page, const std::string& opening, const std::string& description) {
    page.Add(0, opening);
    page.AddRow(kSpacerCell);
    page.AddRow(kRuleCell);
    page.AddRow(kSpacerCell);
    page.Add(3, "<tr>");
    page.Add(4, "<td>");
    page.Add(5, "<div class=\"pane_full\">");
    page.Add(6, "<table  border=\"0\" cellspacing=\"0\" cellpadding=\"0\">");
    page.Add(7, "<tr>");
    page.Add(8, "<td valign=\"top\"><font class=\"VerBl8\"><b>" + LoadSbaText(kFiltersText) +
                    "&nbsp</b></font><font class=\"VerBl8\">" + HtmlEscape(description) + "<br>");
    page.Add(9, "</font></td>");
    page.Add(7, "</tr>");
    // The inner table is still open, so this spacer is a row of it and not of the outer table.
    page.AddRow(kSpacerCell);
    CloseBlock(page);
}

// Gives each note a row of its own. The caller passes a list with at least one note; an empty one
// would leave a framed block with no label and no text.
void AddNotesBlock(PageLines& page, const std::string& opening, const TStringList& notes) {
    page.Add(0, opening);
    page.AddRow(kRuleCell);
    page.AddRow(kSpacerCell);
    page.Add(3, "<tr>");
    page.Add(4, "<td>");
    page.Add(5, "<div class=\"pane_full\">");
    page.Add(6, "<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">");
    for (int32_t n = 0; n < notes.Count(); ++n) {
        page.Add(7, "<tr>");
        // Only the first row carries the label; later rows keep an empty font element in its
        // place.
        const std::string head = n == 0 ? "<b>" + LoadSbaText(kNotesText) + "&nbsp</b>" : std::string();
        page.Add(8, "<td valign=\"top\"><font class=\"VerBl8\">" + head + "</font><font class=\"VerBl8\">" +
                        HtmlEscape(notes[n]) + "<br>");
        page.Add(9, "</font></td>");
        page.Add(7, "</tr>");
    }
    CloseBlock(page);
}

// A field on the report page; a link field's target is turned into the page of its graph.
std::string ReportFieldHTML(TSba_SummaryField& field, const TStringList& graphNames, const std::string& dir) {
    // Fields of other types are rendered unchanged; the steps below are for links alone.
    if (field.FieldType != sftLink) return field.GetHTML(true, dir);
    const std::string link = field.GetLink();
    // Finds the first graph with the link's name, ignoring case. With the graphs "CPU" and
    // "Memory", the link "memory" gets position 1 and so points to "Report1.html".
    int32_t position = -1;
    for (int32_t p = 0; p < graphNames.Count() && position < 0; ++p)
        if (SameText(graphNames[p], link)) position = p;
    // A graph link whose graph is not in the report is left out; the caller then adds just an
    // empty line for it.
    if (field.IsGraphLink() && position < 0) return std::string();
    // A target within the page itself keeps its "#" form and needs no report page.
    if (!link.empty() && link[0] == '#') return field.GetHTML(true, dir);
    // GetHTML reads the target from the field, so the field itself is changed for the length of
    // the call. A link that is no graph link and matches no name gets "NotCreated".
    field.SetLink(position >= 0 ? "Report" + std::to_string(position) + ".html" : "NotCreated");
    std::string html;
    try {
        html = field.GetHTML(true, dir);
    } catch (...) {
        // The field belongs to the summary and outlives this page, so its own target is put back
        // on failure as well as on success. Otherwise a later rendering would search the graph
        // names for "Report1.html".
        field.SetLink(link);
        throw;
    }
    field.SetLink(link);
    return html;
}

}  // namespace

// The four listed language ids give a charset line; for the rest the result is empty and
// GetPageHTML writes no such line.
std::string SummaryCharsetLine(uint16_t languageId) {
    const char* charset = nullptr;
    switch (languageId) {
    case 0x0411: charset = "shift_jis"; break;
    case 0x0412: charset = "ks_c_5601-1987"; break;
    case 0x0804: charset = "gb2312"; break;
    case 0x0404: charset = "big5"; break;
    default: return std::string();
    }
    return std::string("<META HTTP-EQUIV=\"Content-Type\" content=\"text/html; charset=") + charset + "\">";
}

// Gives the "html/" folder beside the data directory: "/app/data/" becomes "/app/data", is cut to
// "/app/" and ends as "/app/html/". Trailing separators go first, as the cut would otherwise fall
// behind "data" and give a folder inside it. A name without a separator gives the relative
// "html/".
std::string SummarySupportSourceDir(const std::string& dataDir) {
    std::string dir = dataDir;
    while (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
    const size_t cut = dir.find_last_of("/\\");
    return (cut == std::string::npos ? std::string() : dir.substr(0, cut + 1)) + "html/";
}

// Builds the page from top to bottom in one PageLines. A null graphNames asks for the session
// page; a list, even an empty one, asks for the report page, whose links are resolved against it.
std::string TSba_SummaryData::GetPageHTML(const TStringList* graphNames, const std::string& dir,
                                          const std::string& browserKind) {
    const bool report = graphNames != nullptr;
    PageLines page;
    page.Add(0, "<html>");
    page.Add(0, "<link href=\"Properties.css\" rel=\"stylesheet\" media=\"screen\">");
    page.Add(0, "<link href=\"adv_properties.css\" rel=\"stylesheet\" media=\"screen\">");
    page.Add(0, "");
    page.Add(0, "<head>");
    page.Add(0, "<title>" + LoadSbaText(kPageTitleText) + "</title>");
    const std::string charset = SummaryCharsetLine(RegionalSettings().LanguageId());
    if (!charset.empty()) page.Add(0, charset);
    page.Add(0, "<META HTTP-EQUIV=\"Expires\" CONTENT=\"0\">");
    page.Add(0, "<META HTTP-EQUIV=\"Pragma\" CONTENT=\"no-cache\">");
    page.Add(0, "<META HTTP-EQUIV=\"Cache-Control\" CONTENT=\"no-cache\">");
    if (report) {
        TStringList meta;
        ReadMetaLines(meta, true);
        for (const std::string& line : meta) page.Add(0, line);
    }
    page.Add(0, "</head>");
    if (report)
        page.Add(0, "<body class=\"main\" bgcolor=\"#ffffff\" topmargin=0 leftmargin=1 >");
    else
        page.Add(0, "<body class=\"main\" bgcolor=\"#ffffff\" topmargin=0 oncontextmenu=\"javascript:return false;\">");
    page.Add(2, "<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">");
    page.AddRow("<td class=\"sp_10px_row\"></td>");
    page.Add(2, report ? "<table>" : "</table>");
    // The session page ends here: each line renders itself whole, and the filter and notes blocks
    // belong to the report page only.
    if (!report) {
        for (auto& line : Lines) page.Add(0, line->GetHTML(dir));
        page.Add(0, "</body></html>");
        return page.Text();
    }
    // The report takes each line apart into header, fields and footer, so that every field passes
    // through ReportFieldHTML and its link can be redirected.
    for (auto& line : Lines) {
        page.Add(0, line->GetHeaderHTML(browserKind));
        for (auto& field : line->Fields) page.Add(0, ReportFieldHTML(*field, *graphNames, dir));
        page.Add(0, line->GetFooterHTML(browserKind));
    }
    // A definition without lines is a summary of its own, never a damaged one shown as empty.
    if (Lines.empty()) page.Add(0, "</table><p>The session's summary has no lines.</p><table>");
    std::string description;
    GetDescription(description);
    // AddFilterBlock prints its own label, so the one inside the description is removed. A
    // description of nothing but that label becomes empty and gets no block.
    description = ReplaceAll(description, "Filters:\t\t", "");
    const std::string opening = BlockOpeningLine(TableLeft, height);
    if (!description.empty()) AddFilterBlock(page, opening, description);
    page.Add(0, "<br>");
    // Notes may return null, which is treated like an empty list.
    const TStringList* notes = Notes();
    if (notes && notes->Count() > 0) AddNotesBlock(page, opening, *notes);
    page.Add(0, "</body></html>");
    return page.Text();
}

// The page's own directory is handed on to the fields, and the text is converted by EncodeToAnsi
// only once the page is complete.
void TSba_SummaryData::WriteHTML(const std::string& fileName, const TStringList* graphNames,
                                 const std::string& browserKind) {
    WriteOutputFile(fileName, EncodeToAnsi(GetPageHTML(graphNames, ExtractFilePath(fileName), browserKind)));
}

// Lists the image of each image field in page order, then the fixed files. The caller owns the
// list.
std::unique_ptr<TStringList> TSba_SummaryData::GetHtmlSupportFiles() const {
    auto files = std::make_unique<TStringList>();
    for (auto& line : Lines)
        for (auto& field : line->Fields)
            if (field->FieldType == sftImage) files->Add(field->GetImageFile());
    for (const char* name : kSummaryPageFixedFiles) files->Add(name);
    return files;
}

// The names are looked up in the "html/" folder that SummarySupportSourceDir derives from the data
// path.
void TSba_SummaryData::CopyHtmlSupportFiles(const std::string& targetDir) {
    std::unique_ptr<TStringList> files = GetHtmlSupportFiles();
    CopyFileList(*files, SummarySupportSourceDir(GetDataPath()), targetDir);
}

}  // namespace sba
