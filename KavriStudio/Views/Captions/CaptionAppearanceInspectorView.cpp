/*
 * Edits the style of the caption or text the store names as inspector target, or composes a new
 * caption that is not in the project yet. Store signals arrive in storeChanged(), which compares
 * the cached session, cancellation revision, target and style with the store, then calls rebuild()
 * if shapeKey() differs and refresh() otherwise. Control edits pass through writeStyle(), into
 * newCaptionStyle_ while composing and into draft_ and the edit_ session otherwise. That session
 * is settled before the view moves to another target or opens an editor, and reset without
 * settling when the store cancels editing or changes session.
 */
#include "CaptionAppearanceInspectorView.hpp"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QShowEvent>
#include <QTextCursor>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "Captions/CaptionPicture.hpp"
#include "CaptionReadabilityView.hpp"
#include "CaptionStylePreviewView.hpp"
#include "CaptionTypographyControlsView.hpp"
#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Foundation/UnicodeScalars.hpp"
#include "Platform/Interface/StudioButtons.hpp"
#include "Platform/Interface/StudioNumberField.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/CaptionTargets.hpp"
#include "Store/EditorTransport.hpp"
#include "Store/StudioStore.hpp"
#include "Views/Photo/PhotoTextEditor.hpp"
#include "Views/Speech/LocalCaptionTranscriptionPanel.hpp"

namespace kavri {

namespace {
QLabel* headline(const QString& text, QWidget* parent) {
    QLabel* label = studioLabel(text, 14.5, QFont::DemiBold, StudioPalette::primaryText(), parent);
    label->setObjectName(QStringLiteral("headline"));
    return label;
}

// A flat action as wide as its text: the style widens a text button to 80 px and centres the text
// in it, which set the actions off the title's edge and apart from one another.
class TextAction final : public QPushButton {
public:
    using QPushButton::QPushButton;
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 12, QPushButton::sizeHint().height()}; }
    // Equal to the size hint, so a layout cannot squeeze the button below the width of its text.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

QPushButton* borderless(const QString& text, QWidget* parent) {
    auto* button = new TextAction(text, parent);
    button->setFlat(true);
    button->setFont(studioFont(12.5));
    button->setObjectName(text);
    return button;
}

QLabel* secondary(const QString& text, QWidget* parent) {
    return studioLabel(text, 13, QFont::Normal, StudioPalette::secondaryText(), parent);
}
}  // namespace

CaptionAppearanceInspectorView::CaptionAppearanceInspectorView(std::shared_ptr<StudioStore> store, bool showsPreview,
                                                               QWidget* parent)
    : QWidget(parent), store_(std::move(store)), showsPreview_(showsPreview) {
    setObjectName(QStringLiteral("CaptionAppearanceInspector"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    connections_.push_back(edit_.failure.subscribe([this](const std::optional<std::string>& failure) {
        sessionFailure_ = failure;
        showFailure();
    }));

    // storeChanged() detects changes against these copies, so they are filled before the
    // subscriptions below can call it.
    session_ = store_->session;
    cancellation_ = *store_->editingCancellationRevision;
    target_ = store_->captionInspectorTarget();
    targetStyle_ = target_ ? captionStyleFor(*store_->project, *target_) : std::nullopt;
    reloadDraft();
    takeReturnedEditorDraft();

    // The generic parameter lets one handler serve signals of different value types; it ignores
    // the value and reads the store afresh.
    auto changed = [this](const auto&) { storeChanged(); };
    connections_.push_back(store_->project.subscribe(changed));
    connections_.push_back(store_->selectedClip.subscribe(changed));
    connections_.push_back(store_->selectedLayer.subscribe(changed));
    connections_.push_back(store_->editingCancellationRevision.subscribe(changed));
    connections_.push_back(store_->isBusy.subscribe(changed));
    connections_.push_back(store_->showingCaptionEditor.subscribe(changed));
    connections_.push_back(store_->captionEditorHandoff.subscribe(changed));
    // The published playhead is the newest: the player may still report the time a seek leaves.
    connections_.push_back(store_->playheadTime.subscribe([this](double time) {
        // The field follows the playhead only while newCaptionStart_ is empty. A start typed by
        // the user or returned by the caption editor stays put.
        if (startField_ && !newCaptionStart_) startField_->setValue(time);
    }));
    rebuild();
}

CaptionAppearanceInspectorView::~CaptionAppearanceInspectorView() {
    // Subscriptions go first: settling the session below may change the store, and that must not
    // call storeChanged() on a view being destroyed.
    connections_.clear();
    disappeared();
}

void CaptionAppearanceInspectorView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    reloadDraft();
    takeReturnedEditorDraft();
    refresh();
}

// Hidden by the window (the panel closed, another tab), not by the window system minimising it.
// The session settles on the next turn: its commit must not reach the store while the panel that
// hides this is still rearranging itself.
void CaptionAppearanceInspectorView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous()) return;
    cancelCreation();
    dispatch::MainQueue::shared()->post([self = QPointer<CaptionAppearanceInspectorView>(this)] {
        // The view may be deleted before this turn runs, hence the QPointer. If it was hidden and
        // shown again in between, the session stays open.
        if (self && !self->isVisible()) self->settleSession();
    });
}

