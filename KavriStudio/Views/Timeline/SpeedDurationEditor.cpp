/*
 * Edits a clip's speed with percent_ as the single stored value: a typed duration is converted to
 * a percentage, and the duration shown is computed back from it and the source span. Both setters
 * end in refresh(), which rewrites the two fields while refreshing_ keeps their signals from being
 * taken as input. The constructor records the session and the clip's link group, and apply()
 * compares them with the present state before it asks the store to change anything.
 */
#include "SpeedDurationEditor.hpp"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/StudioStore.hpp"
#include "Timeline/LinkedClips.hpp"

namespace kavri {

namespace {

// Shows up to its decimals without trailing zeros ("150", "33.33"), in the user's locale.
class NumberField : public QDoubleSpinBox {
public:
    using QDoubleSpinBox::QDoubleSpinBox;
    QString textFromValue(double value) const override {
        QLocale shown = locale();
        shown.setNumberOptions(QLocale::OmitGroupSeparator);
        QString text = shown.toString(value, 'f', decimals());
        const QString point = shown.decimalPoint();
        // Zeros are cut only behind a decimal point: "33.30" becomes "33.3" and "150.00" becomes
        // "150", while a "100" shown without decimals keeps its zeros.
        if (text.contains(point)) {
            while (text.endsWith(QLatin1Char('0'))) text.chop(1);
            if (text.endsWith(point)) text.chop(point.size());
        }
        return text;
    }
};

// Wide enough to show what typing a duration produces, "적용" decides what may be applied.
QDoubleSpinBox* numberField(const QString& placeholder, int decimals, QWidget* parent) {
    auto* field = new NumberField(parent);
    field->setAccessibleName(placeholder);
    field->setDecimals(decimals);
    field->setRange(0, 1e9);
    field->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // valueChanged then waits until the entry is finished. Otherwise typing 150 would pass through
    // 1 and 15, and refresh() would rewrite the fields midway.
    field->setKeyboardTracking(false);
    field->setFixedWidth(100);
    field->setLocale(QLocale());
    return field;
}

QHBoxLayout* row(const QString& label, QWidget* field, const QString& unit, QWidget* parent) {
    auto* line = new QHBoxLayout();
    line->addWidget(studioLabel(label, 13, QFont::Normal, StudioPalette::primaryText(), parent));
    line->addStretch(1);
    line->addWidget(field);
    line->addWidget(studioLabel(unit, 13, QFont::Normal, StudioPalette::primaryText(), parent));
    return line;
}

}  // namespace

SpeedDurationEditor::SpeedDurationEditor(std::shared_ptr<StudioStore> store, const Uuid& clipID, QWidget* parent)
    : QDialog(parent), store_(std::move(store)), clipID_(clipID) {
    const StudioProject& project = *store_->project;
    snapshot_.session = store_->session;
    snapshot_.clips = linkedGroup(project, clipID);
    const TimelineClip* clip = nullptr;
    // The pointer refers to an element of snapshot_.clips, so that vector must not change while
    // the constructor uses it. It stays null when the group does not contain the clip; the sheet
    // then opens with no name, 100% and a span of 0.
    for (const TimelineClip& c : snapshot_.clips)
        if (c.id == clipID) clip = &c;
    if (clip) {
        // A clip lasting 4 s at rate 2 plays 8 s of source and opens at 200%. A missing rate
        // counts as 1.
        snapshot_.sourceSpan = clip->duration * clip->playbackRate.value_or(1);
        percent_ = clip->playbackRate.value_or(1) * 100;
    }

    setWindowTitle(QStringLiteral("속도 / 지속 시간"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(360);
    fillBackground(*this, StudioPalette::background());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(18);
    column->addWidget(studioLabel(QStringLiteral("속도 / 지속 시간"), 15, QFont::DemiBold, StudioPalette::primaryText(), this));
    column->addWidget(studioLabel(clip ? toQString(clip->name) : QString(), 12, QFont::Normal,
                                  StudioPalette::secondaryText(), this));

    percentField_ = numberField(QStringLiteral("속도"), 2, this);
    durationField_ = numberField(QStringLiteral("지속 시간"), 3, this);
    column->addLayout(row(QStringLiteral("속도"), percentField_, QStringLiteral("%"), this));
    column->addLayout(row(QStringLiteral("지속 시간"), durationField_, QStringLiteral("초"), this));

    pitch_ = new QCheckBox(QStringLiteral("음정 유지"), this);
    pitch_->setToolTip(QStringLiteral("끄면 속도에 따라 음정도 바뀝니다. 큰 배속에서는 음질 차이가 생길 수 있습니다."));
    // Pitch is kept unless the clip explicitly says otherwise.
    pitch_->setChecked(!clip || clip->preservesAudioPitch.value_or(true));
    column->addWidget(pitch_);

    errorLabel_ = studioLabel(QString(), 12, QFont::Normal, QColor::fromRgbF(0.95f, 0.35f, 0.32f), this);
    errorLabel_->setWordWrap(true);
    errorLabel_->setTextFormat(Qt::PlainText);
    errorLabel_->hide();
    column->addWidget(errorLabel_);

    auto* buttons = new QHBoxLayout();
    auto* normal = new QPushButton(QStringLiteral("100%"), this);
    auto* cancel = new QPushButton(QStringLiteral("취소"), this);
    apply_ = new QPushButton(QStringLiteral("적용"), this);
    buttons->addWidget(normal);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(apply_);
    for (QPushButton* b : {normal, cancel, apply_}) {
        b->setMinimumHeight(28);
        // Keeps Enter from pressing "100%" or "취소" when one of them has focus; "적용" remains the
        // default button.
        b->setAutoDefault(false);
    }
    apply_->setDefault(true);
    cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    column->addLayout(buttons);

    connect(normal, &QPushButton::clicked, this, [this] { setPercent(100); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply_, &QPushButton::clicked, this, [this] { apply(); });
    connect(percentField_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (!refreshing_) setPercent(v);
    });
    connect(durationField_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (!refreshing_) setDuration(v);
    });
    refresh();
}

// Takes the value without clamping: 5 is shown as typed, and canApply() then disables "적용".
void SpeedDurationEditor::setPercent(double percent) {
    percent_ = percent;
    refresh();
}

void SpeedDurationEditor::setDuration(double seconds) {
    // With 8 s of source, typing 4 s gives 8 / 4 * 100 = 200%. For a rejected entry such as 0,
    // percent_ stays and refresh() puts the former duration back.
    if (std::isfinite(seconds) && seconds > 0) percent_ = snapshot_.sourceSpan / seconds * 100;
    refresh();
}

bool SpeedDurationEditor::keepsPitch() const { return pitch_->isChecked(); }

// The floor prevents a division by zero at 0%: 8 s of source then shows as 8 / 0.001 = 8000 s.
double SpeedDurationEditor::shownDuration() const { return snapshot_.sourceSpan / std::max(percent_ / 100, 0.001); }

bool SpeedDurationEditor::canApply() const { return std::isfinite(percent_) && percent_ >= 10 && percent_ <= 1000; }

void SpeedDurationEditor::apply() {
    if (!canApply()) return;
    // Compares the whole linked clips, not just the edited one, so a change to any of them, or
    // another session, stops the change before the store is called.
    if (store_->session != snapshot_.session || linkedGroup(*store_->project, clipID_) != snapshot_.clips) {
        error_ = kSpeedSheetStaleMessage;
        refresh();
        return;
    }
    try {
        // The store takes a factor, not a percentage: 200% is passed as 2.
        store_->setClipSpeed(clipID_, keepsPitch(), percent_ / 100);
    } catch (const UserFacingError& e) {
        error_ = e.what();
        refresh();
        return;
    }
    accept();
}

void SpeedDurationEditor::refresh() {
    // Without the flag the rounded field values would return as input: a percent_ of 33.3333 shows
    // as 33.33, and the handler would store that shorter number.
    refreshing_ = true;
    percentField_->setValue(percent_);
    durationField_->setValue(shownDuration());
    refreshing_ = false;
    apply_->setEnabled(canApply());
    // isVisibleTo asks whether the label would show with the dialog; isVisible would be false
    // during the constructor's call, before the dialog is on screen.
    const bool shown = errorLabel_->isVisibleTo(this);
    errorLabel_->setVisible(error_.has_value());
    if (error_) errorLabel_->setText(toQString(*error_));
    // The sheet grows by the message's lines rather than clipping them.
    if (shown != error_.has_value() || error_) adjustSize();
}

}  // namespace kavri
