/*
 * Keeps a number apart from the text shown for it: typing changes only the text, and commit()
 * parses that, hands the number to onCommit and then writes the text anew from value_. The
 * receiver accepts a number by calling setValue, since commit() itself does not store it.
 */
#include "Platform/Interface/StudioNumberField.hpp"

#include <QKeyEvent>
#include <QLocale>

#include <cmath>

namespace kavri {

StudioNumberField::StudioNumberField(int fractionDigits, QWidget* parent)
    : QLineEdit(parent), fractionDigits_(fractionDigits) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

QString StudioNumberField::textOf(double value) const {
    QLocale shown = locale();
    shown.setNumberOptions(QLocale::OmitGroupSeparator);  // digits a user can edit in place
    QString text = shown.toString(value, 'f', fractionDigits_);
    QChar point = shown.decimalPoint().front();
    // At two decimals 2.50 becomes 2.5 and 3.00 becomes 3; text without a decimal point is left
    // alone, so 100 stays 100.
    if (fractionDigits_ > 0 && text.contains(point)) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(point)) text.chop(1);
    }
    if (text == QStringLiteral("-0")) text = QStringLiteral("0");
    return text;
}

void StudioNumberField::setValue(double value) {
    value_ = value;
    if (hasFocus() && isModified()) return;
    setText(textOf(value));
    setModified(false);
}

void StudioNumberField::commit() {
    // onCommit may move the focus, which would enter here again through focusOutEvent.
    if (committing_) return;
    committing_ = true;
    if (isModified()) {
        bool ok = false;
        QString typed = text().trimmed();
        double number = locale().toDouble(typed, &ok);
        if (!ok) number = QLocale::c().toDouble(typed, &ok);
        // Cleared before onCommit runs, or a setValue made inside it would count as interrupting
        // the user and leave the typed text standing.
        setModified(false);
        if (ok && std::isfinite(number) && onCommit) onCommit(number);
    }
    setText(textOf(value_));
    setModified(false);
    committing_ = false;
}

void StudioNumberField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        commit();
        clearFocus();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void StudioNumberField::focusOutEvent(QFocusEvent* event) {
    commit();
    QLineEdit::focusOutEvent(event);
}

}  // namespace kavri
