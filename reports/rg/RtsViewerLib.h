#pragma once
// The run-time settings viewer's type library as this system sees it: a control that exports a
// script's run-time settings (its ".cfg" and ".usp" files) as an XML table. Our own stand-in
// (readers/rts_viewer) implements it; the RunTimeSettings processor calls it through
// TBvkRtsDlg1. The export is the sixth operation after the dispatch operations.
#include "Dispatch.h"

namespace sba {

#define SBA_IRTSVIEWER_METHODS(M)                                                                          \
    M(0x1, PropertyGet, Get_Version, Version, "", (RetVal, BSTR*, Value))                                    \
    M(0x2, PropertyGet, Get_ExportCount, ExportCount, "", (RetVal, int32_t*, Value))                         \
    M(0x3, PropertyGet, Get_LastXmlFile, LastXmlFile, "", (RetVal, BSTR*, Value))                            \
    M(0x4, PropertyGet, Get_LastColumnCount, LastColumnCount, "", (RetVal, int32_t*, Value))                 \
    M(0x5, PropertyGet, Get_LastError, LastError, "", (RetVal, BSTR*, Value))                                \
    M(0x6, Method, ExportToXml, ExportToXml, "", (In, BSTR, ScriptType), (In, BSTR, DatFile), (In, BSTR, CfgFile), \
      (In, BSTR, UspFile), (In, BSTR, ScriptName), (In, int32_t, Flags), (In, BSTR, XmlFile), (In, int32_t, Wnd))
SBA_DISP_INTERFACE(IRtsViewer, "{7A2C5E18-93D4-4B6F-8E01-C4F95B3A6D27}", "Run-time settings viewer",
                   SBA_IRTSVIEWER_METHODS)

// "RTSXDLGLib.RtsViewer".
constexpr CLSID CLASS_RtsViewer = MakeGUID("{E4B81F3C-2D67-4A95-B0C8-5F1A7D39E642}");
constexpr GUID LIBID_RTSXDLGLib = MakeGUID("{3C9F0E47-B18A-4D26-95E3-A07D6C2B481F}");

}  // namespace sba
