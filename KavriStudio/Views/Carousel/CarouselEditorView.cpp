/*
 * Builds the dialog for editing a carousel's cards and shows the store's state in it. The store
 * holds the document, while the view keeps the selected card, the errors, the preview picture and
 * the running tasks. Changes go through performChange, which runs a store operation and then calls
 * refresh; refresh re-reads the store, updates the widgets and asks for a preview. Colour and text
 * changes can leave a store edit open, and it has to be ended before a discrete change, a history
 * step, a save or closing. Previews and exports run on the rendering worker's queue from copies of
 * the document, and their results are checked against the session the dialog was opened for.
 */
#include "CarouselEditorView.hpp"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QUrl>
#include <QFrame>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "CarouselInspectorPanel.hpp"
#include "Platform/Interface/SheetHistoryView.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

QFrame* divider(QWidget* parent, bool vertical) {
    auto* line = new QFrame(parent);
    line->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.12);"));
    line->setFixedSize(vertical ? QSize(1, QWIDGETSIZE_MAX) : QSize(QWIDGETSIZE_MAX, 1));
    if (vertical) line->setMinimumHeight(1);
    return line;
}

// The tooltip and the accessible name are separate because they can differ: undo shows "실행 취소" as
// its tip, while the name read aloud also says that it belongs to the carousel.
QToolButton* iconButton(std::string_view symbol, const QString& tip, const QString& name, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setIcon(symbolIcon(symbol));
    b->setIconSize(QSize(16, 16));
    b->setToolTip(tip);
    b->setAccessibleName(name);
    b->setAutoRaise(true);
    return b;
}

// There is no default case, so a compiler can warn when a template is added without a symbol. A
// value outside the listed ones gives an empty view.
std::string_view templateSymbol(CarouselTemplate t) {
    switch (t) {
        case CarouselTemplate::glassCover: return "rectangle.on.rectangle";
        case CarouselTemplate::typography: return "text.alignleft";
        case CarouselTemplate::comparison: return "rectangle.split.2x1";
        case CarouselTemplate::steps: return "list.number";
        case CarouselTemplate::editorial: return "photo.on.rectangle";
    }
    return {};
}

// The first QImage only borrows the picture's pixel buffer, with rows packed at four bytes a pixel
// (a width of 540 gives 2160 bytes a row). copy() makes an image that owns its pixels and stays
// valid after the picture is gone.
QImage imageOf(const text::Picture& p) {
    QImage view(p.pixels.data(), p.width, p.height, p.width * 4, QImage::Format_RGBA8888_Premultiplied);
    return view.copy();
}

}  // namespace

// Reduces the project's assets to the four fields handed to the renderer. The result is a separate
// list that can be moved into a worker closure, so the worker does not read the store.
std::vector<CarouselPhotoAsset> carouselPhotoAssets(const CowList<MediaAsset>& assets) {
    std::vector<CarouselPhotoAsset> out;
    out.reserve(assets.size());
    for (const MediaAsset& a : assets) out.push_back({a.id, a.kind, a.path, a.name});
    return out;
}

