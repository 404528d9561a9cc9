/*
 * Checks one output file and, when it is an HTML page, the files it links to, collecting faults as
 * texts instead of stopping at the first. CheckOutputs turns the start file and the root into
 * absolute, normalized paths and hands them to a Checker made for that one call. Check picks a
 * reader by extension, CheckPage gathers a page's links and calls Check again for each local
 * target, and the shared set of seen paths ends the recursion. Page owns the libxml2 tree, which
 * PageText and PageAttributeValues also use; those two let its exception through, while CheckPage
 * records it as a fault.
 */
#include "OutputCheck.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <set>
#include <sstream>
#include <stdexcept>

namespace sba {

namespace fs = std::filesystem;

namespace {

// Works byte by byte and keeps the length, so a position found in the lowered copy also holds in
// the original. The parameter is unsigned char because tolower is undefined for negative values.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool ReadBytes(const std::string& file, std::string& bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    // An empty file sets the fail bit of the string stream, not of the input, so it still counts
    // as read, with no bytes.
    std::ostringstream text;
    text << in.rdbuf();
    bytes = text.str();
    return !in.bad();
}

// The converter name of a page's character set, as browsers read the East Asian names.
std::string ConverterName(const std::string& charset) {
    const std::string c = Lower(charset);
    if (c == "shift_jis") return "CP932";
    if (c == "ks_c_5601-1987") return "CP949";
    if (c == "gb2312") return "CP936";
    if (c == "big5") return "CP950";
    return charset;
}

// The charset named by the page's head, or empty.
std::string DeclaredCharset(const std::string& bytes) {
    // The search runs on a lowered copy of the first 4096 bytes, but the name is cut from the
    // original bytes at the same positions. In "text/html; charset=UTF-8" followed by a quote, the
    // scan stops at the quote and gives "UTF-8".
    const std::string lower = Lower(bytes.substr(0, std::min<size_t>(bytes.size(), 4096)));
    const size_t at = lower.find("charset=");
    if (at == std::string::npos) return std::string();
    size_t end = at + 8;
    while (end < lower.size() && (std::isalnum(static_cast<unsigned char>(lower[end])) || lower[end] == '-' ||
                                  lower[end] == '_'))
        ++end;
    return bytes.substr(at + 8, end - at - 8);
}

// Owns one parsed document. Copying is deleted because two owners would free the same tree, and
// nodes handed out are valid only while the Page lives.
class Page {
public:
    Page(const std::string& file, const std::string& encoding) {
        std::string bytes;
        if (!ReadBytes(file, bytes)) throw std::runtime_error(file + ": cannot be read");
        std::string charset = DeclaredCharset(bytes);
        if (charset.empty()) charset = encoding.empty() ? "windows-1252" : encoding;
        doc_ = htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), file.c_str(),
                              ConverterName(charset).c_str(),
                              HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
        if (!doc_ || !xmlDocGetRootElement(doc_)) {
            // The destructor does not run when a constructor throws, so a document without a root
            // element has to be freed here.
            if (doc_) xmlFreeDoc(doc_);
            throw std::runtime_error(file + ": no HTML document");
        }
    }
    ~Page() { xmlFreeDoc(doc_); }
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // Visits elements in document order, a parent before its children.
    void ForEachElement(const std::function<void(xmlNode*)>& visit) const { Walk(xmlDocGetRootElement(doc_), visit); }
    xmlNode* Root() const { return xmlDocGetRootElement(doc_); }

    // Gives an empty string for a missing attribute as well as for an empty one; callers that must
    // tell them apart ask HasAttr first. xmlGetProp returns an allocated copy, hence the xmlFree.
    static std::string Attr(xmlNode* node, const char* name) {
        xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
        if (!value) return std::string();
        std::string text(reinterpret_cast<const char*>(value));
        xmlFree(value);
        return text;
    }
    static bool HasAttr(xmlNode* node, const char* name) {
        return xmlHasProp(node, reinterpret_cast<const xmlChar*>(name)) != nullptr;
    }

private:
    // Loops over siblings and recurses only into children, so the stack grows with the nesting
    // depth, not with the number of nodes.
    static void Walk(xmlNode* node, const std::function<void(xmlNode*)>& visit) {
        for (xmlNode* n = node; n; n = n->next) {
            if (n->type == XML_ELEMENT_NODE) visit(n);
            Walk(n->children, visit);
        }
    }
    xmlDocPtr doc_ = nullptr;
};

// The target of a graph page's spreadsheet link when no spreadsheet was written.
constexpr char kNotCreated[] = "NotCreated";

bool HasScheme(const std::string& link) {
    size_t i = 0;
    if (link.empty() || !std::isalpha(static_cast<unsigned char>(link[0]))) return false;
    while (i < link.size() && (std::isalnum(static_cast<unsigned char>(link[i])) || link[i] == '+' ||
                               link[i] == '-' || link[i] == '.'))
        ++i;
    return i > 1 && i < link.size() && link[i] == ':';
}

