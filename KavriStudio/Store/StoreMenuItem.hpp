#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kavri {

// One entry of a menu the store offers; a view shows it as a menu item. An entry with a
// submenu has no action of its own.
struct StoreMenuItem {
    std::string title;
    bool enabled = true;
    std::optional<std::string> toolTip;
    std::function<void()> action;
    std::vector<StoreMenuItem> submenu;
};

}  // namespace kavri
