/*
 * Shows a dialog that turns the speech of a timeline clip into captions, using a Python
 * environment and a local Whisper model picked by the user. The dialog keeps its own copy of the
 * two chosen paths, while the controller holds the confirmed configuration and runs the check and
 * the transcription. Starting is possible only while the two agree. Changes published by the
 * controller or the store lead to refresh(), which sets the state of the widgets in one place. The
 * clip list is refilled before that refresh, because the start button depends on the picker's
 * index. Hiding, rejecting or destroying the dialog cancels a transcription.
 */
#include "LocalCaptionTranscriptionPanel.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Speech/LocalCaptionPreflight.hpp"
#include "Store/StoreServices.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

constexpr double kFontPoints = 13.5;

// A picker entry: label is what the user reads, value is kept as item data and ends up in
// options_.language.
struct Choice {
    const char* label;
    const char* value;
};
constexpr Choice kLanguages[] = {{"한국어", "ko"}, {"자동", "auto"}, {"영어", "en"}, {"일본어", "ja"}, {"중국어", "zh"}};
// Minutes; each number is both the visible text and the item data that becomes
// options_.maximumMinutes.
constexpr int kSpans[] = {10, 20, 30};

QLabel* greyLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Plain text is set because a label otherwise guesses the format, and a path or message that
    // looks like markup would be rendered as such.
    label->setTextFormat(Qt::PlainText);
    label->setFont(studioFont(kFontPoints));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, StudioPalette::grey(0.7));
    label->setPalette(palette);
    return label;
}

QProgressBar* smallIndicator(QWidget* parent) {
    auto* indicator = new QProgressBar(parent);
    // An empty range makes the bar show endless activity instead of a percentage.
    indicator->setRange(0, 0);
    indicator->setTextVisible(false);
    indicator->setFixedSize(72, 6);
    return indicator;
}

// Collects copies of the clips whose speech can be recognised, ordered by start time. Captions and
// adjustment layers are left out, as are clips whose asset is missing, is neither video nor audio,
// or is marked as having no audio. The stable sort keeps project order for clips that start
// together.
std::vector<TimelineClip> eligibleClips(const StudioProject& project) {
    std::vector<TimelineClip> clips;
    for (const TimelineClip& clip : project.clips) {
        if (clip.caption || clip.isAdjustmentLayer.value_or(false)) continue;
        const MediaAsset* asset = project.asset(clip.assetID);
        if (!asset || (asset->kind != MediaKind::video && asset->kind != MediaKind::audio) || asset->hasAudio == false)
            continue;
        clips.push_back(clip);
    }
    std::stable_sort(clips.begin(), clips.end(), [](const TimelineClip& a, const TimelineClip& b) { return a.start < b.start; });
    return clips;
}

// Name and start in seconds with one decimal, so a start of 12.34 gives "12.3초" after the dot. The
// time helps tell apart clips that share a name.
QString clipLabel(const TimelineClip& clip) {
    char seconds[64];
    std::snprintf(seconds, sizeof seconds, "%.1f", clip.start);
    return toQString(clip.name.str() + " · " + seconds + "초");
}

// Gives the short name shown for a path, or a "not selected" text for an empty one. A trailing
// slash leaves no file name, so the parent is taken first: "/a/models/" becomes "/a/models" and
// yields "models".
QString lastComponent(const std::string& path) {
    if (path.empty()) return QStringLiteral("선택 안 됨");
    std::filesystem::path p(path);
    if (!p.has_filename()) p = p.parent_path();
    return toQString(p.filename().string());
}

}  // namespace

