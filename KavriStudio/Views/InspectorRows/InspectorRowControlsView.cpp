/*
 * Builds the labelled rows of an inspector section and keeps, for the slider and number rows, a
 * closure that copies the current value into their widgets. Those builders run the closure once
 * while building and register it through add, so a later refresh repeats it in the order the rows
 * were made. Values come in through the caller's getter and go back through its setter, so a row
 * needs no copy of its own.
 */
#include "InspectorRowControlsView.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "StoreContinuousSliderView.hpp"
#include "InspectorRows/AdjustmentControls.hpp"
#include "Platform/Interface/StudioNumberField.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

// The refreshers hold plain pointers to the widgets of their rows, so this must not run once those
// widgets have been deleted; a section that replaces its body needs a new InspectorRows with it.
void InspectorRows::refresh() const {
    for (const auto& refresher : refreshers_) refresher();
}

QWidget* InspectorRows::replaceBody(QVBoxLayout* column, QPointer<QWidget>& body, QWidget* owner) {
    // The QPointer reads null on the first call and also after the old body was destroyed
    // elsewhere; both cases go straight to building.
    if (body) {
        column->removeWidget(body);
        body->hide();
        // Detached at once, because deleteLater frees the widget only when control is back in the
        // event loop. Until then it would still count as a child of its owner and turn up in child
        // lookups.
        body->setParent(nullptr);
        body->deleteLater();
    }
    body = new QWidget(owner);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    column->addWidget(body);
    return body;
}

QWidget* InspectorRows::divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.10); border: none;"));
    return line;
}

QLabel* InspectorRows::dimmedText(const QString& text) {
    QLabel* label = studioLabel(text, 12.5, QFont::Normal, StudioPalette::secondaryText(), nullptr);
    label->setWordWrap(true);
    return label;
}

QLabel* InspectorRows::primaryText(const QString& text, int maxLines) {
    QLabel* label = studioLabel(text, 13.5, QFont::Normal, StudioPalette::primaryText(), nullptr);
    label->setWordWrap(maxLines > 1);
    // Caps the height by whole lines plus 2 px: with a line spacing of 18 and two lines the label
    // may grow to 38 px, and further text is cut off.
    label->setMaximumHeight(label->fontMetrics().lineSpacing() * maxLines + 2);
    return label;
}

QWidget* InspectorRows::sectionHeader(const QString& title, QPushButton** autoTone) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 2);
    layout->setSpacing(4);
    layout->addWidget(studioLabel(title, 13.5, QFont::DemiBold, StudioPalette::primaryText(), row));
    layout->addStretch(1);
    // The caller connects the button it gets back here; without autoTone no button is made. The
    // button belongs to the row and dies with it.
    if (autoTone) {
        auto* button = new QPushButton(QStringLiteral("자동"), row);
        button->setFlat(true);
        button->setFont(studioFont(12.5));
        button->setAccessibleName(QStringLiteral("사진 자동 보정"));
        layout->addWidget(button);
        *autoTone = button;
    }
    return row;
}

QWidget* InspectorRows::sliderBlock(const std::shared_ptr<StudioStore>& store, const QString& label, double lower,
                                    double upper, const QString& unit, std::function<double()> get,
                                    std::function<void(double)> set, std::function<void()> afterDrag) {
    auto* block = new QWidget;
    block->setObjectName(label);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    line->addWidget(studioLabel(label, 13.5, QFont::Normal, StudioPalette::primaryText(), block));
    line->addStretch(1);
    QLabel* value = studioLabel(QString(), 12.5, QFont::Normal, StudioPalette::secondaryText(), block);
    value->setObjectName(QStringLiteral("value"));
    value->setMinimumWidth(54);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont digits = value->font();
    digits.setStyleHint(QFont::Monospace);
    value->setFont(digits);
    line->addWidget(value);
    column->addLayout(line);
    auto* slider = new StoreContinuousSliderView(store, lower, upper, block);
    slider->setAccessibleName(label);
    column->addWidget(slider);

    const std::string unitText = unit.toStdString();
    // Text and slider are filled from the same read of the getter, so the two cannot disagree.
    auto show = [value, slider, get, upper, unitText] {
        double v = get();
        value->setText(toQString(sliderValueText(v, upper, unitText)));
        slider->setValue(v);
    };
    // After writing, the value is read back through the getter, so the row shows what the setter
    // kept, which may differ from the position of the handle.
    slider->onValue = [set, show](double v) {
        set(v);
        show();
    };
    // A plain pointer, so these callbacks do not keep the store alive; the store has to outlive
    // the block.
    StudioStore* s = store.get();
    slider->onEditingChanged = [s, afterDrag](bool dragging) {
        if (dragging) {
            s->beginEditing();
            return;
        }
        s->finishSliderEditing();
        if (afterDrag) afterDrag();
    };
    show();
    add(show);
    return block;
}

QWidget* InspectorRows::numberRow(const QString& label, int digits, std::function<double()> get,
                                  std::function<void(double)> set) {
    auto* row = new QWidget;
    row->setObjectName(label);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    line->addWidget(studioLabel(label, 13.5, QFont::Normal, StudioPalette::primaryText(), row));
    line->addStretch(1);
    auto* field = new StudioNumberField(digits, row);
    field->setAccessibleName(label);
    field->setFixedWidth(84);
    field->setFont(studioFont(12.5));
    line->addWidget(field);
    // Nothing is read back after a commit here, unlike in sliderBlock; the field shows the
    // getter's value again at the next refresh.
    field->onCommit = std::move(set);
    auto show = [field, get] { field->setValue(get()); };
    show();
    add(show);
    return row;
}

}  // namespace kavri
