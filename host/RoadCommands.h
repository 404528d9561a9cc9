#pragma once
// The host commands over an open session, each a client of the automation server that creates
// the session object and opens the session folder first:
//   sba graph <session> <template> [--result <i>] [--png <file>] [--jpeg <file>] [--size <W>x<H>] [--legend 0|1]
//   sba report <session> <file> [--browser ie|nc]
//   sba excel <session> <folder> [--graph <id> [--name <file>]]
//   sba stats <session> <base template> <to template> --names <a,b,...> --values <x1,x2,...> [--from <s>] [--to <s>]
// Exit codes: 0 done, 2 bad usage or input (no session file), 3 failed (a failing HRESULT, an
// E_FAIL out value, an error text, no report).
#include <string>
#include <vector>

namespace sba {

int GraphCommand(const std::vector<std::string>& args);
int ReportCommand(const std::vector<std::string>& args);
int ExcelCommand(const std::vector<std::string>& args);
int StatsCommand(const std::vector<std::string>& args);

}  // namespace sba