LocalCaptionTranscriptionPanel::LocalCaptionTranscriptionPanel(std::shared_ptr<StudioStore> store, const CaptionStyle& style,
                                                               LocalCaptionTranscriptionController::Options options,
                                                               QWidget* parent)
    : QDialog(parent), store_(std::move(store)), style_(style) {
    setWindowTitle(QStringLiteral("자동 자막"));
    controller_ = std::make_unique<LocalCaptionTranscriptionController>(store_, std::move(options));
    session_ = store_->session;
    const LocalCaptionASRConfiguration& stored = *controller_->configuration;
    pythonPath_ = stored.pythonPath;
    // Prefers the root folder the user selected over modelPath. isConfirmed() applies the same
    // rule, so a stored, trusted configuration counts as confirmed as soon as the dialog opens.
    modelPath_ = stored.modelSelection ? stored.modelSelection->selectedRootPath : stored.modelPath;
    // The settings start open when no trust is stored, because nothing can be started until they
    // are confirmed.
    settingsExpanded_ = !stored.trust;
    // The widgets must exist before the subscriptions and the first fill: refillClips() uses the
    // picker without checking for it.
    build();

    auto redraw = [this](const auto&) { refresh(); };
    connections_.push_back(controller_->isRunning.subscribe(redraw));
    connections_.push_back(controller_->isCancelling.subscribe(redraw));
    connections_.push_back(controller_->stage.subscribe(redraw));
    connections_.push_back(controller_->error.subscribe(redraw));
    connections_.push_back(controller_->notice.subscribe(redraw));
    connections_.push_back(controller_->configuration.subscribe(redraw));
    connections_.push_back(controller_->isCheckingConfiguration.subscribe(redraw));
    connections_.push_back(store_->isBusy.subscribe(redraw));
    connections_.push_back(store_->project.subscribe([this](const StudioProject&) {
        // A different session means another project has taken the place of the one the job was
        // started for, so the job is cancelled. Storing the new session keeps later edits within
        // it from cancelling again.
        if (store_->session != session_) {
            session_ = store_->session;
            controller_->cancelTranscription();
        }
        refillClips();
        refresh();
    }));
    connections_.push_back(store_->selectedClip.subscribe([this](const std::optional<Uuid>&) {
        refillClips();
        refresh();
    }));
    refillClips();
    refresh();
}

// The connections go first, so that whatever the two cancels publish does not call refresh() on a
// dialog being torn down.
LocalCaptionTranscriptionPanel::~LocalCaptionTranscriptionPanel() {
    connections_.clear();
    controller_->cancelTranscription();
    controller_->cancelConfigurationCheck();
}

