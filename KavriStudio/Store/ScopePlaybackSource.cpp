/*
 * Polls a player and turns each newly presented buffer into a picture in linear working-space
 * light. The source holds the player adapter weakly, and the adapter holds the AV player weakly,
 * so neither keeps playback alive. Between polls the source remembers the followed item and the
 * last buffer: a changed item clears both, and an unchanged buffer is not delivered twice. The
 * conversion only sets up tables and a kernel; decoding the pixels is left to rendering.
 */
#include "Store/ScopePlaybackSource.hpp"

#include <array>
#include <cmath>

#include "Platform/AV/Player.hpp"
#include "Platform/Foundation/HalfFloat.hpp"
#include "Platform/Imaging/ColorSpace.hpp"
#include "VideoEngine/VideoColorSignal.hpp"

namespace kavri {

namespace {

// Each call locks the player anew. Once the player is gone the answers are a null item, not ready,
// rate 0, a NaN time and no frame, and poll stops on the null item.
class AVScopeFramePlayer final : public ScopeFramePlayer {
public:
    explicit AVScopeFramePlayer(const std::shared_ptr<av::Player>& player) : player_(player) {}

    std::shared_ptr<const void> currentItem() const override {
        const auto player = player_.lock();
        return player ? std::shared_ptr<const void>(player->currentItem()) : nullptr;
    }
    bool isReadyToPlay() const override {
        const auto player = player_.lock();
        const auto item = player ? player->currentItem() : nullptr;
        return item && item->status() == av::PlayerItemStatus::readyToPlay;
    }
    double rate() const override {
        const auto player = player_.lock();
        return player ? player->rate() : 0;
    }
    double currentTime() const override {
        const auto player = player_.lock();
        return player ? player->currentTime().seconds() : NAN;
    }
    void seekExactly(double seconds) override {
        if (const auto player = player_.lock()) {
            // A timescale of a billion keeps the requested seconds to about a nanosecond, far
            // finer than a frame.
            const av::MediaTime time = av::MediaTime::fromSeconds(seconds, 1'000'000'000);
            player->seek(time, av::MediaTime::zero(), av::MediaTime::zero());
        }
    }
    std::optional<av::PresentedFrame> newestFrame() const override {
        const auto player = player_.lock();
        return player ? player->newestPresentedFrame() : std::nullopt;
    }

private:
    std::weak_ptr<av::Player> player_;
};

// The transfer decides first: PQ, HLG and sRGB ignore the tagged primaries, which matter only for
// linear and the remaining curves.
imaging::ColorSpace frameColorSpace(const av::ColorTags& tags) {
    switch (tags.transfer) {
        case av::TransferFunction::pq: return imaging::ColorSpace::bt2100PQ;
        case av::TransferFunction::hlg: return imaging::ColorSpace::bt2100HLG;
        case av::TransferFunction::srgb: return imaging::ColorSpace::sRGB;
        case av::TransferFunction::linear:
            return tags.primaries == av::ColorPrimaries::bt2020 ? imaging::ColorSpace::extendedLinearBT2020
                                                                : imaging::ColorSpace::extendedLinearSRGB;
        default: break;
    }
    // For BT.2020 with a video curve this linear space supplies only the primaries;
    // scopePictureOfFrame replaces its curve with BT.709.
    return tags.primaries == av::ColorPrimaries::bt2020 ? imaging::ColorSpace::extendedLinearBT2020
                                                        : imaging::ColorSpace::bt709;
}

bool isBT2020WithVideoTransfer(const av::ColorTags& tags) {
    return tags.primaries == av::ColorPrimaries::bt2020 &&
           (tags.transfer == av::TransferFunction::bt709 || tags.transfer == av::TransferFunction::unspecified);
}

}  // namespace

// The caller must keep the result, because ScopePlaybackSource holds it weakly and stops reading
// once it is released.
std::shared_ptr<ScopeFramePlayer> makeScopeFramePlayer(const std::shared_ptr<av::Player>& player) {
    return std::make_shared<AVScopeFramePlayer>(player);
}

std::optional<imaging::Image> scopePictureOfFrame(const av::PixelBuffer& buffer) {
    if (buffer.isEmpty()) return std::nullopt;
    // The kernel treats whatever is not bgra8 as half floats, so other formats have to be refused
    // here.
    if (buffer.format() != av::PixelFormat::bgra8 && buffer.format() != av::PixelFormat::rgbaHalf) return std::nullopt;
    // BT.2020 pictures with the BT.709 curve decode through that curve into BT.2020 light.
    const imaging::ColorSpace space = frameColorSpace(buffer.colorTags);
    const imaging::TransferFunction transfer =
        isBT2020WithVideoTransfer(buffer.colorTags) ? imaging::TransferFunction::bt709 : imaging::transferFunction(space);
    // The matrix applies to linear light, so it may be used only after the transfer has been
    // decoded.
    const imaging::ColorMatrix3 toWorking = imaging::conversionMatrix(space, videoengine::kVideoWorkingColorSpace);
    std::array<float, 9> m{};
    for (int i = 0; i < 9; ++i) m[static_cast<std::size_t>(i)] = static_cast<float>(toWorking.m[static_cast<std::size_t>(i)]);
    // Entry v holds the decoded value of v / 255, which saves evaluating the curve for each
    // channel of opaque 8-bit pixels.
    auto table = std::make_shared<std::array<float, 256>>();
    for (int i = 0; i < 256; ++i) (*table)[static_cast<std::size_t>(i)] = imaging::decodeTransfer(transfer, i / 255.0f);

    const imaging::Rect extent{0, 0, static_cast<double>(buffer.width()), static_cast<double>(buffer.height())};
    // The kernel runs after this function has returned, so it captures the buffer, table and
    // matrix by value.
    auto fill = [buffer, table, m, transfer](imaging::WorkingPixels& out, std::span<const imaging::WorkingPixels* const>) {
        // The requested rectangle may reach beyond the buffer, so only the overlap is written.
        // With out.rect.x at -4, x0 is 0 and writing starts four pixels into the row.
        const int x0 = std::max(out.rect.x, 0), x1 = std::min(out.rect.maxX(), buffer.width());
        const int y0 = std::max(out.rect.y, 0), y1 = std::min(out.rect.maxY(), buffer.height());
        for (int y = y0; y < y1; ++y) {
            imaging::Color* row = out.row(y) + (x0 - out.rect.x);
            const std::uint8_t* source = buffer.row(0, y);
            for (int x = x0; x < x1; ++x, ++row) {
                float r, g, b, a;
                if (buffer.format() == av::PixelFormat::bgra8) {
                    const std::uint8_t* p = source + static_cast<std::size_t>(x) * 4;
                    a = p[3] / 255.0f;
                    // Premultiplied bytes: the colour is read at full alpha before decoding.
                    auto straight = [&](std::uint8_t v) {
                        // The table serves full alpha, where no division is needed, and zero
                        // alpha, where it would divide by zero. Otherwise 64 at alpha 128 is read
                        // as 0.5, and a colour byte above its alpha is limited to 1.
                        if (p[3] == 255 || p[3] == 0) return (*table)[v];
                        return imaging::decodeTransfer(transfer, std::min(v / 255.0f / a, 1.0f));
                    };
                    // The bytes lie in the order blue, green, red, alpha.
                    r = straight(p[2]);
                    g = straight(p[1]);
                    b = straight(p[0]);
                } else {
                    const auto* p = reinterpret_cast<const std::uint16_t*>(source) + static_cast<std::size_t>(x) * 4;
                    a = halfToFloat(p[3]);
                    // Zero alpha yields a factor of 0 instead of a division by zero. Unlike the
                    // byte path nothing is limited to 1 here, so larger values reach the decoder.
                    const float k = a > 0 ? 1 / a : 0;
                    r = imaging::decodeTransfer(transfer, halfToFloat(p[0]) * k);
                    g = imaging::decodeTransfer(transfer, halfToFloat(p[1]) * k);
                    b = imaging::decodeTransfer(transfer, halfToFloat(p[2]) * k);
                }
                const imaging::Color straightColor{m[0] * r + m[1] * g + m[2] * b, m[3] * r + m[4] * g + m[5] * b,
                                                   m[6] * r + m[7] * g + m[8] * b, a};
                *row = imaging::premultiplied(straightColor);
            }
        }
    };
    return imaging::applyGeneralKernel(fill, {}, extent, [](int, const imaging::Rect& r) { return r; });
}

void ScopePlaybackSource::attach(std::weak_ptr<ScopeFramePlayer> player, FrameCallback onFrame) {
    // Detaching has to come first, since it clears the very fields set below.
    detach();
    player_ = std::move(player);
    onFrame_ = std::move(onFrame);
    attached_ = true;
    // The timer fires on the main thread only and dies with the source, so `this` stays valid.
    timer_ = dispatch::MainQueue::shared()->startRepeatingTimer(kPollInterval, [this] { poll(); });
    // The callback may already run inside this call, so every field is set before it.
    poll();
}

void ScopePlaybackSource::detach() {
    timer_.cancel();
    timer_ = dispatch::Timer{};
    dropOutput();
    player_.reset();
    onFrame_ = nullptr;
    attached_ = false;
}

// Forgetting the last buffer also releases its pixels and lets the first frame of the next item
// count as new.
void ScopePlaybackSource::dropOutput() {
    item_.reset();
    hasOutput_ = false;
    lastBuffer_.reset();
}

void ScopePlaybackSource::poll() {
    const std::shared_ptr<ScopeFramePlayer> player = player_.lock();
    if (!player) return;
    const std::shared_ptr<const void> current = player->currentItem();
    // owner_before compares control blocks, so the weak item need not be locked. An expired item
    // keeps its control block, so a new item at the same address is not mistaken for it.
    const bool sameItem = current && !item_.owner_before(current) && !current.owner_before(item_);
    if (hasOutput_ && !sameItem) dropOutput();
    // An item that is not ready is not followed yet; the next poll asks again.
    if (!current || !player->isReadyToPlay()) return;
    if (!hasOutput_) {
        item_ = current;
        hasOutput_ = true;
        // A paused player shows its frame again, so that the new output receives it.
        const double now = player->currentTime();
        if (player->rate() == 0 && std::isfinite(now)) player->seekExactly(now);
    }
    const double time = player->currentTime();
    if (!std::isfinite(time)) return;
    // Frames presented between two polls are skipped: at 30 fps about one in eight is seen.
    const std::optional<av::PresentedFrame> frame = player->newestFrame();
    if (!frame || frame->buffer.isEmpty()) return;
    if (lastBuffer_ && lastBuffer_->data() == frame->buffer.data()) return;
    // Remembered before the conversion, so a frame in an unsupported format is tried once and not
    // at each poll.
    lastBuffer_ = frame->buffer;
    if (!onFrame_) return;
    // The callback gets the frame's own time; the player's current time served only as a check.
    if (std::optional<imaging::Image> picture = scopePictureOfFrame(frame->buffer)) onFrame_(*picture, frame->time.seconds());
}

}  // namespace kavri
