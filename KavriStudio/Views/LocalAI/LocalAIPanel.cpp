/*
 * Builds the side panel for local image, inpainting, video and training jobs, and the dialog that
 * edits its paths and adapter list. The widgets hold little state: handlers write what the user
 * enters into the panel's own fields, and refresh() then sets visibility, enabling and texts from
 * those fields and the two stores. Subscriptions to the stores lead to the same refresh(), so a
 * change made elsewhere shows up here too. Preparing a selection and launching a job are
 * asynchronous: each run has a cancellation source held in preparation_ or launch_, and a callback
 * whose source is no longer the held one is dropped. The document session is remembered as well,
 * so results made for one document do not land in another.
 */
#include "LocalAIPanel.hpp"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <random>

#include "Platform/Foundation/PrintableText.hpp"
#include "Platform/Interface/StudioNumberField.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

QColor secondaryColour() { return StudioPalette::grey(0.7); }
QColor contentColour() { return StudioPalette::grey(0.9); }
QColor errorColour() { return QColor(255, 149, 0); }  // the system orange

QLabel* label(const QString& text, double points, QFont::Weight weight, const QColor& colour, QWidget* parent) {
    return studioLabel(text, points, weight, colour, parent);
}

// The text can be selected with the mouse so that a message can be copied; long messages wrap
// rather than widen the panel.
QLabel* errorLabel(QWidget* parent) {
    QLabel* l = label({}, 12.5, QFont::Normal, errorColour(), parent);
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

QToolButton* symbolButton(const char* symbol, const QString& tip, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setIcon(symbolIcon(symbol));
    b->setAutoRaise(true);
    b->setToolTip(tip);
    return b;
}

// A range of 0 to 0 puts QProgressBar in its indeterminate state, so the bar moves without showing
// a value.
QProgressBar* smallSpinner(QWidget* parent) {
    auto* p = new QProgressBar(parent);
    p->setRange(0, 0);
    p->setTextVisible(false);
    p->setFixedSize(40, 6);
    return p;
}

// Zero margins keep nested rows aligned with their parent. With a parent the layout is installed
// on that widget; without one the caller has to place it in another layout.
QHBoxLayout* row(QWidget* parent = nullptr) {
    auto* l = new QHBoxLayout(parent);
    l->setContentsMargins(0, 0, 0, 0);
    return l;
}

// Empty text counts as blank, as does "  \n". The test knows the ASCII white space characters
// alone, so a full-width space counts as content.
bool isBlank(const std::string& text) { return text.find_first_not_of(" \t\n\r\v\f") == std::string::npos; }

std::string messageOf(const std::exception_ptr& error) { return userFacingMessage(error, "local AI panel"); }

// Tells a cancelled operation from a real failure by rethrowing and catching by type. The pointer
// must not be null, since rethrowing a null exception_ptr is undefined; callers check for an error
// first.
bool isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const dispatch::Cancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Images serve as photo sources and as masks, the mask of a video included; the movie list applies
// to the source of a video operation alone.
const std::vector<std::string> kImageExtensions{"png", "jpg", "jpeg", "tif", "tiff", "heic", "webp"};
const std::vector<std::string> kMovieExtensions{"mov", "mp4", "m4v"};

}  // namespace

// The switch has no default branch, so a compiler can warn when an operation is added without a
// label. The empty string after it is reached only by a value outside the cases.
std::string localAIOperationLabel(LocalAIOperation operation) {
    switch (operation) {
        case LocalAIOperation::image: return "이미지 생성";
        case LocalAIOperation::inpaint: return "부분 생성";
        case LocalAIOperation::train: return "모델 학습";
        case LocalAIOperation::video_inpaint: return "영상 부분 생성";
    }
    return {};
}

std::string localAIAdapterKindLabel(LocalAIAdapterKind kind) {
    return kind == LocalAIAdapterKind::style ? "스타일" : "인물";
}

// Settings popover.

LocalAISettingsPopover::LocalAISettingsPopover(std::shared_ptr<StudioStore> store, std::shared_ptr<LocalAIJobStore> jobs,
                                               QWidget* parent)
    : QDialog(parent), store_(std::move(store)), jobs_(std::move(jobs)) {
    setWindowTitle(QStringLiteral("로컬 AI 설정"));
    fillBackground(*this, StudioPalette::grey(0.105));
    setFixedWidth(470);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);
    layout->addWidget(label(QStringLiteral("로컬 AI 설정"), 14.5, QFont::DemiBold, contentColour(), this));
    // These titles, the values below, paths_ and the index passed to chooseFolder share one order:
    // 0 Python, 1 model, 2 job folder. A new row has to be added to all of them, and to
    // followStore and saveConfiguration.
    const QString titles[3] = {QStringLiteral("Python"), QStringLiteral("기본 모델"), QStringLiteral("SSD 작업 폴더")};
    const LocalAIConfiguration c = *jobs_->configuration;
    // The configuration as the dialog last saw it. followStore compares the fields with it to tell
    // which ones the user has edited.
    draftBase_ = c;
    storageVolumes_ = c.storageVolumes;
    const std::string values[3] = {c.pythonPath, c.modelPath, c.jobsPath};
    for (int i = 0; i < 3; ++i) {
        auto* line = new QWidget(this);
        auto* l = row(line);
        auto* title = label(titles[i], 12.5, QFont::Normal, contentColour(), line);
        title->setFixedWidth(100);
        l->addWidget(title);
        paths_[i] = new QLineEdit(toQString(values[i]), line);
        paths_[i]->setAccessibleName(titles[i]);
        l->addWidget(paths_[i], 1);
        auto* choose = symbolButton("folder", titles[i] + QStringLiteral(" 선택"), line);
        QObject::connect(choose, &QToolButton::clicked, this, [this, i] { chooseFolder(i); });
        l->addWidget(choose);
        layout->addWidget(line);
        pathRows_[i] = line;
    }
    import_ = new QPushButton(QStringLiteral("학습 모델 가져오기…"), this);
    // Index 3 is not a path row: chooseFolder imports the chosen folder as an adapter at once,
    // without waiting for the save button.
    QObject::connect(import_, &QPushButton::clicked, this, [this] { chooseFolder(3); });
    layout->addWidget(import_, 0, Qt::AlignLeft);
    // Removing an adapter only shortens the list: its folder stays where the user keeps it.
    remove_ = new QToolButton(this);
    remove_->setText(QStringLiteral("모델 목록에서 제거"));
    remove_->setToolTip(QStringLiteral("모델 파일은 삭제하지 않습니다."));
    remove_->setPopupMode(QToolButton::InstantPopup);
    remove_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The menu is made once and owned by the button; rebuildAdapters only replaces its entries.
    remove_->setMenu(new QMenu(remove_));
    layout->addWidget(remove_, 0, Qt::AlignLeft);
    error_ = errorLabel(this);
    error_->hide();
    layout->addWidget(error_);
    auto* buttons = new QWidget(this);
    auto* b = row(buttons);
    b->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("닫기"), buttons);
    QObject::connect(close, &QPushButton::clicked, this, &QDialog::reject);
    save_ = new QPushButton(QStringLiteral("저장"), buttons);
    save_->setDefault(true);
    QObject::connect(save_, &QPushButton::clicked, this, [this] { saveConfiguration(); });
    b->addWidget(close);
    b->addWidget(save_);
    layout->addWidget(buttons);
    // The connections are kept in a member, so the callbacks that capture this are held by the
    // dialog. The first fill of the menu and the first enabling are done by the direct calls
    // below.
    connections_.push_back(jobs_->adapters.subscribe([this](const auto&) { rebuildAdapters(); }));
    connections_.push_back(jobs_->current.subscribe([this](const auto&) { refreshEnabled(); }));
    connections_.push_back(jobs_->configuration.subscribe([this](const LocalAIConfiguration& changed) { followStore(changed); }));
    rebuildAdapters();
    refreshEnabled();
}

