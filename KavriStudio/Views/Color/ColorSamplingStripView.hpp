#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "Platform/Foundation/Signal.hpp"

class QLabel;
class QPushButton;

namespace kavri {

class StudioStore;

// The strip above the monitor's picture while colours are picked from it ("사진에서 색상 선택 ·
// 보정 전 입력") or a point colour's range is shown ("색상 범위 미리보기"): the eyedropper, the text
// and "끝내기" (also on Escape while the strip shows), which ends picking and the range preview.
// It shows and hides itself as the store's state changes.
class ColorSamplingStripView : public QWidget {
public:
    explicit ColorSamplingStripView(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);

    QLabel* textLabel() const { return text_; }
    QPushButton* endButton() const { return end_; }
    // Runs after the strip has shown, hidden or changed its text (for hosts that lay out by hand).
    std::function<void()> changed;

private:
    void refresh();

    std::shared_ptr<StudioStore> store_;
    QLabel* text_ = nullptr;
    QPushButton* end_ = nullptr;
    std::vector<Connection> connections_;
};

}  // namespace kavri
