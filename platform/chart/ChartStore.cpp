/*
 * Turns a chart into sectioned text and back. One walk serves both ways: ChartSettings and the
 * Fields methods name the settings, and the visitor passed in either prints them (TWriter) or
 * looks them up (TReader), so saving and loading share one list of keys. Loading has two passes:
 * ReadSections checks the outline of the whole text and collects its sections, then
 * LoadChartFromStream applies them to a new chart, the fixed parts first because they create the
 * custom axes that axis sections refer to.
 */
#include "ChartStore.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <istream>
#include <map>
#include <ostream>
#include <sstream>
#include <type_traits>
#include <vector>

#include "DateTime.h"
#include "TextCap.h"

namespace sba {

EChartStoreError::EChartStoreError(const std::string& fileName, int line, const std::string& what)
    : Exception("Chart settings file '" + fileName + "'" + (line > 0 ? " line " + std::to_string(line) : "") + ": " + what),
      fileName_(fileName), line_(line) {}

namespace {

const char* const kMagic = "SbaChartCfg";
// ReadSections tests for this line before it tests for '[', or the marker would pass for a section
// named End.
const char* const kEnd = "[End]";

// ---- Texts and numbers.

// LineFeed: how a line feed is written ("\n" in a text; "\x0A" inside one line of several, where
// "\n" parts the lines).
std::string Escape(const std::string& s, const char* lineFeed = "\\n") {
    std::string out;
    // Taken as unsigned so that the bytes of a UTF-8 character, 0x80 and up, pass through
    // unchanged; as negative signed chars they would count as below 0x20 and be escaped.
    for (unsigned char ch : s) {
        switch (ch) {
        case '\\': out += "\\\\"; break;
        case '\n': out += lineFeed; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case ';': out += "\\;"; break;
        default:
            if (ch < 0x20 || ch == 0x7F) {
                // Four characters and the closing zero: byte 0x07 becomes \x07.
                char buf[5];
                std::snprintf(buf, sizeof buf, "\\x%02X", ch);
                out += buf;
            } else out += static_cast<char>(ch);
        }
    }
    return out;
}

// Undoes Escape for both spellings of a line feed. Returns false on a lone backslash at the end,
// an unknown letter or a \x without two hex digits; out then holds the part decoded so far.
bool Unescape(const std::string& s, std::string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (++i >= s.size()) return false;
        switch (s[i]) {
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case ';': out += ';'; break;
        case 'x': {
            // i stands on the x and the digits at i + 1 and i + 2: in \x0A alone i is 1 and the
            // size 4, so index 3 is still inside.
            if (i + 2 >= s.size()) return false;
            unsigned v = 0;
            const auto r = std::from_chars(s.data() + i + 1, s.data() + i + 3, v, 16);
            if (r.ec != std::errc() || r.ptr != s.data() + i + 3) return false;
            out += static_cast<char>(v);
            i += 2;
            break;
        }
        default: return false;
        }
    }
    return true;
}

// std::to_chars without a precision gives the shortest text that reads back as the same double,
// with a '.' whatever the locale: 0.1 stays "0.1".
std::string DoubleText(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Accepts a number only when it fills the whole text: "12" passes, while "", " 12", "+12", "12px"
// and a value too large for T fail. After a failure v may already hold the leading digits (12 for
// "12px"), so callers parse into a local.
template <class T>
bool ParseNumber(const std::string& s, T& v) {
    if (s.empty()) return false;
    const char* b = s.data();
    const char* e = s.data() + s.size();
    const auto r = std::from_chars(b, e, v);
    return r.ec == std::errc() && r.ptr == e;
}

// The escaped lines of a value of several lines, split at each "\n" that is no escaped backslash's.
std::vector<std::string> SplitLines(const std::string& s) {
    std::vector<std::string> out(1);
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
            out.emplace_back();
            ++i;
        } else if (s[i] == '\\' && i + 1 < s.size()) {
            // Other escapes are copied in pairs and stay escaped, so the second backslash of a
            // pair cannot begin a "\n": a\\nb remains one line.
            out.back() += s[i];
            out.back() += s[++i];
        } else {
            out.back() += s[i];
        }
    }
    return out;
}

