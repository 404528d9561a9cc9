// The result automation object names its result by path and by a handle that finds it again.
#include <gtest/gtest.h>

#include "ComPtr.h"
#include "HandleRegistry.h"
#include "SbaCOM_Result.h"
#include "SessionFixture.h"
#include "WideString.h"

namespace sba {
namespace {

TEST(SbaCOMResult, NamesItsResultByPathAndByAHandleThatFindsIt) {
    test::TServerSession& session = test::ServerSession();
    TComPtr<TSbaCOM_Result> result = NewComObject<TSbaCOM_Result>();
    result->SetResult(session.Result);

    int32_t handle = 0;
    ASSERT_EQ(result->GetResultObject(&handle), S_OK);
    EXPECT_GT(handle, 0);
    EXPECT_EQ(FindHandleAs<TSba_Result>(handle, THandleKind::Result), session.Result);
    EXPECT_EQ(FindHandleAs<TSba_Result>(handle, THandleKind::GraphWindow), nullptr);
    WideString name;
    ASSERT_EQ(result->GetResultName(name.PutOut()), S_OK);
    EXPECT_EQ(name.ToUtf8(), session.Result->ResultPath);

    // Without a result: no handle and no name.
    TComPtr<TSbaCOM_Result> empty = NewComObject<TSbaCOM_Result>();
    ASSERT_EQ(empty->GetResultObject(&handle), S_OK);
    EXPECT_EQ(handle, 0);
    ASSERT_EQ(empty->GetResultName(name.PutOut()), S_OK);
    EXPECT_EQ(name.ToUtf8(), "");
    EXPECT_EQ(empty->GetScenarioTime(nullptr, nullptr, nullptr), S_OK);
}

}  // namespace
}  // namespace sba
