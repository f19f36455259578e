/*
 * Builds the assisted-editing chat panel and keeps its widgets in step with two shared stores.
 * Clicks and typing write to a store or call it, and the subscriptions made in the constructor
 * lead back to refresh() for the controls, rebuildConversation() for the messages and
 * presentTransfer() for the consent sheet. The updating_ flag breaks the loop that would arise
 * when refresh() sets a widget whose change signal writes to the store. Widgets are created before
 * the subscriptions, because the callbacks use them without null checks.
 */
#include "AIEditingPanel.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "AIEditing/AIAssistantRegistry.hpp"
#include "AIConnectionSheet.hpp"
#include "AISkillsSheet.hpp"
#include "AITransferConfirmationSheet.hpp"
#include "Platform/Foundation/TextSearch.hpp"
#include "Platform/Foundation/UnicodeScalars.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {
namespace {

// This text tells the user what is sent, including the limit of eight recent messages. It is only
// a literal, so it has to be kept in step by hand with what the store sends.
constexpr const char* kRequestTip =
    "선택한 AI 서비스로 요청과 활성 스킬을 보냅니다. 영상 편집은 최근 대화 최대 8개와 타임라인 편집 정보를 "
    "포함합니다. 이름 포함 여부는 연결에서 변경할 수 있습니다.";

// The first color is for the unchecked state and the second for the checked one. name() gives a
// plain #rrggbb value, so any alpha in a palette color is dropped here.
QString segmentStyle() {
    return QStringLiteral(
        "QPushButton { padding: 3px 10px; border: 1px solid rgba(255,255,255,0.14); background: rgba(255,255,255,0.04); "
        "color: %1; } QPushButton:checked { background: rgba(255,255,255,0.16); color: %2; } "
        "QPushButton:disabled { color: rgba(255,255,255,0.35); }")
        .arg(StudioPalette::secondaryText().name(), StudioPalette::primaryText().name());
}

QPushButton* borderless(const QString& title, QWidget* parent) {
    auto* b = new QPushButton(title, parent);
    b->setFlat(true);
    b->setStyleSheet(QStringLiteral("color: %1; padding: 2px 6px;").arg(StudioPalette::primaryText().name()));
    return b;
}

}  // namespace

// The store is copied into both arguments rather than moved: the order in which arguments are
// initialized is unspecified, so a move could hand aiAssistantFor() an empty pointer.
AIEditingPanel::AIEditingPanel(std::shared_ptr<StudioStore> store, QWidget* parent)
    : AIEditingPanel(store, aiAssistantFor(store), parent) {}

