#pragma once
// The process-wide trace logger, switched on by the environment variable ANALYSIS_LOG_FILE. With a
// file named, lines tagged with the calling thread's id are appended to it; otherwise a logger that
// does nothing stands in, so callers never test whether tracing is on.
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

namespace sba {

class ISbTraceLogger {
public:
    virtual ~ISbTraceLogger() = default;
    virtual void Enter() = 0;
    virtual void Exit() = 0;
    virtual void Message(const std::string& text) = 0;
    virtual void Error(const std::string& text) = 0;
};

// Does nothing.
class TSbTraceLogger : public ISbTraceLogger {
public:
    void Enter() override {}
    void Exit() override {}
    void Message(const std::string&) override {}
    void Error(const std::string&) override {}
};

// Appends lines to a file; each line is written and flushed whole. A file that cannot be opened
// leaves the logger closed; a write that fails closes it, and the traced operation goes on.
class TSbFileLogger : public ISbTraceLogger {
public:
    explicit TSbFileLogger(const std::string& fileName);
    ~TSbFileLogger() override;
    TSbFileLogger(const TSbFileLogger&) = delete;
    TSbFileLogger& operator=(const TSbFileLogger&) = delete;

    bool IsOpen() const;
    const std::string& FileName() const { return fileName_; }

    void Enter() override;                          // "<tid> Enter: NOT SUPPORTED YET."
    void Exit() override;                           // "<tid> Exit: NOT SUPPORTED YET."
    void Message(const std::string& text) override; // "<tid> <text>"
    void Error(const std::string& text) override;   // "Error: <tid> <text>"

private:
    void WriteLine(const std::string& line);

    mutable std::mutex mutex_;
    std::FILE* file_ = nullptr;
    std::string fileName_;
};

constexpr const char* TraceLogFileVariable = "ANALYSIS_LOG_FILE";

// Reads ANALYSIS_LOG_FILE and installs the matching logger (done on first use; call again to
// read the variable anew).
void InitTraceLogger();
// Releases the process-wide logger (the file is closed once no caller holds it any more).
void DoneTraceLogger();
// The process-wide logger.
std::shared_ptr<ISbTraceLogger> TraceLogger();

// Passes text to the Error operation of the process-wide logger.
void LogTraceError(const std::string& text);

}  // namespace sba
