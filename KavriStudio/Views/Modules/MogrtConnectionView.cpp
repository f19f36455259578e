/*
 * Builds the sheet that links a project with MOGRT templates, an output preset and an exchange
 * folder, and drives a MogrtBridge that holds this state. Choices follow one path: copy the
 * bridge's configuration, change the copy, assign it back and save it; the assignment's signal
 * then redraws the controls. Creating a job and importing a render go through runBusy(), which
 * marks the bridge busy until a completion callback runs. Results and failures both end up in the
 * bridge's status signal, which feeds the single status line. Completion callbacks hold the bridge
 * and store but not the sheet, since an operation can finish after the sheet is gone.
 */
#include "MogrtConnectionView.hpp"

#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "Platform/Foundation/StudioResourceAnchor.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/StoreServices.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {
namespace {

constexpr const char* kInstallerOpenedStatus = "설치 화면 열림";
constexpr const char* kInstallerFailedStatus = "설치 파일을 열지 못했습니다. Creative Cloud Desktop 설치 상태를 확인하세요.";
// Unlike its neighbours, this text is thrown as a StudioError by linkedJobFolder() and reaches the
// status line through the failure path.
constexpr const char* kNoJobMessage = "먼저 작업을 생성하세요.";
constexpr const char* kOtherProjectJobStatus = "다른 프로젝트의 MOGRT 작업입니다.";
constexpr const char* kJobLinkedStatus = "작업 연결됨";
constexpr const char* kAddedToMediaStatus = "미디어에 추가됨";
constexpr const char* kAlreadyAddedStatus = "이미 추가된 영상";

QColor sheetBackground() { return StudioPalette::grey(0.105); }
QColor contentColour() { return StudioPalette::grey(0.9); }
QColor secondaryColour() { return StudioPalette::grey(0.7); }

// Creates a button that Enter does not trigger by default; in a dialog a push button would
// otherwise be auto-default.
QPushButton* button(const QString& title, QWidget* parent) {
    auto* b = new QPushButton(title, parent);
    b->setAutoDefault(false);
    return b;
}

QGroupBox* group(const QString& title, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    box->setFont(studioFont(12, QFont::DemiBold));
    return box;
}

// The layout is returned without a parent. The caller must hand it to addLayout() or setLayout(),
// which takes ownership; until then nothing would delete it.
QHBoxLayout* row() {
    auto* layout = new QHBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    return layout;
}

// The fixed width lines up the controls of the three template rows, whose captions differ in
// length.
QLabel* columnLabel(const QString& text, QWidget* parent) {
    QLabel* l = studioLabel(text, 12.5, QFont::Normal, contentColour(), parent);
    l->setFixedWidth(90);
    return l;
}

}  // namespace

