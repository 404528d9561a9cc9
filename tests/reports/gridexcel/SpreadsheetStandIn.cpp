// A separately loaded stand-in for the spreadsheet program of the automation route, registered by
// the tests under its ProgID: the application object (Visible, DisplayAlerts, WorkBooks,
// worksheets, quit), its workbooks (Open) and its sheet (Activate, SaveAs). Every call goes as a
// line into the file that SBA_STANDIN_LOG names; Open keeps the text of the file it opens and
// SaveAs writes that text into the file it is given. SBA_STANDIN_FAIL names one member that
// fails with an exception (description "<member> failed in the stand-in").
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ClassFactory.h"
#include "OleVariant.h"
#include "WideString.h"

using namespace sba;

namespace {

// The test fixture writes the same ID into the registry, and the two have to be changed together.
constexpr CLSID kStandInClass = MakeGUID("{7D3B5A10-4C2E-4F8B-9A61-2E5C7B9D0F34}");

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 0x7F have where char is signed.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void Log(const std::string& line) {
    if (const char* file = std::getenv("SBA_STANDIN_LOG")) std::ofstream(file, std::ios::app) << line << "\n";
}

// Only the variable's text is lowered; the member has to arrive in lower case, as Add stores it.
bool Fails(const std::string& member) {
    const char* fail = std::getenv("SBA_STANDIN_FAIL");
    return fail && Lower(fail) == member;
}

// An argument may come as a reference to another variant, which is followed one level before the
// conversion to text. In the log a false reads "False" and the number 43 reads "43".
std::string Text(const VARIANT& v) {
    const VARIANT* p = v.vt == (VT_VARIANT | VT_BYREF) ? v.pvarVal : &v;
    return OleVariant(*p).AsString();
}

// One automation object whose members are handlers by lower-case name; arguments first-first.
class TStandInObject final : public IDispatch {
public:
    using THandler = std::function<OleVariant(const std::vector<std::string>&)>;
    virtual ~TStandInObject() = default;