// The session and workspace are remembered here and compared later to notice that the window has
// moved on. Both are read through store_, so store_ has to be declared before them in the class.
// The widgets are built first and filled by the refresh at the end, which touches nearly all of
// them.
CarouselEditorView::CarouselEditorView(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QDialog(parent), store_(std::move(store)), sessionID_(store_->session), workspace_(store_->project->workspace) {
    setWindowTitle(QStringLiteral("카드뉴스"));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(940, 620);
    resize(1100, 750);
    fillBackground(*this, StudioPalette::grey(0.105));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    column->addWidget(divider(this, false));
    auto* main = new QHBoxLayout();
    main->setSpacing(0);
    main->addWidget(makePageStrip());
    main->addWidget(divider(this, true));
    main->addWidget(makePreviewArea(), 1);
    main->addWidget(divider(this, true));
    inspector_ = new CarouselInspectorPanel(*this, this);
    inspector_->setFixedWidth(290);
    main->addWidget(inspector_);
    column->addLayout(main, 1);
    column->addWidget(divider(this, false));
    column->addWidget(makeBottomBar());

    history_ = new SheetHistoryView(this);
    history_->canUndo = [this] { return store_->canStepCarousel(sessionID_, false); };
    history_->canRedo = [this] { return store_->canStepCarousel(sessionID_, true); };
    // Ends a pending colour commit and the open edit before asking whether a step is possible, so
    // the answer takes the edit just ended into account. Unlike stepHistory, it leaves the
    // keyboard focus where it is.
    auto keyStep = [this](bool redo) {
        colorCommit_.reset();
        store_->endCarouselEdit(sessionID_);
        if (store_->canStepCarousel(sessionID_, redo))
            store_->applyUndoRedo(redo, WorkspaceHistory::StepScope::carousel);
    };
    history_->undoAction = [keyStep] { keyStep(false); };
    history_->redoAction = [keyStep] { keyStep(true); };

    // Besides refreshing, this watches for the project changing underneath the dialog. Another
    // session, another workspace or a missing carousel closes it, since its edits would no longer
    // have the document they were meant for.
    connections_.push_back(store_->project.subscribe([this](const StudioProject&) {
        if (store_->session != sessionID_ || store_->project->workspace != workspace_ || !store_->project->carousel)
            return closeForLostContext();
        refresh();
    }));
    connections_.push_back(store_->isBusy.subscribe([this](bool) { refresh(); }));
    refresh();
}

// The store subscriptions go first, so no notification arrives while the rest is taken down. The
// preview and export completions hold a plain this, so their tasks are released here while the
// members still exist.
CarouselEditorView::~CarouselEditorView() {
    connections_.clear();
    previewTask_.reset();
    previewPause_.reset();
    colorCommit_.reset();
    exportTask_.reset();
}

// ---- derived state ----

std::optional<CarouselPage> CarouselEditorView::selectedPage() const {
    // Returns a copy of the selected card. When nothing is selected, or the selected id is no
    // longer in the document, for example after undoing an added card, the first card stands in.
    // selectedID_ itself is left unchanged.
    const auto& carousel = store_->project->carousel;
    if (!carousel || carousel->pages.empty()) return std::nullopt;
    if (selectedID_)
        for (const CarouselPage& p : carousel->pages)
            if (p.id == *selectedID_) return p;
    return carousel->pages.front();
}

// Goes through selectedPage, so the same fallback applies: an id that is gone gives index 0. Empty
// only when there is no carousel or it has no cards.
std::optional<std::size_t> CarouselEditorView::selectedIndex() const {
    const auto page = selectedPage();
    if (!page) return std::nullopt;
    const auto& pages = store_->project->carousel->pages;
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (pages[i].id == page->id) return i;
    return std::nullopt;
}

// The common gate for changes: the store must still be in the dialog's session and not busy, and
// no export may be running.
bool CarouselEditorView::canEdit() const { return store_->session == sessionID_ && !*store_->isBusy && !exporting_; }

// Photos that can be placed on a card: images and raw files, without the pictures rendered for
// captions and texts. With picksOnly set, an asset that has no culling data is left out as well,
// not just one with another flag.
std::vector<MediaAsset> CarouselEditorView::photoCandidates() const {
    std::vector<MediaAsset> out;
    for (const MediaAsset& a : store_->project->assets) {
        if (a.kind != MediaKind::image && a.kind != MediaKind::raw) continue;
        if (a.purpose == MediaAssetPurpose::captionRender || a.purpose == MediaAssetPurpose::textRender) continue;
        if (picksOnly && !(a.culling && a.culling->flag == PhotoCullingFlag::pick)) continue;
        out.push_back(a);
    }
    return out;
}

// ---- changes ----

void CarouselEditorView::finishEditing() {
    // Cleared before the focus is dropped, so a textFocusChanged call without a key, made while
    // the field loses focus, sees no difference and returns at once.
    textFocus_.reset();
    // Ending the field's editing delivers its last text, which may still open the gesture.
    if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) focus->clearFocus();
    colorCommit_.reset();
    store_->endCarouselEdit(sessionID_);
}

// The path that changes to the carousel take. An interactive change opens an edit and leaves it
// open, so following changes can join it until the colour timer, a focus change or finishEditing
// ends it. Any other change first ends what is open and so stands apart. The operation reports
// success by its return value; nothing happens when editing is not allowed.
void CarouselEditorView::performChange(bool interactive,
                                       const std::function<bool(StudioStore&, const Uuid&)>& operation) {
    if (!canEdit()) return;
    if (interactive) store_->beginCarouselEdit(sessionID_);
    else finishEditing();
    if (operation(*store_, sessionID_)) {
        editingError_.reset();
    } else {
        // The store's error is moved into the dialog: it is shown in the bottom bar through
        // editingError_ and cleared in the store. The next change that succeeds removes the
        // message.
        editingError_ = *store_->error;
        store_->error = std::nullopt;
    }
    refresh();
}

// Applies a change to the card that is selected at the time of the call. The card is found again
// by id inside the store's document, because the copy from selectedPage is not what gets stored.
// If the id is not there, the document is left as it was.
void CarouselEditorView::updateSelectedPage(bool interactive, const std::function<void(CarouselPage&)>& change) {
    const auto page = selectedPage();
    if (!page) return;
    const Uuid id = page->id;
    performChange(interactive, [id, change](StudioStore& s, const Uuid& session) {
        return s.updateCarousel(session, [id, change](CarouselDocument& d) {
            for (CarouselPage& p : d.pages)
                if (p.id == id) return change(p);
        });
    });
}

