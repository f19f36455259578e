#pragma once

#include <QString>

#include <memory>
#include <string>

#include "Model/StudioProject.hpp"
#include "Workspace/CreativePanelLayout.hpp"

class QMenu;

namespace kavri {

class StudioStore;

// The editor window's "보기" and "제작 도구" menus. Both are filled afresh from the store each time
// they open, so titles, toggles and entries follow the workspace, selection and colour settings.
struct StudioMenus {
    static constexpr const char* kAudioMeterKey = "timeline.audio-meter.v1";

    // The project's colour signal as the view menu names it.
    static QString colorSignalTitle(const StudioProject& project);
    static QString creativePanelTitle(CreativePanelKind kind);
    static bool audioMeterVisible(const StudioStore& store);

    static void fillViewMenu(QMenu& menu, StudioStore& store);
    static void fillProductionMenu(QMenu& menu, StudioStore& store);
};

}  // namespace kavri
