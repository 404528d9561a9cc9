#pragma once
// The sections a chart document adds to a graph definition file: the notes, [Legend],
// [ChartDisplayOptions] and [SmartCorrData] with its correlation-matrix side file. Private to the
// chart document.
#include <cstdint>
#include <string>

#include "IniFiles.h"
#include "SBTypes.h"
#include "SbaLegendColumns.h"
#include "StringList.h"

namespace sba {

class TSba_ChartData;

// BasicInfo "Notes" lines of section "Notes"; false when the file has none.
bool ReadNotes(const TCustomIniFile& ini, TStringList& notes);
// Nothing for an empty list (an older count in the file stays).
void WriteNotes(TCustomIniFile& ini, const TStringList& notes);

// Appends the columns of [Legend] as new visible columns; answers how many were read (0 without
// the section). NumColumns is capped at the section's count of column keys.
int32_t ReadLegendSection(const TCustomIniFile& ini, TLegendColumnsArray& columns);
// Nothing without columns.
void WriteLegendSection(TCustomIniFile& ini, const TLegendColumnsArray& columns);
// [Legend] of the data directory's <templateName>.def; 0 when the name is no plain file name (logged)
// or the file is missing.
int32_t ReadTemplateLegend(const std::string& templateName, TLegendColumnsArray& columns);
// [Legend] of the general settings.
int32_t ReadGeneralSettingsLegend(TLegendColumnsArray& columns);

void ReadDisplayOptions(const TCustomIniFile& ini, TDisplayOptions& current, TDisplayOptionsByType& byType);
void WriteDisplayOptions(TCustomIniFile& ini, const TDisplayOptions& current, const TDisplayOptionsByType& byType);

// The side file of a definition file: its extension replaced by "_CorrMat.bin".
std::string CorrelationMatrixFileName(const std::string& defFile);
void ReadSmartCorrelation(const TCustomIniFile& ini, TSba_ChartData& data);
void WriteSmartCorrelation(TCustomIniFile& ini, TSba_ChartData& data);

}  // namespace sba