void CarouselEditorView::restartColorCommit() {
    // Assigning the new timer drops the one before, so the edit ends kColorCommitDelay after the
    // last call and a run of colour changes shares one edit. The weak pointer to life_ lets the
    // callback do nothing once the view is gone.
    colorCommit_ = dispatch::MainQueue::shared()->startTimer(
        kColorCommitDelay, [life = std::weak_ptr<CarouselEditorView*>(life_)] {
            auto view = life.lock();
            if (!view) return;
            (*view)->colorCommit_.reset();
            (*view)->store_->endCarouselEdit((*view)->sessionID_);
        });
}

// The key names the text field that has the focus, and is empty when none has. Moving from one
// field to another ends the first field's edit, so typing in two fields does not run together. A
// repeated report of the same key is ignored, which keeps the open edit going.
void CarouselEditorView::textFocusChanged(const std::optional<std::string>& key) {
    if (key == textFocus_) return;
    textFocus_ = key;
    colorCommit_.reset();
    store_->endCarouselEdit(sessionID_);
    refresh();
}

void CarouselEditorView::setSize(CarouselSizePreset size) {
    performChange(false, [size](StudioStore& s, const Uuid& id) { return s.setCarouselSize(id, size); });
}

// Editing is finished before the selection moves. The field's last text is applied to whichever
// card is selected at that moment, so with the order reversed it would land on the newly chosen
// card.
void CarouselEditorView::selectPage(const Uuid& pageID) {
    finishEditing();
    selectedID_ = pageID;
    refresh();
}

void CarouselEditorView::addPage() {
    const auto& carousel = store_->project->carousel;
    if (!carousel || carousel->pages.size() >= kCarouselMaxPages) return;
    // Created here and not inside the store operation, so its id is known for selecting it
    // afterwards.
    const CarouselPage page;
    // The new card goes right after the selected one: with index 1 selected among three cards, it
    // is inserted at position 2. In a carousel without cards, size() - 1 wraps to the largest
    // value and after + 1 wraps back to 0, so the card is inserted at the start.
    const std::size_t after = selectedIndex().value_or(carousel->pages.size() - 1);
    performChange(false, [&page, after](StudioStore& s, const Uuid& id) {
        return s.updateCarousel(id, [&page, after](CarouselDocument& d) {
            d.pages.insert(d.pages.begin() + std::ptrdiff_t(std::min(d.pages.size(), after + 1)), page);
        });
    });
    // performChange has already refreshed, but with the old selection, so the view is refreshed
    // again once the new card is selected.
    selectedID_ = page.id;
    refresh();
}

void CarouselEditorView::movePage(int offset) {
    const auto index = selectedIndex();
    if (!index || !store_->project->carousel) return;
    // Computed as a signed number so that moving the first card forward gives -1 and is refused;
    // in std::size_t it would wrap to a huge index.
    const long long target = static_cast<long long>(*index) + offset;
    if (target < 0 || target >= static_cast<long long>(store_->project->carousel->pages.size())) return;
    // Taken before the move. When no card was chosen explicitly, the first card counts as selected
    // by position, and after the move that would be a different card. Storing the id keeps the
    // selection on the card that moved.
    const Uuid id = selectedPage()->id;
    performChange(false, [i = *index, offset](StudioStore& s, const Uuid& session) {
        return s.moveCarouselPage(session, i, offset);
    });
    selectedID_ = id;
    refresh();
}

void CarouselEditorView::duplicatePage() {
    const auto page = selectedPage();
    const auto index = selectedIndex();
    if (!page || !index || store_->project->carousel->pages.size() >= kCarouselMaxPages) return;
    CarouselPage copy = *page;
    // Cards are looked up and selected by id, so the copy needs its own; with a shared id, lookups
    // would stop at whichever of the two comes first.
    copy.id = Uuid::random();
    performChange(false, [&copy, i = *index](StudioStore& s, const Uuid& id) { return s.insertCarouselPage(id, copy, i); });
    selectedID_ = copy.id;
    refresh();
}

void CarouselEditorView::deletePage() {
    const auto index = selectedIndex();
    if (!index || !store_->project->carousel) return;
    const auto& pages = store_->project->carousel->pages;
    // Deleting needs at least two cards, so one is left to select. With three cards, deleting
    // index 2 selects index 1, and deleting index 0 selects the card at index 1, which then moves
    // up to index 0.
    const std::size_t n = pages.size();
    if (n <= 1) return;
    // The card before a deleted last card is selected afterwards, otherwise the card after it.
    const Uuid next = pages[*index == n - 1 ? *index - 1 : *index + 1].id;
    // next is already a copy of the id. pages refers into the store's document, so it must not be
    // read after this call.
    performChange(false, [i = *index](StudioStore& s, const Uuid& id) { return s.removeCarouselPage(id, i); });
    selectedID_ = next;
    refresh();
}

void CarouselEditorView::stepHistory(bool redo) {
    // Has to come before canStepCarousel: text still in a focused field is delivered now and may
    // itself add something to undo.
    finishEditing();
    store_->endCarouselEdit(sessionID_);
    if (store_->canStepCarousel(sessionID_, redo)) store_->applyUndoRedo(redo, WorkspaceHistory::StepScope::carousel);
    refresh();
}

