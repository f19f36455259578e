/*
 * Translates the interface's symbol names into icons of the installed desktop theme. A request
 * runs from symbolIcon through themeIconName, which searches one constant table, and ends in
 * QIcon::fromTheme, which looks the name up in the theme that installSymbolIconTheme selects for
 * the whole process. The table can also be read as a whole through symbolIconTable. A symbol
 * missing from the table and an icon missing from the theme both come out as an icon with nothing
 * to draw, not as an error.
 */
#include "Platform/Interface/SymbolIcons.hpp"

#include "Platform/Interface/StudioText.hpp"

#include <QString>
#include <QStringList>

namespace kavri {

namespace {

// Each entry pairs a symbol with the theme icon that stands for it. The search takes the first
// match, so a symbol belongs here once; a second entry for it would never be reached. Theme icons
// may repeat, as "water.waves" and "drop" both give "draw-watercolor", so a symbol cannot be found
// back from its icon. Variants need entries of their own: "diamond.fill" does not fall back to
// "diamond". Order matters only to code that walks the table.
constexpr SymbolIconName kSymbols[] = {
    {"film", "kdenlive-show-video"},
    {"person.crop.rectangle", "user-identity"},
    {"sparkles.rectangle.stack", "kdenlive-custom-effect"},
    {"square.3.layers.3d", "dialog-layers"},
    {"camera.aperture", "camera-photo"},
    {"waveform", "kdenlive-show-audiothumb"},
    {"chevron.right", "arrow-right"},
    {"chevron.down", "arrow-down"},
    {"checkmark", "checkmark"},
    {"rectangle.on.rectangle", "window-duplicate"},
    {"folder", "document-open"},
    // The local AI panel's settings and new-seed buttons.
    {"gearshape", "configure"},
    {"dice", "randomize"},
    {"externaldrive", "document-save"},
    {"square.grid.2x2", "view-grid"},
    {"xmark", "window-close"},
    {"xmark.circle.fill", "edit-clear"},
    {"exclamationmark.triangle", "dialog-warning"},
    {"questionmark.circle", "dialog-question"},
    {"info.circle", "dialog-information"},
    {"photo.on.rectangle", "image-x-generic"},
    {"photo.on.rectangle.angled", "view-preview"},
    {"text.alignleft", "format-justify-left"},
    {"rectangle.split.2x1", "view-split-left-right"},
    {"list.number", "format-list-ordered"},
    {"chevron.up", "arrow-up"},
    {"plus.square.on.square", "edit-copy"},
    {"trash", "edit-delete"},
    // Jumps to the previous and next key, and to a shot's start and last frame.
    {"backward.end", "media-skip-backward"},
    {"forward.end", "media-skip-forward"},
    {"arrow.uturn.backward", "edit-undo"},
    {"arrow.uturn.forward", "edit-redo"},
    {"arrow.counterclockwise", "edit-reset"},
    {"slider.horizontal.3", "adjustlevels"},
    {"paintbrush.pointed", "draw-brush"},
    {"camera.filters", "view-filter"},
    {"point.topleft.down.to.point.bottomright.curvepath", "draw-bezier-curves"},
    {"rectangle.dashed", "draw-rectangle"},
    {"magnifyingglass", "edit-find"},
    {"return", "key-enter"},
    {"circle.lefthalf.filled", "color-mode-invert-image"},
    {"crop", "transform-crop"},
    {"water.waves", "draw-watercolor"},
    {"drop", "draw-watercolor"},
    {"bandage", "edit-clone"},
    {"fx", "kdenlive-custom-effect"},
    {"point.3.connected.trianglepath.dotted", "node"},
    {"square.and.arrow.up", "document-export"},
    {"square.and.arrow.down", "document-import"},
    {"rectangle.split.2x2", "view-grid"},
    {"textformat", "draw-text"},
    {"square.stack", "view-multiple-objects"},
    {"circle.dotted", "draw-circle"},
    {"rectangle.3.group", "view-split-left-right"},
    {"rectangle.stack", "window-duplicate"},
    {"captions.bubble", "insert-text"},
    {"arrow.down.circle", "download"},
    {"cursorarrow", "cursor-arrow"},
    {"scissors", "edit-cut"},
    {"arrow.right.to.line", "kdenlive-ripple"},
    {"arrow.left.and.right", "kdenlive-rolling"},
    {"arrow.left.and.right.square", "kdenlive-slip"},
    {"rectangle.arrowtriangle.2.outward", "kdenlive-slide"},
    {"hand.draw", "transform-browse"},
    {"diamond", "keyframe-add"},
    {"diamond.fill", "keyframe"},
    {"lines.measurement.horizontal", "kdenlive-snap"},
    {"arrow.left.and.right.righttriangle.left.righttriangle.right", "zoom-fit-width"},
    {"eye", "view-visible"},
    {"eye.slash", "view-hidden"},
    {"link", "edit-link"},
    {"ellipsis", "overflow-menu"},
    {"square", "draw-rectangle"},
    {"circle", "draw-circle"},
    {"circle.fill", "media-record"},
    {"display", "video-display"},
    {"rectangle.inset.filled", "games-config-background"},
    {"chart.bar.xaxis", "view-object-histogram-linear"},
    {"waveform.path", "labplot-xy-curve"},
    {"chevron.left", "arrow-left"},
    {"minus", "list-remove"},
    {"plus", "list-add"},
    {"line.3.horizontal.decrease.circle", "view-filter"},
    {"line.3.horizontal.decrease.circle.fill", "view-filter"},
    {"arrow.up.arrow.down", "view-sort"},
    {"folder.badge.plus", "folder-new"},
    {"photo", "image-x-generic"},
    {"play.fill", "media-playback-start"},
    // Quick motion tiles: the way the picture travels.
    {"arrow.right", "arrow-right"},
    {"arrow.left", "arrow-left"},
    {"arrow.up", "arrow-up"},
    {"arrow.down", "arrow-down"},
    {"arrow.up.left.and.arrow.down.right", "view-fullscreen"},
    {"arrow.down.right.and.arrow.up.left", "view-restore"},
    {"pause.fill", "media-playback-pause"},
    {"backward.frame.fill", "media-seek-backward"},
    {"forward.frame.fill", "media-seek-forward"},
    // The monitors' single-frame steps: one step, not a jump to an end.
    {"backward.frame", "go-previous"},
    {"forward.frame", "go-next"},
    {"backward.end.fill", "go-first"},
    {"stop.fill", "media-playback-stop"},
    {"forward.end.fill", "go-last"},
    {"plus.rectangle.on.rectangle", "kdenlive-add-clip"},
    {"eyedropper", "color-picker"},
    {"star", "rating-unrated"},
    {"star.fill", "rating"},
    {"star.slash", "edit-clear-all"},
    {"flag.fill", "flag"},
    {"minus.circle", "list-remove"},
    {"xmark.circle", "dialog-cancel"},
    {"ellipsis.circle", "overflow-menu"},
    {"photo.badge.exclamationmark", "image-missing"},
    {"lock", "lock"},
    {"lock.open", "unlock"},
    {"circle.dashed", "tool_elliptical_selection"},
    {"pentagon", "tool_polygon"},
    {"square.on.circle", "edit-clone"},
    {"sun.max", "high-brightness"},
    {"drop.halffull", "low-brightness"},
    {"drop.triangle", "distortionfx"},
    {"square.on.square", "edit-copy"},
    // The face panel: unlinked eye pairs (its portrait reset is "arrow.counterclockwise" above).
    {"link.badge.plus", "edit-clone-unlink"},
    // The mask panel's subtract menu and component rows.
    {"minus.square", "list-remove"},
    {"arrow.turn.down.right", "draw-arrow-forward"},
    // The volume automation panel.
    {"plus.diamond", "list-add"},
    // Scopes: counts of samples below 0 % and above 100 %.
    {"arrow.down.to.line", "go-bottom"},
    {"arrow.up.to.line", "go-top"},
    // The effect workspace: shots, the shot transport, the strip's selection mark and the
    // time range's playhead buttons.
    {"square.stack.3d.up", "dialog-layers"},
    {"scope", "crosshairs"},
    {"repeat", "media-playlist-repeat"},
    {"checkmark.circle.fill", "emblem-checked"},
    {"playhead", "go-jump"},
};

}  // namespace

// The span points at a constant array that lives as long as the program, so a caller may keep it.
// It lists symbols in the table's order, not sorted.
std::span<const SymbolIconName> symbolIconTable() { return kSymbols; }

// Walks the table from the start and compares whole names, case included: "eye.slash" gives
// "view-hidden" and is not caught by the entry for "eye". The returned view refers to a string
// literal and stays valid after the call.
std::optional<std::string_view> themeIconName(std::string_view symbol) {
    for (const SymbolIconName& entry : kSymbols)
        if (entry.symbol == symbol) return entry.themeIcon;
    // An unknown symbol is told apart from a known one here; symbolIcon turns it into a null icon.
    return std::nullopt;
}

// The result can be tested with isNull(), the way to notice a symbol that has no entry. The theme
// name is converted to a QString because fromTheme does not take a string_view.
QIcon symbolIcon(std::string_view symbol) {
    auto name = themeIconName(symbol);
    if (!name) return {};
    return QIcon::fromTheme(toQString(*name));
}

// Changes settings that QIcon holds for the whole process, so it affects icons taken from the
// theme anywhere in the program, not just those of the table.
void installSymbolIconTheme() {
    QStringList paths = QIcon::themeSearchPaths();
    // The paths Qt already had are kept behind the system's folder: a list of ":/icons" becomes
    // "/usr/share/icons", ":/icons". The test keeps a second call from adding the folder twice,
    // and a folder already listed keeps its place.
    if (!paths.contains(QStringLiteral("/usr/share/icons"))) paths.prepend(QStringLiteral("/usr/share/icons"));
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(QStringLiteral("breeze-dark"));
    // Asked when the dark theme does not have an icon.
    QIcon::setFallbackThemeName(QStringLiteral("breeze"));
}

}  // namespace kavri
