/*
 * Keeps one last-in, first-out stack of names for the whole process, with a mutex around each push
 * and pop.
 */
#include "TemplateNames.h"

#include <mutex>
#include <vector>

namespace sba {

namespace {
std::mutex stackMutex;
std::vector<std::string> stack;
}  // namespace

void PushTemplateName(const std::string& name) {
    std::lock_guard lock(stackMutex);
    if (static_cast<int>(stack.size()) >= MaxTemplateNames) return;
    stack.push_back(name);
}

void PopTemplateName(std::string& name) {
    std::lock_guard lock(stackMutex);
    if (stack.empty()) {
        name.clear();
        return;
    }
    // The name is moved out first because pop_back destroys the element.
    name = std::move(stack.back());
    stack.pop_back();
}

}  // namespace sba