// Splits at unescaped ';'.
std::vector<std::string> SplitFields(const std::string& s) {
    // The pieces stay escaped: 1;2;0;a\;b gives 1, 2, 0 and a\;b, and the caller unescapes the
    // label. An empty field still counts as a field.
    std::vector<std::string> out(1);
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            out.back() += s[i];
            out.back() += s[++i];
        } else if (s[i] == ';') out.emplace_back();
        else out.back() += s[i];
    }
    return out;
}

// ---- Writing.

class TWriter : public TChartFields {
public:
    explicit TWriter(std::ostream& out) : out_(out) {}
    // Written as 1 or 0 because TReader reads a bool through its int32_t path.
    void Field(const std::string& n, bool& v) override { out_ << n << '=' << (v ? 1 : 0) << '\n'; }
    void Field(const std::string& n, int32_t& v) override { out_ << n << '=' << v << '\n'; }
    void Field(const std::string& n, int64_t& v) override { out_ << n << '=' << v << '\n'; }
    void Field(const std::string& n, uint32_t& v) override { out_ << n << '=' << v << '\n'; }
    void Field(const std::string& n, double& v) override { out_ << n << '=' << DoubleText(v) << '\n'; }
    void Field(const std::string& n, std::string& v) override { out_ << n << '=' << Escape(v) << '\n'; }
    // A line holding a, a line feed and b, followed by a line c, becomes a\x0Ab\nc, which
    // SplitLines parts only before the c.
    void Lines(const std::string& n, std::vector<std::string>& lines) override {
        out_ << n << '=';
        for (size_t i = 0; i < lines.size(); ++i) out_ << (i ? "\\n" : "") << Escape(lines[i], "\\x0A");
        out_ << '\n';
    }
    using TChartFields::Field;

private:
    std::ostream& out_;
};

// ---- Reading.

struct TValue {
    std::string text;
    int line;
};

// One section as collected, before its values are interpreted. Keys that no Fields method asks for
// just stay in values, which is how unknown ones come to be ignored.
struct TSection {
    std::string name;
    int line = 0;
    // A key given twice keeps its last value.
    std::map<std::string, TValue> values;
    std::vector<TValue> rows;  // "P=" and "L=" lines in order
};

