#include "App/StudioTitleBarView.hpp"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>

#include <algorithm>

#include "Platform/Interface/StudioBrandMark.hpp"
#include "Platform/Interface/StudioButtons.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

// The 4-point dot beside the name while the project has unsaved changes.
class UnsavedMark : public QWidget {
public:
    explicit UnsavedMark(QWidget* parent) : QWidget(parent) {
        setFixedSize(4, 4);
        setAccessibleName(QStringLiteral("저장되지 않은 변경"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(StudioPalette::secondaryText());
        p.drawEllipse(QRectF(rect()));
    }
};

QString nativeKeys(const QKeySequence& keys) { return keys.toString(QKeySequence::NativeText); }

bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

}  // namespace

StudioTitleBarView::StudioTitleBarView(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
    setFixedHeight(kHeight);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(12, 0, 12, 0);
    row_->setSpacing(12);

    auto* brand = new QWidget(this);
    auto* brandRow = new QHBoxLayout(brand);
    brandRow->setContentsMargins(0, 0, 0, 0);
    brandRow->setSpacing(8);
    brandRow->addWidget(new StudioBrandMark(22, brand));
    auto* word = new QLabel(QStringLiteral("KAVRI"), brand);
    QFont wordFont = studioFont(13.5, QFont::DemiBold);
    wordFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.7);
    word->setFont(wordFont);
    brandRow->addWidget(word);
    row_->addWidget(brand);
    row_->addStretch(1);

    titleGroup_ = new QWidget(this);
    auto* titleRow = new QHBoxLayout(titleGroup_);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(6);
    nameField_ = new QLineEdit(titleGroup_);
    nameField_->setPlaceholderText(QStringLiteral("프로젝트 이름"));
    nameField_->setAccessibleName(QStringLiteral("프로젝트 이름"));
    nameField_->setFrame(false);
    nameField_->setFocusPolicy(Qt::ClickFocus);  // a new window does not open with its name in editing
    nameField_->setAlignment(Qt::AlignCenter);
    nameField_->setFont(studioFont(13.5, QFont::Medium));
    nameField_->setMaximumWidth(kNameWidthLimit);
    nameField_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border-radius: 3px; padding: 3px 6px; }"
                                             "QLineEdit:focus { background: rgba(255,255,255,18); }"));
    titleRow->addWidget(nameField_);
    unsavedMark_ = new UnsavedMark(titleGroup_);
    titleRow->addWidget(unsavedMark_);
    row_->addWidget(titleGroup_);
    row_->addStretch(1);

    auto* buttons = new QWidget(this);
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(3);
    openButton_ = new StudioToolbarButton("folder", QStringLiteral("프로젝트 열기"),
                                          QStringLiteral("프로젝트 열기 ") + nativeKeys(QKeySequence::Open), buttons);
    importButton_ = new StudioToolbarButton("square.and.arrow.down", QStringLiteral("미디어 가져오기"),
                                            QStringLiteral("미디어 가져오기 ") + nativeKeys(QKeySequence(Qt::CTRL | Qt::Key_I)),
                                            buttons);
    saveButton_ = new StudioToolbarButton("externaldrive", QStringLiteral("프로젝트 저장"),
                                          QStringLiteral("프로젝트 저장 ") + nativeKeys(QKeySequence::Save), buttons);
    settingsButton_ = new StudioToolbarButton("slider.horizontal.3", QStringLiteral("설정"), QStringLiteral("설정 · 단축키"), buttons);
    searchButton_ = new StudioToolbarButton("magnifyingglass", QStringLiteral("명령 검색"),
                                            QStringLiteral("명령 검색 · ") +
                                                nativeKeys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)),
                                            buttons);
    for (StudioToolbarButton* button : {openButton_, importButton_, saveButton_, settingsButton_, searchButton_})
        buttonRow->addWidget(button);
    row_->addWidget(buttons);

    connect(openButton_, &QToolButton::clicked, this, [this] { store_->chooseAndOpenProject(); });
    openButton_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(openButton_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu* menu = makeOpenMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(openButton_->mapToGlobal(at));
    });
    connect(importButton_, &QToolButton::clicked, this, [this] { store_->chooseAndImportMedia(std::nullopt); });
    connect(saveButton_, &QToolButton::clicked, this, [this] { store_->saveDocument(false); });
    connect(settingsButton_, &QToolButton::clicked, this, [this] {
        if (openSettings) openSettings();
    });
    connect(searchButton_, &QToolButton::clicked, this, [this] { store_->showingCommandSearch = true; });
    connect(nameField_, &QLineEdit::textEdited, this, [this](const QString& text) { renameProject(text); });
    connect(nameField_, &QLineEdit::textChanged, this, [this] { fitNameField(); });
    connect(nameField_, &QLineEdit::editingFinished, this, [this] {
        if (isBlank(nameField_->text())) showProjectName();  // the refused empty name gives way again
    });

    connections_.push_back(store_->project.subscribe([this](const StudioProject&) { showProjectName(); }));
    connections_.push_back(store_->isDirty.subscribe([this](bool) { updateForState(); }));
    connections_.push_back(store_->showingHome.subscribe([this](bool) { updateForState(); }));
    showProjectName();
    updateForState();
}

void StudioTitleBarView::setMenuBar(QMenuBar* menuBar) {
    menuBar->setParent(this);
    menuBar->setNativeMenuBar(false);
    menuBar->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    row_->insertWidget(1, menuBar, 0, Qt::AlignVCenter);
}

QMenu* StudioTitleBarView::makeOpenMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->addAction(QStringLiteral("새 프로젝트…"), this, [this] { store_->showingNewProject = true; });
    for (const RecentProject& recent : *store_->recentProjects) {
        std::filesystem::path url = recent.url;
        menu->addAction(QString::fromStdString(recent.name.str()), this, [this, url] { store_->openProject(url, false); });
    }
    menu->addSeparator();
    QAction* reveal =
        menu->addAction(QStringLiteral("프로젝트 폴더 보기"), this, [this] { store_->revealSavedDocument(); });
    reveal->setEnabled(store_->saveURL->has_value());
    return menu;
}

void StudioTitleBarView::renameProject(const QString& text) {
    // An empty name would leave the project without a title in menus, tabs and the file name
    // its next save proposes, so the field refuses it; the name stays as it was.
    if (isBlank(text)) return;
    StudioProject renamed = *store_->project;
    renamed.name = text.toStdString();
    store_->applyDocumentEdit(std::move(renamed));
}

void StudioTitleBarView::showProjectName() {
    QString name = QString::fromStdString(store_->project->name.str());
    if (nameField_->text() == name) return;
    if (nameField_->hasFocus() && isBlank(nameField_->text())) return;  // the user is still typing
    int cursor = nameField_->cursorPosition();
    nameField_->setText(name);
    nameField_->setCursorPosition(std::min<int>(cursor, static_cast<int>(name.size())));
}

// The field is as wide as its name (up to the limit), so the unsaved mark sits right beside it.
void StudioTitleBarView::fitNameField() {
    QString shown = nameField_->text().isEmpty() ? nameField_->placeholderText() : nameField_->text();
    int width = nameField_->fontMetrics().horizontalAdvance(shown) + 2 * kNameFieldPadding;
    nameField_->setFixedWidth(std::clamp(width, 60, kNameWidthLimit));
}

void StudioTitleBarView::updateForState() {
    titleGroup_->setVisible(!*store_->showingHome);
    unsavedMark_->setVisible(*store_->isDirty);
}

}  // namespace kavri
