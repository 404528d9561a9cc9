#pragma once
// IDispatch, and dispatch interfaces defined once: one list of methods yields the interface's
// declaration, its type table and the thunks that Invoke calls.
//
//   #define SBA_ITHING_METHODS(M)   (lines continued with a backslash)
//       M(0x1, Method, Add, Add, "Adds", (In, int32_t, a), (In, int32_t, b), (RetVal, int32_t*, sum))
//       M(0x2, PropertyGet, Get_Name, Name, "", (RetVal, BSTR*, value))
//       M(0x2, PropertyPut, Set_Name, Name, "", (In, BSTR, value))
//   SBA_DISP_INTERFACE(IThing, "{...}", "Thing interface", SBA_ITHING_METHODS)
//
// An entry is (dispid, kind, C++ method, dispatch name, help, parameters...). A parameter is
// (direction, C++ type, name); directions In, Out, InOut, RetVal, and RetValHr for an HRESULT
// value handed back (it reaches a dispatch caller as VT_I4). In types: int16_t, int32_t, double,
// VARIANT_BOOL, CY, BSTR, VARIANT and interface pointers; the others take pointers to them.
#include <tuple>
#include <type_traits>
#include <utility>

#include "ComPtr.h"
#include "OleAuto.h"
#include "TypeInfo.h"