// The bridge is built from store_, not from the parameter, which has been moved from by then.
// Members are initialised in declaration order, so store_ must stay declared before bridge_.
MogrtConnectionView::MogrtConnectionView(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QDialog(parent), store_(std::move(store)), bridge_(std::make_shared<MogrtBridge>(store_->userDefaults())) {
    // Kept as a replaceable function so that the installer and the help link open through one
    // place. Its result tells whether the desktop accepted the address, which
    // openPluginInstaller() reports.
    openExternal = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    // Captures the interface service instead of this, because a running operation may keep the
    // bridge alive after the sheet is destroyed.
    bridge_->revealInFileViewer = [services = store_->services().interface](const std::filesystem::path& folder) {
        services->revealInFileManager(folder);
    };
    setWindowTitle(QStringLiteral("Premiere MOGRT 연결"));
    setWindowModality(Qt::WindowModal);
    fillBackground(*this, sheetBackground());
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, contentColour());
    palette.setColor(QPalette::Text, contentColour());
    palette.setColor(QPalette::ButtonText, contentColour());
    setPalette(palette);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Ties the dialog to its layout's size hint: the user cannot resize it, and it grows when, for
    // instance, a long status wraps onto more lines. The width comes from content_.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    // Holds the visible controls, so showBusy() can disable them with one call while the dialog
    // itself stays enabled.
    content_ = new QWidget(this);
    content_->setFixedWidth(680);
    outer->addWidget(content_);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    auto* header = row();
    header->addWidget(studioLabel(QStringLiteral("Premiere MOGRT 연결"), 17, QFont::DemiBold, contentColour(), content_));
    header->addStretch(1);
    close_ = button(QStringLiteral("닫기"), content_);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(close_);
    column->addLayout(header);

    QGroupBox* plugin = group(QStringLiteral("플러그인"), content_);
    plugin->setToolTip(QStringLiteral("Premiere 26.3 이상과 Creative Cloud Desktop이 필요합니다. MOGRT는 Premiere에서 편집·렌더합니다."));
    auto* pluginColumn = new QVBoxLayout(plugin);
    pluginColumn->setContentsMargins(6, 6, 6, 6);
    pluginColumn->setSpacing(8);
    auto* pluginRow = row();
    install_ = button(QStringLiteral("플러그인 설치 열기…"), plugin);
    auto* help = new QLabel(plugin);
    help->setFont(studioFont(12.5));
    help->setTextFormat(Qt::RichText);
    help->setText(QStringLiteral("<a href=\"%1\" style=\"color:#4f9dff;\">도움말</a>").arg(QString::fromLatin1(kHelpAddress)));
    // The label is not set to open links itself, so it emits linkActivated and the handler below
    // routes the address through openExternal. Links work with both mouse and keyboard.
    help->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(help, &QLabel::linkActivated, this, [this](const QString& link) { openExternal(QUrl(link)); });
    pluginRow->addWidget(install_);
    pluginRow->addWidget(help);
    pluginRow->addStretch(1);
    pluginColumn->addLayout(pluginRow);
    column->addWidget(plugin);
    connect(install_, &QPushButton::clicked, this, [this] { openPluginInstaller(); });

    QGroupBox* templates = group(QStringLiteral("템플릿"), content_);
    auto* templateColumn = new QVBoxLayout(templates);
    templateColumn->setContentsMargins(6, 6, 6, 6);
    templateColumn->setSpacing(10);
    auto* pickerRow = row();
    pickerRow->addWidget(columnLabel(QStringLiteral("MOGRT"), templates));
    picker_ = new QComboBox(templates);
    picker_->setAccessibleName(QStringLiteral("MOGRT"));
    // The picker's width is based on 24 characters, not on its longest entry, so a long template
    // name does not stretch the row.
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    picker_->setMinimumContentsLength(24);
    addTemplates_ = button(QStringLiteral("추가…"), templates);
    pickerRow->addWidget(picker_, 1);
    pickerRow->addWidget(addTemplates_);
    templateColumn->addLayout(pickerRow);
    auto* presetRow = row();
    presetRow->addWidget(columnLabel(QStringLiteral("출력 프리셋"), templates));
    presetName_ = studioLabel(QString(), 12.5, QFont::Normal, secondaryColour(), templates);
    presetName_->setMinimumWidth(1);
    // The layout ignores the length of the name, so a long file name is cut off instead of pushing
    // the button beside it out of the fixed width. The folder name below is set up the same way.
    presetName_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    choosePreset_ = button(QStringLiteral("선택…"), templates);
    presetRow->addWidget(presetName_, 1);
    presetRow->addWidget(choosePreset_);
    templateColumn->addLayout(presetRow);
    auto* folderRow = row();
    folderRow->addWidget(columnLabel(QStringLiteral("작업 폴더"), templates));
    folderName_ = studioLabel(QString(), 12.5, QFont::Normal, secondaryColour(), templates);
    folderName_->setMinimumWidth(1);
    folderName_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    chooseFolder_ = button(QStringLiteral("선택…"), templates);
    folderRow->addWidget(folderName_, 1);
    folderRow->addWidget(chooseFolder_);
    templateColumn->addLayout(folderRow);
    auto* newJobRow = row();
    newJob_ = button(QStringLiteral("새 작업"), templates);
    newJob_->setToolTip(QStringLiteral("원본을 복사해 새 작업을 만듭니다. 투명 자막에는 알파가 포함된 MOV 프리셋을 선택하세요."));
    newJobRow->addWidget(newJob_);
    newJobRow->addStretch(1);
    templateColumn->addLayout(newJobRow);
    column->addWidget(templates);
    // The activated signal comes from a user's choice and not from index changes made in code, so
    // showConfiguration() can refill the picker without saving anything.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        MogrtBridgeConfiguration changed = *bridge_->configuration;
        // The item's data is read before the configuration is assigned, because that assignment
        // leads to showConfiguration(), which clears the picker and makes the index meaningless.
        const QVariant data = picker_->itemData(index);
        // The first entry is the prompt and carries no data, so choosing it clears the selected
        // template. The other entries hold their identifier as text, which is parsed back here.
        changed.selectedTemplate = data.isValid() ? Uuid::parse(data.toString().toStdString()) : std::nullopt;
        // save() takes no argument, so the new value has to be in the bridge before it is called.
        // The other configuration changes in this file keep the same order.
        bridge_->configuration = std::move(changed);
        bridge_->save();
    });
    connect(addTemplates_, &QPushButton::clicked, this, [this] { chooseTemplates(); });
    connect(choosePreset_, &QPushButton::clicked, this, [this] { choosePreset(); });
    connect(chooseFolder_, &QPushButton::clicked, this, [this] { chooseExchangeFolder(); });
    connect(newJob_, &QPushButton::clicked, this, [this] { startNewJob(); });

    QGroupBox* render = group(QStringLiteral("렌더"), content_);
    auto* renderColumn = new QVBoxLayout(render);
    renderColumn->setContentsMargins(6, 6, 6, 6);
    renderColumn->setSpacing(8);
    auto* openRow = row();
    openJob_ = button(QStringLiteral("작업 열기…"), render);
    openRow->addWidget(openJob_);
    openRow->addStretch(1);
    renderColumn->addLayout(openRow);
    // The three actions that need a linked job share one widget, which showConfiguration() enables
    // or disables as a unit. Opening a job stays outside it, since that is a way to get a link.
    jobRow_ = new QWidget(render);
    auto* jobLayout = row();
    jobRow_->setLayout(jobLayout);
    reveal_ = button(QStringLiteral("작업 폴더 보기"), jobRow_);
    check_ = button(QStringLiteral("연결 상태 확인"), jobRow_);
    addToMedia_ = button(QStringLiteral("미디어에 추가"), jobRow_);
    jobLayout->addWidget(reveal_);
    jobLayout->addWidget(check_);
    jobLayout->addWidget(addToMedia_);
    jobLayout->addStretch(1);
    renderColumn->addWidget(jobRow_);
    column->addWidget(render);
    connect(openJob_, &QPushButton::clicked, this, [this] { openJob(); });
    connect(reveal_, &QPushButton::clicked, this, [this] { revealJobFolder(); });
    connect(check_, &QPushButton::clicked, this, [this] { checkConnection(); });
    connect(addToMedia_, &QPushButton::clicked, this, [this] { addRenderToMedia(); });

    auto* statusRow = row();
    progress_ = new QProgressBar(content_);
    // Equal limits make the bar an endless activity indicator, as the bridge's busy signal gives
    // no amount of progress.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedSize(60, 8);
    status_ = studioLabel(QString(), 11, QFont::Normal, secondaryColour(), content_);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status_->setWordWrap(true);
    statusRow->addWidget(progress_, 0, Qt::AlignVCenter);
    statusRow->addWidget(status_, 1);
    column->addLayout(statusRow);

    connections_.push_back(bridge_->configuration.subscribe([this](const MogrtBridgeConfiguration&) { showConfiguration(); }));
    connections_.push_back(bridge_->status.subscribe([this](const std::string& text) { status_->setText(toQString(text)); }));
    connections_.push_back(bridge_->isBusy.subscribe([this](bool) { showBusy(); }));
    // Shows the bridge's present state at once; the subscriptions above take care of later
    // changes.
    status_->setText(toQString(*bridge_->status));
    showConfiguration();
    showBusy();
}

