#pragma once

#include <QCursor>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Foundation/Signal.hpp"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace kavri {

class ContinuousSlider;
class StudioStore;

// One value of the panel: label, a typed field with its unit, and a slider below on the same value.
class LiquifyValueRow : public QWidget {
public:
    LiquifyValueRow(const std::shared_ptr<StudioStore>& store, const QString& label, const QString& unit,
                    QWidget* parent);
    void setRange(double minimum, double maximum);
    void setValue(double value);
    double value() const;
    QDoubleSpinBox* field() const { return field_; }
    ContinuousSlider* slider() const { return slider_; }

    std::function<void(double)> changed;
    std::function<void(bool began)> editingChanged;

private:
    QDoubleSpinBox* field_;
    ContinuousSlider* slider_;
    double minimum_ = 0, maximum_ = 100;
};

// The liquify controls beside the photo: the brush (on or off, mode, radius in source pixels,
// strength) and the result (overall amount, undo and redo, removing the last or every stroke,
// comparing with the original). Every control reads and writes the store.
class LiquifyPanel : public QWidget {
public:
    explicit LiquifyPanel(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);

    QCheckBox* brushToggle() const { return brushToggle_; }
    QAbstractButton* modeButton(const QString& title) const;
    LiquifyValueRow* radiusRow() const { return radius_; }
    LiquifyValueRow* strengthRow() const { return strength_; }
    LiquifyValueRow* amountRow() const { return amount_; }
    QPushButton* undoButton() const { return undo_; }
    QPushButton* redoButton() const { return redo_; }
    QPushButton* removeLastButton() const { return removeLast_; }
    QPushButton* clearButton() const { return clear_; }
    QCheckBox* compareToggle() const { return compare_; }

private:
    void refresh();

    std::shared_ptr<StudioStore> store_;
    QCheckBox* brushToggle_ = nullptr;
    QButtonGroup* modes_ = nullptr;
    LiquifyValueRow* radius_ = nullptr;
    LiquifyValueRow* strength_ = nullptr;
    LiquifyValueRow* amount_ = nullptr;
    QPushButton* undo_ = nullptr;
    QPushButton* redo_ = nullptr;
    QPushButton* removeLast_ = nullptr;
    QPushButton* clear_ = nullptr;
    QCheckBox* compare_ = nullptr;
    std::vector<Connection> connections_;
};

// The pointer of the liquify brush over the photo: the brush's circle with a plus at its centre,
// drawn dark under light so that it shows on any picture. The cursor of the last radius asked for
// is kept and handed out again while the radius stays.
class LiquifyNativeCursor {
public:
    // The cursor for a brush of radius r screen points (the brush radius on the canvas times the
    // canvas zoom); none when r is not a positive finite number or the cursor would be wider than
    // 512 points, which also forgets the kept cursor. pixelRatio is the screen's device pixel ratio.
    std::optional<QCursor> cursor(double radius, double pixelRatio = 1);

    const std::optional<double>& cachedRadius() const { return cachedRadius_; }

    static constexpr double kMaximumSide = 512;

private:
    std::optional<double> cachedRadius_;
    std::optional<QCursor> cachedCursor_;
};

}  // namespace kavri
