#pragma once
// The small process-wide measurement tree of the tree tests and the points of its graph data:
// T (id 1, key 100) -> A (2, key 10) -> B (3, key 20) -> C (4, key 30); T -> B (5, key 20) -> C (6,
// key 30). T is a J2EE transaction, the others "Ejb" methods named "m" + id.
#include <cstdint>
#include <string>
#include <vector>

#include "ComObject.h"
#include "DiagnosticsFixture.h"
#include "J2EEMsrData.h"
#include "MsrsTree.h"
#include "TreeChartData.h"

namespace sba::test {

inline TTreeChartPoint TreePoint(int32_t id, double avg, double count, double sumSquares = 0, double min = 0,
                                 double max = 0) {
    TTreeChartPoint p;
    p.Id = id;
    p.Value = avg;
    p.Count = count;
    p.SumSquares = sumSquares;
    p.Min = min;
    p.Max = max;
    return p;
}

// The points of T 1, A 2, B 3, C 4, B 5, C 6.
inline std::vector<TTreeChartPoint> FixtureTreePoints() {
    return {TreePoint(1, 2, 10),       TreePoint(2, 1, 10), TreePoint(3, 0.5, 10, 3.0, 0.2, 0.9),
            TreePoint(4, 0.2, 10, 0.5), TreePoint(5, 0.6, 5, 2.0, 0.3, 1.0), TreePoint(6, 0.1, 5, 0.1)};
}

// Rows (id, parent id, kind, key) of MsrsTreePath.
inline std::vector<std::string> FixtureTreeRows() {
    return {"1, -1, 0, 100", "2, 1, 2, 10", "3, 2, 2, 20", "4, 3, 2, 30", "5, 1, 2, 20", "6, 5, 2, 30"};
}

// Loads the rows into Tree; a transaction item gets J2EE transaction data, any other "Ejb" method
// data named "m" + id, and each item the row text "row" + id.
inline void LoadJ2EETree(TMsrsTree& tree, RowSource& source, const std::vector<std::string>& rows) {
    std::string select;
    for (const std::string& row : rows) select += (select.empty() ? "SELECT " : " UNION ALL SELECT ") + row;
    auto recordset = source.Row(select);
    tree.LoadFromRecordset(*recordset);
    for (TMsrTreeItem* item = tree.GetFirstItem(); item; item = item->GetNext()) {
        const bool transaction = item->Kind == MsrKindTransaction;
        auto data = NewComObject<TJ2EEMsrData>(transaction ? 1 : 4);
        data->MethodName = "m" + std::to_string(item->Id);
        item->Data = TComPtr<IMsrData>(static_cast<IMsrData*>(data.Get()));
        item->TypeName = transaction ? "J2EE Transaction" : "";
        item->Fields.Add("row" + std::to_string(item->Id));
    }
}

}  // namespace sba::test
