/*
 * Shows a search field over a list of commands and hands the chosen one to a callback. Typing,
 * arrow keys and changes in the store all lead to refresh, which discards the rows and builds them
 * again from a new search. The only state kept between refreshes is the query in the field and the
 * optional selection; the highlight is worked out from these and the current results. Commands
 * that are unsupported at the moment follow the others as disabled rows with their reason.
 */
#include "App/CommandSearchView.hpp"

#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/StudioStore.hpp"
#include "Store/StudioStoreCommandContext.hpp"

namespace kavri {

namespace {

// One result: the command's symbol, its title and, on the highlighted row, the Return mark.
class CommandRow : public QAbstractButton {
public:
    // A reason marks the row as unsupported; without one it is an ordinary, clickable result.
    // Highlight and reason are fixed for the life of the row, since refresh makes new rows instead
    // of updating old ones.
    CommandRow(StudioCommand command, bool highlighted, std::optional<std::string> reason, QWidget* parent)
        : QAbstractButton(parent), command_(command), highlighted_(highlighted), reason_(std::move(reason)),
          icon_(symbolIcon(commandSymbolName(command))) {
        setText(toQString(commandTitle(command)));
        setObjectName(toQString(toString(command)));
        setAccessibleName(text());
        setMinimumHeight(38);
        setFont(studioFont(14.5));
        setCursor(Qt::PointingHandCursor);
        // A button that is not checkable ignores setChecked. Painting reads highlighted_ and not
        // the checked state, so a click that toggles the latter does not change the look.
        setCheckable(true);
        setChecked(highlighted);  // assistive tools read the highlight as the checked state
        // Disabling the button keeps it from emitting clicked. The reason also goes into the
        // tooltip and the accessible description, because the painted text may be cut short.
        if (reason_) {
            setEnabled(false);
            setToolTip(toQString(*reason_));
            setAccessibleDescription(toolTip());
        }
    }
    StudioCommand command() const { return command_; }

protected:
    // Draws the whole row itself, with no base class painting. The highlight goes first so that
    // icon and text lie on top of it.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (highlighted_) {
            p.setPen(Qt::NoPen);
            p.setBrush(StudioPalette::white(0.09));
            p.drawRoundedRect(rect(), 6, 6);
        }
        int x = 12;
        icon_.paint(&p, QRect(x + 1, (height() - 18) / 2, 18, 18), Qt::AlignCenter,
                    reason_ ? QIcon::Disabled : QIcon::Normal);
        // Moves from the icon to the text: 12 + 20 + 12 puts the title at 44.
        x += 20 + 12;
        p.setFont(font());
        QFontMetrics metrics(font());
        p.setPen(reason_ ? StudioPalette::secondaryText() : StudioPalette::primaryText());
        // A highlighted row reserves 42 pixels for the Return mark and its margins, others just
        // 12. In a row 400 wide the title gets 400 - 44 - 42 = 314 or 344.
        int trailing = highlighted_ ? 12 + 18 + 12 : 12;
        QRect textRect(x, 0, width() - x - trailing, height());
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text());
        if (reason_) {
            // The reason starts 10 pixels after the title and is elided to what remains. With a
            // title 100 wide in a row of 400 it starts at 154 and has 234. It needs no room for
            // the Return mark, as refresh never highlights a row with a reason.
            int after = x + metrics.horizontalAdvance(text()) + 10;
            p.setFont(studioFont(12));
            p.setPen(StudioPalette::mutedText());
            QString reason = QFontMetrics(p.font()).elidedText(toQString(*reason_), Qt::ElideRight, width() - after - 12);
            p.drawText(QRect(after, 0, width() - after - 12, height()), Qt::AlignVCenter | Qt::AlignLeft, reason);
        }
        if (highlighted_)
            symbolIcon("return").paint(&p, QRect(width() - 12 - 18, (height() - 16) / 2, 18, 16), Qt::AlignCenter,
                                       QIcon::Disabled);
    }

private:
    StudioCommand command_;
    bool highlighted_;
    std::optional<std::string> reason_;
    QIcon icon_;
};

}  // namespace

