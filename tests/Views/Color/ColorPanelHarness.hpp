#pragma once

// The inspector's store harness with one photo layer selected in the image workspace, and helpers
// to find and drive the colour controls.

#include <QApplication>
#include <QMouseEvent>

#include "Views/Color/AdvancedColorPanel.hpp"
#include "Views/Color/ColorWheelEditor.hpp"
#include "Views/Color/ToneCurveEditor.hpp"
#include "Views/Inspector/InspectorHarness.hpp"

namespace kavri::test {

struct ColorHarness : PanelHarness {
    StudioProject project = photoProject(Workspace::image);

    // Shows `make` over the store with the first photo layer selected.
    void show(const std::function<QWidget*(std::shared_ptr<StudioStore>)>& make, int width = 330) {
        // The panel's binding belongs to the selection it is made for.
        store->project = project;
        store->selectedLayer = project.layers[0].id;
        open(project, "색상", make);
        panel->resize(width, 1400);
        QApplication::processEvents();
    }
    AdvancedColorSettings settings() const {
        return store->project->layers[0].adjustments.advancedColor.value_or(AdvancedColorSettings::defaultSettings());
    }
    void setSettings(const AdvancedColorSettings& s) {
        StudioProject p = *store->project;
        p.layers.mutableAt(0).adjustments.advancedColor = s;
        store->project = p;
        QApplication::processEvents();
    }
};

// The panel of the inspector's colour page for the global target.
inline std::function<QWidget*(std::shared_ptr<StudioStore>)> colorPanel(bool prioritizesGrading,
                                                                        std::optional<AdvancedColorSection> only) {
    return [=](std::shared_ptr<StudioStore> store) -> QWidget* {
        auto binding = store->advancedColorBinding(ColorAdjustmentTarget::global());
        return new AdvancedColorPanel(store, binding, ColorAdjustmentTarget::global(), prioritizesGrading, only);
    };
}

inline void mouse(QWidget* w, QEvent::Type type, QPointF at) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

}  // namespace kavri::test
