#pragma once
// An SQLite analysis database whose Event_map and Event_meter rows a test sets, with the catalogue
// module bound to it, and the value ranges per event name as the catalogue's statement gives them.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "AnalysisDatabaseConfig.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDimension.h"
#include "SbaMetadataDataModule.h"
#include "TestSupport.h"

namespace sba::test {

// Names, doubles to the last bit and order of ranges.
inline std::string RangesText(const std::vector<TRelatedContinuousDimensionValue>& ranges) {
    std::ostringstream out;
    out.precision(17);
    for (const auto& r : ranges) out << r.Name << ":" << r.Min << ".." << r.Max << " ";
    return out.str();
}

class ValueRangeDb : public ::testing::Test {
protected:
    void SetUp() override {
        TAdoConnection unused;
        db_ = std::make_unique<TSba_DatabaseDataModule>(
            FreshAnalysisDatabase(false, unused, "", dir_.file("run.mdb"), dir_.file("run.mdb")));
        ASSERT_TRUE(db_->Connect(false));
        db_->SetHideSqlErrors(true);
        md_.SetDatabase(db_.get());
    }
    void TearDown() override { md_.SetDatabase(nullptr); }

    // MapRows "[Event ID], [Event Name]" and FactRows "[Event ID], [Value]", in this order.
    void Fill(const std::vector<const char*>& mapRows, const std::vector<const char*>& factRows) {
        TAdoConnection& connection = db_->Connection();
        connection.Execute("DELETE FROM [Event_map]");
        connection.Execute("DELETE FROM [Event_meter]");
        for (const char* row : mapRows)
            connection.Execute(std::string("INSERT INTO [Event_map] ([Event ID], [Event Name]) VALUES (") + row + ")");
        for (const char* row : factRows)
            connection.Execute(std::string("INSERT INTO [Event_meter] ([Event ID], [Value]) VALUES (") + row + ")");
    }

    // The records the catalogue's statement gives for the condition on the fact rows.
    std::vector<TRelatedContinuousDimensionValue> StatementRanges(const std::string& condition) {
        std::vector<TRelatedContinuousDimensionValue> ranges;
        EXPECT_TRUE(md_.OpenDimensionValues("Event_meter", "Event_meter", "Value", 6, condition, "Event Name", true));
        for (TAdoDataSet& rs = md_.MetaDataQuery(); rs.Active() && !rs.Eof(); rs.Next())
            ranges.push_back({rs.FieldByName("Group_By").AsString(), rs.FieldByName("Minimum").AsFloat(),
                              rs.FieldByName("Maximun").AsFloat()});
        md_.MetaDataQuery().Close();
        return ranges;
    }

    TempDir dir_;
    std::unique_ptr<TSba_DatabaseDataModule> db_;
    TSba_MetadataDataModule md_;
};

}  // namespace sba::test
