#pragma once
// Runs of the program sba in a folder for the tests of its commands: the whole output and exit code
// of a run, a run in the background, and the readers of what the runs leave.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace sba {

struct RunResult {
    int status = -1;
    std::string out;
};

// The output of a command run in cwd, with its stderr, or with StderrTo a file of its own.
inline RunResult Shell(const std::string& command, const std::string& cwd, const std::string& stderrTo = "&1") {
    RunResult r;
    const std::string cmd = "cd '" + cwd + "' && " + command + " 2>" + stderrTo;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// A run of the built program sba with those arguments, in cwd when given.
inline RunResult RunSba(const std::string& args, const std::string& cwd = "", const std::string& stderrTo = "&1") {
    return Shell(test::BinaryDir() + "/bin/sba " + args, cwd.empty() ? "." : cwd, stderrTo);
}

inline bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The names in a folder, sorted, one per line.
inline std::string Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names) text += name + "\n";
    return text;
}

using TableRows = std::map<std::string, std::string>;

// The "<table>=<rows>" lines of a section of a manifest, or of the command's report.
inline TableRows RowsIn(const std::string& text, const std::string& section = "") {
    TableRows rows;
    std::istringstream lines(text);
    std::string line;
    bool inside = section.empty();
    while (std::getline(lines, line)) {
        if (!line.empty() && line[0] == '[') inside = line == "[" + section + "]";
        const size_t eq = line.find('=');
        if (inside && eq != std::string::npos && eq > 0) rows[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return rows;
}

// A run in the background, its output going to a file; killed with SIGKILL when it is still running
// at the end.
class TBackgroundRun {
public:
    TBackgroundRun(const std::vector<std::string>& argv, const std::string& cwd, const std::string& outFile)
        : outFile_(outFile) {
        pid_ = ::fork();
        if (pid_ == 0) {
            FILE* out = std::fopen(outFile.c_str(), "w");
            if (!out || ::chdir(cwd.c_str()) != 0) ::_exit(127);
            ::dup2(::fileno(out), 1);
            ::dup2(::fileno(out), 2);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
    }
    ~TBackgroundRun() {
        if (pid_ > 0 && status_ == NotWaited) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
    }
    TBackgroundRun(const TBackgroundRun&) = delete;
    TBackgroundRun& operator=(const TBackgroundRun&) = delete;

    // True while the run goes on; its exit is collected when it ended.
    bool Running() {
        if (status_ != NotWaited || pid_ <= 0) return false;
        int st = 0;
        if (::wait4(pid_, &st, WNOHANG, &usage_) != pid_) return true;
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : Killed;
        return false;
    }
    void Kill() {
        if (Running()) ::kill(pid_, SIGKILL);
    }
    // Ctrl-C.
    void Interrupt() {
        if (Running()) ::kill(pid_, SIGINT);
    }
    // The exit code, or Killed.
    int Wait() {
        if (status_ == NotWaited && pid_ > 0) {
            int st = 0;
            ::wait4(pid_, &st, 0, &usage_);
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : Killed;
        }
        return status_;
    }
    std::string Output() const { return ReadFile(outFile_); }
    pid_t Pid() const { return pid_; }
    // The peak resident memory of the ended run, in kilobytes.
    long MaxRssKb() const { return usage_.ru_maxrss; }

    static constexpr int NotWaited = -2, Killed = -1;

private:
    std::string outFile_;
    pid_t pid_ = -1;
    int status_ = NotWaited;
    rusage usage_{};
};

// A folder of its own with a private registry, Windows folder and temporary folder, for runs of
// the build's sba in it.
// Size bytes of fixed noise (a xorshift sequence): the same damage at every run.
inline std::string NoiseBytes(size_t size) {
    std::string bytes(size, '\0');
    uint32_t x = 88172645u;
    for (char& c : bytes) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = static_cast<char>(x);
    }
    return bytes;
}

class TSbaFolder {
public:
    std::string Sba(const std::string& args) const { return test::BinaryDir() + "/bin/sba " + args; }
    RunResult Run(const std::string& args) const { return Shell(Sba(args), dir.str()); }
    std::string File(const std::string& name) const { return dir.file(name); }
    // A copy of the session folder From named Name, its files renamed after it; gives its path.
    std::string CopySession(const std::string& from, const std::string& name) const {
        const std::string to = File(name);
        std::filesystem::remove_all(to);
        std::filesystem::create_directories(to);
        for (const auto& e : std::filesystem::directory_iterator(File(from))) {
            std::string file = e.path().filename().string();
            if (file.rfind(from + ".", 0) == 0) file = name + file.substr(from.size());
            std::filesystem::copy(e.path(), to + "/" + file, std::filesystem::copy_options::recursive);
        }
        return to;
    }

    test::TempDir dir;

private:
    test::ScopedEnv reg_{"SBA_REGISTRY_FILE", dir.file("registry.ini")};
    test::ScopedEnv win_{"SBA_WINDOWS_DIR", dir.file("windows")};
    test::ScopedEnv tmp_{"TMPDIR", dir.str()};
    test::ScopedEnv home_{"SBA_HOME", std::nullopt};
};

}  // namespace sba
