#pragma once
// Plain records, enumerations and dynamic arrays exchanged between the subsystems, and the display
// options of graphs with the table of options each display type allows.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "Variant.h"

namespace sba {

// How a series is drawn.
enum TDisplayType : uint8_t {
    sbNone = 0,
    sbLine = 1,
    sbScatter = 2,
    sbBar = 3,
    sbPie = 4,
    sbGrid = 5,
    sbArea = 6,
    sbGantt = 7,
    sbNoPoints = 8,  // a line without point marks
};
constexpr int DisplayTypeCount = 9;

using TDisplayTypesArray = std::vector<TDisplayType>;

// The statistics a graph shows per measurement; the value is the bit number in TValueTypeSet.
enum TValueType : uint8_t { vtMin = 0, vtMax = 1, vtAvg = 2, vtStd = 3, vtCount = 4, vtSum = 5 };
constexpr int ValueTypeCount = 6;

// A set of value types, one bit each (bit 0 first).
class TValueTypeSet {
public:
    constexpr TValueTypeSet() = default;
    constexpr TValueTypeSet(std::initializer_list<TValueType> types) {
        for (TValueType t : types) bits_ = static_cast<uint8_t>(bits_ | (1u << t));
    }
    static constexpr TValueTypeSet FromBits(uint8_t bits) {
        TValueTypeSet s;
        s.bits_ = static_cast<uint8_t>(bits & AllBits);
        return s;
    }

    constexpr uint8_t Bits() const { return bits_; }
    constexpr bool Contains(TValueType t) const { return (bits_ >> t) & 1u; }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr void Include(TValueType t) { bits_ = static_cast<uint8_t>(bits_ | (1u << t)); }
    constexpr void Exclude(TValueType t) { bits_ = static_cast<uint8_t>(bits_ & ~(1u << t)); }

    // Intersection and union.
    constexpr TValueTypeSet operator*(TValueTypeSet o) const { return FromBits(bits_ & o.bits_); }
    constexpr TValueTypeSet operator+(TValueTypeSet o) const { return FromBits(bits_ | o.bits_); }
    constexpr bool operator==(const TValueTypeSet& o) const = default;

private:
    static constexpr uint8_t AllBits = 0x3F;
    uint8_t bits_ = 0;
};

struct TDisplayOptions {
    TDisplayType DisplayType = sbNone;
    TDisplayTypesArray SDisplayTypes;  // the display types offered for the graph
    TValueTypeSet Values;              // the value types shown
    bool IsMsr = false;                // bars arranged by measurement (true) or by value type (false)
    bool AbsoluteTime = false;         // the time axis shows clock time (true) or scenario-relative time
    bool BDMsrShow = false;            // the breaking measurement is shown
};

// The default display options: no display type, no offered types, {Avg}, all flags off.
extern const TDisplayOptions DefaultDisplayOptions;

// Equal when everything but SDisplayTypes is equal.
bool SameDisplayOptions(const TDisplayOptions& a, const TDisplayOptions& b);

using TDisplayOptionsByType = std::array<TDisplayOptions, DisplayTypeCount>;

// The display options allowed for a graph and the options chosen. Entry t of Available describes
// display type t: the type is available when the entry's DisplayType is t, and the entry's Values are
// the value types allowed for it.
class TDisplayAvailable {
public:
    TDisplayAvailable();
    virtual ~TDisplayAvailable() = default;

    // The default options for display type t, limited to what Available allows for it.
    TDisplayOptions GetDisplayOptions(TDisplayType t) const;
    // Graph kinds 0 (Simple) and 7 (ExtDepend) offer the breaking-measurement option.
    static bool AllowsBreakdownMsr(uint8_t graphKind);
    // Allowed arrangements for Current's display type: 3 (by value types and by measurement) or
    // 2 (by measurement only).
    uint8_t GetBarArrangements() const;
    bool CanArrangeByValues() const;

