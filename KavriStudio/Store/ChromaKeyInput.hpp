#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Model/StudioProject.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "Platform/Imaging/Bitmap.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "Values/RGBColor.hpp"

namespace kavri {

class StudioStore;

// What a key-colour pick refers to: a copy of the project, the document session, the effect
// target, the chroma-key effect and the playhead (0 outside the timeline workspaces).
struct ChromaKeyInputRequest {
    StudioProject project;
    Uuid sessionID;
    Uuid targetID;
    Uuid effectID;
    double playhead = 0;

    // Main thread. Throws StudioError when the store has no editable chroma-key effect with that
    // id, the selected clip is missing or an adjustment layer, or the playhead lies outside it.
    static ChromaKeyInputRequest capture(const StudioStore& store, const Uuid& effectID);
    // Whether capturing from the store now, for the same effect, would give this very request.
    bool isCurrent(const StudioStore& store) const;

    friend bool operator==(const ChromaKeyInputRequest&, const ChromaKeyInputRequest&) = default;
};

// The picture that enters a chroma-key effect, at most 1024 pixels on its longer side: an 8-bit
// sRGB preview for display and the float picture the key colour is sampled from.
struct ChromaKeyInputFrame {
    static constexpr int kMaximumSide = 1024;

    imaging::Bitmap preview;  // rgba8, sRGB, premultiplied
    imaging::Bitmap input;    // rgbaFloat, extended linear sRGB, premultiplied: values beyond 0…1 stay
    int width = 1;
    int height = 1;

    // Reduces (never enlarges) the image to the frame size and renders both pictures. Throws
    // StudioError for an extent that is infinite, not finite or smaller than one pixel.
    static ChromaKeyInputFrame make(const imaging::Image& image, const imaging::ImageContext& context);
    // The sRGB colour (0…1) of the one pixel under (x, y), fractions of the frame from its top
    // left; none outside 0…1 and for a pixel that is not finite or nearly transparent.
    std::optional<RGBColor> sampleColor(double x, double y) const;
};

// Rebuilds the picture entering the request's chroma-key effect: the clip's source at the
// playhead (or the photo layer) with its colour processing and the effects ahead of the key.
// Any thread; throws StudioError, the media layer's errors, or dispatch::Cancelled.
ChromaKeyInputFrame makeChromaKeyInputFrame(const ChromaKeyInputRequest& request, const dispatch::CancellationToken& token);

// Lets one input-frame render run at a time in the whole application, first come first served.
// A waiter whose token is cancelled leaves the queue at once.
class ChromaKeyRenderGate {
public:
    static ChromaKeyRenderGate& shared();

    // Blocks until the caller holds the gate and returns its ticket; throws dispatch::Cancelled
    // when the token is cancelled before or while waiting.
    Uuid acquire(const dispatch::CancellationToken& token);
    // Hands the gate to the oldest waiter; a ticket that does not hold the gate changes nothing.
    void release(const Uuid& ticket);
    // Withdraws a waiting ticket (it then throws dispatch::Cancelled); never the active one.
    void cancel(const Uuid& ticket);

    std::optional<Uuid> active() const;
    std::size_t waitingCount() const;

private:
    struct Waiter {
        Uuid ticket;
        bool granted = false;
        bool withdrawn = false;
    };
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Uuid> active_;
    std::deque<std::shared_ptr<Waiter>> waiting_;
};

// The gated render: waits for the gate, makes the frame, and releases the gate on every way out.
ChromaKeyInputFrame renderChromaKeyInputFrame(const ChromaKeyInputRequest& request, const dispatch::CancellationToken& token,
                                              ChromaKeyRenderGate& gate = ChromaKeyRenderGate::shared());

}  // namespace kavri
