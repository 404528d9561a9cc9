#pragma once
// Ini files: one parsed core; TIniFile writes every change through to disk, TMemIniFile keeps
// changes in memory until UpdateFile. Sections and keys match without regard to case unless
// CaseSensitive (KeyCaseSensitive for keys alone); values are trimmed unless TrimWrittenValues is
// off; a missing file reads as empty, and so does one that is no regular file or holds more than
// 64 MiB (ReadError tells why). A repeated section header starts a section of its own, which
// lookups by name never reach.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "StringList.h"

namespace sba {

// How a flavour turns text into sections and back.
struct IniRules {
    // Lines starting with ";" are kept as comment lines (else dropped on load).
    bool KeepSemicolonLines = true;
    // Lines before the first section are kept (else dropped on load).
    bool KeepPreamble = true;
    // A header is a whole line "[" ... "]" (else "[" up to the first "]", the rest ignored).
    bool HeaderIsWholeLine = false;
    // One empty line follows every section (else one empty line separates two sections).
    bool BlankLineAfterEachSection = false;
    // ReadSectionValues gives every stored line, lines without "=" too (else only the pairs).
    bool AllLinesInSectionValues = false;
};

// The parsed contents of an ini file, in file order. Comment lines (";" or lines without "=")
// keep their text in `key`; lines before the first section are kept in `preamble`.
class IniData {
public:
    struct Entry { std::string key; std::string value; bool isComment = false; };
    struct Section { std::string name; std::vector<Entry> entries; };

    void Parse(const std::string& text);
    // Parses the file block by block: no copy of its whole text beside the contents, and a long
    // line gathered once and taken over by its value (a block reader's buffer would hold it
    // twice). False and empty contents when it is missing (Error empty) or refused (Error: why; no
    // regular file, larger than 64 MiB, unreadable).
    bool ParseFile(const std::string& path, std::string& error);
    std::string Serialize(const std::string& lineBreak) const;
    // Drops every section and the preamble; the rules stay.
    void Clear();
    // A stored line as it is written to the file.
    static std::string LineOf(const Entry& entry);
    // The entry of one line, split at its first "=" without trimming (a line without "=" is a comment).
    static Entry EntryOfLine(const std::string& line);

    Section* FindSection(const std::string& name, bool caseSensitive);
    const Section* FindSection(const std::string& name, bool caseSensitive) const;
    Section& AddSection(const std::string& name);
    void EraseSection(const std::string& name, bool caseSensitive);
    // The first entry of the key, or nullptr.
    static Entry* FindKey(Section& section, const std::string& key, bool caseSensitive);
    static const Entry* FindKey(const Section& section, const std::string& key, bool caseSensitive);

    std::vector<std::string> preamble;
    std::vector<Section> sections;
    IniRules rules;

private:
    // One line of the file into Current's section (a header makes the next current).
    void AddLine(std::string_view line, Section*& current);
    // The same for a line of its own, whose bytes a value takes over.
    void AddLine(std::string&& line, Section*& current);
};

class TCustomIniFile {
public:
    explicit TCustomIniFile(std::string fileName) : fileName_(std::move(fileName)) {}
    virtual ~TCustomIniFile() = default;

    const std::string& FileName() const { return fileName_; }
    // Why the file was read as empty although it exists ("is not a regular file", "is larger than
    // 64 MiB", ...); empty when it was read or is missing.
    const std::string& ReadError() const { return readError_; }

    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    // The first MaxBytes bytes of ReadString, without a copy of the rest of a long value.
    std::string ReadStringHead(const std::string& section, const std::string& key, const std::string& def,
                               size_t maxBytes) const;
    // Decimal or "0x"/"$" hexadecimal; the default when missing or not a number.
    int32_t ReadInteger(const std::string& section, const std::string& key, int32_t def) const;
    int64_t ReadInt64(const std::string& section, const std::string& key, int64_t def) const;
    // ReadInteger(...) != 0; "true"/"false" are no numbers and give the default.
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;
    // "." or decimalSeparator; the default when missing or not a number.
    double ReadFloat(const std::string& section, const std::string& key, double def, char decimalSeparator = '.') const;

    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    // A value kept exactly, blanks at its ends too: written in double quotes when it has a blank at
    // either end or begins with a double quote; read without one pair of enclosing double quotes.
    std::string ReadQuotedString(const std::string& section, const std::string& key, const std::string& def) const;
    void WriteQuotedString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int64_t value);
    void WriteBool(const std::string& section, const std::string& key, bool value);  // "1" / "0"
    void WriteFloat(const std::string& section, const std::string& key, double value); // FloatToStr, "."

    // The lines the contents hold (section headers, keys, comments): no count read from the file
    // can be true of more entries.
    size_t LineCount() const;
    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    void ReadSection(const std::string& section, TStringList& keys) const;        // the keys
    void ReadSections(TStringList& sections) const;
    void ReadSectionValues(const std::string& section, TStringList& pairs) const; // "key=value"
    void EraseSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& key);
    // Creates the section when missing (at the end), empties it and stores every line unchanged,
    // in one change.
    void WriteSectionLines(const std::string& section, const TStringList& lines);

    // Writes pending changes (TMemIniFile); TIniFile is always up to date.
    virtual void UpdateFile() = 0;

    // Sections and keys compare with case.
    bool CaseSensitive = false;
    // Keys compare with case also while CaseSensitive is off.
    bool KeyCaseSensitive = false;
    // WriteString trims the value (else it is stored as written).
    bool TrimWrittenValues = true;
    // Line ends used when writing the file.
    std::string LineBreak = "\n";

protected:
    // Called before every read or change; a disk-backed file reloads when the file changed.
    virtual void Refresh() const {}
    virtual void Changed() = 0;
    // Writes the contents to fileName_ (through a temporary file); EInOutError on failure.
    void WriteContents() const;
    bool KeysWithCase() const { return CaseSensitive || KeyCaseSensitive; }
    // Parses the file into the contents; a missing file empties them. A file that exists but is
    // refused or cannot be read sets ReadError and, with raiseWhenUnreadable, raises EInOutError;
    // without it the contents read as empty.
    void LoadContents(bool raiseWhenUnreadable) const;
    mutable IniData data_;
    std::string fileName_;
    mutable std::string readError_;
};

// Disk-backed: always answers from the file as it is on disk (re-read when it changed) and writes
// the whole file after every change (write-through). Write failures raise EInOutError with the file's name.
class TIniFile : public TCustomIniFile {
public:
    explicit TIniFile(const std::string& fileName);
    void UpdateFile() override;

protected:
    void Refresh() const override;
    void Changed() override;

private:
    void Load() const;
    mutable std::string stamp_;  // identity, size and time of the file last read
};

// In-memory: reads the file (if any) at creation; changes stay in memory until UpdateFile.
class TMemIniFile : public TCustomIniFile {
public:
    explicit TMemIniFile(const std::string& fileName = "");
    // Replaces the contents from text / a list of lines.
    void SetText(const std::string& text);
    void SetStrings(const TStringList& lines);
    std::string GetText() const;
    void GetStrings(TStringList& lines) const;
    void Clear();
    void Rename(const std::string& fileName, bool reload);
    void UpdateFile() override;

protected:
    void Changed() override {}
};

}  // namespace sba