// ---- closing ----

void CarouselEditorView::reject() {
    if (exporting_ && !closing_) return;  // the running export is cancelled first
    // closeForLostContext does this clean-up itself and sets closing_ beforehand, so its later
    // call skips the block and is not held back by a running export either.
    if (!closing_) {
        closing_ = true;
        previewTask_.reset();
        previewPause_.reset();
        colorCommit_.reset();
        store_->endCarouselEdit(sessionID_);
    }
    QDialog::reject();
}

// Covers the ways of hiding the dialog that do not go through reject, so no edit is left open in
// the store once the window is out of sight.
void CarouselEditorView::hideEvent(QHideEvent* event) {
    colorCommit_.reset();
    store_->endCarouselEdit(sessionID_);
    QDialog::hideEvent(event);
}

// The window moved on to another document, workspace or a project without a carousel.
void CarouselEditorView::closeForLostContext() {
    // Ending the edit below may notify the project's subscribers again; the flag makes a second
    // call return at once.
    if (closing_) return;
    closing_ = true;
    // Cancelled but not released, so its completion can still run and clear exporting_.
    if (exportTask_) exportTask_->cancel();
    previewTask_.reset();
    previewPause_.reset();
    colorCommit_.reset();
    store_->endCarouselEdit(sessionID_);
    // This runs inside the store's project notification, so the dialog is closed from the main
    // queue once that has returned. By then the view may already be destroyed, which the weak
    // pointer detects.
    dispatch::MainQueue::shared()->post([life = std::weak_ptr<CarouselEditorView*>(life_)] {
        if (auto view = life.lock()) (*view)->reject();
    });
}

// ---- layout ----

QWidget* CarouselEditorView::makeHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    row->addWidget(studioLabel(QStringLiteral("카드뉴스"), 15, QFont::DemiBold, StudioPalette::primaryText(), header));
    auto* sizeLabel = studioLabel(QStringLiteral("크기"), 12, QFont::Normal, StudioPalette::secondaryText(), header);
    row->addWidget(sizeLabel);
    sizePicker_ = new QComboBox(header);
    sizePicker_->setAccessibleName(QStringLiteral("크기"));
    sizePicker_->setFixedWidth(200);
    for (CarouselSizePreset p : {CarouselSizePreset::portrait, CarouselSizePreset::square, CarouselSizePreset::story})
        sizePicker_->addItem(toQString(title(p)), int(p));
    // activated is sent for a choice made by the user and not for setCurrentIndex, so refresh can
    // set the current size without writing it back to the store.
    connect(sizePicker_, &QComboBox::activated, this,
            [this](int index) { setSize(CarouselSizePreset(sizePicker_->itemData(index).toInt())); });
    row->addWidget(sizePicker_);
    canvasSize_ = studioLabel(QString(), 11, QFont::Normal, StudioPalette::secondaryText(), header);
    row->addWidget(canvasSize_);
    row->addStretch(1);
    undo_ = iconButton("arrow.uturn.backward", QStringLiteral("실행 취소"), QStringLiteral("카드뉴스 실행 취소"), header);
    redo_ = iconButton("arrow.uturn.forward", QStringLiteral("다시 실행"), QStringLiteral("카드뉴스 다시 실행"), header);
    connect(undo_, &QToolButton::clicked, this, [this] { stepHistory(false); });
    connect(redo_, &QToolButton::clicked, this, [this] { stepHistory(true); });
    row->addWidget(undo_);
    row->addWidget(redo_);
    close_ = new QPushButton(QStringLiteral("닫기"), header);
    // Push buttons in a QDialog are auto-default, so Return in a text field could press one. This
    // is turned off for the dialog's push buttons for that reason.
    close_->setAutoDefault(false);
    connect(close_, &QPushButton::clicked, this, &CarouselEditorView::reject);
    row->addWidget(close_);
    return header;
}

