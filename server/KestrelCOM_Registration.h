#pragma once
// Registration of the server: the platform's standard registration plus a registration count in
// the type library's key and the registered paths rewritten to bare file names.
#include <cstdint>
#include <string>

#include "OleAuto.h"
#include "TypeInfo.h"

namespace sba {

// "TypeLib\{libid}\major.minor\lcid\win32".
std::string GetTypeLibWin32Key(const TTypeLibInfo& lib);
// Adds delta to the "RefCount" value of the key under HKEY_CLASSES_ROOT (absent when 0) and
// answers the new count; -1 when the store cannot be read or written.
int32_t ChangeRegistrationCount(const std::string& key, int32_t delta);
// Rewrites the key's default value to the bare long file name (a ",n" suffix kept); nothing when
// the key is missing or its default value empty. Errors pass to the caller.
void SetRegisteredFileName(const std::string& key);
// The path with "." and ".." resolved against the current folder.
std::string GetLongPathForm(const std::string& path);
// The text after the last "/" or "\"; the path itself when there is none or nothing follows.
std::string ExtractBareFileName(const std::string& path);

// The four exports of the server library (after its start-up).
HRESULT KestrelDllGetClassObject(const CLSID& clsid, const IID& iid, void** object);
HRESULT KestrelDllCanUnloadNow();
// libraryPath: the absolute path of the server library being registered.
HRESULT KestrelDllRegisterServer(const std::string& libraryPath);
HRESULT KestrelDllUnregisterServer();

}  // namespace sba
