// The HTML rows of the multi-graph table field.
#include "HtmlText.h"
#include "SbaMultiGraphField.h"
#include "StrAppender.h"
#include "TextUtils.h"

namespace sba {

// Row 0 is the caption row, so the data rows begin with the uneven look at row 1 and take the even
// one at row 2. When HeaderClassPerTD is false the caption row gets its bgcolor here and
// HeaderCellHTML puts the class on each cell instead.
std::string TSba_MultiGraphField::OpenRowHTML(size_t row) const {
    std::string html = "      <tr";
    if (row == 0)
        html += HasHeaderRowClass() && HeaderClassPerTD ? Attribute("class", HeaderRowClass) : Attribute("bgcolor", HeadrColor);
    else if (row % 2 == 0)
        html += HasEvenRowClass() ? Attribute("class", EvenRowClass) : Attribute("bgcolor", EvenColor);
    else
        html += HasUnEvenRowClass() ? Attribute("class", UnEvenRowClass) : Attribute("bgcolor", UnEvenColor);
    return html + ">" + kCrLf;
}

std::string TSba_MultiGraphField::HeaderCellHTML(const std::string& caption) const {
    // Data cells name this id in their headers attribute, so both must be built from the same
    // caption text.
    std::string html = "        <td" + Attribute("id", "Sba" + caption);
    if (!HeaderClassPerTD) html += Attribute("class", HeaderRowClass);
    html += Attribute("vAlign", "top") + Attribute("width", "150") + "><span" + Attribute("class", "Verdana2") + ">";
    return html + caption + "</span></td>" + kCrLf;
}

std::string TSba_MultiGraphField::EndingLineHTML() const {
    if (TEndingline.empty()) return std::string();
    return std::string("      <tr>") + kCrLf + TEndingline + kCrLf + "      </tr>" + kCrLf;
}

std::string TSba_MultiGraphField::GetRowsHTML(bool inReport) const {
    // A report shows no links: -1 matches no column index.
    const int32_t linkCol = inReport ? -1 : ColAsLink;
    TStrAppender html(false, ' ');
    for (size_t r = 0; r < Rows.size(); ++r) {
        html.Append(OpenRowHTML(r));
        for (size_t k = 0; k < Rows[r].size(); ++k) {
            const std::string& value = Rows[r][k];
            if (r == 0) {
                html.Append(HeaderCellHTML(value));
                continue;
            }
            // A row longer than the caption row gets an empty caption instead of a read past the
            // end of row 0.
            const std::string caption = k < Rows[0].size() ? Rows[0][k] : std::string();
            html.Append("        <td" + Attribute("headers", "Sba" + caption) + ">");
            if (static_cast<int32_t>(k) == linkCol && IsLinkConditionMet(value)) {
                // The replacements change the link target only: a value a//b?c goes into href as
                // a###@###b@*$*@c, while the visible text stays a//b?c. They run before HtmlEscape
                // and so work on the raw value.
                const std::string link = ReplaceAll(ReplaceAll(value, "//", "###@###"), "?", "@*$*@");
                html.Append("        <a" + Attribute("href", LinkStringHead + HtmlEscape(link) + LinkStringTail) + " span" +
                         Attribute("class", "VerBluUnd7") + ">" + HtmlEscape(value) + "</td>" + kCrLf);
            } else {
                html.Append("        <span" + Attribute("class", "VerBl8") + ">" + HtmlEscape(value) + "</td>" + kCrLf);
            }
        }
        html.Append(std::string("      </tr>") + kCrLf);
    }
    return html.GetText();
}

std::string TSba_MultiGraphField::GetHTML(bool inReport, const std::string&) { return GetRowsHTML(inReport) + EndingLineHTML(); }

}  // namespace sba
