#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "Effects/EffectDragPayload.hpp"
#include "MediaDragSourceView.hpp"

namespace kavri {

// The transparent layer over an effect library entry: a click, Return, Space or keypad Enter
// applies the effect to the selection; a drag of 5 points or more carries it onto an effect
// workspace shot tile (asked first) or a timeline clip. Nothing is put on a clipboard.
class EffectDragSourceView : public QWidget {
public:
    struct Configuration {
        std::optional<EffectDragPayload> payload;
        QString title;
        bool canApply = true;
        bool canDrag = true;
        std::function<void()> apply;
    };

    explicit EffectDragSourceView(QWidget* parent = nullptr);
    ~EffectDragSourceView() override;

    void configure(Configuration configuration);
    const Configuration& configuration() const { return c_; }
    bool isDragging() const { return dragging_; }
    const MediaDragGhost* ghost() const { return ghost_.get(); }

    static inline const char* const kToolTip = "선택한 클립·레이어에 적용 · 타임라인 클립이나 작업 샷으로 드래그";

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void hideEvent(QHideEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void track(const QPoint& screen, bool released);
    void endGesture();
    // Whether the gesture may go on: permissions, the same payload, the view still shown.
    bool gestureStillValid() const;

    Configuration c_;
    struct Gesture {
        EffectDragPayload payload;
        QPoint origin;
        QWidget* window;
    };
    std::optional<Gesture> gesture_;
    bool dragging_ = false;
    std::unique_ptr<MediaDragGhost> ghost_;
    QMetaObject::Connection applicationState_;
};

}  // namespace kavri
