/*
 * Generates a small photo shoot, opens the culling window from the media panel and captures it
 * unfiltered and then showing rejected photos. Each step searches the widgets again instead of
 * keeping a pointer, and does nothing if it finds no match. The media category has to be selected
 * first, because the panel is used only when it is visible.
 */
#include <QApplication>
#include <QLinearGradient>
#include <QPainter>

#include "Views/Media/MediaPanel.hpp"
#include "Views/Photo/PhotoCullingView.hpp"
#include "ScreenshotScenes.hpp"
#include "Store/StudioStore.hpp"
#include "Workspace/EditorNavigationCategory.hpp"

namespace {

using namespace kavri;

// Six generated photos of a shoot, some already rated and flagged.
StudioProject cullingProject() {
    StudioProject p;
    p.name = "제주 촬영 셀렉";
    p.workspace = Workspace::image;
    const QColor skies[] = {QColor(90, 140, 210), QColor(230, 150, 90), QColor(60, 90, 150),
                            QColor(200, 110, 140), QColor(120, 180, 170), QColor(240, 200, 120)};
    // Names run from JEJU_1041.jpg to JEJU_1046.jpg. From one photo to the next the hill moves 90
    // pixels right (centre 200 to 650) and the sun 60 pixels left (700 to 400), so the thumbnails
    // differ in more than colour.
    for (int i = 0; i < 6; ++i) {
        const std::string name = "JEJU_" + std::to_string(1041 + i) + ".jpg";
        const QColor sky = skies[i];
        MediaAsset photo;
        photo.kind = MediaKind::image;
        photo.name = Text(name);
        photo.path = screenshots::writeGeneratedPhoto(name.c_str(), 900, 600, [sky, i](QPainter& painter) {
            QLinearGradient air(0, 0, 0, 600);
            air.setColorAt(0, sky.lighter(130));
            air.setColorAt(1, sky.darker(160));
            painter.fillRect(0, 0, 900, 600, air);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(QColor(40, 60, 50));
            painter.setPen(Qt::NoPen);
            // The centre lies below the 600-pixel frame, so only the top of the ellipse shows,
            // rising to y = 420.
            painter.drawEllipse(QPointF(200 + 90 * i, 620), 420, 200);
            painter.setBrush(QColor(255, 240, 200, 220));
            painter.drawEllipse(QPointF(700 - 60 * i, 140), 46, 46);
        });
        photo.width = 900;
        photo.height = 600;
        p.assets.push_back(photo);
    }
    // The last three photos keep their default metadata. Only the second, JEJU_1042.jpg, is
    // flagged as rejected, and the later filter scene depends on it.
    p.assets.mutableAt(0).culling = PhotoCullingMetadata{4, PhotoCullingFlag::pick};
    p.assets.mutableAt(1).culling = PhotoCullingMetadata{2, PhotoCullingFlag::reject};
    p.assets.mutableAt(2).culling = PhotoCullingMetadata{5, PhotoCullingFlag::pick};
    p.modified = Date::now();
    return p;
}

}  // namespace

namespace kavri::screenshots {

void addCullingScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    steps.push_back([&store] {
        store.switchWorkspace(Workspace::image);
        store.showingHome = false;
        store.project = cullingProject();
        // The project is replaced directly, so the selection is reconciled with it before an asset
        // is selected.
        store.reconcileSelection();
        store.selectedAsset = store.project->assets[2].id;
        store.selectNavigationCategory(EditorNavigationCategory::media);
        store.error = std::nullopt;
    });
    // Opens culling from the first visible media panel and returns at once, so that a second panel
    // can't open it again.
    steps.push_back([] {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QWidget* child : top->findChildren<QWidget*>())
                if (auto* panel = dynamic_cast<MediaPanel*>(child); panel && panel->isVisible()) {
                    panel->openPhotoCulling();
                    return;
                }
    });
    for (int wait = 0; wait < 3; ++wait) steps.push_back([] {});  // the thumbnails arrive
    steps.push_back(shot("photo-culling.png"));
    // The culling view is looked for among the top-level widgets only, as it is a window of its
    // own.
    steps.push_back([] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* culling = dynamic_cast<PhotoCullingView*>(top)) culling->setFilter(PhotoCullingFilter::rejected);
    });
    steps.push_back([] {});
    steps.push_back(shot("photo-culling-rejected.png"));
    steps.push_back([] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* culling = dynamic_cast<PhotoCullingView*>(top)) culling->close();
    });
}

}  // namespace kavri::screenshots