CommandSearchView::CommandSearchView(std::shared_ptr<StudioStore> store, std::function<void(StudioCommand)> onSelect,
                                     QWidget* parent)
    : QDialog(parent), store_(std::move(store)), onSelect_(std::move(onSelect)) {
    setWindowTitle(QStringLiteral("명령 검색"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(kSize);
    setFont(studioFont(14.5));
    fillBackground(*this, StudioPalette::surface());
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, StudioPalette::primaryText());
    colours.setColor(QPalette::Text, StudioPalette::primaryText());
    setPalette(colours);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 16, 16, 16);
    searchRow->setSpacing(10);
    auto* glass = new QLabel(this);
    glass->setPixmap(symbolIcon("magnifyingglass").pixmap(18, 18, QIcon::Disabled));
    searchRow->addWidget(glass);
    field_ = new QLineEdit(this);
    field_->setPlaceholderText(QStringLiteral("기능 검색"));
    field_->setAccessibleName(QStringLiteral("기능 검색"));
    field_->setFrame(false);
    field_->setFont(studioFont(14.5));
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    // The field holds the keyboard focus, so the arrow keys reach it and not the dialog; the
    // filter sees them first.
    field_->installEventFilter(this);
    searchRow->addWidget(field_, 1);
    closeButton_ = new QToolButton(this);
    closeButton_->setIcon(symbolIcon("xmark"));
    closeButton_->setFixedSize(24, 24);
    closeButton_->setAutoRaise(true);
    closeButton_->setAccessibleName(QStringLiteral("검색 닫기"));
    closeButton_->setToolTip(QStringLiteral("검색 닫기"));
    searchRow->addWidget(closeButton_);
    stack->addLayout(searchRow);

    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    fillBackground(*divider, StudioPalette::white(0.1));
    stack->addWidget(divider);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->viewport()->setAutoFillBackground(false);
    list_ = new QWidget;
    list_->setAutoFillBackground(false);
    listColumn_ = new QVBoxLayout(list_);
    listColumn_->setContentsMargins(8, 8, 8, 8);
    listColumn_->setSpacing(2);
    // This label stays in the list column for good and is only shown or hidden. It is not a
    // button, so rows() passes over it and refresh does not delete it.
    auto* emptyText = new QLabel(QStringLiteral("검색 결과 없음"), list_);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyText->setMinimumHeight(80);
    QPalette muted = emptyText->palette();
    muted.setColor(QPalette::WindowText, StudioPalette::secondaryText());
    emptyText->setPalette(muted);
    empty_ = emptyText;
    listColumn_->addWidget(empty_);
    // The stretch takes up the spare height, so a short list stays at the top.
    listColumn_->addStretch(1);
    scroll_->setWidget(list_);
    stack->addWidget(scroll_, 1);

    // A selection belongs to the old results, so it is dropped before the list is rebuilt for the
    // new query.
    connect(field_, &QLineEdit::textChanged, this, [this] {
        selected_ = std::nullopt;
        refresh();
    });
    connect(field_, &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(closeButton_, &QToolButton::clicked, this, [this] { close(); });

    // The generic parameter lets one lambda serve properties of different types. The value is
    // ignored, because refresh reads the store afresh.
    auto refreshOnChange = [this](const auto&) { refresh(); };
    connections_.push_back(store_->project.subscribe(refreshOnChange));
    connections_.push_back(store_->isBusy.subscribe(refreshOnChange));
    connections_.push_back(store_->selectedLayer.subscribe(refreshOnChange));
    connections_.push_back(store_->selectedClip.subscribe(refreshOnChange));
    connections_.push_back(store_->saveURL.subscribe(refreshOnChange));
    connections_.push_back(store_->showingHome.subscribe(refreshOnChange));
    refresh();
}

// The store callbacks capture a raw this, so the connections go first, before the other members.
CommandSearchView::~CommandSearchView() { connections_.clear(); }

// Searches again on each call instead of caching, so Return and the arrow keys act on the current
// state of the store and not on what was last drawn.
std::vector<StudioCommand> CommandSearchView::results() const {
    std::vector<StudioCommand> found = searchCommands(field_->text().toStdString(), commandContext(*store_));
    std::erase_if(found, [this](StudioCommand c) { return commandUnsupportedReason(*store_, c).has_value(); });
    return found;
}

// The same search with the opposite test, so a found command falls into exactly one of the two
// lists.
std::vector<StudioCommand> CommandSearchView::unsupportedResults() const {
    std::vector<StudioCommand> found = searchCommands(field_->text().toStdString(), commandContext(*store_));
    std::erase_if(found, [this](StudioCommand c) { return !commandUnsupportedReason(*store_, c).has_value(); });
    return found;
}

// The kavri:: prefix is needed, because inside the class the member of the same name hides the
// free function.
std::optional<StudioCommand> CommandSearchView::highlightedCommand() const {
    return kavri::highlightedCommand(results(), selected_);
}

// Steps through the supported results only, so the highlight never lands on a disabled row. With
// no results the selection stays as it was.
void CommandSearchView::moveSelection(int step) {
    std::vector<StudioCommand> found = results();
    if (found.empty()) return;
    selected_ = movedSelection(found, selected_, step);
    refresh();
}

// Returns true only when the key was used, which tells eventFilter to stop it.
bool CommandSearchView::handleArrowKey(int key) {
    if (key != Qt::Key_Up && key != Qt::Key_Down) return false;
    if (composing_) return false;  // the input method owns the key while a syllable is composed
    moveSelection(key == Qt::Key_Down ? +1 : -1);
    return true;
}

// Return does nothing when no command is highlighted, as with an empty result list.
void CommandSearchView::submit() {
    if (auto command = highlightedCommand()) onSelect_(*command);
}

// Only clears the flag in the store; it does not hide the dialog itself.
void CommandSearchView::close() { store_->showingCommandSearch = false; }

// Returns the rows from top to bottom, disabled ones included. The stretch has no widget, and the
// cast of a null pointer gives null, so it is skipped.
std::vector<QAbstractButton*> CommandSearchView::rows() const {
    std::vector<QAbstractButton*> out;
    for (int i = 0; i < listColumn_->count(); ++i)
        if (auto* row = dynamic_cast<QAbstractButton*>(listColumn_->itemAt(i)->widget())) out.push_back(row);
    return out;
}

QWidget* CommandSearchView::emptyLabel() const { return empty_; }

bool CommandSearchView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_) {
        // Preedit text is what the input method has not yet committed. A commit arrives with an
        // empty preedit, which gives the arrow keys back to the list.
        if (event->type() == QEvent::InputMethod)
            composing_ = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
        if (event->type() == QEvent::KeyPress && handleArrowKey(static_cast<QKeyEvent*>(event)->key())) return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CommandSearchView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    field_->setFocus();
}

