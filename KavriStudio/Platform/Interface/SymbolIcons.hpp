#pragma once

#include <QIcon>

#include <optional>
#include <span>
#include <string_view>

namespace kavri {

// The design names its icons by symbol names ("folder", "chevron.right"); one table turns each
// into the Breeze icon drawn for it.
struct SymbolIconName {
    std::string_view symbol;
    std::string_view themeIcon;  // a Breeze icon name
};

std::span<const SymbolIconName> symbolIconTable();

// The Breeze icon name of a symbol; absent for a symbol the table does not know.
std::optional<std::string_view> themeIconName(std::string_view symbol);

// The icon of a symbol from the icon theme; a null icon for an unknown symbol (the symbol test
// fails on every call site that would show one).
QIcon symbolIcon(std::string_view symbol);

// Points Qt at the system icon folders and the dark Breeze theme (Qt knows no theme under the
// offscreen platform, and the light one draws dark glyphs on the dark interface).
void installSymbolIconTheme();

}  // namespace kavri