// A running operation keeps the bridge; it must not reach this sheet any more.
MogrtConnectionView::~MogrtConnectionView() { connections_.clear(); }

// Redraws the picker, both names and the job row from the configuration. It changes no
// configuration itself, so it can run as that signal's own subscriber without starting a loop.
void MogrtConnectionView::showConfiguration() {
    const MogrtBridgeConfiguration& c = *bridge_->configuration;
    // Clearing, filling and selecting would each emit index signals with passing values; blocking
    // them keeps the refill silent to listeners.
    picker_->blockSignals(true);
    picker_->clear();
    picker_->addItem(QStringLiteral("선택하세요"));
    int selected = 0;
    for (const MogrtFileReference& t : c.templates) {
        picker_->addItem(toQString(t.displayName()), QString::fromStdString(t.id.toString()));
        // Takes the index of the entry just added. With the prompt at 0 and the second template
        // selected, the count is 3 at that point and the index becomes 2. If no template matches,
        // the prompt at 0 stays selected.
        if (c.selectedTemplate == t.id) selected = picker_->count() - 1;
    }
    picker_->setCurrentIndex(selected);
    picker_->blockSignals(false);
    presetName_->setText(c.preset ? toQString(c.preset->displayName()) : QStringLiteral(".epr 선택 필요"));
    folderName_->setText(c.exchangeFolder ? toQString(c.exchangeFolder->displayName()) : QStringLiteral("선택 필요"));
    jobRow_->setEnabled(c.lastJobFolder.has_value());
}

