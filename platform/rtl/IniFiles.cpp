/*
 * Holds ini text as ordered sections of ordered entries and serves typed reads and writes from
 * them. Files come in blocks through ParseFile, texts in memory through Parse, and both hand
 * single lines to AddLine; Serialize turns the result back into text. The accessors call Refresh
 * before they touch the data, and those that alter it finish with Changed. For TIniFile these two
 * reload the file when its stamp differs and write it back at once, while TMemIniFile writes it in
 * UpdateFile.
 */
#include "IniFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string_view>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "RegularFile.h"
#include "SysUtils.h"

namespace sba {

namespace {

// Cuts every byte up to and including the blank, so tabs and other control characters too. The
// unsigned cast keeps bytes from 0x80 up from counting as negative and being cut. The result
// points into s and is valid no longer than s.
std::string_view TrimmedView(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

bool SameName(const std::string& a, const std::string& b, bool caseSensitive) {
    return caseSensitive ? a == b : SameText(a, b);
}

// A file put in place by a rename has another inode, so the stamp differs even when size and time
// agree. A file that cannot be examined has the fixed stamp "missing", so its later appearance
// also counts as a change.
std::string FileStamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return "missing";
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

}  // namespace

// ---- IniData

void IniData::Parse(const std::string& text) {
    Clear();
    Section* current = nullptr;
    // Line by line over the text itself: a value is copied once, into its entry.
    for (size_t p = 0, n = text.size(); p < n;) {
        size_t e = p;
        while (e < n && text[e] != '\n' && text[e] != '\r') ++e;
        AddLine(std::string_view(text).substr(p, e - p), current);
        // A CR followed by LF is one line end, and either alone is one as well. After a last line
        // without an end, p passes n and the loop stops.
        p = e < n && text[e] == '\r' && e + 1 < n && text[e + 1] == '\n' ? e + 2 : e + 1;
    }
}

// Sorts one line into a section header, a preamble line or an entry. current is the section that
// takes the entries; a header sets it to the section just added, and the caller keeps it from line
// to line.
void IniData::AddLine(std::string_view raw, Section*& current) {
    const std::string_view line = TrimmedView(raw);
    if (line.empty()) return;
    if (line[0] == ';' && !rules.KeepSemicolonLines) return;
    if (line[0] == '[') {
        // The rule decides what "[a]b]" means: as a whole line it names "a]b", otherwise the first
        // bracket ends the name "a" and the rest is dropped. A line without a usable closing
        // bracket is treated below like any other line.
        size_t close = rules.HeaderIsWholeLine ? (line.size() >= 2 && line.back() == ']' ? line.size() - 1
                                                                                         : std::string::npos)
                                               : line.find(']');
        if (close != std::string::npos) {
            sections.push_back(Section{std::string(TrimmedView(line.substr(1, close - 1))), {}});
            current = &sections.back();
            return;
        }
    }
    if (!current) {
        if (rules.KeepPreamble) preamble.emplace_back(line);
        return;
    }
    // The first = splits the line, so "a = b=c" gives key "a" and value "b=c". A comment, or a
    // line without =, is kept whole in key and marked isComment, which lets LineOf give it back.
    size_t eq = line.find('=');
    if (line[0] == ';' || eq == std::string::npos)
        current->entries.push_back(Entry{std::string(line), "", true});
    else
        current->entries.push_back(
            Entry{std::string(TrimmedView(line.substr(0, eq))), std::string(TrimmedView(line.substr(eq + 1))), false});
}

// Takes over the line's buffer for the value, so a very long value is not held twice. This serves
// plain key and value lines inside a section; the rest goes to the other overload, which copies
// what it keeps.
void IniData::AddLine(std::string&& line, Section*& current) {
    const std::string_view trimmed = TrimmedView(line);
    const size_t eq = trimmed.find('=');
    if (!current || trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '[' || eq == std::string::npos) {
        AddLine(std::string_view(line), current);
        return;
    }
    // A key and its value: the value keeps the line's bytes.
    std::string key(TrimmedView(trimmed.substr(0, eq)));
    const std::string_view value = TrimmedView(trimmed.substr(eq + 1));
    // The position is worked out before the erasing, which changes the bytes the views point at.
    // The tail goes first so that from stays right: in "k = v " the value starts at 4 with size 1,
    // erase(5) leaves "k = v" and erase(0, 4) leaves "v".
    const size_t from = static_cast<size_t>(value.data() - line.data()), size = value.size();
    line.erase(from + size);
    line.erase(0, from);
    current->entries.push_back(Entry{std::move(key), std::move(line), false});
}

// False with an empty error means there is no such file; false with a text means it could not be
// read. In both cases the data is empty, not half filled.
bool IniData::ParseFile(const std::string& path, std::string& error) {
    Clear();
    error.clear();
    struct stat st {};
    const int fd = OpenRegularFile(path, true, &st);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR) error = RegularFileRefusal(errno);
        return false;
    }
    // The code comes in as a parameter because close may overwrite errno.
    const auto refuse = [&](int code) {
        ::close(fd);
        Clear();
        error = RegularFileRefusal(code);
        return false;
    };
    if (st.st_size > MaxSideFileBytes) return refuse(EFBIG);
    Section* current = nullptr;
    std::string pending;  // a line whose end is still to come
    // Ini files are small and read often (every registry lookup reads the registry file): a block of
    // the file's size, left unfilled.
    const size_t blockSize = ReadBlockSize(st.st_size, size_t{1} << 20);
    const std::unique_ptr<char[]> block(new char[blockSize]);
    int64_t total = 0;
    for (;;) {
        const ssize_t got = ::read(fd, block.get(), blockSize);
        // A signal interrupted the read before it delivered anything; it is simply tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return refuse(errno);
        if (got == 0) break;
        total += got;
        // The file may grow while it is read: never more than the cap.
        if (total > MaxSideFileBytes) return refuse(EFBIG);
        const std::string_view text(block.get(), static_cast<size_t>(got));
        size_t p = 0;
        // A CR LF pair yields an extra empty line here, which AddLine drops. A pair split between
        // two blocks therefore needs no special care.
        for (size_t e; (e = text.find_first_of("\r\n", p)) != std::string_view::npos; p = e + 1) {
            if (pending.empty()) {
                AddLine(text.substr(p, e - p), current);
            } else {
                pending.append(text.substr(p, e - p));
                AddLine(std::move(pending), current);
                // A moved-from string has no promised content, and the pending.empty() test relies
                // on this one being empty.
                pending = std::string();
            }
        }
        const std::string_view rest = text.substr(p);
        // A line longer than a block is gathered once, in a buffer of the size the rest of the file
        // allows: no copy of it is made while it grows.
        const size_t longer = pending.size() + rest.size();
        // total already includes this block, so st_size - total is what should still come; the max
        // keeps it from going below zero when the file has grown.
        if (longer > blockSize && pending.capacity() < longer + blockSize)
            pending.reserve(longer + static_cast<size_t>(std::max<int64_t>(st.st_size - total, 0)) + blockSize);
        pending.append(rest);
    }
    ::close(fd);
    // The last line may have no line end, so it is still waiting here.
    if (!pending.empty()) AddLine(std::move(pending), current);
    return true;
}

