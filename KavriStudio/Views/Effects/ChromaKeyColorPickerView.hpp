#pragma once

#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Dispatch/Task.hpp"
#include "Platform/Foundation/Signal.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "Store/ChromaKeyInput.hpp"
#include "Values/NormalizedPoint.hpp"

class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;

namespace kavri {

class StudioStore;
class ChromaKeyInputPictureView;

// Stores a picked colour as the key colour of the request's effect: false for a component
// outside 0…1 or a request that is no longer current (checked again after the open gesture ends).
bool commitPickedColor(const ChromaKeyInputRequest& request, double red, double green, double blue, StudioStore& store);

// The popup of the eyedropper: the picture entering the chroma-key effect, a cross-shaped cursor
// placed with the pointer or two sliders, the colour under it, and "선택" to store it as the key.
class ChromaKeyInputPopover : public QWidget {
public:
    static constexpr const char* kStaleMessage = "대상이 바뀌었습니다. 색상 선택을 다시 열어 주세요.";
    static constexpr const char* kTransparentMessage = "투명한 영역에서는 색상을 선택할 수 없습니다.";

    ChromaKeyInputPopover(std::shared_ptr<StudioStore> store, const Uuid& effectID, QWidget* parent = nullptr);
    ~ChromaKeyInputPopover() override;

    // Captures the request and starts loading its frame; a refusal shows its message instead.
    void start();
    void stop();
    void invalidateIfStale();
    // A pointer event in the picture's displayed coordinates (top left origin); `ended` picks.
    enum class PointerPhase { began, changed, ended, cancelled };
    void handlePointer(PointerPhase phase, double x, double y, double displayedWidth, double displayedHeight);
    void pickAtCursor();

    const std::optional<ChromaKeyInputRequest>& request() const { return request_; }
    const std::optional<ChromaKeyInputFrame>& frame() const { return frame_; }
    const std::optional<std::string>& error() const { return error_; }
    NormalizedPoint cursor() const { return cursor_; }
    void setCursor(NormalizedPoint cursor);
    // Shows a frame as if it had just loaded (tests and screenshots).
    void showFrame(ChromaKeyInputFrame frame);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void frameLoaded(dispatch::Outcome<ChromaKeyInputFrame> outcome, const Uuid& generation);
    void refresh();
    void close();

    std::shared_ptr<StudioStore> store_;
    Uuid effectID_;
    std::optional<ChromaKeyInputRequest> request_;
    std::optional<ChromaKeyInputFrame> frame_;
    std::optional<std::string> error_;
    dispatch::Task<ChromaKeyInputFrame> task_;
    Uuid generation_ = Uuid::random();
    NormalizedPoint cursor_{0.5, 0.5};
    ChromaKeyInputPictureView* picture_ = nullptr;
    QWidget* controls_ = nullptr;
    QSlider* horizontal_ = nullptr;
    QSlider* vertical_ = nullptr;
    QLabel* swatch_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* message_ = nullptr;
    std::vector<Connection> connections_;
    bool started_ = false;
};

// The eyedropper button of a chroma-key effect; opens the popover under itself.
class ChromaKeyColorPicker : public QToolButton {
public:
    ChromaKeyColorPicker(std::shared_ptr<StudioStore> store, const Uuid& effectID, QWidget* parent = nullptr);
    ~ChromaKeyColorPicker() override;

    void refresh();
    void open();
    ChromaKeyInputPopover* popover() const { return popover_; }

private:
    std::shared_ptr<StudioStore> store_;
    Uuid effectID_;
    QPointer<ChromaKeyInputPopover> popover_;
    std::vector<Connection> connections_;
};

}  // namespace kavri
