#pragma once
// TSba_OracleSqlStep: the Oracle SQL breakdown of a load. The trace files of "ora_bd" are read with
// the Oracle breakdown loader, session by session for the virtual users that switched tracing on;
// each statement is tied to the transaction instance that contains it and becomes an SQLBD_meter
// row with an Elements_map row and a tree node under the transaction; every transaction instance
// that ran SQL gets one "OTransaction" Event_meter row.
#include <cstdint>
#include <string>

#include "OracleDbBdLoader.h"
#include "SbaLoader7Texts.h"
#include "SqlBreakdownHost.h"

namespace sba {

// The file index of a trace name: the digits that end the name without its last four characters.
// False for a name of four characters or fewer, a stem without trailing digits, or digits beyond a
// 32-bit index.
bool TraceFileIndex(const std::string& name, std::string& index);

class TSba_OracleSqlStep : public IOracleDbBdOwner {
public:
    // The loader is the owner's, made once; LibraryPath empty: beside the host executable.
    TSba_OracleSqlStep(ISqlBreakdownHost& host, TOracleDbBdLoader& loader, const TSba_BreakdownSettings& settings,
                       std::string libraryPath = std::string());

    void Run();

    int32_t AddExtendElement(const std::string& text) override { return host_.ExtendElementId(text); }
    void WriteOracleStatements(const TOraDbBdSqlList& statements) override;

private:
    struct TSession {
        std::string Group;
        std::string VuserId;
        double Start = 0;
        double End = 0;
    };
    // False when the user cancelled.
    bool ReadTrace(const std::string& folder, const std::string& name);
    void Report(const std::string& text);

    ISqlBreakdownHost& host_;
    TOracleDbBdLoader& loader_;
    TSba_BreakdownSettings settings_;
    std::string libraryPath_;
    TSqlTransactionNames* names_ = nullptr;
    int32_t ipId_ = -1;
};

}  // namespace sba
