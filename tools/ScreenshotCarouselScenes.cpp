/*
 * Builds a two-page carousel project with a generated photo, opens it in an editor window of its
 * own and captures each page. The steps share the editor pointer: the first creates the window,
 * the middle ones use it and the last destroys it, so they must run in the order they were added.
 */
#include <QApplication>

#include <memory>

#include "Views/Carousel/CarouselEditorView.hpp"
#include "Views/Carousel/CarouselInspectorPanel.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "ScreenshotScenes.hpp"
#include "Store/StudioStore.hpp"

namespace kavri::screenshots {
namespace {

// Null except between the first and last carousel steps. The step that selects a page uses it
// without a check.
CarouselEditorView* editor = nullptr;

// A warm gradient photo written to the temporary folder, as a card's photo.
MediaAsset samplePhoto() {
    const std::string path = "/tmp/kavri-screenshots-carousel-photo.png";
    imaging::Bitmap b;
    b.width = 320;
    b.height = 240;
    // Fills the rows from the top, four bytes to a pixel. Red runs from 180 to 239 across, green
    // from 90 to 169 down and blue from 60 to 99 along the diagonal, so no value overflows a byte.
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            b.data.push_back(std::uint8_t(180 + x * 60 / b.width));
            b.data.push_back(std::uint8_t(90 + y * 80 / b.height));
            b.data.push_back(std::uint8_t(60 + (x + y) * 40 / (b.width + b.height)));
            b.data.push_back(255);
        }
    const imaging::ImageContext context;
    imaging::writeImage(context.image(b), context, path, imaging::ImageWriteOptions{});
    MediaAsset photo;
    photo.name = "단풍길.png";
    photo.path = path;
    photo.kind = MediaKind::image;
    photo.width = b.width;
    photo.height = b.height;
    return photo;
}

// A two-card carousel: a glass cover over the photo, then three steps.
StudioProject carouselProject() {
    StudioProject p;
    p.name = "가을 여행 카드뉴스";
    p.workspace = Workspace::image;
    const MediaAsset photo = samplePhoto();
    p.assets = {photo};
    CarouselDocument d;
    // Relies on a default CarouselDocument already having its first page; only the second one is
    // pushed.
    d.pages[0].title = Text("가을 여행, 이렇게 준비하세요");
    d.pages[0].body = Text("단풍 절정 시기와 붐비지 않는 길을 한눈에 정리했습니다.");
    d.pages[0].photoAssetIDs = {photo.id};
    d.pages[0].accentHex = Text("#C8643C");
    CarouselPage steps;
    steps.templateKind = CarouselTemplate::steps;
    steps.title = Text("떠나기 전 세 가지");
    steps.steps = {Text("날씨와 단풍 지도를 확인합니다"), Text("이른 아침 출발로 정체를 피합니다"),
                   Text("따뜻한 겉옷과 보조 배터리를 챙깁니다")};
    d.pages.push_back(steps);
    p.carousel = d;
    return p;
}

}  // namespace

void addCarouselScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    steps.push_back([&store] {
        store.project = carouselProject();
        store.showingHome = false;
        // The window has no parent, so the last step has to delete it. The shared pointer's empty
        // deleter leaves the store with its owner.
        editor = new CarouselEditorView(std::shared_ptr<StudioStore>(&store, [](StudioStore*) {}));
        editor->setWindowModality(Qt::NonModal);
        editor->move(0, 0);
        editor->resize(1100, 750);
        editor->show();
    });
    // The preview renders after its pause; the next steps give it time.
    steps.push_back([] {});
    steps.push_back([] {});
    steps.push_back(shot("carousel-editor.png"));
    // The page id is read when the step runs, because the carousel is in the store only after the
    // first step.
    steps.push_back([&store] { editor->selectPage(store.project->carousel->pages[1].id); });
    steps.push_back([] {});
    steps.push_back([] {});
    steps.push_back(shot("carousel-editor-steps.png"));
    steps.push_back([] {
        editor->close();
        delete editor;
        editor = nullptr;
    });
}

}  // namespace kavri::screenshots
