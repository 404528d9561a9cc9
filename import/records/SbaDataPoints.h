#pragma once
// Data-point definition sets: for a measurement name met in raw data, its kind, title, type and
// description, and for user-defined data points the fact table, granularity mode and aggregation.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DefinitionFiles.h"
#include "HashTables.h"
#include "StringList.h"

namespace sba {

// Data-point kinds (`Kind`); 4 belongs to no set.
constexpr int dpkResource = 0;
constexpr int dpkNetwork = 1;
constexpr int dpkSegment = 2;
constexpr int dpkWeb = 3;
constexpr int dpkTimeout = 5;
constexpr int dpkUserDefined = 6;

// Monitor kinds of the resource set.
constexpr uint16_t mkEjb = 0;
constexpr uint16_t mkComPlus = 1;
constexpr uint16_t mkJ2eeAsEjb = 2;
constexpr uint16_t mkNetMonitor = 3;
constexpr uint16_t mkOther = 65535;

class TSba_GeneralDataPoint {
public:
    static constexpr int MaxDataPoints = 10000;

    virtual ~TSba_GeneralDataPoint() = default;
    TSba_GeneralDataPoint(const TSba_GeneralDataPoint&) = delete;
    TSba_GeneralDataPoint& operator=(const TSba_GeneralDataPoint&) = delete;

    virtual void Select(const std::string& name);
    // The user-defined labels; nullptr for the other sets.
    virtual const TStringList* GetLabels() const { return nullptr; }
    virtual int GetCount() const { return Count(); }
    virtual std::string GetTitle(int index) const;
    virtual int Kind() const = 0;
    virtual std::string SelectedReplicate() const { return std::string(); }
    virtual int SelectedGranularityMode() const { return 0; }
    // Raises "IsAggregationEfected Not suported in child class" but in the user-defined set.
    virtual bool IsAggregationEfected() const;
    virtual int SelectedFactTableCode() const { return 0; }
    virtual void SetAggregatedEvents(const TStringList& events) { (void)events; }

    // Data points defined (a name defined twice counts twice; the first definition is found).
    int Count() const { return static_cast<int>(titles_.size()); }
    // Whether the name index holds the name.
    bool Knows(const std::string& name) const { return names_.Find(name) >= 0; }

    bool HasDescriptions() const { return !descriptions_.empty(); }
    std::string GetDescription(int index) const;
    void SetDescribeId(int index, int32_t id);
    int32_t GetDescribeId(int index) const;
    void ClearDescriptions() { descriptions_.clear(); }

    // The definition files the set read only up to a damage.
    const std::vector<TDamagedFile>& DamagedFiles() const { return damaged_; }

    const std::string& SelectedName() const { return selectedName_; }
    const std::string& SelectedType() const { return selectedType_; }
    const std::string& SelectedTitle() const { return selectedTitle_; }
    int32_t SelectedDescribeId() const { return selectedDescribeId_; }

protected:
    explicit TSba_GeneralDataPoint(int32_t buckets = 101);
    // Reads the set's definitions from the folder (called by the sets' constructors).
    virtual void LoadDefinitions(const std::string& folder) = 0;
    // The type a selection of index k reports.
    virtual std::string TypeOf(int k) const = 0;
    // Selects what a set keeps beyond the common fields (k = -1: clears it).
    virtual void SelectExtra(int k) { (void)k; }

    // Adds a data point: its index, or -1 when the set is full.
    int AddDataPoint(const std::string& name, const std::string& title);
    void SetSelection(const std::string& name, const std::string& type, const std::string& title, int32_t describeId);
    void ClearSelection();

    std::vector<std::string> descriptions_;
    std::vector<int32_t> describeIds_;
    std::vector<std::string> titles_;
    std::vector<TDamagedFile> damaged_;

private:
    TStrHashTable names_;
    std::string selectedName_, selectedType_, selectedTitle_;
    int32_t selectedDescribeId_ = -1;
};

// "mic_recv", "HTTP_200" and "mic_conn".
class TSba_WebDataPoint : public TSba_GeneralDataPoint {
public:
    explicit TSba_WebDataPoint(const std::string& folder = std::string());
    int Kind() const override { return dpkWeb; }
protected:
    void LoadDefinitions(const std::string& folder) override;
    std::string TypeOf(int) const override { return "Web"; }
};

// The definitions of the subfolder "anpt_timeout".
class TSba_TimeOutDataPoint : public TSba_GeneralDataPoint {
public:
    explicit TSba_TimeOutDataPoint(const std::string& folder = std::string());
    int Kind() const override { return dpkTimeout; }
protected:
    void LoadDefinitions(const std::string& folder) override;
    std::string TypeOf(int) const override { return "Timeout"; }
};

// The definitions of the subfolders that network definitions name.
class TSba_NetWorkDataPoint : public TSba_GeneralDataPoint {
public:
    explicit TSba_NetWorkDataPoint(const std::string& folder = std::string());
    int Kind() const override { return dpkNetwork; }
protected:
    void LoadDefinitions(const std::string& folder) override;
    std::string TypeOf(int) const override { return "network"; }
};

class TSba_SegmentNetWorkDataPoint : public TSba_GeneralDataPoint {
public:
    explicit TSba_SegmentNetWorkDataPoint(const std::string& folder = std::string());
    int Kind() const override { return dpkSegment; }
    const std::string& SelectedGraphTitle() const { return selectedGraphTitle_; }
protected:
    void LoadDefinitions(const std::string& folder) override;
    std::string TypeOf(int) const override { return "segment"; }
    void SelectExtra(int k) override;
private:
    std::vector<std::string> graphTitles_;
    std::string selectedGraphTitle_;
};

// The monitors' data points ("offl_" definition files).
class TSba_ResourceDataPoint : public TSba_GeneralDataPoint {
public:
    explicit TSba_ResourceDataPoint(const std::string& folder = std::string());
    int Kind() const override { return dpkResource; }

