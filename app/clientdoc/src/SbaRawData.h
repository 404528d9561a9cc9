#pragma once
// The raw data of a graph: the individual fact rows behind a time window, every raw-data column of
// the graph, ids turned into names. Fetched through the graph's data source into a table of its
// own ("T" + a unique number + "R"), read into texts and dropped with the object.
#include <cstdint>
#include <utility>
#include <string>
#include <vector>

#include "Persistent.h"
#include "SysUtils.h"

namespace sba {

class TSba_Data;
class TSba_Dimension;

class ERawDataException : public Exception {
    using Exception::Exception;
};

// Column by column: Rows[c][0] is column c's name, Rows[c][r + 1] the text of row r.
using TRawDataRows = std::vector<std::vector<std::string>>;

constexpr int32_t DefaultRawDataLimit = 100000;

class TSba_RawData : public TPersistent {
public:
    // Limit from [General] RawDataLimit of the general settings (100000 by default).
    explicit TSba_RawData(TSba_Data* data);
    // Drops the raw-data table.
    ~TSba_RawData() override;

    // Fetches the rows of [From, To]. ERawDataException without raw-data dimension, for an empty
    // window and for more than Limit rows. The data source's row limit and result table name are
    // back as before also when the load fails.
    void Load(double from, double to);
    const TRawDataRows& GetRows() const { return rows_; }
    // The rows as a load leaves them (column by column, entry 0 the column name).
    void SetRows(TRawDataRows rows) { rows_ = std::move(rows); }
    // Not Disabled and the data source has a raw-data dimension.
    bool IsAvailable() const;
    TSba_Dimension* GetRawDataDimension() const;
    // From another raw-data object: From, To, Disabled and the rows; a new table name. Another
    // class changes nothing.
    void Assign(const TPersistent& source) override;

    TSba_Data* Data() const { return data_; }

    double From = 0;
    double To = 0;
    std::string TableName;
    bool Disabled = false;
    int32_t Limit = DefaultRawDataLimit;

private:
    void ReadRows();

    TSba_Data* data_;
    TRawDataRows rows_;
};

}  // namespace sba
