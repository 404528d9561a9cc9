/*
 * Makes a fresh monitor reader for one graph, hands it the scan, index and section before Init and
 * Load, and answers true; failures leave as exceptions.
 */
#include "SbaSDMonLoad.h"

#include "SbaSDMon.h"

namespace sba {

bool LoadSDMonGraph(TSba_DbLoader6& loader, TSba_DelimitedFileScan& fileScan, const TCustomIniFile& summaryIni,
                    const std::string& section, const TCustomIniFile& definition, const std::string& definitionSection) {
    std::unique_ptr<ISDMon> reader = CreateSDMon(&loader);
    reader->SetFileScan(&fileScan);
    reader->SetIni(&summaryIni);
    reader->SetSection(section);
    reader->Init(definition, definitionSection);
    reader->Load();
    return true;
}

}  // namespace sba
