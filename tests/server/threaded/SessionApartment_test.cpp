/*
 * Creates a session object on a second thread and checks that this thread becomes the main thread,
 * then gives the role back to the test's own thread.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Apartment.h"
#include "KestrelCOM_IMP.h"

using namespace sba;

TEST(KestrelServer, SessionObjectMakesItsThreadTheApartmentThread) {
    std::thread::id creator;
    bool mainInside = false;
    std::thread maker([&] {
        creator = std::this_thread::get_id();
        TComPtr<TSba_KestrelCOMInterface> session(new TSba_KestrelCOMInterface());
        mainInside = IsMainThread();
    });
    maker.join();
    EXPECT_TRUE(mainInside);
    EXPECT_EQ(MainThreadID(), creator);
    SetMainThread();
}
