// Safe arrays of one or two dimensions over VARIANT, BSTR, I4, R8 and CY elements.
#include <cstdlib>
#include <cstring>
#include <new>

#include "OleAuto.h"

namespace sba {

namespace {

// A size of 0 marks an element kind that is not supported; SafeArrayCreate refuses it.
uint32_t ElementSize(VARTYPE vt) {
    switch (vt) {
    case VT_VARIANT: return sizeof(VARIANT);
    case VT_BSTR: return sizeof(BSTR);
    case VT_I4: return sizeof(int32_t);
    case VT_R8: return sizeof(double);
    case VT_CY: return sizeof(CY);
    default: return 0;
    }
}

// The limits in SafeArrayCreate keep this product small. One dimension without elements makes the
// whole count 0.
uint64_t ElementCount(const SAFEARRAY* a) {
    uint64_t n = 1;
    for (uint32_t d = 0; d < a->cDims; ++d) n *= a->rgsabound[d].cElements;
    return n;
}

// The element's address, or null for an index outside the bounds.
void* ElementAt(SAFEARRAY* a, const int32_t* indices) {
    // The first dimension varies fastest. With bounds of 3 elements from 1 and 2 elements from 0,
    // the indices {2, 1} give 1 * 1 + 1 * 3 = 4, the fifth element.
    uint64_t offset = 0;
    uint64_t stride = 1;
    for (uint32_t d = 0; d < a->cDims; ++d) {
        const SAFEARRAYBOUND& b = a->rgsabound[d];
        // Computed in 64 bits, since an index minus a negative lower bound can exceed 32 bits.
        const int64_t rel = int64_t(indices[d]) - b.lLbound;
        if (rel < 0 || rel >= int64_t(b.cElements)) return nullptr;
        offset += uint64_t(rel) * stride;
        stride *= b.cElements;
    }
    return static_cast<char*>(a->pvData) + offset * a->cbElements;
}

// Releases what the elements own but leaves the old pointers in the data, so the data block must
// be freed right after, as SafeArrayDestroy does. I4, R8 and CY elements own nothing.
void ClearElements(SAFEARRAY* a) {
    const uint64_t n = ElementCount(a);
    if (a->vt == VT_BSTR) {
        auto* p = static_cast<BSTR*>(a->pvData);
        for (uint64_t i = 0; i < n; ++i) SysFreeString(p[i]);
    } else if (a->vt == VT_VARIANT) {
        auto* p = static_cast<VARIANT*>(a->pvData);
        for (uint64_t i = 0; i < n; ++i) VariantClear(&p[i]);
    }
}

}  // namespace

extern "C" {

SAFEARRAY* SafeArrayCreate(VARTYPE vt, uint32_t dims, const SAFEARRAYBOUND* bounds) {
    const uint32_t size = ElementSize(vt);
    if (size == 0 || dims < 1 || dims > 2 || !bounds) return nullptr;
    uint64_t n = 1;
    for (uint32_t d = 0; d < dims; ++d) {
        n *= bounds[d].cElements;
        // Refuses a positive lower bound whose last index would not fit an int32: 10 with
        // 2147483647 elements would end at 2147483656.
        if (bounds[d].lLbound > 0 && int64_t(bounds[d].lLbound) + bounds[d].cElements - 1 > INT32_MAX) return nullptr;
        // Checked after each factor, so the 64-bit product cannot wrap, and the data stays within
        // 2^31 bytes: at most 536870912 elements of I4.
        if (n > (uint64_t(1) << 31) / size) return nullptr;
    }
    auto* a = new (std::nothrow) SAFEARRAY{};
    if (!a) return nullptr;
    a->cDims = static_cast<uint16_t>(dims);
    a->cbElements = size;
    a->vt = vt;
    for (uint32_t d = 0; d < dims; ++d) a->rgsabound[d] = bounds[d];
    // An array without elements still gets one element's space, so that a null pvData can only
    // mean a failed allocation.
    a->pvData = std::calloc(n ? n : 1, size);  // zero bytes: empty BSTRs and VARIANTs
    if (!a->pvData) {
        delete a;
        return nullptr;
    }
    return a;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, int32_t lowerBound, uint32_t count) {
    SAFEARRAYBOUND b{count, lowerBound};
    return SafeArrayCreate(vt, 1, &b);
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
    if (!array) return S_OK;
    // Tested before anything is released, so a refused call leaves the array whole.
    if (array->cLocks) return DISP_E_ARRAYISLOCKED;
    ClearElements(array);
    std::free(array->pvData);
    delete array;
    return S_OK;
}

uint32_t SafeArrayGetDim(SAFEARRAY* array) { return array ? array->cDims : 0; }

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt) {
    if (!array || !vt) return E_INVALIDARG;
    *vt = array->vt;
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, uint32_t dim, int32_t* bound) {
    if (!array || !bound) return E_INVALIDARG;
    // Dimensions are counted from 1 here, while rgsabound is indexed from 0.
    if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
    *bound = array->rgsabound[dim - 1].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, uint32_t dim, int32_t* bound) {
    if (!array || !bound) return E_INVALIDARG;
    if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
    // The upper bound is inclusive: 3 elements from 1 end at 3, and an empty dimension from 0
    // reports -1, so a loop from lower to upper bound runs zero times.
    const SAFEARRAYBOUND& b = array->rgsabound[dim - 1];
    *bound = static_cast<int32_t>(int64_t(b.lLbound) + int64_t(b.cElements) - 1);
    return S_OK;
}

// Hands out a copy that the caller owns and must free or clear; the array keeps its own.
HRESULT SafeArrayGetElement(SAFEARRAY* array, const int32_t* indices, void* element) {
    if (!array || !indices || !element) return E_INVALIDARG;
    void* p = ElementAt(array, indices);
    if (!p) return DISP_E_BADINDEX;
    switch (array->vt) {
    case VT_BSTR: {
        BSTR src = *static_cast<BSTR*>(p);
        // Copies by stored length, so zero units inside the text survive. A null string stays
        // null.
        BSTR copy = src ? SysAllocStringLen(src, SysStringLen(src)) : nullptr;
        if (src && !copy) return E_OUTOFMEMORY;
        *static_cast<BSTR*>(element) = copy;
        return S_OK;
    }
    case VT_VARIANT: {
        auto* out = static_cast<VARIANT*>(element);
        // VariantCopy clears its target first. The caller's memory may hold anything, so it is
        // made an empty variant before that; a value it held is not released.
        VariantInit(out);
        return VariantCopy(out, static_cast<VARIANT*>(p));
    }
    default: std::memcpy(element, p, array->cbElements); return S_OK;
    }
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, const int32_t* indices, const void* element) {
    if (!array || !indices || !element) return E_INVALIDARG;
    void* p = ElementAt(array, indices);
    if (!p) return DISP_E_BADINDEX;
    switch (array->vt) {
    case VT_BSTR: {
        BSTR src = *static_cast<const BSTR*>(element);
        // The copy is made before the old string is freed, so running out of memory leaves the
        // element as it was, and passing the element's own string works.
        BSTR copy = src ? SysAllocStringLen(src, SysStringLen(src)) : nullptr;
        if (src && !copy) return E_OUTOFMEMORY;
        SysFreeString(*static_cast<BSTR*>(p));
        *static_cast<BSTR*>(p) = copy;
        return S_OK;
    }
    case VT_VARIANT: return VariantCopy(static_cast<VARIANT*>(p), static_cast<const VARIANT*>(element));
    default: std::memcpy(p, element, array->cbElements); return S_OK;
    }
}

// Makes a deep copy with the same bounds. A null array copies to null with S_OK, and any refusal
// by SafeArrayCreate is reported as E_OUTOFMEMORY.
HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy) {
    if (!copy) return E_INVALIDARG;
    *copy = nullptr;
    if (!array) return S_OK;
    SAFEARRAY* c = SafeArrayCreate(array->vt, array->cDims, array->rgsabound);
    if (!c) return E_OUTOFMEMORY;
    const uint64_t n = ElementCount(array);
    if (array->vt == VT_BSTR || array->vt == VT_VARIANT) {
        // The new array starts zeroed. If a copy fails at element 5, SafeArrayDestroy releases
        // elements 0 to 4 and finds nothing to free in the rest.
        for (uint64_t i = 0; i < n; ++i) {
            HRESULT hr = S_OK;
            if (array->vt == VT_BSTR) {
                BSTR src = static_cast<BSTR*>(array->pvData)[i];
                BSTR dup = src ? SysAllocStringLen(src, SysStringLen(src)) : nullptr;
                if (src && !dup) hr = E_OUTOFMEMORY;
                static_cast<BSTR*>(c->pvData)[i] = dup;
            } else {
                hr = VariantCopy(&static_cast<VARIANT*>(c->pvData)[i], &static_cast<VARIANT*>(array->pvData)[i]);
            }
            if (FAILED(hr)) {
                SafeArrayDestroy(c);
                return hr;
            }
        }
    } else {
        // These kinds own nothing, so copying the bytes is enough.
        std::memcpy(c->pvData, array->pvData, n * array->cbElements);
    }
    *copy = c;
    return S_OK;
}

}  // extern "C"

}  // namespace sba
