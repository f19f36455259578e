/*
 * Runs the sheet that moves or deletes the captions of one track. Picking a track takes a
 * CaptionTrackSelection of the project, and that selection is compared with the live project when
 * the project signals a change, when the button state is worked out and again when the action
 * starts. The methods that change the state end in updateControls(), which rebuilds the picker,
 * count, message and button from the fields, so the widgets hold no state of their own apart from
 * a typed offset. apply() commits that offset, calls the store action and closes the sheet if it
 * succeeds.
 */
#include "CaptionTrackEditorView.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>

#include "Platform/Interface/StudioNumberField.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/CaptionTrackActions.hpp"
#include "Store/StoreServices.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

CaptionTrackEditorView::CaptionTrackEditorView(std::shared_ptr<StudioStore> store, CaptionTrackAction action,
                                               std::optional<std::int64_t> initialTrack, Commit onCommit, QWidget* parent)
    : QDialog(parent), store_(std::move(store)), action_(action), initialTrack_(initialTrack),
      onCommit_(std::move(onCommit)) {
    const bool moving = action_ == CaptionTrackAction::move;
    const QString title = moving ? QStringLiteral("자막 이동") : QStringLiteral("자막 삭제");
    setObjectName(QStringLiteral("CaptionTrackEditorView"));
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    setFixedWidth(360);
    fillBackground(*this, StudioPalette::background());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addWidget(studioLabel(title, 15, QFont::DemiBold, StudioPalette::primaryText(), this));

    auto* trackRow = new QHBoxLayout;
    trackRow->setSpacing(8);
    trackRow->addWidget(studioLabel(QStringLiteral("영상 트랙"), 13, QFont::Normal, StudioPalette::primaryText(), this));
    picker_ = new QComboBox(this);
    picker_->setObjectName(QStringLiteral("영상 트랙"));
    picker_->setAccessibleName(QStringLiteral("영상 트랙"));
    picker_->setMinimumWidth(110);
    // activated comes from the user's choice and not from setCurrentIndex(); filling_ also shuts
    // out anything that arrives while fillPicker() rebuilds the list.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        if (!filling_) selectTrack(picker_->itemData(index).toLongLong());
    });
    trackRow->addWidget(picker_);
    count_ = studioLabel(QString(), 12.5, QFont::Normal, StudioPalette::secondaryText(), this);
    count_->setObjectName(QStringLiteral("count"));
    trackRow->addWidget(count_);
    trackRow->addStretch(1);
    column->addLayout(trackRow);

    // The offset field exists for a move alone; for a deletion offset_ stays null, which apply()
    // tests before using it.
    if (moving) {
        auto* offsetRow = new QHBoxLayout;
        offsetRow->setSpacing(8);
        offsetRow->addWidget(studioLabel(QStringLiteral("이동"), 13, QFont::Normal, StudioPalette::primaryText(), this));
        offset_ = new StudioNumberField(6, this);
        offset_->setObjectName(QStringLiteral("이동 시간"));
        offset_->setAccessibleName(QStringLiteral("자막 이동 시간"));
        offset_->setToolTip(QStringLiteral("양수는 뒤로, 음수는 앞으로 이동합니다."));
        QFont digits = studioFont(14.5);
        digits.setStyleHint(QFont::Monospace);
        offset_->setFont(digits);
        offset_->setFixedWidth(120);
        offset_->setValue(0);
        offset_->onCommit = [this](double v) { setDelta(v); };
        offsetRow->addWidget(offset_);
        offsetRow->addWidget(studioLabel(QStringLiteral("초"), 13, QFont::Normal, StudioPalette::secondaryText(), this));
        offsetRow->addStretch(1);
        column->addLayout(offsetRow);
    }

    failureLabel_ = studioLabel(QString(), 12, QFont::Normal, QColor(255, 95, 87), this);
    failureLabel_->setObjectName(QStringLiteral("failure"));
    failureLabel_->setWordWrap(true);
    // Plain text keeps Qt from reading markup into a message that comes from an exception.
    failureLabel_->setTextFormat(Qt::PlainText);
    column->addWidget(failureLabel_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("취소"), this);
    cancel->setObjectName(QStringLiteral("취소"));
    cancel->setAutoDefault(false);
    cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    actionButton_ = new QPushButton(moving ? QStringLiteral("이동") : QStringLiteral("삭제"), this);
    actionButton_->setObjectName(QStringLiteral("action"));
    actionButton_->setAutoDefault(false);
    // Return triggers a move but not a deletion: there neither button is default or auto-default,
    // so deleting takes a deliberate press.
    actionButton_->setDefault(moving);
    if (!moving) actionButton_->setStyleSheet(QStringLiteral("QPushButton { color: rgb(255, 105, 97); }"));
    connect(actionButton_, &QPushButton::clicked, this, [this] { apply(); });
    for (QPushButton* b : {cancel, actionButton_}) {
        b->setMinimumHeight(28);
        b->setMinimumWidth(80);
        buttons->addWidget(b);
    }
    column->addLayout(buttons);

    // Subscribed after the widgets are built, since the callbacks lead to updateControls(), which
    // uses them without null tests.
    connections_.push_back(store_->project.subscribe([this](const auto&) { projectChanged(); }));
    connections_.push_back(store_->isBusy.subscribe([this](bool) { updateControls(); }));
    connections_.push_back(store_->exportInProgress.subscribe([this](bool) { updateControls(); }));

    // Remembers which document the sheet belongs to; projectChanged() and apply() close the sheet
    // when the store's session differs from it.
    documentSession_ = store_->session;
    const std::vector<std::int64_t> tracks = captionTracks();
    if (initialTrack_) {
        // A requested track without captions is not replaced by another one: the sheet opens with
        // no pick and a message, so the user does not act on a track they did not choose.
        if (std::ranges::find(tracks, *initialTrack_) != tracks.end()) {
            selectTrack(*initialTrack_);
        } else {
            track_ = -1;
            selection_.reset();
            failure_ = kCaptionTrackChangedMessage;
        }
    } else {
        // Without a request the lowest track with captions is picked, as captionTracks() is
        // ascending; -1 leaves the pick empty.
        selectTrack(tracks.empty() ? -1 : tracks.front());
    }
    updateControls();
}

