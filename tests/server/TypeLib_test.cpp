// The type library: every method of the six interfaces, help strings, and the GUIDs the format
// document fixes.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "KestrelCOM_TLB.h"
#include "OleVariant.h"
#include "TestSupport.h"

using namespace sba;

namespace {

// Flags come out in the fixed order in, out, retval, with a space after each one set. A parameter
// with both direction flags therefore reads "in out Integer TimeScale". kExpected relies on this
// order and spacing.
std::string ParamText(const TParamInfo& p) {
    std::string flags;
    if (p.flags & PARAMFLAG_FIN) flags += "in ";
    if (p.flags & PARAMFLAG_FOUT) flags += "out ";
    if (p.flags & PARAMFLAG_FRETVAL) flags += "retval ";
    // HRESULT is spelled out here, while the other types get their names from VarTypeAsText.
    return flags + (p.vt == VT_HRESULT ? std::string("HRESULT") : VarTypeAsText(p.vt)) + " " + std::string(p.name);
}

// "0x1 get Name(in OleStr a, out retval Integer b)"
std::string MethodText(const TMethodInfo& m) {
    // Large enough for the longest ID: "0x", eight hex digits and the terminator take 11
    // characters, as with 0x60020000. The ID is signed, hence the cast to match %x.
    char id[16];
    std::snprintf(id, sizeof id, "0x%x", static_cast<unsigned>(m.dispid));
    // The spaces belong to the kind, so a plain method gets a single space between ID and name,
    // while a property reads "0xb get ReportGenerator(".
    std::string kind = m.kind == TInvokeKind::PropertyGet ? " get " : m.kind == TInvokeKind::PropertyPut ? " put " : " ";
    std::string s = id + kind + std::string(m.name) + "(";
    // The comma goes before each parameter but the first, so a method without parameters ends in
    // "()".
    for (size_t i = 0; i < m.params.size(); ++i) s += (i ? ", " : "") + ParamText(m.params[i]);
    return s + ")";
}

// Keyed by interface name, with the methods in the library's order, which is not the order of
// their IDs: ISba_Report begins with 0x60020000, and 0x2 stands after 0x8. The texts are compared
// by position and letter by letter, so a moved method, a changed flag or a respelled parameter
// such as StratTime fails the test. The getter and setter of ReportGenerator share the ID 0xb and
// are told apart by their kind.
const std::map<std::string, std::vector<std::string>> kExpected = {
    {"ISba_KestrelCOMInterface",
     {"0x1 GetSba_ResultManager(out retval Dispatch Value)",
      "0x2 GetSba_ReportManager(out retval Dispatch Value)",
      "0x3 SaveSession(in OleStr WorkSpacePath, out retval OleStr Value)",
      "0x4 OpenSession(in OleStr WorkSpacePath, out retval OleStr Value)",
      "0x5 NewSession(in OleStr WorkSpacePath, out retval OleStr Value)",
      "0x6 CreateHtmlReport(in OleStr ReportPath, in Integer BrowserType)",
      "0x7 CreateSummaryData()",
      "0x8 CheckVersion(in OleStr SessionPath, out retval Integer iIsOK)",
      "0xb get ReportGenerator(out retval Dispatch Value)",
      "0xb put ReportGenerator(in Dispatch Value)",
      "0xc RegisterInstProcessors(in Dispatch ReportGenerator)"}},
    {"ISba_Result",
     {"0x1 GetDatabase(out retval Integer Value)", "0x2 Load(in OleStr ResultPath)",
      "0x3 GetResultName(out retval OleStr Value)", "0x4 GetResultObject(out retval Integer Value)",
      "0x5 GetScenarioTime(out Integer StratTime, out Integer EndTime, out retval HRESULT Value)"}},
    {"ISba_Report",
     {"0x60020000 GetGraphAsJPEG(in OleStr FileName, in Integer Width, in Integer Height, in Integer LegendInGraph, "
      "out retval HRESULT Value)",
      "0x3 GetGraphTitle(out retval OleStr Value)",
      "0x4 GetMeasurementCount(out retval Integer Value)",
      "0x5 GetMeasurementName(in Integer index, out retval OleStr Value)",
      "0x6 IsMeasurementShown(in Integer index, out retval Integer Value)",
      "0x7 ShowMeasurement(in Integer index, in Integer ShowIt, out retval HRESULT Value)",
      "0x8 GetMeasurementColor(in Integer index, out retval Integer Value)",
      "0x2 CanHideMeasurements(out retval Integer Value)",
      "0x9 GetGraphAsGif(in OleStr FileName, in Integer Width, in Integer Height, in Integer LegendInGraph, "
      "out retval HRESULT Value)",
      "0xa GetDescription(out retval OleStr Value)",
      "0xb GetAsData(in OleStr FilePath, out retval HRESULT Value)",
      "0xe GetNotes(out retval OleStr Value)",
      "0xf SetNotes(in OleStr NoteText, out retval HRESULT Value)",
      "0x10 ZoomX(in Integer from, in Integer to_, out retval HRESULT Value)",
      "0x11 GetGranularity(out Integer Gran, out Integer Max, out Integer Min, in out Integer TimeScale, "
      "out retval HRESULT Value)",
      "0x12 GetType(out retval Boolean Value)",
      "0x13 IsXElapsedTime(out retval Boolean Param1)",
      "0xc SetGranularity(in Integer NewGran, in Integer TimeScale, out retval HRESULT Param3)",
      "0x60020012 GetStartEndTime(out Integer startT, out Integer endT, out retval HRESULT Value)",
      "0xd GetReportObject(out retval Integer Value)",
      "0x14 GetReportID(out retval Integer Value)",
      "0x1 GetCustomData(out retval OleStr CustomData)",
      "0x15 SetCustomData(in OleStr CustomData)",
      "0x16 SetGraphColors(in Integer BackColor, in Integer PanelColor, in Integer LeftWallColor, "
      "in Integer BottomWallColor, out retval HRESULT Value)",
      "0x17 GetScaleForMeasurement(in OleStr Name, out retval Double Scale)",
      "0x18 SetScaleForMeasurement(in OleStr Name, in Double Scale, out retval HRESULT Value)",
      "0x19 GetGraphAsPng(in OleStr FileName, in Integer Width, in Integer Height, in Integer LegendInGraph, "
      "out retval HRESULT Value)",
      "0x1a Get3DPercent(out retval Integer Value)",
      "0x1b Set3DPercent(in Integer lngPercent)",
      "0x1c SetGraphTitle(in OleStr bsNewTitle)",
      "0x1d GetMeasurementsData(out retval Variant RetValue)",
      "0x1e ApplyTimeFilter(in Integer from, in Integer to_, out retval HRESULT RetValue)"}},
    {"ISba_ReportManager",
     {"0x1 GetSba_ReportCount(out retval Integer count)",
      "0x2 GetSba_Report(in Integer index, out retval Dispatch Value)",
      "0x3 CreateSba_Report(in Dispatch ResultObj, in OleStr DefFileName, out retval Dispatch Value)",
      "0x4 SetGlobalFilter(in Integer StratTime, in Integer EndTime, in OleStr TransactionsList, "
      "out retval HRESULT Value)",
      "0x5 GetGlobalFilter(out Integer StartTime, out Integer EndTime, out OleStr ShownTransactionList, "
      "out retval HRESULT Value)",
      "0x6 CreateMergedGraph(in OleStr Name, in Integer MergeType, in Dispatch ReportObj1, in Dispatch ReportObj2, "
      "out retval Dispatch Value)",
      "0x7 DeleteGraph(in Dispatch ReportObject, out retval OleStr Value)",
      "0x8 GetTransactionsList(out OleStr TransactionsList, in Dispatch ResultObj, out retval HRESULT Value)",
      "0x9 CreateOneExcel(in OleStr DirectoryPath, in OleStr FileName, in Dispatch ReportObject, "
      "out retval OleStr Result)",
      "0xa CreateAllExcels(in OleStr DirectoryPath, out retval OleStr Result)",
      "0xb CreateStatistics(out retval Dispatch Statistics)"}},
    {"ISba_ResultManager",
     {"0x1 AddSba_Result(in OleStr ResultPath, out retval Dispatch Value)",
      "0x2 GetSba_ResultCount(out retval Integer Param1)",
      "0x3 GetSba_Result(in Integer index, out retval Dispatch Value)",
      "0x4 DeleteSba_Result(in Integer index)",
      "0x5 GetAnalysisProgress(out retval Integer iProgress)",
      "0x6 CancelDataImport()"}},
    {"ISba_Statistics",
     {"0x1 GetMsrsCorrelatedValues(in OleStr DefFileNameBase, in OleStr DefFileNameTo, in Variant MsrNames, "
      "in Variant BaseMsrValues, in Double FromTime, in Double ToTime, out retval Variant Matrix)"}},
};

}  // namespace