AIEditingPanel::AIEditingPanel(std::shared_ptr<StudioStore> store, std::shared_ptr<AIEditingStore> assistant,
                               QWidget* parent)
    : QWidget(parent), store_(std::move(store)), assistant_(std::move(assistant)) {
    fillBackground(*this, StudioPalette::surface());
    setFont(studioFont(13));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(10, 10, 10, 10);
    header->setSpacing(8);
    provider_ = new QComboBox(this);
    provider_->setAccessibleName(QStringLiteral("AI"));
    provider_->setMaximumWidth(130);
    for (AIProvider p : kAIProviders) provider_->addItem(toQString(label(p)));
    // Connected after the items are added, because the first item added to an empty combo box
    // moves the index from -1 to 0 and would overwrite the store's provider. The row number
    // indexes kAIProviders here, while refresh() uses the enum value as the row, so that array
    // must follow the enum's values from zero.
    connect(provider_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!updating_ && index >= 0) assistant_->provider = kAIProviders[static_cast<std::size_t>(index)];
    });
    header->addWidget(provider_);
    header->addStretch(1);
    auto* skills = borderless(QStringLiteral("스킬"), this);
    auto* connection = borderless(QStringLiteral("연결"), this);
    connect(skills, &QPushButton::clicked, this, [this] { showSkills(); });
    connect(connection, &QPushButton::clicked, this, [this] { showConnection(); });
    header->addWidget(skills);
    header->addWidget(connection);
    column->addLayout(header);

    auto divider = [this] {
        auto* line = new QFrame(this);
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.08);"));
        return line;
    };
    column->addWidget(divider());

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The conversation widget follows the width of the viewport, which lets its word-wrapped
    // labels break there instead of widening the content.
    scroll_->setWidgetResizable(true);
    conversation_ = new QWidget(scroll_);
    fillBackground(*conversation_, StudioPalette::surface());
    entries_ = new QVBoxLayout(conversation_);
    entries_->setContentsMargins(12, 12, 12, 12);
    entries_->setSpacing(16);
    // This stretch stays the last item for the panel's lifetime. It pushes the messages to the
    // top, and rebuildConversation() relies on it being there.
    entries_->addStretch(1);
    scroll_->setWidget(conversation_);
    column->addWidget(scroll_, 1);

    notice_ = studioLabel(QString(), 12.5, QFont::Normal, StudioPalette::secondaryText(), this);
    notice_->setWordWrap(true);
    notice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    notice_->setContentsMargins(10, 10, 10, 10);
    notice_->setAutoFillBackground(true);
    QPalette noticePalette = notice_->palette();
    noticePalette.setColor(QPalette::Window, StudioPalette::white(0.035));
    notice_->setPalette(noticePalette);
    column->addWidget(notice_);
    column->addWidget(divider());

    auto* composer = new QVBoxLayout();
    composer->setContentsMargins(10, 10, 10, 10);
    composer->setSpacing(8);
    auto* kinds = new QHBoxLayout();
    kinds->setSpacing(0);
    editKind_ = new QPushButton(QStringLiteral("영상 편집"), this);
    imageKind_ = new QPushButton(QStringLiteral("이미지 생성"), this);
    for (QPushButton* b : {editKind_, imageKind_}) {
        b->setCheckable(true);
        b->setStyleSheet(segmentStyle());
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        kinds->addWidget(b);
    }
    // These use clicked, which setChecked() does not emit, so refresh() can set both buttons
    // without writing the mode back to the store.
    connect(editKind_, &QPushButton::clicked, this, [this] { assistant_->imageMode = false; });
    connect(imageKind_, &QPushButton::clicked, this, [this] { assistant_->imageMode = true; });
    composer->addLayout(kinds);

    request_ = new QPlainTextEdit(this);
    request_->setAccessibleName(QStringLiteral("AI 편집 요청"));
    request_->setToolTip(QString::fromUtf8(kRequestTip));
    request_->setFrameShape(QFrame::NoFrame);
    request_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: rgba(0,0,0,0.2); padding: 8px; color: %1; }")
                                .arg(StudioPalette::primaryText().name()));
    const int line = request_->fontMetrics().lineSpacing();
    request_->setFixedHeight(2 * line + 24);
    // The height follows the number of paragraphs, held between 2 and 5; soft-wrapped lines do not
    // count. With a line spacing of 16, one paragraph gives 2 * 16 + 24 = 56 pixels and seven give
    // 5 * 16 + 24 = 104.
    connect(request_, &QPlainTextEdit::textChanged, this, [this, line] {
        const int lines = std::clamp(request_->document()->blockCount(), 2, 5);
        request_->setFixedHeight(lines * line + 24);
        // Text set by refresh() came from the store, so it stops here. The height has already been
        // adjusted by then, so a restored or cleared request gets the right size too.
        if (updating_) return;
        updating_ = true;
        assistant_->input = request_->toPlainText().toStdString();
        updating_ = false;
        refresh();
    });
    composer->addWidget(request_);

    auto* actions = new QHBoxLayout();
    auto* more = new QToolButton(this);
    more->setIcon(symbolIcon("ellipsis"));
    more->setFixedSize(24, 22);
    more->setAutoRaise(true);
    more->setPopupMode(QToolButton::InstantPopup);
    more->setAccessibleName(QStringLiteral("더 보기"));
    more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    auto* menu = new QMenu(more);
    connect(menu->addAction(QStringLiteral("마지막 편집을 스킬로 저장")), &QAction::triggered, this,
            [this] { saveLastEditAsSkill(); });
    connect(menu->addAction(QStringLiteral("대화 지우기")), &QAction::triggered, this, [this] { clearConversation(); });
    more->setMenu(menu);
    actions->addWidget(more);
    actions->addStretch(1);
    spinner_ = new QProgressBar(this);
    // An empty range turns the bar into a busy indicator without a percentage.
    spinner_->setRange(0, 0);
    spinner_->setFixedSize(60, 6);
    spinner_->setTextVisible(false);
    stop_ = new QPushButton(QStringLiteral("중단"), this);
    connect(stop_, &QPushButton::clicked, this, [this] { assistant_->cancel(); });
    send_ = new QPushButton(QStringLiteral("보내기"), this);
    // The request text is not passed along: the textChanged handler has already copied it into the
    // assistant's input.
    connect(send_, &QPushButton::clicked, this, [this] { assistant_->send(*store_); });
    actions->addWidget(spinner_);
    actions->addWidget(stop_);
    actions->addWidget(send_);
    composer->addLayout(actions);
    column->addLayout(composer);

    // The parameter is generic because the signals carry different value types. The value is
    // ignored, since refresh() reads the current state of both stores itself.
    auto changed = [this](const auto&) { refresh(); };
    connections_.push_back(assistant_->provider.subscribe(changed));
    connections_.push_back(assistant_->imageMode.subscribe(changed));
    connections_.push_back(assistant_->running.subscribe(changed));
    connections_.push_back(assistant_->notice.subscribe(changed));
    connections_.push_back(assistant_->input.subscribe(changed));
    connections_.push_back(store_->isBusy.subscribe(changed));
    connections_.push_back(assistant_->messages.subscribe([this](const auto&) { rebuildConversation(true); }));
    connections_.push_back(assistant_->transferDisclosure.subscribe([this](const auto&) { presentTransfer(); }));
    // The first fill does not scroll, but it records the message count, so later changes are
    // compared with what is already on display.
    rebuildConversation(false);
    refresh();
}

