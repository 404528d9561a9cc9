#pragma once
// What the dimension kinds share when they read values from an analysis database.
#include <functional>
#include <string>

#include "SbaDBNotificationRec.h"

namespace sba {

class TSba_Dimension;
class TSba_MetadataDataModule;

// The notification named like the dimension, from the catalogue's cached copy, when its table is
// "*" or the dimension's own table. False without a catalogue.
bool ReadDimensionNotification(TSba_MetadataDataModule* md, const TSba_Dimension& dimension, TDBNotificationRec& rec);

// The distinct values of the dimension's column (value query kind 0 or 3), in row order, each as
// text; a row equal to the one before is skipped. Without UseCache the value query runs and is
// closed afterwards; with it the catalogue's cached record set of the column is filtered by
// Condition and its column named like the dimension (the last such) is read. The rows come from
// the dimension's table, or from DimTable when it is given.
void ReadDimensionValueRows(TSba_MetadataDataModule& md, const TSba_Dimension& dimension, const std::string& mainTable,
                            int kind, const std::string& condition, bool useCache,
                            const std::function<void(const std::string& value, bool isNull)>& add,
                            const std::string& dimTable = std::string());

}  // namespace sba
