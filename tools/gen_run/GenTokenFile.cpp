/*
 * Writes a token file of random event records until a requested token count is reached. Each pass
 * draws a kind, 60 % transactions, 35 % data points and 5 % vuser runs, writes its tokens in a
 * fixed order and ends the record. All draws come from one seeded generator, so adding, removing
 * or reordering a draw changes everything after it.
 */
#include "GenTokenFile.h"

#include "EveTokenWriter.h"
#include "GenRandom.h"

namespace sba::gen {

TGenTokenFileCounts WriteTokenFile(const std::string& path, uint64_t tokens, uint64_t seed) {
    TGenRandom r = TGenRandom(seed).Fork("tokens");
    TEveTokenWriter w(path);
    TGenTokenFileCounts counts;
    // A fixed start instead of the system clock, so that equal arguments give equal files.
    int32_t now = 1700000000;
    const char* names[] = {"login", "search_items", "checkout", "logout"};
    const char* points[] = {"mic_recv", "HTTP_200", "mic_conn", "user_dp"};
    // Checked between records, so the last one may overshoot the target but is never cut.
    while (w.TokenCount() < tokens) {
        const uint64_t pick = r.Next() % 100;
        if (pick < 60) {
            // Transaction: vuser, group index, script index, name, start s/ms, end s/ms, wasted ms,
            // think ms, two counters, status.
            const int32_t start = now + static_cast<int32_t>(r.Range(0, 5));
            w.Integer(27);
            w.Integer(static_cast<int32_t>(r.Range(1, 500)));
            w.Integer(static_cast<int32_t>(r.Range(0, 9)));
            w.Integer(static_cast<int32_t>(r.Range(0, 9)));
            w.String(names[r.Next() % 4]);
            w.Integer(start);
            w.Integer(static_cast<int32_t>(r.Range(0, 999)));
            w.Integer(start + static_cast<int32_t>(r.Range(0, 10)));
            w.Integer(static_cast<int32_t>(r.Range(0, 999)));
            w.Integer(static_cast<int32_t>(r.Range(0, 50)));
            w.Integer(static_cast<int32_t>(r.Range(0, 3000)));
            w.Integer(0);
            w.Integer(0);
            w.Integer(r.Chance(0.95) ? 0 : 1);
            ++counts.records["Transaction"];
        } else if (pick < 95) {
            w.Integer(40);
            w.String(points[r.Next() % 4]);
            w.Integer(now);
            w.Double(r.Unit() * 1000.0);
            ++counts.records["DataPoint"];
        } else {
            w.Integer(28);
            w.Integer(2);
            w.String("group_1");
            w.Integer(static_cast<int32_t>(r.Range(1, 500)));
            w.Integer(now);
            w.Integer(0);
            ++counts.records["VuserRun"];
        }
        w.EndRecord();
        // The clock moves on after about one record in a hundred, so many share a second.
        if (r.Chance(0.01)) ++now;
    }
    w.Close();
    // Read after Close so that the end-of-file token is counted.
    counts.tokens = w.TokenCount();
    return counts;
}

}  // namespace sba::gen