AIEditingPanel::~AIEditingPanel() {
    if (transferSheet_) transferSheet_->deleteLater();
}

// Every show hands the store's current project and session to the assistant, so a panel that was
// hidden while the project changed catches up before it is used.
void AIEditingPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    assistant_->switchContext(*store_->project, store_->session);
}

// Sets the controls from the stores in one pass, whichever signal fired. It may be called at any
// time and repeatedly, as it keeps no state of its own apart from the guard flag.
void AIEditingPanel::refresh() {
    updating_ = true;
    provider_->setCurrentIndex(static_cast<int>(*assistant_->provider));
    const QString typed = toQString(*assistant_->input);
    // setPlainText() resets the cursor and the undo history, so it runs only when the texts
    // differ. Without the comparison each keystroke would throw the caret back to the start.
    if (request_->toPlainText() != typed) request_->setPlainText(typed);
    updating_ = false;
    const bool running = *assistant_->running;
    const bool image = *assistant_->imageMode;
    editKind_->setChecked(!image);
    imageKind_->setChecked(image);
    // A running request locks the service, the kind and the text. The casts give the initializer
    // list a single element type.
    for (QWidget* w : {static_cast<QWidget*>(provider_), static_cast<QWidget*>(editKind_),
                       static_cast<QWidget*>(imageKind_), static_cast<QWidget*>(request_)})
        w->setEnabled(!running);
    request_->setPlaceholderText(image ? QStringLiteral("생성할 이미지를 설명하세요") : QStringLiteral("편집 요청…"));
    send_->setText(image ? QStringLiteral("이미지 생성") : QStringLiteral("보내기"));
    send_->setVisible(!running);
    // Sending needs a request that is not blank and a store that is not busy. While a request runs
    // the button is hidden altogether and the stop button takes its place.
    send_->setEnabled(!isBlank(*assistant_->input) && !*store_->isBusy);
    stop_->setVisible(running);
    spinner_->setVisible(running);
    const auto& notice = *assistant_->notice;
    notice_->setVisible(notice.has_value());
    notice_->setText(notice ? toQString(*notice) : QString());
}

