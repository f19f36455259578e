/*
 * Builds the panel of liquify brush and result settings, and draws the round brush cursor. User
 * input goes from the widgets to the store, either directly or through the liquify_controls
 * functions. Changes in the store come back through subscriptions to refresh(), which reloads the
 * widgets from it. The checkboxes and number fields are written with their signals blocked there,
 * so a reload isn't taken for user input. The cursor code takes no part in this loop: it depends
 * on its two arguments and the last cursor it kept.
 */
#include "LiquifyPanel.hpp"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

#include "Views/InspectorRows/StoreContinuousSliderView.hpp"
#include "Platform/Interface/StudioButtons.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/LiquifyControls.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {
namespace {

namespace lc = liquify_controls;

QCheckBox* toggle(const QString& title, QWidget* parent) {
    auto* box = new QCheckBox(title, parent);
    box->setFont(studioFont(13.5));
    return box;
}

QLabel* sectionTitle(const QString& title, QWidget* parent) {
    return studioLabel(title, 13.5, QFont::DemiBold, StudioPalette::primaryText(), parent);
}

}  // namespace

// The number field and the slider don't update each other here. Both report through `changed`, and
// the owner brings them back in step with setValue(). The callbacks are tested when an event
// arrives, so they may be assigned after construction or left empty.
LiquifyValueRow::LiquifyValueRow(const std::shared_ptr<StudioStore>& store, const QString& label, const QString& unit,
                                 QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    line->addWidget(studioLabel(label, 13.5, QFont::Normal, StudioPalette::primaryText(), this));
    line->addSpacing(8);
    line->addStretch(1);
    field_ = new QDoubleSpinBox(this);
    field_->setFixedWidth(70);
    field_->setFont(studioFont(12.5));
    field_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    field_->setAlignment(Qt::AlignRight);
    // Typing 250 reports once, when the entry is finished, instead of applying 2, 25 and 250 in
    // turn.
    field_->setKeyboardTracking(false);
    line->addWidget(field_);
    QLabel* unitLabel = studioLabel(unit, 12.5, QFont::Normal, StudioPalette::secondaryText(), this);
    unitLabel->setFixedWidth(18);
    line->addWidget(unitLabel);
    column->addLayout(line);
    slider_ = new StoreContinuousSliderView(store, minimum_, maximum_, this);
    slider_->setAccessibleName(label);
    column->addWidget(slider_);

    connect(field_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (changed) changed(v);
    });
    slider_->onValue = [this](double v) {
        if (changed) changed(v);
    };
    // Only the slider reports the start and end of a gesture; an entry in the number field sends
    // `changed` alone.
    slider_->onEditingChanged = [this](bool began) {
        if (editingChanged) editingChanged(began);
    };
}

void LiquifyValueRow::setRange(double minimum, double maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
    // A narrower range can clamp the current number, which would otherwise be reported as a user
    // edit.
    QSignalBlocker blocker(field_);
    field_->setRange(minimum, maximum);
    // A span above 100 shows whole numbers: 1 to 400 spans 399 and gets no decimals, while 0 to
    // 100 spans exactly 100 and keeps one.
    field_->setDecimals(maximum - minimum > 100 ? 0 : 1);
    slider_->setRange(minimum, maximum);
}

// The field clamps to its range and rounds to its decimals, so in a range of 1 to 400 a value of
// 37.6 is shown as 38. The slider is handed the unrounded number.
void LiquifyValueRow::setValue(double value) {
    QSignalBlocker blocker(field_);
    field_->setValue(value);
    slider_->setValue(value);
}

double LiquifyValueRow::value() const { return field_->value(); }

