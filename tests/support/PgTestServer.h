#pragma once
// The PostgreSQL server of the server-kind tests, found through the PG* environment. Without an
// answering server the tests skip with a message, except under CI, where that is a failure.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "AdoConnection.h"

namespace sba::test {

inline std::string PgEnv(const char* name, const char* def = "") {
    const char* v = std::getenv(name);
    return v && *v ? v : def;
}

// "host:port" of the test server ("" leaves both to libpq).
inline std::string PgServerSource() {
    std::string host = PgEnv("PGHOST"), port = PgEnv("PGPORT");
    if (host.empty() || port.empty()) return host;
    return host + ":" + port;
}

// A server connection string with libpq's own credentials.
inline std::string PgConnectionString(const std::string& database) {
    return "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Initial Catalog=" + database +
           ";Data Source=" + PgServerSource() + ";OLE DB Services = -2";
}

inline std::string PgDefaultDatabase() { return PgEnv("PGDATABASE", "postgres"); }

// Empty when the server answers, else why not.
inline std::string PgServerProblem() {
    static const std::string problem = [] {
        try {
            TAdoConnection c;
            c.ConnectionTimeout = 5;
            c.SetConnectionString(PgConnectionString(PgDefaultDatabase()));
            c.Open();
            return std::string();
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
    }();
    return problem;
}

// Database names of this test process: parallel test programs never meet.
inline std::string PgTestDbName(const std::string& suffix) {
    return "sbat" + std::to_string(static_cast<long>(getpid())) + "_" + suffix;
}

}  // namespace sba::test

// First statement of a server-kind test.
#define SBA_REQUIRE_PG_SERVER()                                                                                  \
    do {                                                                                                         \
        std::string sbaPgProblem_ = ::sba::test::PgServerProblem();                                              \
        if (!sbaPgProblem_.empty()) {                                                                            \
            if (!::sba::test::PgEnv("CI").empty()) FAIL() << "CI: the PostgreSQL test server does not answer: " << sbaPgProblem_; \
            GTEST_SKIP() << "No PostgreSQL server answers (set PGHOST/PGPORT/PGUSER): " << sbaPgProblem_;     \
        }                                                                                                        \
    } while (0)
