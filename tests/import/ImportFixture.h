#pragma once
// A scene for the import tests: a host folder with the reader libraries (real or scripted), a data
// directory with its extension folder, a session database copied from the template, a result folder
// of the current generation with event files, scripted dialog answers, a fast clock and a progress
// reporter that records values.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Apartment.h"
#include "Clock.h"
#include "Dialogs.h"
#include "EveWriter.h"
#include "Registry.h"
#include "SBTypes.h"
#include "SbaSettings.h"
#include "TestSupport.h"
#include "UIProgress.h"

namespace sba::test {

class ImportScene {
public:
    // Libraries: name -> source folder under bin ("" the build's own, "-" left out).
    explicit ImportScene(const std::map<std::string, std::string>& libraries = {})
        : home_("SBA_HOME", root_.file("home")),
          registry_("SBA_REGISTRY_FILE", root_.file("registry.ini")),
          tmp_("TMPDIR", root_.file("tmp")) {
        namespace fs = std::filesystem;
        SetMainThread();
        HideMessages = false;
        fs::create_directories(root_.file("home"));
        fs::create_directories(root_.file("tmp"));
        fs::create_directories(root_.file("res"));
        fs::create_directories(root_.file("db"));
        for (const char* lib : {"libdriver.so", "libtrans_server.so", "libana_ext.so"}) {
            auto it = libraries.find(lib);
            const std::string from = it == libraries.end() ? "" : it->second;
            if (from == "-") continue;
            const std::string src = BinaryDir() + "/bin/" + (from.empty() ? "" : from + "/") + lib;
            fs::create_symlink(src, root_.file("home") + "/" + lib);
        }
        WriteSettings("");
        root_.write("data/sb_ext/an_paths.def", "[Paths]\n");
        root_.write("data/sb_ext/an_t_out.def", "[Output]\n");
        TRegistry reg(HKEY_LOCAL_MACHINE);
        EXPECT_TRUE(reg.OpenKey(SbaRegKey, true));
        reg.WriteString("DataPath", root_.file("data") + "/");
        fs::copy_file(BinaryDir() + "/data/loader.mdb", DbPath());
        WriteResultFile("[Scenario]\nVersion=7.0\n");
        SetProgressMode(1);
        CloseProgress();
    }
    ~ImportScene() {
        CloseProgress();
        HideMessages = false;
        GetGeneralSettingsIni(true);
    }

    // GeneralSettings.txt with extra lines for [General].
    void WriteSettings(const std::string& generalLines) {
        root_.write("data/GeneralSettings.txt", "[General]\n" + generalLines);
        GetGeneralSettingsIni(true);
    }
    void WriteResultFile(const std::string& text) { root_.write("res/run.sbr", text); }
    std::string ResultPath() const { return root_.file("res") + "/run.sbr"; }
    std::string ResultDir() const { return root_.file("res") + "/"; }
    std::string HomeDir() const { return root_.file("home") + "/"; }
    std::string TempFolder() const { return root_.file("tmp"); }
    std::string DbPath() const { return root_.file("db") + "/sess.mdb"; }
    std::string Root() const { return root_.str(); }
    DBConfigRec DbConfig() const {
        DBConfigRec c;
        c.DBType = 0;
        c.DBPath = DbPath();
        return c;
    }

    // An event file in the result folder with N records of each of the seven kinds.
    std::string WriteEventFile(const std::string& name, int perKind, eve::TEveWriter::Options options = {},
                               bool abnormal = false, const char* text = "t") {
        const std::string path = ResultDir() + name;
        options.Compressed = name.size() > 4 && name.compare(name.size() - 4, 4, ".gzl") == 0;
        eve::TEveWriter w;
        EXPECT_TRUE(w.Open(path, options)) << w.Error();
        const double c[11] = {};
        const int32_t ints[6] = {};
        for (int i = 0; i < perKind; ++i) {
            w.DataPoint(10.0 + i, text, 1.0, 1, "g");
            w.Transaction(9.0, 10.0 + i, text, i + 1, 0, 0, 0, 0, 1, "g", 1);
            w.TraceRoute(text, "1.1.1.1", "d", "2.2.2.2", 0, 10.0 + i, 5);
            w.NetworkSegment(text, "3.3.3.3", 3, 0, 1, 10.0 + i);
            w.ErrorRecord(text, 5, i + 1, 10.0 + i, 3, "a", 1, 1, "g");
            w.SqlBreakdownInfo(text, i + 1);
            w.WebBreakdown(9.0, 10.0 + i, text, i + 100, i + 1, 0, 0, 1, "g", c, 1, "text/html", ints, nullptr, 0);
        }
        EXPECT_TRUE(w.Close(abnormal)) << w.Error();
        return path;
    }

    // Scripted dialog answers: every asked text is recorded; Answer decides (default: declines).
    std::function<int32_t(const TDialogRequest&)> Answer = [](const TDialogRequest& r) { return DefaultAnswer(r); };
    std::vector<std::string> Asked() {
        std::lock_guard lock(askedMutex_);
        return asked_;
    }
    int AskedCount(const std::string& prefix) {
        int n = 0;
        for (const std::string& a : Asked()) n += a.rfind(prefix, 0) == 0;
        return n;
    }

private:
    TempDir root_;
    ScopedEnv home_;
    ScopedEnv registry_;
    ScopedEnv tmp_;
    std::mutex askedMutex_;
    std::vector<std::string> asked_;
    TScopedModalAnswer answers_{[this](const TDialogRequest& r) {
        {
            std::lock_guard lock(askedMutex_);
            asked_.push_back(r.Text);
        }
        return Answer(r);
    }};
    TScaledClock fast_{100};
    TScopedClock clock_{fast_};
};

}  // namespace sba::test