void MogrtConnectionView::showBusy() {
    // The close button is inside content_ and is disabled too, but the dialog is not, so the sheet
    // may still be dismissed during an operation.
    content_->setEnabled(!*bridge_->isBusy);
    progress_->setVisible(*bridge_->isBusy);
}

// Turns a caught exception into text for the status line. The handlers pass
// std::current_exception(), so that call must be made inside the catch block.
void MogrtConnectionView::showFailure(std::exception_ptr failure) {
    bridge_->status = userFacingMessage(failure, "template bridge");
}

void MogrtConnectionView::openPluginInstaller() {
    const auto package = StudioResourceAnchor::resourceURL(kPluginResource);
    // The check stops at a missing package, and openExternal is then not called. A missing package
    // and a refused open both count as a failure and give the same status text.
    const bool opened = package && openExternal(QUrl::fromLocalFile(QString::fromStdString(package->string())));
    bridge_->status = std::string(opened ? kInstallerOpenedStatus : kInstallerFailedStatus);
}

void MogrtConnectionView::chooseTemplates() {
    const auto chosen =
        store_->services().interface->runOpenPanel(makeOpenPanel({.allowedExtensions = {"mogrt"}, .allowsMultipleSelection = true}));
    if (chosen.empty()) return;
    try {
        // The whole selection is handed over in one call, and whatever it throws is reported in
        // the status line instead of escaping from the click handler.
        bridge_->addTemplates(chosen);
    } catch (...) {
        showFailure(std::current_exception());
    }
}

void MogrtConnectionView::choosePreset() {
    const auto chosen = store_->services().interface->runOpenPanel(makeOpenPanel({.allowedExtensions = {"epr"}}));
    if (chosen.empty()) return;
    try {
        MogrtBridgeConfiguration changed = *bridge_->configuration;
        // The reference is made on the copy, so if make() throws, the current configuration and
        // the name on screen stay as they were.
        changed.preset = MogrtFileReference::make(chosen.front());
        bridge_->configuration = std::move(changed);
        bridge_->save();
    } catch (...) {
        showFailure(std::current_exception());
    }
}

void MogrtConnectionView::chooseExchangeFolder() {
    OpenPanelOptions options;
    // The exchange location must be a folder, so files cannot be picked, but the user may create a
    // new folder from the panel.
    options.canChooseFiles = false;
    options.canChooseDirectories = true;
    options.canCreateDirectories = true;
    const auto chosen = store_->services().interface->runOpenPanel(options);
    if (chosen.empty()) return;
    try {
        MogrtBridgeConfiguration changed = *bridge_->configuration;
        changed.exchangeFolder = MogrtFileReference::make(chosen.front());
        bridge_->configuration = std::move(changed);
        bridge_->save();
    } catch (...) {
        showFailure(std::current_exception());
    }
}

