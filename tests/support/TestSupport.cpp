/*
 * Ties what a test changes on the machine to an object's lifetime: a temporary folder and an
 * environment variable are each set up in a constructor and put back in the destructor. The other
 * functions read a file as raw bytes and look up the source and build roots, which fall back to
 * the current folder when their variable is unset.
 */
#include "TestSupport.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace sba::test {

TempDir::TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("sbatest_" + std::to_string(::getpid()) + "_" + std::to_string(rd()));
        // False means the name is already taken, so the loop draws another number; other failures
        // throw from here.
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& content) const {
    auto p = path_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << content;
    return p.string();
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    // Copied before setenv runs, which may invalidate the pointer getenv returned.
    if (const char* v = std::getenv(name_.c_str())) old_ = v;
    if (value) ::setenv(name_.c_str(), value->c_str(), 1);
    else ::unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
    if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
    else ::unsetenv(name_.c_str());
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string SourceDir() {
    const char* v = std::getenv("SBA_SOURCE_DIR");
    return v ? v : ".";
}

std::string BinaryDir() {
    const char* v = std::getenv("SBA_BINARY_DIR");
    return v ? v : ".";
}

}  // namespace sba::test
