/*
 * Shows the WAV export sheet and runs one export at a time as a background task. The pickers start
 * from remembered values, startExport() turns them into a validated render, and finish() brings
 * the outcome back to the sheet and the store. The optional task_ is the one record of whether an
 * export is running: refresh(), reject(), the close button and the destructor all read it, so
 * refresh() has to follow each change of it. The store's busy flag, status and progress are shared
 * with the rest of the window, and they are touched only while the store still has the session the
 * export began with.
 */
#include "AudioWAVExportView.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "Captions/LocalCaptionASRRunner.hpp"
#include "Export/ExportFiles.hpp"
#include "Export/WAVExport.hpp"
#include "Model/ProjectDocument.hpp"
#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

AudioWAVExportView::AudioWAVExportView(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QDialog(parent), store_(std::move(store)) {
    setWindowTitle(QStringLiteral("WAV 내보내기"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(350 + 44);
    fillBackground(*this, StudioPalette::background());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(16);
    column->addWidget(studioLabel(QStringLiteral("WAV 내보내기"), 15, QFont::DemiBold, StudioPalette::primaryText(), this));

    UserDefaults& defaults = store_->userDefaults();
    // Adds one titled row with a combo box whose items carry their number as item data. findData
    // gives -1 for a number outside the items, which leaves the box without a selection;
    // startExport() recognises that state and goes back to the stored number.
    auto picker = [&](const QString& title, const std::vector<std::pair<QString, int>>& items, int current) {
        auto* row = new QHBoxLayout();
        row->addWidget(studioLabel(title, 12, QFont::Normal, StudioPalette::secondaryText(), this));
        row->addStretch(1);
        auto* box = new QComboBox(this);
        box->setAccessibleName(title);
        for (const auto& [text, value] : items) box->addItem(text, value);
        box->setCurrentIndex(box->findData(current));
        row->addWidget(box);
        column->addLayout(row);
        return box;
    };
    // Stored values are used as stored; one outside the choices is refused when the export starts.
    const auto rate = defaults.get<std::int64_t>(kSampleRateKey).value_or(48000);
    const auto depth = defaults.get<std::int64_t>(kBitDepthKey).value_or(24);
    // The clamp comes before the narrowing to int so that a huge stored number cannot wrap round
    // to a listed choice: 4295015296 becomes 1073741824, which matches no item, where a bare cast
    // would typically give 48000.
    sampleRate_ = picker(QStringLiteral("샘플률"), {{QStringLiteral("44.1 kHz"), 44100}, {QStringLiteral("48 kHz"), 48000}},
                         static_cast<int>(std::clamp<std::int64_t>(rate, 0, 1 << 30)));
    bitDepth_ = picker(QStringLiteral("비트 깊이"), {{QStringLiteral("16 bit"), 16}, {QStringLiteral("24 bit"), 24}},
                       static_cast<int>(std::clamp<std::int64_t>(depth, 0, 1 << 30)));
    // `activated` fires for a choice made by the user and not for setCurrentIndex, so merely
    // opening the sheet leaves the stored value as it was.
    connect(sampleRate_, &QComboBox::activated, this,
            [this](int i) { store_->userDefaults().set(kSampleRateKey, std::int64_t(sampleRate_->itemData(i).toInt())); });
    connect(bitDepth_, &QComboBox::activated, this,
            [this](int i) { store_->userDefaults().set(kBitDepthKey, std::int64_t(bitDepth_->itemData(i).toInt())); });
    auto* channels = new QHBoxLayout();
    channels->addWidget(studioLabel(QStringLiteral("채널"), 12, QFont::Normal, StudioPalette::secondaryText(), this));
    channels->addStretch(1);
    channels->addWidget(studioLabel(QStringLiteral("스테레오"), 12, QFont::Normal, StudioPalette::primaryText(), this));
    column->addLayout(channels);

    progress_ = new QProgressBar(this);
    // Progress arrives as a fraction and is shown in thousandths: 0.4567 becomes 456.
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    column->addWidget(progress_);
    message_ = new QLabel(this);
    // Error texts are shown literally, so characters that look like markup in them are not
    // interpreted.
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message_->setStyleSheet(QStringLiteral("color: rgb(255,159,10);"));
    column->addWidget(message_);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    close_ = new QPushButton(this);
    export_ = new QPushButton(QStringLiteral("내보내기"), this);
    for (QPushButton* b : {close_, export_}) b->setMinimumSize(84, 30);
    // Without this a focused close button would take the Enter key from the export button.
    close_->setAutoDefault(false);
    export_->setDefault(true);
    buttons->addWidget(close_);
    buttons->addWidget(export_);
    column->addLayout(buttons);
    // While a task exists the button only asks it to cancel. The sheet stays open until finish()
    // has received the outcome, and a further press then closes it.
    connect(close_, &QPushButton::clicked, this, [this] {
        if (task_) task_->cancel();
        else QDialog::reject();
    });
    connect(export_, &QPushButton::clicked, this, [this] { startExport(); });
    refresh();
}

AudioWAVExportView::~AudioWAVExportView() {
    if (task_) task_->cancel();
}

// The sheet stays while an export runs; Escape then does nothing.
void AudioWAVExportView::reject() {
    if (!task_) QDialog::reject();
}

// Derives every control's state from task_, the message text and the store's busy flag. The export
// button is also off when the store is busy with work that this sheet did not start.
void AudioWAVExportView::refresh() {
    const bool running = task_.has_value();
    sampleRate_->setEnabled(!running);
    bitDepth_->setEnabled(!running);
    progress_->setVisible(running);
    message_->setVisible(!message_->text().isEmpty());
    close_->setText(running ? QStringLiteral("취소") : QStringLiteral("닫기"));
    export_->setEnabled(!running && !*store_->isBusy);
}

// The text is set first because refresh() hides the label when it is empty.
void AudioWAVExportView::showMessage(const std::string& text) {
    message_->setText(toQString(text));
    refresh();
}

// Checks, asks for a destination, checks again and only then marks the store busy and starts the
// task. The early returns all lie before the busy flag is set, so none of them has anything to
// undo.
void AudioWAVExportView::startExport() {
    if (task_ || *store_->isBusy) return;
    StudioStore& store = *store_;
    if (auto conflict = store.services().editor->exclusiveWorkConflictMessage()) {
        showMessage(*conflict);
        store.services().editor->retryStartupChecks();
        return;
    }
    // The project and its session are taken before the panel opens. This copy is what gets
    // rendered, and the session tells later steps whether the window still shows the same project.
    StudioProject project = store.renderableProject(false);
    const Uuid session = store.session;
    // An index below zero means that the stored number is not among the choices. That number
    // itself is then validated, so a stored 32 is checked as 32 and not replaced by a listed
    // depth; a missing value counts as 0.
    const std::int64_t bits = bitDepth_->currentIndex() < 0 ? store.userDefaults().get<std::int64_t>(kBitDepthKey).value_or(0)
                                                            : bitDepth_->currentData().toInt();
    const std::int64_t rate = sampleRate_->currentIndex() < 0 ? store.userDefaults().get<std::int64_t>(kSampleRateKey).value_or(0)
                                                              : sampleRate_->currentData().toInt();
    try {
        // Validated before the panel, so that the user is not asked for a file name for settings
        // that cannot be exported.
        validateWAVExportLimits(bits, rate, project.timelineDuration());
    } catch (const UserFacingError& e) {
        showMessage(e.what());
        return;
    }
    std::optional<std::filesystem::path> url =
        store.services().interface->runSavePanel(SavePanelOptions{{"wav"}, false, fileNameWithinLimit(project.name, ".wav"),
                                                                  exportPanelFolder(*store.saveURL, AppFolders::current())});
    // The state may have changed while the panel was open. No chosen path, another session or a
    // store that has become busy each end the attempt without a message.
    if (!url || store.session != session || *store.isBusy) return;
    if (auto conflict = store.services().editor->exclusiveWorkConflictMessage()) {
        showMessage(*conflict);
        store.services().editor->retryStartupChecks();
        return;
    }
    try {
        ProjectDocument::checkSaveDestination(url->string(), project);
    } catch (const UserFacingError& e) {
        showMessage(e.what());
        return;
    }
    // From here on finish() is what clears the flag, so the task has to be started on every path
    // below.
    store.isBusy = true;
    store.status = std::string("WAV 내보내는 중…");
    store.progress = 0.0;
    progress_->setValue(0);
    message_->clear();
    const std::string destination = url->string(), fileName = url->filename().string();
    // Progress posts may still be queued when the sheet is destroyed. They hold this weak handle,
    // which stops locking once life_ is gone, instead of a bare `this`.
    std::weak_ptr<AudioWAVExportView*> life = life_;
    task_ = dispatch::Task<void>::run(
        [life, session, project = std::move(project), destination, bits, rate](const dispatch::CancellationToken& token) {
            LocalCaptionASRRunner::ensureNoRunningWorker(LocalCaptionASRRunner::workerLockFile());
            // A cancel that came in during the step above ends the task before any rendering
            // starts.
            token.throwIfCancelled();
            renderWAVToDestination(destination, project, bits, rate,
                                   [life, session](double f) {
                                       // The renderer reports from the task, while widgets and the
                                       // store belong to the interface's thread, so each fraction
                                       // is posted to the main queue.
                                       dispatch::MainQueue::shared()->post([life, session, f] {
                                           auto view = life.lock();
                                           // A late fraction is dropped when the sheet has gone or
                                           // another project is open, so it cannot move that
                                           // project's progress.
                                           if (!view || (*view)->store_->session != session) return;
                                           (*view)->store_->progress = f;
                                           (*view)->progress_->setValue(static_cast<int>(f * 1000));
                                       });
                                   },
                                   token);
        },
        [this, session, fileName, destination](dispatch::Outcome<void> outcome) {
            finish(session, fileName, destination, std::move(outcome));
        });
    // Needed after task_ is assigned: it locks the pickers, shows the bar and turns the close
    // button into a cancel button.
    refresh();
}

void AudioWAVExportView::finish(const Uuid& session, const std::string& fileName, const std::string& destination,
                                dispatch::Outcome<void> outcome) {
    // Cleared before anything else, because refresh() would otherwise show the export as still
    // running.
    task_.reset();
    StudioStore& store = *store_;
    const bool sameProject = store.session == session;
    if (sameProject) {
        store.isBusy = false;
        // Success reveals the file and closes the sheet. A cancel or a failure leaves it open for
        // another try, and only a failure puts a message in it.
        if (outcome.hasValue()) {
            store.status = "내보내기 완료 · " + fileName;
            store.services().interface->revealInFileManager(destination);
            refresh();
            accept();
            return;
        }
        if (outcome.isCancelled()) {
            store.status = std::string("내보내기 취소됨");
        } else {
            store.status = std::string("내보내기 실패");
            message_->setText(toQString(userFacingMessage(outcome.error(), "wav export")));
        }
    }
    refresh();
}

}  // namespace kavri
