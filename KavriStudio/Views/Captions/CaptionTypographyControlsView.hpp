#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "Captions/CaptionStyle.hpp"
#include "Views/InspectorRows/InspectorRowControlsView.hpp"

namespace kavri {

class StudioStore;

// The design controls of a caption or text style: font (family, weight, italic, size, tracking,
// line spacing, colour), outline, shadow, box, alignment, horizontal position and height. Every
// change is written through `set` at once; a slider drag is one editing gesture of the store, and
// `set` is told whether the change came from a slider. The outline, shadow and box sections start
// closed. Text layers and titles get the text-layer limits for size and height.
class CaptionTypographyControlsView : public QWidget {
public:
    using Getter = std::function<CaptionStyle()>;
    using Setter = std::function<void(const CaptionStyle&, bool fromSlider)>;
    CaptionTypographyControlsView(std::shared_ptr<StudioStore> store, Getter get, Setter set, bool forTextLayer,
                                  QWidget* parent = nullptr);

    // Shows the style as `get` gives it now.
    void refresh();

private:
    QWidget* section(const QString& title, bool open, const std::function<void(QWidget*)>& fill);
    QWidget* sliderRow(const QString& label, double lower, double upper, const QString& unit,
                       std::function<double(const CaptionStyle&)> read, std::function<void(CaptionStyle&, double)> write);
    QWidget* colourRow(const QString& label, std::function<RGBColor(const CaptionTypography&)> read,
                       std::function<void(CaptionTypography&, RGBColor)> write);
    QWidget* checkRow(const QString& label, std::function<bool(const CaptionStyle&)> read,
                      std::function<void(CaptionStyle&, bool)> write);
    void edit(const std::function<void(CaptionStyle&)>& change, bool fromSlider);

    std::shared_ptr<StudioStore> store_;
    Getter get_;
    Setter set_;
    bool forTextLayer_;
    InspectorRows rows_;
    bool refreshing_ = false;
};

// The typography of a style, the defaults when it has none.
CaptionTypography typographyOf(const CaptionStyle& style);

}  // namespace kavri
