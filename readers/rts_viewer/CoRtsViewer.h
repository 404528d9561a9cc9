#pragma once
// Our run-time settings viewer: the class "RTSXDLGLib.RtsViewer". ExportToXml reads a script's
// ".cfg" and ".usp" (ini files) and writes Report / section role="rts_vip" / informaltable /
// tgroup cols / thead / tbody: one column per key of the two files, in file order, headed by the
// key, and one body row of the values. A missing ".cfg" fails (a missing ".usp" adds no columns);
// nothing is written then. The dat file, the flags and the window are not used.
#include <string>

#include "AutoObject.h"
#include "ClassFactory.h"
#include "RtsViewerLib.h"

namespace sba {

class CoRtsViewer : public TAutoImplements<IRtsViewer> {
public:
    HRESULT Get_Version(BSTR* Value) override;
    HRESULT Get_ExportCount(int32_t* Value) override;
    HRESULT Get_LastXmlFile(BSTR* Value) override;
    HRESULT Get_LastColumnCount(int32_t* Value) override;
    HRESULT Get_LastError(BSTR* Value) override;
    HRESULT ExportToXml(BSTR ScriptType, BSTR DatFile, BSTR CfgFile, BSTR UspFile, BSTR ScriptName, int32_t Flags,
                        BSTR XmlFile, int32_t Wnd) override;

private:
    int32_t exports_ = 0;
    std::string lastXml_;
    int32_t lastColumns_ = 0;
    std::string lastError_;
};

const TClassInfo& ClassInfo_RtsViewer();
const TTypeLibInfo& RtsViewerTypeLib();

}  // namespace sba
