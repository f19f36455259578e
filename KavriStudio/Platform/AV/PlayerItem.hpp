#pragma once

#include "Platform/AV/AudioMix.hpp"
#include "Platform/AV/Composition.hpp"
#include "Platform/AV/MediaTime.hpp"
#include "Platform/AV/VideoComposition.hpp"
#include "Platform/AV/VideoCompositor.hpp"

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace kavri::av {

enum class PlayerItemStatus : std::uint8_t { unknown, readyToPlay, failed };

// What a player plays: a composition with how its picture is made and how its sound is mixed.
// The video composition and audio mix may be replaced while it plays; the player keeps its
// position. An item belongs to at most one player at a time.
class PlayerItem {
public:
    PlayerItem(std::shared_ptr<const Composition> composition, std::optional<VideoComposition> videoComposition = {},
               std::optional<AudioMix> audioMix = {});
    // A plain movie: its first video and sound tracks, the picture shown upright as it is.
    // Throws MediaError when the file cannot be read.
    static std::shared_ptr<PlayerItem> fromFile(const std::string& path);

    const std::shared_ptr<const Composition>& composition() const { return composition_; }
    MediaTime duration() const { return composition_->duration(); }
    std::optional<VideoComposition> videoComposition() const;
    std::optional<AudioMix> audioMix() const;
    void setAudioMix(std::optional<AudioMix> audioMix);
    // Both at once, so that a playing item restarts its pipeline only once.
    void setVideoCompositionAndAudioMix(std::optional<VideoComposition> videoComposition, std::optional<AudioMix> audioMix);

    PlayerItemStatus status() const;
    std::exception_ptr error() const;
    // The failure's text for the user: a user-facing error's own Korean message, otherwise a fixed
    // Korean message (the technical text goes to the log); empty without a failure.
    std::string errorMessage() const;
    // Told on the main queue whenever the status changes.
    void setStatusHandler(std::function<void(PlayerItemStatus)> handler);

    // The compositor this item's pipeline made, once it has rendered; null before.
    std::shared_ptr<VideoCompositor> customVideoCompositor() const;

    // Objects that live as long as the item (or until replaced), one per key; null when none.
    void setAssociatedObject(const void* key, std::shared_ptr<void> object);
    std::shared_ptr<void> associatedObject(const void* key) const;

    // Reverse and faster-than-real-time play are not offered: the transport steps by seeking.
    bool canPlayFastForward() const { return false; }
    bool canPlayReverse() const { return false; }
    bool canPlayFastReverse() const { return false; }

private:
    friend class Player;
    void changed();
    void setStatus(PlayerItemStatus status, std::exception_ptr error);
    std::shared_ptr<VideoCompositor> compositorFor(const VideoCompositorClass& compositorClass);

    std::shared_ptr<const Composition> composition_;
    mutable std::mutex mutex_;
    std::optional<VideoComposition> videoComposition_;
    std::optional<AudioMix> audioMix_;
    PlayerItemStatus status_ = PlayerItemStatus::unknown;
    std::exception_ptr error_;
    std::function<void(PlayerItemStatus)> statusHandler_;
    std::shared_ptr<VideoCompositor> compositor_;
    std::string compositorName_;
    std::function<void()> onChange_;  // set by the player that holds the item
    std::map<const void*, std::shared_ptr<void>> associated_;
};

}  // namespace kavri::av