// While a job is active the paths, the import and the save button are locked, so the configuration
// cannot be changed from here under a running job. Closing the dialog and removing adapters from
// the list stay possible.
void LocalAISettingsPopover::refreshEnabled() {
    const bool active = jobs_->isJobActive();
    for (QWidget* row : pathRows_) row->setEnabled(!active);
    import_->setEnabled(!active);
    save_->setEnabled(!active);
}

// Merges a configuration changed elsewhere into the open dialog without losing edits. A field that
// still shows the old stored value takes the new one; a field that differs from it was edited and
// is kept. For example, with an edited Python path and a new model path in the store, the model
// field changes and the Python field stays.
void LocalAISettingsPopover::followStore(const LocalAIConfiguration& changed) {
    const std::string before[3] = {draftBase_.pythonPath, draftBase_.modelPath, draftBase_.jobsPath};
    const std::string after[3] = {changed.pythonPath, changed.modelPath, changed.jobsPath};
    for (int i = 0; i < 3; ++i)
        if (paths_[i]->text().toStdString() == before[i]) paths_[i]->setText(toQString(after[i]));
    // The volumes have no field of their own but follow the same rule, so that saving writes back
    // the current list and not the one from when the dialog was opened.
    if (storageVolumes_ == draftBase_.storageVolumes) storageVolumes_ = changed.storageVolumes;
    // This has to come last: the comparisons above need the previous base, and the next change
    // must be compared with this one.
    draftBase_ = changed;
}

// A null pointer means success and hides the message of an earlier attempt, so callers can pass on
// their result without checking it.
void LocalAISettingsPopover::showError(const std::exception_ptr& error) {
    if (!error) {
        error_->hide();
        return;
    }
    error_->setText(toQString(messageOf(error)));
    error_->show();
}

void LocalAISettingsPopover::rebuildAdapters() {
    QMenu* menu = remove_->menu();
    // Later: the entry being chosen is still delivering its signal when the list changes.
    for (QAction* entry : menu->actions()) {
        // The entry leaves the menu at once, so the rebuilt list does not show it twice, while the
        // object itself lives until control returns to the event loop.
        menu->removeAction(entry);
        entry->deleteLater();
    }
    for (const LocalAIAdapter& a : *jobs_->adapters) {
        QAction* entry = menu->addAction(toQString(localAIAdapterKindLabel(a.kind) + " · " + a.name));
        // Copied because `a` refers into the adapter list, and that list may have changed by the
        // time the entry is chosen.
        const Uuid id = a.id;
        QObject::connect(entry, &QAction::triggered, this, [this, id] {
            std::exception_ptr failure;
            try {
                jobs_->removeAdapter(id);
            } catch (...) {
                failure = std::current_exception();
            }
            showError(failure);
        });
    }
    // With no adapters the button would open an empty menu, so it is hidden.
    remove_->setVisible(!jobs_->adapters->empty());
}

// Rows 0 to 2 only fill in the text field, and nothing is stored until saveConfiguration runs. Row
// 3 imports an adapter directly and shows or clears the error. An empty result of the open panel
// leaves everything as it was.
void LocalAISettingsPopover::chooseFolder(int row) {
    StandardOpenPanel request;
    // Row 0 is the Python executable, a file; the other rows pick folders.
    request.choosesFolders = row != 0;
    const auto chosen = store_->services().interface->runOpenPanel(makeOpenPanel(request));
    if (chosen.empty()) return;
    if (row < 3) {
        paths_[row]->setText(toQString(chosen.front().string()));
        return;
    }
    std::exception_ptr failure;
    try {
        jobs_->importAdapter(chosen.front());
    } catch (...) {
        failure = std::current_exception();
    }
    showError(failure);
}

// Writes the three fields and the followed volumes as one configuration. If the store throws, the
// message is shown and the dialog stays open with the user's text; otherwise it closes and a new
// preparation check is queued.
void LocalAISettingsPopover::saveConfiguration() {
    LocalAIConfiguration edited;
    edited.storageVolumes = storageVolumes_;
    edited.pythonPath = paths_[0]->text().toStdString();
    edited.modelPath = paths_[1]->text().toStdString();
    edited.jobsPath = paths_[2]->text().toStdString();
    try {
        jobs_->updateConfiguration(edited);
    } catch (...) {
        showError(std::current_exception());
        return;
    }
    // The queued call runs after the dialog has closed and may have been deleted, so it captures
    // the job store and not this. The weak pointer keeps the queue from extending the store's
    // life.
    std::weak_ptr<LocalAIJobStore> weak = jobs_;
    dispatch::MainQueue::shared()->post([weak] {
        if (auto jobs = weak.lock()) jobs->prepare();
    });
    accept();
}

// Panel.

