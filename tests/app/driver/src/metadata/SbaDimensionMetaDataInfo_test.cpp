// The metadata object's own operations: look-ups, copies, deletion, the dimension list and the
// capacity of its dimensions.
#include "SbaDimensionMetaDataInfo.h"

#include <gtest/gtest.h>

#include "SbaContinuousDimension.h"
#include "SbaDiscreteDimension.h"
#include "SbaRelatedContinuousDimension.h"
#include "SysUtils.h"

namespace sba {
namespace {

// The tests share one arrangement: Host at index 0, Response at 1 and Response2 at 2, with Elapsed
// kept apart as a single-value dimension. The indexes they use refer to this order.
class MetaDataObject : public ::testing::Test {
protected:
    void SetUp() override {
        TSba_DiscreteDimension host("Host", "Host", nullptr);
        host.AddValue("a");
        host.AddValue("b");
        info.AddDimensionCopy(host);
        TSba_RelatedContinuousDimension rt("Response", "Event_meter", nullptr);
        rt.SetBaseDimension("host");  // base names compare exactly
        rt.AddRecord("a", 1, 2);
        info.AddDimensionCopy(rt);
        rt.SetBaseDimension("Host");
        // The call returns the stored copy, so the new name goes to that copy and rt keeps its
        // own. Only this copy has a base name that matches Host exactly.
        info.AddDimensionCopy(rt)->Dimension = "Response2";
        auto single = std::make_unique<TSba_ContinuousDimension>("Elapsed", "Event_meter", nullptr);
        single->AddRange(0, 0);
        info.AddSingleValueDimension(std::move(single));
        info.RawDataDimes.Add("Host");
        info.DimsDontShowOneValue.Add("Result Name");
        auto func = std::make_unique<TSba_DimFuncPerCount>();
        func->FunctionName = "Per";
        info.Functions.Add(std::move(func));
    }
    TSba_DimensionMetaDataInfo info;
};

TEST_F(MetaDataObject, LooksUpDimensions) {
    EXPECT_EQ(info.IndexOfDimension("HOST"), 0);
    // Elapsed is held in the single-value list, which this look-up doesn't search.
    EXPECT_EQ(info.IndexOfDimension("Elapsed"), -1);
    EXPECT_EQ(info.FindDimension("response2"), info.GetDimension(2));
    EXPECT_EQ(info.GetDimension(3), nullptr);
    // Response at index 1 is passed over because its base is "host", which leaves Response2 at
    // index 2.
    EXPECT_EQ(info.FindRelatedDimension(*info.GetDimension(0), 0), info.GetDimension(2));
    EXPECT_EQ(info.FindRelatedDimension(*info.GetDimension(0), 3), nullptr);
    EXPECT_EQ(info.FindSingleValueDimension("elapsed"), nullptr);  // exact
    EXPECT_EQ(info.FindAnyDimension("Elapsed"), info.GetSingleValueDimension(0));
    EXPECT_EQ(info.FindAnyDimension("host"), info.GetDimension(0));

    TDimensionList list;
    // Put in beforehand to show that filling replaces the contents: the list ends with 3 + 1 = 4
    // entries and starts with Host, where appending would give 5.
    list.Add(info.GetDimension(1));
    info.FillDimensionList(list);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Items(0)->Dimension, "Host");
    EXPECT_EQ(list.Items(3)->Dimension, "Elapsed");
}

TEST_F(MetaDataObject, DeletesAndCopies) {
    // Index 3 is one past the last dimension; the call returns null and removes nothing.
    EXPECT_EQ(info.DeleteDimension(3, true), nullptr);
    EXPECT_EQ(info.DimensionCount(), 3);
    // With false the removed dimension is handed to the caller, who then owns it; with true it is
    // destroyed and null comes back. Later dimensions move down, so Response is now at index 0.
    std::unique_ptr<TSba_Dimension> taken = info.DeleteDimension(0, false);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->Dimension, "Host");
    EXPECT_EQ(info.GetDimension(0)->Dimension, "Response");
    EXPECT_EQ(info.DeleteDimension(0, true), nullptr);
    EXPECT_EQ(info.DimensionCount(), 1);

    TSba_DimensionMetaDataInfo copy;
    // Gives the target a dimension of its own, which Assign has to discard: one dimension is left
    // afterwards, not two.
    copy.AddDimensionCopy(*taken);
    copy.Assign(info);
    ASSERT_EQ(copy.DimensionCount(), 1);
    // A different pointer with the same class and value count means a full copy, so changing or
    // clearing one object leaves the other intact.
    EXPECT_NE(copy.GetDimension(0), info.GetDimension(0));
    EXPECT_STREQ(copy.GetDimension(0)->ClassName(), "TSba_RelatedContinuousDimension");
    EXPECT_EQ(copy.GetDimension(0)->NumValues, 1);
    EXPECT_EQ(copy.GetSingleValueCount(), 1);
    EXPECT_EQ(copy.Functions.GetCount(), 1);
    EXPECT_EQ(copy.RawDataDimes.CommaText(), "Host");
    // The quotes come from CommaText, which encloses an entry that contains a space.
    EXPECT_EQ(copy.DimsDontShowOneValue.CommaText(), "\"Result Name\"");

    copy.Clear();
    EXPECT_EQ(copy.DimensionCount() + copy.GetSingleValueCount() + copy.Functions.GetCount() +
                  copy.RawDataDimes.Count() + copy.DimsDontShowOneValue.Count(),
              0);
}

TEST_F(MetaDataObject, RefusesDimensionsBeyondItsCapacity) {
    TSba_DiscreteDimension d("D", "T", nullptr);
    while (info.DimensionCount() < TSba_DimensionMetaDataInfo::MaxDimensions) info.AddDimensionCopy(d);
    // Copies with the same name are accepted, so the loop can fill up with one dimension. The call
    // beyond the limit must throw and leave the count as it was.
    EXPECT_THROW(info.AddDimensionCopy(d), Exception);
    EXPECT_EQ(info.DimensionCount(), TSba_DimensionMetaDataInfo::MaxDimensions);
}

}  // namespace
}  // namespace sba
