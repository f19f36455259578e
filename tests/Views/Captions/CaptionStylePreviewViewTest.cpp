/*
 * Hands styles to the caption preview through its constructor and show(), then reads back its
 * picture, message and render count. Results arrive through the main queue, so a test starts a
 * render, lets settle() pump the queue until a picture or a message is there, and then looks. Each
 * test declares its queue before the preview, so the preview is destroyed first.
 */
#include <gtest/gtest.h>

#include "Views/Captions/CaptionStylePreviewView.hpp"
#include "support/ScopedMainQueue.hpp"

namespace kavri::test {
namespace {

CaptionStyle styled(const std::string& text) {
    CaptionStyle s;
    s.text = Text(text);
    return s;
}

// Runs the main queue until the preview shows a picture or a message.
void settle(ScopedMainQueue& queue, const CaptionStylePreviewView& preview) {
    // A blank text leaves both the picture and the message empty, so it would give this loop
    // nothing to stop on; that case is checked right after show() instead.
    for (;;) {
        queue->runUntilIdle();
        if (!preview.image().isNull() || preview.failure()) return;
        ASSERT_TRUE(queue->waitForWork());
    }
}

TEST(CaptionStylePreview, DrawsTheStyleAtTheReducedCanvasSize) {
    ScopedMainQueue queue;
    CaptionStylePreviewView preview(styled("미리보기"), 1920, 1080, false);
    settle(queue, preview);
    // The longer side comes down to 640 and the other follows: 1920 / 3 = 640, 1080 / 3 = 360.
    EXPECT_EQ(preview.image().size(), QSize(640, 360));
    EXPECT_FALSE(preview.failure());
    EXPECT_EQ(preview.accessibleName(), QStringLiteral("텍스트 미리보기"));

    preview.show(styled("미리보기"), 1920, 1080, false);
    EXPECT_EQ(preview.renders(), 1) << "an equal style starts no render";
}

TEST(CaptionStylePreview, ShowsTheStylesMessageInPlaceOfThePicture) {
    ScopedMainQueue queue;
    CaptionStyle big = styled("큰 글씨");
    big.size = 500;
    CaptionStylePreviewView preview(big, 1920, 1080, false);
    settle(queue, preview);
    EXPECT_TRUE(preview.image().isNull());
    EXPECT_EQ(preview.failure(), kCaptionStyleMessage);

    preview.show(big, 1920, 1080, true);  // the text-layer limit is 720
    // settle() could return too early here, since the refused style's old message counts as a
    // result. This loop waits for that message to go.
    while (preview.failure()) {
        queue->runUntilIdle();
        if (preview.failure()) {
            ASSERT_TRUE(queue->waitForWork());
        }
    }
    EXPECT_FALSE(preview.failure()) << "fixing the style removes the message";
    EXPECT_FALSE(preview.image().isNull());

    preview.show(styled(" \n "), 1920, 1080, true);
    EXPECT_TRUE(preview.image().isNull()) << "a blank text shows the ground alone";
    EXPECT_FALSE(preview.failure());
}

TEST(CaptionStylePreview, DropsARenderThatANewerStyleOvertook) {
    ScopedMainQueue queue;
    CaptionStylePreviewView preview(styled("첫 모습"), 1920, 1080, false);
    CaptionStyle broken = styled("틀린 모습");
    broken.size = 500;
    // The queue does not run between these calls, so no earlier result is in when the newest style
    // arrives. renders() counts the dropped ones too, hence 3.
    preview.show(broken, 1920, 1080, false);
    preview.show(styled("마지막 모습"), 1080, 1920, false);
    settle(queue, preview);
    queue->runUntilIdle();
    EXPECT_FALSE(preview.failure()) << "the refused style's message never shows";
    EXPECT_EQ(preview.image().size(), QSize(360, 640)) << "the newest canvas";
    EXPECT_EQ(preview.renders(), 3);
}

// A caption low in a wide frame, in a view much wider than the frame's proportions: the text is
// drawn inside the frame, undistorted, and nothing lies beside it.
TEST(CaptionStylePreview, DrawsTheCanvasInItsOwnProportionsInsideTheView) {
    struct Case {
        const char* why;
        std::int64_t width, height;
        QRect frame;
    };
    // The view's height of 150 sets the scale: 150 * 1920 / 1080 = 266.7, so 267 wide, starting at
    // (540 - 267) / 2 = 136. Upright, 150 * 1080 / 1920 = 84.4 gives 84, starting at 228.
    const Case cases[] = {
        {"a 16:9 canvas in a wide view", 1920, 1080, QRect(136, 0, 267, 150)},
        {"an upright canvas", 1080, 1920, QRect(228, 0, 84, 150)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScopedMainQueue queue;
        CaptionStyle style = styled("아래쪽의 긴 자막 한 줄");
        style.background = true;
        CaptionStylePreviewView preview(style, c.width, c.height, false);
        preview.resize(540, 150);
        settle(queue, preview);
        ASSERT_FALSE(preview.failure()) << *preview.failure();
        EXPECT_EQ(preview.frameRect(), c.frame);

        QImage shown(preview.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, which the count below could take for text.
        shown.fill(Qt::transparent);
        preview.render(&shown);
        int inside = 0, outside = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QColor pixel = shown.pixelColor(x, y);
                const bool bright = pixel.alpha() > 0 && pixel.lightnessF() > 0.5;
                if (!bright) continue;
                (c.frame.contains(x, y) ? inside : outside) += 1;
            }
        EXPECT_GT(inside, 0) << "the caption is seen in the frame";
        EXPECT_EQ(outside, 0) << "and not stretched beyond it";
    }
}

}  // namespace
}  // namespace kavri::test