void CaptionAppearanceInspectorView::disappeared() {
    cancelCreation();
    settleSession();
}

// Leaves creating_ set. The completion handler in addCaption() clears it for the current request,
// while editingCancelled() and sessionChanged() clear it themselves.
void CaptionAppearanceInspectorView::cancelCreation() {
    if (creationTask_) creationTask_->cancel();
    creationTask_.reset();
}

// In a video workspace a missing target already means composing, even if nobody asked for a new
// caption. creatingDraft_ matters only when a target exists, where it puts the composer in front
// of that target.
bool CaptionAppearanceInspectorView::composing() const {
    return editsVideo(store_->project->workspace) && (creatingDraft_ || !target_);
}

bool CaptionAppearanceInspectorView::editsText() const {
    if (composing() || !target_) return false;
    return isTextTarget(*store_->project, *target_);
}

// Since a video workspace without a target composes, empty is left for other workspaces without a
// target and for a target that has no style.
CaptionAppearanceInspectorView::Mode CaptionAppearanceInspectorView::mode() const {
    if (composing()) return Mode::composing;
    return target_ && targetStyle_ ? Mode::editing : Mode::empty;
}

CaptionStyle CaptionAppearanceInspectorView::currentStyle() const { return composing() ? newCaptionStyle_ : draft_; }

std::string CaptionAppearanceInspectorView::failureText() const {
    // A failed creation takes precedence over a failure of the edit session.
    if (creationFailure_) return *creationFailure_;
    return sessionFailure_.value_or("");
}

double CaptionAppearanceInspectorView::playhead() const { return store_->editorTransport().currentTime(); }

// While composing, the style stays in this view until addCaption(); nothing is sent to the edit
// session. Otherwise draft_ changes at once, so the controls show the new value without waiting
// for the project, and edit_ carries it to the target.
void CaptionAppearanceInspectorView::writeStyle(const CaptionStyle& style, bool fromSlider) {
    if (composing()) {
        newCaptionStyle_ = style;
        creationFailure_.reset();
        showFailure();
        updateNotice();
        return;
    }
    draft_ = style;
    if (!target_) return;
    edit_.update(style, *target_, *store_);
    sessionFailure_ = *edit_.failure;
    showFailure();
}

void CaptionAppearanceInspectorView::settleSession() { edit_.settle(); }

// A drag is committed once, when it ends; a caption being composed is not in the project yet.
void CaptionAppearanceInspectorView::typographyEditingChanged(bool dragging) {
    if (composing()) return;
    if (dragging) edit_.beginDrag();
    else edit_.endDrag();
}

void CaptionAppearanceInspectorView::reloadDraft() {
    if (!target_) return;
    // When the target has no style, draft_ keeps its last value.
    if (auto style = captionStyleFor(*store_->project, *target_)) draft_ = *style;
}

void CaptionAppearanceInspectorView::targetChanged() {
    // Settled before draft_ is overwritten, so a pending edit of the previous target is closed
    // before the new target's style is loaded.
    settleSession();
    creatingDraft_ = false;
    creationFailure_.reset();
    sessionFailure_.reset();
    reloadDraft();
}

