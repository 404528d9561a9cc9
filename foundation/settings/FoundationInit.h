#pragma once
// The foundation's start-up and unload as explicit calls: no work happens in static initialisers.
// The host calls FoundationInitialize once on the thread that will run the engine, and
// FoundationFinalize before it exits; a later FoundationInitialize reads every setting anew.
#include <functional>
#include <string>

namespace sba {

// Runs the start-up steps in their fixed order; does nothing when already initialised.
void FoundationInitialize();
// Undoes the start-up in reverse order; does nothing when not initialised.
void FoundationFinalize();
bool FoundationInitialized();

// Told the name of each step as it runs ("init: ..." and "done: ..."); for tests.
using TFoundationStepObserver = std::function<void(const std::string& step)>;
void SetFoundationStepObserver(TFoundationStepObserver observer);

}  // namespace sba
