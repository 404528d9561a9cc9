#include "IniFiles.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "RegularFile.h"
#include "SysUtils.h"

namespace sba {

namespace {

bool SameName(const std::string& a, const std::string& b, bool caseSensitive) {
    return caseSensitive ? a == b : SameText(a, b);
}

// The file's text; a missing file reads as empty without an error, any other failure (no regular
// file, too large, unreadable) also reads as empty and leaves its reason in Error.
bool ReadFile(const std::string& path, std::string& text, std::string& error) {
    error.clear();
    if (ReadRegularFile(path, text)) return true;
    if (errno != ENOENT && errno != ENOTDIR) error = RegularFileRefusal(errno);
    return false;
}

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
    TStringList lines;
    lines.SetText(text);
    Section* current = nullptr;
    for (const std::string& raw : lines) {
        std::string line = Trim(raw);
        if (line.empty()) continue;
        if (line[0] == ';' && !rules.KeepSemicolonLines) continue;
        if (line[0] == '[') {
            size_t close = rules.HeaderIsWholeLine ? (line.size() >= 2 && line.back() == ']' ? line.size() - 1
                                                                                             : std::string::npos)
                                                   : line.find(']');
            if (close != std::string::npos) {
                sections.push_back(Section{Trim(line.substr(1, close - 1)), {}});
                current = &sections.back();
                continue;
            }
        }
        if (!current) {
            if (rules.KeepPreamble) preamble.push_back(line);
            continue;
        }
        size_t eq = line.find('=');
        if (line[0] == ';' || eq == std::string::npos)
            current->entries.push_back(Entry{line, "", true});
        else
            current->entries.push_back(Entry{Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)), false});
    }
}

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

IniData::Entry IniData::EntryOfLine(const std::string& line) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) return Entry{line, "", true};
    return Entry{line.substr(0, eq), line.substr(eq + 1), false};
}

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

IniData::Section& IniData::AddSection(const std::string& name) {
    sections.push_back(Section{name, {}});
    return sections.back();
}

void IniData::EraseSection(const std::string& name, bool caseSensitive) {
    for (auto it = sections.begin(); it != sections.end();) {
        if (SameName(it->name, name, caseSensitive)) it = sections.erase(it);
        else ++it;
    }
}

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
    Refresh();
    const IniData::Section* s = data_.FindSection(section, CaseSensitive);
    if (!s) return def;
    const IniData::Entry* e = IniData::FindKey(*s, key, KeysWithCase());
    return e ? e->value : def;
}

std::string TCustomIniFile::ReadQuotedString(const std::string& section, const std::string& key,
                                             const std::string& def) const {
    if (!ValueExists(section, key)) return def;
    const std::string v = ReadString(section, key, "");
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
    return v;
}

void TCustomIniFile::WriteQuotedString(const std::string& section, const std::string& key, const std::string& value) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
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

bool TCustomIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double TCustomIniFile::ReadFloat(const std::string& section, const std::string& key, double def,
                                 char decimalSeparator) const {
    std::string v = ReadString(section, key, "");
    double d;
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

void TCustomIniFile::ReadSectionValues(const std::string& section, TStringList& pairs) const {
    Refresh();
    pairs.Clear();
    if (const IniData::Section* s = data_.FindSection(section, CaseSensitive))
        for (const auto& e : s->entries)
            if (!e.isComment || data_.rules.AllLinesInSectionValues) pairs.Add(IniData::LineOf(e));
}

void TCustomIniFile::EraseSection(const std::string& section) {
    Refresh();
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
            return;
        }
    }
}

void TCustomIniFile::WriteSectionLines(const std::string& section, const TStringList& lines) {
    Refresh();
    IniData::Section* s = data_.FindSection(section, CaseSensitive);
    if (!s) s = &data_.AddSection(section);
    s->entries.clear();
    for (const std::string& line : lines) s->entries.push_back(IniData::EntryOfLine(line));
    Changed();
}

void TCustomIniFile::LoadContents(bool raiseWhenUnreadable) const {
    std::string text;
    readError_.clear();
    if (!fileName_.empty() && ReadFile(fileName_, text, readError_)) {
        data_.Parse(text);
        return;
    }
    if (raiseWhenUnreadable && !readError_.empty())
        throw EInOutError("Cannot read ini file \"" + fileName_ + "\": " + readError_);
    data_.Clear();
}

void TCustomIniFile::WriteContents() const {
    if (fileName_.empty()) return;
    const std::string temp = fileName_ + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) throw EInOutError("Cannot write ini file \"" + fileName_ + "\"");
        out << data_.Serialize(LineBreak);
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
    stamp_ = FileStamp(fileName_);
    LoadContents(false);
}

void TIniFile::Refresh() const {
    if (FileStamp(fileName_) != stamp_) Load();
}

void TIniFile::Changed() {
    WriteContents();
    stamp_ = FileStamp(fileName_);
}

void TIniFile::UpdateFile() {}

// ---- TMemIniFile

TMemIniFile::TMemIniFile(const std::string& fileName) : TCustomIniFile(fileName) { LoadContents(false); }

void TMemIniFile::SetText(const std::string& text) { data_.Parse(text); }

void TMemIniFile::SetStrings(const TStringList& lines) { data_.Parse(lines.Text()); }

std::string TMemIniFile::GetText() const { return data_.Serialize(LineBreak); }

void TMemIniFile::GetStrings(TStringList& lines) const {
    lines.Clear();
    lines.SetText(data_.Serialize("\n"));
}

void TMemIniFile::Clear() { data_.Clear(); }

void TMemIniFile::Rename(const std::string& fileName, bool reload) {
    fileName_ = fileName;
    if (reload) LoadContents(false);
}

void TMemIniFile::UpdateFile() { WriteContents(); }

}  // namespace sba