QWidget* CarouselEditorView::makePageStrip() {
    auto* strip = new QWidget(this);
    strip->setFixedWidth(170);
    auto* column = new QVBoxLayout(strip);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* top = new QHBoxLayout();
    top->setContentsMargins(12, 12, 12, 12);
    top->addWidget(studioLabel(QStringLiteral("페이지"), 12, QFont::Normal, StudioPalette::primaryText(), strip));
    top->addStretch(1);
    add_ = iconButton("plus", QStringLiteral("페이지 추가"), QStringLiteral("페이지 추가"), strip);
    connect(add_, &QToolButton::clicked, this, [this] { addPage(); });
    top->addWidget(add_);
    column->addLayout(top);

    pageList_ = new QListWidget(strip);
    pageList_->setFrameShape(QFrame::NoFrame);
    pageList_->setIconSize(QSize(18, 18));
    pageList_->setSpacing(2);
    pageList_->setWordWrap(true);
    pageList_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    pageList_->setStyleSheet(QStringLiteral(
        "QListWidget { background: transparent; } "
        "QListWidget::item { padding: 6px; border-radius: 5px; color: rgb(230,230,230); } "
        "QListWidget::item:selected { background: rgba(255,255,255,0.10); }"));
    // The row carries its card's id in Qt::UserRole, written by refreshPageList. Using the id and
    // not the row number keeps the click tied to the card even if the order has changed.
    connect(pageList_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        selectPage(Uuid::parse(item->data(Qt::UserRole).toString().toStdString()).value_or(Uuid()));
    });
    column->addWidget(pageList_, 1);

    auto* commands = new QHBoxLayout();
    commands->setContentsMargins(14, 14, 14, 14);
    commands->setSpacing(12);
    moveForward_ = iconButton("chevron.up", QStringLiteral("앞으로 이동"), QStringLiteral("페이지 앞으로 이동"), strip);
    moveBack_ = iconButton("chevron.down", QStringLiteral("뒤로 이동"), QStringLiteral("페이지 뒤로 이동"), strip);
    duplicate_ = iconButton("plus.square.on.square", QStringLiteral("페이지 복제"), QStringLiteral("페이지 복제"), strip);
    delete_ = iconButton("trash", QStringLiteral("페이지 삭제"), QStringLiteral("페이지 삭제"), strip);
    connect(moveForward_, &QToolButton::clicked, this, [this] { movePage(-1); });
    connect(moveBack_, &QToolButton::clicked, this, [this] { movePage(+1); });
    connect(duplicate_, &QToolButton::clicked, this, [this] { duplicatePage(); });
    connect(delete_, &QToolButton::clicked, this, [this] { deletePage(); });
    for (QToolButton* b : {moveForward_, moveBack_, duplicate_, delete_}) commands->addWidget(b);
    commands->addStretch(1);
    column->addLayout(commands);
    return strip;
}

QWidget* CarouselEditorView::makePreviewArea() {
    auto* area = new QWidget(this);
    area->setAccessibleName(QStringLiteral("카드뉴스 미리보기"));
    area->setAutoFillBackground(true);
    QPalette palette = area->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(0.105f * 0.78f, 0.105f * 0.78f, 0.105f * 0.78f));
    area->setPalette(palette);
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    previewStack_ = new QStackedWidget(area);
    previewCanvas_ = new CarouselPreviewCanvas(previewStack_);

    auto* failed = new QWidget(previewStack_);
    auto* failedColumn = new QVBoxLayout(failed);
    failedColumn->addStretch(1);
    auto* icon = new QLabel(failed);
    icon->setPixmap(symbolIcon("exclamationmark.triangle").pixmap(32, 32));
    icon->setAlignment(Qt::AlignCenter);
    failedColumn->addWidget(icon);
    auto* heading = studioLabel(QStringLiteral("미리보기 확인"), 15, QFont::DemiBold, StudioPalette::primaryText(), failed);
    heading->setAlignment(Qt::AlignCenter);
    failedColumn->addWidget(heading);
    previewMessage_ = studioLabel(QString(), 12, QFont::Normal, StudioPalette::secondaryText(), failed);
    // Plain text keeps characters such as < in an error message from being read as markup.
    previewMessage_->setTextFormat(Qt::PlainText);
    previewMessage_->setWordWrap(true);
    previewMessage_->setAlignment(Qt::AlignCenter);
    failedColumn->addWidget(previewMessage_);
    auto* retry = new QPushButton(QStringLiteral("다시 시도"), failed);
    retry->setAutoDefault(false);
    // schedulePreview ignores a request equal to the last one. Raising the revision makes the
    // request differ, so the same card is rendered again.
    connect(retry, &QPushButton::clicked, this, [this] {
        ++retryRevision_;
        schedulePreview();
    });
    failedColumn->addWidget(retry, 0, Qt::AlignHCenter);
    failedColumn->addStretch(1);

    auto* waiting = new QWidget(previewStack_);
    auto* waitingColumn = new QVBoxLayout(waiting);
    auto* spinner = new QProgressBar(waiting);
    // A range of 0 to 0 turns the bar into a busy indicator without a percentage.
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(160);
    spinner->setTextVisible(false);
    waitingColumn->addWidget(spinner, 0, Qt::AlignCenter);

    // The order fixes the indexes used by refreshPreviewArea: 0 is the picture, 1 the failure with
    // its retry button, 2 the waiting indicator. The stack starts on waiting, as there is no
    // picture yet.
    previewStack_->addWidget(previewCanvas_);
    previewStack_->addWidget(failed);
    previewStack_->addWidget(waiting);
    previewStack_->setCurrentIndex(2);
    column->addWidget(previewStack_, 1);
    pageCounter_ = studioLabel(QString(), 11, QFont::Normal, StudioPalette::secondaryText(), area);
    pageCounter_->setAlignment(Qt::AlignCenter);
    column->addWidget(pageCounter_);
    return area;
}