// The widgets must all exist before the first subscription, because refresh() uses them without
// null checks.
LiquifyPanel::LiquifyPanel(std::shared_ptr<StudioStore> store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(20);
    setFont(studioFont(13.5));

    auto* brush = new QVBoxLayout;
    brush->setSpacing(10);
    brush->addWidget(sectionTitle(QStringLiteral("유동화 브러시"), this));
    brushToggle_ = toggle(QStringLiteral("브러시 사용"), this);
    brush->addWidget(brushToggle_);
    auto* modeRow = new QHBoxLayout;
    modeRow->setSpacing(0);
    // The group is exclusive by default, so refresh() only has to check the current mode's button
    // and the others become unchecked.
    modes_ = new QButtonGroup(this);
    for (LiquifyMode mode : {LiquifyMode::push, LiquifyMode::expand, LiquifyMode::pinch}) {
        // The caption doubles as the key: the click handler turns it back into a mode, and
        // refresh() finds the button by it. Captions must therefore stay distinct and come from
        // modeTitle().
        auto* button = new QPushButton(toQString(lc::modeTitle(mode)), this);
        button->setCheckable(true);
        button->setFont(studioFont(12.5));
        // The translucent colours need HexArgb, since the plain name() form drops the alpha.
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; padding: 4px 10px; }"
                                             "QPushButton:checked { color: %4; background: %5; }")
                                  .arg(StudioPalette::secondaryText().name(), StudioPalette::white(0.03).name(QColor::HexArgb),
                                       StudioPalette::white(0.12).name(QColor::HexArgb), StudioPalette::primaryText().name(),
                                       StudioPalette::white(0.14).name(QColor::HexArgb)));
        modes_->addButton(button);
        modeRow->addWidget(button, 1);
    }
    brush->addLayout(modeRow);
    // No range is set here because the upper limit depends on the store; refresh() supplies it.
    radius_ = new LiquifyValueRow(store_, QStringLiteral("반경"), QStringLiteral("px"), this);
    radius_->setToolTip(QStringLiteral("선택한 원본 사진의 픽셀 반경"));
    brush->addWidget(radius_);
    strength_ = new LiquifyValueRow(store_, QStringLiteral("브러시 강도"), QStringLiteral("%"), this);
    strength_->setRange(0, 100);
    brush->addWidget(strength_);
    column->addLayout(brush);

    auto* result = new QVBoxLayout;
    result->setSpacing(10);
    result->addWidget(sectionTitle(QStringLiteral("변형 결과"), this));
    amount_ = new LiquifyValueRow(store_, QStringLiteral("전체 변형 강도"), QStringLiteral("%"), this);
    amount_->setRange(0, 100);
    amount_->setToolTip(QStringLiteral("0%에서도 변형 기록은 유지"));
    result->addWidget(amount_);
    auto* history = new QHBoxLayout;
    undo_ = new StudioActionButton(QStringLiteral("실행 취소"), this);
    redo_ = new StudioActionButton(QStringLiteral("다시 실행"), this);
    history->addWidget(undo_);
    history->addWidget(redo_);
    history->addStretch(1);
    result->addLayout(history);
    auto* strokes = new QHBoxLayout;
    strokes->setSpacing(8);
    removeLast_ = new QPushButton(QStringLiteral("마지막 지점 제거"), this);
    removeLast_->setToolTip(QStringLiteral("드래그 전체 복원은 실행 취소"));
    clear_ = new QPushButton(QStringLiteral("모든 변형 지우기"), this);
    for (QPushButton* b : {removeLast_, clear_}) {
        b->setFlat(true);
        b->setFont(studioFont(12.5));
        strokes->addWidget(b);
    }
    strokes->addStretch(1);
    result->addLayout(strokes);
    compare_ = toggle(QStringLiteral("원본 비교"), this);
    compare_->setToolTip(QStringLiteral("원본 비교 중에는 브러시 비활성"));
    result->addWidget(compare_);
    column->addLayout(result);
    column->addStretch(1);

    connect(brushToggle_, &QCheckBox::toggled, this, [this](bool on) { lc::setBrushEnabled(*store_, on); });
    // buttonClicked isn't emitted by setChecked(), so refresh() can select a mode without a signal
    // blocker.
    connect(modes_, &QButtonGroup::buttonClicked, this,
            [this](QAbstractButton* b) { store_->liquifyMode = lc::modeForTitle(b->text().toStdString()); });
    radius_->changed = [this](double v) { lc::setDisplayRadius(*store_, v); };
    strength_->changed = [this](double v) { lc::setStrengthPercent(*store_, v); };
    amount_->changed = [this](double v) { lc::setAmountPercent(*store_, v); };
    // Only the amount drag is one gesture (one undo step); radius and strength are tool settings.
    amount_->editingChanged = [this](bool began) {
        if (began) store_->beginEditing();
        else store_->endEditing();
    };
    connect(undo_, &QPushButton::clicked, this, [this] { store_->applyUndoRedo(false); });
    connect(redo_, &QPushButton::clicked, this, [this] { store_->applyUndoRedo(true); });
    connect(removeLast_, &QPushButton::clicked, this, [this] { lc::removeLastStroke(*store_); });
    connect(clear_, &QPushButton::clicked, this, [this] { lc::clearStrokes(*store_); });
    connect(compare_, &QCheckBox::toggled, this, [this](bool on) {
        if (*store_->compareOriginal != on) store_->compareOriginal = on;
    });

    // The published values differ in type, hence the generic lambda. The delivered value is
    // ignored, as refresh() reads the current state from the store.
    auto refreshOn = [this](auto& published) { connections_.push_back(published.subscribe([this](const auto&) { refresh(); })); };
    refreshOn(store_->liquifyEnabled);
    refreshOn(store_->brushRadius);
    refreshOn(store_->brushStrength);
    refreshOn(store_->liquifyMode);
    refreshOn(store_->compareOriginal);
    refreshOn(store_->project);
    refreshOn(store_->isBusy);
    // Another layer's photo has another size: the radius is re-applied within its limits.
    connections_.push_back(store_->selectedLayer.subscribe([this](const auto&) {
        lc::setDisplayRadius(*store_, lc::displayRadius(*store_));
        refresh();
    }));
    // Applies the limits for the layer already selected, before the first display.
    lc::setDisplayRadius(*store_, lc::displayRadius(*store_));
    refresh();
}

