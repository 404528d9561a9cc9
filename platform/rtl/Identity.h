#pragma once
// Identities the engine chooses at random for what it makes (a database, a staging folder, a
// report's record, a lock), kept where the thing was made. A thing is the engine's to remove only
// when the identity found with it equals one the engine kept, compared whole: a name, a process id
// or an inode number can be met by chance or on purpose, 128 random bits cannot.
#include <string>
#include <string_view>

namespace sba {

// 32 lower-case hexadecimal digits from the kernel's random source.
std::string NewIdentity();

// True for a text of the form NewIdentity gives.
bool IsIdentity(std::string_view text);

// True when both are identities and equal in every digit (compared in a time that does not depend
// on where they differ).
bool SameIdentity(std::string_view a, std::string_view b);

}  // namespace sba