QWidget* CarouselEditorView::makeBottomBar() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    // Makes the two error labels, one for editing and one for exporting, so that one kind of
    // message does not replace the other. The height is capped at three lines: a line spacing of
    // 14 gives 14 * 3 + 2 = 44 pixels, so a long message cannot push the bar up without limit.
    auto message = [bar] {
        auto* label = studioLabel(QString(), 11, QFont::Normal, QColor(255, 105, 97), bar);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setMaximumHeight(QFontMetrics(label->font()).lineSpacing() * 3 + 2);
        return label;
    };
    message_ = message();
    exportMessage_ = message();
    row->addWidget(message_);
    row->addWidget(exportMessage_);
    openFolder_ = new QPushButton(QStringLiteral("출력 폴더"), bar);
    openFolder_->setAutoDefault(false);
    connect(openFolder_, &QPushButton::clicked, this, [this] {
        if (outputFolder_) QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(outputFolder_->string())));
    });
    row->addWidget(openFolder_);
    row->addStretch(1);
    auto* progress = new QProgressBar(bar);
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedWidth(80);
    exportProgress_ = progress;
    row->addWidget(exportProgress_);
    cancelExport_ = new QPushButton(QStringLiteral("취소"), bar);
    cancelExport_->setAutoDefault(false);
    connect(cancelExport_, &QPushButton::clicked, this, [this] { cancelExport(); });
    row->addWidget(cancelExport_);
    save_ = new QPushButton(QStringLiteral("프로젝트 저장"), bar);
    save_->setAutoDefault(false);
    save_->setMinimumWidth(save_->sizeHint().width() + 16);
    // The open edit is ended first, so the document is not saved in the middle of one.
    connect(save_, &QPushButton::clicked, this, [this] {
        colorCommit_.reset();
        store_->endCarouselEdit(sessionID_);
        store_->saveDocument(false);
    });
    row->addWidget(save_);
    export_ = new QPushButton(QStringLiteral("PNG 내보내기"), bar);
    export_->setAutoDefault(false);
    export_->setDefault(false);
    export_->setStyleSheet(QStringLiteral(
        "QPushButton { background: rgb(64,118,186); color: white; border-radius: 5px; padding: 4px 12px; } "
        "QPushButton:disabled { background: rgba(64,118,186,0.35); color: rgba(255,255,255,0.5); }"));
    connect(export_, &QPushButton::clicked, this, [this] { exportPNG(); });
    row->addWidget(export_);
    return bar;
}

// ---- export ----

void CarouselEditorView::exportPNG() {
    if (!canEdit()) return;
    finishEditing();
    OpenPanelOptions panel;
    panel.canChooseDirectories = true;
    panel.canChooseFiles = false;
    panel.canCreateDirectories = true;
    panel.message = "카드뉴스 저장 위치";
    const std::vector<std::filesystem::path> chosen = store_->services().interface->runOpenPanel(panel);
    // Checked again because the session, the busy state or the carousel may have changed while the
    // panel was open. An empty list means that no folder was chosen.
    if (chosen.empty() || !canEdit() || !store_->project->carousel) return;
    CarouselDocument document = *store_->project->carousel;
    std::vector<CarouselPhotoAsset> assets = carouselPhotoAssets(store_->project->assets);
    // From here until the completion runs, canEdit is false, so the editing controls are disabled
    // and reject refuses to close the dialog.
    exporting_ = true;
    exportError_.reset();
    outputFolder_.reset();
    const Uuid session = sessionID_;
    // Captures copies and no this, so the worker does not touch the view or the store.
    auto work = [document = std::move(document), assets = std::move(assets), folder = chosen.front()](
                    const dispatch::CancellationToken& token) {
        return CarouselRenderingWorker::exportDocument(document, assets, folder, token);
    };
    exportTask_ = dispatch::Task<std::filesystem::path>::run(
        CarouselRenderingWorker::shared().queue(), std::move(work),
        [this, session](dispatch::Outcome<std::filesystem::path> outcome) {
            // Cleared for every outcome, cancellation and a changed session included; otherwise
            // the dialog would stay locked and could not be closed by the user. The result itself
            // is kept only for the same session, and a cancelled export leaves neither a message
            // nor a folder.
            exporting_ = false;
            if (store_->session == session && !outcome.isCancelled()) {
                if (outcome.hasValue()) outputFolder_ = outcome.value();
                else exportError_ = userFacingMessage(outcome.error(), "carousel export");
            }
            // This code runs as the task's own completion, so the task is released in a later turn
            // of the main queue and not from within itself.
            dispatch::MainQueue::shared()->post([life = std::weak_ptr<CarouselEditorView*>(life_)] {
                if (auto view = life.lock()) (*view)->exportTask_.reset();
            });
            refresh();
        });
    refresh();
}

