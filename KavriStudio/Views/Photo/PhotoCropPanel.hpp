#pragma once

#include <QWidget>

#include <array>
#include <memory>
#include <vector>

#include "Platform/Foundation/Signal.hpp"

class QLabel;
class QPushButton;
class QToolButton;

namespace kavri {

class StudioNumberField;
class StudioStore;

// The inspector page of crop mode: resets the selected photo layer's crop, locks or frees its
// ratio, sets it in percent of the source picture, shows its size in pixels, and applies it
// ("완료" leaves crop mode). It holds nothing of its own and follows the store as the crop
// changes, a drag on the canvas included.
class PhotoCropPanel : public QWidget {
public:
    explicit PhotoCropPanel(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);

    // The fields by index: left, top, width, height.
    static constexpr std::array<const char*, 4> kFieldLabels = {"왼쪽", "위쪽", "너비", "높이"};

    QPushButton* resetButton() const { return reset_; }
    QToolButton* ratioButton() const { return ratio_; }
    StudioNumberField* field(int index) const { return fields_[static_cast<std::size_t>(index)]; }
    QLabel* pixelSizeLabel() const { return pixelSize_; }
    QPushButton* doneButton() const { return done_; }

private:
    void refresh();

    std::shared_ptr<StudioStore> store_;
    QPushButton* reset_;
    QToolButton* ratio_;
    std::array<StudioNumberField*, 4> fields_{};
    QLabel* pixelSize_;
    QPushButton* done_;
    std::vector<Connection> connections_;
};

}  // namespace kavri
