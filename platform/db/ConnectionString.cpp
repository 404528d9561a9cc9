#include "ConnectionString.h"

#include "SysUtils.h"

namespace sba {

std::vector<std::pair<std::string, std::string>> SplitConnectionString(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> parts;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find(';', pos);
        if (end == std::string::npos) end = text.size();
        std::string part = text.substr(pos, end - pos);
        size_t eq = part.find('=');
        if (!Trim(part).empty()) {
            if (eq == std::string::npos) parts.emplace_back(Trim(part), "");
            else parts.emplace_back(Trim(part.substr(0, eq)), Trim(part.substr(eq + 1)));
        }
        pos = end + 1;
    }
    return parts;
}

std::string ConnectionStringValue(const std::string& text, const std::string& name) {
    for (const auto& [key, value] : SplitConnectionString(text))
        if (SameText(key, name)) return value;
    return "";
}

TDbOpenParams ParseConnectionString(const std::string& text) {
    TDbOpenParams p;
    for (const auto& [key, value] : SplitConnectionString(text)) {
        if (SameText(key, "Provider")) p.Provider = value;
        else if (SameText(key, "Data Source")) p.DataSource = value;
        else if (SameText(key, "Initial Catalog")) p.Catalog = value;
        else if (SameText(key, "User ID")) p.UserId = value;
        else if (SameText(key, "Password") || SameText(key, "Pwd")) p.Password = value;
        else if (SameText(key, "Integrated Security")) p.IntegratedSecurity = SameText(value, "SSPI") || SameText(value, "true");
        else if (SameText(key, "Connect Timeout")) p.ConnectTimeoutSec = StrToIntDef(value, p.ConnectTimeoutSec);
    }
    return p;
}

std::string MaskConnectionString(const std::string& text) {
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(';', pos);
        if (end == std::string::npos) end = text.size();
        std::string part = text.substr(pos, end - pos);
        size_t eq = part.find('=');
        if (eq != std::string::npos) {
            std::string key = Trim(part.substr(0, eq));
            if (SameText(key, "Password") || SameText(key, "Pwd")) part = part.substr(0, eq + 1) + "***";
        }
        out += part;
        if (end < text.size()) out += ';';
        pos = end + 1;
    }
    return out;
}

}  // namespace sba