// The rules place the blank lines: either one after each section, or one before each section
// except at the very start of the text.
std::string IniData::Serialize(const std::string& lineBreak) const {
    std::string out;
    for (const auto& l : preamble) out += l + lineBreak;
    bool first = preamble.empty();
    for (const auto& sec : sections) {
        if (!first && !rules.BlankLineAfterEachSection) out += lineBreak;
        first = false;
        out += "[" + sec.name + "]" + lineBreak;
        for (const auto& e : sec.entries) out += LineOf(e) + lineBreak;
        if (rules.BlankLineAfterEachSection) out += lineBreak;
    }
    return out;
}

void IniData::Clear() {
    preamble.clear();
    sections.clear();
}

std::string IniData::LineOf(const Entry& entry) {
    return entry.isComment ? entry.key : entry.key + "=" + entry.value;
}

// Unlike AddLine this trims nothing: "a = b" gives key "a " and value " b", so LineOf returns the
// very same line.
IniData::Entry IniData::EntryOfLine(const std::string& line) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) return Entry{line, "", true};
    return Entry{line.substr(0, eq), line.substr(eq + 1), false};
}

// With duplicate names the first section wins; they are not merged, so keys in a later one are not
// found through its name.
IniData::Section* IniData::FindSection(const std::string& name, bool caseSensitive) {
    for (auto& s : sections)
        if (SameName(s.name, name, caseSensitive)) return &s;
    return nullptr;
}