// Resets the session instead of settling it, because a cancelled edit must not be committed.
// draft_ then returns to what the project holds. The composed style is kept, unlike in
// sessionChanged().
void CaptionAppearanceInspectorView::editingCancelled() {
    cancelCreation();
    edit_.reset();
    creating_ = false;
    creatingDraft_ = false;
    sessionFailure_.reset();
    reloadDraft();
}

void CaptionAppearanceInspectorView::sessionChanged() {
    cancelCreation();
    edit_.reset();
    creating_ = false;
    creatingDraft_ = false;
    newCaptionStyle_ = CaptionStyle{};
    creationFailure_.reset();
    sessionFailure_.reset();
    reloadDraft();
}

void CaptionAppearanceInspectorView::takeReturnedEditorDraft() {
    const std::optional<CaptionEditorDraft> returned = store_->returnedCaptionEditorDraft();
    if (!returned) return;
    // Without a selected clip the draft is a new caption, so its style, start and length return to
    // the composer. With one, the editor worked on an existing caption, whose style is read from
    // the project.
    if (!returned->selected) {
        newCaptionStyle_ = returned->style;
        newCaptionStart_ = returned->start;
        newCaptionDuration_ = returned->duration;
        creatingDraft_ = true;
        creationFailure_.reset();
    } else {
        creatingDraft_ = false;
        reloadDraft();
    }
}

void CaptionAppearanceInspectorView::storeChanged() {
    // The session is checked first and renews the target, style and cancellation copies as well,
    // so the same change does not also run editingCancelled() or targetChanged() below.
    if (store_->session != session_) {
        session_ = store_->session;
        target_ = store_->captionInspectorTarget();
        targetStyle_ = target_ ? captionStyleFor(*store_->project, *target_) : std::nullopt;
        cancellation_ = *store_->editingCancellationRevision;
        sessionChanged();
    }
    if (*store_->editingCancellationRevision != cancellation_) {
        cancellation_ = *store_->editingCancellationRevision;
        editingCancelled();
    }
    const std::optional<CaptionInspectorTarget> target = store_->captionInspectorTarget();
    if (target != target_) {
        target_ = target;
        targetStyle_ = target_ ? captionStyleFor(*store_->project, *target_) : std::nullopt;
        targetChanged();
    }
    const std::optional<CaptionStyle> style = target_ ? captionStyleFor(*store_->project, *target_) : std::nullopt;
    // The target is the same but its stored style moved, for example by an undo. draft_ follows
    // the project; after a commit of this view's own edit the two are already equal and nothing is
    // assigned.
    if (style != targetStyle_) {
        targetStyle_ = style;
        if (style && *style != draft_) draft_ = *style;
    }
    takeReturnedEditorDraft();
    // A rebuild replaces the text editor and so loses its focus and caret. It is kept for changes
    // of layout; changed values only need refresh().
    if (shapeKey() != shape_) rebuild();
    else refresh();
}

void CaptionAppearanceInspectorView::startNewCaption() {
    settleSession();
    // Must run before creatingDraft_ is set, because editsText() is false while composing. A
    // caption target passes its design on to the new caption, a text target does not, and the
    // words are cleared in both cases.
    CaptionStyle style = editsText() ? CaptionStyle{} : (targetStyle_ ? *targetStyle_ : CaptionStyle{});
    style.text = Text();
    newCaptionStyle_ = style;
    newCaptionDuration_ = 3;
    // An empty start means the playhead, so the start field follows it until the user commits a
    // time.
    newCaptionStart_.reset();
    creatingDraft_ = true;
    creationFailure_.reset();
    rebuild();
}

void CaptionAppearanceInspectorView::cancelNewCaption() {
    creatingDraft_ = false;
    creationFailure_.reset();
    reloadDraft();
    rebuild();
}

void CaptionAppearanceInspectorView::pickCaption(const Uuid& clipID) {
    creatingDraft_ = false;
    creationFailure_.reset();
    store_->focusCaptionClip(clipID);
    // Called directly because picking the caption that is already the target may change nothing in
    // the store. Clearing creatingDraft_ has altered shapeKey(), so this call still leaves the
    // composer.
    storeChanged();
}

