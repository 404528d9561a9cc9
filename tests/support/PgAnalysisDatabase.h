#pragma once
// Server databases with the analysis schema for tests: the schema is loaded once per test program
// into a template database, and each test copies it (CREATE DATABASE ... TEMPLATE), which is fast.
#include <gtest/gtest.h>

#include <string>

#include "AdoConnection.h"
#include "PgTestServer.h"
#include "SchemaScript.h"
#include "TestSupport.h"

namespace sba::test {

inline std::string PgAnalysisTemplateName() { return PgTestDbName("analysistpl"); }

// Creates the template on first use (call only with an answering server).
inline const std::string& PgAnalysisTemplate() {
    static const std::string name = [] {
        const std::string tpl = PgAnalysisTemplateName();
        TAdoConnection server;
        server.SetConnectionString(PgConnectionString(PgDefaultDatabase()));
        server.Open();
        server.Execute("DROP DATABASE IF EXISTS [" + tpl + "]");
        server.Execute("CREATE DATABASE [" + tpl + "]");
        TAdoConnection build;
        build.SetConnectionString(PgConnectionString(tpl));
        build.Open();
        RunSchemaScript(build, ReadWholeFile(BinaryDir() + "/data/loader.sql"));
        build.Close();
        return tpl;
    }();
    return name;
}

// A fresh copy of the template named name (dropped first when it exists).
inline void CreatePgAnalysisDatabase(TAdoConnection& server, const std::string& name) {
    const std::string& tpl = PgAnalysisTemplate();
    server.Execute("DROP DATABASE IF EXISTS [" + name + "]");
    server.Execute("CREATE DATABASE [" + name + "] TEMPLATE [" + tpl + "]");
}

// Drops the template when the test program ends.
struct TPgAnalysisTemplateCleanup : ::testing::Environment {
    void TearDown() override {
        if (!PgServerProblem().empty()) return;
        TAdoConnection server;
        server.SetConnectionString(PgConnectionString(PgDefaultDatabase()));
        server.Open();
        server.Execute("DROP DATABASE IF EXISTS [" + PgAnalysisTemplateName() + "]");
    }
};

// Registered once in every test program with a file that includes this header.
inline ::testing::Environment* const kPgAnalysisTemplateCleanup =
    ::testing::AddGlobalTestEnvironment(new TPgAnalysisTemplateCleanup);

}  // namespace sba::test