TEST(TypeLib, EveryMethodOfEveryInterface) {
    const TTypeLibInfo& lib = KestrelCOMTypeLib();
    EXPECT_EQ(lib.name, "KestrelCOM");
    EXPECT_EQ(lib.help, "KestrelCOM Library");
    EXPECT_EQ(lib.majorVersion, 1);
    EXPECT_EQ(lib.minorVersion, 0);
    EXPECT_EQ(lib.lcid, 0u);
    // Paired by index with lib.interfaces, so the numbers follow the library's order. They are
    // held apart from kExpected, so dropping a method from both the library and the table still
    // shows up here.
    const size_t counts[] = {11, 5, 32, 11, 6, 1};
    // Guards the counts array: with more than six interfaces the loop would read past its end.
    ASSERT_EQ(lib.interfaces.size(), 6u);
    for (size_t i = 0; i < lib.interfaces.size(); ++i) {
        const TInterfaceInfo& info = *lib.interfaces[i];
        EXPECT_EQ(info.methods.size(), counts[i]) << info.name;
        // at() throws for a name the table lacks, so a renamed interface fails the test instead of
        // being compared with an empty list.
        const auto& expected = kExpected.at(std::string(info.name));
        // Must hold before the next loop, which uses one index for both lists.
        ASSERT_EQ(expected.size(), info.methods.size());
        for (size_t m = 0; m < expected.size(); ++m) EXPECT_EQ(MethodText(info.methods[m]), expected[m]) << info.name;
    }
    // Each class implements one interface, in the library's order.
    const char* classes[] = {"Sba_KestrelCOMInterface", "SbaCOM_Result", "SbaCOM_Report", "SbaCOM_ReportManager",
                             "SbaCOM_ResultManager", "SbaCOM_Statistics"};
    // Stops the test before the loop could index a shorter class list.
    ASSERT_EQ(lib.classes.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(lib.classes[i]->name, classes[i]);
        // Compares addresses: the class must refer to the very description the library lists at
        // the same position, not to an equal copy.
        EXPECT_EQ(lib.classes[i]->defaultInterface, lib.interfaces[i]);
    }
}