// Discards the message blocks and builds them all again from the store's list. When scroll is set,
// the view moves to the end only if the number of messages has changed.
void AIEditingPanel::rebuildConversation(bool scroll) {
    // Stops at one item to keep the trailing stretch. takeAt() hands over ownership of the layout
    // item, which is deleted at once, while its widget goes through deleteLater() in case one of
    // its events is still being handled.
    while (entries_->count() > 1) {
        QLayoutItem* item = entries_->takeAt(0);
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    const auto& list = *assistant_->messages;
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto* block = new QWidget(conversation_);
        auto* layout = new QVBoxLayout(block);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(5);
        layout->addWidget(studioLabel(toQString(list[i].role), 11, QFont::DemiBold, StudioPalette::secondaryText(), block));
        auto* text = studioLabel(toQString(list[i].text), 13.5, QFont::Normal, StudioPalette::primaryText(), block);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(text);
        // Only the stretch is left at this point, so message i belongs at index i: three messages
        // take 0, 1 and 2 and the stretch ends up at 3.
        entries_->insertWidget(static_cast<int>(i), block);
    }
    // Any change in length counts, not only a longer list. Going from 4 messages to 5 scrolls,
    // whereas an edited text among the same 4 leaves the reader's position alone.
    const bool grew = list.size() != shownCount_;
    shownCount_ = list.size();
    // The scroll bar's maximum still belongs to the old content until the new blocks are laid out,
    // so the jump waits for the event loop. With scroll_ as context the timer is dropped if the
    // area is destroyed first.
    if (scroll && grew && !list.empty())
        QTimer::singleShot(0, scroll_, [bar = QPointer<QScrollBar>(scroll_->verticalScrollBar())] {
            if (bar) bar->setValue(bar->maximum());
        });
}

// Follows the store's pending disclosure: a value opens the consent sheet and an empty one closes
// it.
void AIEditingPanel::presentTransfer() {
    const auto& disclosure = *assistant_->transferDisclosure;
    if (!disclosure) {
        // Withdrawn by the store: close the sheet without answering it again.
        QPointer<AITransferConfirmationSheet> open = transferSheet_;
        // Cleared before done(), because handlers of finished run inside that call and may lead
        // back into this method, which then finds no sheet to close.
        transferSheet_ = nullptr;
        if (open) open->done(QDialog::Accepted);
        return;
    }
    if (transferSheet_) return;
    // The id is copied now, so that agreeing confirms the very disclosure shown in the sheet. The
    // reference above only tracks the store's current value.
    const Uuid id = disclosure->id;
    // The sheet's callbacks hold weak pointers, so an open sheet does not keep either store alive.
    // Consent is passed on only while both still exist.
    std::weak_ptr<AIEditingStore> weak = assistant_;
    std::weak_ptr<StudioStore> window = store_;
    transferSheet_ = new AITransferConfirmationSheet(
        *disclosure,
        [weak] {
            if (auto a = weak.lock()) a->withdrawTransfer();
        },
        [weak, window, id] {
            auto a = weak.lock();
            auto s = window.lock();
            if (a && s) a->confirmTransfer(id, *s);
        },
        this);
    // Deleting the sheet also empties the QPointer, after which the next disclosure can open a new
    // one.
    connect(transferSheet_, &QDialog::finished, transferSheet_, &QObject::deleteLater);
    // open() returns at once, so the answer arrives through the callbacks and not as a result
    // here.
    transferSheet_->open();
}

// Both a missing instruction and a failed save end up as the store's notice, which the panel shows
// through its subscription; no exception leaves this method.
void AIEditingPanel::saveLastEditAsSkill() {
    if (!assistant_->lastInstruction) {
        assistant_->notice = std::string(kAINothingToSaveMessage);
        return;
    }
    try {
        assistant_->saveLastInstructionAsSkill();
    } catch (...) {
        assistant_->notice = userFacingMessage(std::current_exception(), "ai-editing");
    }
}

// Assigning an empty list triggers the rebuild through the messages subscription. The last
// instruction is not touched here, so it can still be saved as a skill.
void AIEditingPanel::clearConversation() { assistant_->messages = std::vector<AIChatEntry>{}; }

// The sheet shares the assistant store and deletes itself on closing, so no pointer to it is kept.
void AIEditingPanel::showConnection() {
    auto* sheet = new AIConnectionSheet(assistant_, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

void AIEditingPanel::showSkills() {
    // The empty chooser makes the sheet ask for import files with its own file dialog.
    auto* sheet = new AISkillsSheet(assistant_, {}, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

}  // namespace kavri