// Returns null if no button has this caption, which refresh() checks for.
QAbstractButton* LiquifyPanel::modeButton(const QString& title) const {
    for (QAbstractButton* b : modes_->buttons())
        if (b->text() == title) return b;
    return nullptr;
}

void LiquifyPanel::refresh() {
    {
        QSignalBlocker block(brushToggle_);
        brushToggle_->setChecked(*store_->liquifyEnabled);
    }
    if (QAbstractButton* mode = modeButton(toQString(lc::modeTitle(*store_->liquifyMode)))) mode->setChecked(true);
    // The range goes first, or the value would be clamped to the old limits: with an old maximum
    // of 200 and a new one of 800, a radius of 500 would show as 200.
    radius_->setRange(1, lc::maximumRadius(*store_));
    radius_->setValue(lc::displayRadius(*store_));
    strength_->setValue(lc::strengthPercent(*store_));
    amount_->setValue(lc::amountPercent(*store_));
    undo_->setEnabled(store_->workspaceHistory.canUndo(*store_->project));
    redo_->setEnabled(store_->canRedo());
    const bool strokes = lc::hasStrokes(*store_);
    removeLast_->setEnabled(strokes);
    clear_->setEnabled(strokes);
    QSignalBlocker block(compare_);
    compare_->setChecked(*store_->compareOriginal);
}

// Returns a circle with a centre cross, or nothing if the radius is unusable or drawing fails. For
// radius 20 at ratio 2, the side is 46, the bitmap 92 pixels wide and the hot spot 23.
std::optional<QCursor> LiquifyNativeCursor::cursor(double radius, double pixelRatio) {
    // Leaves 3 units around the circle, enough for the outer half (1.5) of the widest pen and its
    // smoothed edge.
    const double side = 2 * radius + 6;
    // Rejects NaN, infinite, zero and negative radii as well as oversized cursors, and forgets the
    // kept cursor.
    if (!std::isfinite(radius) || !(radius > 0) || side > kMaximumSide) {
        cachedRadius_.reset();
        cachedCursor_.reset();
        return std::nullopt;
    }
    if (cachedRadius_ == radius) return cachedCursor_;
    // A ratio that is below 1 or not finite counts as 1, and one above 4 as 4, which bounds the
    // bitmap size.
    const double scale = std::isfinite(pixelRatio) && pixelRatio >= 1 ? std::min(pixelRatio, 4.0) : 1.0;
    const int pixels = static_cast<int>(std::ceil(side * scale));
    QPixmap image(pixels, pixels);
    if (image.isNull()) return std::nullopt;  // the kept cursor stays
    // Uses the ratio after rounding up, so the logical size stays exactly `side`: 26.6 at 1.5
    // gives 40 pixels and a ratio of about 1.504.
    image.setDevicePixelRatio(pixels / side);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is copied into the cursor.
        QPainter p(&image);
        if (!p.isActive()) return std::nullopt;
        p.setRenderHint(QPainter::Antialiasing);
        const double centre = side / 2;
        auto draw = [&](const QColor& colour, double width) {
            p.setPen(QPen(colour, width));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(3, 3, 2 * radius, 2 * radius));
            p.drawLine(QPointF(centre - 3, centre), QPointF(centre + 3, centre));
            p.drawLine(QPointF(centre, centre - 3), QPointF(centre, centre + 3));
        };
        // The wide dark stroke goes first; the thin light one on top leaves a dark rim on both
        // sides, so the outline shows on bright and dark photos.
        draw(QColor::fromRgbF(0, 0, 0, 0.7f), 3);
        draw(QColor::fromRgbF(1, 1, 1, 0.95f), 1);
    }
    // Measured in logical units like `side`, not in bitmap pixels.
    const int hotSpot = static_cast<int>(std::lround(side / 2));
    // Stored only after drawing succeeded, so radius and cursor always belong together.
    cachedRadius_ = radius;
    cachedCursor_ = QCursor(image, hotSpot, hotSpot);
    return cachedCursor_;
}

}  // namespace kavri