// Help texts are pinned exactly, spelling included. The method indexes count from 0 in library
// order: 4 in ISba_Result is GetScenarioTime, 15 in ISba_Report is GetType and 7 in
// ISba_ReportManager is GetTransactionsList. Inserting a method before one of these shifts the
// index used here.
TEST(TypeLib, HelpStrings) {
    EXPECT_EQ(ClassInfo_SbaCOM_Statistics().help, "Sba_Statistics Object");
    // The class and its interface carry different help texts, so the two must not be merged into
    // one constant.
    EXPECT_EQ(DispInfoOf(static_cast<ISba_Statistics*>(nullptr)).help, "Dispatch interface for Sba_Statistics2 Object");
    const TInterfaceInfo& result = DispInfoOf(static_cast<ISba_Result*>(nullptr));
    EXPECT_EQ(result.methods[4].help, "the ");
    const TInterfaceInfo& report = DispInfoOf(static_cast<ISba_Report*>(nullptr));
    EXPECT_EQ(report.methods[15].help, "simple is true,Mergaed is false");
    const TInterfaceInfo& manager = DispInfoOf(static_cast<ISba_ReportManager*>(nullptr));
    EXPECT_EQ(manager.methods[7].help,
              "the transactions is seprated by comma,if the result obj is null then the list is of all results");
}

TEST(TypeLib, GuidsOfTheFormatDocumentEqualTheCodeAndAreDistinct) {
    // Read from the source tree, so the test needs the sources at hand when it runs.
    std::ifstream doc(test::SourceDir() + "/docs/formats/kestrelcom.md");
    // Without this stop, an unopened document would give an empty table and a mismatch for each
    // name instead of the real cause.
    ASSERT_TRUE(doc) << "docs/formats/kestrelcom.md";
    std::map<std::string, std::string> documented;
    // Rows "| kind | `name` ... | `{GUID}` |".
    for (std::string line; std::getline(doc, line);) {
        // Finds the first cell that opens with a backquote. The kind cell before it has none, so
        // this is the name.
        const size_t nameAt = line.find("| `");
        const size_t guidAt = line.find("| `{");
        // Headings, separator rows and prose lack one of the marks and are skipped. A row counts
        // if it starts with "| " and has both a quoted name and a quoted GUID.
        if (line.rfind("| ", 0) != 0 || nameAt == std::string::npos || guidAt == std::string::npos) continue;
        // The 3 skips the bar, the space and the backquote. In "| kind | `ab`" the mark is at 7,
        // the name starts at 10 and its closing backquote is at 12, so the length is 12-7-3=2.
        const std::string name = line.substr(nameAt + 3, line.find('`', nameAt + 3) - nameAt - 3);
        // The same offset of 3 lands on the opening brace. A GUID text has 38 characters: 32 hex
        // digits, 4 hyphens and 2 braces.
        documented[name] = line.substr(guidAt + 3, 38);
    }
    const TTypeLibInfo& lib = KestrelCOMTypeLib();
    // These two are entered by hand because the loops below add just the library's interfaces and
    // classes.
    std::map<std::string, GUID> code = {{"KestrelCOM", lib.libid},
                                        {"IRG_Facade", IRG_Facade::InterfaceID}};
    for (const TInterfaceInfo* i : lib.interfaces) code[std::string(i->name)] = i->iid;
    for (const TClassInfo* c : lib.classes) code[std::string(c->name)] = c->clsid;
    // One library, one facade, six interfaces and six classes make 14. Two entries with the same
    // name would overwrite each other and lower the count.
    ASSERT_EQ(code.size(), 14u);
    // Catches a documented name that the code does not have. It has to come before the loop,
    // because documented[name] inserts an empty entry for a missing name and would change the
    // size.
    EXPECT_EQ(documented.size(), code.size());
    std::set<std::string> distinct;
    for (const auto& [name, guid] : code) {
        // A name without a row yields an empty text and fails here. The texts are compared as they
        // are, so the document must use the letter case that GUIDToString produces.
        EXPECT_EQ(documented[name], GUIDToString(guid)) << name;
        distinct.insert(GUIDToString(guid));
    }
    // The set drops repeats, so one GUID given to two names makes it smaller than the map.
    EXPECT_EQ(distinct.size(), code.size());
}