const IniData::Section* IniData::FindSection(const std::string& name, bool caseSensitive) const {
    for (const auto& s : sections)
        if (SameName(s.name, name, caseSensitive)) return &s;
    return nullptr;
}

// Does not look for an existing section of that name; callers try FindSection first.
IniData::Section& IniData::AddSection(const std::string& name) {
    sections.push_back(Section{name, {}});
    return sections.back();
}

// Removes all sections of the name, not just the first. Otherwise a duplicate would show up in its
// place at the next lookup.
void IniData::EraseSection(const std::string& name, bool caseSensitive) {
    for (auto it = sections.begin(); it != sections.end();) {
        if (SameName(it->name, name, caseSensitive)) it = sections.erase(it);
        else ++it;
    }
}

// Comment entries also keep their text in key, so they must be skipped or a bare line could pass
// for a key.
IniData::Entry* IniData::FindKey(Section& section, const std::string& key, bool caseSensitive) {
    for (auto& e : section.entries)
        if (!e.isComment && SameName(e.key, key, caseSensitive)) return &e;
    return nullptr;
}

const IniData::Entry* IniData::FindKey(const Section& section, const std::string& key, bool caseSensitive) {
    for (const auto& e : section.entries)
        if (!e.isComment && SameName(e.key, key, caseSensitive)) return &e;
    return nullptr;
}

// ---- TCustomIniFile

std::string TCustomIniFile::ReadString(const std::string& section, const std::string& key,
                                       const std::string& def) const {
    // Has to come before the lookup: it may parse the file again, and pointers into the old
    // sections would then be left dangling.
    Refresh();
    const IniData::Section* s = data_.FindSection(section, CaseSensitive);
    if (!s) return def;
    const IniData::Entry* e = IniData::FindKey(*s, key, KeysWithCase());
    return e ? e->value : def;
}

std::string TCustomIniFile::ReadStringHead(const std::string& section, const std::string& key, const std::string& def,
                                           size_t maxBytes) const {
    Refresh();
    const IniData::Section* s = data_.FindSection(section, CaseSensitive);
    const IniData::Entry* e = s ? IniData::FindKey(*s, key, KeysWithCase()) : nullptr;
    // A reference, so a long value is not copied in full just to take its head. The limit holds
    // for def as well.
    const std::string& value = e ? e->value : def;
    return value.substr(0, maxBytes);
}

std::string TCustomIniFile::ReadQuotedString(const std::string& section, const std::string& key,
                                             const std::string& def) const {
    // Tells a missing key from an empty value, which ReadString with "" as its default cannot do.
    if (!ValueExists(section, key)) return def;
    const std::string v = ReadString(section, key, "");
    // One outer pair is taken off; a lone quote mark is too short to be a pair and stays.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
    return v;
}

void TCustomIniFile::WriteQuotedString(const std::string& section, const std::string& key, const std::string& value) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    // Blanks at the ends would be trimmed when the file is parsed, so quotes protect them. A value
    // that itself starts with a quote gets another pair, which ReadQuotedString takes off again:
    // "a" with its quotes is stored as ""a"" and comes back unchanged.
    const bool quoted = !value.empty() && (blank(value.front()) || blank(value.back()) || value.front() == '"');
    WriteString(section, key, quoted ? "\"" + value + "\"" : value);
}

int64_t TCustomIniFile::ReadInt64(const std::string& section, const std::string& key, int64_t def) const {
    std::string v = ReadString(section, key, "");
    if (v.empty()) return def;
    return StrToInt64Def(v, def);
}

