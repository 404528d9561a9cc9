// The Jet functions on SQLite connections.
#include <sqlite3.h>

#include <cmath>

#include "Rounding.h"
#include "SqliteSession.h"

namespace sba {

namespace {

// The scalar functions test this first because sqlite3_value_double reads NULL as 0.0, which would
// turn a missing value into a real result.
bool IsNullArg(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }

// int(x): the largest whole number at or below x, as a floating-point value.
void JetInt(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNullArg(argv[0])) return sqlite3_result_null(ctx);
    // Rounds down and does not cut off the fraction: -2.5 gives -3.
    sqlite3_result_double(ctx, std::floor(sqlite3_value_double(argv[0])));
}

void JetSgn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNullArg(argv[0])) return sqlite3_result_null(ctx);
    double v = sqlite3_value_double(argv[0]);
    sqlite3_result_int(ctx, v > 0 ? 1 : (v < 0 ? -1 : 0));
}

void JetSqr(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNullArg(argv[0])) return sqlite3_result_null(ctx);
    double v = sqlite3_value_double(argv[0]);
    // Zero is allowed and gives 0. The length -1 tells SQLite to read the message up to its
    // terminating zero.
    if (v < 0) return sqlite3_result_error(ctx, "Invalid argument to sqr: a negative number", -1);
    sqlite3_result_double(ctx, std::sqrt(v));
}

// LOG(x): the natural logarithm.
void JetLog(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNullArg(argv[0])) return sqlite3_result_null(ctx);
    double v = sqlite3_value_double(argv[0]);
    // Zero is refused along with the negatives, since its logarithm is not finite.
    if (!(v > 0)) return sqlite3_result_error(ctx, "Invalid argument to LOG: not a positive number", -1);
    sqlite3_result_double(ctx, std::log(v));
}

// Round(x [, digits]): halves go to the even neighbour.
void JetRound(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // argv[1] exists only in the two-argument form, so argc must be tested first.
    if (IsNullArg(argv[0]) || (argc > 1 && IsNullArg(argv[1]))) return sqlite3_result_null(ctx);
    long double v = sqlite3_value_double(argv[0]);
    int digits = argc > 1 ? sqlite3_value_int(argv[1]) : 0;
    if (digits < 0 || digits > 15) return sqlite3_result_error(ctx, "Invalid number of digits for Round", -1);
    if (digits == 0) return sqlite3_result_double(ctx, static_cast<double>(RoundHalfEven(v)));
    long double scale = std::pow(10.0L, digits);
    long double scaled = v * scale;
    // 9.0e18 lies just below the largest signed 64-bit integer, about 9.22e18. A value scaled that
    // far comes back unchanged: Round(1e10, 9) would scale to 1e19.
    if (std::fabs(scaled) >= 9.0e18L) return sqlite3_result_double(ctx, static_cast<double>(v));
    // Round(0.125, 2) scales to 12.5, goes to the even 12 and returns 0.12.
    sqlite3_result_double(ctx, static_cast<double>(static_cast<long double>(RoundHalfEven(scaled)) / scale));
}

// Std(x): the sample standard deviation (null for fewer than two values).
struct TStdState {
    // SQLite hands out this memory filled with zeros and no constructor runs, so all zeros must
    // remain a valid starting state.
    int64_t n;
    double mean;
    double m2;
};

// Keeps a running mean and sum of squared deviations, so no values are stored. For 2 and 4 the
// mean goes from 2 to 3 and m2 from 0 to 2, and StdFinal returns the square root of 2/1, about
// 1.414. Nulls are not counted.
void StdStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNullArg(argv[0])) return;
    auto* st = static_cast<TStdState*>(sqlite3_aggregate_context(ctx, sizeof(TStdState)));
    if (!st) return sqlite3_result_error_nomem(ctx);
    double x = sqlite3_value_double(argv[0]);
    st->n += 1;
    double d = x - st->mean;
    st->mean += d / static_cast<double>(st->n);
    // Needs d from the old mean and the difference from the new one, so the mean must be updated
    // between the two lines.
    st->m2 += d * (x - st->mean);
}

void StdFinal(sqlite3_context* ctx) {
    // Size 0 asks for the existing state without allocating. The pointer is null when no row, or
    // only nulls, reached StdStep.
    auto* st = static_cast<TStdState*>(sqlite3_aggregate_context(ctx, 0));
    if (!st || st->n < 2) return sqlite3_result_null(ctx);
    sqlite3_result_double(ctx, std::sqrt(st->m2 / static_cast<double>(st->n - 1)));
}

}  // namespace

// SQLite keeps functions per connection, so each new connection needs this call before it runs
// translated statements.
void RegisterJetFunctions(sqlite3* db) {
    // The deterministic flag lets SQLite reuse a result for equal arguments, so these functions
    // must depend on nothing else.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    struct TScalar {
        const char* name;
        int args;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    };
    // SQLite registers a function by name and argument count, so Round needs two entries. They
    // replace the built-in round on this connection, as function names ignore case.
    const TScalar scalars[] = {{"int", 1, JetInt},   {"SGN", 1, JetSgn},     {"sqr", 1, JetSqr},
                               {"LOG", 1, JetLog},   {"Round", 1, JetRound}, {"Round", 2, JetRound}};
    for (const auto& f : scalars) {
        int rc = sqlite3_create_function_v2(db, f.name, f.args, flags, nullptr, f.fn, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) RaiseSqliteError(db, rc, "Cannot register the Jet functions");
    }
    // An aggregate passes null for the scalar function and gives the step and final functions
    // instead.
    int rc = sqlite3_create_function_v2(db, "Std", 1, flags, nullptr, nullptr, StdStep, StdFinal, nullptr);
    if (rc != SQLITE_OK) RaiseSqliteError(db, rc, "Cannot register the Jet functions");
}

}  // namespace sba
