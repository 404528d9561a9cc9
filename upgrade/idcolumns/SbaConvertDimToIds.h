#pragma once
// TSba_ConvertDimToIds: replaces text columns of fact tables by integer id columns into new map
// tables. Each request first numbers its column's distinct texts into its map table; Apply then
// rebuilds every affected table once, with all of its converted columns.
#include <string>
#include <vector>

#include "SbaUpdateVer.h"

namespace sba {

struct TConvertDimToIdsRec {
    std::string SourceTable;
    std::string MapTable;
    std::string SourceColumn;
    std::string IdColumn;
    std::string NameColumn;
};

using TConvertDimToIdsRecs = std::vector<TConvertDimToIdsRec>;

class TSba_ConvertDimToIds : public TSba_ConvertHelper {
public:
    explicit TSba_ConvertDimToIds(TSba_ConvertVersion* converter) : Converter(converter) {}

    // Numbers the distinct texts of the source column into the map table; a request whose map
    // table exists already is skipped (and not remembered).
    void AddConversion(const TConvertDimToIdsRec& request);
    // Rebuilds each requested table once with its id columns in place of the texts; then forgets
    // the requests.
    void Apply();

    TSba_ConvertVersion* Converter;
    TConvertDimToIdsRecs Requests;
};

}  // namespace sba