    TDisplayOptionsByType Available;
    TDisplayOptions Current;
};

// ---- Dynamic arrays (zero-based). TArrayOfVars comes with Variant.
using TArrayOfString = std::vector<std::string>;
using TDoubleArray = std::vector<double>;
using TTwoDimDoubleArray = std::vector<std::vector<double>>;
using TTwoDimStringArray = std::vector<std::vector<std::string>>;
using TMatrix = std::vector<std::vector<std::string>>;
using TIntegerArray = std::vector<int32_t>;
using TBoolArray = std::vector<bool>;
using TStringArray = std::vector<std::string>;

// ---- Configuration records, copied by value.

// The aggregation granularity of one measurement kind.
struct GranularityConfigRec {
    std::string Name;         // internal name, such as "mic_conn"
    std::string UIName;       // display name, such as "Hits"
    int32_t Granularity = 0;  // seconds
};

// The analysis database of a session.
struct DBConfigRec {
    std::string CurrServer;  // server name
    std::string CurrUser;
    std::string CurrPswd;
    std::string DataBaseName;
    std::string StorageLoc;    // local storage folder
    std::string PhStorageLoc;  // storage folder as the server sees it
    std::string DBPath;        // database file path
    int32_t DBType = 0;        // 0 or 1 a file database, 2 a server database
    bool WinIntSec = false;    // integrated security
};

// How an import aggregates.
struct DataCollectionCfgRec {
    int32_t CollectionMode = 0;
    std::string GroupedFieldsUI;
    std::string IngnoreFlds;
    std::string IngnoreUIFlds;
    bool TransAgg = false;
    bool DataPointAgg = false;
    bool WebAgg = false;
    bool MonAgg = false;
    bool ErrAgg = false;
    int32_t AggSecGran = 0;  // seconds
    bool FilterEdge = false;
    int32_t FSartTime = 0;  // seconds
    int32_t FEndTime = 0;   // seconds
    int32_t WebGranularityValue = 0;  // seconds
    bool FixedWebGranularity = false;
    // Set by the automation server; nothing in the engine reads them.
    bool ServerFlag1 = false;
    bool ServerFlag2 = false;
};

// The result file's scenario summary.
struct TSba_ScenarioSummaryInfo {
    uint8_t ScenarioType = 0;  // 0 goal-oriented, 1 manual
    std::string ScheduleName;
    std::string Mode;
    std::string LoadBehavior;
    std::string ScenarioDuration;
    std::string GoalProfileName;
    std::string Goal;
    std::string MinVusers;
    std::string MaxVusers;
};

// What a loader reports when it finishes.
struct LoadInfoRec {
    int32_t ScenarioTimeZone = 0;
    int32_t DaylightSavingSecsAddition = 0;
    int32_t ScenarioStartTime = 0;  // absolute
    int32_t ElapsedStart = 0;
    int32_t ScenarioEndTime = 0;  // absolute
    int32_t ElapsedEnd = 0;
    int32_t Status = 0;  // 0 imported, 1 cancelled, 2 failed
    std::string InfoText;
    bool Aggregated = false;  // rows were aggregated during the import
    int32_t WebGran = 0;
    bool FilterEdge = false;
    int32_t FSartTime = 0;
    int32_t FEndTime = 0;
    int32_t AggSecGran = 0;
    int32_t TransactionSlotSeconds = 0;  // the aggregation slot of the transaction rows; 0 complete rows
    std::string ErrorText;  // the import error log's file name after an unsuccessful run
    std::string FailureReason;  // why an unsuccessful run failed, when the system said ("" else)
    TSba_ScenarioSummaryInfo ScenarioSummary;
    int32_t ResultID = -1;  // id of the Result row the import wrote; -1 when it wrote none
    // The files and folders the import created in the session's work folders, in the order made:
    // what taking the import back removes.
    std::vector<std::string> WorkFilesMade;
    // The keys the import added to the session's list of work folders ("DirsDef.def").
    std::vector<std::string> WorkDirKeysMade;
    // Raw files of the run that were missing, unreadable, not of their format or damaged: how many
    // lines the import error log got about them, and the first of those lines.
    int32_t FileProblems = 0;
    std::vector<std::string> FileProblemLines;
};

struct TTransBasicInfo {
    std::string Name;  // the transaction's name
    int32_t Value = 0;
};
using TTransBasicInfoArray = std::vector<TTransBasicInfo>;

struct TChartTemplateAddInfo {
    int32_t Value = 0;
    std::string Text;
};

// A set of the settings-log levels 0..7, one bit each.
using TLogLevels = uint8_t;

// The settings-log configuration.
struct TLogFileInfo {
    bool Enabled = false;
    std::string FileName;
    TLogLevels Levels = 0;
};

// One file-copy request.
struct TClientCopyDataRec {
    std::string Name;  // the caller's label of the file
    std::string Src;   // full source path
    std::string Dst;   // full destination path
    bool Copied = false;
    int32_t CopyIndex = 0;
};

}  // namespace sba
