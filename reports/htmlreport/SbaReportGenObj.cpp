/*
 * Turns one chart view into an HTML page with its picture, its legend picture and, when switched
 * on, a spreadsheet. WriteGraphPage prepares the legend, exports the spreadsheet, gathers the page
 * from top to bottom with the helper functions, saves the pictures on the way and writes the page
 * itself last. The prefix lines open the document and the outer tables that this code closes, so
 * the two must fit together. A file's name enters WrittenFiles once the file is saved, and the
 * report writer reads that list afterwards.
 */
#include "SbaReportGenObj.h"

#include <memory>

#include "Graphics.h"
#include "HtmlReportLines.h"
#include "HtmlText.h"
#include "ImageEncoding.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaChartView.h"
#include "SbaResult.h"
#include "SbaSettings.h"
#include "SbaTexts.h"
#include "SettingsLog.h"
#include "SysUtils.h"
#include "TextUtils.h"

namespace sba {

namespace {

constexpr uint16_t kCurrentResultsText = 65160;
constexpr uint16_t kNotesText = 65189;
constexpr uint16_t kGraphSummaryTableText = 65457;
constexpr uint16_t kDescriptionText = 65458;
constexpr uint16_t kGraphText = 65494;
constexpr uint16_t kLegendText = 65495;

// Bare cells: AddRow puts the table row around them.
const char kSpacerRow10[] = "<td class=\"sp_10px_row\"></td>";
const char kSpacerRow5[] = "<td class=\"sp_5px_row\"></td>";
const char kRuleCell[] =
    "<td class=\"sp_h_line\"><img src=\"dot_trans.gif\" alt=\"\" height=\"1\" width=\"1\" border=\"0\"></td>";

// The part after the last separator ("\" or "/").
std::string FileNamePart(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void AddRow(THtmlReportLines& page, const std::string& cell) {
    page.Add(3, "<tr>");
    page.Add(4, cell);
    page.Add(3, "</tr>");
}

std::string RemoveTabs(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '\t') out += c;
    return out;
}

// A missing chart, data object or result at any step counts as not having several results.
bool SessionHasSeveralResults(TSba_ChartView& view) {
    TSba_Chart* chart = view.GetChart();
    TSba_ChartData* data = chart ? chart->GetChartData() : nullptr;
    TSba_Result* result = data ? data->GetResult() : nullptr;
    return result && result->SessionHasSeveralResults();
}

// Splits each line at its first colon into caption and value: "Sample: A:1" becomes "Sample:" and
// " A:1". A line without a colon gets a blank caption and is all value.
void AddSummaryRows(THtmlReportLines& page, TSba_ChartView& view) {
    TStringList lines;
    view.GetDataAsText(lines);
    const std::string currentResults = LoadSbaText(kCurrentResultsText);
    const bool several = view.HasChart() && SessionHasSeveralResults(view);
    std::string previousCaption;
    for (int i = 0; i < lines.Count(); ++i) {
        // Empty lines leave previousCaption alone, so one standing between the current results
        // caption and its next line does no harm.
        if (lines[i].empty()) continue;
        if (i > 0) page.Add(2, "<tr>");
        const std::string line = RemoveTabs(lines[i]);
        std::string caption, id, value;
        const size_t colon = line.find(':');
        // With several results, the line after the current results caption is taken whole as a
        // value, even when it has a colon of its own. Its blank caption then resets
        // previousCaption, so the exception holds for one line only.
        if (several && previousCaption == currentResults) {
            caption = "&nbsp;";
            value = HtmlEscape(line);
        } else if (colon != std::string::npos) {
            caption = HtmlEscape(line.substr(0, colon + 1));
            value = HtmlEscape(line.substr(colon + 1));
        } else {
            caption = "&nbsp;";
            value = HtmlEscape(line);
        }
        // Kept unescaped and with its colon for the comparison with the loaded text, which
        // therefore matches only if that text ends in a colon too.
        previousCaption = caption == "&nbsp;" ? std::string() : line.substr(0, colon + 1);
        // Drops the last character, so "Sample:" gives "SbaSample"; the value cell names this id
        // in its headers attribute. A caption is never empty here, so the length minus one cannot
        // wrap round.
        id = "Sba" + caption.substr(0, caption.size() - 1);
        page.Add(9, "<tr>");
        page.Add(9, "<td class=\"text_em\" id=\"" + id + "\" width=\"120\"><font class=\"SummaryHeader\">" + caption +
                        "</font></td>");
        page.Add(9, "<td headers=\"" + id + "\"><font class=\"Verbl8\">" + value + "</font></td>");
        page.Add(9, "</tr>");
    }
}

// The button carries no file name. The spreadsheet's name gets into the page through the prefix
// lines, where WriteGraphPage puts it.
void AddExcelCell(THtmlReportLines& page) {
    page.Add(7, "<td align=\"right\" valign=\"top\" width=\"180\">");
    page.Add(8, "<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\">");
    page.Add(9, "<tr>");
    page.Add(10, "<td>Graph data in Excel format</td>");
    page.Add(10, "<td>&nbsp;&nbsp;</td>");
    page.Add(10,
             "<td><button class=\"bu_toexcel\" onclick=\"CSAction(new Array(/*CMP*/'BC43C8C88'));\" "
             "name=\"buttonName\" type=\"button\" csclick=\"BC43C8C88\">&nbsp;</button></td>");
    page.Add(9, "</tr>");
    page.Add(8, "</table>");
    page.Add(7, "</td>");
}

// Ends the cell and row the caller opened; the pane inside them is already closed by the picture's
// own line.
void AddImageBlockEnd(THtmlReportLines& page) {
    page.Add(4, "</td>");
    page.Add(3, "</tr>");
    AddRow(page, kSpacerRow10);
}

// The description or a notes block: icon, bold caption and the first text.
void AddTextBlockStart(THtmlReportLines& page, const std::string& icon, const std::string& caption,
                       const std::string& text) {
    // Leaves the inner table open, so that callers can add further rows before AddTextBlockEnd
    // closes it.
    page.Add(3, "<tr>");
    page.Add(4, "<td>");
    page.Add(5, "<div class=\"pane_full\">");
    page.Add(6, "<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">");
    page.Add(7, "<tr>");
    page.Add(8, "<td valign=\"top\" width=\"35\"><img src=\"" + icon + "\" alt=\"\" width=\"24\" height=\"24\"></td>");
    page.Add(8, "<td valign=\"top\"><font class=\"VerBl8\"><b>" + caption + "</b></font><font class=\"VerBl8\">" +
                    HtmlEscape(text) + "<br>");
    page.Add(9, "</font></td>");
    page.Add(7, "</tr>");
}

void AddTextBlockEnd(THtmlReportLines& page) {
    page.Add(6, "</table>");
    page.Add(5, "</div>");
    page.Add(4, "</td>");
    page.Add(3, "</tr>");
}

// The failure's closing log line; the page as far as it came is written when it can be.
void LogAndKeepPartialPage(const THtmlReportLines& page, const std::string& fileName,
                           std::vector<std::string>& written) {
    WriteLogLine("CreateReportFormatPng [350] ", 3);
    try {
        page.SaveToFile(fileName);
        // Reached only when the save succeeded, so the list names no page that was not written.
        written.push_back(FileNamePart(fileName));
    } catch (...) {
    }
}

}  // namespace

bool TSba_ReportGenObj::WriteGraph(const std::string& fileName, const std::string&) {
    return WriteGraphPage(fileName);
}

// View must be set. True means the page was saved whole; false means a failure was logged and the
// page kept as far as it came. A file that cannot be written throws instead, which ends the whole
// report.
bool TSba_ReportGenObj::WriteGraphPage(const std::string& fileName) {
    std::string title;
    View->GetTitle(title);
    std::unique_ptr<TBitmap> legend;
    if (View->HasChart() && View->SupportsLegend()) {
        TSba_Chart* chart = View->GetChart();
        TSba_ChartData* data = chart->GetChartData();
        if (data) {
            TSba_SeriesInfo* first = data->SeriesInfoCount() > 0 ? data->GetSeriesInfo(0) : nullptr;
            // A column count of 0 in the first series stands for a legend not yet laid out. The
            // columns are set first, then the values of every series are worked out; a legend that
            // already has columns is left as it is.
            if (first && first->LegendColumnCount == 0) {
                chart->ApplyLegendColumns();
                for (int32_t i = 0; i < data->SeriesInfoCount(); ++i)
                    if (TSba_SeriesInfo* info = data->GetSeriesInfo(i)) info->CalcLegendValues();
            }
            legend = data->BuildLegendPanel(ChartWidth.load());
        }
    }

    THtmlReportLines page;
    WrittenFiles.clear();
    try {
        const size_t dot = fileName.rfind('.');
        // The base keeps its dot: "Report3.html" gives "Report3.", from which come "Report3.xls"
        // and "Report3.png". The legend drops the dot again and becomes "Report3lgn.png".
        // IsGraphPageFile in the report writer knows these forms, so they must change together.
        const std::string base = dot == std::string::npos ? fileName + "." : fileName.substr(0, dot + 1);
        std::string excelName;
        if (ExportToExcel) {
            const std::string excel = base + "xls";
            // Exported before the prefix lines are added, since those need the spreadsheet's name.
            ExportGraphToExcel(excel);
            excelName = FileNamePart(excel);
            WrittenFiles.push_back(excelName);
        }
        if (GraphPrefix)
            for (int i = 0; i < GraphPrefix->Count(); ++i) {
                std::string line = (*GraphPrefix)[i];
                // "MyXLS.xls" in the prefix lines is a placeholder, replaced by a name such as
                // "Report3.xls". Without the export the lines go in unchanged.
                if (ExportToExcel) line = ReplaceAll(line, "MyXLS.xls", excelName);
                page.Add(0, line);
            }
        std::string description;
        View->GetDescription(description);

        const std::string safeTitle = HtmlEscape(title);
        page.Add(0, "<td class=\"header_page\">" + safeTitle + "</td>");
        page.Add(6, "</tr>");
        page.Add(5, "</table>");
        page.Add(4, "</td>");
        page.Add(3, "</tr>");
        AddRow(page, kSpacerRow10);
        page.Add(3, "<tr>");
        page.Add(4, "<td>");
        page.Add(5, "<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">");
        page.Add(6, "<tr>");
        page.Add(7, "<td>");
        page.Add(8, "<table" + HtmlAttribute("class", "TableSummary") +
                        HtmlAttribute("summary", LoadSbaText(kGraphSummaryTableText)) + ">");
        AddSummaryRows(page, *View);
        page.Add(8, "</table>");
        page.Add(7, "</td>");
        if (ExportToExcel) AddExcelCell(page);
        page.Add(6, "</tr>");
        page.Add(5, "</table>");
        page.Add(4, "</td>");
        page.Add(3, "</tr>");
        AddRow(page, kSpacerRow10);
        page.Add(3, "<tr>");
        page.Add(4, "<td>");
        page.Add(5, "<div class=\"pane_full\">");

        const std::string png = base + "png";
        // The chart picture takes the legend's width when there is one, so both pictures line up
        // on the page.
        const int32_t width = legend ? legend->Width() : ChartWidth.load();
        // The set height gives way to -1 only when IgnSizeOnGElemnts is on and the view has notes
        // as well.
        const int32_t height = IgnSizeOnGElemnts.load() && View->HasNotes() ? -1 : ChartHeight.load();
        if (std::unique_ptr<TGraphic> image = View->GetGraphPng(width, height)) {
            image->SaveToFile(png);
            // Let go as soon as it is saved, so the chart picture is not held in memory while the
            // legend is encoded.
            image.reset();
            WrittenFiles.push_back(FileNamePart(png));
            // HtmlAttribute does the escaping, so the plain title is passed; safeTitle would come
            // out escaped twice. The picture lies in the page's own folder, hence the name without
            // a path.
            page.AddIndented(14, 6, "<img" + HtmlAttribute("src", FileNamePart(png)) +
                                        HtmlAttribute("alt", title + LoadSbaText(kGraphText)) +
                                        HtmlAttribute("class", "general") + "></div>");
            AddImageBlockEnd(page);
        }

        std::unique_ptr<TPngImage> legendImage = legend ? BitmapToPng(*legend) : nullptr;
        legend.reset();
        if (legendImage) {
            const std::string legendFile = base.substr(0, base.size() - 1) + "lgn.png";
            legendImage->SaveToFile(legendFile);
            legendImage.reset();
            WrittenFiles.push_back(FileNamePart(legendFile));
            page.Add(3, "<tr>");
            page.Add(4, "<td>");
            page.Add(5, "<div class=\"pane_full\">");
            page.Add(6, "<img" + HtmlAttribute("src", FileNamePart(legendFile)) +
                            HtmlAttribute("alt", title + LoadSbaText(kLegendText)) + HtmlAttribute("class", "general") +
                            "></div>");
            AddImageBlockEnd(page);
        }

        if (!description.empty()) {
            AddRow(page, kSpacerRow5);
            AddRow(page, kRuleCell);
            AddRow(page, kSpacerRow5);
            AddTextBlockStart(page, "ic_help_light.png", LoadSbaText(kDescriptionText), description);
            AddRow(page, kSpacerRow5);
            AddTextBlockEnd(page);
        }

        TStringList* notes = View->GetNotes();
        // The first note shares its row with the icon and caption, so the count is tested before
        // entry 0 is read. The others get rows of their own, with an empty picture where the icon
        // would be.
        if (notes && notes->Count() > 0) {
            AddRow(page, kRuleCell);
            AddRow(page, kSpacerRow5);
            AddTextBlockStart(page, "ic_info.gif", LoadSbaText(kNotesText), (*notes)[0]);
            for (int i = 1; i < notes->Count(); ++i) {
                page.Add(7, "<tr>");
                page.Add(8, "<td><img src=\"dot_trans.gif\" alt=\"\"></td>");
                page.Add(8, "<td valign=\"top\"><font class=\"VerBl8\"></font><font class=\"VerBl8\">" +
                                HtmlEscape((*notes)[i]) + "<br>");
                page.Add(9, "</font></td>");
                page.Add(7, "</tr>");
            }
            AddTextBlockEnd(page);
        }

        AddRow(page, "<td></td>");
        AddRow(page, "<td></td>");
        page.Add(2, "</table>");
        page.Add(1, "</body>");
        page.Add(0, "</html>");
        // Written after the pictures and the spreadsheet, so a finished page refers to files
        // already there.
        page.SaveToFile(fileName);
        WrittenFiles.push_back(FileNamePart(fileName));
        return true;
    } catch (const EInOutError& e) {
        // A file that cannot be written ends the report.
        WriteLogLine(std::string("CreateReportFormatPng ") + e.what(), 3);
        LogAndKeepPartialPage(page, fileName, WrittenFiles);
        // Passes the original exception on to the report writer. This handler must stay ahead of
        // the broader ones: they would take a failed write first, answer false and let the report
        // go on.
        throw;
    } catch (const std::exception& e) {
        WriteLogLine(std::string("CreateReportFormatPng ") + e.what(), 3);
    } catch (...) {
        WriteLogLine("CreateReportFormatPng ", 3);
    }
    LogAndKeepPartialPage(page, fileName, WrittenFiles);
    return false;
}

}  // namespace sba
