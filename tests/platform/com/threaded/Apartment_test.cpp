// The apartment rule of automation objects.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Apartment.h"
#include "OleVariant.h"
#include "TestDispatch.h"

using namespace sba;
using namespace sba::test;

namespace {

// Pumps the apartment queue until done is set.
void PumpUntil(const std::atomic<bool>& done) {
    // ProcessMessages carries out the calls that other threads wait on. A thread that only waited
    // here would leave the worker stuck inside its call.
    while (!done.load()) {
        ProcessMessages();
        std::this_thread::yield();
    }
}

}  // namespace

TEST(Apartment, ForeignCallRunsInTheApartmentLoopAndGetsItsAnswer) {
    // Makes this thread the main apartment before the object is created on it, so that calls from
    // the worker are brought here.
    SetMainThread();
    TComPtr<TTestDisp> obj = NewComObject<TTestDisp>();
    TComPtr<ITestDisp> iface = obj.As<ITestDisp>();
    std::atomic<bool> done{false};
    HRESULT repeatHr = E_FAIL, failHr = S_OK, invokeHr = E_FAIL;
    std::string answer, errorText, invokeAnswer;
    std::thread worker([&] {
        WideString text("ab");
        BSTR joined = nullptr;
        repeatHr = iface->Repeat(text.Get(), 2, &joined);
        answer = BstrToUtf8(joined);
        SysFreeString(joined);

        WideString message("Missing graph definition file x.def");
        failHr = iface->Fail(message.Get());
        errorText = TakeErrorInfoTexts().description;  // the error info came back to this thread

        // Through IDispatch as well: the texts reach the caller's EXCEPINFO.
        TComPtr<IDispatch> disp = iface.As<IDispatch>();
        VARIANT arg;
        OleVariant(std::string("x")).DetachTo(&arg);
        DISPPARAMS params{&arg, nullptr, 1, 0};
        EXCEPINFO excep{};
        // Id 4 is Fail. Through Invoke its exception shows as DISP_E_EXCEPTION with the text in
        // excep, while the direct call above gives E_UNEXPECTED.
        invokeHr = disp->Invoke(4, GUID_NULL, 0, DISPATCH_METHOD, &params, nullptr, &excep, nullptr);
        invokeAnswer = BstrToUtf8(excep.bstrDescription);
        // The texts in EXCEPINFO belong to the caller of Invoke.
        SysFreeString(excep.bstrDescription);
        SysFreeString(excep.bstrSource);
        VariantClear(&arg);
        done = true;
    });
    // Pumping has to come before join: joining first would block this thread while the worker
    // waits for it to answer.
    PumpUntil(done);
    worker.join();
    EXPECT_EQ(repeatHr, S_OK);
    EXPECT_EQ(answer, "abab");
    EXPECT_EQ(obj->lastThread.load(), std::this_thread::get_id()) << "the body ran on the apartment thread";
    EXPECT_EQ(failHr, E_UNEXPECTED);
    EXPECT_EQ(errorText, "Missing graph definition file x.def");
    EXPECT_EQ(invokeHr, DISP_E_EXCEPTION);
    EXPECT_EQ(invokeAnswer, "x");
    EXPECT_FALSE(TakeErrorInfoTexts().present) << "nothing left on the apartment thread";
}

TEST(Apartment, WorkerOwnedObjectRefusesForeignCalls) {
    SetMainThread();
    TComPtr<TTestDisp> obj;
    std::atomic<bool> made{false}, release{false};
    // The owner stays alive meanwhile (an ended thread's id may be given to a new one).
    std::thread owner([&] {
        // The object belongs to the thread that creates it. That is not the main thread here, so
        // calls from other threads are refused and not carried over.
        obj = NewComObject<TTestDisp>();
        made = true;
        while (!release.load()) std::this_thread::yield();
    });
    while (!made.load()) std::this_thread::yield();
    WideString text("ab");
    // Starts as garbage to show that the out value is emptied even though the body does not run.
    BSTR joined = reinterpret_cast<BSTR>(0x1);
    EXPECT_EQ(obj->Repeat(text.Get(), 1, &joined), MakeHResult(0x8001010Eu));
    EXPECT_EQ(joined, nullptr) << "out values are emptied";
    // Still the default id, so the body of Repeat was not entered.
    EXPECT_EQ(obj->lastThread.load(), std::thread::id());
    TakeErrorInfoTexts();
    HRESULT other = S_OK;
    std::thread third([&] {
        other = obj->Set_Level(3);
        // Error info is kept per thread, so the third thread has to clear its own.
        TakeErrorInfoTexts();
    });
    third.join();
    release = true;
    owner.join();
    EXPECT_EQ(other, RPC_E_WRONG_THREAD);
    // The refused Set_Level changed nothing.
    EXPECT_EQ(obj->level, 0);
}
