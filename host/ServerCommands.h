#pragma once
// The host's commands for the automation server: registration and a scripted client.
#include <string>

namespace sba {

// libraryArg: empty for libkestrelcom.so beside the executable; a relative path is made absolute.
int RegisterCommand(const std::string& libraryArg, bool unregister);
// target: a ProgID or a CLSID text; empty for the session object's ProgID.
int ClientCommand(const std::string& target);

}  // namespace sba
