// Sessions of older versions opened through the session object: converted on the way, with their
// results and graphs, or refused with the session left at the version it reached.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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

// Empty when the session opened, otherwise the error text.
std::string OpenSession(TSba_KestrelCOMInterface& s, const std::string& folder) {
    return TextOf([&](BSTR* t) { return s.OpenSession(WideString(folder).Get(), t); });
}

// The session file is named after its folder, so ".../old0_1" leads to old0_1/old0_1.sba. The
// folder must come without a trailing slash, which would make filename() empty. A missing file or
// key gives -1.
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
        // rfind with position 0 matches only at the start of the text, so 0 means that the text
        // begins with this prefix. Success and an error from after the conversion both pass here.
        EXPECT_NE(OpenSession(*s, spec.folder).rfind("Failed to convert session", 0), 0u);
        EXPECT_EQ(VerNo(spec.folder), 7);
        TAdoConnection c;
        // The converted database is read directly, past the session object. The path is quoted
        // because a character such as a semicolon would otherwise end the value in the connection
        // string.
        c.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" +
                              QuoteConnectionValue(spec.folder + "/old0_" + std::to_string(kind) + ".mdb"));
        c.Open();
        for (const char* table : {"Event_meter", "WebEvent_meter", "DataPoint_meter", "Monitor_meter"}) {
            // The manifest holds the row count written for each table, so the conversion may
            // neither lose nor double a row. A table that the manifest lacks makes at() throw.
            auto rows = c.ExecuteQuery(std::string("SELECT COUNT(*) FROM [") + table + "]");
            EXPECT_EQ(rows->Fields(0).AsInteger(), manifest.at(table)) << table;
        }
    }
}

// Sessions before the coded steps and before the template steps open at version 7 with their
// results and graphs.
TEST(OpenOldSession, OldSessionsOpenWithTheirResultsAndGraphs) {
    // Three versions times two kinds give six sessions, each in a folder of its own from open0_0
    // to open6_1, so no conversion touches the files of another.
    for (int version : {0, 4, 6})
        for (int kind : {0, 1}) {
            const std::string name = "open" + std::to_string(version) + "_" + std::to_string(kind);
            SCOPED_TRACE(name);
            oldsession::TOldSessionSpec spec;
            spec.folder = SessionObjectSetting().Folder(name);
            spec.version = version;
            spec.kind = kind;
            oldsession::WriteOldSession(spec);
            TComPtr<TSba_KestrelCOMInterface> s = NewSessionObject();
            int32_t checked = 0;
            // Asked before the opening, because the conversion raises the stored version to 7 and
            // the answer would no longer be -1. The path has no extension.
            EXPECT_EQ(s->CheckVersion(WideString(spec.folder + "/" + name).Get(), &checked), S_OK);
            EXPECT_EQ(checked, -1);
            EXPECT_EQ(OpenSession(*s, spec.folder), "") << SessionObjectSetting().Log();
            EXPECT_EQ(VerNo(spec.folder), 7);
            int32_t results = 0;
            EXPECT_EQ(s->ResultManager()->GetSba_ResultCount(&results), S_OK);
            EXPECT_EQ(results, 1);
            int32_t count = 0;
            EXPECT_EQ(s->ReportManager()->GetSba_ReportCount(&count), S_OK);
            std::vector<std::string> titles;
            int32_t measured = 0;
            for (int32_t i = 0; i < count; ++i) {
                TComPtr<IDispatch> item;
                EXPECT_EQ(s->ReportManager()->GetSba_Report(i, item.PutOut()), S_OK);
                TComPtr<ISba_Report> r = item.As<ISba_Report>();
                titles.push_back(TextOf([&](BSTR* t) { return r->GetGraphTitle(t); }));
                int32_t n = 0;
                EXPECT_EQ(r->GetMeasurementCount(&n), S_OK);
                // The comparison adds 0 or 1, so this counts the graphs with at least one
                // measurement, not the measurements.
                measured += n > 0;
            }
            EXPECT_EQ(titles.size(), 4u) << SessionObjectSetting().Log();
            // Not every graph needs data, but if all were empty the graphs would have been opened
            // without their measurements.
            EXPECT_GT(measured, 0);
        }
}

TEST(OpenOldSession, AFailedConversionIsReportedAndTheNextOpeningResumes) {
    oldsession::TOldSessionSpec spec;
    spec.folder = SessionObjectSetting().Folder("old1_cache");
    spec.version = 1;
    oldsession::WriteOldSession(spec);
    const std::string cache = spec.folder + "/old1_cache.mtd";
    // A folder with content takes the place of the cache file, so the conversion meets something
    // that it cannot handle as a file and a plain remove cannot clear.
    std::filesystem::remove(cache);
    std::filesystem::create_directories(cache + "/inside");
    {
        // The inner scope releases the first session object before the obstacle is cleared and a
        // second object tries again.
        TComPtr<TSba_KestrelCOMInterface> s = NewSessionObject();
        EXPECT_EQ(OpenSession(*s, spec.folder), "Failed to convert session: The session's file " + cache + " is not a plain file");
        // The failing step does not raise the version, so the next opening starts again from 1.
        EXPECT_EQ(VerNo(spec.folder), 1);
    }
    std::filesystem::remove_all(cache);
    TComPtr<TSba_KestrelCOMInterface> s = NewSessionObject();
    // As in the version 0 test, only a conversion error fails this check; the version then shows
    // that the steps ran through to 7.
    EXPECT_NE(OpenSession(*s, spec.folder).rfind("Failed to convert session", 0), 0u);
    EXPECT_EQ(VerNo(spec.folder), 7);
}

}  // namespace
}  // namespace sba
