#pragma once
// The setting of the sba import tests: a private registry, Windows and temporary folder with the
// automation server registered, runs of the program, and the test server's databases.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "CommandRuns.h"
#include "FreezableRelay.h"
#include "HashTables.h"
#include "IniFiles.h"
#include "PgTestServer.h"
#include "Registry.h"
#include "SbaSettings.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace sba {

// Every table the manifest's section names has its rows in the report; a table the report leaves out
// holds none.
inline void ExpectManifestRows(const std::string& manifest, const std::string& section, const std::string& report) {
    const TableRows want = RowsIn(manifest, section);
    const TableRows got = RowsIn(report);
    ASSERT_FALSE(want.empty()) << manifest;
    for (const auto& [table, rows] : want) {
        const auto it = got.find(table);
        EXPECT_EQ(it == got.end() ? "0" : it->second, rows) << table << "\n" << report;
    }
}

// Runs the program in Cwd and sends it SIGINT once Seen answers true for its output so far.
inline RunResult InterruptWhenSeen(const std::vector<std::string>& argv, const std::string& cwd,
                            const std::function<bool(const std::string&)>& seen) {
    RunResult r;
    int fds[2];
    if (::pipe(fds) != 0) return r;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        ::close(fds[0]);
        ::close(fds[1]);
        if (::chdir(cwd.c_str()) != 0) ::_exit(127);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    bool sent = false;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) {
        r.out.append(buf, static_cast<size_t>(n));
        if (!sent && seen(r.out)) {
            ::kill(pid, SIGINT);
            sent = true;
        }
    }
    ::close(fds[0]);
    int st = 0;
    ::waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

class ImportCommandTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::ScopedEnv reg{"SBA_REGISTRY_FILE", dir.file("registry.ini")};
    test::ScopedEnv win{"SBA_WINDOWS_DIR", dir.file("windows")};
    test::ScopedEnv tmp{"TMPDIR", dir.str()};
    test::ScopedEnv home{"SBA_HOME", std::nullopt};
    std::string Bin(const std::string& name) const { return test::BinaryDir() + "/bin/" + name; }
    // The command is a client of the automation server.
    void SetUp() override { ASSERT_EQ(Shell(Bin("sba") + " register", dir.str()).status, 0); }
};

// The databases on the test server.
inline std::set<std::string> ServerDatabases() {
    TAdoConnection server;
    server.SetConnectionString(test::PgConnectionString(test::PgDefaultDatabase()));
    server.Open();
    std::set<std::string> names;
    for (auto rows = server.ExecuteQuery("SELECT datname FROM pg_database"); !rows->Eof(); rows->Next())
        names.insert(rows->Fields(0).AsString());
    return names;
}

inline void DropServerDatabase(const std::string& name) {
    TAdoConnection server;
    server.SetConnectionString(test::PgConnectionString(test::PgDefaultDatabase()));
    server.Open();
    server.Execute("DROP DATABASE IF EXISTS [" + name + "]");
}

}  // namespace sba
