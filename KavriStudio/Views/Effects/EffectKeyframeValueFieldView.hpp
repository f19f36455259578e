#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "Effects/EffectKeyframeProperty.hpp"

class QLabel;
class QLineEdit;

namespace kavri {

// One number of the selected motion key on the keyframe page: its label, a field showing the
// value in display units with three decimals, and its unit. The typed number (read the C way,
// whatever the locale) is handed in model units to `commit` when the field loses the focus, which
// Return also does; the field then shows what `commit` answers was stored, or the current value
// again when the text was no number, unchanged, or refused (the store says why). A locked field
// cannot be edited.
class EffectKeyframeValueField : public QWidget {
public:
    using Commit = std::function<std::optional<double>(double)>;

    EffectKeyframeValueField(EffectKeyframeProperty property, double value, bool locked, Commit commit,
                             QWidget* parent = nullptr);

    EffectKeyframeProperty property() const { return property_; }
    // A new model value; the text follows unless the user is typing.
    void setValue(double value);
    double value() const { return value_; }
    QString draft() const;
    QLineEdit* field() const { return field_; }

    void resetDraft();
    void commitDraft();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    EffectKeyframeProperty property_;
    double value_;
    Commit commit_;
    QLineEdit* field_ = nullptr;
};

}  // namespace kavri
