#pragma once
// Menu items as headless state: caption, visibility and sub-items ("-" is a separator).
#include <memory>
#include <string>
#include <vector>

namespace sba {

class TMenuItem {
public:
    std::string Caption;
    bool Visible = true;
    bool Enabled = true;

    bool IsLine() const { return Caption == "-"; }
    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem& Items(int i) const { return *items_.at(static_cast<size_t>(i)); }
    // Appends a sub-item and answers it.
    TMenuItem& Add(const std::string& caption, bool visible = true);

private:
    std::vector<std::unique_ptr<TMenuItem>> items_;
};

}  // namespace sba