void CaptionAppearanceInspectorView::openEditor() {
    if (creating_ || !editsVideo(store_->project->workspace)) return;
    // Settled first, so the clip copied below is read after the pending style edit has been
    // closed.
    settleSession();
    CaptionEditorDraft draft;
    if (composing()) {
        draft.style = newCaptionStyle_;
        draft.start = newCaptionStart_.value_or(playhead());
        draft.duration = newCaptionDuration_;
    } else {
        // Only timeline clips can be opened this way, not layers. If the clip is no longer in the
        // project, selected stays empty and the editor does not open.
        if (!target_ || target_->isLayer()) return;
        for (const TimelineClip& clip : store_->project->clips)
            if (clip.id == target_->id) {
                draft.style = clip.caption.value_or(draft_);
                draft.start = clip.start;
                draft.duration = clip.duration;
                draft.selected = clip.id;
            }
        if (!draft.selected) return;
    }
    store_->openCaptionEditor(draft);
}

void CaptionAppearanceInspectorView::openReadabilityCheck() {
    settleSession();
    CaptionReadabilityView::present(store_, window(), *store_->selectedClip);
}

void CaptionAppearanceInspectorView::openTextEditor() { PhotoTextEditor::present(store_, std::nullopt, window()); }

double CaptionAppearanceInspectorView::noticeDuration() const {
    if (composing()) return newCaptionDuration_;
    const TimelineClip* clip = store_->selectedTimelineClip();
    // Without a selected clip the notice assumes 3 seconds, the same length startNewCaption()
    // gives a new caption.
    return clip ? clip->duration : 3;
}

void CaptionAppearanceInspectorView::updateNotice() {
    const StudioProject& project = *store_->project;
    if (notice_) notice_->show(currentStyle(), noticeDuration(), int(project.canvasWidth), int(project.canvasHeight));
    if (preview_) {
        // Workspaces other than video and audio use the image canvas if the project has one. All
        // others, and projects without an image canvas, use the project canvas.
        const bool photo = !editsVideo(project.workspace) && project.workspace != Workspace::audio;
        const std::int64_t width = photo && project.imageCanvas ? project.imageCanvas->width : project.canvasWidth;
        const std::int64_t height = photo && project.imageCanvas ? project.imageCanvas->height : project.canvasHeight;
        preview_->show(currentStyle(), width, height, editsText());
    }
}

void CaptionAppearanceInspectorView::openAutomaticCaptions() {
    CaptionStyle style = composing() ? newCaptionStyle_ : draft_;
    openLocalCaptionTranscriptionPanel(this, store_, style);
}

void CaptionAppearanceInspectorView::addCaption() {
    if (creating_) return;
    settleSession();
    creating_ = true;
    creationFailure_.reset();
    // Style, length and start are copied now because the store call may wait for a picture
    // refresh. An empty start is resolved here, so the caption lands where the playhead was when
    // the button was pressed, even if playback moves on.
    const CaptionStyle style = newCaptionStyle_;
    const double duration = newCaptionDuration_;
    const double start = newCaptionStart_.value_or(playhead());
    const Uuid session = store_->session;
    const int cancellation = *store_->editingCancellationRevision;
    // Identifies this request. If a newer one has replaced creationID_ by the time it completes,
    // the old one neither reports its failure nor clears the newer one's progress state.
    const Uuid request = Uuid::random();
    creationID_ = request;
    auto task = std::make_shared<dispatch::CancellationSource>();
    creationTask_ = task;
    // With creating_ set, the rebuilt controls are disabled and a progress bar appears beside the
    // length.
    rebuild();
    QPointer<CaptionAppearanceInspectorView> self(this);
    auto finished = [self, request, session](dispatch::Outcome<Uuid> outcome) {
        if (!self) return;
        CaptionAppearanceInspectorView& view = *self;
        if (outcome.hasValue()) {
            view.creatingDraft_ = false;
            // Only the words are cleared, so the next caption starts with the design just used.
            view.newCaptionStyle_.text = Text();
            view.reloadDraft();
        } else if (outcome.hasError() && view.creationID_ == request && view.store_->session == session) {
            view.creationFailure_ = outcome.errorMessage();
        }
        if (view.creationID_ == request) {
            view.creating_ = false;
            view.creationTask_.reset();
        }
        view.storeChanged();
        view.rebuild();
    };
    // A picture refresh still being drawn lands first: the new caption is placed on the project
    // as the refresh leaves it, not on one it is about to change.
    edit_.whenRefreshed([self, task, style, start, duration, session, cancellation, finished] {
        // The wait may outlast the view or the request, so both are checked again before the store
        // is touched. A cancelled request still goes through finished, which restores the
        // controls.
        if (!self || task->isCancelled()) return finished(dispatch::Outcome<Uuid>::cancelled());
        self->store_->addCaption(style, start, duration, session, cancellation, finished, task->token());
    });
}