namespace sba {

struct IDispatch : IUnknown {
    static constexpr IID InterfaceID = IID_IDispatch;
    using InterfaceBase = IUnknown;
    virtual HRESULT GetTypeInfoCount(uint32_t* count) = 0;
    virtual HRESULT GetTypeInfo(uint32_t index, LCID lcid, IUnknown** typeInfo) = 0;
    // The first name is the member (case ignored), the others its parameters.
    virtual HRESULT GetIDsOfNames(const IID& iid, OLECHAR** names, uint32_t count, LCID lcid, DISPID* dispids) = 0;
    // Arguments in params come last-first.
    virtual HRESULT Invoke(DISPID dispid, const IID& iid, LCID lcid, uint16_t flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* excepInfo, uint32_t* argErr) = 0;

protected:
    ~IDispatch() = default;
};

// The dispatch side of an interface given its table: names to dispids, and Invoke.
HRESULT DispatchGetIDsOfNames(const TInterfaceInfo& info, OLECHAR** names, uint32_t count, DISPID* dispids) noexcept;
HRESULT DispatchInvoke(const TInterfaceInfo& info, void* iface, DISPID dispid, uint16_t flags, DISPPARAMS* params,
                       VARIANT* result, EXCEPINFO* excepInfo, uint32_t* argErr) noexcept;

namespace detail {

// ---- Values of one C++ parameter type as variants.
template <class T>
struct TVarTraits;

template <class T, VARTYPE VT, class Field>
struct TScalarTraits {
    static constexpr VARTYPE vt = VT;
    static void Init(T& v) { v = T{}; }
    static void Free(T&) {}
    static HRESULT From(const VARIANT& src, T& out) {
        VARIANT tmp;
        VariantInit(&tmp);
        HRESULT hr = VariantChangeType(&tmp, &src, 0, VT);
        if (SUCCEEDED(hr)) out = Field::Get(tmp);
        return hr;
    }
    static void To(T& v, VARIANT* out) {
        VariantInit(out);
        out->vt = VT;
        Field::Set(*out, v);
    }
};

#define SBA_DISP_FIELD(Name, T, member)                               \
    struct Name {                                                     \
        static T Get(const VARIANT& v) { return v.member; }           \
        static void Set(VARIANT& v, const T& x) { v.member = x; }     \
    };
SBA_DISP_FIELD(TFieldI2, int16_t, iVal)
SBA_DISP_FIELD(TFieldI4, int32_t, lVal)
SBA_DISP_FIELD(TFieldR8, double, dblVal)
SBA_DISP_FIELD(TFieldCY, CY, cyVal)
SBA_DISP_FIELD(TFieldBool, VARIANT_BOOL, boolVal)
#undef SBA_DISP_FIELD

template <> struct TVarTraits<int16_t> : TScalarTraits<int16_t, VT_I2, TFieldI2> {};
template <> struct TVarTraits<int32_t> : TScalarTraits<int32_t, VT_I4, TFieldI4> {};
template <> struct TVarTraits<double> : TScalarTraits<double, VT_R8, TFieldR8> {};
template <> struct TVarTraits<CY> : TScalarTraits<CY, VT_CY, TFieldCY> {};
template <> struct TVarTraits<VARIANT_BOOL> : TScalarTraits<VARIANT_BOOL, VT_BOOL, TFieldBool> {};

template <>
struct TVarTraits<BSTR> {
    static constexpr VARTYPE vt = VT_BSTR;
    static void Init(BSTR& v) { v = nullptr; }
    static void Free(BSTR& v) {
        SysFreeString(v);
        v = nullptr;
    }
    static HRESULT From(const VARIANT& src, BSTR& out) {
        VARIANT tmp;
        VariantInit(&tmp);
        HRESULT hr = VariantChangeType(&tmp, &src, 0, VT_BSTR);
        if (SUCCEEDED(hr)) out = tmp.bstrVal;
        return hr;
    }
    static void To(BSTR& v, VARIANT* out) {
        VariantInit(out);
        out->vt = VT_BSTR;
        out->bstrVal = std::exchange(v, nullptr);
    }
};

template <>
struct TVarTraits<VARIANT> {
    static constexpr VARTYPE vt = VT_VARIANT;
    static void Init(VARIANT& v) { VariantInit(&v); }
    static void Free(VARIANT& v) { VariantClear(&v); }
    static HRESULT From(const VARIANT& src, VARIANT& out) {
        VariantInit(&out);
        if (src.vt == (VT_BYREF | VT_VARIANT)) return VariantCopy(&out, src.pvarVal);
        return VariantCopy(&out, &src);
    }
    static void To(VARIANT& v, VARIANT* out) { *out = std::exchange(v, VARIANT{}); }
};

template <class I>
    requires std::is_base_of_v<IUnknown, I>
struct TVarTraits<I*> {
    static constexpr VARTYPE vt = std::is_base_of_v<IDispatch, I> ? VT_DISPATCH : VT_UNKNOWN;
    static void Init(I*& v) { v = nullptr; }
    static void Free(I*& v) {
        if (v) v->Release();
        v = nullptr;
    }
    static HRESULT From(const VARIANT& src, I*& out) {
        out = nullptr;
        const VARIANT* v = src.vt == (VT_BYREF | VT_VARIANT) ? src.pvarVal : &src;
        if (!v) return DISP_E_TYPEMISMATCH;
        IUnknown* unk = nullptr;
        if (v->vt == VT_UNKNOWN || v->vt == VT_DISPATCH)
            unk = v->punkVal;
        else if (v->vt == (VT_BYREF | VT_UNKNOWN) || v->vt == (VT_BYREF | VT_DISPATCH))
            unk = v->ppunkVal ? *v->ppunkVal : nullptr;
        else if (v->vt != VT_EMPTY && v->vt != VT_NULL)
            return DISP_E_TYPEMISMATCH;
        if (!unk) return S_OK;
        return SUCCEEDED(unk->QueryInterface(I::InterfaceID, reinterpret_cast<void**>(&out))) ? S_OK
                                                                                              : DISP_E_TYPEMISMATCH;
    }
    static void To(I*& v, VARIANT* out) {
        VariantInit(out);
        out->vt = vt;
        out->punkVal = std::exchange(v, nullptr);
    }
};

template <class T>
constexpr VARTYPE DispVarType() {
    return TVarTraits<T>::vt;
}

// The argument VARIANT of parameter i (the caller passes them last-first), or null.
const VARIANT* DispArgument(const TMethodInfo& method, DISPPARAMS* params, size_t i);
// Writes a value into a by-reference argument (VT_BYREF | vt or VT_BYREF | VT_VARIANT); the
// old value there is freed. value is taken over.
void DispStoreReference(VARIANT* arg, VARIANT& value);

// One parameter of a call: the converted argument, or the storage an out value is made in.
template <class P>
class TDispSlot {
public:
    static constexpr bool isPointer = std::is_pointer_v<P> && !std::is_same_v<P, BSTR> &&
                                      !std::is_base_of_v<IUnknown, std::remove_pointer_t<P>>;
    using T = std::conditional_t<isPointer, std::remove_pointer_t<P>, P>;

