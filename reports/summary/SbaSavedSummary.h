#pragma once
// The summary saved in a session folder (the session file's ".asc"), read as a file that may come
// damaged with the folder: a session opens without a summary it cannot read, and says why.
#include <memory>
#include <string>

namespace sba {

class TSba_ChartFactory;
class TSba_Result;
class TSba_SummaryData;

// "" when the definition File is missing (an empty definition) or a plain text file whose sections
// hold what its counts list (lines, fields of known kinds with their SQL definitions, filters,
// notes); else what is wrong with it ("it is a symbolic link", "[Line1] is missing", ...).
std::string SavedSummaryDamage(const std::string& file);

// The saved summary of SessionFile loaded for Result with its graph data prepared through Factory;
// nil, with Why set to what is wrong, when it cannot be read: a damaged file, a load error, or a
// failure while its graph data are prepared.
std::unique_ptr<TSba_SummaryData> OpenSavedSummary(TSba_Result* result, const std::string& sessionFile,
                                                   TSba_ChartFactory* factory, std::string& why);

}  // namespace sba