class TReader : public TChartFields {
public:
    // Holds references to the section and the name, so both must outlive the reader.
    TReader(const TSection& s, const std::string& file) : s_(s), file_(file) {}
    void Field(const std::string& n, bool& v) override {
        // Starting from the present value makes a missing key keep it; a number other than 0 reads
        // as true.
        int32_t i = v;
        Field(n, i);
        v = i != 0;
    }
    void Field(const std::string& n, int32_t& v) override { Number(n, v); }
    void Field(const std::string& n, int64_t& v) override { Number(n, v); }
    void Field(const std::string& n, uint32_t& v) override { Number(n, v); }
    void Field(const std::string& n, double& v) override { Number(n, v); }
    void Field(const std::string& n, int32_t& v, TSettingRange range) override {
        // The clamp runs even when the key is missing, so a default survives only if it lies
        // within the range.
        Number(n, v);
        v = static_cast<int32_t>(std::clamp<double>(v, range.Min, range.Max));
    }
    void Field(const std::string& n, double& v, TSettingRange range) override {
        const double before = v;
        Number(n, v);
        // "nan" parses as a number and std::clamp would hand it through, since comparisons with
        // NaN are false; the earlier value is kept instead. An infinite value ends at a limit.
        v = std::isnan(v) ? before : std::clamp(v, range.Min, range.Max);
    }
    void Field(const std::string& n, std::string& v) override {
        const TValue* x = Find(n);
        if (!x) return;
        // A bad escape leaves v partly filled; the loader is then filling a chart that the
        // exception discards.
        if (!Unescape(x->text, v)) throw EChartStoreError(file_, x->line, "bad escape in the value of " + n);
        if (CapText(v)) textsCut_ = true;
    }
    // The lines of several; no more characters in all than one text holds.
    void Lines(const std::string& n, std::vector<std::string>& lines) override {
        const TValue* x = Find(n);
        if (!x) return;
        lines.clear();
        // An empty value means no lines, not one empty line.
        if (x->text.empty()) return;
        size_t room = kMaxChartTextChars;  // a line break counts as a character
        for (const std::string& piece : SplitLines(x->text)) {
            // Lines remain but the room is used up, so the rest is dropped and reported as cut.
            if (room == 0) {
                textsCut_ = true;
                break;
            }
            std::string line;
            if (!Unescape(piece, line)) throw EChartStoreError(file_, x->line, "bad escape in the value of " + n);
            if (CapText(line, room)) textsCut_ = true;
            // std::min keeps the unsigned count from wrapping: with room 10, a line of 4
            // characters leaves 5, and one that fills all 10 leaves 0 instead of 10 - 11.
            room -= std::min(room, Utf8Length(line) + 1);
            lines.push_back(std::move(line));
        }
    }
    using TChartFields::Field;
    bool TextsCut() const { return textsCut_; }

private:
    const TValue* Find(const std::string& n) const {
        auto it = s_.values.find(n);
        return it == s_.values.end() ? nullptr : &it->second;
    }
    template <class T>
    void Number(const std::string& n, T& v) {
        const TValue* x = Find(n);
        if (!x) return;
        // Parsed aside so that v changes only after the whole text has passed.
        T parsed{};
        if (!ParseNumber(x->text, parsed)) throw EChartStoreError(file_, x->line, "bad number for " + n + ": '" + x->text + "'");
        // Only int32_t is limited: 100000 becomes 32767, while uint32_t colours and int64_t tags
        // keep their full range. A number too large for int32_t itself, such as 3000000000, has
        // already thrown above.
        if constexpr (std::is_same_v<T, int32_t>) parsed = std::clamp(parsed, -kMaxChartSetting, kMaxChartSetting);
        v = parsed;
    }
    const TSection& s_;
    const std::string& file_;
    bool textsCut_ = false;
};

void ChartSettings(TChartFields& f, TChart& c) {
    f.Field("Color", c.Color);
    // Values whose type may differ from what Field binds to go through a local and back; on
    // writing, that stores the same value again.
    int32_t cursor = c.Cursor;
    f.Field("Cursor", cursor);
    c.Cursor = cursor;
    int64_t tag = c.Tag;
    f.Field("Tag", tag);
    c.Tag = static_cast<intptr_t>(tag);
    f.Field("MarginLeft", c.MarginLeft, kPercentSetting);
    f.Field("MarginTop", c.MarginTop, kPercentSetting);
    f.Field("MarginRight", c.MarginRight, kPercentSetting);
    f.Field("MarginBottom", c.MarginBottom, kPercentSetting);
    f.Field("View3D", c.View3D);
    f.Field("Chart3DPercent", c.Chart3DPercent, kPercentSetting);
    f.Field("Orthogonal", c.Orthogonal);
    f.Field("AllowPanning", c.AllowPanning);
    f.Field("AutoRepaint", c.AutoRepaint);
    // On reading, the missing axes are made here so that the axis sections find them later; on
    // writing, the count is already reached and the loop does nothing. It only adds axes, and
    // stops at 1000 however large a number the file names.
    int32_t customAxes = c.CustomAxisCount();
    f.Field("CustomAxes", customAxes);
    while (c.CustomAxisCount() < customAxes && c.CustomAxisCount() < 1000) c.AddCustomAxis();
}