    // The position in the list becomes the member's DISPID, so members are only ever appended. Of
    // two with the same name, GetIDsOfNames would find the first.
    void Add(const std::string& name, THandler handler) { members_.push_back({Lower(name), std::move(handler)}); }

    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (iid != IID_IUnknown && iid != IID_IDispatch) return E_NOINTERFACE;
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override {
        // The count is kept in a local because the object may be gone by the time it is returned.
        const uint32_t left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT GetTypeInfoCount(uint32_t* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(uint32_t, LCID, IUnknown**) override { return E_NOTIMPL; }
    // Resolves the first name only; names of arguments are not looked up.
    HRESULT GetIDsOfNames(const IID&, OLECHAR** names, uint32_t count, LCID, DISPID* dispids) override {
        if (count < 1) return E_INVALIDARG;
        const std::string name = Lower(BstrToUtf8(names[0]));
        for (size_t i = 0; i < members_.size(); ++i)
            if (members_[i].name == name) {
                // Counting from 1 leaves 0 free, which Automation reserves for the default member.
                // Invoke subtracts the 1 again.
                dispids[0] = static_cast<DISPID>(i + 1);
                return S_OK;
            }
        dispids[0] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    // The flags are ignored, so reading a property, setting it and calling a method all reach the
    // same handler. Setting Visible to true therefore arrives as a member with one argument.
    HRESULT Invoke(DISPID dispid, const IID&, LCID, uint16_t, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, uint32_t*) override {
        if (dispid < 1 || static_cast<size_t>(dispid) > members_.size()) return DISP_E_MEMBERNOTFOUND;
        const TMember& member = members_[static_cast<size_t>(dispid - 1)];
        std::vector<std::string> args;
        // Automation passes arguments last-first. For SaveAs the file is in rgvarg[1] and the
        // format in rgvarg[0]; walking down from cArgs puts the file first again.
        for (uint32_t i = params ? params->cArgs : 0; i > 0; --i) args.push_back(Text(params->rgvarg[i - 1]));
        std::string line = member.name;
        for (const std::string& a : args) line += " " + a;
        // Logged before the failure check, so a call that is made to fail still shows up.
        Log(line);
        if (Fails(member.name)) {
            if (excepInfo) {
                *excepInfo = EXCEPINFO{};
                // The description is allocated here and passes to the caller, who has to free it.
                // DISP_E_EXCEPTION is what tells the caller to look at this structure.
                excepInfo->bstrDescription = BstrFromUtf8(member.name + " failed in the stand-in");
                excepInfo->scode = E_FAIL;
            }
            return DISP_E_EXCEPTION;
        }
        OleVariant answer = member.handler(args);
        if (result) answer.DetachTo(result);
        return S_OK;
    }

private:
    struct TMember {
        std::string name;
        THandler handler;
    };
    std::vector<TMember> members_;
    // A new object starts with one reference, which belongs to whoever created it.
    std::atomic<uint32_t> refs_{1};
};

// The application with its workbooks and sheet; the opened text is shared by the three.
IDispatch* NewApplication() {
    // The handlers of the sheet and the workbooks each hold a share, so the text lives as long as
    // either of them.
    auto opened = std::make_shared<std::string>();
    auto* sheet = new TStandInObject;
    sheet->Add("Activate", [](const std::vector<std::string>&) { return OleVariant(); });
    sheet->Add("SaveAs", [opened](const std::vector<std::string>& args) {
        // Without a preceding Open the text is empty, and so is the file written.
        if (!args.empty()) std::ofstream(args[0], std::ios::binary | std::ios::trunc) << *opened;
        return OleVariant();
    });
    auto* books = new TStandInObject;
    books->Add("Open", [opened](const std::vector<std::string>& args) {
        // Binary mode on both sides keeps the bytes as they are, line ends included. A file that
        // can't be read leaves the text empty without raising an error.
        std::ifstream in(args.empty() ? std::string() : args[0], std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        *opened = text.str();
        return OleVariant();
    });
    auto* app = new TStandInObject;
    // Does nothing and answers with an empty value; these members matter for the line that Invoke
    // logs.
    auto none = [](const std::vector<std::string>&) { return OleVariant(); };
    app->Add("Visible", none);
    app->Add("DisplayAlerts", none);
    app->Add("quit", none);
    // The application's members hold the two objects' first references; they go with it.
    auto release = [](IDispatch* d) { d->Release(); };
    // The shared pointers take over the creation references without an AddRef, and their deleter
    // gives back exactly one. Once the application is deleted its handlers go, and with them these
    // references.
    std::shared_ptr<IDispatch> heldBooks(books, release), heldSheet(sheet, release);
    app->Add("WorkBooks", [heldBooks](const std::vector<std::string>&) { return OleVariant(heldBooks.get()); });
    // The index is logged but not used: whatever it is, the answer is the one sheet.
    app->Add("worksheets", [heldSheet](const std::vector<std::string>&) { return OleVariant(heldSheet.get()); });
    return app;
}

class TStandInFactory : public IClassFactory {
public:
    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
        *object = static_cast<IClassFactory*>(this);
        // No reference is counted, because the only factory is a static object that Release never
        // deletes. The fixed results of AddRef and Release belong to the same arrangement.
        return S_OK;
    }
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        // Written before the application exists, which makes "create" the first line of a run.
        Log("create");
        IDispatch* app = NewApplication();
        const HRESULT hr = app->QueryInterface(iid, object);
        // Gives back the creation reference. After a successful query the count goes from 2 to 1
        // and the caller is the only owner; after a failed one it goes from 1 to 0 and the
        // application is deleted.
        app->Release();
        return hr;
    }
    HRESULT LockServer(int32_t) override { return S_OK; }
};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** object) {
    static TStandInFactory factory;
    // Cleared first, so a refused class ID never leaves an old pointer with the caller.
    if (object) *object = nullptr;
    if (clsid != kStandInClass) return CLASS_E_CLASSNOTAVAILABLE;
    return factory.QueryInterface(iid, object);
}
// Living objects aren't counted, so the module always asks to stay loaded; unloading it would take
// away the code of objects still in use.
__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return S_FALSE; }
// Registering has nothing to do here, since the test fixture writes the keys itself.
__attribute__((visibility("default"))) HRESULT DllRegisterServer() { return S_OK; }
__attribute__((visibility("default"))) HRESULT DllUnregisterServer() { return S_OK; }

}  // extern "C"