LocalAIPanel::LocalAIPanel(std::shared_ptr<StudioStore> store, std::shared_ptr<LocalAIJobStore> jobs, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), jobs_(std::move(jobs)) {
    // Has to be set before the project subscription below, because documentChanged compares
    // against it to tell an edit from a change of document.
    shownSession_ = store_->session;
    fillBackground(*this, StudioPalette::grey(0.105));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* header = new QWidget(this);
    auto* h = row(header);
    h->setContentsMargins(12, 12, 12, 12);
    h->addWidget(label(QStringLiteral("로컬 AI"), 14.5, QFont::DemiBold, contentColour(), header));
    h->addStretch(1);
    folder_ = symbolButton("folder", QStringLiteral("작업 폴더 열기"), header);
    // Asks the job store for the folder at the time of the click; when it has none, nothing
    // happens.
    QObject::connect(folder_, &QToolButton::clicked, this, [this] {
        if (auto folder = jobs_->jobFolderToReveal()) store_->services().interface->revealInFileManager(*folder);
    });
    settings_ = symbolButton("gearshape", QStringLiteral("로컬 AI 설정"), header);
    QObject::connect(settings_, &QToolButton::clicked, this, [this] { showSettings(); });
    h->addWidget(folder_);
    h->addWidget(settings_);
    outer->addWidget(header);
    auto divider = [this] {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setStyleSheet(QStringLiteral("color: rgba(255,255,255,30);"));
        return line;
    };
    outer->addWidget(divider());

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    fillBackground(*body, StudioPalette::grey(0.105));
    auto* content = new QVBoxLayout(body);
    content->setContentsMargins(12, 12, 12, 12);
    content->setSpacing(12);
    buildForms(content);
    content->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    outer->addWidget(divider());

    auto* footer = new QWidget(this);
    auto* f = row(footer);
    f->setContentsMargins(12, 12, 12, 12);
    preparingIndicator_ = smallSpinner(footer);
    preparingIndicator_->setAccessibleName(QStringLiteral("로컬 AI 준비 중"));
    busyIndicator_ = smallSpinner(footer);
    stop_ = new QPushButton(QStringLiteral("중단"), footer);
    QObject::connect(stop_, &QPushButton::clicked, this, [this] { stop(); });
    retry_ = new QPushButton(QStringLiteral("다시 확인"), footer);
    QObject::connect(retry_, &QPushButton::clicked, this, [this] { retryPreparation(); });
    main_ = new QPushButton(QStringLiteral("생성"), footer);
    main_->setDefault(true);
    QObject::connect(main_, &QPushButton::clicked, this, [this] { startMain(); });
    f->addWidget(preparingIndicator_);
    f->addWidget(busyIndicator_);
    f->addWidget(stop_);
    f->addWidget(retry_);
    f->addStretch(1);
    f->addWidget(main_);
    outer->addWidget(footer);

    // Generic in its argument so that one lambda can serve signals of different value types. The
    // value is ignored because refresh reads the current state from the stores itself.
    auto redraw = [this](const auto&) { refresh(); };
    connections_.push_back(jobs_->current.subscribe(redraw));
    // The pickers are refilled before refresh, which then restores the selection that clearing
    // them has lost.
    connections_.push_back(jobs_->adapters.subscribe([this](const auto&) {
        rebuildPickers();
        refresh();
    }));
    connections_.push_back(jobs_->availableOperations.subscribe([this](const auto&) {
        rebuildPickers();
        refresh();
    }));
    connections_.push_back(jobs_->isPreparing.subscribe(redraw));
    connections_.push_back(jobs_->isPrepared.subscribe(redraw));
    connections_.push_back(jobs_->importing.subscribe(redraw));
    connections_.push_back(jobs_->notice.subscribe(redraw));
    connections_.push_back(jobs_->cancellationRequested.subscribe(redraw));
    connections_.push_back(store_->isBusy.subscribe(redraw));
    // Fires for changes of the project as well as for another document; documentChanged sorts the
    // two apart by session.
    connections_.push_back(store_->project.subscribe([this](const auto&) { documentChanged(); }));
    rebuildPickers();
    refresh();
    // The store's preparation check runs while the panel is shown.
    jobs_->prepare();
}

// The subscriptions go first, so that no store change caused by the cancellations reaches a panel
// being destroyed. Callbacks that arrive later find their QPointer null and return.
LocalAIPanel::~LocalAIPanel() {
    connections_.clear();
    if (preparation_) preparation_->cancel();
    if (launch_) launch_->cancel();
}

