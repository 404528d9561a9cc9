#pragma once
// The setting of the session object's tests: a private installation with the shipped data files,
// the text engine's key, a settings log, the server started (it stops itself at the end of the program), and one generated older-generation
// run made once per test program. Each test creates its own session objects.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ComPtr.h"
#include "FileSystem.h"
#include "GenRun.h"
#include "KestrelCOM_IMP.h"
#include "PrivateInstallation.h"
#include "Registry.h"
#include "SbaOS.h"
#include "SbaSettings.h"
#include "TestSupport.h"
#include "WideString.h"

namespace sba::test {

class TSessionObjectSetting {
public:
    TSessionObjectSetting() : home_("SBA_HOME", BinaryDir() + "/bin") {
        namespace fs = std::filesystem;
        for (const auto& e : fs::directory_iterator(BinaryDir() + "/data"))
            // Not the write-ahead files of a database another program has open in place: they come and go.
            if (const std::string n = e.path().filename().string();
                e.is_regular_file() && !n.ends_with("-shm") && !n.ends_with("-wal"))
                fs::copy_file(e.path(), inst_.DataDir() + e.path().filename().string(),
                              fs::copy_options::overwrite_existing);
        inst_.Dir.write("windows/RORudozaro80.ini", "[Data Config]\nAutoLoadConfig=0\nUseAggregation=0\n[Log]\n"
                                                    "Enabled=1\nLevel=5\nFileName=" + LogFile() + "\n");
        SetTextEngineKey(true);
        KestrelCOMInitialize();
        Run = inst_.Dir.file("run");
        gen::GenerateRun(gen::KnobsFromArgs({"generation=6", "seed=7", "groups=2", "vusers=3", "hosts=2",
                                             "duration=300", "monitors=2", "monitor_samples=6", "wan=0"}),
                         Run);
        ResultFile = Run + "/" + gen::ResultFileName(Run);
    }
    TSessionObjectSetting(const TSessionObjectSetting&) = delete;
    TSessionObjectSetting& operator=(const TSessionObjectSetting&) = delete;

    // Makes or removes the key the session object writes the text format into.
    static void SetTextEngineKey(bool present) {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        if (present)
            reg.OpenKey(JetTextEngineKey, true);
        else
            reg.DeleteKey(JetTextEngineKey);
    }
    static std::string TextEngineFormat() {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        return reg.OpenKeyReadOnly(JetTextEngineKey) && reg.ValueExists("Format") ? reg.ReadString("Format") : "";
    }

    std::string LogFile() const { return inst_.Dir.file("tmp/settings.log"); }
    std::string Log() const { return FileExists(LogFile()) ? ReadWholeFile(LogFile()) : std::string(); }
    const TPrivateInstallation& Installation() const { return inst_; }
    // A fresh folder below the setting's own.
    std::string Folder(const std::string& name) const { return inst_.Dir.file("work/" + name); }

    std::string Run;
    std::string ResultFile;

private:
    TPrivateInstallation inst_;
    ScopedEnv home_;
};

inline TSessionObjectSetting& SessionObjectSetting() {
    static TSessionObjectSetting setting;
    return setting;
}

inline TComPtr<TSba_KestrelCOMInterface> NewSessionObject() {
    SessionObjectSetting();
    return NewComObject<TSba_KestrelCOMInterface>();
}

// A call's BSTR answer as text.
template <class F>
std::string TextOf(F&& call) {
    BSTR text = nullptr;
    const HRESULT hr = call(&text);
    std::string s = SUCCEEDED(hr) ? BstrToUtf8(text) : "<" + std::to_string(hr) + ">";
    SysFreeString(text);
    return s;
}

// The result the result manager answers for the result file at path (expected to be added).
inline TComPtr<ISba_Result> Import(TSbaCOM_ResultManager& manager, const std::string& path) {
    TComPtr<IDispatch> result;
    EXPECT_EQ(manager.AddSba_Result(WideString(path).Get(), result.PutOut()), S_OK);
    return result.As<ISba_Result>();
}

}  // namespace sba::test
