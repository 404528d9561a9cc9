/*
 * Runs the start-up steps and their undoing in a fixed order and reports each step by name to an
 * optional observer. The initialized flag is switched by an atomic exchange, so repeated or
 * concurrent calls run the steps once. The flag is already set while the steps run, so
 * FoundationInitialized does not prove that they are finished.
 */
#include "FoundationInit.h"

#include <atomic>
#include <mutex>

#include "SbaConstants.h"
#include "SbaOS.h"
#include "SbaSettings.h"
#include "Scramble.h"
#include "SettingsLog.h"
#include "TraceLogger.h"

namespace sba {

namespace {

std::mutex& ObserverMutex() {
    static std::mutex m;
    return m;
}

TFoundationStepObserver& Observer() {
    static TFoundationStepObserver observer;
    return observer;
}

std::atomic<bool> initialized{false};

void Step(const std::string& name) {
    // Called as a copy, outside the lock, so the observer may itself call
    // SetFoundationStepObserver.
    TFoundationStepObserver observer;
    {
        std::lock_guard<std::mutex> lock(ObserverMutex());
        observer = Observer();
    }
    if (observer) observer(name);
}
}  // namespace

void SetFoundationStepObserver(TFoundationStepObserver observer) {
    std::lock_guard<std::mutex> lock(ObserverMutex());
    Observer() = std::move(observer);
}

bool FoundationInitialized() { return initialized.load(); }

void FoundationInitialize() {
    if (initialized.exchange(true)) return;

    Step("init: texts");
    InitSbaConstants();
    Step("init: trace logger");
    InitTraceLogger();

    Step("init: settings log");
    LoadLogSettings();
    Step("init: list delimiter");
    ListDelimiter = GetListDelimiter();
    Step("init: os name");
    OSName = GetOSName();
    Step("init: decimal point");
    // Must come before the alternative delimiter step, which compares DataDelimiter with the
    // DecimalChar stored here.
    GetDecimalPoint();
    Step("init: general settings");
    LoadGeneralSettingsGlobals();
    Step("init: product name");
    // LoadInstallMode builds its registry key from this name, so it has to be set before that
    // step.
    ProductRegName = GetProductRegName();
    Step("init: alternative delimiter");
    ApplyAlternativeDelimiter();
    Step("init: scramble table");
    InitScrambleTable();
    Step("init: install mode");
    LoadInstallMode();
    Step("init: double-byte dialog fix");
    ApplyDoubleByteDialogFix();
}

void FoundationFinalize() {
    if (!initialized.exchange(false)) return;

    Step("done: settings");
    FreeSettingsIniFiles();
    // Puts back the blanks that make GetListDelimiter and GetDecimalPoint look their values up
    // again at the next start.
    ResetSettingsGlobals();
    Step("done: trace logger");
    DoneTraceLogger();
    Step("done: texts");
    FinalizeSbaConstants();
}

}  // namespace sba