// Creates the widgets of the scrolling part once: the operation picker, the generation form, the
// training form, the error line and the status block. Nothing is rebuilt when the operation
// changes; refresh shows one form and hides the other.
void LocalAIPanel::buildForms(QVBoxLayout* content) {
    QWidget* body = content->parentWidget();
    auto* opRow = new QWidget(body);
    auto* o = row(opRow);
    o->addWidget(label(QStringLiteral("작업"), 12.5, QFont::Normal, contentColour(), opRow));
    operationPicker_ = new QComboBox(opRow);
    // The signal activated is sent for choices by the user and not for setCurrentIndex, so the
    // selection made in refresh does not come back here as a change. The index is checked against
    // the list as it is now.
    QObject::connect(operationPicker_, &QComboBox::activated, this, [this](int index) {
        const auto& ops = *jobs_->availableOperations;
        if (index >= 0 && static_cast<std::size_t>(index) < ops.size()) setOperation(ops[static_cast<std::size_t>(index)]);
    });
    o->addWidget(operationPicker_, 1);
    content->addWidget(opRow);

    // Generation form.
    generationForm_ = new QWidget(body);
    auto* g = new QVBoxLayout(generationForm_);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(10);
    prompt_ = new QPlainTextEdit(generationForm_);
    prompt_->setPlaceholderText(QStringLiteral("생성할 내용"));
    prompt_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: rgba(0,0,0,41); border: none; padding: 8px; }"));
    // The prompt grows between three and seven lines, with 24 pixels for its padding. A line
    // spacing of 16 gives a height from 72 to 136.
    const int line = prompt_->fontMetrics().lineSpacing();
    prompt_->setMinimumHeight(line * 3 + 24);
    prompt_->setMaximumHeight(line * 7 + 24);
    QObject::connect(prompt_, &QPlainTextEdit::textChanged, this, [this] {
        prompt_text_ = prompt_->toPlainText().toStdString();
        refresh();
    });
    g->addWidget(prompt_);
    // Makes one adapter picker and ties it to the member that holds its choice. `chosen` refers to
    // styleID_ or subjectID_, which live as long as the panel, so the handler may keep the
    // reference after this lambda has returned. The widget pointer is copied into `target` for the
    // same handler.
    auto picker = [&](const QString& title, QComboBox*& box, std::optional<Uuid>& chosen) {
        auto* r = new QWidget(generationForm_);
        auto* l = row(r);
        l->addWidget(label(title, 12.5, QFont::Normal, contentColour(), r));
        box = new QComboBox(r);
        QComboBox* target = box;
        QObject::connect(box, &QComboBox::activated, this, [target, &chosen](int index) {
            // Items carry the adapter's id as text. The first entry carries an empty string, which
            // means no adapter.
            const QString id = target->itemData(index).toString();
            chosen = id.isEmpty() ? std::nullopt : Uuid::parse(id.toStdString());
        });
        l->addWidget(box, 1);
        g->addWidget(r);
    };
    picker(QStringLiteral("스타일"), stylePicker_, styleID_);
    picker(QStringLiteral("인물"), subjectPicker_, subjectID_);
    selectionRows_ = new QWidget(generationForm_);
    auto* s = new QVBoxLayout(selectionRows_);
    s->setContentsMargins(0, 0, 0, 0);
    s->setSpacing(8);
    useSelection_ = new QPushButton(QStringLiteral("현재 선택 사용"), selectionRows_);
    QObject::connect(useSelection_, &QPushButton::clicked, this, [this] { useCurrentSelection(); });
    s->addWidget(useSelection_, 0, Qt::AlignLeft);
    // fileRow appends its label to fileNames_, and refresh addresses the labels by position: 0
    // source, 1 mask, 2 dataset. The three fileRow calls must keep this order.
    inputRow_ = fileRow(QStringLiteral("원본"), [this] { return inputPath_; }, [this] { chooseFile(0); }, selectionRows_, fileNames_);
    maskRow_ = fileRow(QStringLiteral("마스크"), [this] { return maskPath_; }, [this] { chooseFile(1); }, selectionRows_, fileNames_);
    maskRow_->setToolTip(QStringLiteral("흰색 영역을 생성합니다. 영상의 현재 선택은 구간별 마스크를 계산합니다."));
    s->addWidget(inputRow_);
    s->addWidget(maskRow_);
    g->addWidget(selectionRows_);

    settingsDisclosure_ = new QToolButton(generationForm_);
    settingsDisclosure_->setText(QStringLiteral("생성 설정"));
    settingsDisclosure_->setCheckable(true);
    settingsDisclosure_->setChecked(false);
    settingsDisclosure_->setAutoRaise(true);
    settingsDisclosure_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    settingsDisclosure_->setIcon(symbolIcon("chevron.right"));
    g->addWidget(settingsDisclosure_, 0, Qt::AlignLeft);
    settingsBox_ = new QWidget(generationForm_);
    auto* box = new QVBoxLayout(settingsBox_);
    box->setContentsMargins(0, 6, 0, 0);
    box->setSpacing(8);
    // Adds a titled row with one or more number fields, with `between` as a label from the second
    // field on. The fields are passed as pointers to the members so that they can be assigned
    // here. The layout is returned so that the caller can append to the row, as the seed row does
    // with its dice button.
    auto numberRow = [&](const QString& title, std::vector<std::pair<StudioNumberField**, int>> fields, const QString& between) {
        auto* r = new QWidget(settingsBox_);
        auto* l = row(r);
        l->addWidget(label(title, 12.5, QFont::Normal, contentColour(), r));
        l->addStretch(1);
        bool first = true;
        for (auto [field, width] : fields) {
            if (!first && !between.isEmpty()) l->addWidget(label(between, 12.5, QFont::Normal, secondaryColour(), r));
            first = false;
            *field = new StudioNumberField(0, r);
            (*field)->setFixedWidth(width);
            l->addWidget(*field);
        }
        box->addWidget(r);
        return l;
    };
    numberRow(QStringLiteral("크기"), {{&widthField_, 68}, {&heightField_, 68}}, QStringLiteral("×"));
    numberRow(QStringLiteral("단계"), {{&stepsField_, 90}}, {});
    QHBoxLayout* seedRow = numberRow(QStringLiteral("시드"), {{&seedField_, 120}}, {});
    auto* dice = symbolButton("dice", QStringLiteral("새 시드"), settingsBox_);
    QObject::connect(dice, &QToolButton::clicked, this, [this] { drawNewSeed(); });
    seedRow->addWidget(dice);
    widthField_->setToolTip(QStringLiteral("너비"));
    heightField_->setToolTip(QStringLiteral("높이"));
    // The fields hand over doubles; the handlers round them to whole numbers and store them. The
    // fields start at 0 and get the real values from the members at the first refresh.
    widthField_->onCommit = [this](double v) { width_ = static_cast<int>(std::lround(v)); };
    heightField_->onCommit = [this](double v) { height_ = static_cast<int>(std::lround(v)); };
    stepsField_->onCommit = [this](double v) { steps_ = static_cast<int>(std::lround(v)); };
    seedField_->onCommit = [this](double v) { seed_ = std::llround(v); };
    // Matches the unchecked disclosure button. toggled is sent only on a change, so the first
    // state has to be set by hand.
    settingsBox_->setVisible(false);
    QObject::connect(settingsDisclosure_, &QToolButton::toggled, this, [this](bool open) {
        settingsBox_->setVisible(open);
        settingsDisclosure_->setIcon(symbolIcon(open ? "chevron.down" : "chevron.right"));
    });
    g->addWidget(settingsBox_);
    content->addWidget(generationForm_);

    // Training form.
    trainingForm_ = new QWidget(body);
    auto* t = new QVBoxLayout(trainingForm_);
    t->setContentsMargins(0, 0, 0, 0);
    t->setSpacing(10);
    auto* kindRow = new QWidget(trainingForm_);
    auto* k = row(kindRow);
    k->addWidget(label(QStringLiteral("종류"), 12.5, QFont::Normal, contentColour(), kindRow));
    kindPicker_ = new QComboBox(kindRow);
    kindPicker_->addItem(QStringLiteral("스타일"));
    kindPicker_->addItem(QStringLiteral("인물"));
    // Index 1 is the second item added above. refresh uses the same mapping in the other
    // direction, so the order of the items matters to both.
    QObject::connect(kindPicker_, &QComboBox::activated, this, [this](int index) {
        adapterKind_ = index == 1 ? LocalAIAdapterKind::subject : LocalAIAdapterKind::style;
    });
    k->addWidget(kindPicker_, 1);
    t->addWidget(kindRow);
    nameField_ = new QLineEdit(trainingForm_);
    nameField_->setPlaceholderText(QStringLiteral("모델 이름"));
    // textEdited reports typing by the user but not setText, so setName has to store the name
    // itself. The refresh is needed because the start button depends on whether the name is blank.
    QObject::connect(nameField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        name_ = text.toStdString();
        refresh();
    });
    t->addWidget(nameField_);
    triggerField_ = new QLineEdit(trainingForm_);
    triggerField_->setPlaceholderText(QStringLiteral("트리거 단어"));
    // No refresh here, because nothing that refresh shows or enables depends on the trigger word.
    QObject::connect(triggerField_, &QLineEdit::textEdited, this, [this](const QString& text) { triggerWord_ = text.toStdString(); });
    t->addWidget(triggerField_);
    datasetRow_ = fileRow(QStringLiteral("데이터셋"), [this] { return datasetPath_; }, [this] { chooseFile(2); }, trainingForm_, fileNames_);
    datasetRow_->setToolTip(QStringLiteral("선택한 자료로 준비한 학습 manifest JSON"));
    t->addWidget(datasetRow_);
    auto* stepsRow = new QWidget(trainingForm_);
    auto* sr = row(stepsRow);
    sr->addWidget(label(QStringLiteral("학습 단계"), 12.5, QFont::Normal, contentColour(), stepsRow));
    sr->addStretch(1);
    trainStepsField_ = new StudioNumberField(0, stepsRow);
    trainStepsField_->setFixedWidth(100);
    trainStepsField_->onCommit = [this](double v) { trainSteps_ = static_cast<int>(std::lround(v)); };
    sr->addWidget(trainStepsField_);
    t->addWidget(stepsRow);
    content->addWidget(trainingForm_);

    error_ = errorLabel(body);
    content->addWidget(error_);

    // Status block.
    statusBlock_ = new QWidget(body);
    auto* sb = new QVBoxLayout(statusBlock_);
    sb->setContentsMargins(0, 0, 0, 0);
    sb->setSpacing(7);
    auto* rule = new QFrame(statusBlock_);
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(QStringLiteral("color: rgba(255,255,255,30);"));
    sb->addWidget(rule);
    auto* head = new QWidget(statusBlock_);
    auto* hr = row(head);
    statusOperation_ = label({}, 12.5, QFont::Normal, contentColour(), head);
    statusState_ = label({}, 12.5, QFont::Normal, secondaryColour(), head);
    hr->addWidget(statusOperation_);
    hr->addStretch(1);
    hr->addWidget(statusState_);
    sb->addWidget(head);
    progress_ = new QProgressBar(statusBlock_);
    // A worker reports progress as a fraction; refresh scales it to thousandths, so 0.425 becomes
    // 425.
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(6);
    sb->addWidget(progress_);
    stage_ = label({}, 12.5, QFont::Normal, secondaryColour(), statusBlock_);
    sb->addWidget(stage_);
    statusError_ = errorLabel(statusBlock_);
    sb->addWidget(statusError_);
    auto* actions = new QWidget(statusBlock_);
    auto* ar = row(actions);
    import_ = new QPushButton(QStringLiteral("미디어에서 보기"), actions);
    QObject::connect(import_, &QPushButton::clicked, this, [this] { importResult(); });
    resume_ = new QPushButton(QStringLiteral("학습 재개"), actions);
    QObject::connect(resume_, &QPushButton::clicked, this, [this] { resumeTraining(); });
    ar->addWidget(import_);
    ar->addWidget(resume_);
    ar->addStretch(1);
    sb->addWidget(actions);
    content->addWidget(statusBlock_);
}

