/*
 * Registers or unregisters an in-process COM library by calling its own entry points, and tries
 * out a registered class the way a client would. Registration resolves the library path, runs the
 * library's export and then sees to the text engine key and the companion libraries. The client
 * check creates the object, calls one method by name and again through the typed interface, then
 * asks the library whether it can unload. Each outcome is printed as a line with its HRESULT, and
 * both commands return 0 or 1.
 */
#include "ServerCommands.h"

#include <cstdio>
#include <filesystem>

#include "ComPtr.h"
#include "InprocServer.h"
#include "KestrelCOM_TLB.h"
#include "Registry.h"
#include "SafeCall.h"
#include "SbaOS.h"
#include "SystemDirs.h"
#include "WideString.h"

namespace sba {

namespace {

std::string LibraryPath(const std::string& arg) {
    // A relative argument is taken from the current directory, while the default lies beside the
    // host executable. Normalising works on the text alone: from /opt, "a/../x.so" becomes
    // /opt/x.so without a look at the disk.
    std::filesystem::path p = arg.empty() ? std::filesystem::path(GetHostExeDir()) / "libkestrelcom.so"
                                          : std::filesystem::path(arg);
    if (p.is_relative()) p = std::filesystem::absolute(p);
    return p.lexically_normal().string();
}

// "what: 0x80004001" followed by the error info's text when there is one.
void Report(const std::string& what, HRESULT hr, bool withErrorInfo = true) {
    std::string line = what + ": " + HResultToText(hr);
    if (withErrorInfo && FAILED(hr)) {
        TErrorInfoTexts info = TakeErrorInfoTexts();
        if (info.present && !info.description.empty()) line += " " + info.description;
    }
    std::printf("%s\n", line.c_str());
}

// The key the session object writes the text engine's format into; nothing else makes it here.
bool MakeTextEngineKey() {
    try {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        // An existing key is left as it is; the second argument lets OpenKey create a missing one.
        return reg.KeyExists(JetTextEngineKey) || reg.OpenKey(JetTextEngineKey, true);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

namespace {

// DllRegisterServer or DllUnregisterServer of the library at Path, reported; its answer.
HRESULT RunRegistration(const std::string& path, bool unregister) {
    const std::string what = std::string(unregister ? "DllUnregisterServer " : "DllRegisterServer ") + path;
    std::shared_ptr<TInprocLibrary> lib;
    HRESULT hr = LoadedInprocLibrary(path, lib);
    if (FAILED(hr)) {
        Report(what, hr, false);
        return hr;
    }
    hr = unregister ? lib->UnregisterServer() : lib->RegisterServer();
    Report(what, hr);
    return hr;
}

bool KestrelClassRegistered() {
    try {
        // An exception counts as not registered, so after an unregistration the companions are
        // then unregistered too.
        return TRegistry(HKEY_CLASSES_ROOT).KeyExists("CLSID\\" + GUIDToString(CLASS_Sba_KestrelCOMInterface));
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

int RegisterCommand(const std::string& libraryArg, bool unregister) {
    const std::string path = LibraryPath(libraryArg);
    // Anything but S_OK ends the command, even a success code such as S_FALSE.
    if (RunRegistration(path, unregister) != S_OK) return 1;
    if (!unregister && !MakeTextEngineKey()) {
        std::printf("the key HKLM%s cannot be created\n", JetTextEngineKey);
        return 1;
    }
    // Without a library named, our report generator and run-time settings viewer beside the
    // server go with it: registered with every registration, unregistered once the server's last
    // registration is undone.
    if (libraryArg.empty() && (!unregister || !KestrelClassRegistered())) {
        for (const char* companion : {"libreport_generator.so", "librts_viewer.so"}) {
            const std::string path = (std::filesystem::path(GetHostExeDir()) / companion).string();
            if (RunRegistration(path, unregister) != S_OK) return 1;
        }
    }
    return 0;
}

// Failures after the object is created are printed but do not stop the run; the exit code then
// rests on the unload answer alone.
int ClientCommand(const std::string& targetArg) {
    const std::string target = targetArg.empty() ? "KestrelCOM.Sba_KestrelCOMInterface" : targetArg;
    CLSID clsid{};
    HRESULT hr = ClassIDFromText(target, clsid);
    TComPtr<IDispatch> session;
    if (SUCCEEDED(hr)) hr = CreateComObject(clsid, IID_IDispatch, session.PutOutVoid());
    Report("CreateComObject " + target, hr);
    if (FAILED(hr)) return 1;

    // By name, as a script client calls.
    std::u16string name = u"GetSba_ResultManager";
    OLECHAR* names[1] = {name.data()};
    DISPID dispid = DISPID_UNKNOWN;
    hr = session->GetIDsOfNames(GUID_NULL, names, 1, 0, &dispid);
    Report("GetIDsOfNames GetSba_ResultManager", hr);
    if (SUCCEEDED(hr)) {
        DISPPARAMS none{};
        VARIANT result;
        EXCEPINFO excep{};
        hr = session->Invoke(dispid, GUID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, &result, &excep,
                             nullptr);
        std::string line = "Invoke GetSba_ResultManager: " + HResultToText(hr);
        // A method's own failure arrives as DISP_E_EXCEPTION, with the real code and text in the
        // EXCEPINFO.
        if (hr == DISP_E_EXCEPTION)
            line += " scode " + HResultToText(excep.scode) + " " + BstrToUtf8(excep.bstrDescription);
        std::printf("%s\n", line.c_str());
        // The caller owns these strings. Those never filled in are still null from the
        // initialisation, which SysFreeString accepts.
        SysFreeString(excep.bstrSource);
        SysFreeString(excep.bstrDescription);
        SysFreeString(excep.bstrHelpFile);
        VariantClear(&result);
    }

    // Through the dual interface.
    TComPtr<ISba_KestrelCOMInterface> iface = session.As<ISba_KestrelCOMInterface>();
    if (iface) {
        TComPtr<IDispatch> manager;
        hr = iface->GetSba_ResultManager(manager.PutOut());
        Report("ISba_KestrelCOMInterface.GetSba_ResultManager", hr);
    } else {
        Report("QueryInterface ISba_KestrelCOMInterface", E_NOINTERFACE, false);
    }
    // Both references must go before the unload question, since a live object makes the library
    // answer S_FALSE.
    iface = nullptr;
    session = nullptr;

    std::string path;
    std::shared_ptr<TInprocLibrary> lib;
    hr = InprocServerPath(clsid, path);
    if (SUCCEEDED(hr)) hr = LoadedInprocLibrary(path, lib);
    if (SUCCEEDED(hr)) hr = lib->CanUnloadNow();
    Report("DllCanUnloadNow", hr, false);
    // S_FALSE passes SUCCEEDED but means the library is still in use, hence the comparison with
    // S_OK.
    return hr == S_OK ? 0 : 1;
}

}  // namespace sba
