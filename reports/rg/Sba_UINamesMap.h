#pragma once
// The display names that caption the report processors' tables, read from "RG_UINames.ini" in the
// data directory so that a site can reword them. One process-wide map lives from start-up to
// unload; the session object loads the file into it, the processors only read. The session
// object's thread only; no lock.
#include <memory>
#include <string>

namespace sba {

class TMemIniFile;

class ISba_UINamesMap {
public:
    virtual ~ISba_UINamesMap() = default;
    // Reads FileName when it exists and differs (exact comparison) from the loaded file's name;
    // otherwise nothing changes: a missing file keeps what was loaded, the same name is not re-read.
    virtual void Load(const std::string& fileName) = 0;
    // The trimmed value of Ident in Section (both found in any case), "" when either is missing.
    // Exception "Error: Names map was not loaded" before a successful Load.
    virtual std::string GetName(const std::string& section, const std::string& ident) const = 0;
};

class TSba_UINamesMap : public ISba_UINamesMap {
public:
    TSba_UINamesMap();
    ~TSba_UINamesMap() override;
    void Load(const std::string& fileName) override;
    std::string GetName(const std::string& section, const std::string& ident) const override;

private:
    std::string fileName_;
    std::unique_ptr<TMemIniFile> ini_;
};

class TSba_UINamesMapFactory {
public:
    static std::shared_ptr<ISba_UINamesMap> CreateNamesMap();
};

inline constexpr char kNamesMapNotLoaded[] = "Error: Names map was not loaded";
inline constexpr char kReportGeneratorSection[] = "ReportGenerator";

// The process-wide map: made by UINamesMapInitialize (once, however often it runs), released by
// UINamesMapFinalize; nil outside.
ISba_UINamesMap* UINamesMap();
void UINamesMapInitialize();
void UINamesMapFinalize();

// The display name of Ident in section "ReportGenerator" of the process-wide map; "Error: Names
// map was not loaded" also when there is no map.
std::string RGName(const std::string& ident);

}  // namespace sba