QWidget* LocalAIPanel::fileRow(const QString& title, std::function<std::optional<std::string>()> path,
                               std::function<void()> choose, QWidget* parent, std::vector<QLabel*>& names) {
    auto* r = new QWidget(parent);
    auto* l = row(r);
    l->addWidget(label(title, 12.5, QFont::Normal, contentColour(), r));
    l->addStretch(1);
    auto* name = label(QStringLiteral("선택 안 됨"), 12.5, QFont::Normal, secondaryColour(), r);
    name->setProperty("title", title);
    names.push_back(name);
    l->addWidget(name);
    auto* button = symbolButton("folder", title + QStringLiteral(" 선택"), r);
    QObject::connect(button, &QToolButton::clicked, this, [choose] { choose(); });
    l->addWidget(button);
    (void)path;
    return r;
}

// Clearing the boxes drops their selection, so each caller runs refresh afterwards. The operations
// are added in the store's order, which lets an index in the box stand for an index in the list.
void LocalAIPanel::rebuildPickers() {
    operationPicker_->clear();
    for (LocalAIOperation op : *jobs_->availableOperations) operationPicker_->addItem(toQString(localAIOperationLabel(op)));
    auto fill = [this](QComboBox* box, LocalAIAdapterKind kind) {
        box->clear();
        box->addItem(QStringLiteral("없음"), QString());
        for (const LocalAIAdapter& a : *jobs_->adapters)
            if (a.kind == kind) box->addItem(toQString(a.name), QString::fromStdString(a.id.toString()));
    };
    fill(stylePicker_, LocalAIAdapterKind::style);
    fill(subjectPicker_, LocalAIAdapterKind::subject);
}

