/*
 * Builds the shared pieces of the effect panels and watches what those panels edit. The two
 * builder functions assemble plain Qt widgets whose lifetime follows the parent they are given, so
 * the caller gets raw pointers and deletes nothing itself. The watch is separate from them: it
 * remembers a target, a session and a cancellation count, compares them whenever one of four store
 * signals fires, and calls back on a difference.
 */
#include "EffectValueRowView.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "Views/InspectorRows/StoreContinuousSliderView.hpp"
#include "Platform/Interface/StudioNumberField.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

EffectValueRow EffectValueRow::make(const std::shared_ptr<StudioStore>& store, const QString& title, const QString& unit,
                                    double lower, double upper, QWidget* parent) {
    // The row is just a set of pointers, returned by value; the widgets belong to `box`, and `box`
    // to `parent`. The field and the slider are not linked to each other here, so typing in one
    // does not move the other until the caller connects them.
    EffectValueRow row;
    row.box = new QWidget(parent);
    auto* column = new QVBoxLayout(row.box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(studioLabel(title, 12.5, QFont::Normal, StudioPalette::primaryText(), row.box));
    header->addStretch(1);
    row.field = new StudioNumberField(3, row.box);
    row.field->setAccessibleName(title);
    row.field->setFixedWidth(64);
    row.field->setFrame(false);
    row.field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont digits = studioFont(12.5);
    digits.setStyleHint(QFont::Monospace);
    row.field->setFont(digits);
    row.field->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.035); padding: 2px 0;"));
    header->addWidget(row.field);
    if (!unit.isEmpty()) {
        QLabel* label = studioLabel(unit, 12.5, QFont::Normal, StudioPalette::secondaryText(), row.box);
        label->setObjectName(QStringLiteral("unit"));
        label->setMinimumWidth(12);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        header->addWidget(label);
    }
    column->addLayout(header);
    row.slider = new StoreContinuousSliderView(store, lower, upper, row.box);
    row.slider->setAccessibleName(title);
    column->addWidget(row.slider);
    return row;
}

QWidget* makeEffectDisclosureGroup(const QString& title, bool* open, QWidget* content, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* disclosure = new QToolButton(box);
    disclosure->setObjectName(QStringLiteral("groupDisclosure"));
    disclosure->setText(title);
    disclosure->setAccessibleName(title);
    disclosure->setCheckable(true);
    disclosure->setChecked(*open);
    disclosure->setAutoRaise(true);
    disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosure->setArrowType(*open ? Qt::DownArrow : Qt::RightArrow);
    disclosure->setFont(studioFont(12.5));
    // A heading, not a pressed button, whether the group is open or not.
    disclosure->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 2px 0; }"));
    column->addWidget(disclosure);
    // Reparenting hides a widget in Qt, so the visibility has to be set after this call, or an
    // open group would start out empty.
    content->setParent(box);
    content->setObjectName(QStringLiteral("groupContent"));
    content->setVisible(*open);
    column->addWidget(content);
    // The lambda writes through the caller's `open` pointer on each toggle, so a panel rebuilt
    // later with the same pointer comes back folded as it was left. With `box` as the context, the
    // connection ends when the group is destroyed.
    QObject::connect(disclosure, &QToolButton::toggled, box, [open, disclosure, content](bool opened) {
        *open = opened;
        disclosure->setArrowType(opened ? Qt::DownArrow : Qt::RightArrow);
        content->setVisible(opened);
    });
    return box;
}

void EffectContextWatch::start(StudioStore& store, std::function<void()> moved) {
    // Dropping the old connections first lets `start` be called again without the callback running
    // twice. The handlers hold `this` and a reference to the store, so both must stay in place
    // while connected.
    connections_.clear();
    target_ = store.effectTargetID();
    session_ = store.session;
    cancellation_ = *store.editingCancellationRevision;
    auto changed = [this, &store, moved = std::move(moved)](const auto&) {
        const std::optional<Uuid> target = store.effectTargetID();
        const int cancellation = *store.editingCancellationRevision;
        const bool differs = target != target_ || store.session != session_ || cancellation != cancellation_;
        // The new values are stored before `moved` runs, so a signal raised inside it compares
        // against the present state. It also merges signals: if one edit changes the target and
        // fires both `project` and `selectedClip`, the first handler reports it and the second
        // finds no difference.
        target_ = target;
        session_ = store.session;
        cancellation_ = cancellation;
        if (differs) moved();
    };
    connections_.push_back(store.project.subscribe(changed));
    connections_.push_back(store.selectedClip.subscribe(changed));
    connections_.push_back(store.selectedLayer.subscribe(changed));
    connections_.push_back(store.editingCancellationRevision.subscribe(changed));
}

}  // namespace kavri