    bool HasSpecialMonitors() const;
    std::string GetMonitorType(int index) const;
    bool ContainsAnyType(const TStringList& types) const;
    // ":" becomes "|" and "," becomes "_" in every title.
    void SanitizeTitles();
    // The description of the index becomes its old title up to its last "/"; the title becomes
    // the new title, sanitized.
    void ReplaceTitle(const std::string& newTitle, int index);
    std::string GetLineTitle(int index) const;
    uint16_t GetMonitorKind(int index) const;
    std::string GetHostName(int index) const;

    const TStringList& MonitorTypes() const { return monitorTypes_; }
    bool EnableJ2EEToEjbBD() const { return enableJ2EEToEjbBD_; }
    const std::string& SelectedLineTitle() const { return selectedLineTitle_; }
    uint16_t SelectedMonitorKind() const { return selectedMonitorKind_; }
    const std::string& SelectedHostName() const { return selectedHostName_; }

    static std::string SanitizeTitle(const std::string& title);
    // Whether the definition file is a monitor's (its name begins with "offl_").
    static bool IsMonitorDefinition(const std::string& path);

protected:
    void LoadDefinitions(const std::string& folder) override;
    std::string TypeOf(int k) const override { return monitorTypes_[k]; }
    void SelectExtra(int k) override;

private:
    void LoadFile(const std::string& path);

    TStringList monitorTypes_;
    TStringList graphTypeMap_;
    bool enableJ2EEToEjbBD_ = true;
    std::vector<std::string> lineTitles_;
    std::vector<uint16_t> monitorKinds_;
    std::vector<std::string> hostNames_;
    std::string selectedLineTitle_;
    uint16_t selectedMonitorKind_ = mkOther;
    std::string selectedHostName_;
};

// "UserDefinedDP.ini" of the data directory.
class TSba_UserDefinedDataPoint : public TSba_GeneralDataPoint {
public:
    explicit TSba_UserDefinedDataPoint(const std::string& folder = std::string());
    int Kind() const override { return dpkUserDefined; }
    void Select(const std::string& name) override;
    const TStringList* GetLabels() const override { return &labels_; }
    std::string SelectedReplicate() const override { return selectedReplicate_; }
    int SelectedGranularityMode() const override { return selectedGranularityMode_; }
    bool IsAggregationEfected() const override { return selectedAggregated_; }
    int SelectedFactTableCode() const override { return selectedFactTableCode_; }
    void SetAggregatedEvents(const TStringList& events) override;

    // Entries named by NumOfDataPoints.
    int DefinitionCount() const { return definitionCount_; }
    // The first label ending in "*" whose prefix starts the name, or -1.
    int MatchLabel(const std::string& name, bool caseSensitive) const;

protected:
    void LoadDefinitions(const std::string& folder) override;
    std::string TypeOf(int k) const override { return measurementTypes_[k]; }
    void SelectExtra(int k) override;

private:
    TStringList labels_;
    TStringList measurementTypes_;
    std::vector<std::string> replicates_;
    std::vector<std::string> aggEvents_;
    std::vector<int32_t> factTableCodes_;
    std::vector<int32_t> granularityModes_;
    std::vector<bool> aggregated_;
    int definitionCount_ = 0;
    std::string selectedReplicate_;
    int32_t selectedGranularityMode_ = 0;
    int32_t selectedFactTableCode_ = 0;
    bool selectedAggregated_ = false;
};

// The six sets, in the order web, user-defined, monitor, network segment, timeout, network.
class TSba_DataPointMap {
public:
    explicit TSba_DataPointMap(const std::string& definitionFolder);
    TSba_DataPointMap(const TSba_DataPointMap&) = delete;
    TSba_DataPointMap& operator=(const TSba_DataPointMap&) = delete;

    // The set that knows the name, else the user-defined set when one of its labels matches the
    // name (with regard to case), else nullptr.
    TSba_GeneralDataPoint* FindSet(const std::string& name) const;
    // The network set when the text is exactly "network".
    TSba_NetWorkDataPoint* GetNetworkSet(const std::string& text) const;
    TSba_ResourceDataPoint* GetResourceSet() const { return resource_; }
    TSba_UserDefinedDataPoint* GetUserDefinedSet() const { return user_; }
    void SetAggregatedEvents(const TStringList& events) { user_->SetAggregatedEvents(events); }
    TSba_GeneralDataPoint* GetSet(int i) const;
    int GetSetCount() const { return static_cast<int>(sets_.size()); }
    // The definition files read only up to a damage, each once, in the order the sets met them.
    std::vector<TDamagedFile> DamagedFiles() const;
    // Whether a definition file that the virtual users' data points reach (any but the monitors'
    // "offl_" files, whose names come from the monitor files) was read only up to a damage: a name
    // that no set knows may then be one of the lost definitions.
    bool PointDefinitionsDamaged() const;

private:
    std::vector<std::unique_ptr<TSba_GeneralDataPoint>> sets_;
    TSba_ResourceDataPoint* resource_ = nullptr;
    TSba_UserDefinedDataPoint* user_ = nullptr;
    TSba_NetWorkDataPoint* network_ = nullptr;
};

// File names of the definitions.
constexpr const char* UserDefinedDPFileName = "UserDefinedDP.ini";
constexpr const char* GraphDefinitionSection = "Graph definition";
constexpr const char* TimeoutFolderName = "anpt_timeout";

}  // namespace sba