// Derives the state of the widgets from the panel's fields and the stores, and can be called at
// any time after the forms are built. It changes no job or request data. Handlers therefore only
// have to update a field and call it.
void LocalAIPanel::refresh() {
    // Setting widgets below can send signals that lead back here; such a nested call returns at
    // once.
    if (refreshing_) return;
    refreshing_ = true;
    const bool active = jobs_->isJobActive();
    const bool train = operation_ == LocalAIOperation::train;
    const bool busy = *store_->isBusy;

    const auto& ops = *jobs_->availableOperations;
    const auto at = std::find(ops.begin(), ops.end(), operation_);
    // An operation that is not in the available list leaves the box without a selection, while
    // operation_ keeps its value.
    operationPicker_->setCurrentIndex(at == ops.end() ? -1 : static_cast<int>(at - ops.begin()));
    // Locked during a preparation, a launch or a job, because setOperation throws away the source,
    // mask and selection those are working with.
    operationPicker_->setEnabled(!active && !preparing_ && !launch_);
    generationForm_->setVisible(!train);
    trainingForm_->setVisible(train);
    trainingForm_->setEnabled(!active);

    prompt_->setEnabled(!active);
    stylePicker_->setEnabled(!active);
    subjectPicker_->setEnabled(!active);
    // An id that is no longer among the items falls back to index 0, the entry for no adapter.
    auto selectIn = [](QComboBox* box, const std::optional<Uuid>& id) {
        const int index = box->findData(id ? QString::fromStdString(id->toString()) : QString());
        box->setCurrentIndex(index < 0 ? 0 : index);
    };
    selectIn(stylePicker_, styleID_);
    selectIn(subjectPicker_, subjectID_);
    const bool inpainting = operation_ == LocalAIOperation::inpaint || operation_ == LocalAIOperation::video_inpaint;
    selectionRows_->setVisible(inpainting);
    // Needs an exporter, a finished preparation check and an idle panel and editor. Without an
    // exporter the tooltip tells the user to pick the files by hand.
    useSelection_->setEnabled(selectionMaker_ && *jobs_->isPrepared && !active && !preparing_ && !busy);
    useSelection_->setToolTip(selectionMaker_ ? QString() : QStringLiteral("편집기의 선택 내보내기는 아직 제공되지 않습니다. 원본과 마스크 파일을 선택하세요."));
    inputRow_->setEnabled(!active && !preparing_);
    maskRow_->setEnabled(!active && !preparing_);
    datasetRow_->setEnabled(!active && !preparing_);
    settingsDisclosure_->setEnabled(!active);
    settingsBox_->setEnabled(!active);
    widthField_->setValue(width_);
    heightField_->setValue(height_);
    stepsField_->setValue(steps_);
    seedField_->setValue(static_cast<double>(seed_));
    trainStepsField_->setValue(trainSteps_);
    kindPicker_->setCurrentIndex(adapterKind_ == LocalAIAdapterKind::subject ? 1 : 0);
    // Same order as the labels in fileNames_. Only the file name is shown, not the folder.
    const std::optional<std::string> paths[3] = {inputPath_, maskPath_, datasetPath_};
    for (int i = 0; i < 3; ++i)
        fileNames_[static_cast<std::size_t>(i)]->setText(
            paths[i] ? toQString(std::filesystem::path(*paths[i]).filename().string()) : QStringLiteral("선택 안 됨"));

    // The panel's own message takes precedence over the store's notice, which appears again once
    // message_ has been cleared.
    const std::optional<std::string> shown = message_ ? message_ : *jobs_->notice;
    error_->setVisible(shown.has_value());
    error_->setText(shown ? toQString(*shown) : QString());

    const auto& job = *jobs_->current;
    statusBlock_->setVisible(job.has_value());
    folder_->setEnabled(job.has_value());
    if (job) {
        const LocalAIJobStatus& status = job->status;
        statusOperation_->setText(toQString(localAIOperationLabel(job->request.operation)));
        statusState_->setText(toQString(jobs_->stateLabel()));
        // The progress bar and the stage text belong to a job still under way; once it has
        // finished, the state label and a possible error remain.
        const bool unfinished = !isFinished(status.state);
        progress_->setVisible(unfinished);
        stage_->setVisible(unfinished);
        // The clamp keeps a value outside 0 to 1 from leaving the range of the bar: 1.3 shows as
        // 1000.
        progress_->setValue(static_cast<int>(std::lround(std::clamp(status.progress, 0.0, 1.0) * 1000)));
        // The worker writes both texts: shown without control or bidirectional characters.
        stage_->setText(toQString(printableText(status.stage)));
        const std::string workerError = status.error ? printableText(*status.error) : std::string();
        statusError_->setVisible(!workerError.empty());
        statusError_->setText(toQString(workerError));
        const bool trained = job->request.operation == LocalAIOperation::train;
        // Only a completed generation has a result to show in the media list. Training instead
        // offers to resume, and only when it has finished and left a checkpoint, whatever its
        // final state.
        import_->setVisible(status.state == LocalAIJobState::completed && !trained);
        import_->setEnabled(!busy && !*jobs_->importing);
        resume_->setVisible(trained && isFinished(status.state) && status.checkpointPath.has_value());
        resume_->setEnabled(!busy && !launch_);
    }

    preparingIndicator_->setVisible(*jobs_->isPreparing);
    busyIndicator_->setVisible(preparing_ || launch_);
    stop_->setVisible(preparing_ || launch_ || active);
    retry_->setVisible(!*jobs_->isPrepared && !*jobs_->isPreparing);
    main_->setText(train ? QStringLiteral("학습 시작") : QStringLiteral("생성"));
    // The text that must not be blank depends on the form: the model name for training, the prompt
    // for the other operations. A prompt of spaces alone keeps the button disabled.
    main_->setEnabled(*jobs_->isPrepared && !active && !preparing_ && !launch_ && !busy &&
                      !isBlank(train ? name_ : prompt_text_));
    refreshing_ = false;
}

// Choosing the current operation again changes nothing, so the files already picked survive. A
// real change drops the source, mask and selection, because a picture for one operation may be a
// movie for another; the prompt, adapters, sizes and dataset stay.
void LocalAIPanel::setOperation(LocalAIOperation operation) {
    if (operation == operation_) return;
    operation_ = operation;
    // launch_ is not reset here. The start button stays disabled until the callback of the
    // cancelled launch arrives and finishLaunch releases it.
    if (launch_) launch_->cancel();
    message_.reset();
    selection_.reset();
    inputPath_.reset();
    maskPath_.reset();
    refresh();
}

// setPlainText sends textChanged, whose handler already stores the text; the assignment after it
// makes prompt_text_ hold exactly the string passed in.
void LocalAIPanel::setPrompt(const std::string& text) {
    prompt_->setPlainText(toQString(text));
    prompt_text_ = text;
    refresh();
}

void LocalAIPanel::setName(const std::string& text) {
    // setText does not send textEdited, so the member is set here.
    nameField_->setText(toQString(text));
    name_ = text;
    refresh();
}

void LocalAIPanel::setTriggerWord(const std::string& text) {
    triggerField_->setText(toQString(text));
    triggerWord_ = text;
}