void CarouselEditorView::cancelExport() {
    // Only asks the task to stop. The dialog keeps showing the export as running until the
    // completion clears exporting_.
    if (exportTask_) exportTask_->cancel();
}

// ---- showing the store ----

void CarouselEditorView::refresh() {
    const auto& carousel = store_->project->carousel;
    const bool editable = canEdit();
    const std::size_t n = carousel ? carousel->pages.size() : 0;
    const auto index = selectedIndex();

    const CarouselSizePreset size = carousel ? carousel->size : CarouselSizePreset::portrait;
    sizePicker_->setCurrentIndex(sizePicker_->findData(int(size)));
    sizePicker_->setEnabled(editable);
    canvasSize_->setText(carousel ? QStringLiteral("1080 × %1").arg(pixelSize(carousel->size).height) : QString());
    undo_->setEnabled(editable && store_->canStepCarousel(sessionID_, false));
    redo_->setEnabled(editable && store_->canStepCarousel(sessionID_, true));
    // These limits repeat the checks in addPage, movePage, duplicatePage and deletePage, so a
    // button is not offered when its action would do nothing. The two places have to be changed
    // together.
    add_->setEnabled(editable && n < kCarouselMaxPages);
    moveForward_->setEnabled(editable && index && *index > 0);
    moveBack_->setEnabled(editable && index && *index + 1 < n);
    duplicate_->setEnabled(editable && index && n < kCarouselMaxPages);
    delete_->setEnabled(editable && carousel && n >= 2);
    inspector_->setEnabled(editable);
    history_->enabled = editable;
    message_->setText(editingError_ ? toQString(*editingError_) : QString());
    message_->setVisible(editingError_.has_value());
    exportMessage_->setText(exportError_ ? toQString(*exportError_) : QString());
    exportMessage_->setVisible(exportError_.has_value());
    openFolder_->setVisible(outputFolder_.has_value());
    exportProgress_->setVisible(exporting_);
    cancelExport_->setVisible(exporting_);
    save_->setVisible(!exporting_);
    save_->setEnabled(editable);
    export_->setVisible(!exporting_);
    // A card whose preview failed blocks the export. previewError_ changes after this method has
    // run, so refreshPreviewArea sets the same state again when a preview finishes.
    export_->setEnabled(editable && !previewError_);
    close_->setEnabled(!exporting_);
    // The index counts from 0 and the label from 1: index 0 of five cards reads "1 / 5".
    pageCounter_->setText(index && carousel ? QStringLiteral("%1 / %2").arg(*index + 1).arg(n) : QString());
    refreshPageList();
    inspector_->refresh();
    // Can be called on each refresh, because a request that has not changed is dropped there.
    schedulePreview();
}

// Rows are added or removed at the end until the count fits, and then each is rewritten from its
// card. Keeping the existing rows avoids clearing and rebuilding the list on each refresh.
// takeItem hands the row over to the caller, which is why it is deleted here.
void CarouselEditorView::refreshPageList() {
    const auto& carousel = store_->project->carousel;
    const std::size_t n = carousel ? carousel->pages.size() : 0;
    // Rows and selection are changed by code here; blocking the list's signals keeps that from
    // looking like the user's doing.
    QSignalBlocker block(pageList_);
    while (std::size_t(pageList_->count()) > n) delete pageList_->takeItem(pageList_->count() - 1);
    while (std::size_t(pageList_->count()) < n) pageList_->addItem(new QListWidgetItem());
    const auto selected = selectedPage();
    for (std::size_t i = 0; i < n; ++i) {
        const CarouselPage& page = carousel->pages[i];
        QListWidgetItem* item = pageList_->item(int(i));
        const QString position = QString::number(i + 1);
        // An empty title gets a placeholder in the list. The second card with an empty title reads
        // "2. 새 카드", with the template's title on the line below.
        const QString shown = page.title.empty() ? QStringLiteral("새 카드") : toQString(page.title);
        item->setText(position + QStringLiteral(". ") + shown + QStringLiteral("\n") + toQString(title(page.templateKind)));
        item->setIcon(symbolIcon(templateSymbol(page.templateKind)));
        item->setData(Qt::UserRole, toQString(page.id.toString()));
        item->setData(Qt::AccessibleTextRole, position + QStringLiteral("번 페이지, ") + toQString(page.title));
        const bool isSelected = selected && selected->id == page.id;
        item->setSelected(isSelected);
        if (isSelected) pageList_->scrollToItem(item);
    }
}

// An error takes precedence over a picture, and a picture over the waiting indicator. The export
// button is updated here too, because a preview finishes without a call to refresh.
void CarouselEditorView::refreshPreviewArea() {
    export_->setEnabled(canEdit() && !previewError_);
    if (previewError_) {
        previewMessage_->setText(toQString(*previewError_));
        previewStack_->setCurrentIndex(1);
    } else if (!preview_.isNull()) {
        previewCanvas_->setPicture(preview_);
        previewStack_->setCurrentIndex(0);
    } else {
        previewStack_->setCurrentIndex(2);
    }
}

