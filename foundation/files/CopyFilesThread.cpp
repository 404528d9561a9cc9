/*
 * Fills a fixed table of copy jobs on the owner's side and works through it on a worker thread.
 * Atomics carry the count, the marks and the flags between the two, and a mutex guards the error
 * text.
 */
#include "CopyFilesThread.h"

#include <cerrno>

#include "Clock.h"
#include "FileSystem.h"
#include "SbaTexts.h"

namespace sba {

// Waiting here, not in the base class, keeps the entries and the mutex alive until the worker has
// stopped using them.
TCopyFilesThread::~TCopyFilesThread() { TerminateAndWait(); }

void TCopyFilesThread::Reset() {
    count_ = 0;
    cancelled_ = false;
    for (Entry& e : entries_) e.Done = false;
}

int32_t TCopyFilesThread::AddFile(const std::string& name, const std::string& src, const std::string& dst) {
    const int32_t i = count_.load();
    if (i >= MaxEntries) return -1;
    Entry& e = entries_[static_cast<size_t>(i)];
    e.Name = name;
    e.Src = src;
    e.Dst = dst;
    e.Done = false;
    // Raising the count last means that a reader who sees it finds the entry filled.
    count_ = i + 1;
    return i;
}

int32_t TCopyFilesThread::AddCopyRec(const TClientCopyDataRec& rec) { return AddFile(rec.Name, rec.Src, rec.Dst); }

void TCopyFilesThread::Cancel() {
    cancelled_ = true;
    Terminate();
}

std::string TCopyFilesThread::ErrorText() const {
    std::lock_guard lock(errorMutex_);
    return errorText_;
}

void TCopyFilesThread::Fail(const std::string& text) {
    std::lock_guard lock(errorMutex_);
    if (errorText_.empty()) {
        errorText_ = text;
        success_ = false;
    }
}

void TCopyFilesThread::Execute() {
    if (Terminated()) return;
    const TClockWork work;  // the owner polls for the copies
    {
        std::lock_guard lock(errorMutex_);
        errorText_.clear();
    }
    success_ = true;
    // Files added after this point are not part of the run.
    const int32_t n = count_.load();
    for (int32_t i = 0; i < n; ++i) {
        if (cancelled_) break;
        Entry& e = entries_[static_cast<size_t>(i)];
        try {
            // Clearing errno keeps an older error out of the message.
            errno = 0;
            // The files and the system's reason (no space left, read-only, missing).
            if (!CopyFile(e.Src, e.Dst, false))
                Fail(LoadSbaText(65277) + e.Src + LoadSbaText(65278) + e.Dst + ": " + SysErrorMessage(errno));
        } catch (...) {
            Fail(LoadSbaText(65277) + e.Src + LoadSbaText(65278) + e.Dst);
        }
        const int32_t attr = FileGetAttr(e.Dst);
        if (attr != -1 && (attr & faReadOnly)) FileSetAttr(e.Dst, attr & ~faReadOnly);
        // Done means handled, not copied: failed files get the mark too.
        e.Done = true;
        NotifyWaiters();  // an owner waiting for this entry looks at once
    }
}

}  // namespace sba