int32_t TCustomIniFile::ReadInteger(const std::string& section, const std::string& key, int32_t def) const {
    std::string v = ReadString(section, key, "");
    if (v.empty()) return def;
    return StrToIntDef(v, def);
}

// Every number other than 0 is true; text that is no number, such as "yes", gives the default.
bool TCustomIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double TCustomIniFile::ReadFloat(const std::string& section, const std::string& key, double def,
                                 char decimalSeparator) const {
    std::string v = ReadString(section, key, "");
    double d;
    // The point is tried first whatever separator the caller uses, since WriteFloat passes no
    // separator of its own. "1,5" is then read when the caller names the comma.
    if (TryStrToFloat(v, d, '.')) return d;
    if (decimalSeparator != '.' && TryStrToFloat(v, d, decimalSeparator)) return d;
    return def;
}

void TCustomIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    Refresh();
    IniData::Section* s = data_.FindSection(section, CaseSensitive);
    if (!s) s = &data_.AddSection(section);
    IniData::Entry* e = IniData::FindKey(*s, key, KeysWithCase());
    std::string v = TrimWrittenValues ? Trim(value) : value;
    // A line end would start a line of its own in the file (a key of the value's choosing): it is
    // written as a blank.
    std::replace_if(v.begin(), v.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    // An existing key keeps its place among the entries; a new one goes to the end of the section.
    if (e) e->value = v;
    else s->entries.push_back(IniData::Entry{key, v, false});
    Changed();
}

void TCustomIniFile::WriteInteger(const std::string& section, const std::string& key, int64_t value) {
    WriteString(section, key, IntToStr(value));
}

void TCustomIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void TCustomIniFile::WriteFloat(const std::string& section, const std::string& key, double value) {
    WriteString(section, key, FloatToStr(value));
}

// Counts preamble lines, headers and entries, but not the blank lines Serialize puts between
// sections.
size_t TCustomIniFile::LineCount() const {
    Refresh();
    size_t lines = data_.preamble.size();
    for (const IniData::Section& section : data_.sections) lines += 1 + section.entries.size();
    return lines;
}

bool TCustomIniFile::SectionExists(const std::string& section) const {
    Refresh();
    return data_.FindSection(section, CaseSensitive) != nullptr;
}

bool TCustomIniFile::ValueExists(const std::string& section, const std::string& key) const {
    Refresh();
    const IniData::Section* s = data_.FindSection(section, CaseSensitive);
    return s && IniData::FindKey(*s, key, KeysWithCase());
}

void TCustomIniFile::ReadSection(const std::string& section, TStringList& keys) const {
    Refresh();
    // Emptied before the lookup, so a missing section gives an empty list and not the caller's old
    // one.
    keys.Clear();
    if (const IniData::Section* s = data_.FindSection(section, CaseSensitive))
        for (const auto& e : s->entries)
            if (!e.isComment) keys.Add(e.key);
}

void TCustomIniFile::ReadSections(TStringList& sections) const {
    Refresh();
    sections.Clear();
    for (const auto& s : data_.sections) sections.Add(s.name);
}

// Gives whole "key=value" lines. Comments and lines without = are included only when
// AllLinesInSectionValues is set.
void TCustomIniFile::ReadSectionValues(const std::string& section, TStringList& pairs) const {
    Refresh();
    pairs.Clear();
    if (const IniData::Section* s = data_.FindSection(section, CaseSensitive))
        for (const auto& e : s->entries)
            if (!e.isComment || data_.rules.AllLinesInSectionValues) pairs.Add(IniData::LineOf(e));
}

void TCustomIniFile::EraseSection(const std::string& section) {
    Refresh();
    // Without a match Changed is not called, which for TIniFile saves rewriting the file.
    if (!data_.FindSection(section, CaseSensitive)) return;
    data_.EraseSection(section, CaseSensitive);
    Changed();
}