// The parts of a chart by section name, in the order they are written.
template <class F>
void ForEachPart(TChart& c, F&& part) {
    // "Chart" comes first, and the loader follows this order instead of the file's, so the custom
    // axes exist before an axis section is applied. A part left out of this list is neither saved
    // nor loaded.
    part("Chart", [&](TChartFields& f) { ChartSettings(f, c); });
    part("Title", [&](TChartFields& f) { c.Title.Fields(f); });
    part("SubTitle", [&](TChartFields& f) { c.SubTitle.Fields(f); });
    part("Legend", [&](TChartFields& f) { c.Legend.Fields(f); });
    part("BackWall", [&](TChartFields& f) { c.BackWall.Fields(f); });
    part("LeftWall", [&](TChartFields& f) { c.LeftWall.Fields(f); });
    part("BottomWall", [&](TChartFields& f) { c.BottomWall.Fields(f); });
    part("Zoom", [&](TChartFields& f) { c.Zoom.Fields(f); });
}

}  // namespace

void SaveChartToStream(const TChart& chart, std::ostream& out) {
    TChart& c = const_cast<TChart&>(chart);  // the walk reads only
    TWriter w(out);
    out << kMagic << ' ' << kChartStoreVersion << '\n';
    ForEachPart(c, [&](const char* name, auto&& fields) {
        out << '[' << name << "]\n";
        fields(w);
    });
    // Ids run from the built-in axes straight on to the custom ones: with two custom axes the last
    // id is aidFirstCustom + 1.
    for (int id = 0; id < aidFirstCustom + c.CustomAxisCount(); ++id) {
        out << "[Axis " << id << "]\n";
        c.AxisById(id)->Fields(w);
    }
    for (int i = 0; i < c.SeriesCount(); ++i) {
        TChartSeries& s = *c.Series(i);
        // Kind stands outside Fields because the loader must know it before it can create the
        // object whose Fields it calls.
        out << "[Series " << i << "]\nKind=" << SeriesKindName(s.Kind()) << '\n';
        s.Fields(w);
        out << "Points=" << s.Count() << '\n';
        // A row looks like P=1;2.5;255;North, with the end as a fifth field for a Gantt series.
        // Colors, Labels and EndValues may be shorter than the points; clAutoColor, an empty label
        // and the start value fill the gaps, since ReadPoints insists on the exact number of
        // fields.
        const auto* gantt = dynamic_cast<const TGanttSeries*>(&s);
        for (size_t p = 0; p < s.Count(); ++p) {
            out << "P=" << DoubleText(s.XValues[p]) << ';' << DoubleText(s.YValues[p]) << ';'
                << (p < s.Colors.size() ? s.Colors[p] : clAutoColor) << ';' << Escape(p < s.Labels.size() ? s.Labels[p] : "");
            if (gantt) out << ';' << DoubleText(p < gantt->EndValues.Count() ? gantt->EndValues[p] : s.XValues[p]);
            out << '\n';
        }
    }
    for (int i = 0; i < c.ToolCount(); ++i) {
        TChartTool& t = *c.Tool(i);
        out << "[Tool " << i << "]\nKind=" << ToolKindName(t.Kind()) << '\n';
        t.Fields(w);
        if (const auto* draw = dynamic_cast<const TDrawLineTool*>(&t)) {
            out << "Lines=" << draw->Lines.size() << '\n';
            for (const TDrawLine& l : draw->Lines)
                out << "L=" << DoubleText(l.StartPos.X) << ';' << DoubleText(l.StartPos.Y) << ';' << DoubleText(l.EndPos.X)
                    << ';' << DoubleText(l.EndPos.Y) << '\n';
        }
    }
    // ReadSections refuses a text without this line, which is how a file cut short is noticed.
    out << kEnd << '\n';
}