    TDispSlot() { TVarTraits<T>::Init(value_); }
    ~TDispSlot() { TVarTraits<T>::Free(value_); }
    TDispSlot(const TDispSlot&) = delete;
    TDispSlot& operator=(const TDispSlot&) = delete;

    HRESULT Load(const TParamInfo& info, const VARIANT* arg) {
        if (info.flags & PARAMFLAG_FRETVAL) return S_OK;
        if (!arg) return DISP_E_PARAMNOTFOUND;
        if constexpr (isPointer) {
            if ((arg->vt != (VT_BYREF | TVarTraits<T>::vt) && arg->vt != (VT_BYREF | VT_VARIANT)) || !arg->byref)
                return DISP_E_TYPEMISMATCH;
            if (info.flags & PARAMFLAG_FIN) return TVarTraits<T>::From(*arg, value_);
            // An out number starts from what the caller holds: a method that does not write it
            // leaves it as it was.
            if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, CY>) {
                T start;
                if (SUCCEEDED(TVarTraits<T>::From(*arg, start))) value_ = start;
            }
            return S_OK;
        } else {
            return TVarTraits<T>::From(*arg, value_);
        }
    }

    P Arg() {
        if constexpr (isPointer)
            return &value_;
        else
            return value_;
    }

    void Store(const TParamInfo& info, const VARIANT* arg, VARIANT* result) {
        if constexpr (isPointer) {
            VARIANT v;
            TVarTraits<T>::To(value_, &v);
            if (info.vt == VT_HRESULT) v.vt = VT_I4;
            if (info.flags & PARAMFLAG_FRETVAL) {
                if (result)
                    *result = v;
                else
                    VariantClear(&v);
            } else {
                DispStoreReference(const_cast<VARIANT*>(arg), v);
            }
            TVarTraits<T>::Init(value_);
        }
    }

private:
    T value_;
};

template <auto M>
struct TDispThunkOf;

template <class C, class... P, HRESULT (C::*M)(P...)>
struct TDispThunkOf<M> {
    static HRESULT Invoke(void* iface, const TMethodInfo& method, DISPPARAMS* params, VARIANT* result,
                          uint32_t* argErr, bool* called) {
        return Run(std::index_sequence_for<P...>{}, static_cast<C*>(iface), method, params, result, argErr, called);
    }

private:
    template <size_t... I>
    static HRESULT Run(std::index_sequence<I...>, C* self, const TMethodInfo& method, DISPPARAMS* params,
                       VARIANT* result, uint32_t* argErr, bool* called) {
        static_assert(sizeof...(P) < 16);
        std::tuple<TDispSlot<P>...> slots;
        HRESULT hr = S_OK;
        auto load = [&](auto& slot, size_t i) {
            if (FAILED(hr)) return;
            hr = slot.Load(method.params[i], DispArgument(method, params, i));
            if (FAILED(hr) && argErr) *argErr = static_cast<uint32_t>(method.ArgCount() - 1 - i);
        };
        (load(std::get<I>(slots), I), ...);
        (void)load;
        (void)result;
        if (FAILED(hr)) return hr;
        *called = true;
        hr = (self->*M)(std::get<I>(slots).Arg()...);
        if (FAILED(hr)) return hr;
        (std::get<I>(slots).Store(method.params[I], DispArgument(method, params, I), result), ...);
        return hr;
    }
};

}  // namespace detail
}  // namespace sba