void TCustomIniFile::DeleteKey(const std::string& section, const std::string& key) {
    Refresh();
    IniData::Section* s = data_.FindSection(section, CaseSensitive);
    if (!s) return;
    auto& entries = s->entries;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (!it->isComment && SameName(it->key, key, KeysWithCase())) {
            entries.erase(it);
            Changed();
            // Leaves at once, since erase has made the iterator invalid. Only the first entry of
            // that key is removed; a duplicate further down then becomes the one found.
            return;
        }
    }
}

// Replaces all entries of the section, old comments included, while the section keeps its place in
// the file.
void TCustomIniFile::WriteSectionLines(const std::string& section, const TStringList& lines) {
    Refresh();
    IniData::Section* s = data_.FindSection(section, CaseSensitive);
    if (!s) s = &data_.AddSection(section);
    s->entries.clear();
    for (const std::string& line : lines) s->entries.push_back(IniData::EntryOfLine(line));
    Changed();
}

// A missing file counts as an empty one. One that cannot be read leaves its reason in readError_,
// and raises only when the caller asks for it.
void TCustomIniFile::LoadContents(bool raiseWhenUnreadable) const {
    readError_.clear();
    if (!fileName_.empty() && data_.ParseFile(fileName_, readError_)) return;
    if (raiseWhenUnreadable && !readError_.empty())
        throw EInOutError("Cannot read ini file \"" + fileName_ + "\": " + readError_);
    // Needed when there is no file name: ParseFile has not run then, and the earlier contents
    // would remain.
    data_.Clear();
}

void TCustomIniFile::WriteContents() const {
    if (fileName_.empty()) return;
    // The new text goes to a file beside the old one and is renamed over it, so a reader meets
    // either the old or the new contents, not a part. The process id keeps two processes from
    // sharing one temporary file.
    const std::string temp = fileName_ + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) throw EInOutError("Cannot write ini file \"" + fileName_ + "\"");
        out << data_.Serialize(LineBreak);
        // Pushes the buffered bytes out now, so that a full disk shows in the stream's state
        // before the rename gives up the good file.
        out.flush();
        if (!out) {
            std::remove(temp.c_str());
            throw EInOutError("Cannot write ini file \"" + fileName_ + "\"");
        }
    }
    if (std::rename(temp.c_str(), fileName_.c_str()) != 0) {
        std::remove(temp.c_str());
        throw EInOutError("Cannot write ini file \"" + fileName_ + "\"");
    }
}

// ---- TIniFile

TIniFile::TIniFile(const std::string& fileName) : TCustomIniFile(fileName) { Load(); }

void TIniFile::Load() const {
    // Taken before the reading: if the file changes in between, the stamp is already out of date
    // and the next Refresh loads again. Taken afterwards, it would hide that change.
    stamp_ = FileStamp(fileName_);
    LoadContents(false);
}

void TIniFile::Refresh() const {
    // Each access costs one stat; the file is parsed only when the stamp differs.
    if (FileStamp(fileName_) != stamp_) Load();
}

void TIniFile::Changed() {
    WriteContents();
    // Takes in the object's own write, which would otherwise look like a change from outside and
    // cause a reload.
    stamp_ = FileStamp(fileName_);
}

// Nothing is left to do, because Changed has already written each change.
void TIniFile::UpdateFile() {}

// ---- TMemIniFile

TMemIniFile::TMemIniFile(const std::string& fileName) : TCustomIniFile(fileName) { LoadContents(false); }

// Replaces the contents in memory and leaves the file as it is.
void TMemIniFile::SetText(const std::string& text) { data_.Parse(text); }

void TMemIniFile::SetStrings(const TStringList& lines) { data_.Parse(lines.Text()); }

std::string TMemIniFile::GetText() const { return data_.Serialize(LineBreak); }

void TMemIniFile::GetStrings(TStringList& lines) const {
    lines.Clear();
    lines.SetText(data_.Serialize("\n"));
}

void TMemIniFile::Clear() { data_.Clear(); }

// Changes only the name, not a file on disk. Without reload the present contents stay and go to
// the new name at the next UpdateFile.
void TMemIniFile::Rename(const std::string& fileName, bool reload) {
    fileName_ = fileName;
    if (reload) LoadContents(false);
}

void TMemIniFile::UpdateFile() { WriteContents(); }

}  // namespace sba