// The connections go before any member is destroyed. Left to the default order, the fields
// declared after connections_ would be gone while the callbacks were still connected.
CaptionTrackEditorView::~CaptionTrackEditorView() { connections_.clear(); }

// Returns at once, as open() does not wait for the user. The sheet deletes itself on closing, so
// the caller must not keep the pointer beyond that.
CaptionTrackEditorView* CaptionTrackEditorView::present(std::shared_ptr<StudioStore> store, QWidget* window,
                                                        CaptionTrackAction action, std::optional<std::int64_t> initialTrack,
                                                        Commit onCommit) {
    auto* sheet = new CaptionTrackEditorView(std::move(store), action, initialTrack, std::move(onCommit), window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

std::vector<std::int64_t> CaptionTrackEditorView::captionTracks() const {
    const StudioProject& project = *store_->project;
    // The set both removes duplicates, as many clips share a track, and sorts the numbers. Clips
    // with a track outside 0 to kCaptionTrackCount - 1 are left out.
    std::set<std::int64_t> tracks;
    for (const TimelineClip& clip : store_->captionClips())
        if (isTrackCaption(project, clip) && clip.track >= 0 && clip.track < kCaptionTrackCount) tracks.insert(clip.track);
    return {tracks.begin(), tracks.end()};
}

void CaptionTrackEditorView::selectTrack(std::int64_t track) {
    // The old selection and message are dropped first, so a pick that fails cannot leave the
    // previous track's captions ready to be changed.
    track_ = track;
    selection_.reset();
    failure_.reset();
    if (track >= 0) {
        try {
            selection_ = CaptionTrackSelection(*store_->project, track);
        } catch (const UserFacingError& e) {
            // The pick goes back to none, so the picker shows its first entry beside the message
            // instead of a track that has no selection.
            track_ = -1;
            failure_ = e.what();
        }
    }
    updateControls();
}

void CaptionTrackEditorView::setDelta(double delta) {
    delta_ = delta;
    // With no selection the message concerns the track, and a new offset does not answer it, so it
    // stays.
    if (selection_) failure_.reset();
    updateControls();
}

// Does not redraw; the callers follow it with updateControls().
void CaptionTrackEditorView::dropStaleSelection() {
    track_ = -1;
    selection_.reset();
    failure_ = kCaptionTrackChangedMessage;
}

void CaptionTrackEditorView::projectChanged() {
    // Another document has been opened: the sheet closes rather than offer the new document's
    // tracks. This comes before the selection test, which would only ask for another pick.
    if (documentSession_ && store_->session != *documentSession_) {
        QDialog::reject();
        return;
    }
    if (selection_ && !selection_->isCurrent(*store_->project)) dropStaleSelection();
    updateControls();
}

// Decides both the button's state and whether apply() goes on. An offset of 0 or a non-finite one
// blocks a move, while -1.5 is accepted; a deletion ignores the offset.
bool CaptionTrackEditorView::canApply() const {
    if (!selection_ || selection_->clips.empty() || !selection_->isCurrent(*store_->project)) return false;
    if (*store_->isBusy || *store_->exportInProgress) return false;
    if (action_ == CaptionTrackAction::move) return std::isfinite(delta_) && delta_ != 0;
    return true;
}

void CaptionTrackEditorView::apply() {
    if (!documentSession_ || *documentSession_ != store_->session) {
        QDialog::reject();
        return;
    }
    // Ends text editing before the project is compared with the selection, so a change made by
    // ending it is noticed below. If the interface refuses, nothing is applied and the sheet stays
    // open.
    if (store_->services().interface->endTextEditing() == TextEditingEnd::refused) {
        failure_ = kCaptionTrackOffsetMessage;
        updateControls();
        return;
    }
    // Takes over a number that is typed but not yet committed; it reaches delta_ through onCommit
    // and setDelta(), so it must come before canApply().
    if (offset_) offset_->commit();
    if (!selection_) return;
    if (!selection_->isCurrent(*store_->project)) {
        dropStaleSelection();
        updateControls();
        return;
    }
    // Covers what can have changed since the button was last drawn, such as a busy store or an
    // offset just committed as 0.
    if (!canApply()) return;
    std::vector<Uuid> ids;
    try {
        ids = action_ == CaptionTrackAction::remove ? deleteCaptionTrack(*store_, selection_->track)
                                                    : moveCaptionTrack(*store_, selection_->track, delta_);
    } catch (const UserFacingError& e) {
        // The sheet stays open with its selection, so the user can correct the offset or pick
        // again.
        failure_ = e.what();
        updateControls();
        return;
    }
    if (onCommit_) onCommit_(ids);
    accept();
}

void CaptionTrackEditorView::fillPicker() {
    // Suppresses picks while the list is cleared and refilled; a rebuild must not run
    // selectTrack(), which itself ends in a rebuild.
    filling_ = true;
    const std::vector<std::int64_t> tracks = captionTracks();
    picker_->clear();
    picker_->addItem(tracks.empty() ? QStringLiteral("없음") : QStringLiteral("선택"), qlonglong(-1));
    // Shown numbers start at 1 and the item data keeps the track itself: tracks 0 and 2 appear as
    // V1 and V3.
    for (std::int64_t t : tracks) picker_->addItem(QStringLiteral("V") + QString::number(t + 1), qlonglong(t));
    // With tracks 0 and 2 and track_ 2, findData() gives index 2. For a track that is not listed
    // it gives -1, which max() turns into entry 0, the one for no pick.
    picker_->setCurrentIndex(std::max(picker_->findData(qlonglong(track_)), 0));
    picker_->setEnabled(!tracks.empty());
    filling_ = false;
}

// Run after every change of state. The picker is rebuilt too, because a project change can add or
// remove tracks with captions.
void CaptionTrackEditorView::updateControls() {
    fillPicker();
    count_->setText(QStringLiteral("자막 ") + QString::number(selection_ ? selection_->clips.size() : 0) + QStringLiteral("개"));
    failureLabel_->setText(failure_ ? toQString(*failure_) : QString());
    failureLabel_->setVisible(failure_.has_value());
    actionButton_->setEnabled(canApply());
}

}  // namespace kavri
