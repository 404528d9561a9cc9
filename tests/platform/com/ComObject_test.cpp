/*
 * Exercises reference counting, interface lookup and destruction of COM objects built with
 * TComImplements and NewComObject. TCounter and TFailingInit add to a shared destroyed counter in
 * their destructors, and the tests read it together with ComObjectCount to see when objects go
 * away. Tests that check destruction first set the counter to zero, because it lives across tests.
 */
#include "ComObject.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace sba;

namespace {

struct ICounter : IUnknown {
    static constexpr IID InterfaceID = MakeGUID("{6F1C2A40-0B7E-4D55-9A0C-1E2F3A4B5C6D}");
    using InterfaceBase = IUnknown;
    virtual HRESULT Next(int32_t* value) = 0;
};

struct INamed : IUnknown {
    static constexpr IID InterfaceID = MakeGUID("{6F1C2A41-0B7E-4D55-9A0C-1E2F3A4B5C6D}");
    using InterfaceBase = IUnknown;
    virtual HRESULT NameLength(int32_t* length) = 0;
};

// Extends ICounter: asking for ICounter on it answers the same table.
struct IResettableCounter : ICounter {
    static constexpr IID InterfaceID = MakeGUID("{6F1C2A42-0B7E-4D55-9A0C-1E2F3A4B5C6D}");
    using InterfaceBase = ICounter;
    virtual HRESULT Reset() = 0;
};

int destroyed = 0;

// Offers two unrelated interface branches, so one object has several interface pointers while
// keeping a single reference count and a single value_.
class TCounter : public TComImplements<TComObject, IResettableCounter, INamed> {
public:
    explicit TCounter(int start = 0) : value_(start) {}
    ~TCounter() override { ++destroyed; }
    HRESULT Next(int32_t* value) override {
        *value = ++value_;
        return S_OK;
    }
    HRESULT Reset() override {
        value_ = 0;
        return S_OK;
    }
    HRESULT NameLength(int32_t* length) override {
        *length = 7;
        return S_OK;
    }
    bool initialized = false;
    void Initialize() override { initialized = true; }

private:
    int32_t value_;
};

class TFailingInit : public TComImplements<TComObject, INamed> {
public:
    ~TFailingInit() override { ++destroyed; }
    HRESULT NameLength(int32_t*) override { return E_NOTIMPL; }
    // Throws after the constructor has finished, so the destructor still has to run and counts the
    // object in destroyed.
    void Initialize() override { throw std::runtime_error("no"); }
};

}  // namespace

TEST(ComObject, InterfacesShareOneCountAndOneIdentity) {
    destroyed = 0;
    // Live objects are compared with this starting number, not with zero, so objects held
    // elsewhere don't disturb the test.
    int liveBefore = ComObjectCount();
    {
        TComPtr<TCounter> obj = NewComObject<TCounter>(5);
        EXPECT_TRUE(obj->initialized);
        EXPECT_EQ(obj->RefCount(), 1u);
        EXPECT_EQ(ComObjectCount(), liveBefore + 1);

        TComPtr<ICounter> counter = obj.As<ICounter>();
        TComPtr<INamed> named = obj.As<INamed>();
        // Goes from the INamed branch across to the counter branch, which works only if each
        // interface reaches the whole object's lookup.
        TComPtr<IResettableCounter> resettable = named.As<IResettableCounter>();
        ASSERT_TRUE(counter && named && resettable);
        // The object pointer holds one reference and the three interface pointers one each, 1 + 3
        // = 4.
        EXPECT_EQ(obj->RefCount(), 4u);  // one count for every interface

        TComPtr<IUnknown> u1 = counter.As<IUnknown>();
        TComPtr<IUnknown> u2 = named.As<IUnknown>();
        EXPECT_EQ(u1, u2);
        // The two interface pointers have different addresses, so identity can't be judged by
        // comparing them directly. Asking both for IUnknown gives equal pointers.
        EXPECT_NE(static_cast<void*>(counter.Get()), static_cast<void*>(named.Get()));
        EXPECT_TRUE(SameComObject(counter.Get(), named.Get()));

        int32_t v = 0;
        EXPECT_EQ(counter->Next(&v), S_OK);
        // The counter started at 5, so the first Next gives 6. Reset through the other interface
        // sets the same value_ to 0, and the following Next gives 1.
        EXPECT_EQ(v, 6);
        resettable->Reset();
        counter->Next(&v);
        EXPECT_EQ(v, 1);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(ComObjectCount(), liveBefore);
}

TEST(ComObject, UnknownInterfaceGivesNoInterfaceAndNull) {
    TComPtr<TCounter> obj = NewComObject<TCounter>();
    // Starts as a non-null junk address, so the null seen afterwards must have been written by the
    // failed lookup.
    void* out = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(obj->QueryInterface(IID_IDispatch, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(obj->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    EXPECT_EQ(obj->RefCount(), 1u);
}

TEST(ComObject, LastReleaseDestroysExactlyOnce) {
    destroyed = 0;
    int liveBefore = ComObjectCount();
    TComPtr<TCounter> owner = NewComObject<TCounter>();
    INamed* named = nullptr;
    ASSERT_EQ(owner->QueryInterface(INamed::InterfaceID, reinterpret_cast<void**>(&named)), S_OK);
    ICounter* counter = owner.As<ICounter>().Detach();
    // Detach gives up the pointers without releasing them, so from here the test owns three
    // references by hand: raw, named and counter.
    TCounter* raw = owner.Detach();
    EXPECT_EQ(raw->RefCount(), 3u);
    // The count runs 3, 4, 3, 2, 1, 0 across different interface pointers. Only the step to 0
    // destroys the object, and no pointer may be used after it.
    EXPECT_EQ(named->AddRef(), 4u);
    EXPECT_EQ(named->Release(), 3u);
    EXPECT_EQ(named->Release(), 2u);
    EXPECT_EQ(raw->Release(), 1u);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(counter->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(ComObjectCount(), liveBefore);
}

TEST(ComObject, SmartPointerCopiesMovesAndAdopts) {
    destroyed = 0;
    {
        // The temporary TCounter pointer is gone at the end of this statement, which leaves a as
        // the sole holder of the object.
        TComPtr<INamed> a = NewComObject<TCounter>().As<INamed>();
        TComPtr<INamed> b = a;
        TComPtr<INamed> c = std::move(b);
        EXPECT_FALSE(b);
        EXPECT_EQ(a, c);
        const TComPtr<INamed>& itself = a;
        a = itself;  // self-assignment keeps the object
        c = nullptr;
        INamed* out = nullptr;
        a->QueryInterface(INamed::InterfaceID, reinterpret_cast<void**>(&out));
        // QueryInterface has already counted the reference in out, so Adopt takes it over without
        // adding another. An extra count here would keep destroyed at 0 below.
        TComPtr<INamed> adopted = TComPtr<INamed>::Adopt(out);
        EXPECT_EQ(adopted, a);
        TComPtr<INamed> filled;
        a->QueryInterface(INamed::InterfaceID, filled.PutOutVoid());
        EXPECT_EQ(filled, a);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(ComObject, FailingInitializeLeavesNoObject) {
    destroyed = 0;
    int liveBefore = ComObjectCount();
    EXPECT_THROW(NewComObject<TFailingInit>(), std::runtime_error);
    // The half-initialized object is destroyed once before the exception reaches the caller, and
    // the live count returns to its start.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(ComObjectCount(), liveBefore);
}