// Decodes only complete escapes: "a%20b" becomes "a b", while "100%" and "%zz" stay as they are.
std::string PercentDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Compares the normalized names only, so neither path has to exist. The slash added to the root
// keeps "/out/run2/a.html" from counting as inside "/out/run".
bool Inside(const fs::path& file, const fs::path& root) {
    const std::string f = file.lexically_normal().string();
    std::string r = root.lexically_normal().string();
    if (!r.empty() && r.back() != '/') r += '/';
    return f.compare(0, r.size(), r) == 0;
}

// Text as a browser shows it: runs of whitespace and no-break spaces (&nbsp;) as one blank, none at
// the ends.
std::string AsShown(std::string raw) {
    // libxml2 hands out UTF-8, where a no-break space is these two bytes. They become a plain
    // blank first, so that the loop below merges them with their neighbours.
    for (size_t at = raw.find("\xC2\xA0"); at != std::string::npos; at = raw.find("\xC2\xA0", at)) raw.replace(at, 2, " ");
    std::string text;
    for (char c : raw) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            // A blank is added only after visible text and never after another blank, so at most
            // one is left to remove at the end.
            if (!text.empty() && text.back() != ' ') text += ' ';
        } else {
            text += c;
        }
    }
    if (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The text of an element and what it holds, as shown.
std::string ShownText(xmlNode* node) {
    // The content is an allocated copy that may be null. It joins the texts of nested elements
    // without a separator, unlike CollectText.
    xmlChar* content = xmlNodeGetContent(node);
    const std::string raw = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return AsShown(raw);
}

std::string ElementName(xmlNode* node) { return Lower(reinterpret_cast<const char*>(node->name)); }

// A session's summary page: a report's "summary.html", the import's "FD.html", or the page named
// after its folder beside that folder's session file.
bool IsSummaryPage(const fs::path& file) {
    const std::string name = Lower(file.filename().string());
    if (name == "summary.html" || name == "fd.html") return true;
    std::error_code ec;
    const fs::path folder = file.parent_path();
    // For example "run1/run1.html" counts when "run1/run1.sba" exists. The error_code overload
    // makes a failed lookup a plain no instead of an exception.
    return file.stem() == folder.filename() && fs::is_regular_file(folder / (file.stem().string() + ".sba"), ec);
}

// A summary page shows the summary's lines: the period in a row of a table, and at least one row of a
// caption and its value ("Duration:", "10 minutes."). A report made without a summary has the welcome
// page (titled "Welcome") in its place.
void CheckSummaryLines(const Page& page, const std::string& name, TOutputCheck& out) {
    bool period = false, value = false, welcome = false;
    page.ForEachElement([&](xmlNode* row) {
        if (ElementName(row) == "title" && ShownText(row) == "Welcome") welcome = true;
        if (ElementName(row) != "tr") return;
        std::vector<std::string> cells;
        // Only direct cells are taken, since the rows of a nested table are visited on their own.
        for (xmlNode* c = row->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE && (ElementName(c) == "td" || ElementName(c) == "th")) cells.push_back(ShownText(c));
        // Compares the first 7 characters, the length of "Period:", so a cell that goes on with
        // the dates also counts.
        if (!cells.empty() && cells[0].compare(0, 7, "Period:") == 0) period = true;
        if (cells.size() >= 2 && !cells[0].empty() && cells[0].back() == ':' && !cells[1].empty()) value = true;
    });
    // The welcome page excuses only "summary.html"; an import's page or a session's page must show
    // its summary even with that title.
    if (welcome && Lower(fs::path(name).filename().string()) == "summary.html") return;
    if (!period) out.Errors.push_back(name + ": a summary page without its summary: no \"Period:\" line in a table");
    if (!value) out.Errors.push_back(name + ": a summary page without its summary: no line of a caption and its value");
}

// Holds the state of one check run. The root must be absolute and normalized like the files,
// because Inside compares them as text.
class Checker {
public:
    Checker(fs::path root, std::string encoding) : root_(std::move(root)), encoding_(std::move(encoding)) {}

    void Check(const fs::path& file, TOutputCheck& out) {
        const std::string key = file.lexically_normal().string();
        // The path is marked before the page is read, so two pages linking to each other end here
        // instead of recursing forever. Normalizing makes "a/../b.html" and "b.html" one key.
        if (!seen_.insert(key).second) return;
        out.Checked.push_back(key);
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) {
            out.Errors.push_back(key + ": missing or no plain file");
            return;
        }
        const std::string ext = Lower(file.extension().string());
        // The decoders need somewhere to put the size; only their success matters here.
        int w = 0, h = 0;
        if (ext == ".html" || ext == ".htm") {
            CheckPage(file, out);
        } else if (ext == ".png") {
            if (!DecodePngFile(key, w, h)) out.Errors.push_back(key + ": no decodable PNG image");
        } else if (ext == ".jpg" || ext == ".jpeg") {
            if (!DecodeJpegFile(key, w, h)) out.Errors.push_back(key + ": no decodable JPEG image");
        } else if (ext == ".gif") {
            if (!DecodeGifFile(key, w, h)) out.Errors.push_back(key + ": no decodable GIF image");
        } else if (ext == ".xls" || ext == ".xlsx") {
            std::vector<std::vector<std::string>> rows;
            std::string error;
            if (!ReadSpreadsheetFile(key, rows, error)) out.Errors.push_back(key + ": no readable spreadsheet: " + error);
        } else {
            std::string bytes;
            if (!ReadBytes(key, bytes)) out.Errors.push_back(key + ": cannot be read");
        }
    }

private:
    void CheckPage(const fs::path& file, TOutputCheck& out) {
        const std::string name = file.lexically_normal().string();
        std::unique_ptr<Page> page;
        try {
            page = std::make_unique<Page>(name, encoding_);
        } catch (const std::exception& e) {
            out.Errors.push_back(e.what());
            return;
        }
        // Anchors and links are gathered in one pass before any link is judged, because an anchor
        // may stand below the link that names it.
        std::set<std::string> anchors;
        std::vector<std::string> links;
        page->ForEachElement([&](xmlNode* n) {
            for (const char* a : {"id", "name"})
                if (Page::HasAttr(n, a)) anchors.insert(Page::Attr(n, a));
            for (const char* a : {"src", "href"})
                if (Page::HasAttr(n, a)) links.push_back(Page::Attr(n, a));
        });
        const std::string lowerName = Lower(reinterpret_cast<const char*>(page->Root()->name));
        // A wrong root element is recorded, but the page's links are still checked.
        if (lowerName != "html") out.Errors.push_back(name + ": the root element is " + lowerName);
        if (IsSummaryPage(file)) CheckSummaryLines(*page, name, out);
        for (const std::string& link : links) {
            if (link.empty()) {
                out.Errors.push_back(name + ": an empty link");
                continue;
            }
            if (HasScheme(link) || link == kNotCreated) continue;
            if (link[0] == '#') {
                if (!anchors.count(link.substr(1))) out.Errors.push_back(name + ": no anchor for " + link);
                continue;
            }
            std::string target = link.substr(0, link.find_first_of("#?"));
            std::replace(target.begin(), target.end(), '\\', '/');
            // The fragment and query are cut before decoding, so an escaped "#" stays part of the
            // name: "a%23b.html#top" leads to the file "a#b.html". An absolute target replaces the
            // page's folder, and the root test below then judges it.
            const fs::path resolved = (file.parent_path() / PercentDecoded(target)).lexically_normal();
            if (!Inside(resolved, root_)) {
                out.Errors.push_back(name + ": the link " + link + " leaves " + root_.string());
                continue;
            }
            // Depth first: everything reachable from this target is checked before the page's next
            // link.
            Check(resolved, out);
        }
    }

    fs::path root_;
    std::string encoding_;
    std::set<std::string> seen_;
};