void LocalAIPanel::setInputPath(std::optional<std::string> path) {
    inputPath_ = std::move(path);
    refresh();
}

void LocalAIPanel::setMaskPath(std::optional<std::string> path) {
    maskPath_ = std::move(path);
    refresh();
}

void LocalAIPanel::setDatasetPath(std::optional<std::string> path) {
    datasetPath_ = std::move(path);
    refresh();
}

// An empty function is allowed: it disables the selection button and leaves the choice of files by
// hand.
void LocalAIPanel::setSelectionMaker(SelectionMaker maker) {
    selectionMaker_ = std::move(maker);
    refresh();
}

// Scales so that the longer side becomes 512 and rounds each side to a multiple of 8, with 64 as
// the minimum. 1920 × 1080 gives 512 × 288. 4000 × 200 gives 512 × 64, since the short side would
// be 24, so very long pictures lose their aspect ratio. Smaller pictures are scaled up. The larger
// side must be above zero; finishPreparation checks both before calling.
std::pair<int, int> LocalAIPanel::fittedSize(int width, int height) {
    const double scale = 512.0 / static_cast<double>(std::max(width, height));
    auto side = [scale](int v) { return std::max(64, static_cast<int>(std::lround(scale * v / 8.0)) * 8); };
    return {side(width), side(height)};
}

// Starts from the job store's request for the operation and overwrites it with the panel's fields.
// Fields of both forms are copied whatever the operation is; only the video values depend on it.
LocalAIJobRequest LocalAIPanel::assembleRequest() const {
    LocalAIJobRequest r = jobs_->makeRequest(operation_, *store_);
    r.prompt = prompt_text_;
    r.seed = seed_;
    r.width = width_;
    r.height = height_;
    r.steps = steps_;
    r.inputPath = inputPath_;
    r.maskPath = maskPath_;
    r.datasetManifest = datasetPath_;
    r.adapterKind = adapterKind_;
    r.name = name_;
    r.triggerWord = triggerWord_;
    r.maxTrainSteps = trainSteps_;
    // Checkpoints come every 25 steps, or once at the end of a shorter training: 10 steps give 10,
    // 200 steps give 25.
    r.checkpointEvery = std::min(trainSteps_, 25);
    // The style adapter comes before the subject adapter. An id whose adapter has left the list
    // adds nothing to the request.
    for (const std::optional<Uuid>& id : {styleID_, subjectID_}) {
        if (!id) continue;
        for (const LocalAIAdapter& a : *jobs_->adapters) {
            if (a.id != *id) continue;
            r.adapterPaths.push_back({a.path, 1.0, a.kind, a.triggerWord});
            break;
        }
    }
    // The range and rate come from the exported selection. When the files were picked by hand
    // there is none, and the request gets start 0, duration 1 and 8 frames per second.
    if (operation_ == LocalAIOperation::video_inpaint) {
        r.videoStart = selection_ && selection_->videoStart ? *selection_->videoStart : 0.0;
        r.videoDuration = selection_ && selection_->videoDuration ? *selection_->videoDuration : 1.0;
        r.videoFPS = selection_ && selection_->videoFPS ? *selection_->videoFPS : 8.0;
        if (selection_ && selection_->frameMaskURLs) {
            std::vector<std::string> masks;
            for (const auto& url : *selection_->frameMaskURLs) masks.push_back(url.string());
            r.frame_mask_paths = masks;
        }
        if (selection_) {
            r.mask_strategy = selection_->maskStrategy;
            r.videoMatrix = selection_->videoMatrix;
            r.videoRange = selection_->videoRange;
        }
    }
    return r;
}

// Common end of a launch, successful or not. A cancellation shows no message, and neither does an
// error from a launch begun in another document session. launch_ is released in each case, since
// the start button stays disabled while it is set.
void LocalAIPanel::finishLaunch(std::exception_ptr error, const Uuid& session) {
    if (!error) {
        message_.reset();
    } else if (!isCancellation(error) && store_->session == session) {
        message_ = messageOf(error);
    }
    launch_.reset();
    refresh();
}

// Starts a job from the values as they are now; later edits in the panel do not reach the request.
// launch_ is set before startJob, so the refresh in between already shows the stop button and
// blocks a second start.
void LocalAIPanel::startMain() {
    if (launch_) return;
    const LocalAIJobRequest request = assembleRequest();
    const Uuid session = store_->session;
    auto source = std::make_shared<dispatch::CancellationSource>();
    launch_ = source;
    refresh();
    QPointer<LocalAIPanel> self(this);
    jobs_->startJob(request, store_, source->token(), [self, session, source](std::exception_ptr error) {
        // The callback owns its source, so no later launch can have the same address while this
        // comparison is made. A null self means that the panel is gone.
        if (!self || self->launch_ != source) return;
        self->finishLaunch(error, session);
    });
}

// Like startMain, but the request comes from the job store instead of the form. Building it can
// throw, so launch_ is set first and finishLaunch cleans up and shows the message on that path
// too.
void LocalAIPanel::resumeTraining() {
    if (launch_) return;
    const Uuid session = store_->session;
    auto source = std::make_shared<dispatch::CancellationSource>();
    launch_ = source;
    LocalAIJobRequest request;
    try {
        request = jobs_->resumeTrainingRequest(*store_);
    } catch (...) {
        finishLaunch(std::current_exception(), session);
        return;
    }
    refresh();
    QPointer<LocalAIPanel> self(this);
    jobs_->startJob(request, store_, source->token(), [self, session, source](std::exception_ptr error) {
        if (!self || self->launch_ != source) return;
        self->finishLaunch(error, session);
    });
}

void LocalAIPanel::importResult() {
    QPointer<LocalAIPanel> self(this);
    // Only an error needs handling here. On success the panel is redrawn by the store signals it
    // subscribes to.
    jobs_->importResult(store_, false, {}, [self](dispatch::Outcome<bool> outcome) {
        if (!self || !outcome.hasError()) return;
        self->message_ = messageOf(outcome.error());
        self->refresh();
    });
}

void LocalAIPanel::retryPreparation() { jobs_->prepare(); }

// The exporter backed by the editor: it picks the video or photo export by operation and returns
// the store's task, which the panel keeps so that it can cancel it.
LocalAIPanel::SelectionMaker LocalAIPanel::editorSelectionMaker() {
    return [](const std::filesystem::path& folder, StudioStore& store, LocalAIOperation operation, SelectionCompletion done) {
        if (operation == LocalAIOperation::video_inpaint)
            return store.prepareLocalAIVideoSelection(folder, {}, std::move(done));
        return store.prepareLocalAIPhotoSelection(folder, std::move(done));
    };
}

