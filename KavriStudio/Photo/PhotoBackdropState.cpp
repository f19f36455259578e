/*
 * Keeps the backdrop settings saved and produces the blurred board behind the photo. A request
 * passes through a debounce timer, then a render on the serial queue, and its completion publishes
 * the picture and the average colour. Each request or reset raises the generation, and a
 * completion compares the number it captured with the current one, so a late result cannot replace
 * newer state. Changing the context also clears the published board before the new one is ready.
 */
#include "Photo/PhotoBackdropState.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/Foundation/AffineTransform.hpp"
#include "Platform/Imaging/BlurFilters.hpp"
#include "Platform/Imaging/ImageContext.hpp"

namespace kavri {

PhotoBackdropState::PhotoBackdropState(UserDefaults& preferences) : preferences_(preferences) {
    settings.setQuietly(loadSettings(preferences_));
    // Attached after the stored settings are in place, so it handles later assignments. It
    // captures this, which the deleted copy operations keep tied to one object.
    settings.setObserver([this](const PhotoBackdropSettings& old) { settingsChanged(old); });
}

void PhotoBackdropState::settingsChanged(const PhotoBackdropSettings& old) {
    if (!settings->isValid()) {
        // The loaded settings are valid, so the value before a rejected one is valid too, and the
        // nested call ends by saving instead of swapping back again.
        settings = old;  // saved again by this same observer
        return;
    }
    preferences_.set(PhotoBackdropSettings::kDefaultsKey, *settings);
}

PanelRGB PhotoBackdropState::backdropColor() const {
    if (settings->mode == PhotoBackdropMode::color) return {settings->red, settings->green, settings->blue};
    return {kGrey, kGrey, kGrey};
}

void PhotoBackdropState::cancelPending() {
    waiting_.reset();  // destroying the timer and the task cancels them
    render_.reset();
}

void PhotoBackdropState::resetBoard(const std::optional<Uuid>& contextID) {
    ++generation_;
    cancelPending();
    // The same context keeps its board on show; only its outstanding request is dropped.
    if (contextID == contextID_) return;
    contextID_ = contextID;
    boardImage = nullptr;
    boardRGB = std::vector<double>{0.5, 0.5, 0.5};
}

void PhotoBackdropState::scheduleBoard(std::shared_ptr<const imaging::Bitmap> picture, const std::optional<Uuid>& contextID) {
    schedule(
        [picture = std::move(picture)]() -> std::optional<Board> {
            if (!picture || picture->width <= 0 || picture->height <= 0) return std::nullopt;
            return renderBoard(imaging::ImageContext().image(*picture));
        },
        contextID);
}

void PhotoBackdropState::schedule(BoardRender render, const std::optional<Uuid>& contextID) {
    if (contextID != contextID_) resetBoard(contextID);
    // Taken after the possible reset, which raises the number as well: from 4, a new context
    // captures 6 and the same context 5. Only equality matters later.
    const int generation = ++generation_;
    cancelPending();
    waiting_ = dispatch::MainQueue::shared()->startTimer(kBoardDelay, [this, render = std::move(render), contextID, generation] {
        waiting_.reset();
        // The mode is read when the timer fires, so leaving board mode during the delay drops the
        // request.
        if (settings->mode != PhotoBackdropMode::board) return;
        startRender(render, contextID, generation);
    });
}

void PhotoBackdropState::startRender(BoardRender render, const std::optional<Uuid>& contextID, int generation) {
    render_ = dispatch::Task<std::optional<Board>>::run(
        queue_, [render = std::move(render)](const dispatch::CancellationToken&) { return render(); },
        [this, contextID, generation](dispatch::Outcome<std::optional<Board>> outcome) {
            render_.reset();
            if (!outcome.hasValue() || generation != generation_ || contextID != contextID_) return;
            const std::optional<Board>& board = outcome.value();
            // A picture that could not be rendered leaves the published board as it was.
            if (!board) return;
            boardImage = board->picture;
            boardRGB = board->rgb;
        });
}

std::optional<PhotoBackdropState::Board> PhotoBackdropState::renderBoard(const imaging::Image& image) {
    const imaging::Rect r = image.extent();
    if (r.isInfinite() || r.isEmpty() || !std::isfinite(r.width) || !std::isfinite(r.height)) return std::nullopt;
    const imaging::ImageContext context;
    // A 6000 × 4000 photo gets 192 / 6000 = 0.032 and becomes 192 × 128; a 100 × 50 one stays at
    // 1.
    const double scale = std::min(kBoardSide / std::max(r.width, r.height), 1.0);
    // Moving the corner to 0, 0 before scaling lines the picture up with the extent below, which
    // starts there.
    const imaging::Image small =
        image.transformed(AffineTransform::translation(-r.x, -r.y).then(AffineTransform::scale(scale, scale)));
    // At least one pixel per side: 6000 × 10 scales to a height of 0.32, which would round to 0.
    const imaging::Rect extent{0, 0, double(std::max(std::lround(r.width * scale), 1L)),
                               double(std::max(std::lround(r.height * scale), 1L))};
    // Without the repeated edges the blur would mix the empty surroundings into the border. The
    // crop then brings the picture back to a finite size.
    const imaging::Image blurred = imaging::gaussianBlur(small.clampedToExtent(), kBoardBlurRadius).cropped(extent);
    auto picture = std::make_shared<imaging::Bitmap>(
        context.render(blurred, extent, imaging::PixelFormat::rgba8, imaging::ColorSpace::sRGB));
    if (picture->width <= 0 || picture->height <= 0) return std::nullopt;

    // The average is taken of the small photo in linear light, then encoded as one sRGB pixel.
    const imaging::Bitmap linear = context.render(small, extent, imaging::PixelFormat::rgbaFloat,
                                                  context.workingColorSpace(), true);
    std::vector<float> values(linear.data.size() / sizeof(float));
    std::memcpy(values.data(), linear.data.data(), values.size() * sizeof(float));
    double sum[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i + 3 < values.size(); i += 4)
        for (int c = 0; c < 4; ++c) sum[c] += values[i + std::size_t(c)];
    // At least 1, so an empty render does not divide by zero.
    const double count = std::max<double>(double(values.size() / 4), 1);
    imaging::WorkingPixels average(imaging::PixelRect{0, 0, 1, 1});
    average.pixels[0] = {float(sum[0] / count), float(sum[1] / count), float(sum[2] / count), float(sum[3] / count)};
    // This render does the sRGB encoding: half black and half white average to linear 0.5, which
    // encodes to about 0.735.
    const imaging::Bitmap pixel = context.render(imaging::Image::fromPixels(std::move(average)), {0, 0, 1, 1},
                                                 imaging::PixelFormat::rgba8, imaging::ColorSpace::sRGB);
    if (pixel.data.size() < 3) return std::nullopt;
    return Board{std::move(picture), {pixel.data[0] / 255.0, pixel.data[1] / 255.0, pixel.data[2] / 255.0}};
}

}  // namespace kavri
