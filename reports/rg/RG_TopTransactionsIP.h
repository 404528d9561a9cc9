#pragma once
// "TopTransactions": the last three rows of a multi-graph table, computed for the session's first
// result from section "Transactions" of the data directory's "RG_DWH.ini", written last row first
// as a three-column table (TabStyle "1") of the table's columns 0, 2 and 5. The driver's graphs
// are built afresh and never enter the chart factory's cache. A row with fewer than six cells
// gives empty entries for the missing ones.
#include <memory>
#include <string>
#include <vector>

#include "RG_IPBase.h"
#include "SbaMultiGraphField.h"
#include "StringList.h"

namespace sba {

class TIniFile;
class TSba_ChartFactory;

// The multi-graph field with one more key: "TableCols", a value list of column names.
class TRG_DBDriver : public TSba_MultiGraphField {
public:
    TRG_DBDriver();
    void LoadFromIni(const TCustomIniFile& ini, const std::string& section) override;
    TStringList FTableCols;
};

class IRG_TTData {
public:
    virtual ~IRG_TTData() = default;
    // Loads the section's definition, builds its graphs for the first result and fills the table.
    virtual void Prepare(const std::string& section) = 0;
    // Row 0 the column headers, every further row one line of values.
    virtual const TSba_TextRows& GetData() const = 0;
    virtual bool IsEmpty() const = 0;
    virtual TRG_DBDriver& GetDriver() = 0;
};

class TRG_TTData : public IRG_TTData {
public:
    // The driver, the chart factory (not owned) and the data directory's "RG_DWH.ini".
    explicit TRG_TTData(TSba_ChartFactory* chartFactory);
    ~TRG_TTData() override;
    void Prepare(const std::string& section) override;
    const TSba_TextRows& GetData() const override { return driver_->Rows; }
    bool IsEmpty() const override { return driver_->Rows.empty(); }
    TRG_DBDriver& GetDriver() override { return *driver_; }

private:
    std::unique_ptr<TRG_DBDriver> driver_;
    std::unique_ptr<TIniFile> ini_;
    TSba_ChartFactory* chartFactory_;
};

// The rows of a table of RowCount rows (row 0 the header) that the processor shows, last first:
// the last three, or every value row when there are fewer.
std::vector<size_t> RG_TopRows(size_t rowCount);

SBA_RG_CLASS_INTERFACE(IRG_TopTransactionsIP, "{17CA6E4B-D508-49F2-E4A7-8B6F529C1D0E}")

class TRG_TopTransactionsIP : public TRG_IPBase {
public:
    const char* RegisteredName() const override { return "TopTransactions"; }

protected:
    HRESULT Run() override;
};

}  // namespace sba
