#pragma once

#include <QLineEdit>

#include <functional>

namespace kavri {

// A number field of the panels. It shows its value in the current locale with up to
// `fractionDigits` decimals; the typed number is committed when Return is pressed (which also
// ends the field's editing, leaving no field focused) or when the field loses the focus, as when
// its window stops being the active one. Text that is not a finite number is not committed: the
// field shows its value again. Clamping belongs to whoever receives the commit.
class StudioNumberField : public QLineEdit {
public:
    explicit StudioNumberField(int fractionDigits, QWidget* parent = nullptr);

    // Shows a value; ignored while the user is typing in the field.
    void setValue(double value);
    double value() const { return value_; }
    // Called with each committed number.
    std::function<void(double)> onCommit;

    // The text of a value in the field's locale with 0 … fractionDigits decimals.
    QString textOf(double value) const;
    // Commits what was typed, as Return does (sheets call it before reading the value).
    void commit();

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int fractionDigits_;
    double value_ = 0;
    bool committing_ = false;
};

}  // namespace kavri