// Sums up the changeable state that rebuild() branches on. Text with a target and no creation
// running gives the mode number, then "t-g", the workspace name and 0 or 1 for whether captions
// exist. A new condition in rebuild() must be added here, or storeChanged() would only refresh
// widgets of the wrong layout.
std::string CaptionAppearanceInspectorView::shapeKey() const {
    const Mode m = mode();
    std::string key = std::to_string(int(m)) + (editsText() ? "t" : "-") + (creating_ ? "c" : "-") +
                      (target_ ? "g" : "-") + std::string(toString(store_->project->workspace));
    key += store_->captionClips().empty() ? "0" : "1";
    return key;
}

void CaptionAppearanceInspectorView::updateAddButton() {
    if (!addButton_) return;
    // Needs words that are not blank and a finite length above zero: a length of 0 disables the
    // button, 0.5 allows it.
    addButton_->setEnabled(!creating_ && !isBlank(newCaptionStyle_.text.str()) && std::isfinite(newCaptionDuration_) &&
                           newCaptionDuration_ > 0);
}

void CaptionAppearanceInspectorView::showFailure() {
    if (!failureLabel_) return;
    const std::string text = failureText();
    failureLabel_->setText(toQString(text));
    failureLabel_->setVisible(!text.empty());
}

void CaptionAppearanceInspectorView::refresh() {
    // Setting the editor's text emits textChanged; the flag stops that handler from writing the
    // displayed text back as a user edit.
    refreshing_ = true;
    const CaptionStyle style = currentStyle();
    // Replaced only if different, because setPlainText() resets the caret and the undo history.
    // When the user's own typing comes back from the store unchanged, the caret stays where it is.
    if (textEditor_ && textEditor_->toPlainText().toStdString() != style.text.str()) {
        textEditor_->setPlainText(toQString(style.text.str()));
        textEditor_->moveCursor(QTextCursor::End);
    }
    if (startField_) startField_->setValue(newCaptionStart_.value_or(playhead()));
    if (durationField_) durationField_->setValue(newCaptionDuration_);
    if (typography_) typography_->refresh();
    showFailure();
    updateNotice();
    refreshing_ = false;
}

