/*
 * Registers and unregisters the server library and counts its registrations. Registration first
 * has ComServer write the standard entries, then raises the count under the type library's key and
 * shortens the registered paths to bare file names. Unregistration lowers the count and removes
 * the entries only when it reaches 0.
 */
#include "KestrelCOM_Registration.h"

#include <unistd.h>

#include <filesystem>

#include "ClassFactory.h"
#include "KestrelCOM_TLB.h"
#include "Registry.h"

namespace sba {

std::string GetTypeLibWin32Key(const TTypeLibInfo& lib) {
    return TypeLibVersionKey(lib) + "\\" + std::to_string(lib.lcid) + "\\win32";
}

// Returns the new count, never below 0, or -1 when the registry fails, so that a failure is not
// taken for the last registration. Callers already hold a TRegistryLock, so the lock must allow
// nesting.
int32_t ChangeRegistrationCount(const std::string& key, int32_t delta) {
    try {
        TRegistryLock lock;
        TRegistry reg(HKEY_CLASSES_ROOT);
        const bool open = reg.OpenKey(key, false);
        int32_t count = 0;
        if (open && reg.ValueExists("RefCount")) count = reg.ReadInteger("RefCount");
        count += delta;
        if (count > 0) {
            reg.WriteInteger("RefCount", count);
        } else {
            count = 0;
            if (open) reg.DeleteValue("RefCount");
        }
        return count;
    } catch (...) {
        return -1;
    }
}

// Works on the text alone: "/a/b/../c/" becomes "/a/c", and links are not resolved.
std::string GetLongPathForm(const std::string& path) {
    std::filesystem::path p(path);
    if (p.is_relative()) {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd)) p = std::filesystem::path(cwd) / p;
    }
    std::string result = p.lexically_normal().string();
    if (result.size() > 1 && result.back() == '/') result.pop_back();
    return result;
}

std::string ExtractBareFileName(const std::string& path) {
    const size_t cut = path.find_last_of("/\\");
    // A path ending in a separator has no file name and comes back whole.
    if (cut == std::string::npos || cut + 1 == path.size()) return path;
    return path.substr(cut + 1);
}

void SetRegisteredFileName(const std::string& key) {
    TRegistry reg(HKEY_CLASSES_ROOT);
    if (!reg.OpenKey(key, false)) return;
    std::string value = reg.ReadString("");
    if (value.empty()) return;
    std::string path = value, suffix;
    // What follows the last comma is kept: "/opt/app/server.so,1" becomes "server.so,1".
    const size_t comma = value.rfind(',');
    if (comma != std::string::npos) {
        path = value.substr(0, comma);
        suffix = value.substr(comma);
    }
    reg.WriteString("", ExtractBareFileName(GetLongPathForm(path) + suffix));
}

HRESULT KestrelDllGetClassObject(const CLSID& clsid, const IID& iid, void** object) {
    return ComServer().GetClassObject(clsid, iid, object);
}

HRESULT KestrelDllCanUnloadNow() { return ComServer().CanUnloadNow(); }

HRESULT KestrelDllRegisterServer(const std::string& libraryPath) {
    try {
        // One lock over the whole registration, so that the count of concurrent ones adds up.
        TRegistryLock lock;
        HRESULT hr = ComServer().RegisterServer(libraryPath);
        // A failed registration returns before the count is raised.
        if (hr != S_OK) return hr;
        try {
            const TTypeLibInfo& lib = KestrelCOMTypeLib();
            const std::string key = GetTypeLibWin32Key(lib);
            ChangeRegistrationCount(key, +1);
            SetRegisteredFileName(key);
            for (const TClassInfo* c : lib.classes) {
                const std::string clsidKey = "CLSID\\" + GUIDToString(c->clsid) + "\\";
                SetRegisteredFileName(clsidKey + "InprocServer32");
                SetRegisteredFileName(clsidKey + "ToolboxBitmap32");
            }
        } catch (...) {
            // The standard registration stands as written.
        }
        return hr;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT KestrelDllUnregisterServer() {
    HRESULT hr = S_OK;
    try {
        TRegistryLock lock;
        const int32_t count = ChangeRegistrationCount(GetTypeLibWin32Key(KestrelCOMTypeLib()), -1);
        // After two registrations the first call lowers the count to 1 and removes nothing; the
        // second reaches 0 and unregisters.
        if (count == 0) hr = ComServer().UnregisterServer();
    } catch (...) {
    }
    return hr;
}

}  // namespace sba
