#pragma once
// A PostgreSQL server of one test's own: initdb and pg_ctl on a data folder and a loopback port of its
// own, with the authentication the test asks for. It can be frozen (every process of it stopped by
// SIGSTOP: a server that answers nothing); its destructor lets it go on and stops it, whatever the
// test's outcome. Without the PostgreSQL programs Problem() says why and the test skips.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace sba::test {

class TPgThrowAwayServer {
public:
    // Auth: the method of initdb's "-A" ("trust", "md5", "scram-sha-256"); Password: the superuser's
    // (user "sba"), written byte for byte into initdb's password file.
    explicit TPgThrowAwayServer(const std::string& auth = "trust", const std::string& password = "") {
        namespace fs = std::filesystem;
        std::string bindir;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec))
            if (fs::exists(e.path() / "bin/initdb", ec) && (bindir.empty() || e.path().string() > bindir))
                bindir = (e.path() / "bin").string();
        if (bindir.empty()) {
            problem_ = "PostgreSQL programs (initdb, pg_ctl) not found under /usr/lib/postgresql";
            return;
        }
        char folder[] = "/tmp/sba-pgown.XXXXXX";
        if (!::mkdtemp(folder)) {
            problem_ = "no folder for the server";
            return;
        }
        dir_ = folder;
        // The server refuses to run as root: then it runs as the user postgres.
        if (::geteuid() == 0) {
            const passwd* pw = ::getpwnam("postgres");
            if (!pw) {
                problem_ = "running as root without a user postgres for the server";
                return;
            }
            if (::chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
                problem_ = "cannot hand the server's folder to postgres";
                return;
            }
            runAs_ = "runuser -u postgres -- ";
        }
        port_ = FreePort();
        std::string init = runAs_ + bindir + "/initdb -D " + dir_ + "/data -U sba -E UTF8 -A " + auth;
        if (!password.empty()) {
            std::ofstream(dir_ + "/pw", std::ios::binary) << password;
            if (!runAs_.empty() && std::system(("chown postgres " + dir_ + "/pw").c_str()) != 0) {
                problem_ = "cannot hand the password file to postgres";
                return;
            }
            init += " --pwfile=" + dir_ + "/pw";
        }
        pgCtl_ = runAs_ + bindir + "/pg_ctl -D " + dir_ + "/data";
        if (std::system((init + " >" + dir_ + "/initdb.log 2>&1").c_str()) != 0) {
            problem_ = "initdb failed: see " + dir_ + "/initdb.log";
            return;
        }
        std::remove((dir_ + "/pw").c_str());
        const std::string options = "-c listen_addresses=127.0.0.1 -p " + std::to_string(port_) + " -k " + dir_ +
                                    " -c fsync=off -c full_page_writes=off";
        if (std::system((pgCtl_ + " -l " + dir_ + "/log -w -o '" + options + "' start >/dev/null 2>&1").c_str()) != 0) {
            problem_ = "pg_ctl start failed: see " + dir_ + "/log";
            return;
        }
        started_ = true;
    }
    ~TPgThrowAwayServer() {
        if (started_) {
            Thaw();
            [[maybe_unused]] const int stopped = std::system((pgCtl_ + " -m immediate stop >/dev/null 2>&1").c_str());
        }
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    TPgThrowAwayServer(const TPgThrowAwayServer&) = delete;
    TPgThrowAwayServer& operator=(const TPgThrowAwayServer&) = delete;

    // "" once the server runs, else why it does not.
    const std::string& Problem() const { return problem_; }
    int Port() const { return port_; }
    // The data source of the server kind ("127.0.0.1:<port>").
    std::string Source() const { return "127.0.0.1:" + std::to_string(port_); }

    // Shuts the server down as an administrator's fast shutdown does (its connections are ended).
    void StopFast() {
        if (!started_) return;
        Thaw();
        [[maybe_unused]] const int stopped = std::system((pgCtl_ + " -m fast stop >/dev/null 2>&1").c_str());
        started_ = false;
    }

    // Stops the server's processes (the postmaster first, so that it starts no new one).
    void Freeze() {
        const pid_t main = Postmaster();
        if (main <= 0) return;
        ::kill(main, SIGSTOP);
        frozen_ = {main};
        for (pid_t child : Children(main)) {
            ::kill(child, SIGSTOP);
            frozen_.push_back(child);
        }
    }
    void Thaw() {
        for (auto it = frozen_.rbegin(); it != frozen_.rend(); ++it) ::kill(*it, SIGCONT);
        frozen_.clear();
    }

private:
    static int FreePort() {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        int port = 0;
        if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin_port);
        ::close(s);
        return port;
    }
    pid_t Postmaster() const {
        std::ifstream in(dir_ + "/data/postmaster.pid");
        long pid = 0;
        in >> pid;
        return static_cast<pid_t>(pid);
    }
    // The processes whose parent is Parent (from /proc/<pid>/stat: "pid (name) state ppid ...").
    static std::vector<pid_t> Children(pid_t parent) {
        std::vector<pid_t> children;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
            const std::string name = e.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::ifstream in(e.path() / "stat");
            std::string stat;
            std::getline(in, stat);
            const size_t close = stat.rfind(')');
            if (close == std::string::npos) continue;
            char state = 0;
            long ppid = 0;
            std::istringstream rest(stat.substr(close + 1));
            rest >> state >> ppid;
            if (ppid == parent) children.push_back(static_cast<pid_t>(std::stol(name)));
        }
        return children;
    }

    std::string problem_, dir_, runAs_, pgCtl_;
    int port_ = 0;
    bool started_ = false;
    std::vector<pid_t> frozen_;
};

}  // namespace sba::test
