/*
 * Drives PhotoBackdropState through its settings, its derived colours and its blurred photo board.
 * Settings are assigned like a plain value, and the state validates and stores them before the
 * assignment returns. Boards take a longer path: a request waits out a delay on the main queue, a
 * render follows, and its result returns as work on that queue. The board tests therefore move a
 * scoped queue by hand, advancing its time first and then waiting for and running the returned
 * work.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <limits>

#include "CountingUserDefaults.hpp"
#include "Photo/PhotoBackdropState.hpp"
#include "support/ScopedMainQueue.hpp"

namespace kavri::test {
namespace {

// A constant image has no edges, so the crop supplies the finite size that renderBoard needs.
imaging::Image solid(double width, double height, imaging::Color colour) {
    return imaging::Image::constant(colour).cropped({0, 0, width, height});
}

// A rendered 8-bit sRGB picture of one colour, as the canvas hands it over.
std::shared_ptr<const imaging::Bitmap> solidPicture(int width, int height, std::array<std::uint8_t, 3> rgb) {
    auto picture = std::make_shared<imaging::Bitmap>();
    picture->width = width;
    picture->height = height;
    picture->data.resize(picture->bytesPerRow() * std::size_t(height));
    for (std::size_t i = 0; i < picture->data.size(); i += 4) {
        picture->data[i] = rgb[0];
        picture->data[i + 1] = rgb[1];
        picture->data[i + 2] = rgb[2];
        picture->data[i + 3] = 255;
    }
    return picture;
}

void expectRGB(const PanelRGB& actual, const PanelRGB& expected) {
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-12) << "channel " << i;
}

TEST(PhotoBackdropState, SavesEveryValidChangeAndUndoesAnInvalidOne) {
    CountingUserDefaults defaults;
    PhotoBackdropState state(defaults);
    EXPECT_EQ(*state.settings, PhotoBackdropSettings{}) << "nothing stored: the defaults";
    EXPECT_EQ(defaults.writes, 0);

    PhotoBackdropSettings chosen = *state.settings;
    chosen.mode = PhotoBackdropMode::color;
    chosen.red = 0.9;
    state.settings = chosen;
    EXPECT_EQ(defaults.get<PhotoBackdropSettings>(PhotoBackdropSettings::kDefaultsKey), chosen);

    // Both sides of the 0 to 1 range are tried, and NaN separately because it compares false with
    // either bound and would slip through a plain value < 0 || value > 1 check.
    for (double wrong : {1.2, -0.1, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(wrong);
        PhotoBackdropSettings invalid = chosen;
        invalid.blue = wrong;
        state.settings = invalid;
        EXPECT_EQ(*state.settings, chosen) << "the change is undone";
        EXPECT_EQ(defaults.get<PhotoBackdropSettings>(PhotoBackdropSettings::kDefaultsKey), chosen);
    }
    PhotoBackdropState next(defaults);
    EXPECT_EQ(*next.settings, chosen) << "the next window loads the last change";
}

TEST(PhotoBackdropState, DerivesTheBackdropAndPanelColoursFromTheMode) {
    MemoryUserDefaults defaults;
    PhotoBackdropState state(defaults);
    const double g = PhotoBackdropState::kGrey;
    EXPECT_NEAR(g, 1.055 * std::pow(0.18, 1 / 2.4) - 0.055, 1e-15);
    struct Case {
        PhotoBackdropMode mode;
        double red, green, blue;
        bool harmonize;
        PanelRGB backdrop, panel;
    };
    // The matched panels fit 0.115 plus 0.075 times a channel's distance from the average of the
    // three, capped at 0.145. For 0.2, 0.4, 0.6 the average is 0.4, giving 0.1, 0.115 and 0.13.
    // Pure red averages 1/3: its zero channels give 0.115 - 0.025 = 0.09, while red would reach
    // 0.165 and stops at 0.145. Without matching the panel stays at 0.105.
    for (const Case& c : {Case{PhotoBackdropMode::gray, 0.2, 0.2, 0.2, true, {g, g, g}, {0.115, 0.115, 0.115}},
                          Case{PhotoBackdropMode::board, 0.2, 0.2, 0.2, true, {g, g, g}, {0.115, 0.115, 0.115}},
                          Case{PhotoBackdropMode::color, 0.2, 0.4, 0.6, true, {0.2, 0.4, 0.6}, {0.1, 0.115, 0.13}},
                          Case{PhotoBackdropMode::color, 1, 0, 0, true, {1, 0, 0}, {0.145, 0.09, 0.09}},
                          Case{PhotoBackdropMode::color, 1, 0, 0, false, {1, 0, 0}, {0.105, 0.105, 0.105}},
                          Case{PhotoBackdropMode::board, 1, 0, 0, false, {g, g, g}, {0.105, 0.105, 0.105}}}) {
        SCOPED_TRACE(std::string(toString(c.mode)) + (c.harmonize ? " matched" : " standard"));
        state.settings = PhotoBackdropSettings{c.mode, c.red, c.green, c.blue, c.harmonize};
        expectRGB(state.backdropColor(), c.backdrop);
        expectRGB(state.panelColor(), c.panel);
    }
}

TEST(PhotoBackdropState, TheBoardIsTheSmallBlurredPhotoWithItsAverageColour) {
    struct Case {
        double width, height;
        int boardWidth, boardHeight;
    };
    // The long edge is brought down to 192 and the other side follows: 4000 × 192 / 6000 = 128. A
    // photo already smaller keeps its size.
    for (const Case& c : {Case{6000, 4000, 192, 128}, Case{100, 80, 100, 80}, Case{4000, 6000, 128, 192}}) {
        SCOPED_TRACE(std::to_string(c.width) + " × " + std::to_string(c.height));
        // Linear 0.18 grey: #767676 in sRGB.
        auto board = PhotoBackdropState::renderBoard(solid(c.width, c.height, {0.18f, 0.18f, 0.18f, 1}));
        ASSERT_TRUE(board.has_value());
        EXPECT_EQ(board->picture->width, c.boardWidth);
        EXPECT_EQ(board->picture->height, c.boardHeight);
        // The average is taken from the rounded 8-bit pixels: linear 0.18 encodes to about 0.4614,
        // which is stored as 118, so 118 / 255 or about 0.4627 is expected.
        for (double channel : board->rgb) EXPECT_DOUBLE_EQ(channel, 0x76 / 255.0);
        EXPECT_EQ(board->picture->data[0], 0x76) << "edges repeat outward: the blur keeps a flat photo flat";
    }
    EXPECT_FALSE(PhotoBackdropState::renderBoard(imaging::Image::empty()).has_value());
    EXPECT_FALSE(PhotoBackdropState::renderBoard(imaging::Image::constant({1, 1, 1, 1})).has_value());
}

// Members are built in this order and destroyed in reverse, so the queue and the defaults outlive
// the state that uses them.
struct BoardFixture {
    ScopedMainQueue queue;
    MemoryUserDefaults defaults;
    PhotoBackdropState state{defaults};
    Uuid first = Uuid::random(), second = Uuid::random();
    const std::shared_ptr<const imaging::Bitmap> red = solidPicture(40, 30, {255, 0, 0});
    const std::shared_ptr<const imaging::Bitmap> blue = solidPicture(40, 30, {0, 0, 255});
    BoardFixture() {
        PhotoBackdropSettings s;
        s.mode = PhotoBackdropMode::board;
        state.settings = s;
    }
    // Lets the debounce pass and the render come back.
    void finishRender() {
        queue->advance(PhotoBackdropState::kBoardDelay);
        // A request dropped at the end of its delay starts no render, and waiting for its work
        // would then be waiting for nothing.
        if (state.isBoardPending()) {
            ASSERT_TRUE(queue->waitForWork());
            queue->runUntilIdle();
        }
    }
};

TEST(PhotoBackdropState, BoardRequestsAreDebouncedAndOnlyTheLatestIsShown) {
    BoardFixture f;
    f.state.scheduleBoard(f.red, f.first);
    f.queue->advance(0.1);
    f.state.scheduleBoard(f.blue, f.first);
    f.queue->advance(0.2);  // past the first request's delay, not the second's
    EXPECT_EQ(*f.state.boardImage, nullptr);
    f.finishRender();
    ASSERT_NE(*f.state.boardImage, nullptr);
    EXPECT_EQ(*f.state.boardRGB, (std::vector<double>{0, 0, 1}));

    // The same context keeps its board until the new one arrives; another clears it at once.
    f.state.scheduleBoard(f.red, f.first);
    EXPECT_NE(*f.state.boardImage, nullptr);
    f.state.scheduleBoard(f.red, f.second);
    EXPECT_EQ(*f.state.boardImage, nullptr);
    // Clearing also puts the colour back to mid grey, so no colour of the old context is left
    // while the new board renders.
    EXPECT_EQ(*f.state.boardRGB, (std::vector<double>{0.5, 0.5, 0.5}));
    f.finishRender();
    EXPECT_EQ(*f.state.boardRGB, (std::vector<double>{1, 0, 0}));
    EXPECT_EQ(f.state.contextID(), std::optional<Uuid>(f.second));
}

TEST(PhotoBackdropState, ABoardNoLongerWantedIsNeitherRenderedNorShown) {
    {
        SCOPED_TRACE("the mode changed during the delay");
        BoardFixture f;
        f.state.scheduleBoard(f.red, f.first);
        PhotoBackdropSettings s = *f.state.settings;
        s.mode = PhotoBackdropMode::gray;
        f.state.settings = s;
        // The mode is looked at again when the delay ends, not only when the request is made.
        f.queue->advance(PhotoBackdropState::kBoardDelay);
        EXPECT_FALSE(f.state.isBoardPending()) << "the request ends without rendering";
        EXPECT_EQ(*f.state.boardImage, nullptr);
    }
    {
        SCOPED_TRACE("a reset while the render runs");
        BoardFixture f;
        f.state.scheduleBoard(f.red, f.first);
        f.queue->advance(PhotoBackdropState::kBoardDelay);
        const int generation = f.state.generation();
        f.state.resetBoard(f.first);
        EXPECT_GT(f.state.generation(), generation);
        // The render has to finish before the checks below; otherwise the image would be null
        // merely because nothing had arrived yet.
        ASSERT_TRUE(f.queue->waitForWork()) << "the stale render still hands its end back";
        f.queue->runUntilIdle();
        EXPECT_EQ(*f.state.boardImage, nullptr);
        EXPECT_EQ(f.state.contextID(), std::optional<Uuid>(f.first));
    }
}

}  // namespace
}  // namespace kavri::test
