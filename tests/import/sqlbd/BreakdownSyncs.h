/*
 * Replays event files through two reader libraries and turns the callbacks they raise into login
 * sessions and per-user transaction maps. The callbacks take no context argument, so they share
 * one global recorder that is set for the length of a read. OnSqlInfo parks parsed values under an
 * instance number, and OnWeb picks them up when a sync with the same instance arrives, so the SQL
 * text has to come before its sync. OnWeb also creates a user's transaction map, and OnTransaction
 * fills only maps that exist already.
 */
#pragma once
// What the login syncs and Oracle downloads of a run's event files record for the SQL breakdown
// steps (the sessions, the users' transaction maps with their intervals and sync points), read
// through the reader libraries.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DynLib.h"
#include "EveReaderAbi.h"
#include "SbaLoader7Texts.h"
#include "SbaVuserInfo.h"
#include "SqlBreakdownHost.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "VUserTransMap.h"

namespace sba::test {
namespace syncs {

// What the transactions and downloads of the event files leave for the SQL steps.
struct TBreakdownRecorder {
    ISqlBreakdownHost* host = nullptr;
    TSqlSessionMap* siebel = nullptr;
    TSqlSessionMap* oracle = nullptr;
    TSba_BreakdownSettings settings;
    // Keyed by instance, written by OnSqlInfo and looked up by OnWeb. They are filled with
    // emplace, so the first value for an instance stays and later ones are dropped.
    std::map<int64_t, std::string> login, fileInd, padding;
};
// The callbacks dereference this without a check, so it has to be set before the first record is
// read.
inline TBreakdownRecorder* recorder = nullptr;

// A null group is looked up as the empty name. The result can be null, which both callers test
// for.
inline TSba_VuserInfo* User(int32_t id, const char* group) { return recorder->host->FindVuser(group ? group : "", id); }

inline int32_t OnSqlInfo(const char* text, int64_t instance) {
    const TSba_SqlBreakdownInfo info = ParseSqlBreakdownInfo(text ? text : "", recorder->settings);
    if (info.Kind == TSba_SqlBreakdownInfo::Siebel) recorder->login.emplace(instance, info.SiebelSession);
    if (info.OracleFileInd) recorder->fileInd.emplace(instance, *info.OracleFileInd);
    if (info.OraclePadding) recorder->padding.emplace(instance, *info.OraclePadding);
    return -1;
}

inline int32_t OnTransaction(double start, double end, const char* name, int64_t instance, int64_t, double, double, int32_t,
                      int32_t vuserId, const char* group, int16_t) {
    TSba_VuserInfo* u = User(vuserId, group);
    // A transaction of an unknown user, or of one whose map has not been created yet, is dropped
    // without an error.
    if (u && u->TransMap) {
        const int32_t event = recorder->host->EventMapId("Transaction", name);
        const int32_t path = recorder->host->TreePathId(-1, 0, event);
        u->TransMap->AddTransaction(event, path, 0, start, end, name, instance);
    }
    return 1;
}

inline int32_t OnWeb(double start, double end, const char* name, int64_t instance, int64_t, double, double, int32_t vuserId,
              const char* group, double, double, double, double, double, double, double, double, double, double,
              double, int16_t, const char*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
              int32_t) {
    TSba_VuserInfo* u = User(vuserId, group);
    const std::string n = name ? name : "";
    if (!u) return 1;
    // One sync adds these four strings to a flat list, so a session seen in two syncs holds eight.
    // Readers of the list have to step through it in fours.
    const std::vector<std::string> four = {u->Group, IntToStr(u->Id), FloatToDotText(start), FloatToDotText(end)};
    if (n == "LoginSQLSync" && recorder->login.count(instance)) {
        u->CreateTransMap();
        auto& s = (*recorder->siebel)[recorder->login[instance]];
        s.insert(s.end(), four.begin(), four.end());
    } else if (n == "_ora_set_sql_trace" || n == "_ora_set_file_unlimited" || n == "_ora_sync_point") {
        u->CreateTransMap();
        // A sync point is stored apart and returns here, so it does not also become an interval.
        if (n == "_ora_sync_point") {
            u->TransMap->AddSyncTrans(instance, start, end);
            return 1;
        }
        // Without a parked file indicator no session is added, but the map and the interval below
        // are still made.
        if (n == "_ora_set_sql_trace" && recorder->fileInd.count(instance)) {
            auto& s = (*recorder->oracle)[recorder->fileInd[instance]];
            s.insert(s.end(), four.begin(), four.end());
            if (recorder->padding.count(instance))
                u->TransMap->SetProperty("wasted_time_padding", recorder->padding[instance]);
        }
        u->TransMap->AddInterval(n, start, end);
    }
    return 1;
}

}  // namespace syncs

// Reads the event files; the users are the host's, the sessions go into the two maps.
inline void ReadBreakdownSyncs(ISqlBreakdownHost& host, TSqlSessionMap& siebel, TSqlSessionMap& oracle,
                               const std::vector<std::string>& eventFiles) {
    syncs::TBreakdownRecorder rec;
    rec.host = &host;
    rec.siebel = &siebel;
    rec.oracle = &oracle;
    syncs::recorder = &rec;
    const std::string bin = BinaryDir() + "/bin/";
    TDynLib ana, trans;
    ASSERT_TRUE(ana.Load(bin + "libana_ext.so")) << ana.Error();
    ASSERT_TRUE(trans.Load(bin + "libtrans_server.so")) << trans.Error();
    ana.Proc<TSetAnaLoadCBs>("SetAnaLoadCBs")(nullptr, syncs::OnTransaction, nullptr, nullptr, nullptr,
                                              syncs::OnSqlInfo, syncs::OnWeb, nullptr, nullptr);
    const auto open = trans.Proc<TOpenEveFileEx>("OpenEveFileEx");
    const auto next = trans.Proc<TReadNextRecordOfEveFile>("ReadNextRecordOfEveFile");
    const auto close = trans.Proc<TCloseEveFile>("CloseEveFile");
    for (const std::string& file : eventFiles) {
        int64_t amount = 0;
        ASSERT_EQ(open(file.c_str(), &amount), 0) << file;
        // Starting at 0 forces at least one read. A negative result or one of 100 and above ends
        // the file.
        for (int32_t r = 0; r >= 0 && r < 100;) r = next();
        close();
    }
    // The callbacks are taken out before the recorder is cleared, since a late call would
    // dereference null.
    ana.Proc<TSetAnaLoadCBs>("SetAnaLoadCBs")(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr);
    syncs::recorder = nullptr;
}

}  // namespace sba::test
