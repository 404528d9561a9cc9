#pragma once
// The stack of template names that the user interface pushes and the import pops (at most 30).
#include <string>

namespace sba {

constexpr int MaxTemplateNames = 30;

// Pushes name; when 30 names are held the new one is dropped.
void PushTemplateName(const std::string& name);
// Pops the name pushed last; an empty stack yields an empty text.
void PopTemplateName(std::string& name);

}  // namespace sba
