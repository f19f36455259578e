#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "Platform/Foundation/Signal.hpp"
#include "Platform/Foundation/Uuid.hpp"

class QPlainTextEdit;

namespace kavri {

class StudioStore;

// Lies over the program monitor's picture while the type tool is chosen: a click on a title's
// text types into it, a click elsewhere inserts a new title there and types into that. A small
// text field under the title's text applies every change at once; Return, Escape, a click
// anywhere on the overlay and the overlay going away end the typing (keeping what was typed).
class TitleTypeOverlay : public QWidget {
public:
    explicit TitleTypeOverlay(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);
    ~TitleTypeOverlay() override;

    // The typing field; shown only while a title with a caption is being typed into.
    QPlainTextEdit* textField() const { return field_; }
    QString draft() const;
    // Where the field goes for an overlay of `size`, from the caption's centre and last baseline.
    static QRectF fieldFrame(QSizeF size, double positionX, double bottom, double fieldHeight);
    static double fieldWidth(double overlayWidth);

    // The overlay's own handling of a click at a point of its own, and of the end of typing.
    void handleClick(QPointF location);
    void commitTyping();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshField();
    void placeField();

    std::shared_ptr<StudioStore> store_;
    QPlainTextEdit* field_ = nullptr;
    std::optional<Uuid> shownTitle_;  // the title the field was filled for
    bool settingDraft_ = false;       // the field's text is being set, not typed
    std::vector<Connection> connections_;
};

}  // namespace kavri
