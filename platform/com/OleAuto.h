#pragma once
// The automation data types (BSTR, VARIANT, SAFEARRAY, DISPPARAMS, EXCEPINFO), the error-info
// interfaces and the C functions that manage them. The functions live once per process, in the
// shared library libsba_comrt.so: a BSTR or array made by one module is freed by another.
//
// Ownership: the callee allocates out values, the caller frees them. A null BSTR is the empty text.
#include <cstdint>

#include "Unknown.h"

namespace sba {

struct IDispatch;

using VARTYPE = uint16_t;
enum : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_HRESULT = 25,  // type tables only: an HRESULT value
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

// Length-prefixed UTF-16 text: the pointer addresses the first unit; the 32-bit byte length sits
// just before it and a zero unit after the last.
using BSTR = char16_t*;
using OLECHAR = char16_t;

// Currency: the value times 10000.
struct CY {
    int64_t int64;
};
using DATE = double;  // days since 1899-12-30
enum VARIANT_BOOL : int16_t { VARIANT_FALSE = 0, VARIANT_TRUE = -1 };
using DISPID = int32_t;
using LCID = uint32_t;

constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_PROPERTYPUT = -3;

enum : uint16_t {
    DISPATCH_METHOD = 1,
    DISPATCH_PROPERTYGET = 2,
    DISPATCH_PROPERTYPUT = 4,
    DISPATCH_PROPERTYPUTREF = 8,
};

struct SAFEARRAY;

struct VARIANT {
    VARTYPE vt;
    uint16_t wReserved1;
    uint16_t wReserved2;
    uint16_t wReserved3;
    union {
        int16_t iVal;
        int32_t lVal;
        double dblVal;
        CY cyVal;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        VARIANT_BOOL boolVal;
        HRESULT scode;
        SAFEARRAY* parray;
        int16_t* piVal;
        int32_t* plVal;
        double* pdblVal;
        CY* pcyVal;
        DATE* pdate;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        VARIANT_BOOL* pboolVal;
        SAFEARRAY** pparray;
        VARIANT* pvarVal;
        void* byref;
    };
};

struct SAFEARRAYBOUND {
    uint32_t cElements;
    int32_t lLbound;
};

// One or two dimensions; rgsabound[0] is the first dimension (the one whose index varies
// fastest in memory). Elements of kind vt: VT_VARIANT, VT_BSTR, VT_I4, VT_R8 or VT_CY.
struct SAFEARRAY {
    uint16_t cDims;
    uint16_t fFeatures;
    uint32_t cbElements;
    uint32_t cLocks;
    VARTYPE vt;
    void* pvData;
    SAFEARRAYBOUND rgsabound[2];
};

struct DISPPARAMS {
    VARIANT* rgvarg;  // arguments in reverse order: the last argument first
    DISPID* rgdispidNamedArgs;
    uint32_t cArgs;
    uint32_t cNamedArgs;
};

struct EXCEPINFO {
    uint16_t wCode;
    uint16_t wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    uint32_t dwHelpContext;
    void* pvReserved;
    void* pfnDeferredFillIn;
    HRESULT scode;
};

struct IErrorInfo : IUnknown {
    static constexpr IID InterfaceID = MakeGUID("{1CF2B120-547D-101B-8E65-08002B2BD119}");
    using InterfaceBase = IUnknown;
    virtual HRESULT GetGUID(GUID* guid) = 0;
    virtual HRESULT GetSource(BSTR* source) = 0;
    virtual HRESULT GetDescription(BSTR* description) = 0;
    virtual HRESULT GetHelpFile(BSTR* helpFile) = 0;
    virtual HRESULT GetHelpContext(uint32_t* helpContext) = 0;

protected:
    ~IErrorInfo() = default;
};

struct ICreateErrorInfo : IUnknown {
    static constexpr IID InterfaceID = MakeGUID("{22F03340-547D-101B-8E65-08002B2BD119}");
    using InterfaceBase = IUnknown;
    virtual HRESULT SetGUID(const GUID& guid) = 0;
    virtual HRESULT SetSource(const OLECHAR* source) = 0;
    virtual HRESULT SetDescription(const OLECHAR* description) = 0;
    virtual HRESULT SetHelpFile(const OLECHAR* helpFile) = 0;
    virtual HRESULT SetHelpContext(uint32_t helpContext) = 0;

protected:
    ~ICreateErrorInfo() = default;
};

extern "C" {

// ---- BSTR
BSTR SysAllocString(const OLECHAR* text);                  // zero-terminated; null gives null
BSTR SysAllocStringLen(const OLECHAR* text, uint32_t len);  // null text: len units of zero
void SysFreeString(BSTR text);
uint32_t SysStringLen(BSTR text);  // in units; 0 for null
uint32_t SysStringByteLen(BSTR text);

// ---- VARIANT
void VariantInit(VARIANT* v);
// Frees what v holds (texts, arrays, references; not what a BYREF points to) and empties it.
HRESULT VariantClear(VARIANT* v);
// dest is cleared first; texts and arrays are duplicated, interfaces counted.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
// Converts between VT_EMPTY, VT_I2, VT_I4, VT_R8, VT_CY, VT_DATE, VT_BSTR and VT_BOOL (and
// interfaces by QueryInterface). Texts use "." always; doubles round halves to even.
// DISP_E_TYPEMISMATCH for a text that is no number or a kind that does not convert;
// DISP_E_OVERFLOW when the value does not fit. dest may be src; dest is unchanged on failure.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, uint16_t flags, VARTYPE vt);

// ---- SAFEARRAY
SAFEARRAY* SafeArrayCreate(VARTYPE vt, uint32_t dims, const SAFEARRAYBOUND* bounds);  // null on error
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, int32_t lowerBound, uint32_t count);
HRESULT SafeArrayDestroy(SAFEARRAY* array);
uint32_t SafeArrayGetDim(SAFEARRAY* array);
HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);
HRESULT SafeArrayGetLBound(SAFEARRAY* array, uint32_t dim, int32_t* bound);  // dim from 1
HRESULT SafeArrayGetUBound(SAFEARRAY* array, uint32_t dim, int32_t* bound);
// indices: one per dimension, first index first. Get copies the element out (a BSTR or VARIANT
// the caller frees); Put copies *element in (element points to an int32_t, double, CY, a BSTR
// or a VARIANT). DISP_E_BADINDEX for an index outside the bounds.
HRESULT SafeArrayGetElement(SAFEARRAY* array, const int32_t* indices, void* element);
HRESULT SafeArrayPutElement(SAFEARRAY* array, const int32_t* indices, const void* element);
HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy);

// ---- Error info of the calling thread
HRESULT CreateErrorInfo(ICreateErrorInfo** info);
HRESULT SetErrorInfo(uint32_t reserved, IErrorInfo* info);  // null clears
// The thread's error info, which is cleared; S_FALSE and null when there is none.
HRESULT GetErrorInfo(uint32_t reserved, IErrorInfo** info);

}  // extern "C"

}  // namespace sba