// Replaces a preparation that is still running with a new one. The cancelled run is recognised by
// its source, which no longer equals preparation_, so its late result is ignored. The session is
// noted now, because the result belongs to the document shown at the click.
void LocalAIPanel::useCurrentSelection() {
    if (!selectionMaker_) return;
    if (preparation_) preparation_->cancel();
    preparationTask_ = {};
    preparing_ = true;
    message_.reset();
    const Uuid session = store_->session;
    auto source = std::make_shared<dispatch::CancellationSource>();
    preparation_ = source;
    refresh();
    // The export starts after the current event, so that "중단" can still arrive before it; it runs
    // off the main thread and comes back through finishPreparation.
    QPointer<LocalAIPanel> self(this);
    dispatch::MainQueue::shared()->post([self, session, source] {
        // The panel may have been closed, stopped or given another document between the click and
        // this event; in the last two cases preparation_ was reset.
        if (!self || self->preparation_ != source) return;
        try {
            const std::filesystem::path folder = self->jobs_->makeSelectionFolder();
            self->preparationTask_ = self->selectionMaker_(
                folder, *self->store_, self->operation_, [self, session, source](dispatch::Outcome<LocalAISelectionInput> outcome) {
                    if (!self || self->preparation_ != source) return;
                    // A cancellation wins over a result that was completed at the same time, so
                    // its files are not taken over.
                    if (source->isCancelled()) outcome = dispatch::Outcome<LocalAISelectionInput>::cancelled();
                    self->finishPreparation(std::move(outcome), session);
                });
        } catch (...) {
            // Creating the folder or starting the export can throw before there is a callback.
            // Ending through finishPreparation keeps preparing_ from staying set.
            self->finishPreparation(dispatch::Outcome<LocalAISelectionInput>::failure(std::current_exception()), session);
        }
    });
}

// Takes over the exported files when the session is still the one they were made for. A value for
// another session is discarded silently, a cancellation too; other errors are shown. In each case
// the preparation ends here.
void LocalAIPanel::finishPreparation(dispatch::Outcome<LocalAISelectionInput> outcome, const Uuid& session) {
    if (outcome.hasValue() && store_->session == session) {
        const LocalAISelectionInput& input = outcome.value();
        selection_ = input;
        inputPath_ = input.inputURL.string();
        // Without a mask in the result an earlier mask path is cleared, so that it is not combined
        // with the new source.
        maskPath_ = input.maskURL ? std::optional(input.maskURL->string()) : std::nullopt;
        // The output size follows the shape of the selection. When no size is reported the user's
        // own numbers stay.
        if (input.width > 0 && input.height > 0) {
            auto [w, h] = fittedSize(input.width, input.height);
            width_ = w;
            height_ = h;
        }
    } else if (outcome.hasError() && !isCancellation(outcome.error())) {
        message_ = messageOf(outcome.error());
    }
    preparing_ = false;
    preparation_.reset();
    preparationTask_ = {};  // its delivery holds its own state, so the handle may go here
    refresh();
}

// Stops the earliest stage that is under way: the selection export, then the launch, then the
// running job. One call handles one stage only.
void LocalAIPanel::stop() {
    if (preparing_ && preparation_) {
        preparation_->cancel();
        // Dropping the source makes the callback of this run return early, so the panel is free at
        // once. A launch is different: launch_ stays set until its callback has arrived.
        preparation_.reset();
        preparationTask_.cancel();
        preparationTask_ = {};
        preparing_ = false;
    } else if (launch_) {
        launch_->cancel();
    } else if (jobs_->isJobActive()) {
        jobs_->cancel();
    }
    refresh();
}

void LocalAIPanel::drawNewSeed() {
    std::random_device device;
    // Covers the full unsigned 32-bit range. Each such value is exact in the 64-bit member and in
    // the double that the seed field shows.
    seed_ = static_cast<std::int64_t>(std::uniform_int_distribution<std::uint32_t>(0, 4294967295u)(device));
    refresh();
}

// The row number selects both the allowed extensions and the field: 0 source, 1 mask, 2 dataset.
// Closing the panel without a choice keeps the previous file.
void LocalAIPanel::chooseFile(int row) {
    StandardOpenPanel request;
    if (row == 0) request.allowedExtensions = operation_ == LocalAIOperation::video_inpaint ? kMovieExtensions : kImageExtensions;
    if (row == 1) request.allowedExtensions = kImageExtensions;
    if (row == 2) request.allowedExtensions = {"json"};
    const auto chosen = store_->services().interface->runOpenPanel(makeOpenPanel(request));
    if (chosen.empty()) return;
    const std::string path = chosen.front().string();
    // The exported selection holds the time range and frame masks for its own files. Once either
    // file is replaced by hand they no longer match, so assembleRequest must not find them.
    if (row == 0 || row == 1) selection_.reset();
    if (row == 0) inputPath_ = path;
    if (row == 1) maskPath_ = path;
    if (row == 2) datasetPath_ = path;
    refresh();
}

// Runs on each project change but acts only when the session differs, so ordinary edits leave the
// form alone. For another document it drops what was made from the old one: source, mask,
// selection and message. The prompt, adapters and numbers are kept.
void LocalAIPanel::documentChanged() {
    if (store_->session == shownSession_) return;
    shownSession_ = store_->session;
    if (preparation_) preparation_->cancel();
    // Without a current source, a result still on its way for the old document is ignored.
    preparation_.reset();
    preparationTask_ = {};
    preparing_ = false;
    // The launch is only asked to stop. Its callback still arrives to release launch_, and
    // finishLaunch hides its error because the session has changed.
    if (launch_) launch_->cancel();
    selection_.reset();
    inputPath_.reset();
    maskPath_.reset();
    message_.reset();
    refresh();
}

void LocalAIPanel::showSettings() {
    // One settings dialog at a time; a second click while it is open does nothing.
    if (popover_) return;
    popover_ = new LocalAISettingsPopover(store_, jobs_, this);
    popover_->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once and the dialog goes on from the event loop, so it has to live on the
    // heap and is deleted when it closes.
    popover_->open();
}

}  // namespace kavri