void MogrtConnectionView::openJob() {
    OpenPanelOptions options = makeOpenPanel({.choosesFolders = true});
    // A job to open has to exist already, so the panel does not offer to create a folder, unlike
    // the one for the exchange folder.
    options.canCreateDirectories = false;
    const auto chosen = store_->services().interface->runOpenPanel(options);
    if (chosen.empty()) return;
    try {
        const MogrtBridgeJob job = MogrtBridge::readJob(chosen.front());
        // A job belongs to the project whose identifier it records. One from another project is
        // refused before anything is assigned, so an earlier job link stays in place.
        if (job.projectID != store_->project->id) {
            bridge_->status = std::string(kOtherProjectJobStatus);
            return;
        }
        MogrtBridgeConfiguration changed = *bridge_->configuration;
        changed.lastJobFolder = MogrtFileReference::make(chosen.front());
        bridge_->configuration = std::move(changed);
        bridge_->save();
        // Comes after save(), so a failure there is reported instead of a successful link.
        bridge_->status = std::string(kJobLinkedStatus);
    } catch (...) {
        showFailure(std::current_exception());
    }
}

// Throws when no job is linked instead of returning an empty path, so callers need no separate
// check. Each call must sit inside a try block that passes the exception to the status line or to
// the completion callback.
std::filesystem::path MogrtConnectionView::linkedJobFolder() const {
    const auto& linked = bridge_->configuration->lastJobFolder;
    if (!linked) throw StudioError(kNoJobMessage);
    return linked->resolve();
}

void MogrtConnectionView::revealJobFolder() {
    try {
        store_->services().interface->revealInFileManager(linkedJobFolder());
    } catch (...) {
        showFailure(std::current_exception());
    }
}

void MogrtConnectionView::checkConnection() {
    try {
        // Shows the message from the job's result as it stands; a missing link or an unreadable
        // result arrives as an exception and is worded by showFailure().
        bridge_->status = MogrtBridge::readResult(linkedJobFolder()).message;
    } catch (...) {
        showFailure(std::current_exception());
    }
}

// Runs the operation at once and hands it a callback to call when the work is done. The operation
// must call it on every path, failures included, and must not throw: until the callback runs,
// isBusy stays true and the controls stay disabled.
void MogrtConnectionView::runBusy(std::function<void(std::function<void(std::exception_ptr)>)> operation) {
    bridge_->isBusy = true;
    std::shared_ptr<MogrtBridge> bridge = bridge_;
    std::shared_ptr<StudioStore> store = store_;
    // Holds the bridge and store by shared pointer, so both last until the operation ends, even if
    // the sheet does not. A null failure leaves the status alone and just ends the busy state.
    operation([bridge, store](std::exception_ptr failure) {
        if (failure) bridge->status = userFacingMessage(failure, "template bridge");
        bridge->isBusy = false;
    });
}

void MogrtConnectionView::startNewJob() {
    // The project is copied at the click, so edits made while the job is being created do not
    // alter what goes into it.
    runBusy([bridge = bridge_, project = *store_->project](std::function<void(std::exception_ptr)> finished) {
        bridge->createJob(project, std::move(finished));
    });
}

void MogrtConnectionView::addRenderToMedia() {
    // Using this is allowed here because runBusy() calls the lambda before it returns. The
    // callback passed to importRender() may run later and must keep to the bridge and finished.
    runBusy([this, bridge = bridge_, store = store_](std::function<void(std::exception_ptr)> finished) {
        std::filesystem::path folder;
        try {
            // The folder is looked up inside the busy operation, so an exception has to be caught
            // here and passed on through finished; if it escaped, the bridge would stay busy.
            folder = linkedJobFolder();
        } catch (...) {
            finished(std::current_exception());
            return;
        }
        MogrtBridge::importRender(folder, store, [bridge, finished](dispatch::Outcome<bool> outcome) {
            if (outcome.hasError()) {
                finished(outcome.error());
                return;
            }
            // True means the render was added and false that it was there already. An outcome with
            // neither error nor value leaves the status text unchanged, and the busy state still
            // ends below.
            if (outcome.hasValue()) bridge->status = std::string(outcome.value() ? kAddedToMediaStatus : kAlreadyAddedStatus);
            finished(nullptr);
        });
    });
}

}  // namespace kavri
