/*
 * Edits one number as text and keeps two things apart: the value the page last set, in model
 * units, and the draft the user sees in the line edit. Each way of leaving the field ends in the
 * same commit step, reached through an event filter on the line edit. That step parses the draft,
 * converts it and passes it to the callback; the answer decides which text is shown next. Outside
 * changes reach the value at once, but the text waits while the field has the focus.
 */
#include "EffectKeyframeValueFieldView.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <cmath>

#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"

namespace kavri {

EffectKeyframeValueField::EffectKeyframeValueField(EffectKeyframeProperty property, double value, bool locked,
                                                   Commit commit, QWidget* parent)
    : QWidget(parent), property_(property), value_(value), commit_(std::move(commit)) {
    const QString name = toQString(label(property));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    row->addWidget(studioLabel(name, 12.5, QFont::Normal, StudioPalette::secondaryText(), this));
    row->addStretch(1);
    row->addSpacing(2);

    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("keyframeValue"));
    field_->setPlaceholderText(name);
    field_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont digits = studioFont(12.5);
    digits.setStyleHint(QFont::Monospace);
    field_->setFont(digits);
    field_->setFixedWidth(64);
    field_->setFrame(false);
    field_->setTextMargins(2, 3, 2, 3);
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: rgba(255,255,255,0.04); color: rgba(230,230,230,1);"
                                         " border: none; border-radius: 3px; padding: 3px 2px; }"
                                         " QLineEdit:disabled { color: rgba(178,178,178,0.7); }"));
    field_->setEnabled(!locked);
    field_->setAccessibleName(QStringLiteral("모션 키프레임 ") + name);
    field_->installEventFilter(this);
    // Return takes the focus away, and losing the focus commits.
    connect(field_, &QLineEdit::returnPressed, field_, [this] { field_->clearFocus(); });
    row->addWidget(field_);

    QLabel* unitLabel = studioLabel(toQString(unit(property)), 12.5, QFont::Normal, StudioPalette::secondaryText(), this);
    unitLabel->setFixedWidth(16);
    row->addWidget(unitLabel);
    resetDraft();
}

QString EffectKeyframeValueField::draft() const { return field_->text(); }

void EffectKeyframeValueField::resetDraft() {
    field_->setText(toQString(keyframeValueDisplayText(value_, property_)));
}

// value_ moves even while the field has the focus, so a later commitDraft compares with the newest
// value and a reset falls back to it.
void EffectKeyframeValueField::setValue(double value) {
    value_ = value;
    if (!field_->hasFocus()) resetDraft();
}

void EffectKeyframeValueField::commitDraft() {
    const std::optional<double> typed = parseKeyframeValueText(field_->text().toStdString());
    if (!typed) return resetDraft();
    // Display units are the model value times displayScale, so the typed number is divided: with a
    // scale of 100, typing 50 would hand on 0.5.
    const double model = *typed / displayScale(property_);
    if (model == value_ || !commit_) return resetDraft();
    const std::optional<double> stored = commit_(model);
    // The text comes from the answer, which may differ from what was typed. value_ stays as it was
    // here; setValue is what moves it.
    if (stored && std::isfinite(*stored)) {
        field_->setText(toQString(keyframeValueDisplayText(*stored, property_)));
        return;
    }
    resetDraft();
}

// A field that comes back into view starts from value_ again, which drops leftover text unless the
// user is in the field.
void EffectKeyframeValueField::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!field_->hasFocus()) resetDraft();
}

bool EffectKeyframeValueField::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees the event before the line edit does. The base class's answer is returned
    // instead of true, so the line edit still gets its own focus handling.
    if (watched == field_ && event->type() == QEvent::FocusOut) commitDraft();
    return QWidget::eventFilter(watched, event);
}

}  // namespace kavri
