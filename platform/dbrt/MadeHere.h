#pragma once
// What this process made and may therefore take back (a lock file it created, a database it
// created, a work table, a file it wrote), by a key its user chooses ("lock:<path>",
// "database:<source>/<name>"): one table for every module of the process, so that the host and the
// in-process server agree. Whether this process holds or made a thing is known from here, never
// from a file's text.
#include <string>

namespace sba {

void RememberMade(const std::string& key);
void ForgetMade(const std::string& key);
bool MadeHere(const std::string& key);

}  // namespace sba
