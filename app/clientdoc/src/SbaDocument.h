#pragma once
// The base of every document: the saved flag, the free-text notes and the virtual operations that
// the chart document and the summary document fill in.
#include <cstdint>
#include <memory>
#include <string>

#include "IniFiles.h"
#include "Persistent.h"
#include "StringList.h"

namespace sba {

class TSba_ChartData;

// The document operations a holder reaches without knowing the document's class.
class ISba_Document {
public:
    virtual ~ISba_Document() = default;
    virtual void SaveToIni(TCustomIniFile& ini, bool flag) = 0;
    virtual int32_t Build() = 0;
    virtual bool GetSaved() const = 0;
    virtual void SetSaved(bool saved) = 0;
};

// No chart type: what a plain document reports.
constexpr uint8_t NoChartType = 8;

class TSba_Document : public TPersistent, public ISba_Document {
public:
    // From another document: the source's AssignTo copies into this one; any other source raises
    // EConvertError.
    void Assign(const TPersistent& source) override;
    // Copies this document into Dest as far as both classes allow; the base copies nothing.
    virtual void AssignTo(TPersistent& dest) const;
    // Does nothing.
    void SaveToIni(TCustomIniFile& ini, bool flag) override;
    int32_t Build() override { return 0; }
    // Creates the notes list when there is none, empties it and appends every line.
    virtual void SetNotes(const TStringList& lines);
    virtual TSba_ChartData* GetChartData() const { return nullptr; }
    virtual uint8_t GetChartType() const { return NoChartType; }
    virtual void GetDescription(std::string& text) const { text.clear(); }

    bool GetSaved() const override { return saved_; }
    void SetSaved(bool saved) override { saved_ = saved; }
    // The notes, or nullptr before the first SetNotes.
    TStringList* Notes() const { return notes_.get(); }

private:
    bool saved_ = false;
    std::unique_ptr<TStringList> notes_;
};

}  // namespace sba
