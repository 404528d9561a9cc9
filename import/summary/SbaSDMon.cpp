/*
 * Feeds one monitor graph to its TMsrsLoader in two passes: measurement definitions from the ini
 * section, then records from the data file named after the same section. Both passes fill a
 * TSDEvent and hand it over, so this code only parses and reports while the loader object does the
 * storing. Init, SetIni, SetSection and SetFileScan have to come before Load, since a pass whose
 * inputs are not set returns without doing anything.
 */
#include "SbaSDMon.h"

#include "FileSystem.h"
#include "FileUtils.h"
#include "SbaDbLoader6.h"
#include "SbaLexAnalyzer.h"
#include "SysUtils.h"
#include "TextUtils.h"

namespace sba {

std::unique_ptr<ISDMon> CreateSDMon(TSba_DbLoader6* loader) { return std::make_unique<TSba_SDMon>(loader); }

void TSba_SDMon::Init(const TCustomIniFile& definitionIni, const std::string& definitionSection) {
    MsrsLoader->Init(definitionIni, definitionSection);
}

void TSba_SDMon::Load() {
    // Definitions go first because a record carries only its measurement's id, which the loader
    // must be able to look up.
    LoadMeasurements();
    ReadData();
}

void TSba_SDMon::LoadMeasurements() {
    if (!Ini) return;
    const int32_t n = Ini->ReadInteger(Section, "Measurement_num", 0);
    TSDEvent event;
    TStringList items;
    for (int32_t k = 0; k < n; ++k) {
        const std::string s = Ini->ReadString(Section, "Measurement_" + IntToStr(k), "");
        const size_t comma = s.rfind(',');
        // An unusable entry is skipped and the numbering goes on, so a gap does not end the
        // reading.
        if (s.empty() || comma == std::string::npos) continue;
        // The id follows the last comma and the rest is the item list: "A,B,12" gives items A and
        // B, id 12 and an event Count of 3.
        const int32_t id = StrToInt(s.substr(comma + 1));
        items.SetCommaText(UnescapeText(s.substr(0, comma), false));
        event.Count = items.Count() + 1;
        // The one event is reused and Values only grows, so slots past Count may hold values of an
        // earlier, longer definition. Count is what bounds the valid ones.
        if (event.Values.size() < static_cast<size_t>(event.Count)) event.Values.resize(static_cast<size_t>(event.Count));
        for (int i = 0; i < items.Count(); ++i) event.Values[static_cast<size_t>(i)] = Variant(items[i]);
        event.Values[static_cast<size_t>(items.Count())] = Variant(id);
        MsrsLoader->AddMeasurement(event);
    }
}

void TSba_SDMon::ReadData() {
    TSba_DbLoader6* loader = MsrsLoader->Loader;
    if (!FileScan || !FileScan->Analyzer() || !loader) return;
    // The section names the file: one plain name, never a path.
    if (Section.empty() || Section.find_first_of("/\\") != std::string::npos || Section == "..") return;
    const std::string file = loader->FResultDir + "/sum_data/" + Section + ".dat";
    const int openCode = FileScan->OpenFile(file);
    TSDEvent event;
    // CutTexts is compared before and after the reading, so that only the texts cut in this file
    // are reported.
    const int cutBefore = FileScan->CutTexts();
    if (openCode == 0)
        while (FileScan->ReadRecord(event)) MsrsLoader->ProcessRecord(event);
    loader->ReportCutTexts(file, FileScan->CutTexts() - cutBefore);
    if (openCode == 0) loader->ReportNulTexts(file, FileScan->NulTexts());
    // The records before a damage stay; the line tells the result is incomplete.
    // A section need not have a file; one that is there and cannot be read whole is reported.
    const std::string problem = openCode != 0 ? (FileExists(file) ? FileScan->Analyzer()->FileProblem(file, openCode)
                                                                  : std::string())
                                : FileScan->Failed() ? std::string("is damaged")
                                                     : std::string();
    if (!problem.empty()) loader->ReportFileProblem(file, problem);
}

}  // namespace sba
