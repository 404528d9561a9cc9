/*
 * Declares what clients can see of the library: its interfaces written as method tables, the ids
 * of the library and its classes, and access to their descriptions. Each table is a macro whose
 * rows are handed to SBA_DISP_INTERFACE together with the interface id and a help text. A client
 * starts at ISba_KestrelCOMInterface, which answers the two managers; the result manager answers
 * results, and the report manager turns a result into reports and also creates the statistics
 * object. ISba_Result and ISba_Report come before ISba_ReportManager because its rows take
 * pointers to them.
 */
#pragma once
// The type library KestrelCOM: six dual interfaces and six classes.
#include "Dispatch.h"
#include "RG_Facade.h"
#include "TypeInfo.h"

namespace sba {

// Each row gives a member's id, its kind, the C++ method name, the published name, the help text,
// and then one group per parameter with direction, type and name. The two names differ only for
// the property: Get_ReportGenerator and Set_ReportGenerator both publish ReportGenerator under id
// 0xb and are told apart by the kind. RetVal marks the answer, while RetValHr marks an HRESULT
// answered through a pointer, apart from the method's own HRESULT. GetScenarioTime, for example,
// has two Out times and then such a result in Value. Ids need not follow the row order, as the
// rows of ISba_Report show.
#define SBA_ISBA_RESULT_METHODS(M)                                                                   \
    M(0x1, Method, GetDatabase, GetDatabase, "", (RetVal, int32_t*, Value))                          \
    M(0x2, Method, Load, Load, "", (In, BSTR, ResultPath))                                           \
    M(0x3, Method, GetResultName, GetResultName, "", (RetVal, BSTR*, Value))                         \
    M(0x4, Method, GetResultObject, GetResultObject, "", (RetVal, int32_t*, Value))                  \
    M(0x5, Method, GetScenarioTime, GetScenarioTime, "the ", (Out, int32_t*, StratTime),             \
      (Out, int32_t*, EndTime), (RetValHr, HRESULT*, Value))
// Clients compiled against the interface depend on its id, the member ids and the parameter types
// and order, so a published row must keep them. A member inserted into a dual interface moves the
// slots of those after it; a changed contract therefore calls for a new interface id. The same
// holds for the interfaces below. SBA_ISBA_RESULT_METHODS is passed by name and unfolds its rows
// only when it is given an M to apply, so one table can serve several expansions.
SBA_DISP_INTERFACE(ISba_Result, "{F7CF60DE-EC20-4605-8311-D395BDFA4D28}", "Dispatch interface for SbaCOM_Result Object",
                   SBA_ISBA_RESULT_METHODS)

#define SBA_ISBA_REPORT_IMAGE_PARAMS(v) \
    (In, BSTR, FileName), (In, int32_t, Width), (In, int32_t, Height), (In, int32_t, LegendInGraph), (RetValHr, HRESULT*, v)
#define SBA_ISBA_REPORT_METHODS(M)                                                                   \
    M(0x60020000, Method, GetGraphAsJPEG, GetGraphAsJPEG, "", SBA_ISBA_REPORT_IMAGE_PARAMS(Value))    \
    M(0x3, Method, GetGraphTitle, GetGraphTitle, "", (RetVal, BSTR*, Value))                         \
    M(0x4, Method, GetMeasurementCount, GetMeasurementCount, "", (RetVal, int32_t*, Value))          \
    M(0x5, Method, GetMeasurementName, GetMeasurementName, "", (In, int32_t, index),                 \
      (RetVal, BSTR*, Value))                                                                        \
    M(0x6, Method, IsMeasurementShown, IsMeasurementShown, "", (In, int32_t, index),                 \
      (RetVal, int32_t*, Value))                                                                     \
    M(0x7, Method, ShowMeasurement, ShowMeasurement, "", (In, int32_t, index), (In, int32_t, ShowIt), \
      (RetValHr, HRESULT*, Value))                                                                   \
    M(0x8, Method, GetMeasurementColor, GetMeasurementColor, "", (In, int32_t, index),               \
      (RetVal, int32_t*, Value))                                                                     \
    M(0x2, Method, CanHideMeasurements, CanHideMeasurements, "", (RetVal, int32_t*, Value))          \
    M(0x9, Method, GetGraphAsGif, GetGraphAsGif, "", SBA_ISBA_REPORT_IMAGE_PARAMS(Value))             \
    M(0xa, Method, GetDescription, GetDescription, "", (RetVal, BSTR*, Value))                       \
    M(0xb, Method, GetAsData, GetAsData, "", (In, BSTR, FilePath), (RetValHr, HRESULT*, Value))      \
    M(0xe, Method, GetNotes, GetNotes, "", (RetVal, BSTR*, Value))                                   \
    M(0xf, Method, SetNotes, SetNotes, "", (In, BSTR, NoteText), (RetValHr, HRESULT*, Value))        \
    M(0x10, Method, ZoomX, ZoomX, "", (In, int32_t, from), (In, int32_t, to_),                       \
      (RetValHr, HRESULT*, Value))                                                                   \
    M(0x11, Method, GetGranularity, GetGranularity, "", (Out, int32_t*, Gran), (Out, int32_t*, Max),  \
      (Out, int32_t*, Min), (InOut, int32_t*, TimeScale), (RetValHr, HRESULT*, Value))               \
    M(0x12, Method, GetType, GetType, "simple is true,Mergaed is false", (RetVal, VARIANT_BOOL*, Value)) \
    M(0x13, Method, IsXElapsedTime, IsXElapsedTime, "", (RetVal, VARIANT_BOOL*, Param1))             \
    M(0xc, Method, SetGranularity, SetGranularity, "", (In, int32_t, NewGran), (In, int32_t, TimeScale), \
      (RetValHr, HRESULT*, Param3))                                                                  \
    M(0x60020012, Method, GetStartEndTime, GetStartEndTime, "", (Out, int32_t*, startT),             \
      (Out, int32_t*, endT), (RetValHr, HRESULT*, Value))                                            \
    M(0xd, Method, GetReportObject, GetReportObject, "", (RetVal, int32_t*, Value))                  \
    M(0x14, Method, GetReportID, GetReportID, "", (RetVal, int32_t*, Value))                         \
    M(0x1, Method, GetCustomData, GetCustomData, "", (RetVal, BSTR*, CustomData))                    \
    M(0x15, Method, SetCustomData, SetCustomData, "", (In, BSTR, CustomData))                        \
    M(0x16, Method, SetGraphColors, SetGraphColors, "", (In, int32_t, BackColor), (In, int32_t, PanelColor), \
      (In, int32_t, LeftWallColor), (In, int32_t, BottomWallColor), (RetValHr, HRESULT*, Value))     \
    M(0x17, Method, GetScaleForMeasurement, GetScaleForMeasurement, "", (In, BSTR, Name),            \
      (RetVal, double*, Scale))                                                                      \
    M(0x18, Method, SetScaleForMeasurement, SetScaleForMeasurement, "", (In, BSTR, Name),            \
      (In, double, Scale), (RetValHr, HRESULT*, Value))                                              \
    M(0x19, Method, GetGraphAsPng, GetGraphAsPng, "", SBA_ISBA_REPORT_IMAGE_PARAMS(Value))            \
    M(0x1a, Method, Get3DPercent, Get3DPercent, "", (RetVal, int32_t*, Value))                       \
    M(0x1b, Method, Set3DPercent, Set3DPercent, "", (In, int32_t, lngPercent))                       \
    M(0x1c, Method, SetGraphTitle, SetGraphTitle, "", (In, BSTR, bsNewTitle))                        \
    M(0x1d, Method, GetMeasurementsData, GetMeasurementsData, "", (RetVal, VARIANT*, RetValue))      \
    M(0x1e, Method, ApplyTimeFilter, ApplyTimeFilter, "", (In, int32_t, from), (In, int32_t, to_),   \
      (RetValHr, HRESULT*, RetValue))
SBA_DISP_INTERFACE(ISba_Report, "{1E3B1CA2-63F7-43E1-8121-A0C6C3282B16}", "Dispatch interface for SbaCOM_Report Object",
                   SBA_ISBA_REPORT_METHODS)

#define SBA_ISBA_STATISTICS_METHODS(M)                                                               \
    M(0x1, Method, GetMsrsCorrelatedValues, GetMsrsCorrelatedValues, "", (In, BSTR, DefFileNameBase), \
      (In, BSTR, DefFileNameTo), (In, VARIANT, MsrNames), (In, VARIANT, BaseMsrValues),             \
      (In, double, FromTime), (In, double, ToTime), (RetVal, VARIANT*, Matrix))
SBA_DISP_INTERFACE(ISba_Statistics, "{2D755AFC-B75D-42F9-8BCB-BFF1711A8A53}",
                   "Dispatch interface for Sba_Statistics2 Object", SBA_ISBA_STATISTICS_METHODS)

#define SBA_ISBA_REPORTMANAGER_METHODS(M)                                                            \
    M(0x1, Method, GetSba_ReportCount, GetSba_ReportCount, "", (RetVal, int32_t*, count))            \
    M(0x2, Method, GetSba_Report, GetSba_Report, "", (In, int32_t, index), (RetVal, IDispatch**, Value)) \
    M(0x3, Method, CreateSba_Report, CreateSba_Report, "", (In, ISba_Result*, ResultObj),            \
      (In, BSTR, DefFileName), (RetVal, IDispatch**, Value))                                         \
    M(0x4, Method, SetGlobalFilter, SetGlobalFilter, "", (In, int32_t, StratTime), (In, int32_t, EndTime), \
      (In, BSTR, TransactionsList), (RetValHr, HRESULT*, Value))                                     \
    M(0x5, Method, GetGlobalFilter, GetGlobalFilter, "", (Out, int32_t*, StartTime),                 \
      (Out, int32_t*, EndTime), (Out, BSTR*, ShownTransactionList), (RetValHr, HRESULT*, Value))     \
    M(0x6, Method, CreateMergedGraph, CreateMergedGraph, "", (In, BSTR, Name), (In, int32_t, MergeType), \
      (In, ISba_Report*, ReportObj1), (In, ISba_Report*, ReportObj2), (RetVal, IDispatch**, Value))  \
    M(0x7, Method, DeleteGraph, DeleteGraph, "", (In, ISba_Report*, ReportObject), (RetVal, BSTR*, Value)) \
    M(0x8, Method, GetTransactionsList, GetTransactionsList,                                         \
      "the transactions is seprated by comma,if the result obj is null then the list is of all results", \
      (Out, BSTR*, TransactionsList), (In, ISba_Result*, ResultObj), (RetValHr, HRESULT*, Value))    \
    M(0x9, Method, CreateOneExcel, CreateOneExcel, "", (In, BSTR, DirectoryPath), (In, BSTR, FileName), \
      (In, ISba_Report*, ReportObject), (RetVal, BSTR*, Result))                                     \
    M(0xa, Method, CreateAllExcels, CreateAllExcels, "", (In, BSTR, DirectoryPath), (RetVal, BSTR*, Result)) \
    M(0xb, Method, CreateStatistics, CreateStatistics, "", (RetVal, IDispatch**, Statistics))
SBA_DISP_INTERFACE(ISba_ReportManager, "{47B2B769-7DAE-4149-AD9D-4A571543ECC3}",
                   "Dispatch interface for SbaCOM_ReportManager Object", SBA_ISBA_REPORTMANAGER_METHODS)

#define SBA_ISBA_RESULTMANAGER_METHODS(M)                                                            \
    M(0x1, Method, AddSba_Result, AddSba_Result, "", (In, BSTR, ResultPath), (RetVal, IDispatch**, Value)) \
    M(0x2, Method, GetSba_ResultCount, GetSba_ResultCount, "", (RetVal, int32_t*, Param1))           \
    M(0x3, Method, GetSba_Result, GetSba_Result, "", (In, int32_t, index), (RetVal, IDispatch**, Value)) \
    M(0x4, Method, DeleteSba_Result, DeleteSba_Result, "", (In, int32_t, index))                     \
    M(0x5, Method, GetAnalysisProgress, GetAnalysisProgress, "", (RetVal, int32_t*, iProgress))      \
    M(0x6, Method, CancelDataImport, CancelDataImport, "")
SBA_DISP_INTERFACE(ISba_ResultManager, "{FE57EE69-69A8-4D8E-BBD9-6B85BF0164B5}",
                   "Dispatch interface for SbaCOM_ResultManager Object", SBA_ISBA_RESULTMANAGER_METHODS)

#define SBA_ISBA_KESTRELCOMINTERFACE_METHODS(M)                                                      \
    M(0x1, Method, GetSba_ResultManager, GetSba_ResultManager, "", (RetVal, IDispatch**, Value))     \
    M(0x2, Method, GetSba_ReportManager, GetSba_ReportManager, "", (RetVal, IDispatch**, Value))     \
    M(0x3, Method, SaveSession, SaveSession, "", (In, BSTR, WorkSpacePath), (RetVal, BSTR*, Value))  \
    M(0x4, Method, OpenSession, OpenSession, "", (In, BSTR, WorkSpacePath), (RetVal, BSTR*, Value))  \
    M(0x5, Method, NewSession, NewSession, "", (In, BSTR, WorkSpacePath), (RetVal, BSTR*, Value))    \
    M(0x6, Method, CreateHtmlReport, CreateHtmlReport, "", (In, BSTR, ReportPath), (In, int32_t, BrowserType)) \
    M(0x7, Method, CreateSummaryData, CreateSummaryData, "")                                         \
    M(0x8, Method, CheckVersion, CheckVersion, "", (In, BSTR, SessionPath), (RetVal, int32_t*, iIsOK)) \
    M(0xb, PropertyGet, Get_ReportGenerator, ReportGenerator, "", (RetVal, IRG_Facade**, Value))     \
    M(0xb, PropertyPut, Set_ReportGenerator, ReportGenerator, "", (In, IRG_Facade*, Value))          \
    M(0xc, Method, RegisterInstProcessors, RegisterInstProcessors, "", (In, IRG_Facade*, ReportGenerator))
SBA_DISP_INTERFACE(ISba_KestrelCOMInterface, "{EC81FB0B-46B0-4055-BF36-E57A950D9131}",
                   "Dispatch interface for Sba_KestrelCOMInterface Object", SBA_ISBA_KESTRELCOMINTERFACE_METHODS)

// CreateOneExcel's answer for a graph without data: it has no spreadsheet, as it has no page.
inline constexpr char kGraphWithoutData[] = "The graph has no data";

// The library's id, which is also the part in braces of the registry key that GetTypeLibWin32Key
// answers. As a constexpr variable it is computed from its text at compile time, so it is ready
// before any start-up code runs and the static records can use it in any order. At namespace scope
// without inline it has internal linkage: each source file that includes this header gets its own
// copy, so ids must be compared by value and not by address. Changing the text makes it a
// different library to existing clients and registrations.
constexpr GUID LIBID_KestrelCOM = MakeGUID("{914DBA96-F081-44D2-B0B2-44F986A55072}");
// The class that clients start from. Its interface answers the result manager and the report
// manager as IDispatch, and opens, saves and starts sessions. A class id names the class, not its
// interface, so it differs from the id given to ISba_KestrelCOMInterface above; mixing the two
// makes creation or an interface query fail.
constexpr CLSID CLASS_Sba_KestrelCOMInterface = MakeGUID("{496CA07E-4880-4A99-9F7D-25BF373AC411}");
// Result objects, which AddSba_Result and GetSba_Result answer as IDispatch. CreateSba_Report
// takes an ISba_Result pointer, so a C++ client has to query for that interface first.
constexpr CLSID CLASS_SbaCOM_Result = MakeGUID("{70D805A0-DF7F-4EE8-AAF5-988BBF0B7455}");
// Report objects, answered as IDispatch by CreateSba_Report, GetSba_Report and CreateMergedGraph;
// DeleteGraph and CreateOneExcel take them back as ISba_Report.
constexpr CLSID CLASS_SbaCOM_Report = MakeGUID("{3DC021E9-7D57-40D3-8154-E4586D9B7975}");
constexpr CLSID CLASS_SbaCOM_ReportManager = MakeGUID("{6DF6139A-1D92-4CBE-B8D9-34E0E13DA8B8}");
constexpr CLSID CLASS_SbaCOM_ResultManager = MakeGUID("{149521AD-BF3A-4A5E-814B-86958B3CD693}");
// The statistics object, reached through CreateStatistics of the report manager. Its one method
// exchanges names, values and the matrix as VARIANT, the type in which late bound clients can pass
// arrays.
constexpr CLSID CLASS_SbaCOM_Statistics = MakeGUID("{60BE399B-52D8-48CD-B58E-F43300B19DA3}");

// The classes in the library's order, and the library.
const TClassInfo& ClassInfo_Sba_KestrelCOMInterface();
// This class publishes ISba_Result: the class name carries SbaCOM where the interface name carries
// Sba, so one cannot be derived from the other by merely adding an I.
const TClassInfo& ClassInfo_SbaCOM_Result();
const TClassInfo& ClassInfo_SbaCOM_Report();
const TClassInfo& ClassInfo_SbaCOM_ReportManager();
const TClassInfo& ClassInfo_SbaCOM_ResultManager();
const TClassInfo& ClassInfo_SbaCOM_Statistics();
// Answers one shared record that is built on the first call, which also builds the class records
// it points to if they do not exist yet. Its lists keep interfaces and classes in the same order:
// position 2, counted from 0, is ISba_Report in one and SbaCOM_Report in the other. Callers hold a
// reference and must not free it.
const TTypeLibInfo& KestrelCOMTypeLib();

}  // namespace sba
