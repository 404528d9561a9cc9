#pragma once
// The fixture the loader tests share: a session of either database kind, a work folder, generated
// runs, a loader of the given generation with its range holder, and its error log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "GenRun.h"
#include "ImportTestSession.h"
#include "SbaDirsCollection.h"
#include "SbaRCDimensionData.h"
#include "TokenFiles.h"
#include "UIProgress.h"

namespace sba::test {

constexpr int32_t Start = 1700000000;

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline int TextFilesIn(const std::string& folder) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().extension() == ".txt") ++n;
    return n;
}

// Controller records: codes 1000 and above as 28 and the rest.
inline Record Controller(int code, std::vector<Tok> values) {
    Record r{28, code - 1000};
    for (auto& v : values) r.push_back(std::move(v));
    return r;
}

template <class Loader>
class LoaderBase : public ::testing::Test {
protected:
    virtual int Kind() const { return 0; }
    void SetUp() override {
        if (Kind() == 2) SBA_REQUIRE_PG_SERVER();
        ASSERT_TRUE(session_.Open(Kind()));
        session_.WriteProductIni("[General]\nEnableLog=1\n[Data Config]\nAutoLoadConfig=0\nUseAggregation=0\n");
        SetProgressMode(1);
        CloseProgress();
        SetProgress(0);  // a reporter, so that nothing counts as cancelled
        std::filesystem::create_directories(session_.Dir().file("work"));
        dirs_ = std::make_unique<TSba_DirsCollection>(session_.Dir().file("work/DirsDef.def"), false, false);
    }
    void TearDown() override { CloseProgress(); }

    // A generated run in a fresh folder (an import changes its folder); answers the result file.
    std::string GenerateRun(std::vector<std::string> knobs, const std::string& name = "run") {
        const std::string folder = session_.Dir().file(name);
        manifest_ = gen::GenerateRun(gen::KnobsFromArgs(knobs), folder);
        return folder + "/" + gen::ResultFileName(folder);
    }
    std::unique_ptr<Loader> NewLoader() {
        auto loader = std::make_unique<Loader>(&session_.Db(), dirs_.get());
        loader->SetRangeHolder(&ranges_);
        return loader;
    }
    std::string Log(Loader& loader) {
        const std::string name = loader.CloseErrorLog();
        return name.empty() ? std::string() : ReadFile(name);
    }
    int Rows(const std::string& table) { return session_.Count("SELECT Count(*) FROM [" + table + "]"); }
    int Count(const std::string& sql) { return session_.Count(sql); }

    ImportSession session_;
    std::unique_ptr<TSba_DirsCollection> dirs_;
    TSba_RCDimensionData ranges_;
    gen::TGenManifest manifest_;
};

}  // namespace sba::test
