/*
 * Holds one session pointer for the process, not owned and null until set.
 */
#include "SbaActiveSession.h"

namespace sba {

namespace {
ISba_ActiveSession* installed = nullptr;
}  // namespace

ISba_ActiveSession* ActiveSession() { return installed; }
void SetActiveSession(ISba_ActiveSession* session) { installed = session; }

}  // namespace sba