void CollectText(xmlNode* node, std::string& text) {
    for (xmlNode* n = node; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE) {
            const std::string tag = Lower(reinterpret_cast<const char*>(n->name));
            // Skips the element with its children but goes on with its siblings.
            if (tag == "script" || tag == "style") continue;
        }
        if (n->type == XML_TEXT_NODE && n->content) {
            text += reinterpret_cast<const char*>(n->content);
            // Keeps the texts of neighbouring cells or paragraphs apart; AsShown later reduces
            // surplus blanks to one.
            text += ' ';
        }
        CollectText(n->children, text);
    }
}

}  // namespace

TOutputCheck CheckOutputs(const std::string& file, const std::string& root, const std::string& encoding) {
    TOutputCheck out;
    const fs::path start = fs::absolute(fs::path(file)).lexically_normal();
    // Without a root the start file's own folder is the limit, so links into its subfolders are
    // followed and links above it are faults.
    const fs::path base = root.empty() ? start.parent_path() : fs::absolute(fs::path(root)).lexically_normal();
    Checker(base, encoding).Check(start, out);
    return out;
}

std::string PageText(const std::string& file, const std::string& encoding) {
    Page page(file, encoding);
    std::string raw;
    CollectText(page.Root(), raw);
    return AsShown(raw);
}

std::vector<std::string> PageAttributeValues(const std::string& file, const std::string& name,
                                             const std::string& encoding) {
    Page page(file, encoding);
    std::vector<std::string> values;
    page.ForEachElement([&](xmlNode* n) {
        // Asking HasAttr first keeps an attribute with an empty value in the result as an empty
        // string.
        if (Page::HasAttr(n, name.c_str())) values.push_back(Page::Attr(n, name.c_str()));
    });
    return values;
}

}  // namespace sba