// ---- live preview ----

std::string CarouselEditorView::previewRequestData() const {
    // Describes what the preview depends on as one string for schedulePreview to compare: the
    // size, the selected card, the assets used on it and the retry count. Changing the title of
    // another card leaves the string as it is, so nothing is rendered. Anything new that affects
    // the picture has to be added here, or the preview will not follow it.
    Json request = Json::object();
    const auto& carousel = store_->project->carousel;
    const auto page = selectedPage();
    if (carousel) request["size"] = Json(carousel->size);
    if (page) request["page"] = Json(*page);
    Json assets = Json::array();
    if (page)
        for (const MediaAsset& a : store_->project->assets)
            if (std::find(page->photoAssetIDs.begin(), page->photoAssetIDs.end(), a.id) != page->photoAssetIDs.end())
                assets.push_back(Json(a));
    request["assets"] = assets;
    request["retry"] = retryRevision_;
    return request.dump();
}

// A new request cancels the running preview; the picture renders after a short pause so that
// a burst of typing renders once. The last picture stays until a newer one arrives.
void CarouselEditorView::schedulePreview() {
    std::string identity = previewRequestData();
    if (identity == previewIdentity_) return;
    // Stored when the render is scheduled, not when it succeeds, so a failed preview is not
    // started again by each refresh but waits for a change or a retry.
    previewIdentity_ = std::move(identity);
    previewTask_.reset();
    // Without a card there is nothing to render: the pending pause, the old picture and the old
    // error are dropped, so nothing from a previous card stays on screen.
    if (!selectedPage() || !store_->project->carousel) {
        previewPause_.reset();
        preview_ = QImage();
        previewError_.reset();
        refreshPreviewArea();
        return;
    }
    // Replacing the timer restarts the pause: five changes, each within kPreviewPause of the one
    // before, lead to one render after the last.
    previewPause_ = dispatch::MainQueue::shared()->startTimer(kPreviewPause, [life = std::weak_ptr<CarouselEditorView*>(life_)] {
        if (auto view = life.lock()) (*view)->runPreview();
    });
}

void CarouselEditorView::runPreview() {
    previewPause_.reset();
    const auto page = selectedPage();
    // The card or the carousel may have gone during the pause, so both are read again here, and
    // the render uses the state of this moment.
    if (!page || !store_->project->carousel) return;
    CarouselDocument document = *store_->project->carousel;
    std::vector<CarouselPhotoAsset> assets = carouselPhotoAssets(store_->project->assets);
    const Uuid session = sessionID_;
    auto work = [page = *page, document = std::move(document), assets = std::move(assets)](
                    const dispatch::CancellationToken& token) {
        return CarouselRenderingWorker::renderPage(page, document, assets, kPreviewMaxPixelSize, false, token);
    };
    previewTask_ = dispatch::Task<text::Picture>::run(
        CarouselRenderingWorker::shared().queue(), std::move(work),
        [this, session](dispatch::Outcome<text::Picture> outcome) {
            // A cancelled render leaves the picture and the error alone, as the request that
            // replaced it will set them.
            if (outcome.isCancelled()) return;
            if (outcome.hasValue()) {
                if (store_->session != session) return;
                preview_ = imageOf(outcome.value());
                previewError_.reset();
            } else {
                // The old picture is dropped along with the failure, since it no longer matches
                // the card. The next successful render sets the picture and clears the error.
                preview_ = QImage();
                previewError_ = userFacingMessage(outcome.error(), "carousel preview");
            }
            refreshPreviewArea();
        });
}

// ---- preview canvas ----

void CarouselPreviewCanvas::setPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

void CarouselPreviewCanvas::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // Fits the picture into the widget less 8 pixels in each direction, keeping its proportions. A
    // 1000 × 2000 picture in a 408 × 408 widget has 400 × 400 to fill and becomes 200 × 400,
    // placed at x = (408 - 200) / 2 = 104 and y = 4.
    QSizeF fitted = QSizeF(picture_.size()).scaled(QSizeF(size()) - QSizeF(8, 8), Qt::KeepAspectRatio);
    QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    // Draws a soft shadow from four overlapping rounded rectangles, which reach 4, 3, 2 and 1
    // pixels beyond the picture and sit 3 pixels lower. Each is faint, and they add up to the
    // darkest tone next to the picture. The picture is drawn last, so it covers the middle.
    for (int i = 8; i > 0; i -= 2) {
        QPainterPath shadow;
        shadow.addRoundedRect(target.translated(0, 3).adjusted(-i / 2.0, -i / 2.0, i / 2.0, i / 2.0), i, i);
        p.fillPath(shadow, QColor(0, 0, 0, 16));
    }
    p.drawImage(target, picture_);
}

}  // namespace kavri