void CommandSearchView::refresh() {
    // rows() returns its own vector, so taking rows out of the layout does not disturb the loop.
    // Deletion is deferred because a click can change the store and so bring control here while
    // the clicked row is still emitting its signal.
    for (QAbstractButton* row : rows()) {
        listColumn_->removeWidget(row);
        row->deleteLater();
    }
    std::vector<StudioCommand> found = results();
    std::optional<StudioCommand> highlighted = kavri::highlightedCommand(found, selected_);
    int index = 0;
    QAbstractButton* highlightedRow = nullptr;
    for (StudioCommand command : found) {
        auto* row = new CommandRow(command, command == highlighted, std::nullopt, list_);
        connect(row, &QAbstractButton::clicked, this, [this, command] { onSelect_(command); });
        // The index runs on through both loops and keeps the rows ahead of the label and the
        // stretch. With 3 supported and 2 unsupported commands the rows take places 0 to 4 and the
        // label moves to 5.
        listColumn_->insertWidget(index++, row);
        if (command == highlighted) highlightedRow = row;
    }
    std::vector<StudioCommand> unsupported = unsupportedResults();
    // These rows get no click handler and are never highlighted; they only explain why a command
    // is unavailable.
    for (StudioCommand command : unsupported)
        listColumn_->insertWidget(index++, new CommandRow(command, false, commandUnsupportedReason(*store_, command), list_));
    empty_->setVisible(found.empty() && unsupported.empty());
    // Scrolls only for a selection made with the arrow keys. After typing selected_ is empty, so
    // the list does not jump.
    if (highlightedRow && selected_) {
        // Another refresh may delete the row before the queued call runs; the QPointer is then
        // null and the scroll is skipped. The margin of half the viewport height brings the row
        // towards the middle instead of just inside the edge.
        QPointer<QAbstractButton> target(highlightedRow);
        // The row's place is known once the layout has run.
        QMetaObject::invokeMethod(this, [this, target] {
            if (target) scroll_->ensureWidgetVisible(target, 0, scroll_->viewport()->height() / 2);
        }, Qt::QueuedConnection);
    }
}

}  // namespace kavri