// The file is written beside its place and renamed over it, so a failed save leaves the old file.
void SaveChartToFile(const TChart& chart, const std::string& fileName) {
    struct stat st;
    // A name that does not exist yet passes; a directory or device is refused before anything is
    // written.
    if (stat(fileName.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) throw EChartStoreError(fileName, 0, "is not a regular file");
    // Built in memory first, so an exception from the walk leaves no temporary file behind.
    std::ostringstream text;
    SaveChartToStream(chart, text);
    const std::string temp = fileName + ".saving~";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) throw EChartStoreError(fileName, 0, std::string("cannot be written: ") + std::strerror(errno));
        const std::string s = text.str();
        out.write(s.data(), static_cast<std::streamsize>(s.size()));
        // Closing flushes the buffer, so a full disk may show only now; that is why the stream is
        // tested afterwards.
        out.close();
        if (!out) {
            std::remove(temp.c_str());
            throw EChartStoreError(fileName, 0, "cannot be written");
        }
    }
    if (std::rename(temp.c_str(), fileName.c_str()) != 0) {
        // Kept before std::remove, which may set errno anew.
        const int e = errno;
        std::remove(temp.c_str());
        throw EChartStoreError(fileName, 0, std::string("cannot be written: ") + std::strerror(e));
    }
}

namespace {

// Reads the first line and sets lineNo to 1, from where ReadSections counts on. Only the version's
// part before a '.' is compared: 1.7 is read as 1, while 2 is refused.
void ReadHeader(std::istream& in, const std::string& name, int& lineNo) {
    std::string line;
    if (!std::getline(in, line)) throw EChartStoreError(name, 1, "empty file, not a chart settings file");
    lineNo = 1;
    // Files with CR LF line ends are read too. Escape writes a CR within a value as \r, so a bare
    // one here belongs to the line end.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= 3 && static_cast<unsigned char>(line[0]) == 0xEF) line.erase(0, 3);  // byte order mark
    const std::string magic = std::string(kMagic) + ' ';
    if (line.compare(0, magic.size(), magic) != 0) throw EChartStoreError(name, 1, "not a chart settings file");
    const std::string version = line.substr(magic.size());
    const std::string major = version.substr(0, version.find('.'));
    int v = 0;
    if (!ParseNumber(major, v)) throw EChartStoreError(name, 1, "bad version '" + version + "'");
    if (v > kChartStoreVersion)
        throw EChartStoreError(name, 1, "version " + version + " is newer than this program reads (" +
                                            std::to_string(kChartStoreVersion) + ")");
}

std::vector<TSection> ReadSections(std::istream& in, const std::string& name) {
    int lineNo = 0;
    ReadHeader(in, name, lineNo);
    std::vector<TSection> sections;
    std::string line;
    bool ended = false;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (ended) {
            if (!line.empty()) throw EChartStoreError(name, lineNo, "text after the end marker");
            continue;
        }
        if (line.empty()) continue;
        if (line == kEnd) {
            ended = true;
            continue;
        }
        if (line.front() == '[') {
            // A lone "[" fails here as well, so the substr below has both brackets to strip.
            if (line.back() != ']') throw EChartStoreError(name, lineNo, "bad section line");
            sections.push_back({line.substr(1, line.size() - 2), lineNo, {}, {}});
            continue;
        }
        // The first '=' parts key and value, so a value may hold more of them: Text=a=b gives the
        // value a=b.
        const size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0) throw EChartStoreError(name, lineNo, "neither a section nor Key=Value");
        if (sections.empty()) throw EChartStoreError(name, lineNo, "a value before the first section");
        const std::string key = line.substr(0, eq);
        TValue value{line.substr(eq + 1), lineNo};
        // Rows repeat their key, so they go into a list; a map entry would keep only the last
        // point.
        if (key == "P" || key == "L") sections.back().rows.push_back(value);
        else sections.back().values[key] = value;
    }
    // Names the line after the last one read, where the marker was expected.
    if (!ended) throw EChartStoreError(name, lineNo + 1, "the file ends before its end marker");
    return sections;
}

