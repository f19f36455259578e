/*
 * Builds the popover behind the backdrop button and keeps it in line with the shared
 * PhotoBackdropState. Data runs in a loop: a control copies the settings, changes a field and
 * assigns the copy back, and the subscription made in the constructor calls fillPopover to show
 * what is now stored. Opening builds the controls from scratch and closing destroys them, so no
 * control state outlives the popover. setShowing names the controls it creates and fillPopover
 * finds them by those names, so the two must be changed together.
 */
#include "PhotoBackdropMenuView.hpp"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"

namespace kavri {

namespace {

constexpr int kPopoverWidth = 300;

// QColor::fromRgbF takes each channel as a fraction from 0 to 1, so {0.5, 0.5, 0.5} gives a mid
// grey.
QColor rgbColor(const PanelRGB& rgb) { return QColor::fromRgbF(float(rgb[0]), float(rgb[1]), float(rgb[2])); }

struct ModeChoice {
    PhotoBackdropMode mode;
    const char* title;
};
// The order here is the left-to-right order of the segments. A new entry gets its button from the
// loop in setShowing, but its text under the controls has to be added in caption().
constexpr ModeChoice kModes[] = {{PhotoBackdropMode::gray, "18% 회색"},
                                 {PhotoBackdropMode::color, "지정 색상"},
                                 {PhotoBackdropMode::board, "사진 배경"}};

}  // namespace

PhotoBackdropMenu::PhotoBackdropMenu(std::shared_ptr<PhotoBackdropState> backdrop, QWidget* parent)
    : QToolButton(parent), backdrop_(std::move(backdrop)) {
    setIcon(symbolIcon("rectangle.inset.filled"));
    setAutoRaise(true);
    setFixedSize(22, 24);
    setToolTip(QStringLiteral("사진 배경 · 18% 회색 · 색상 · 흐린 사진"));
    setAccessibleName(QStringLiteral("사진 배경 설정"));
    connect(this, &QToolButton::clicked, this, [this] { setShowing(!showing_); });
    // The callback captures this, so the connection is kept in connections_ and dropped in the
    // destructor. The test for popover_ is needed because fillPopover uses it unchecked and
    // settings can change while nothing is open.
    connections_.push_back(backdrop_->settings.subscribe([this](const PhotoBackdropSettings&) {
        if (popover_) fillPopover();
    }));
}

// Ends the subscription while the other members still exist, before the rest of the button is torn
// down.
PhotoBackdropMenu::~PhotoBackdropMenu() { connections_.clear(); }

QString PhotoBackdropMenu::caption(PhotoBackdropMode mode) {
    switch (mode) {
    case PhotoBackdropMode::gray: return QStringLiteral("선형 휘도 18% · sRGB #767676");
    case PhotoBackdropMode::color: return QStringLiteral("배경은 편집·내보내기 색상에 영향을 주지 않습니다.");
    // Board mode leaves the switch and takes the final return, so the function has a text for a
    // value outside the three cases too.
    case PhotoBackdropMode::board: break;
    }
    return QStringLiteral("현재 사진을 확대하고 흐리게 표시합니다.");
}

// Opens or closes the popover. A call with true while one is open changes nothing, since popover_
// still points to the frame.
void PhotoBackdropMenu::setShowing(bool showing) {
    showing_ = showing;
    if (!showing) {
        if (popover_) popover_->close();
        return;
    }
    if (popover_) return;
    // Qt::Popup lets Qt close the frame by itself on a press outside it, and the button as parent
    // owns it.
    auto* frame = new QFrame(this, Qt::Popup);
    frame->setObjectName(QStringLiteral("photoBackdropPopover"));
    // Closing deletes the frame, and popover_, being a QPointer, then turns null by itself. The
    // tests for an open popover rely on that.
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setFixedWidth(kPopoverWidth);
    frame->setFrameShape(QFrame::StyledPanel);
    fillBackground(*frame, StudioPalette::grey(0.16));
    frame->setStyleSheet(QStringLiteral(
        "QFrame#photoBackdropPopover { border: 1px solid rgba(255,255,255,0.14); border-radius: 6px; }"
        "QToolButton#backdropSegment { padding: 3px 6px; border: 1px solid rgba(255,255,255,0.16); color: #e6e6e6; }"
        "QToolButton#backdropSegment:checked { background: rgba(122,163,204,0.45); border-color: rgba(122,163,204,0.9); }"));
    // Also resets the flag when the popover goes without setShowing(false), for example after a
    // press outside it.
    connect(frame, &QObject::destroyed, this, [this] { showing_ = false; });

    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    column->addWidget(studioLabel(QStringLiteral("사진 배경"), 14.5, QFont::Medium, StudioPalette::primaryText(), frame));

    auto* modes = new QWidget(frame);
    modes->setObjectName(QStringLiteral("backdropMode"));
    modes->setAccessibleName(QStringLiteral("표시"));
    auto* segments = new QHBoxLayout(modes);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    // A button group is exclusive by default, so checking one segment unchecks the one before.
    auto* group = new QButtonGroup(modes);
    for (const ModeChoice& choice : kModes) {
        auto* segment = new QToolButton(modes);
        segment->setText(QString::fromUtf8(choice.title));
        segment->setObjectName(QStringLiteral("backdropSegment"));
        segment->setCheckable(true);
        segment->setFont(studioFont(12.5));
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The mode travels with the button as an integer, so fillPopover can match segments
        // without knowing their order.
        segment->setProperty("backdropMode", static_cast<int>(choice.mode));
        group->addButton(segment);
        segments->addWidget(segment);
        // Changing a copy of the current settings keeps the other fields as they are. The signal
        // is clicked, which setChecked does not emit, so refilling the popover never writes a mode
        // back.
        connect(segment, &QToolButton::clicked, segment, [backdrop = backdrop_, mode = choice.mode] {
            PhotoBackdropSettings s = *backdrop->settings;
            s.mode = mode;
            backdrop->settings = s;
        });
    }
    column->addWidget(modes);

    auto* colorRow = new QWidget(frame);
    colorRow->setObjectName(QStringLiteral("backdropColorRow"));
    auto* colorLine = new QHBoxLayout(colorRow);
    colorLine->setContentsMargins(0, 0, 0, 0);
    colorLine->addWidget(studioLabel(QStringLiteral("배경 색상"), 13.5, QFont::Normal, StudioPalette::primaryText(), colorRow));
    colorLine->addStretch(1);
    auto* swatch = new QToolButton(colorRow);
    swatch->setObjectName(QStringLiteral("backdropColor"));
    swatch->setAccessibleName(QStringLiteral("배경 색상"));
    swatch->setFixedSize(44, 22);
    connect(swatch, &QToolButton::clicked, this, [this] { chooseColor(); });
    colorLine->addWidget(swatch);
    column->addWidget(colorRow);

    auto* harmonize = new QCheckBox(QStringLiteral("패널 색상 맞추기"), frame);
    harmonize->setObjectName(QStringLiteral("harmonizePanels"));
    harmonize->setFont(studioFont(13.5));
    // toggled also fires when code changes the box, which is why fillPopover blocks the signals
    // around setChecked.
    connect(harmonize, &QCheckBox::toggled, harmonize, [backdrop = backdrop_](bool on) {
        PhotoBackdropSettings s = *backdrop->settings;
        s.harmonizePanels = on;
        backdrop->settings = s;
    });
    column->addWidget(harmonize);

    QLabel* note = studioLabel(QString(), 12.5, QFont::Normal, StudioPalette::secondaryText(), frame);
    note->setObjectName(QStringLiteral("backdropCaption"));
    note->setWordWrap(true);
    column->addWidget(note);

    // This has to come before fillPopover, which looks its controls up through popover_.
    popover_ = frame;
    fillPopover();
    frame->adjustSize();
    // Below the button, centred on it, kept on the screen.
    QPoint at = mapToGlobal(QPoint(width() / 2 - kPopoverWidth / 2, height() + 4));
    // With an available area from x = 0 to 1919 the left edge may lie between 4 and 1919 - 300 - 4
    // = 1615, so a wish for 1800 becomes 1615. The inner max keeps the upper bound from falling
    // below the lower one on a narrow screen, which std::clamp requires.
    if (const QScreen* display = screen()) {
        const QRect area = display->availableGeometry();
        at.setX(std::clamp(at.x(), area.left() + 4, std::max(area.left() + 4, area.right() - kPopoverWidth - 4)));
    }
    frame->move(at);
    frame->show();
}

// Shows the current settings in the open popover's controls.
void PhotoBackdropMenu::fillPopover() {
    const PhotoBackdropSettings& s = *backdrop_->settings;
    // The order of the calls does not matter: Qt ignores setChecked(false) on the checked button
    // of an exclusive group, and that button is released once the matching one is checked.
    for (QToolButton* segment : popover_->findChild<QWidget*>(QStringLiteral("backdropMode"))->findChildren<QToolButton*>())
        segment->setChecked(segment->property("backdropMode").toInt() == static_cast<int>(s.mode));
    // Showing or hiding this row changes the height needed, hence the adjustSize at the end.
    popover_->findChild<QWidget*>(QStringLiteral("backdropColorRow"))->setVisible(s.mode == PhotoBackdropMode::color);
    auto* swatch = popover_->findChild<QToolButton*>(QStringLiteral("backdropColor"));
    swatch->setStyleSheet(QStringLiteral("background: %1; border: 1px solid rgba(255,255,255,0.25); border-radius: 4px;")
                              .arg(rgbColor(backdrop_->backdropColor()).name()));
    auto* harmonize = popover_->findChild<QCheckBox*>(QStringLiteral("harmonizePanels"));
    // Without the block, setChecked would emit toggled and write the settings again from inside
    // their own notification. The earlier blocking state is put back afterwards.
    const bool blocked = harmonize->blockSignals(true);
    harmonize->setChecked(s.harmonizePanels);
    harmonize->blockSignals(blocked);
    popover_->findChild<QLabel*>(QStringLiteral("backdropCaption"))->setText(caption(s.mode));
    popover_->adjustSize();
}

void PhotoBackdropMenu::chooseColor() {
    // Qt returns an invalid colour when the dialog is cancelled, and the settings then stay
    // untouched. The dialog belongs to the window, so its life does not hang on the popover's.
    const QColor chosen = QColorDialog::getColor(rgbColor(backdrop_->backdropColor()), window(), QStringLiteral("배경 색상"));
    if (chosen.isValid()) pickColor(chosen);
}

void PhotoBackdropMenu::pickColor(const QColor& colour) {
    if (!colour.isValid()) return;
    const QColor srgb = colour.convertTo(QColor::Rgb);
    if (!srgb.isValid()) return;
    const double components[] = {srgb.redF(), srgb.greenF(), srgb.blueF()};
    // Pointers to members let one loop write three separate fields; their order must match that of
    // components.
    double PhotoBackdropSettings::*fields[] = {&PhotoBackdropSettings::red, &PhotoBackdropSettings::green,
                                               &PhotoBackdropSettings::blue};
    for (int i = 0; i < 3; ++i) {
        // The settings are read again on each pass, so a pass builds on the one before. Going from
        // black to yellow, subscribers first see (1, 0, 0), then (1, 1, 0), and the last pass
        // writes blue as 0.
        PhotoBackdropSettings s = *backdrop_->settings;
        s.*fields[i] = components[i];
        backdrop_->settings = s;
    }
}

}  // namespace kavri
