#pragma once
// The chart-data classes by name, with their virtual constructors. The start-up list registers
// the classes; until then whoever needs a class registers it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SysUtils.h"

namespace sba {

class TSba_ChartData;
class TSba_Result;

struct TChartDataClass {
    std::string Name;
    std::function<std::unique_ptr<TSba_ChartData>()> Create;
    std::function<std::unique_ptr<TSba_ChartData>(const TSba_ChartData& source)> CreateCopy;
    std::function<std::unique_ptr<TSba_ChartData>(TSba_Result* result, const std::string& defFile,
                                                  bool applyGlobalFilter)>
        CreateFromFile;
    // Multi graphs only; empty for the others.
    std::function<std::unique_ptr<TSba_ChartData>(const std::vector<TSba_ChartData*>& graphs)> CreateFromCharts;
};

// Adds the class, or replaces the entry of the same name (compared with case).
void RegisterChartDataClass(TChartDataClass entry);
// Removes the entry of that name, when there is one.
void UnregisterChartDataClass(const std::string& name);
// The names of the registered classes, in the order they were first registered.
std::vector<std::string> RegisteredChartDataClassNames();
// The entry of the class named Name (compared with case); nil when none.
const TChartDataClass* FindChartDataClass(const std::string& name);

// A class name the registry does not know: "Class " + Name + " not found".
class EClassNotFound : public Exception { using Exception::Exception; };
// The entry of the class named Name; EClassNotFound when none.
const TChartDataClass& GetChartDataClass(const std::string& name);

}  // namespace sba