// Takes the number from a heading: with the prefix "Axis", "Axis 3" gives 3, while "Axis", "Axis3"
// and "Axis x" give -1. A negative number comes back as it is, so callers test for >= 0.
int SectionIndex(const std::string& section, const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (section.compare(0, n, prefix) != 0 || section.size() == n || section[n] != ' ') return -1;
    int i = -1;
    return ParseNumber(section.substr(n + 1), i) ? i : -1;
}

// Compares the count a section states with the rows collected: Points=3 over two P lines throws
// "the section holds 2 of its 3 points". The callers want only this check and walk the rows
// themselves.
int Count(const TSection& s, const char* key, const std::string& name) {
    auto it = s.values.find(key);
    int n = 0;
    if (it == s.values.end()) return 0;
    if (!ParseNumber(it->second.text, n) || n < 0)
        throw EChartStoreError(name, it->second.line, std::string("bad count for ") + key);
    if (static_cast<size_t>(n) != s.rows.size())
        throw EChartStoreError(name, s.line, "the section holds " + std::to_string(s.rows.size()) + " of its " +
                                                 std::to_string(n) + " " + (std::string(key) == "Points" ? "points" : "lines"));
    return n;
}

double RowDouble(const std::vector<std::string>& f, size_t i, const TValue& row, const std::string& name) {
    double v = 0;
    if (i >= f.size() || !ParseNumber(f[i], v)) throw EChartStoreError(name, row.line, "bad number in a data line");
    return v;
}

// A value of a list of dates that lies within a date.
double RowDate(const std::vector<std::string>& f, size_t i, const TValue& row, const std::string& name, bool dateTime) {
    const double v = RowDouble(f, i, row, name);
    // Applies only to lists marked DateTime; in a plain list the same number is just a value.
    if (dateTime && !IsDateTime(v)) throw EChartStoreError(name, row.line, "a point's time '" + f[i] + "' lies outside any date");
    return v;
}

// True when a label was cut.
bool ReadPoints(TChartSeries& s, const TSection& sec, const std::string& name) {
    bool cut = false;
    Count(sec, "Points", name);
    auto* gantt = dynamic_cast<TGanttSeries*>(&s);
    // An exception in the loop skips EndUpdate; the loader then destroys the half-filled series,
    // which no chart owns yet.
    s.BeginUpdate();
    for (const TValue& row : sec.rows) {
        const std::vector<std::string> f = SplitFields(row.text);
        // The exact count also catches a ';' left unescaped in a label, which would otherwise
        // shift the fields after it.
        if (f.size() != (gantt ? 5u : 4u)) throw EChartStoreError(name, row.line, "a point needs " + std::to_string(gantt ? 5 : 4) + " fields");
        const double x = RowDate(f, 0, row, name, s.XValues.DateTime), y = RowDate(f, 1, row, name, s.YValues.DateTime);
        uint32_t color = 0;
        if (!ParseNumber(f[2], color)) throw EChartStoreError(name, row.line, "bad colour in a point");
        std::string label;
        if (!Unescape(f[3], label)) throw EChartStoreError(name, row.line, "bad escape in a point's label");
        cut |= CapText(label);
        if (gantt) gantt->AddGantt(x, RowDate(f, 4, row, name, s.XValues.DateTime), y, label, color);
        else s.AddXY(x, y, label, color);
    }
    s.EndUpdate();
    return cut;
}

// Appends to the lines the tool already has, so it expects a tool fresh from NewTool.
void ReadLines(TDrawLineTool& t, const TSection& sec, const std::string& name) {
    Count(sec, "Lines", name);
    for (const TValue& row : sec.rows) {
        const std::vector<std::string> f = SplitFields(row.text);
        if (f.size() != 4) throw EChartStoreError(name, row.line, "a line needs 4 fields");
        t.Lines.push_back({{RowDouble(f, 0, row, name), RowDouble(f, 1, row, name)},
                           {RowDouble(f, 2, row, name), RowDouble(f, 3, row, name)}});
    }
}

