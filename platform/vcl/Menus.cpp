#include "Menus.h"

namespace sba {

TMenuItem& TMenuItem::Add(const std::string& caption, bool visible) {
    items_.push_back(std::make_unique<TMenuItem>());
    items_.back()->Caption = caption;
    items_.back()->Visible = visible;
    return *items_.back();
}

}  // namespace sba
