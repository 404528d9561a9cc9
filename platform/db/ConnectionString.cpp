/*
 * Breaks connection strings into parts and joins them again. One scanner serves every reader here,
 * so lookup, parsing into open parameters, replacement and masking agree on where a part ends. It
 * keeps each part both decoded and as written: readers take the decoded value, while the functions
 * that rebuild a string copy the written form of the parts they leave alone.
 */
#include "ConnectionString.h"

#include "SysUtils.h"

namespace sba {

namespace {

struct TPart {
    std::string Key;
    std::string Value;
    std::string Raw;  // the part as written, without its ";"
};

// "name=value" parts separated by ";"; a value may be enclosed in double or single quotes (the quote
// doubled inside), so that it can hold ";".
std::vector<TPart> Parts(const std::string& text) {
    std::vector<TPart> parts;
    size_t pos = 0, n = text.size();
    while (pos < n) {
        size_t start = pos;
        // The first "=" ends the name, so a value may itself hold "="; a ";" met earlier means a
        // part with a name only.
        size_t eq = text.find_first_of("=;", pos);
        TPart part;
        if (eq == std::string::npos || text[eq] == ';') {
            size_t end = eq == std::string::npos ? n : eq;
            part.Key = Trim(text.substr(pos, end - pos));
            pos = end + 1;
        } else {
            part.Key = Trim(text.substr(pos, eq - pos));
            size_t v = eq + 1;
            while (v < n && (text[v] == ' ' || text[v] == '\t')) ++v;
            if (v < n && (text[v] == '"' || text[v] == '\'')) {
                char q = text[v++];
                std::string value;
                // A doubled quote adds one quote character and reading goes on; a single one ends
                // the value. Without a closing quote the value runs to the end of the text, ";"
                // included.
                while (v < n) {
                    if (text[v] == q) {
                        if (v + 1 < n && text[v + 1] == q) { value += q; v += 2; continue; }
                        ++v;
                        break;
                    }
                    value += text[v++];
                }
                part.Value = value;
                // Text between the closing quote and the next ";" is left out of Value but stays
                // in Raw.
                size_t end = text.find(';', v);
                pos = end == std::string::npos ? n : end + 1;
                part.Raw = text.substr(start, (end == std::string::npos ? n : end) - start);
            } else {
                size_t end = text.find(';', v);
                if (end == std::string::npos) end = n;
                part.Value = Trim(text.substr(v, end - v));
                pos = end + 1;
                part.Raw = text.substr(start, end - start);
            }
        }
        if (part.Raw.empty()) part.Raw = part.Key;
        // Drops empty segments: "a=1;;b=2" gives two parts.
        if (!part.Key.empty() || !part.Value.empty()) parts.push_back(std::move(part));
    }
    return parts;
}

bool IsPasswordKey(const std::string& key) { return SameText(key, "Password") || SameText(key, "Pwd"); }

}  // namespace

std::string QuoteConnectionValue(const std::string& value) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    // The empty test comes first because front() and back() need a character. A quote further in
    // is harmless, as the parser looks for one only at the start: a"b stays as it is, while a;"b
    // becomes "a;""b".
    bool plain = value.empty() || (value.find(';') == std::string::npos && value.front() != '"' &&
                                   value.front() != '\'' && !blank(value.front()) && !blank(value.back()));
    if (plain) return value;
    return "\"" + StringReplace(value, "\"", "\"\"") + "\"";
}

std::vector<std::pair<std::string, std::string>> SplitConnectionString(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> out;
    for (auto& p : Parts(text)) out.emplace_back(p.Key, p.Value);
    return out;
}

std::string ConnectionStringValue(const std::string& text, const std::string& name) {
    // With a repeated name the first part wins.
    for (const auto& p : Parts(text))
        if (SameText(p.Key, name)) return p.Value;
    return "";
}

TDbOpenParams ParseConnectionString(const std::string& text) {
    TDbOpenParams p;
    // A repeated name overwrites the earlier value, so the last one wins; a timeout that is no
    // number keeps the default already in the struct.
    for (const auto& part : Parts(text)) {
        const std::string& key = part.Key;
        const std::string& value = part.Value;
        if (SameText(key, "Provider")) p.Provider = value;
        else if (SameText(key, "Data Source")) p.DataSource = value;
        else if (SameText(key, "Initial Catalog")) p.Catalog = value;
        else if (SameText(key, "User ID")) p.UserId = value;
        else if (IsPasswordKey(key)) p.Password = value;
        else if (SameText(key, "Integrated Security")) p.IntegratedSecurity = SameText(value, "SSPI") || SameText(value, "true");
        else if (SameText(key, "Connect Timeout")) p.ConnectTimeoutSec = StrToIntDef(value, p.ConnectTimeoutSec);
    }
    return p;
}

std::string WithConnectionValue(const std::string& text, const std::string& name, const std::string& value) {
    std::string out;
    bool found = false;
    for (const auto& p : Parts(text)) {
        if (!out.empty()) out += ';';
        // Every part of this name gets the new value, each keeping its own spelling of the name.
        if (SameText(p.Key, name)) {
            out += p.Key + "=" + QuoteConnectionValue(value);
            found = true;
        } else {
            out += p.Raw;
        }
    }
    if (!found) out += (out.empty() ? "" : ";") + name + "=" + QuoteConnectionValue(value);
    return out;
}

std::string MaskConnectionString(const std::string& text) {
    std::string out;
    for (const auto& p : Parts(text)) {
        if (!out.empty()) out += ';';
        // Raw would carry the password, so only the name is copied.
        out += IsPasswordKey(p.Key) ? p.Key + "=***" : p.Raw;
    }
    return out;
}

}  // namespace sba
