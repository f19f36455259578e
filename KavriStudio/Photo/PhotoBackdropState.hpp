#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Photo/PhotoBackdropSettings.hpp"
#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Dispatch/SerialQueue.hpp"
#include "Platform/Dispatch/Task.hpp"
#include "Platform/Foundation/Published.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "Platform/Imaging/Bitmap.hpp"
#include "Platform/Imaging/Image.hpp"

namespace kavri {

// The backdrop of one editor window's photo canvas: the settings (shared by every window through
// the user defaults) and the board, the shown photo shrunk and blurred, with its average colour.
// Main thread only; boards render on the state's own serial queue.
//
// Board requests are debounced by 0.25 s, a newer request or a reset cancels the older one, and a
// render's result is kept only while neither the generation nor the context (the canvas uses the
// selected layer's id) has moved since it was asked for.
class PhotoBackdropState {
public:
    // The sRGB encoding of linear 0.18 (#767676), shown in grey and board modes.
    static constexpr double kGrey = 0.46135612950044164;
    static constexpr double kBoardDelay = 0.25;  // seconds
    static constexpr int kBoardSide = 192;       // longest side of the board picture
    static constexpr float kBoardBlurRadius = 7;

    struct Board {
        std::shared_ptr<const imaging::Bitmap> picture;  // 8-bit RGBA, sRGB
        std::vector<double> rgb;                          // the photo's average colour, sRGB 0…1
    };

    explicit PhotoBackdropState(UserDefaults& preferences);
    PhotoBackdropState(const PhotoBackdropState&) = delete;
    PhotoBackdropState& operator=(const PhotoBackdropState&) = delete;

    // Every assignment is checked: valid settings are saved at once, invalid ones are replaced by
    // the settings before them (and those are saved again).
    Published<PhotoBackdropSettings> settings;
    Published<std::shared_ptr<const imaging::Bitmap>> boardImage;  // none until a board exists
    Published<std::vector<double>> boardRGB{{0.5, 0.5, 0.5}};

    // The stored settings, or the defaults when none can be read or they are not valid.
    static PhotoBackdropSettings loadSettings(const UserDefaults& preferences) { return PhotoBackdropSettings::load(preferences); }

    // The chosen colour in colour mode, otherwise the 18 % grey (also in board mode until a board exists).
    PanelRGB backdropColor() const;
    // The side panels' fill in the photo workspaces.
    PanelRGB panelColor() const { return photoPanelColor(*settings, *boardRGB); }

    // Drops the board request in flight; for another context the board is forgotten at once.
    void resetBoard(const std::optional<Uuid>& contextID);
    // Asks for the board of the photo the canvas shows (its rendered picture, 8-bit RGBA in its own
    // colour space), for a context (a new context clears the old board first). After the delay,
    // and only while the mode is still board, the picture is read and rendered on the queue, so a
    // burst of requests costs the main thread nothing.
    void scheduleBoard(std::shared_ptr<const imaging::Bitmap> picture, const std::optional<Uuid>& contextID);
    // The photo at most 192 pixels on its longer side (never enlarged), blurred with its edges
    // repeated, and the unblurred small photo's average colour; none for an unusable picture.
    static std::optional<Board> renderBoard(const imaging::Image& image);

    int generation() const { return generation_; }
    const std::optional<Uuid>& contextID() const { return contextID_; }
    bool isBoardPending() const { return waiting_.has_value() || render_.has_value(); }

private:
    void settingsChanged(const PhotoBackdropSettings& old);
    using BoardRender = std::function<std::optional<Board>()>;
    void schedule(BoardRender render, const std::optional<Uuid>& contextID);
    void startRender(BoardRender render, const std::optional<Uuid>& contextID, int generation);
    void cancelPending();

    UserDefaults& preferences_;
    dispatch::SerialQueue queue_{"KAVRI.photoBackdrop"};
    int generation_ = 0;
    std::optional<Uuid> contextID_;
    std::optional<dispatch::Timer> waiting_;                     // the debounce of the request in flight
    std::optional<dispatch::Task<std::optional<Board>>> render_;  // its render, once started
};

}  // namespace kavri
