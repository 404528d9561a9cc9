#pragma once
// TSba_ReportGenObj: one graph of the HTML report. It writes the graph's page ("Report" + n +
// ".html") with what the page shows beside it: the graph image (".png"), the legend image
// ("lgn.png" after the name without its extension) and the spreadsheet of the graph's data
// (".xls"). The page opens with the lines of "GraphPrefix.txt"; texts from the data (titles, the
// data text, the description and the notes) are escaped.
#include <string>
#include <vector>

#include "StringList.h"

namespace sba {

class TSba_ChartView;

class TSba_ReportGenObj {
public:
    explicit TSba_ReportGenObj(TSba_ChartView* view) : View(view) {}

    TSba_ChartView* View = nullptr;          // not owned
    bool ExportToExcel = false;              // copied from the report writer
    const TStringList* GraphPrefix = nullptr;  // the writer's prefix lines, shared

    bool WriteGraph(const std::string& fileName, const std::string& browserKind);
    // Writes the page's companions, then the page once, whole; false (logged) when anything failed:
    // the page as far as it came stays. A file that cannot be written (EInOutError) is logged and
    // passes on.
    bool WriteGraphPage(const std::string& fileName);
    // The names of the files the last WriteGraphPage wrote (the page and its companions).
    std::vector<std::string> WrittenFiles;
    // The graph's data through its grid view into FileName (the first column included, the file
    // not opened); nothing without a chart.
    void ExportGraphToExcel(const std::string& fileName);
};

}  // namespace sba
