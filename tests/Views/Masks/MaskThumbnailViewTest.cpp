#include <gtest/gtest.h>

#include <QApplication>

#include "ImageEngine/MaskThumbnailRenderer.hpp"
#include "Views/Masks/MaskThumbnailView.hpp"
#include "support/ScopedMainQueue.hpp"

namespace kavri::test {
namespace {

LayerMask radialAt(double x) {
    MaskComponent c;
    c.tool = MaskTool::radial;
    c.points = {{x, 0.5}, {x + 0.2, 0.7}};
    c.hardness = 1;
    LayerMask m;
    m.components = {c};
    return m;
}

struct ThumbnailHarness {
    ScopedMainQueue queue;
    MaskThumbnailRenderer renderer;
    std::unique_ptr<MaskThumbnail> view;
    ThumbnailHarness() {
        view = std::make_unique<MaskThumbnail>(radialAt(0.1), 1.0, std::nullopt, nullptr, &renderer);
        view->resize(64, 64);
        view->show();
    }
    // Lets the pause pass and the renderer's answer arrive.
    void finishRender() {
        queue->advance(MaskThumbnail::kDebounceSeconds);
        queue->runUntilIdle();
        while (view->isRenderScheduled()) {
            ASSERT_TRUE(queue->waitForWork()) << "the renderer never answered";
            queue->runUntilIdle();
        }
    }
};

TEST(MaskThumbnailView, ABurstOfChangesRendersOnceForTheLastStateAndOnlyGeometryCounts) {
    ThumbnailHarness h;
    EXPECT_TRUE(h.view->image().isNull()) << "black until the first picture arrives";
    for (double x : {0.15, 0.2, 0.25, 0.3, 0.35}) h.view->setInputs(radialAt(x), 1.0, std::nullopt);
    h.queue->advance(MaskThumbnail::kDebounceSeconds / 2);
    h.queue->runUntilIdle();
    EXPECT_TRUE(h.view->image().isNull()) << "still waiting out the pause";
    h.finishRender();
    ASSERT_FALSE(h.view->image().isNull());
    // The picture shown is the last state's: asking for it again is a cache hit.
    const LayerMask last = radialAt(0.35);
    EXPECT_TRUE(h.renderer.thumbnail(last, MaskThumbnailGeometry(last), std::nullopt, 1.0));
    EXPECT_EQ(h.renderer.thumbnailHits(), 1);

    // Renaming or adjusting the mask asks for nothing.
    LayerMask renamed = last;
    renamed.name = Text("하늘");
    renamed.adjustments.exposure = 1;
    h.view->setInputs(renamed, 1.0, std::nullopt);
    EXPECT_FALSE(h.view->isRenderScheduled());

    // Hidden before the pause ends: the request is dropped and the picture stays.
    const QImage shown = h.view->image();
    h.view->setInputs(radialAt(0.6), 1.0, std::nullopt);
    EXPECT_TRUE(h.view->isRenderScheduled());
    h.view->hide();
    EXPECT_FALSE(h.view->isRenderScheduled());
    h.queue->advance(1);
    h.queue->runUntilIdle();
    EXPECT_EQ(h.view->image(), shown);
}

}  // namespace
}  // namespace kavri::test
