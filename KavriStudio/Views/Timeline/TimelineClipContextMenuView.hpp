#pragma once

#include <QIcon>

#include <functional>
#include <memory>

#include "Model/TimelineClipLabel.hpp"
#include "Platform/Foundation/Uuid.hpp"

class QMenu;

namespace kavri {

class StudioStore;
class TimelineClipClipboard;
struct TimelineClip;

// The menu of a clip box's secondary click: the clip's own commands, filled into a menu each
// time it opens. The items act on the clip's identifier; the operations look the clip up again,
// so a clip that went away meanwhile makes them do nothing. Every item is disabled while the
// store is busy.
class TimelineClipContextMenu {
public:
    // `editSpeed` selects the clip and opens its speed and duration sheet.
    static void fill(QMenu& menu, const std::shared_ptr<StudioStore>& store, const TimelineClip& clip,
                     std::function<void()> editSpeed);
};

// "속성 복사" and the "속성 붙여넣기" submenu for one clip, as the clip menus place them.
void addClipAttributesItems(QMenu& menu, const std::shared_ptr<StudioStore>& store, const Uuid& clipID,
                            TimelineClipClipboard& clipboard);

// A menu title with its key glyphs in the platform's key text ("연결 · ⌘L" reads "연결 · Ctrl+L").
QString withNativeKeyText(const std::string& title);

// A label's mark in a menu: the filled circle in the label's colour, with a check when chosen.
QIcon clipLabelMarkIcon(const TimelineClipLabelColor& colour, bool chosen);

}  // namespace kavri
