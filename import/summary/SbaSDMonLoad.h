#pragma once
// The summary-data monitor reader as the loader drives it: one graph of "sum_dat.ini" whose type
// has a monitor definition in "SummaryData.ini".
#include <string>

namespace sba {

class TCustomIniFile;
class TSba_DbLoader6;
class TSba_DelimitedFileScan;

// Makes the monitor reader for the loader (CreateSDMon), gives it the shared scan, the result's
// summary index and the graph's section, initialises it with the definition (the graph's lines
// of "SummaryData.ini" and its section name there), loads the graph and releases the reader.
// Raises EInvalidSummaryData on bad summary data. False when no reader exists for the graph:
// the graph is skipped.
bool LoadSDMonGraph(TSba_DbLoader6& loader, TSba_DelimitedFileScan& fileScan, const TCustomIniFile& summaryIni,
                    const std::string& section, const TCustomIniFile& definition, const std::string& definitionSection);

}  // namespace sba
