#pragma once
// The summary-data monitor reader: loads one monitor graph of a run's "sum_data" folder, its
// measurement definitions from "sum_dat.ini" and its records from the graph's ".dat" token file,
// into the fact and secondary tables of the loader.
#include <memory>
#include <string>

#include "IniFiles.h"
#include "SbaMsrsLoader.h"

namespace sba {

class TSba_DbLoader6;
class TSba_DelimitedFileScan;

class ISDMon {
public:
    virtual ~ISDMon() = default;
    // The graph type's definition: an ini holding its section and filter sections.
    virtual void Init(const TCustomIniFile& definitionIni, const std::string& definitionSection) = 0;
    // The measurement definitions, then the records of the data file.
    virtual void Load() = 0;
    virtual TSba_DelimitedFileScan* GetFileScan() const = 0;
    virtual void SetFileScan(TSba_DelimitedFileScan* fileScan) = 0;
    virtual void SetLoader(TSba_DbLoader6* loader) = 0;
    virtual TSba_DbLoader6* GetLoader() const = 0;
    virtual void SetIni(const TCustomIniFile* ini) = 0;
    virtual const TCustomIniFile* GetIni() const = 0;
    virtual void SetSection(const std::string& section) = 0;
    virtual const std::string& GetSection() const = 0;
};

class TSba_SDMon : public ISDMon {
public:
    explicit TSba_SDMon(TSba_DbLoader6* loader) : MsrsLoader(std::make_unique<TMsrsLoader>(loader)) {}

    void Init(const TCustomIniFile& definitionIni, const std::string& definitionSection) override;
    void Load() override;
    TSba_DelimitedFileScan* GetFileScan() const override { return FileScan; }
    void SetFileScan(TSba_DelimitedFileScan* fileScan) override { FileScan = fileScan; }
    void SetLoader(TSba_DbLoader6* loader) override { MsrsLoader->Loader = loader; }
    TSba_DbLoader6* GetLoader() const override { return MsrsLoader->Loader; }
    void SetIni(const TCustomIniFile* ini) override { Ini = ini; }
    const TCustomIniFile* GetIni() const override { return Ini; }
    void SetSection(const std::string& section) override { Section = section; }
    const std::string& GetSection() const override { return Section; }

    // "Measurement_0" .. of the graph's section: each the items as escaped comma text, "," and the id.
    void LoadMeasurements();
    // Every record of result folder + "/sum_data/" + section + ".dat".
    void ReadData();

    std::unique_ptr<TMsrsLoader> MsrsLoader;
    const TCustomIniFile* Ini = nullptr;  // the result's "sum_dat.ini"; not owned
    std::string Section;
    TSba_DelimitedFileScan* FileScan = nullptr;  // not owned
};

// A reader for one monitor graph of the loader.
std::unique_ptr<ISDMon> CreateSDMon(TSba_DbLoader6* loader);

}  // namespace sba