// ---- The definition macros.
#define SBA_PP_CAT(a, b) SBA_PP_CAT_(a, b)
#define SBA_PP_CAT_(a, b) a##b
#define SBA_PP_NARGS(...) SBA_PP_NARGS_(__VA_ARGS__ __VA_OPT__(, ) 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define SBA_PP_NARGS_(_1, _2, _3, _4, _5, _6, _7, _8, N, ...) N
#define SBA_PP_MAP(F, ...) SBA_PP_CAT(SBA_PP_MAP_, SBA_PP_NARGS(__VA_ARGS__))(F, __VA_ARGS__)
#define SBA_PP_MAP_0(F, ...)
#define SBA_PP_MAP_1(F, a) F a
#define SBA_PP_MAP_2(F, a, ...) F a, SBA_PP_MAP_1(F, __VA_ARGS__)
#define SBA_PP_MAP_3(F, a, ...) F a, SBA_PP_MAP_2(F, __VA_ARGS__)
#define SBA_PP_MAP_4(F, a, ...) F a, SBA_PP_MAP_3(F, __VA_ARGS__)
#define SBA_PP_MAP_5(F, a, ...) F a, SBA_PP_MAP_4(F, __VA_ARGS__)
#define SBA_PP_MAP_6(F, a, ...) F a, SBA_PP_MAP_5(F, __VA_ARGS__)
#define SBA_PP_MAP_7(F, a, ...) F a, SBA_PP_MAP_6(F, __VA_ARGS__)
#define SBA_PP_MAP_8(F, a, ...) F a, SBA_PP_MAP_7(F, __VA_ARGS__)

#define SBA_DISP_FLAGS_In ::sba::PARAMFLAG_FIN
#define SBA_DISP_FLAGS_Out ::sba::PARAMFLAG_FOUT
#define SBA_DISP_FLAGS_InOut (::sba::PARAMFLAG_FIN | ::sba::PARAMFLAG_FOUT)
#define SBA_DISP_FLAGS_RetVal (::sba::PARAMFLAG_FOUT | ::sba::PARAMFLAG_FRETVAL)
#define SBA_DISP_FLAGS_RetValHr (::sba::PARAMFLAG_FOUT | ::sba::PARAMFLAG_FRETVAL)
#define SBA_DISP_VT_In(type) ::sba::detail::DispVarType<type>()
#define SBA_DISP_VT_Out(type) ::sba::detail::DispVarType<std::remove_pointer_t<type>>()
#define SBA_DISP_VT_InOut(type) ::sba::detail::DispVarType<std::remove_pointer_t<type>>()
#define SBA_DISP_VT_RetVal(type) ::sba::detail::DispVarType<std::remove_pointer_t<type>>()
#define SBA_DISP_VT_RetValHr(type) ::sba::VT_HRESULT

#define SBA_DISP_DECL_PARAM(dir, type, name) type name
#define SBA_DISP_INFO_PARAM(dir, type, name) \
    ::sba::TParamInfo { #name, SBA_DISP_VT_##dir(type), static_cast<uint16_t>(SBA_DISP_FLAGS_##dir) }
#define SBA_DISP_DECL(dispid, kind, cpp, name, help, ...) \
    virtual ::sba::HRESULT cpp(SBA_PP_MAP(SBA_DISP_DECL_PARAM, __VA_ARGS__)) = 0;
#define SBA_DISP_ENTRY(dispid, kind, cpp, name, help, ...)                                          \
    ::sba::TMethodInfo{static_cast<::sba::DISPID>(dispid), ::sba::TInvokeKind::kind, #name, help,   \
                       {SBA_PP_MAP(SBA_DISP_INFO_PARAM, __VA_ARGS__)},                              \
                       &::sba::detail::TDispThunkOf<&Self::cpp>::Invoke},

// Declares the dual interface Name (derived from IDispatch) and its table DispInfoOf(Name*).
#define SBA_DISP_INTERFACE(Name, iidText, helpText, METHODS)                                   \
    struct Name : ::sba::IDispatch {                                                           \
        static constexpr ::sba::IID InterfaceID = ::sba::MakeGUID(iidText);                    \
        using InterfaceBase = ::sba::IDispatch;                                                \
        METHODS(SBA_DISP_DECL)                                                                 \
    protected:                                                                                 \
        ~Name() = default;                                                                     \
    };                                                                                         \
    inline const ::sba::TInterfaceInfo& DispInfoOf(const Name*) {                             \
        using Self [[maybe_unused]] = Name;                                                    \
        static const ::sba::TInterfaceInfo info{#Name, Name::InterfaceID, helpText, {METHODS(SBA_DISP_ENTRY)}}; \
        return info;                                                                           \
    }
