#pragma once
// Kept parts of the session's summary. While the summary an import ends with is evaluated, a graph
// statement of the aggregate-first form has its inner rows grouped by result too and keeps them:
// one part table per inner statement, its results listed in the catalogue table "SummaryParts"
// under the exact inner text, with the fact table's highest row id read. A later evaluation computes
// the inner rows of the results not kept yet from the fact rows above that mark, adds them in one
// transaction and runs the outer statement over the part table, which adds the results up as it
// adds up any inner group. The key is the whole inner text: another global filter, definition or
// granularity is another part. Deleting a result's rows and an upgrade forget every part.
#include <cstdint>
#include <string>

#include "SbaGraphStatement.h"

namespace sba {

class TAdoConnection;
class TSba_DatabaseDataModule;

inline constexpr char kKeptPartsCatalogue[] = "SummaryParts";
// A part table's name: this and its number.
inline constexpr char kKeptPartTablePrefix[] = "SummaryPart";

// One statement evaluated through kept parts.
struct TSba_KeptPartsPlan {
    TSba_AggregateFirstForm Form;
    std::string FactTable;
    int64_t Evaluation = 0;  // the stamp of the evaluation, as KeptPartsEvaluation gave it
};

// While it lives, statements built on Database keep their parts (one evaluation of the summary, on
// the thread that builds the statements). The evaluation's stamp follows the catalogue's last one;
// a catalogue that cannot be read leaves the scope off (logged).
class TSba_KeptPartsScope {
public:
    explicit TSba_KeptPartsScope(TSba_DatabaseDataModule* database);
    ~TSba_KeptPartsScope();
    TSba_KeptPartsScope(const TSba_KeptPartsScope&) = delete;
    TSba_KeptPartsScope& operator=(const TSba_KeptPartsScope&) = delete;

    // The evaluation ended whole: the parts that neither it nor the evaluation before it used are
    // dropped (an import may evaluate two definitions, each keeping its own parts). Failures are
    // logged; a part whose table stays is forgotten all the same.
    void Finish();

private:
    TSba_DatabaseDataModule* database_;
    int64_t evaluation_ = 0;
    TSba_DatabaseDataModule* previousDatabase_;
    int64_t previousEvaluation_;
};

// The stamp of the evaluation that statements built now on Database belong to; 0 while no scope is
// on for it.
int64_t KeptPartsEvaluation(const TSba_DatabaseDataModule* database);

// Fills the graph table of Plan from its part table, adding the inner rows of the session's results
// that the part lacks first. False, with nothing changed, where parts cannot be kept (the caller runs
// the statement itself); the reason is logged. A cancel raises.
bool RunWithKeptParts(TAdoConnection& connection, const TSba_KeptPartsPlan& plan);

// Forgets every kept part of the database (raises when it cannot) and drops their tables where it
// can. Nothing on a database without kept parts.
void DropKeptParts(TAdoConnection& connection);

// The catalogue and the part tables, in any case.
bool IsKeptPartsTable(const std::string& name);

}  // namespace sba
