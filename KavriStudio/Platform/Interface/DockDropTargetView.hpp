#pragma once

#include <QString>
#include <QWidget>

class QMimeData;

namespace kavri {

// A place a dragged panel can be dropped on: a labelled box in the accent colour that brightens
// while an accepted drag is over it. What it accepts and what a drop does are its owner's.
class DockDropTargetView : public QWidget {
public:
    // The box's fill opacity, idle and under an accepted drag.
    struct Tint {
        double fill = 0.16;
        double targetedFill = 0.34;
    };
    DockDropTargetView(QString title, Tint tint, QWidget* parent);

    bool isTargeted() const { return targeted_; }
    virtual bool accepts(const QMimeData& data) const = 0;
    // Lands the drop when it is accepted; false, and nothing changes, otherwise.
    bool performDrop(const QMimeData& data);

protected:
    virtual void land() = 0;

    void paintEvent(QPaintEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dragMoveEvent(QDragMoveEvent*) override;
    void dragLeaveEvent(QDragLeaveEvent*) override;
    void dropEvent(QDropEvent*) override;

private:
    QString title_;
    Tint tint_;
    bool targeted_ = false;
};

}  // namespace kavri