void LocalCaptionTranscriptionPanel::build() {
    setFont(studioFont(kFontPoints));
    setFixedWidth(500);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    auto* title = new QHBoxLayout;
    auto* heading = new QLabel(QStringLiteral("자동 자막"), this);
    heading->setFont(studioFont(15, QFont::DemiBold));
    title->addWidget(heading);
    title->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("닫기"), this);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then press
    // whichever has the focus. The other secondary buttons are set the same way, leaving Enter to
    // the start button.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, [this] { reject(); });
    title->addWidget(close);
    column->addLayout(title);

    clipRow_ = new QWidget(this);
    auto* clipLayout = new QHBoxLayout(clipRow_);
    clipLayout->setContentsMargins(0, 0, 0, 0);
    clipLayout->addWidget(new QLabel(QStringLiteral("클립"), clipRow_));
    clipPicker_ = new QComboBox(clipRow_);
    clipPicker_->setAccessibleName(QStringLiteral("클립"));
    clipLayout->addWidget(clipPicker_, 1);
    // Choosing a clip here changes the selection of the whole editor. The placeholder carries an
    // empty id and clears the selection. The id is copied out before the store is written, since
    // the subscription to selectedClip then clears and refills this picker.
    connect(clipPicker_, &QComboBox::activated, this, [this](int index) {
        if (filling_) return;
        const QString id = clipPicker_->itemData(index).toString();
        if (id.isEmpty()) store_->selectedClip = std::nullopt;
        else store_->selectedClip = Uuid::parse(id.toStdString());
    });
    column->addWidget(clipRow_);

    optionsRow_ = new QWidget(this);
    auto* optionsLayout = new QHBoxLayout(optionsRow_);
    optionsLayout->setContentsMargins(0, 0, 0, 0);
    optionsLayout->addWidget(new QLabel(QStringLiteral("언어"), optionsRow_));
    languagePicker_ = new QComboBox(optionsRow_);
    languagePicker_->setAccessibleName(QStringLiteral("언어"));
    for (const Choice& choice : kLanguages) languagePicker_->addItem(toQString(choice.label), QString::fromUtf8(choice.value));
    // Keeps the choice in options_, which is handed over at the start; refresh() sets the picker
    // from there.
    connect(languagePicker_, &QComboBox::activated, this,
            [this](int index) { options_.language = languagePicker_->itemData(index).toString().toStdString(); });
    optionsLayout->addWidget(languagePicker_, 1);
    optionsLayout->addSpacing(12);
    optionsLayout->addWidget(new QLabel(QStringLiteral("최대 구간"), optionsRow_));
    spanPicker_ = new QComboBox(optionsRow_);
    spanPicker_->setAccessibleName(QStringLiteral("최대 구간"));
    spanPicker_->setFixedWidth(170 - 70);
    for (int minutes : kSpans) spanPicker_->addItem(QString::number(minutes) + QStringLiteral("분"), minutes);
    connect(spanPicker_, &QComboBox::activated, this,
            [this](int index) { options_.maximumMinutes = spanPicker_->itemData(index).toInt(); });
    optionsLayout->addWidget(spanPicker_);
    column->addWidget(optionsRow_);

    settingsToggle_ = new QToolButton(this);
    settingsToggle_->setText(QStringLiteral("음성 인식 설정"));
    settingsToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    settingsToggle_->setCheckable(true);
    settingsToggle_->setAutoRaise(true);
    connect(settingsToggle_, &QToolButton::toggled, this, [this](bool open) {
        settingsExpanded_ = open;
        refresh();
    });
    column->addWidget(settingsToggle_);
    settingsBody_ = new QWidget(this);
    auto* settings = new QVBoxLayout(settingsBody_);
    settings->setContentsMargins(0, 10, 0, 0);
    settings->setSpacing(12);
    // pathRow() hands its value label back through the reference argument, and refresh() later
    // writes the chosen paths into these labels.
    QLabel* pythonValue = nullptr;
    QLabel* modelValue = nullptr;
    settings->addWidget(pathRow(QStringLiteral("Python"), PathRow::python, pythonValue));
    settings->addWidget(pathRow(QStringLiteral("음성 모델"), PathRow::model, modelValue));
    pythonValue_ = pythonValue;
    modelValue_ = modelValue;
    auto* confirmRow = new QHBoxLayout;
    confirmButton_ = new QPushButton(QStringLiteral("확인 및 사용"), settingsBody_);
    confirmButton_->setAutoDefault(false);
    confirmButton_->setToolTip(QStringLiteral("선택한 기존 Python 환경의 faster-whisper 1.2.1 코드를 실행하도록 허용합니다. "
                                              "신뢰하는 환경과 로컬 Whisper 모델을 선택하세요."));
    connect(confirmButton_, &QPushButton::clicked, this, [this] { confirmSettings(); });
    confirmRow->addWidget(confirmButton_);
    checkingIndicator_ = smallIndicator(settingsBody_);
    confirmRow->addWidget(checkingIndicator_);
    usableLabel_ = greyLabel(QStringLiteral("사용 가능"), settingsBody_);
    confirmRow->addWidget(usableLabel_);
    confirmRow->addStretch(1);
    settings->addLayout(confirmRow);
    column->addWidget(settingsBody_);

    messageLabel_ = new QLabel(this);
    // Error and notice texts are shown literally, never interpreted as markup.
    messageLabel_->setTextFormat(Qt::PlainText);
    messageLabel_->setWordWrap(true);
    QPalette orange = messageLabel_->palette();
    orange.setColor(QPalette::WindowText, QColor(255, 149, 0));
    messageLabel_->setPalette(orange);
    column->addWidget(messageLabel_);

    auto* actions = new QHBoxLayout;
    runningIndicator_ = smallIndicator(this);
    actions->addWidget(runningIndicator_);
    stageLabel_ = greyLabel(QString(), this);
    actions->addWidget(stageLabel_);
    actions->addStretch(1);
    cancelButton_ = new QPushButton(QStringLiteral("취소"), this);
    cancelButton_->setAutoDefault(false);
    connect(cancelButton_, &QPushButton::clicked, this, [this] { controller_->cancelTranscription(); });
    actions->addWidget(cancelButton_);
    startButton_ = new QPushButton(QStringLiteral("자막 만들기"), this);
    startButton_->setDefault(true);
    startButton_->setToolTip(QStringLiteral("선택한 클립의 원본 음성을 인식합니다. 자막은 클립의 시작 위치와 배속에 맞춰 새 영상 "
                                            "트랙에 추가됩니다."));
    connect(startButton_, &QPushButton::clicked, this, [this] { startTranscription(); });
    actions->addWidget(startButton_);
    column->addLayout(actions);
}

// Builds a line with a name, a value and a button, and returns the value label through the last
// argument. Both rows share choose(), told apart by the captured row.
QWidget* LocalCaptionTranscriptionPanel::pathRow(const QString& label, PathRow row, QLabel*& value) {
    auto* line = new QWidget(settingsBody_);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* name = new QLabel(label, line);
    name->setFixedWidth(70);
    layout->addWidget(name);
    value = greyLabel(QString(), line);
    value->setMinimumWidth(60);
    // The Ignored policy keeps the text's own width out of the layout, so a long name cannot push
    // the button out of a dialog of set width.
    value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(value, 1);
    auto* button = new QPushButton(QStringLiteral("선택…"), line);
    button->setAutoDefault(false);
    button->setAccessibleName(label + QStringLiteral(" 선택"));
    button->setToolTip(row == PathRow::python ? QStringLiteral("가상 환경 폴더 또는 bin의 Python 실행 파일")
                                              : QStringLiteral("로컬 Whisper 모델 또는 Hugging Face 저장소 폴더"));
    connect(button, &QPushButton::clicked, this, [this, row] { choose(row); });
    layout->addWidget(button);
    return line;
}