void CaptionAppearanceInspectorView::rebuild() {
    shape_ = shapeKey();
    if (body_) {
        // Hidden at once so two bodies never show together, but deleted later: rebuild() can run
        // inside a click handler of a button in the old body, such as the cancel action.
        body_->hide();
        body_->deleteLater();
    }
    auto* body = new QWidget(this);
    body_ = body;
    column_->addWidget(body);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(14);
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // These point into the old body. The ones the new layout does not create must stay null, since
    // refresh(), updateNotice() and updateAddButton() use null to mean absent.
    textEditor_ = nullptr;
    addButton_ = nullptr;
    startField_ = nullptr;
    durationField_ = nullptr;
    typography_ = nullptr;
    notice_ = nullptr;
    preview_ = nullptr;

    const Mode m = mode();
    const bool video = editsVideo(store_->project->workspace);
    if (m == Mode::empty) {
        column->addWidget(studioLabel(QStringLiteral("텍스트 선택"), 14.5, QFont::DemiBold, StudioPalette::secondaryText(), body));
        auto* add = new StudioActionButton(QStringLiteral("텍스트 추가…"), body);
        add->setObjectName(QStringLiteral("텍스트 추가…"));
        connect(add, &QPushButton::clicked, this, [this] { openTextEditor(); });
        column->addWidget(add, 0, Qt::AlignLeft);
        // Not among the pointers cleared above, so this early return clears it; otherwise
        // showFailure() would write to a label of the discarded body.
        failureLabel_ = nullptr;
        column->addStretch(1);
        body->show();
        return;
    }

    const bool text = editsText();
    // 1. Header: the title, and under it (a panel is narrow) the actions, left-aligned.
    const QString title = m == Mode::composing ? QStringLiteral("새 자막") : text ? QStringLiteral("텍스트 디자인") : QStringLiteral("자막 디자인");
    column->addWidget(headline(title, body));
    if (video) {
        auto* header = new QHBoxLayout;
        header->setSpacing(8);
        // Cancelling needs a target to go back to. Without one, a video workspace would remain in
        // the composer anyway.
        if (m == Mode::composing && target_) {
            auto* cancel = borderless(QStringLiteral("취소"), body);
            cancel->setEnabled(!creating_);
            connect(cancel, &QPushButton::clicked, this, [this] { cancelNewCaption(); });
            header->addWidget(cancel);
        } else if (m == Mode::editing) {
            auto* fresh = borderless(QStringLiteral("새 자막"), body);
            fresh->setEnabled(!creating_);
            connect(fresh, &QPushButton::clicked, this, [this] { startNewCaption(); });
            header->addWidget(fresh);
        }
        if (!text) {
            auto* detail = borderless(QStringLiteral("상세 수정…"), body);
            detail->setAccessibleName(QStringLiteral("자막 상세 수정"));
            detail->setEnabled(!creating_);
            connect(detail, &QPushButton::clicked, this, [this] { openEditor(); });
            header->addWidget(detail);
        }
        auto* automatic = borderless(QStringLiteral("자동 자막…"), body);
        automatic->setObjectName(QStringLiteral("자동 자막…"));
        automatic->setToolTip(QStringLiteral("선택한 클립의 음성으로 자막을 만듭니다."));
        connect(automatic, &QPushButton::clicked, this, [this] { openAutomaticCaptions(); });
        header->addWidget(automatic);
        header->addStretch(1);
        column->addLayout(header);
    }

    // 2. Preview.
    if (showsPreview_) {
        auto* preview = new CaptionStylePreviewView(currentStyle(), store_->project->canvasWidth,
                                                    store_->project->canvasHeight, text, body);
        preview->setMinimumHeight(150);
        preview->setMaximumHeight(230);
        preview_ = preview;
        column->addWidget(preview);
    }

    // 3. Text.
    auto* editor = new QPlainTextEdit(body);
    editor->setObjectName(QStringLiteral("captionText"));
    editor->setAccessibleName(text ? QStringLiteral("텍스트 내용") : QStringLiteral("자막 문장"));
    editor->setFont(studioFont(15));
    editor->setMinimumHeight(62);
    editor->setMaximumHeight(108);
    editor->setFrameShape(QFrame::NoFrame);
    editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: rgba(0,0,0,0.14); padding: 8px; border-radius: 6px; }"));
    editor->setPlainText(toQString(currentStyle().text.str()));
    editor->setEnabled(!creating_);
    // Connected after the initial text is set, so filling the editor is not taken for an edit.
    // Only the words are replaced; the rest of the style comes from whichever draft is current.
    connect(editor, &QPlainTextEdit::textChanged, this, [this, editor] {
        if (refreshing_) return;
        CaptionStyle style = currentStyle();
        style.text = Text(editor->toPlainText().toStdString());
        writeStyle(style, false);
        updateAddButton();
    });
    textEditor_ = editor;
    column->addWidget(editor);

    // 4. Composer.
    if (m == Mode::composing) {
        auto* startRow = new QHBoxLayout;
        startRow->setSpacing(8);
        startRow->addWidget(studioLabel(QStringLiteral("시작"), 13.5, QFont::Normal, StudioPalette::primaryText(), body));
        auto* start = new StudioNumberField(3, body);
        start->setObjectName(QStringLiteral("자막 시작"));
        start->setAccessibleName(QStringLiteral("자막 시작"));
        start->setFixedWidth(68);
        start->setValue(newCaptionStart_.value_or(playhead()));
        start->setEnabled(!creating_);
        // A committed time fixes the start, and the playhead no longer moves the field.
        start->onCommit = [this](double v) { newCaptionStart_ = v; };
        startField_ = start;
        startRow->addWidget(start);
        startRow->addWidget(secondary(QStringLiteral("초"), body));
        startRow->addStretch(1);
        column->addLayout(startRow);

        auto* lengthRow = new QHBoxLayout;
        lengthRow->setSpacing(8);
        lengthRow->addWidget(studioLabel(QStringLiteral("길이"), 13.5, QFont::Normal, StudioPalette::primaryText(), body));
        auto* length = new StudioNumberField(3, body);
        length->setObjectName(QStringLiteral("자막 길이"));
        length->setAccessibleName(QStringLiteral("자막 길이"));
        length->setFixedWidth(68);
        length->setValue(newCaptionDuration_);
        durationField_ = length;
        lengthRow->addWidget(length);
        lengthRow->addWidget(secondary(QStringLiteral("초"), body));
        lengthRow->addStretch(1);
        if (creating_) {
            auto* progress = new QProgressBar(body);
            // An empty range makes Qt show a busy indicator, as the creation reports no progress.
            progress->setRange(0, 0);
            progress->setFixedWidth(40);
            progress->setTextVisible(false);
            lengthRow->addWidget(progress);
        }
        auto* add = new StudioActionButton(QStringLiteral("자막 추가"), body);
        add->setObjectName(QStringLiteral("자막 추가"));
        addButton_ = add;
        updateAddButton();
        length->onCommit = [this](double v) {
            newCaptionDuration_ = v;
            updateAddButton();
        };
        connect(add, &QPushButton::clicked, this, [this] { addCaption(); });
        lengthRow->addWidget(add);
        column->addLayout(lengthRow);

        const std::vector<TimelineClip> captions = store_->captionClips();
        if (!captions.empty()) {
            auto* pick = new QToolButton(body);
            pick->setObjectName(QStringLiteral("자막 선택"));
            pick->setText(QStringLiteral("자막 선택"));
            pick->setAccessibleName(QStringLiteral("자막 선택"));
            pick->setPopupMode(QToolButton::InstantPopup);
            pick->setFont(studioFont(12.5));
            pick->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
            pick->setEnabled(!creating_);
            auto* menu = new QMenu(pick);
            // Filled each time it opens. Going from two captions to three leaves shapeKey() the
            // same, so no rebuild would renew a list made in advance.
            connect(menu, &QMenu::aboutToShow, this, [this, menu] {
                menu->clear();
                for (const TimelineClip& clip : store_->captionClips()) {
                    // The id is copied because clip refers into a temporary list that is gone when
                    // the action fires.
                    const Uuid id = clip.id;
                    QAction* action = menu->addAction(toQString(captionLabel(clip.caption->text.str())));
                    connect(action, &QAction::triggered, this, [this, id] { pickCaption(id); });
                }
            });
            pick->setMenu(menu);
            column->addWidget(pick, 0, Qt::AlignLeft);
        }
    }

    // 5. Readability.
    if (!text) {
        auto* notice = new CaptionReadabilityNoticeView(body);
        notice_ = notice;
        column->addWidget(notice);
        if (!store_->captionClips().empty()) {
            auto* check = new StudioActionButton(QStringLiteral("가독성 검사…"), body);
            check->setObjectName(QStringLiteral("가독성 검사…"));
            check->setEnabled(!creating_);
            connect(check, &QPushButton::clicked, this, [this] { openReadabilityCheck(); });
            column->addWidget(check, 0, Qt::AlignLeft);
        }
    }

    // 6. Design.
    auto* design = new CaptionTypographyControlsView(
        store_, [this] { return currentStyle(); }, [this](const CaptionStyle& s, bool fromSlider) { writeStyle(s, fromSlider); },
        text, [this](bool dragging) { typographyEditingChanged(dragging); }, body);
    design->setEnabled(!creating_);
    // Kept so refresh() can make the controls read currentStyle() again; they get the style
    // through the callback, which also covers a switch between the two drafts.
    typography_ = design;
    column->addWidget(design);

    // 7. Failure line.
    QLabel* failure = studioLabel(QString(), 12, QFont::Normal, QColor(Qt::red), body);
    failure->setObjectName(QStringLiteral("failure"));
    failure->setWordWrap(true);
    failureLabel_ = failure;
    column->addWidget(failure);
    // Runs once failureLabel_ points to the new label, so a message from before the rebuild
    // appears again.
    showFailure();
    updateNotice();
    column->addStretch(1);
    // A child created under an already visible parent starts hidden.
    body->show();
}

}  // namespace kavri
