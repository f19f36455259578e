// The module manager sheet with one installed module, for review.

#include <QDir>

#include <fstream>

#include "../tests/Modules/ModuleFixtures.hpp"
#include "Modules/ResourceModuleManager.hpp"
#include "ScreenshotScenes.hpp"
#include "Store/StudioStore.hpp"

namespace kavri::screenshots {

// Queues the steps for one picture; the module is built and installed when the first step runs,
// not here.
void addModuleScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    steps.push_back([&store] {
        store.switchWorkspace(Workspace::image);
        if (!store.project->layers.empty()) store.selectedLayer = store.project->layers[0].id;
        // The manifest and the archive are both made from this one list, so their paths and kinds
        // agree. A file added here reaches both.
        const std::vector<test::ModuleFile> files = {
            {"resources/warm.json", test::colorPresetJson(0.3), ResourceModuleKind::colorPreset, "따뜻한 오후"},
            {"resources/film.cube", test::identityCube(), ResourceModuleKind::lut, "필름 룩 LUT"},
            {"resources/room.json", test::audioPresetJson(), ResourceModuleKind::audioPreset, "작은 방 잔향"},
            {"resources/paper.png", test::greyPng(64, 48), ResourceModuleKind::image, "종이 질감"}};
        ResourceModuleManifest manifest =
            test::manifestFor("kavri.looks", "1.2.0", files, {Workspace::video, Workspace::image, Workspace::raw});
        manifest.name = "KAVRI 기본 룩";
        const std::string archive = QDir::home().filePath(QStringLiteral("looks.kavrimodule")).toStdString();
        {
            // The block ends the stream's life, which flushes and closes the archive before the
            // installer opens it.
            std::ofstream out(archive, std::ios::binary);
            out << test::moduleArchive(test::manifestText(manifest), files);
        }
        ResourceModuleManager& manager = ResourceModuleManager::shared();
        // The install comes before refreshModules(), so that the list read again includes the new
        // module. The status is set after both, so that neither can replace it, and the sheet
        // opens last with everything in place.
        ResourceModuleInstaller::shared().install(archive, false, {}, nullptr);
        manager.refreshModules();
        manager.status = manifest.name + " 설치됨";
        store.showingModuleManager = true;
    });
    steps.push_back(shot("module-manager.png"));
    steps.push_back([&store] { store.showingModuleManager = false; });
}

}  // namespace kavri::screenshots