// The window's open panel: folders in both rows, files in the Python row only; links are not
// resolved here (the confirmation examines what was chosen).
void LocalCaptionTranscriptionPanel::choose(PathRow row) {
    OpenPanelOptions options;
    options.message = row == PathRow::python ? "Python" : "음성 모델";
    options.canChooseDirectories = true;
    options.canChooseFiles = row == PathRow::python;
    const std::vector<std::filesystem::path> chosen = store_->services().interface->runOpenPanel(options);
    if (chosen.empty()) return;
    std::error_code error;
    // This overload reports failure through the error code instead of throwing. A path that cannot
    // be examined gives false and is treated as a file.
    const bool isFolder = std::filesystem::is_directory(chosen.front(), error);
    if (row == PathRow::python) pickPython(chosen.front().string(), isFolder);
    else pickModel(chosen.front().string());
}

// Takes the choice only if normalizedPythonPath() accepts it. On refusal the earlier path stays
// and the message is kept for refresh() to show. A path that really changed cancels the running
// check, whose answer would concern the old one; choosing the same path again leaves the check
// alone.
void LocalCaptionTranscriptionPanel::pickPython(const std::string& path, bool isFolder) {
    try {
        const std::string normalized = LocalCaptionPreflight::normalizedPythonPath(path, isFolder);
        selectionError_.reset();
        if (normalized != pythonPath_) {
            pythonPath_ = normalized;
            controller_->cancelConfigurationCheck();
        }
    } catch (const StudioError& refusal) {
        selectionError_ = refusal.message();
    }
    refresh();
}

// Keeps the path as chosen, without normalising it. As with Python, only a different path cancels
// a running check.
void LocalCaptionTranscriptionPanel::pickModel(const std::string& path) {
    selectionError_.reset();
    if (path != modelPath_) {
        modelPath_ = path;
        controller_->cancelConfigurationCheck();
    }
    refresh();
}

void LocalCaptionTranscriptionPanel::confirmSettings() {
    // A leftover selection error takes precedence in refresh() and would hide what the check
    // reports.
    selectionError_.reset();
    controller_->checkConfiguration(pythonPath_, modelPath_);
    refresh();
}

// Relies on the button's enabled state, which holds the conditions worked out in refresh(). The
// clip is not an argument: the picker has already written it to the store's selection.
void LocalCaptionTranscriptionPanel::startTranscription() {
    if (!startButton_->isEnabled()) return;
    controller_->startTranscription(options_, style_);
}

// True when trust is stored and both paths on display equal the configured ones. If "/m/a" is
// confirmed and the user picks "/m/b", this turns false and blocks the start until the
// configuration matches; picking "/m/a" again makes it true without a new confirmation.
bool LocalCaptionTranscriptionPanel::isConfirmed() const {
    const LocalCaptionASRConfiguration& c = *controller_->configuration;
    const std::string chosen = c.modelSelection ? c.modelSelection->selectedRootPath : c.modelPath;
    return c.trust && c.pythonPath == pythonPath_ && chosen == modelPath_;
}

// Rebuilds the list and selects the store's clip again. Index 0 is the placeholder, so with the
// second eligible clip selected the count is 3 when it is added and current becomes 2. A selection
// that is not eligible leaves 0, which refresh() reads as no clip chosen. The flag makes the
// picker's handler ignore anything that happens during the refill.
void LocalCaptionTranscriptionPanel::refillClips() {
    filling_ = true;
    clipPicker_->clear();
    clipPicker_->addItem(QStringLiteral("클립 선택"), QString());
    int current = 0;
    for (const TimelineClip& clip : eligibleClips(*store_->project)) {
        clipPicker_->addItem(clipLabel(clip), toQString(clip.id.toString()));
        if (*store_->selectedClip == std::optional<Uuid>(clip.id)) current = clipPicker_->count() - 1;
    }
    clipPicker_->setCurrentIndex(current);
    filling_ = false;
}

