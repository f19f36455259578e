#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Foundation/Signal.hpp"

namespace kavri {

class MulticamController;
class MulticamPanel;
class StudioStore;

// The multicam window of one editor window: shown while the controller says it is open, placed
// where it was last closed (kept on the screens) or 30 points in from the editor window's left
// edge and 35 below its top, its frame saved when it closes. Space plays and pauses and the digits
// 1 to 4 cut to an angle while it has the keyboard and no text is being typed. Its close button
// closes multicam and hands the keyboard back to the editor window; losing the keyboard, or the
// application going to the background, pauses the preview.
class MulticamWindowView : public QWidget {
public:
    MulticamWindowView(std::shared_ptr<MulticamController> controller, std::shared_ptr<StudioStore> store,
                       QWidget* editorWindow);
    ~MulticamWindowView() override;

    MulticamPanel* panel() const { return panel_; }
    // Called when the window gets the keyboard (its document becomes the active one).
    std::function<void()> onBecameKey;
    // Where the window goes: the stored frame kept on the screens, else beside the editor window,
    // else nothing (centred by the caller).
    static std::optional<QRect> placement(const std::optional<QString>& stored, const std::optional<QRect>& editor,
                                          QSize size, const std::vector<QRect>& screens);
    static inline const char* const kFrameKey = "multicam.frame.v1";

protected:
    void closeEvent(QCloseEvent*) override;
    void changeEvent(QEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(bool open);
    void place();

    std::shared_ptr<MulticamController> controller_;
    std::shared_ptr<StudioStore> store_;
    QPointer<QWidget> editorWindow_;
    MulticamPanel* panel_;
    std::vector<Connection> connections_;
};

}  // namespace kavri
