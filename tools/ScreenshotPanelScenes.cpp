#include <memory>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>

#include "ScreenshotScenes.hpp"
#include "Store/StudioStore.hpp"

namespace kavri::screenshots {

std::string writeGeneratedPhoto(const char* fileName, int width, int height, const std::function<void(QPainter&)>& paint) {
    const QString file =
        QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath(QString::fromUtf8(fileName));
    QImage photo(width, height, QImage::Format_RGB32);
    photo.fill(Qt::black);
    QPainter p(&photo);
    paint(p);
    p.end();
    photo.save(file, "JPG", 90);
    return file.toStdString();
}

void addCreativePanelScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    auto before = std::make_shared<CreativePanelLayout>();
    steps.push_back([&store, before] {
        *before = *store.creativePanelLayout;
        CreativePanelLayout layout = *store.creativePanelLayout;
        layout.panels[CreativePanelKind::adjustments].floatingFrame = CreativePanelFrame{980, 150, 400, 600};
        store.creativePanelLayout = layout;
        store.placeCreativePanel(CreativePanelKind::adjustments, TimelinePlacement::floating);
    });
    steps.push_back([] {});  // the window opens on the next turn of the main queue
    steps.push_back(shot("editor-floating-panel.png"));
    steps.push_back([&store, before] { store.creativePanelLayout = *before; });
    // Mid-drag of the adjustments panel's header: the docks' drop targets over the editor.
    steps.push_back([&store] { store.creativePanelDragging = CreativePanelKind::adjustments; });
    steps.push_back(shot("editor-panel-drop-targets.png"));
    steps.push_back([&store] { store.creativePanelDragging = std::nullopt; });
}

}  // namespace kavri::screenshots