void LocalCaptionTranscriptionPanel::refresh() {
    // build() assigns startButton_ after the other widgets used here, so once it is set they all
    // exist.
    if (!startButton_) return;
    const LocalCaptionTranscriptionController& c = *controller_;
    const bool running = *c.isRunning;
    // While a job runs, the clip, the options and the settings are locked; only cancelling and
    // closing remain.
    clipRow_->setEnabled(!running);
    optionsRow_->setEnabled(!running);
    settingsToggle_->setEnabled(!running);
    settingsBody_->setEnabled(!running);
    {
        // The toggled handler calls refresh(), so without the blocker setting the state here would
        // re-enter this method.
        const QSignalBlocker blocker(settingsToggle_);
        settingsToggle_->setChecked(settingsExpanded_);
    }
    settingsToggle_->setArrowType(settingsExpanded_ ? Qt::DownArrow : Qt::RightArrow);
    settingsBody_->setVisible(settingsExpanded_);
    // Setting the index from code does not emit activated, so the handlers that write options_
    // stay quiet. A value missing from the list leaves the picker as it is.
    for (int i = 0; i < languagePicker_->count(); ++i)
        if (languagePicker_->itemData(i).toString().toStdString() == options_.language) languagePicker_->setCurrentIndex(i);
    for (int i = 0; i < spanPicker_->count(); ++i)
        if (spanPicker_->itemData(i).toInt() == options_.maximumMinutes) spanPicker_->setCurrentIndex(i);

    // One line each, shortened in the middle; the whole path is the tool tip.
    constexpr int kPathWidth = 250;
    pythonValue_->setText(pythonValue_->fontMetrics().elidedText(lastComponent(pythonPath_), Qt::ElideMiddle, kPathWidth));
    pythonValue_->setToolTip(toQString(pythonPath_));
    modelValue_->setText(modelValue_->fontMetrics().elidedText(lastComponent(modelPath_), Qt::ElideMiddle, kPathWidth));
    modelValue_->setToolTip(toQString(modelPath_));
    const bool checking = *c.isCheckingConfiguration;
    const bool confirmed = isConfirmed();
    confirmButton_->setEnabled(!pythonPath_.empty() && !modelPath_.empty() && !checking);
    checkingIndicator_->setVisible(checking);
    usableLabel_->setVisible(!checking && confirmed);

    // One message at a time: a refused selection first, then the controller's error, then its
    // notice. With none of them the label is hidden.
    const std::optional<std::string> message = selectionError_ ? selectionError_ : c.error->has_value() ? *c.error : *c.notice;
    messageLabel_->setVisible(message.has_value());
    messageLabel_->setText(message ? toQString(*message) : QString());

    runningIndicator_->setVisible(running);
    stageLabel_->setText(toQString(*c.stage));
    // A stage text that is still set stays visible after the run has ended.
    stageLabel_->setVisible(running || !c.stage->empty());
    cancelButton_->setVisible(running);
    // Once cancelling is under way the button stays visible but cannot be pressed again.
    cancelButton_->setEnabled(!*c.isCancelling);
    startButton_->setVisible(!running);
    // Index 0 is the placeholder and -1 means no current item, so only a positive index stands for
    // a clip.
    const bool clipChosen = clipPicker_->currentIndex() > 0;
    startButton_->setEnabled(confirmed && !checking && clipChosen && !*store_->isBusy);
    // Rows have been shown or hidden above, so the dialog's height is fitted again.
    adjustSize();
}

// Hiding stops both the transcription and the configuration check, however the dialog came to be
// hidden.
void LocalCaptionTranscriptionPanel::hideEvent(QHideEvent* event) {
    controller_->cancelTranscription();
    controller_->cancelConfigurationCheck();
    QDialog::hideEvent(event);
}

// Reached from the close button and from Escape. QDialog::reject() hides the dialog, so
// hideEvent() cancels again, and the destructor does so once more; the cancel calls therefore have
// to tolerate repetition and having nothing to stop.
void LocalCaptionTranscriptionPanel::reject() {
    controller_->cancelTranscription();
    QDialog::reject();
}

// Opens the dialog without waiting for it to finish, blocking only the window the anchor belongs
// to; a null anchor gives a dialog without a parent. The dialog deletes itself when closed, so the
// caller must not delete the returned pointer or use it after that.
LocalCaptionTranscriptionPanel* openLocalCaptionTranscriptionPanel(QWidget* anchor, std::shared_ptr<StudioStore> store,
                                                                   const CaptionStyle& style) {
    auto* panel = new LocalCaptionTranscriptionPanel(std::move(store), style, {}, anchor ? anchor->window() : nullptr);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowModality(Qt::WindowModal);
    panel->open();
    return panel;
}

}  // namespace kavri
