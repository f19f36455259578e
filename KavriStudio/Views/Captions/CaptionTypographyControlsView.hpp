#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Captions/CaptionStyle.hpp"
#include "Views/InspectorRows/InspectorRowControlsView.hpp"

class QLineEdit;
class QComboBox;
class QLabel;
class QColor;

namespace kavri {

class StudioStore;

// The design controls of a caption or text style: font (family search and picker, weight,
// italic, size, tracking, line spacing, colour), outline, shadow, box, alignment, horizontal
// position and height, in the labels, ranges and units of captionStyleFields. Every change is
// written through `set` at once, told whether it came from a slider. `editingChanged` is told true
// when a slider drag begins and false when it ends; the controls open no editing gesture of the
// store themselves, so an editor whose style is not in the project passes one that does nothing.
// The font section starts open, the others closed; the search starts empty. Text layers and
// titles get the text-layer limits for size and height.
class CaptionTypographyControlsView : public QWidget {
public:
    using Getter = std::function<CaptionStyle()>;
    using Setter = std::function<void(const CaptionStyle&, bool fromSlider)>;
    CaptionTypographyControlsView(std::shared_ptr<StudioStore> store, Getter get, Setter set, bool forTextLayer,
                                  std::function<void(bool dragging)> editingChanged, QWidget* parent = nullptr);

    // Shows the style as `get` gives it now.
    void refresh();

    // The style with a picked colour: its sRGB red, green and blue in the colour field and its
    // alpha in the opacity field of the effective typography; unchanged for an invalid colour.
    static CaptionStyle withPickedColour(const CaptionStyle& style, RGBColor CaptionTypography::*colour,
                                         double CaptionTypography::*opacity, const QColor& picked);

private:
    QWidget* section(const QString& title, bool open, const std::function<void(QWidget*)>& fill);
    QWidget* sliderRow(const QString& label);
    QWidget* colourRow(RGBColor CaptionTypography::*colour, double CaptionTypography::*opacity);
    QWidget* toggle(const QString& label, std::function<bool(const CaptionStyle&)> read,
                    std::function<void(CaptionStyle&, bool)> write);
    void fillFontFamilies();
    void edit(const std::function<void(CaptionStyle&)>& change, bool fromSlider);

    std::shared_ptr<StudioStore> store_;
    Getter get_;
    Setter set_;
    bool forTextLayer_;
    std::function<void(bool)> editingChanged_;
    InspectorRows rows_;
    QPointer<QLineEdit> fontSearch_;
    QPointer<QComboBox> family_;
    QPointer<QLabel> unavailable_;
    std::optional<std::pair<std::string, std::string>> listedFamilies_;  // search and stored family shown
    bool refreshing_ = false;
};

// The typography of a style, the defaults when it has none.
CaptionTypography typographyOf(const CaptionStyle& style);

}  // namespace kavri
