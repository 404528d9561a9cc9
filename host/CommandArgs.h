#pragma once
// The arguments of a host command: positional ones in order and "--name value" options from a
// fixed set. An option outside the set, one without its value or given twice, and a positional
// count other than the command's make the arguments bad.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace sba {

struct TCommandArgs {
    std::vector<std::string> Positional;
    std::map<std::string, std::string> Options;
    std::string Error;  // empty when the arguments are good

    bool Has(const std::string& name) const { return Options.count(name) > 0; }
    std::string Get(const std::string& name, const std::string& fallback = std::string()) const {
        const auto it = Options.find(name);
        return it == Options.end() ? fallback : it->second;
    }
};

inline TCommandArgs ParseCommandArgs(const std::vector<std::string>& args, size_t positional,
                                     const std::set<std::string>& options) {
    TCommandArgs parsed;
    for (size_t i = 0; i < args.size() && parsed.Error.empty(); ++i) {
        const std::string& arg = args[i];
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            const std::string name = arg.substr(2);
            if (!options.count(name))
                parsed.Error = "unknown option " + arg;
            else if (i + 1 >= args.size())
                parsed.Error = arg + " needs a value";
            else if (!parsed.Options.emplace(name, args[++i]).second)
                parsed.Error = arg + " is given twice";
        } else if (arg.empty() || arg[0] == '-') {
            parsed.Error = "unknown option " + arg;
        } else {
            parsed.Positional.push_back(arg);
        }
    }
    if (parsed.Error.empty() && parsed.Positional.size() != positional) parsed.Error = "wrong number of arguments";
    return parsed;
}

// The folder as an absolute path, without a trailing separator.
inline std::string AbsoluteFolder(const std::string& folder) {
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(folder, ec);
    if (ec) return folder;
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// The folder without one trailing separator.
inline std::string SessionFolderArg(std::string folder) {
    if (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    return folder;
}

}  // namespace sba
