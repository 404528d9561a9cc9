/*
 * Copies the series of all series infos into one flat list, has the handler chain correlate them,
 * then zeroes R for Gantt series. InstallSmartAnalysis registers a function that does this on a
 * temporary document and moves the matrix out to the caller.
 */
#include "SmartAnalysisDocument.h"

#include <vector>

#include "SbaChartData.h"
#include "SbaSeries.h"
#include "SbaSeriesInfo.h"
#include "SmartAnalysisHook.h"

namespace sba {

namespace {

constexpr int32_t kLittleDataPoints = 15;

void MatrixOfChartData(TSba_ChartData& chartData, TStringList* littleData, TSba_CorrMat& matrix) {
    TSmartAnalysisDoc doc;
    doc.GetCorrelationMatrix(chartData, littleData);
    matrix = std::move(doc.Matrix);
}

}  // namespace

void TSmartAnalysisDoc::GetCorrelationMatrix(TSba_ChartData& chartData, TStringList* littleData) {
    TSba_ValuesDataList list;
    Matrix.clear();
    if (littleData) littleData->Clear();
    std::vector<int32_t> gantts;
    // p counts series across all infos, so it matches the matrix index: infos with 2 and 3 series
    // take 0..1 and 2..4.
    int32_t p = 0;
    try {
        for (TSba_SeriesInfo* info : chartData.GetSeriesInfos()) {
            if (!info) continue;
            for (int32_t i = 0; i < info->SeriesCount(); ++i, ++p) {
                const TSba_Series* series = info->GetSeries(i);
                if (series->DisplayKind == sbGantt)
                    gantts.push_back(p);
                else if (littleData && series->Count() < kLittleDataPoints)
                    littleData->Add(series->Name);
                auto copy = std::make_unique<TSba_ValuesData>();
                const double* x = series->XValues();
                const double* y = series->YValues();
                for (int32_t k = 0; k < series->Count(); ++k) copy->AddValue(x[k], y[k]);
                copy->Name = series->Name;
                list.Add(copy.release());
            }
        }
        Handler->AnalyzeSeries(list, Matrix);
    } catch (...) {
        // The list received the copies as raw pointers through release(), so they are freed here
        // on failure as well as after success.
        list.FreeItems();
        throw;
    }
    list.FreeItems();
    for (const int32_t g : gantts) {
        const size_t gg = static_cast<size_t>(g);
        // Clears column g, then row g; the size checks cover a matrix smaller than the series
        // list.
        for (TSba_CorrVec& row : Matrix) {
            if (gg < row.size()) row[gg].R = 0;
        }
        if (gg < Matrix.size())
            for (TSba_CorrInfo& cell : Matrix[gg]) cell.R = 0;
    }
}

void TSmartAnalysisDoc::ScoreRange(const TSba_ValuesData& series, const TSba_ValuesData& reference,
                                   TSba_AllSuggests& suggests) {
    Handler->ScoreRange(series, reference, suggests);
}

void InstallSmartAnalysis() { SetSmartAnalysisMatrixFunction(&MatrixOfChartData); }

}  // namespace sba
