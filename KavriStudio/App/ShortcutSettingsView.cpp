/*
 * Lets the user edit the keyboard shortcuts in a draft copied from the settings. Each action gets
 * a row of modifier toggles and a key field, whose handlers write straight into the draft, while
 * showDraft() carries the draft back into the widgets. Restoring the defaults replaces the draft
 * alone. Saving hands the bindings that have a key to the settings and shows either the refusal or
 * a confirmation.
 */
#include "App/ShortcutSettingsView.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "Platform/Interface/StudioButtons.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"

namespace kavri {

namespace {

using M = ShortcutModifiers;

// The modifier toggles in the order the binding texts name them.
struct ModifierToggle {
    // The modifier's bit in ShortcutModifiers::raw, also used as the key of the row's toggle map.
    std::int64_t member;
    const char* label;
};
// The labels are the PC key names: the command bit is shown as Ctrl, option as Alt and control as
// Meta.
constexpr ModifierToggle kToggles[] = {{M::command, "Ctrl"}, {M::option, "Alt"}, {M::shift, "Shift"}, {M::control, "Meta"}};

// Off: a dim outline; on: filled with the accent, so each row reads as its key combination.
QString modifierToggleStyle() {
    const QColor accent = StudioPalette::accent();
    const QString rgb = QStringLiteral("rgb(%1,%2,%3)").arg(accent.red()).arg(accent.green()).arg(accent.blue());
    // The accent colour fills both %1 places, background and border, as arg() replaces every
    // occurrence of the marker.
    return QStringLiteral("QToolButton { color: rgba(255,255,255,0.55); background: transparent;"
                          " border: 1px solid rgba(255,255,255,0.16); border-radius: 4px; padding: 2px 0; }"
                          " QToolButton:hover { border-color: rgba(255,255,255,0.35); }"
                          " QToolButton:checked { color: rgb(12,18,26); background: %1; border-color: %1; font-weight: 600; }")
        .arg(rgb);
}

}  // namespace

// The draft is a copy, so closing the dialog without saving drops the edits. The settings are held
// by reference and must outlive the dialog.
ShortcutSettingsView::ShortcutSettingsView(EditorShortcutSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings), draft_(*settings.bindings) {
    setWindowTitle(QStringLiteral("설정"));
    setFixedSize(650, 670);
    fillBackground(*this, StudioPalette::background());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(studioLabel(QStringLiteral("키보드 단축키"), 16, QFont::DemiBold, StudioPalette::primaryText(), this));
    if (!settings.migrationMessage().empty()) {
        QLabel* notice = studioLabel(toQString(settings.migrationMessage()), 12.5, QFont::Normal, StudioPalette::secondaryText(), this);
        notice->setWordWrap(true);
        column->addWidget(notice);
    }

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* list = new QWidget(scroll);
    fillBackground(*list, StudioPalette::background());
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 8, 0);
    rows->setSpacing(10);
    for (EditorShortcutAction action : allEditorShortcutActions()) {
        auto* rowWidget = new QWidget(list);
        auto* row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(7);
        QLabel* title = studioLabel(toQString(kavri::title(action)), 13.5, QFont::Normal, StudioPalette::primaryText(), rowWidget);
        const bool ripple = action == EditorShortcutAction::rippleTrimPrevious || action == EditorShortcutAction::rippleTrimNext;
        title->setToolTip(ripple ? QStringLiteral("선택 트랙의 경계까지 지우고 모든 트랙을 당김") : title->text());
        row->addWidget(title);
        row->addStretch(1);
        // Creates the action's row entry. References into a std::map stay valid while further rows
        // are added.
        Row& entry = rows_[action];
        for (const ModifierToggle& toggle : kToggles) {
            auto* button = new QToolButton(rowWidget);
            button->setText(QString::fromLatin1(toggle.label));
            button->setCheckable(true);
            button->setFont(studioFont(11));
            button->setFixedWidth(44);
            button->setStyleSheet(modifierToggleStyle());
            button->setAccessibleName(QString::fromLatin1(toggle.label));
            // Copied to a local so that the handler, which runs long after this loop, captures the
            // bit itself.
            const std::int64_t member = toggle.member;
            connect(button, &QToolButton::toggled, this, [this, action, member](bool on) {
                auto found = draft_.find(action);
                // Switching a modifier on for an action without a binding creates one with an
                // empty key, so the toggles can be set before the key is typed. Switching one off
                // where there is no binding changes nothing. With bit 4 added, a raw value of 1
                // becomes 5; clearing bit 1 then leaves 4.
                if (on) {
                    if (found == draft_.end()) found = draft_.emplace(action, EditorKeyBinding{"", {}}).first;
                    found->second.modifiers.raw |= member;
                } else if (found != draft_.end()) {
                    found->second.modifiers.raw &= ~member;
                }
            });
            row->addWidget(button);
            entry.toggles[member] = button;
        }
        auto* key = new QLineEdit(rowWidget);
        key->setPlaceholderText(QStringLiteral("미지정"));
        key->setFont(studioFont(12.5));
        key->setFixedWidth(85);
        key->setToolTip(QStringLiteral("특수 키: space, left, right, up, down, home, end, delete · 빈칸은 미지정"));
        // textEdited reports the user's typing but not setText(), so the lowercase rewrite below
        // does not call this handler again.
        connect(key, &QLineEdit::textEdited, this, [this, action, key](const QString& text) {
            const QString lowered = text.toLower();
            if (lowered != text) {
                // setText() moves the cursor to the end. Restoring it lets the user type in the
                // middle: an "S" put before "pace" becomes "space" with the cursor still after the
                // first letter.
                const int cursor = key->cursorPosition();
                key->setText(lowered);
                key->setCursorPosition(cursor);
            }
            auto found = draft_.find(action);
            // Replaces the key and carries the modifiers over. Emptying the field keeps the entry
            // with an empty key, so its toggles still apply when a new key is typed.
            ShortcutModifiers modifiers = found == draft_.end() ? ShortcutModifiers{} : found->second.modifiers;
            draft_[action] = EditorKeyBinding{lowered.toStdString(), modifiers};
        });
        row->addWidget(key);
        entry.key = key;
        rows->addWidget(rowWidget);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    message_ = studioLabel(QString(), 12.5, QFont::Normal, StudioPalette::primaryText(), this);
    message_->setMinimumHeight(28);
    message_->setWordWrap(true);
    column->addWidget(message_);

    auto* bottom = new QHBoxLayout();
    auto* defaults = new StudioActionButton(QStringLiteral("Premiere 기반 기본값"), this);
    auto* saveButton = new StudioActionButton(QStringLiteral("저장"), this);
    // The default button of a dialog also answers the Enter key.
    saveButton->setDefault(true);
    connect(defaults, &QPushButton::clicked, this, [this] { restoreDefaults(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    bottom->addWidget(defaults);
    bottom->addStretch(1);
    bottom->addWidget(saveButton);
    column->addLayout(bottom);
    // Comes last because it fills the row widgets, which must all exist by now.
    showDraft();
}

QString ShortcutSettingsView::message() const { return message_->text(); }

// Both lookups use at(), so an action without a row or a value that is no toggle's bit throws
// std::out_of_range.
QToolButton* ShortcutSettingsView::modifierToggle(EditorShortcutAction action, std::int64_t member) const {
    return rows_.at(action).toggles.at(member);
}

// Shows the draft in all rows; an action missing from it gets an empty key field and unchecked
// toggles.
void ShortcutSettingsView::showDraft() {
    for (auto& [action, row] : rows_) {
        auto found = draft_.find(action);
        const bool present = found != draft_.end();
        row.key->setText(present ? toQString(found->second.key) : QString());
        for (auto& [member, button] : row.toggles) {
            // setChecked() would emit toggled, whose handler writes to the draft being shown here.
            // The key field needs no blocker, as setText() does not emit textEdited.
            QSignalBlocker quiet(button);
            button->setChecked(present && found->second.modifiers.contains(member));
        }
    }
}

// Unsaved edits are replaced by the defaults, but the settings in use stay as they are until
// save(), which is what the message tells the user.
void ShortcutSettingsView::restoreDefaults() {
    draft_ = EditorShortcutSettings::defaultBindings();
    showDraft();
    message_->setText(QString::fromUtf8(kDefaultsMessage));
}

// Builds a separate set without the actions whose key is empty once normalised, which leaves them
// unassigned. They stay in the draft, so a row with Ctrl checked and no key looks the same after
// saving.
void ShortcutSettingsView::save() {
    EditorShortcutBindings proposed;
    for (const auto& [action, binding] : draft_)
        if (!EditorShortcutSettings::normalizedKey(binding.key).empty()) proposed.emplace(action, binding);
    // An empty result means the set was accepted; otherwise it holds the text to show. The draft
    // is kept either way, so the user can correct a refused set and save again.
    std::optional<std::string> refusal = settings_.apply(proposed);
    message_->setText(refusal ? toQString(*refusal) : QString::fromUtf8(kSavedMessage));
}

}  // namespace kavri
