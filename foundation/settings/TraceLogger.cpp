/*
 * Holds one shared logger for the process and picks its kind from the environment. The first
 * TraceLogger call creates it, and callers receive a shared_ptr, so replacing the logger does not
 * destroy one still in use. The file logger serialises its writes with its own mutex, separate
 * from the one that guards the shared pointer.
 */
#include "TraceLogger.h"

#include <cstdlib>

#include "Thread.h"

namespace sba {

namespace {

const char* const NotSupported = "NOT SUPPORTED YET.";

std::mutex loggerMutex;
std::shared_ptr<ISbTraceLogger> processLogger;
// Stays true after DoneTraceLogger, so later calls get the do-nothing logger until InitTraceLogger
// runs again.
bool loggerMade = false;

std::string ThreadTag() { return std::to_string(GetCurrentThreadId()); }

}  // namespace

TSbFileLogger::TSbFileLogger(const std::string& fileName) : fileName_(fileName) {
    file_ = std::fopen(fileName.c_str(), "ab");
}

TSbFileLogger::~TSbFileLogger() {
    if (file_) std::fclose(file_);
}

bool TSbFileLogger::IsOpen() const {
    std::lock_guard lock(mutex_);
    return file_ != nullptr;
}

void TSbFileLogger::WriteLine(const std::string& line) {
    std::lock_guard lock(mutex_);
    if (!file_) return;
    // Text and line end go out in one fwrite, so the byte count checks the whole line.
    const std::string whole = line + "\n";
    const bool ok = std::fwrite(whole.data(), 1, whole.size(), file_) == whole.size() && std::fflush(file_) == 0;
    if (!ok) {
        // Disk full or the like: tracing ends here rather than failing the traced operation.
        std::fclose(file_);
        // Null makes later lines return early and keeps the destructor from closing the file
        // twice.
        file_ = nullptr;
    }
}

void TSbFileLogger::Enter() { WriteLine(ThreadTag() + " Enter: " + NotSupported); }
void TSbFileLogger::Exit() { WriteLine(ThreadTag() + " Exit: " + NotSupported); }
void TSbFileLogger::Message(const std::string& text) { WriteLine(ThreadTag() + " " + text); }
void TSbFileLogger::Error(const std::string& text) { WriteLine("Error: " + ThreadTag() + " " + text); }

void InitTraceLogger() {
    const char* name = std::getenv(TraceLogFileVariable);
    std::shared_ptr<ISbTraceLogger> logger;
    if (name && *name)
        logger = std::make_shared<TSbFileLogger>(name);
    else
        logger = std::make_shared<TSbTraceLogger>();
    std::lock_guard lock(loggerMutex);
    processLogger = std::move(logger);
    loggerMade = true;
}

void DoneTraceLogger() {
    std::lock_guard lock(loggerMutex);
    processLogger = std::make_shared<TSbTraceLogger>();
}

std::shared_ptr<ISbTraceLogger> TraceLogger() {
    {
        std::lock_guard lock(loggerMutex);
        if (loggerMade) return processLogger;
    }
    // Called with the lock released, because InitTraceLogger takes the same non-recursive mutex.
    InitTraceLogger();
    std::lock_guard lock(loggerMutex);
    return processLogger;
}

void LogTraceError(const std::string& text) { TraceLogger()->Error(text); }

}  // namespace sba