// Unlike other keys, Kind has no default: without it the loader cannot tell what to create.
std::string KindOf(const TSection& sec, const std::string& name) {
    auto it = sec.values.find("Kind");
    if (it == sec.values.end()) throw EChartStoreError(name, sec.line, "section " + sec.name + " names no Kind");
    return it->second.text;
}

}  // namespace

bool LoadChartFromStream(TChart& chart, std::istream& in, const std::string& name) {
    const std::vector<TSection> sections = ReadSections(in, name);
    TChart fresh;
    bool cut = false;
    // The first section of a name wins; a later one with the same name is passed over.
    auto find = [&](const std::string& n) -> const TSection* {
        for (const TSection& s : sections)
            if (s.name == n) return &s;
        return nullptr;
    };
    ForEachPart(fresh, [&](const char* part, auto&& fields) {
        if (const TSection* s = find(part)) {
            TReader r(*s, name);
            fields(r);
            cut |= r.TextsCut();
        }
    });
    // Series and tools are added in file order, and their heading numbers need only be 0 or more:
    // "Series 5" ahead of "Series 2" is added first. An axis number, by contrast, picks the axis.
    // Headings that match nothing are skipped.
    for (const TSection& s : sections) {
        if (const int id = SectionIndex(s.name, "Axis"); id >= 0) {
            TChartAxis* a = fresh.AxisById(id);
            if (!a) throw EChartStoreError(name, s.line, "no axis " + std::to_string(id) + " (see CustomAxes)");
            TReader r(s, name);
            a->Fields(r);
            cut |= r.TextsCut();
        } else if (SectionIndex(s.name, "Series") >= 0) {
            TSeriesKind kind;
            const std::string k = KindOf(s, name);
            if (!SeriesKindFromName(k, kind)) throw EChartStoreError(name, s.line, "unknown series kind '" + k + "'");
            std::unique_ptr<TChartSeries> series = NewSeries(kind);
            TReader r(s, name);
            // Must precede ReadPoints, which consults the DateTime flags of the value lists and so
            // needs the series with its settings already read.
            series->Fields(r);
            cut |= r.TextsCut();
            cut |= ReadPoints(*series, s, name);
            fresh.AddSeries(std::move(series));
        } else if (SectionIndex(s.name, "Tool") >= 0) {
            TToolKind kind;
            const std::string k = KindOf(s, name);
            if (!ToolKindFromName(k, kind)) throw EChartStoreError(name, s.line, "unknown tool kind '" + k + "'");
            std::unique_ptr<TChartTool> tool = NewTool(kind);
            TReader r(s, name);
            tool->Fields(r);
            cut |= r.TextsCut();
            if (auto* draw = dynamic_cast<TDrawLineTool*>(tool.get())) ReadLines(*draw, s, name);
            fresh.AddTool(std::move(tool));
        }
    }
    // Reached only when nothing above has thrown; until here the caller's chart is untouched.
    chart.Assign(fresh);
    return cut;
}

bool LoadChartFromFile(TChart& chart, const std::string& fileName) {
    // The type is tested before opening, because opening a FIFO would wait for a writer and a
    // directory may open and fail only at the first read.
    struct stat st;
    if (stat(fileName.c_str(), &st) != 0) throw EChartStoreError(fileName, 0, std::string("cannot be opened: ") + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) throw EChartStoreError(fileName, 0, "is not a regular file");
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw EChartStoreError(fileName, 0, std::string("cannot be opened: ") + std::strerror(errno));
    return LoadChartFromStream(chart, in, fileName);
}

}  // namespace sba
