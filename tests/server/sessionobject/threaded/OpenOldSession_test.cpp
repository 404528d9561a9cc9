// Sessions of older versions opened through the session object: converted on the way, with their
// results and graphs, or refused with the session left at the version it reached.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "ConnectionString.h"
#include "IniFiles.h"
#include "OldSession.h"
#include "SbaCOM_ReportManager.h"
#include "SbaCOM_ResultManager.h"
#include "SessionObjectFixture.h"

namespace sba {
namespace {

using test::NewSessionObject;
using test::SessionObjectSetting;
using test::TextOf;

std::string OpenSession(TSba_KestrelCOMInterface& s, const std::string& folder) {
    return TextOf([&](BSTR* t) { return s.OpenSession(WideString(folder).Get(), t); });
}

int32_t VerNo(const std::string& folder) {
    const std::string name = std::filesystem::path(folder).filename().string();
    return TMemIniFile(folder + "/" + name + ".sba").ReadInteger("Workspace", "VerNo", -1);
}

// The results open once the template steps bring the tables of the later versions; until then the
// opening stops at the catalogue, after the conversion.
TEST(OpenOldSession, AVersionZeroSessionIsConvertedWhenItIsOpened) {
    for (int kind : {0, 1}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        oldsession::TOldSessionSpec spec;
        spec.folder = SessionObjectSetting().Folder("old0_" + std::to_string(kind));
        spec.version = 0;
        spec.kind = kind;
        const oldsession::TOldSessionManifest manifest = oldsession::WriteOldSession(spec);
        TComPtr<TSba_KestrelCOMInterface> s = NewSessionObject();
        EXPECT_NE(OpenSession(*s, spec.folder), "Failed to convert session");
        EXPECT_EQ(VerNo(spec.folder), 7);
        TAdoConnection c;
        c.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" +
                              QuoteConnectionValue(spec.folder + "/old0_" + std::to_string(kind) + ".mdb"));
        c.Open();
        for (const char* table : {"Event_meter", "WebEvent_meter", "DataPoint_meter", "Monitor_meter"}) {
            auto rows = c.ExecuteQuery(std::string("SELECT COUNT(*) FROM [") + table + "]");
            EXPECT_EQ(rows->Fields(0).AsInteger(), manifest.at(table)) << table;
        }
    }
}

TEST(OpenOldSession, AFailedConversionIsReportedAndTheNextOpeningResumes) {
    oldsession::TOldSessionSpec spec;
    spec.folder = SessionObjectSetting().Folder("old1_cache");
    spec.version = 1;
    oldsession::WriteOldSession(spec);
    const std::string cache = spec.folder + "/old1_cache.mtd";
    std::filesystem::remove(cache);
    std::filesystem::create_directories(cache + "/inside");
    {
        TComPtr<TSba_KestrelCOMInterface> s = NewSessionObject();
        EXPECT_EQ(OpenSession(*s, spec.folder), "Failed to convert session");
        EXPECT_EQ(VerNo(spec.folder), 1);
    }
    std::filesystem::remove_all(cache);
    TComPtr<TSba_KestrelCOMInterface> s = NewSessionObject();
    EXPECT_NE(OpenSession(*s, spec.folder), "Failed to convert session");
    EXPECT_EQ(VerNo(spec.folder), 7);
}

}  // namespace
}  // namespace sba
