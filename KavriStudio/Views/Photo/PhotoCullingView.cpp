/*
 * Runs the window in which photos are rated and flagged one after another. Buttons, keys and strip
 * clicks lead to a few operations that change the store or the selection. Store changes come back
 * through storeChanged to refresh, which filters the photos anew, repairs the selection, rebuilds
 * the strip if its content changed and updates the controls. Keys are caught by a filter on the
 * whole application, while a widget of no size holds the focus so that no text field does. Edits
 * need the session given at construction to be current and the store not to be busy.
 */
#include "PhotoCullingView.hpp"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "Platform/Interface/SheetHistoryView.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/StudioStore.hpp"
#include "Store/StudioStorePhotoCulling.hpp"

namespace kavri {

namespace {

// The first QImage only borrows the thumbnail's bytes, four per pixel with no padding between
// rows. The copy owns its pixels and may outlive the thumbnail. Missing data gives a null image,
// which load() treats as a failure.
QImage imageOfThumbnail(const Thumbnail& thumbnail) {
    if (!thumbnail.rgba || thumbnail.width <= 0 || thumbnail.height <= 0) return {};
    QImage view(thumbnail.rgba->data(), thumbnail.width, thumbnail.height, thumbnail.width * 4,
                QImage::Format_RGBA8888_Premultiplied);
    return view.copy();
}

// A photo without culling data counts as 0 stars and, in flagOf, as undecided, so callers need not
// tell it from one reset by hand.
int ratingOf(const std::optional<PhotoCullingMetadata>& culling) { return culling ? culling->rating : 0; }
PhotoCullingFlag flagOf(const std::optional<PhotoCullingMetadata>& culling) {
    return culling ? culling->flag : PhotoCullingFlag::undecided;
}

QString flagTitle(PhotoCullingFlag flag) {
    switch (flag) {
        case PhotoCullingFlag::undecided: return QStringLiteral("미정");
        case PhotoCullingFlag::pick: return QStringLiteral("선택");
        case PhotoCullingFlag::reject: return QStringLiteral("제외");
    }
    return {};
}

struct FlagButton {
    PhotoCullingFlag flag;
    const char* symbol;
    const char* help;
};
// The order sets the order of the buttons, and refreshSelectionDependents reads this table and
// flags_ with the same index.
constexpr FlagButton kFlagButtons[] = {
    {PhotoCullingFlag::undecided, "minus.circle", "미정 · U"},
    {PhotoCullingFlag::pick, "flag.fill", "선택 · P"},
    {PhotoCullingFlag::reject, "xmark.circle", "제외 · X"},
};

// Whether the focused widget takes typed text (digits typed there must not rate).
bool takesTextInput(const QWidget* focus) {
    if (!focus) return false;
    // inherits compares class names at run time and includes subclasses, so the headers of the
    // text edits are not needed here.
    if (focus->inherits("QLineEdit") || focus->inherits("QTextEdit") || focus->inherits("QPlainTextEdit") ||
        focus->inherits("QAbstractSpinBox"))
        return true;
    // A combo box that only offers a list takes no text, so the culling keys keep working while it
    // has the focus.
    if (const auto* combo = qobject_cast<const QComboBox*>(focus)) return combo->isEditable();
    // Catches other widgets that accept text through an input method. Both the attribute and the
    // widget's own answer must agree.
    return focus->testAttribute(Qt::WA_InputMethodEnabled) && focus->inputMethodQuery(Qt::ImEnabled).toBool();
}

// The button refuses the focus, so a click on it leaves the keyboard with the key target.
QPushButton* symbolButton(const char* symbol, const QString& help, const QString& accessible, QWidget* parent) {
    auto* button = new QPushButton(symbolIcon(symbol), QString(), parent);
    button->setFlat(true);
    button->setToolTip(help);
    button->setAccessibleName(accessible);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Width of a cell's picture and caption; the cell itself adds a margin of 5 on either side.
constexpr int kCellWidth = 88;

// The filled star, drawn in yellow.
QIcon yellowStar() {
    // Built on the first call and shared afterwards. As a local static it is not made before the
    // function is first used, since pixmaps need a running GUI application.
    static const QIcon icon = [] {
        QPixmap star = symbolIcon("star.fill").pixmap(36, 36);
        QPainter p(&star);
        // SourceIn keeps the star's transparency and replaces only its colour, so the fill does
        // not turn into a yellow square.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(star.rect(), QColor(255, 204, 0));
        p.end();
        return QIcon(star);
    }();
    return icon;
}

}  // namespace

// ---- keys ----

PhotoCullingKey photoCullingKeyOf(const QKeyEvent& event) {
    // X11 key codes (evdev + 8): positions on the keyboard, the same for every layout.
    switch (event.nativeScanCode()) {
        // Z has the evdev code 44, and 44 + 8 = 52. On a French keyboard this position is printed
        // W, and it still acts as z.
        case 52: return PhotoCullingKey::z;
        case 19: return PhotoCullingKey::digit0;
        case 10: return PhotoCullingKey::digit1;
        case 11: return PhotoCullingKey::digit2;
        case 12: return PhotoCullingKey::digit3;
        case 13: return PhotoCullingKey::digit4;
        case 14: return PhotoCullingKey::digit5;
        // The keypad has position codes of its own, so its digits need no look at the modifiers
        // here.
        case 90: return PhotoCullingKey::keypad0;
        case 87: return PhotoCullingKey::keypad1;
        case 88: return PhotoCullingKey::keypad2;
        case 89: return PhotoCullingKey::keypad3;
        case 83: return PhotoCullingKey::keypad4;
        case 84: return PhotoCullingKey::keypad5;
        case 33: return PhotoCullingKey::p;
        case 53: return PhotoCullingKey::x;
        case 30: return PhotoCullingKey::u;
        case 113: return PhotoCullingKey::leftArrow;
        case 114: return PhotoCullingKey::rightArrow;
        case 0: break;  // no native code (synthesised events): go by Qt's key
        // A native code that is not in the list ends here, whatever letter Qt reports for it. The
        // second switch is reached with code 0 alone.
        default: return PhotoCullingKey::other;
    }
    // Qt reports the same key for both kinds of 1, so the modifier tells the keypad's digit from
    // the one in the top row.
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    switch (event.key()) {
        case Qt::Key_Z: return PhotoCullingKey::z;
        case Qt::Key_0: return keypad ? PhotoCullingKey::keypad0 : PhotoCullingKey::digit0;
        case Qt::Key_1: return keypad ? PhotoCullingKey::keypad1 : PhotoCullingKey::digit1;
        case Qt::Key_2: return keypad ? PhotoCullingKey::keypad2 : PhotoCullingKey::digit2;
        case Qt::Key_3: return keypad ? PhotoCullingKey::keypad3 : PhotoCullingKey::digit3;
        case Qt::Key_4: return keypad ? PhotoCullingKey::keypad4 : PhotoCullingKey::digit4;
        case Qt::Key_5: return keypad ? PhotoCullingKey::keypad5 : PhotoCullingKey::digit5;
        case Qt::Key_P: return PhotoCullingKey::p;
        case Qt::Key_X: return PhotoCullingKey::x;
        case Qt::Key_U: return PhotoCullingKey::u;
        case Qt::Key_Left: return PhotoCullingKey::leftArrow;
        case Qt::Key_Right: return PhotoCullingKey::rightArrow;
        default: return PhotoCullingKey::other;
    }
}

// Ctrl+Shift+Z comes out with command and shift set and the other two clear.
PhotoCullingModifiers photoCullingModifiersOf(const QKeyEvent& event) {
    const Qt::KeyboardModifiers m = event.modifiers();
    // Control is the command key of this platform; the Super key stands for the other control.
    return {.shift = bool(m & Qt::ShiftModifier), .control = bool(m & Qt::MetaModifier),
            .option = bool(m & Qt::AltModifier), .command = bool(m & Qt::ControlModifier)};
}

// ---- thumbnail ----

PhotoCullingThumbnailView::PhotoCullingThumbnailView(const MediaAsset& asset, int maximum, bool showsErrors, QWidget* parent)
    : QWidget(parent), asset_(asset), maximum_(maximum), showsErrors_(showsErrors) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Only a view that shows errors gets a retry button. In the strip's cells the pointer stays
    // null, hence the tests before its use. Nothing is loaded here; the first paint starts that.
    if (showsErrors_) {
        retryButton_ = new QPushButton(QStringLiteral("다시 시도"), this);
        retryButton_->setObjectName(QStringLiteral("retryThumbnail"));
        retryButton_->setVisible(false);
        QObject::connect(retryButton_, &QPushButton::clicked, this, [this] { retry(); });
    }
}

// Takes over new data for the view without forcing a load. The repaint compares load keys, so a
// new rating costs nothing while a new path fetches the picture again.
void PhotoCullingThumbnailView::setAsset(const MediaAsset& asset) {
    asset_ = asset;
    update();
}

void PhotoCullingThumbnailView::retry() {
    // The counter is part of the load key. Raising it makes load() see a new request for the same
    // file, which it would otherwise skip.
    ++retry_;
    load();
}

std::string PhotoCullingThumbnailView::loadKey() const {
    // The key has the form id:path:0 at first and id:path:1 after one retry. Whatever should cause
    // a reload has to be part of it.
    return asset_.id.toString() + ":" + asset_.path + ":" + std::to_string(retry_);
}

// Starts a request unless the current key has already been asked for. paintEvent calls this on
// each paint, so the usual case must return at once.
void PhotoCullingThumbnailView::load() {
    const std::string key = loadKey();
    if (loadedKey_ == key) return;
    // Noted before the request and not after it, so a failed load is not repeated by the next
    // paint. It waits for a new key, for instance from retry().
    loadedKey_ = key;
    image_ = QImage();
    failed_ = false;
    if (retryButton_) retryButton_->setVisible(false);
    // Replacing the task drops the earlier request, so a late picture never replaces a newer one.
    task_.reset();
    task_.emplace(ThumbnailService::shared().thumbnail(asset_, maximum_, 0, [this](dispatch::Outcome<Thumbnail> outcome) {
        if (outcome.hasValue()) {
            image_ = imageOfThumbnail(outcome.value());
            // A result without usable pixels counts as a failure as well, so the view does not
            // stay in its loading state.
            failed_ = image_.isNull();
        } else if (!outcome.isCancelled()) {
            // A cancelled request is left out on purpose of the failures: it says nothing about
            // whether the file can be opened.
            failed_ = true;
        }
        if (retryButton_) retryButton_->setVisible(failed_);
        task_.reset();
        update();
    }));
    update();
}

void PhotoCullingThumbnailView::paintEvent(QPaintEvent*) {
    // Loading starts with painting, so a thumbnail that has not been painted yet costs no request.
    // The update() inside load() leads to one more paint, where the unchanged key ends the chain.
    load();
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!image_.isNull()) {
        // A 2048 × 1024 picture in an 800 × 600 view is fitted to 800 × 400 and then centred, 100
        // below the top.
        QSizeF fitted = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        QRectF target(QPointF(0, 0), fitted);
        target.moveCenter(QRectF(rect()).center());
        p.drawImage(target, image_);
        return;
    }
    const int glyph = showsErrors_ ? 36 : 20;
    QRect box(0, 0, glyph, glyph);
    // In the large view a failure lifts the symbol by 30 to make room for the message and the
    // retry button under it.
    box.moveCenter(rect().center() - QPoint(0, failed_ && showsErrors_ ? 30 : 0));
    if (failed_) {
        symbolIcon("photo.badge.exclamationmark").paint(&p, box, Qt::AlignCenter, QIcon::Disabled);
        if (showsErrors_) {
            p.setPen(StudioPalette::secondaryText());
            p.setFont(studioFont(11.5));
            p.drawText(QRect(0, box.bottom() + 8, width(), 20), Qt::AlignHCenter | Qt::AlignTop,
                       QStringLiteral("사진을 열 수 없습니다."));
            if (retryButton_) {
                // The button is in no layout. Its place depends on the view's width and on the
                // symbol, so it is set again on each paint of the failed state.
                retryButton_->adjustSize();
                retryButton_->move(width() / 2 - retryButton_->width() / 2, box.bottom() + 34);
            }
        }
        return;
    }
    if (showsErrors_) {
        // Loading: a small turning mark.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(StudioPalette::secondaryText(), 2));
        // drawArc counts in sixteenths of a degree: the arc starts at the top and runs three
        // quarters of a circle counter-clockwise.
        p.drawArc(QRect(0, 0, 18, 18).translated(rect().center() - QPoint(9, 9)), 90 * 16, 270 * 16);
        return;
    }
    // A strip cell shows a plain photo symbol while it waits, in place of the arc.
    symbolIcon("photo").paint(&p, box, Qt::AlignCenter, QIcon::Disabled);
}

// ---- the window ----

PhotoCullingView::PhotoCullingView(std::shared_ptr<StudioStore> store, const PhotoCullingSession& session, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), session_(session), selectedID_(session.initialAssetID) {
    setObjectName(QStringLiteral("PhotoCullingView"));
    setWindowTitle(QStringLiteral("사진 셀렉"));
    setMinimumSize(800, 620);
    resize(1020, 740);
    setAutoFillBackground(true);
    QPalette look = palette();
    look.setColor(QPalette::Window, StudioPalette::grey(0.105));
    setPalette(look);
    // Records which document and workspace the window was opened for. storeChanged compares
    // against these, so they are set before the subscription.
    shownSession_ = store_->session;
    shownProjectID_ = store_->project->id;
    shownWorkspace_ = store_->project->workspace;
    // The widgets must exist before the subscriptions and the first refresh, which use them
    // unchecked.
    build();
    connections_.push_back(store_->project.subscribe([this](const StudioProject&) { storeChanged(); }));
    connections_.push_back(store_->isBusy.subscribe([this](bool) { refresh(); }));
    // The filter sits on the application because a key press goes to whichever widget has the
    // focus, not to this window.
    qApp->installEventFilter(this);
    refresh();
    // The keys belong to the window from the start, not to the search field.
    QTimer::singleShot(0, this, [this] { focusKeyboardInput(); });
}

PhotoCullingView::~PhotoCullingView() {
    // Filter and subscriptions go first, while the widgets they reach are still there, so neither
    // events nor store changes arrive during the teardown.
    qApp->removeEventFilter(this);
    connections_.clear();
}

// Creates the widgets and their connections once, from top to bottom. What depends on the photos
// is filled in by refresh, apart from the strip's cells, which rebuildStrip makes.
void PhotoCullingView::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Toolbar.
    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(16, 14, 16, 12);
    toolbar->setSpacing(10);
    toolbar->addWidget(studioLabel(QStringLiteral("사진 셀렉"), 15, QFont::DemiBold, StudioPalette::primaryText(), this));
    count_ = studioLabel(QString(), 12.5, QFont::Normal, StudioPalette::secondaryText(), this);
    count_->setObjectName(QStringLiteral("cullingCount"));
    toolbar->addWidget(count_);
    toolbar->addStretch(1);
    undo_ = symbolButton("arrow.uturn.backward", QStringLiteral("실행 취소 · Ctrl+Z"), QStringLiteral("사진 셀렉 실행 취소"), this);
    undo_->setObjectName(QStringLiteral("cullingUndo"));
    QObject::connect(undo_, &QPushButton::clicked, this, [this] { runHistoryStep(false); });
    toolbar->addWidget(undo_);
    redo_ = symbolButton("arrow.uturn.forward", QStringLiteral("다시 실행 · Shift+Ctrl+Z"), QStringLiteral("사진 셀렉 다시 실행"), this);
    redo_->setObjectName(QStringLiteral("cullingRedo"));
    QObject::connect(redo_, &QPushButton::clicked, this, [this] { runHistoryStep(true); });
    toolbar->addWidget(redo_);
    auto* close = new QPushButton(QStringLiteral("닫기"), this);
    close->setObjectName(QStringLiteral("closeCulling"));
    close->setAutoDefault(false);
    close->setFocusPolicy(Qt::NoFocus);
    QObject::connect(close, &QPushButton::clicked, this, [this] { this->close(); });
    toolbar->addWidget(close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // With the window as its context, Escape closes from wherever the focus is inside it, the
    // search field included.
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, this, [this] { this->close(); });
    column->addLayout(toolbar);

    // Filter row.
    auto* filters = new QHBoxLayout;
    filters->setContentsMargins(16, 0, 16, 12);
    filters->setSpacing(12);
    searchField_ = new QLineEdit(this);
    searchField_->setObjectName(QStringLiteral("cullingSearch"));
    searchField_->setPlaceholderText(QStringLiteral("사진 검색"));
    searchField_->setAccessibleName(QStringLiteral("사진 이름 검색"));
    searchField_->setMaximumWidth(240);
    // textChanged also fires when code sets the text. setSearch compares before it writes to the
    // field, which keeps the two from calling each other without end.
    QObject::connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& text) { setSearch(text); });
    // Return hands the keyboard back, so digits rate again instead of going into the search text.
    QObject::connect(searchField_, &QLineEdit::returnPressed, this, [this] { focusKeyboardInput(); });
    filters->addWidget(searchField_, 1);
    filterPicker_ = new QComboBox(this);
    filterPicker_->setObjectName(QStringLiteral("cullingFilter"));
    filterPicker_->setAccessibleName(QStringLiteral("사진 선택 상태 필터"));
    filterPicker_->setFixedWidth(120);
    // The enum value is stored with the entry, so refreshSelectionDependents finds the row by
    // value and the order here can change freely.
    for (PhotoCullingFilter f : {PhotoCullingFilter::all, PhotoCullingFilter::picked, PhotoCullingFilter::rejected,
                                 PhotoCullingFilter::undecided})
        filterPicker_->addItem(toQString(title(f)), int(f));
    // activated reports choices of the user only. The setCurrentIndex calls during a refresh
    // therefore do not set the filter again.
    QObject::connect(filterPicker_, &QComboBox::activated, this,
                     [this](int index) { setFilter(PhotoCullingFilter(filterPicker_->itemData(index).toInt())); });
    filters->addWidget(filterPicker_);
    ratingPicker_ = new QComboBox(this);
    ratingPicker_->setObjectName(QStringLiteral("cullingMinimumRating"));
    ratingPicker_->setAccessibleName(QStringLiteral("최소 별점 필터"));
    ratingPicker_->setFixedWidth(125);
    // The value 0 stands for no lower limit; the entries after it carry 1 to 5.
    ratingPicker_->addItem(QStringLiteral("모든 별점"), 0);
    for (int n = 1; n <= 5; ++n) ratingPicker_->addItem(QStringLiteral("★ %1 이상").arg(n), n);
    QObject::connect(ratingPicker_, &QComboBox::activated, this,
                     [this](int index) { setMinimumRating(ratingPicker_->itemData(index).toInt()); });
    filters->addWidget(ratingPicker_);
    filters->addStretch(1);
    options_ = new QToolButton(this);
    options_->setObjectName(QStringLiteral("cullingOptions"));
    options_->setIcon(symbolIcon("ellipsis.circle"));
    options_->setAutoRaise(true);
    options_->setAccessibleName(QStringLiteral("사진 셀렉 옵션"));
    options_->setPopupMode(QToolButton::InstantPopup);
    options_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    auto* menu = new QMenu(options_);
    // A QMenu does not show the tooltips of its actions unless told to.
    menu->setToolTipsVisible(true);
    synchronizeAction_ = menu->addAction(QStringLiteral("RAW + JPEG 동기화"));
    synchronizeAction_->setCheckable(true);
    synchronizeAction_->setToolTip(QStringLiteral("같은 폴더와 파일명의 RAW·JPEG에 별점과 선택 상태를 함께 적용합니다."));
    // toggled also fires on setChecked, so refreshSelectionDependents blocks the signals of both
    // options while it updates them.
    QObject::connect(synchronizeAction_, &QAction::toggled, this, [this](bool on) { setSynchronizePairs(on); });
    advanceAction_ = menu->addAction(QStringLiteral("표시 후 다음 사진"));
    advanceAction_->setCheckable(true);
    advanceAction_->setToolTip(QStringLiteral("별점이나 선택 상태를 바꾸면 다음 사진으로 이동합니다."));
    QObject::connect(advanceAction_, &QAction::toggled, this, [this](bool on) { setAutoAdvance(on); });
    options_->setMenu(menu);
    filters->addWidget(options_);
    column->addLayout(filters);

    // Preview.
    previewArea_ = new QWidget(this);
    previewArea_->setObjectName(QStringLiteral("cullingPreviewArea"));
    // A plain QWidget paints the background from its style sheet only with this attribute set.
    previewArea_->setAttribute(Qt::WA_StyledBackground);
    previewArea_->setStyleSheet(QStringLiteral("QWidget#cullingPreviewArea { background: rgba(0, 0, 0, 128); }"));
    previewArea_->installEventFilter(this);
    auto* previewLayout = new QVBoxLayout(previewArea_);
    previewLayout->setContentsMargins(12, 12, 12, 12);
    emptyPreview_ = new QLabel(previewArea_);
    emptyPreview_->setObjectName(QStringLiteral("cullingEmpty"));
    emptyPreview_->setAlignment(Qt::AlignCenter);
    emptyPreview_->setTextFormat(Qt::RichText);
    emptyPreview_->setText(QStringLiteral("<div style='font-size:15pt; color:%1'>사진 없음</div>")
                               .arg(StudioPalette::secondaryText().name()));
    previewLayout->addWidget(emptyPreview_, 1);
    column->addWidget(previewArea_, 1);

    // Navigation and controls.
    auto* controls = new QVBoxLayout;
    controls->setContentsMargins(16, 12, 16, 12);
    controls->setSpacing(12);
    auto* navigation = new QHBoxLayout;
    navigation->setSpacing(8);
    name_ = studioLabel(QString(), 12.5, QFont::Normal, StudioPalette::primaryText(), this);
    name_->setObjectName(QStringLiteral("cullingName"));
    name_->setMinimumWidth(80);
    // With its width ignored a long file name cannot push the window wider. The text is shortened
    // to the room there is during a refresh.
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    navigation->addWidget(name_, 2);
    kind_ = studioLabel(QString(), 11, QFont::Normal, StudioPalette::secondaryText(), this);
    navigation->addWidget(kind_);
    pixels_ = studioLabel(QString(), 11, QFont::Normal, StudioPalette::secondaryText(), this);
    QFont digits = pixels_->font();
    digits.setStyleHint(QFont::Monospace);
    pixels_->setFont(digits);
    navigation->addWidget(pixels_);
    navigation->addStretch(1);
    previous_ = symbolButton("chevron.left", QStringLiteral("이전 사진 · ←"), QStringLiteral("이전 사진"), this);
    previous_->setObjectName(QStringLiteral("previousPhoto"));
    QObject::connect(previous_, &QPushButton::clicked, this, [this] { step(-1); });
    navigation->addWidget(previous_);
    position_ = studioLabel(QString(), 11, QFont::Normal, StudioPalette::secondaryText(), this);
    position_->setObjectName(QStringLiteral("cullingPosition"));
    position_->setFont(digits);
    position_->setMinimumWidth(65);
    position_->setAlignment(Qt::AlignCenter);
    navigation->addWidget(position_);
    next_ = symbolButton("chevron.right", QStringLiteral("다음 사진 · →"), QStringLiteral("다음 사진"), this);
    next_->setObjectName(QStringLiteral("nextPhoto"));
    QObject::connect(next_, &QPushButton::clicked, this, [this] { step(1); });
    navigation->addWidget(next_);
    controls->addLayout(navigation);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(18);
    ratingGroup_ = new QWidget(this);
    ratingGroup_->setObjectName(QStringLiteral("cullingRating"));
    auto* ratingRow = new QHBoxLayout(ratingGroup_);
    ratingRow->setContentsMargins(0, 0, 0, 0);
    ratingRow->setSpacing(6);
    auto* clear = symbolButton("star.slash", QStringLiteral("별점 지우기 · 0"), QStringLiteral("별점 지우기"), ratingGroup_);
    clear->setObjectName(QStringLiteral("clearRating"));
    clear->setIconSize(QSize(18, 18));
    // Clearing is a rating of 0 and takes the same path as the stars.
    QObject::connect(clear, &QPushButton::clicked, this,
                     [this] { applyCullingChange(PhotoCullingChange(PhotoCullingKeyCommand::Rating{0})); });
    ratingRow->addWidget(clear);
    for (int n = 1; n <= 5; ++n) {
        // arg replaces each place that carries the lowest number, so a single n fills both marks:
        // 3 gives "3점 · 3".
        auto* star = symbolButton("star", QStringLiteral("%1점 · %1").arg(n), QStringLiteral("별점 %1점").arg(n), ratingGroup_);
        star->setObjectName(QStringLiteral("star%1").arg(n));
        star->setIconSize(QSize(18, 18));
        QObject::connect(star, &QPushButton::clicked, this,
                         [this, n] { applyCullingChange(PhotoCullingChange(PhotoCullingKeyCommand::Rating{n})); });
        ratingRow->addWidget(star);
        // Star n is kept at index n - 1, and refreshSelectionDependents relies on that.
        stars_.push_back(star);
    }
    bar->addWidget(ratingGroup_);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(22);
    divider->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 40);"));
    bar->addWidget(divider);
    flagGroup_ = new QWidget(this);
    flagGroup_->setObjectName(QStringLiteral("cullingFlags"));
    auto* flagRow = new QHBoxLayout(flagGroup_);
    flagRow->setContentsMargins(0, 0, 0, 0);
    flagRow->setSpacing(6);
    for (const FlagButton& f : kFlagButtons) {
        auto* button = new QPushButton(symbolIcon(f.symbol), flagTitle(f.flag), flagGroup_);
        button->setObjectName(QStringLiteral("flag-") + toQString(toString(f.flag)));
        button->setFlat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(QString::fromUtf8(f.help));
        button->setFont(studioFont(12.5));
        const PhotoCullingFlag flag = f.flag;
        QObject::connect(button, &QPushButton::clicked, this, [this, flag] { applyCullingChange(PhotoCullingChange(flag)); });
        flagRow->addWidget(button);
        flags_.push_back(button);
    }
    bar->addWidget(flagGroup_);
    bar->addStretch(1);
    adjust_ = new QPushButton(QStringLiteral("사진 보정"), this);
    adjust_->setObjectName(QStringLiteral("openInAdjustments"));
    adjust_->setToolTip(QStringLiteral("선택한 사진을 색보정에서 엽니다."));
    adjust_->setFocusPolicy(Qt::NoFocus);
    adjust_->setAutoDefault(false);
    QObject::connect(adjust_, &QPushButton::clicked, this, [this] { openSelectedInAdjustments(); });
    bar->addWidget(adjust_);
    controls->addLayout(bar);
    column->addLayout(controls);

    // Thumbnail strip.
    strip_ = new QScrollArea(this);
    strip_->setObjectName(QStringLiteral("cullingStrip"));
    // 106 points of cells; the scroll bar here takes room of its own below them.
    strip_->setFixedHeight(106 + strip_->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    strip_->setFrameShape(QFrame::NoFrame);
    strip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The content grows to the width of the view when there are few cells, and the stretch below
    // then keeps them at the left.
    strip_->setWidgetResizable(true);
    strip_->setFocusPolicy(Qt::NoFocus);
    strip_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    stripContent_ = new QWidget(strip_);
    stripRow_ = new QHBoxLayout(stripContent_);
    stripRow_->setContentsMargins(12, 6, 12, 6);
    stripRow_->setSpacing(6);
    // This stretch stays the last item of the row, because rebuildStrip inserts the cells from
    // position 0 on.
    stripRow_->addStretch(1);
    strip_->setWidget(stripContent_);
    column->addWidget(strip_);

    failureLine_ = studioLabel(QString(), 11.5, QFont::Normal, QColor(255, 90, 90), this);
    failureLine_->setObjectName(QStringLiteral("cullingFailure"));
    failureLine_->setContentsMargins(16, 0, 16, 8);
    failureLine_->setWordWrap(true);
    failureLine_->setVisible(false);
    column->addWidget(failureLine_);

    // The invisible key target that holds the keyboard while no text field does.
    keyTarget_ = new QWidget(this);
    keyTarget_->setObjectName(QStringLiteral("cullingKeys"));
    // With no size it cannot be seen or clicked, yet it counts as shown, which a widget needs to
    // hold the focus.
    keyTarget_->setFixedSize(0, 0);
    keyTarget_->setFocusPolicy(Qt::StrongFocus);
    history_ = new SheetHistoryView(this);
    // These callbacks use the same checks and steps as the two toolbar buttons, so both ways to
    // undo behave alike.
    history_->canUndo = [this] { return canStepHistory(false); };
    history_->canRedo = [this] { return canStepHistory(true); };
    history_->undoAction = [this] { runHistoryStep(false); };
    history_->redoAction = [this] { runHistoryStep(true); };
    // The keys go to the window from its first showing, not to the search field.
    keyTarget_->setFocus(Qt::OtherFocusReason);
}

bool PhotoCullingView::event(QEvent* event) {
    if (event->type() == QEvent::Show && parentWidget()) {
        // Over the middle of the editor window it belongs to, kept on its screen.
        const QWidget* owner = parentWidget()->window();
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(owner->frameGeometry().center());
        // A window taller than its owner would start above it. With an owner 600 high at y = 100
        // and this one 740 high, centring gives a top of about 30, which is moved down to 100.
        frame.moveTop(std::max(frame.top(), owner->frameGeometry().top()));
        move(frame.topLeft());
    }
    // Waits for the event loop, so that Qt has settled the focus of the activated window first. A
    // text field that has the focus keeps it.
    if (event->type() == QEvent::WindowActivate)
        QTimer::singleShot(0, this, [this] {
            if (!takesTextInput(QApplication::focusWidget())) focusKeyboardInput();
        });
    return QWidget::event(event);
}

// ---- state ----

bool PhotoCullingView::synchronizePairs() const {
    // Read from the user defaults on each call, with nothing cached. A preference that was never
    // stored counts as on, whereas autoAdvance counts as off.
    return store_->userDefaults().get<bool>(kSynchronizePairsKey).value_or(true);
}

void PhotoCullingView::setSynchronizePairs(bool on) {
    // An unchanged value ends the call, which spares a write and a refresh.
    if (synchronizePairs() == on) return;
    store_->userDefaults().set(kSynchronizePairsKey, on);
    refresh();
}

bool PhotoCullingView::autoAdvance() const { return store_->userDefaults().get<bool>(kAutoAdvanceKey).value_or(false); }

void PhotoCullingView::setAutoAdvance(bool on) {
    if (autoAdvance() == on) return;
    store_->userDefaults().set(kAutoAdvanceKey, on);
    refresh();
}

void PhotoCullingView::setSelectedID(const std::optional<Uuid>& id) {
    selectedID_ = id;
    // The refresh comes before the centring, because it can still replace the selection or rebuild
    // the cells that the centring looks at.
    refresh();
    centreStripOnSelection();
}

// Changes the filter alone; if the selected photo drops out of the list, refresh picks the new
// selection.
void PhotoCullingView::setFilter(PhotoCullingFilter filter) {
    filter_ = filter;
    refresh();
}

void PhotoCullingView::setMinimumRating(int rating) {
    minimumRating_ = rating;
    refresh();
}

void PhotoCullingView::setSearch(const QString& text) {
    search_ = text.toStdString();
    // Writing the text back fires textChanged and so calls this method once more. By then the
    // texts are equal, so it ends there.
    if (searchField_->text() != text) searchField_->setText(text);
    refresh();
}

// The one place where the filter, the lowest rating and the search are applied. The list is built
// anew on each call, so it matches the project of that moment, in the order the strip shows.
std::vector<MediaAsset> PhotoCullingView::visibleAssets() const {
    return cullingPhotos(store_->project->assets, filter_, minimumRating_, search_);
}

std::vector<Uuid> PhotoCullingView::visibleIDs() const {
    std::vector<Uuid> ids;
    for (const MediaAsset& asset : visibleAssets()) ids.push_back(asset.id);
    return ids;
}

// Looks among the visible photos only. A selected photo that the filter hides gives no result, and
// the controls that need a photo are then switched off.
std::optional<MediaAsset> PhotoCullingView::selectedAsset() const {
    if (!selectedID_) return std::nullopt;
    for (const MediaAsset& asset : visibleAssets())
        if (asset.id == *selectedID_) return asset;
    return std::nullopt;
}

// The place of the selection in the filtered list, counted from 0. It is empty without a selection
// or when the photo is hidden.
std::optional<std::size_t> PhotoCullingView::selectedIndex() const {
    if (!selectedID_) return std::nullopt;
    const std::vector<Uuid> ids = visibleIDs();
    const auto found = std::find(ids.begin(), ids.end(), *selectedID_);
    if (found == ids.end()) return std::nullopt;
    return std::size_t(found - ids.begin());
}

// The common gate for edits and history steps: the window's session must be the current one and
// the store must not be busy.
bool PhotoCullingView::isEnabledForEditing() const {
    return isCullingSessionCurrent(*store_, session_) && !*store_->isBusy;
}

// ---- operations ----

void PhotoCullingView::handle(const PhotoCullingKeyCommand& command) {
    if (!isEnabledForEditing()) return;
    // The branches are settled by type at compile time. The last else takes whatever alternative
    // is left, so a new kind of command needs its own branch or it would run redo.
    std::visit(
        [this](const auto& c) {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, PhotoCullingKeyCommand::Rating>) applyCullingChange(PhotoCullingChange(c));
            else if constexpr (std::is_same_v<C, PhotoCullingKeyCommand::Flag>) applyCullingChange(PhotoCullingChange(c.flag));
            else if constexpr (std::is_same_v<C, PhotoCullingKeyCommand::Previous>) step(-1);
            else if constexpr (std::is_same_v<C, PhotoCullingKeyCommand::Next>) step(1);
            else if constexpr (std::is_same_v<C, PhotoCullingKeyCommand::Undo>) runHistoryStep(false);
            else runHistoryStep(true);
        },
        command.value);
}

void PhotoCullingView::step(int offset) {
    // Tests the session but not isBusy, so the arrow buttons can still browse while the store is
    // working. Arrow keys come through handle(), which does test it.
    if (!isCullingSessionCurrent(*store_, session_)) return;
    const std::optional<std::size_t> index = selectedIndex();
    if (!index) return;
    const std::vector<Uuid> ids = visibleIDs();
    // Signed arithmetic, so a step back from index 0 gives -1 and is refused instead of wrapping
    // to a huge number. Moves stop at both ends of the list.
    const long target = long(*index) + offset;
    if (target < 0 || target >= long(ids.size())) return;
    setSelectedID(ids[std::size_t(target)]);
}

void PhotoCullingView::focusKeyboardInput() {
    // An inactive window must not claim the focus, and neither must one that lies behind another
    // modal window.
    if (!keyTarget_ || !isActiveWindow()) return;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window()) return;
    keyTarget_->setFocus(Qt::OtherFocusReason);
}

bool PhotoCullingView::canStepHistory(bool redo) const {
    // Tested first, so the store is asked about its history only for a session that may be edited.
    if (!isEnabledForEditing()) return false;
    return store_->canStepCulling(session_, redo);
}

void PhotoCullingView::runHistoryStep(bool redo) {
    if (!isEnabledForEditing()) return;
    store_->stepCulling(session_, redo);
    // With no fallback text this shows an error the store reported, or else clears the line left
    // by an earlier failure. It refreshes in both cases.
    takeFailure(std::nullopt);
}

void PhotoCullingView::applyCullingChange(const PhotoCullingChange& change) {
    const std::optional<MediaAsset> photo = selectedAsset();
    if (!photo || !isEnabledForEditing()) return;
    // Taken before the change, since a new flag or rating can drop the photo from the filtered
    // list, and choosing the next selection then needs the old order.
    const std::vector<Uuid> before = visibleIDs();
    const bool synchronise = synchronizePairs();
    // With pairing on, the change covers the photo's whole pair group, so that group is handed on
    // as the ids to skip. With pairing off the set is empty.
    const std::unordered_set<Uuid> skipped =
        synchronise ? cullingPairGroup(store_->project->assets, photo->id) : std::unordered_set<Uuid>{};
    if (applyPhotoCulling(*store_, session_, photo->id, change, synchronise)) {
        failure_.reset();
        // Works from photo->id and before, not from selectedID_ and shownIDs_. The store change
        // may already have run refresh through the subscription, and that can have replaced both.
        selectedID_ = resolveCullingSelection(photo->id, visibleIDs(), before, autoAdvance(), skipped);
        refresh();
        centreStripOnSelection();
    } else {
        takeFailure(QStringLiteral("사진 셀렉을 적용하지 못했습니다."));
    }
}

void PhotoCullingView::openSelectedInAdjustments() {
    const std::optional<MediaAsset> photo = selectedAsset();
    if (!photo) return;
    if (openPhotoForAdjustment(*store_, session_, photo->id)) {
        // Set before close() so that storeChanged ignores store changes from here on and does not
        // queue another close.
        closing_ = true;
        close();
    } else {
        takeFailure(QStringLiteral("사진 보정을 열지 못했습니다."));
    }
}

// Fills the failure line. The store's own error is preferred over the fallback, and if there is
// neither the line is emptied.
void PhotoCullingView::takeFailure(const std::optional<QString>& fallback) {
    if (const std::optional<std::string> error = *store_->error) failure_ = toQString(*error);
    else failure_ = fallback;
    // The message has been copied by now, so it is taken out of the store and a later step does
    // not find it again.
    store_->error = std::nullopt;
    refresh();
}

void PhotoCullingView::selectThumbnail(const Uuid& id) {
    setSelectedID(id);
    // A click on the strip is a sign of browsing, so the keys work right after it even if the
    // search field had the focus.
    focusKeyboardInput();
}

// ---- keys ----

std::optional<PhotoCullingKeyCommand> PhotoCullingView::keyCommandFor(QKeyEvent* event) const {
    if (event->type() != QEvent::KeyPress) return std::nullopt;
    if (!isEnabledForEditing()) return std::nullopt;
    if (QApplication::activePopupWidget()) return std::nullopt;  // a menu is open
    if (!isActiveWindow()) return std::nullopt;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window()) return std::nullopt;
    // While the search field has the focus a 3 is part of the search text and not a rating.
    if (takesTextInput(QApplication::focusWidget())) return std::nullopt;
    // No command is formed while a mouse button is down, so a key cannot change the photo in the
    // middle of a press or drag.
    if (QApplication::mouseButtons() != Qt::NoButton) return std::nullopt;
    return photoCullingKeyCommand(photoCullingKeyOf(*event), photoCullingModifiersOf(*event));
}

// Returns whether the press belongs to culling, which is not the same as whether something was
// done.
bool PhotoCullingView::takeKey(QKeyEvent* event) {
    const std::optional<PhotoCullingKeyCommand> command = keyCommandFor(event);
    if (!command) return false;
    const bool moves = std::holds_alternative<PhotoCullingKeyCommand::Previous>(command->value) ||
                       std::holds_alternative<PhotoCullingKeyCommand::Next>(command->value);
    // Held keys repeat only the moves; a held digit rates once.
    if (!event->isAutoRepeat() || moves) handle(*command);
    // A repeat that was ignored still counts as taken. Holding 3 rates once, and the further
    // presses do not travel on to the focused widget.
    return true;
}

bool PhotoCullingView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Only the key presses of this window; each press is seen once, at the widget it goes to.
        if (widget && widget->window() == window() && widget == QApplication::focusWidget()) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (event->type() == QEvent::ShortcutOverride) {
                // Let the culling keys win over the window's shortcuts (undo in the menus).
                if (keyCommandFor(key)) {
                    event->accept();
                    return true;
                }
                return false;
            }
            // Returning true keeps the press from the widget it was meant for; a press that is no
            // command goes on as usual.
            if (takeKey(key)) return true;
        }
    }
    // Clicking the preview area takes the keyboard back from the search field.
    if (watched == previewArea_ && event->type() == QEvent::MouseButtonRelease) focusKeyboardInput();
    return QWidget::eventFilter(watched, event);
}

// ---- refresh ----

void PhotoCullingView::storeChanged() {
    // Once closing has begun, further changes neither refresh the window nor queue a second close.
    if (closing_) return;
    if (store_->session != shownSession_ || store_->project->id != shownProjectID_ ||
        store_->project->workspace != shownWorkspace_) {
        // Another document or workspace: the sheet goes.
        closing_ = true;
        // Closing waits until the store's notification has returned, so the window does not go
        // away from inside its own subscription.
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    refresh();
}

// Compares the filtered photos with what was shown last and does only the work the difference
// calls for. It is cheap enough for selection changes, since the strip is left alone then.
void PhotoCullingView::refresh() {
    const std::vector<MediaAsset> visible = visibleAssets();
    std::vector<Uuid> ids;
    std::vector<std::optional<PhotoCullingMetadata>> states;
    std::vector<std::string> names;
    for (const MediaAsset& asset : visible) {
        ids.push_back(asset.id);
        states.push_back(asset.culling);
        names.push_back(asset.name);
    }
    // With an empty earlier list there is no old order to work from, so the selection is left as
    // it is. That also preserves the initial photo on the first call.
    if (ids != shownIDs_ && !shownIDs_.empty()) {
        // The visible list changed: keep the selection where it can stay, else move on.
        selectedID_ = resolveCullingSelection(selectedID_, ids, shownIDs_, false, {});
    }
    // A cell shows a photo's name, stars and flag, so a change to one of these rebuilds the strip
    // as a change of the list does.
    if (ids != shownIDs_ || states != shownStates_ || names != shownNames_) {
        const bool listChanged = ids != shownIDs_;
        // Stored before refreshSelectionDependents runs, which takes the total number of photos
        // from shownIDs_.
        shownIDs_ = ids;
        shownStates_ = states;
        shownNames_ = names;
        rebuildStrip(visible);
        // New cells have no position until the layout has run, so the scrolling waits for the
        // event loop. A mere rating change keeps the strip where the user left it.
        if (listChanged) QTimer::singleShot(0, this, [this] { centreStripOnSelection(); });
    }
    refreshSelectionDependents();
}

// Brings the controls in line with the selection, the preferences and the state of the store. It
// reads shownIDs_ and cells_, so refresh has to update those first.
void PhotoCullingView::refreshSelectionDependents() {
    const bool enabled = isEnabledForEditing();
    const std::optional<MediaAsset> selected = selectedAsset();
    const std::optional<std::size_t> index = selectedIndex();
    const std::size_t total = shownIDs_.size();
    count_->setText(QStringLiteral("%1장").arg(total));
    undo_->setEnabled(canStepHistory(false));
    redo_->setEnabled(canStepHistory(true));
    history_->enabled = enabled;
    {
        // Without the blockers setChecked would emit toggled and call the setters from within the
        // refresh.
        const QSignalBlocker a(synchronizeAction_), b(advanceAction_);
        synchronizeAction_->setChecked(synchronizePairs());
        advanceAction_->setChecked(autoAdvance());
    }
    filterPicker_->setCurrentIndex(filterPicker_->findData(int(filter_)));
    ratingPicker_->setCurrentIndex(ratingPicker_->findData(minimumRating_));

    // Preview: made anew when the selected photo changes.
    const std::optional<Uuid> previewID = selected ? std::optional<Uuid>(selected->id) : std::nullopt;
    if (previewID != previewID_) {
        // deleteLater postpones the deletion to the event loop, so a view that is still handling
        // an event is not destroyed under it.
        if (preview_) preview_->deleteLater();
        preview_ = nullptr;
        previewID_ = previewID;
        if (selected) {
            preview_ = new PhotoCullingThumbnailView(*selected, 2048, true, previewArea_);
            preview_->setObjectName(QStringLiteral("cullingPreview"));
            preview_->installEventFilter(this);
            previewArea_->layout()->addWidget(preview_);
        }
    } else if (preview_ && selected) {
        // The same photo with new data: the view stays, and it reloads only if the path has
        // changed.
        preview_->setAsset(*selected);
    }
    emptyPreview_->setVisible(!selected);
    previewArea_->setAccessibleName(selected ? toQString(selected->name) + QStringLiteral(" 미리보기")
                                             : QStringLiteral("사진 미리보기"));

    // Navigation.
    const QString fullName = selected ? toQString(selected->name) : QString();
    // Before the first layout the label can be very narrow, so at least 80 is assumed. The tooltip
    // carries the full name.
    name_->setText(name_->fontMetrics().elidedText(fullName, Qt::ElideMiddle, std::max(80, name_->width())));
    name_->setToolTip(fullName);
    if (selected) {
        // The extension includes its dot, so ".jpg" becomes "JPG". The test for an empty one is
        // needed because substr(1) throws on an empty string.
        const std::string extension = std::filesystem::path(selected->path).extension().string();
        kind_->setText(selected->kind == MediaKind::raw
                           ? QStringLiteral("RAW")
                           : toQString(extension.empty() ? std::string() : extension.substr(1)).toUpper());
        pixels_->setText(selected->width > 0 && selected->height > 0
                             ? QStringLiteral("%1 × %2").arg(selected->width).arg(selected->height)
                             : QString());
    } else {
        kind_->clear();
        pixels_->clear();
    }
    kind_->setVisible(selected.has_value());
    pixels_->setVisible(selected.has_value());
    // Testing index first means that both arrows are off without a selection. With 5 photos and
    // index 4 the way forward is off, and the position reads "5 / 5".
    previous_->setEnabled(index && *index > 0);
    next_->setEnabled(index && *index + 1 < total);
    position_->setText(index ? QStringLiteral("%1 / %2").arg(*index + 1).arg(total) : QStringLiteral("0 / %1").arg(total));

    // Stars and flags of the selected photo.
    const int rating = selected ? ratingOf(selected->culling) : 0;
    const PhotoCullingFlag flag = selected ? flagOf(selected->culling) : PhotoCullingFlag::undecided;
    for (int n = 1; n <= 5; ++n) {
        QPushButton* star = stars_[std::size_t(n - 1)];
        // A rating of 3 fills stars 1 to 3 and leaves 4 and 5 as outlines.
        const bool filled = n <= rating;
        star->setIcon(filled ? yellowStar() : symbolIcon("star"));
        star->setProperty("filled", filled);
    }
    ratingGroup_->setAccessibleName(QStringLiteral("별점 %1점").arg(rating));
    for (std::size_t i = 0; i < flags_.size(); ++i) {
        const bool current = kFlagButtons[i].flag == flag;
        flags_[i]->setProperty("current", current);
        flags_[i]->setStyleSheet(QStringLiteral("QPushButton { color: %1; }")
                                     .arg((current ? StudioPalette::accent() : StudioPalette::primaryText()).name()));
        flags_[i]->setAccessibleDescription(current ? QStringLiteral("선택됨") : QString());
    }
    // Rating, flagging and opening need a visible selected photo as well as permission to edit.
    const bool controlsOn = selected && enabled;
    ratingGroup_->setEnabled(controlsOn);
    flagGroup_->setEnabled(controlsOn);
    adjust_->setEnabled(controlsOn);

    // The strip's selection marks.
    for (const auto& [id, cell] : cells_) {
        // Moving the selection only restyles the existing cells, so their thumbnails are not
        // loaded again.
        const bool isSelected = selectedID_ && *selectedID_ == id;
        cell->setProperty("selected", isSelected);
        cell->setStyleSheet(isSelected ? QStringLiteral("QPushButton#cullingCell { background: rgba(255, 255, 255, 26); "
                                                        "border: 1px solid %1; border-radius: 4px; }")
                                             .arg(StudioPalette::accent().name())
                                       : QStringLiteral("QPushButton#cullingCell { background: transparent; border: none; }"));
    }

    failureLine_->setVisible(failure_.has_value());
    failureLine_->setText(failure_.value_or(QString()));
}

// Makes one button of the strip with picture, marks and name as they are now. A cell is not
// updated later, apart from its selection style; a change makes refresh build new ones.
QWidget* PhotoCullingView::makeCell(const MediaAsset& asset) {
    auto* cell = new QPushButton(stripContent_);
    cell->setObjectName(QStringLiteral("cullingCell"));
    cell->setFlat(true);
    cell->setFocusPolicy(Qt::NoFocus);
    // 98 wide and 90 high: a picture of 88 × 62, a gap of 4, a caption of 14 and margins of 5 on
    // each side.
    cell->setFixedSize(kCellWidth + 10, 62 + 4 + 14 + 10);
    const int rating = ratingOf(asset.culling);
    const PhotoCullingFlag flag = flagOf(asset.culling);
    cell->setAccessibleName(toQString(asset.name) + QStringLiteral(", %1점, ").arg(rating) + flagTitle(flag));
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(5, 5, 5, 5);
    column->setSpacing(4);
    auto* picture = new PhotoCullingThumbnailView(asset, 192, false, cell);
    picture->setFixedSize(kCellWidth, 62);
    // Lets clicks pass through the picture, and below through the caption, to the button that
    // selects the photo.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(picture);
    auto* caption = new QWidget(cell);
    caption->setFixedWidth(kCellWidth);
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(caption);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // An undecided photo gets no mark, and one without stars gets no badge, which leaves their
    // room to the name.
    if (flag != PhotoCullingFlag::undecided) {
        auto* mark = new QLabel(caption);
        mark->setObjectName(QStringLiteral("cellFlag"));
        mark->setPixmap(symbolIcon(flag == PhotoCullingFlag::pick ? "flag.fill" : "xmark.circle").pixmap(11, 11));
        row->addWidget(mark);
    }
    if (asset.culling && rating >= 1) {
        auto* badge = studioLabel(QStringLiteral("★ %1").arg(rating), 9.5, QFont::Normal, QColor(255, 204, 0), caption);
        badge->setObjectName(QStringLiteral("cellRating"));
        row->addWidget(badge);
    }
    auto* name = studioLabel(QString(), 9.5, QFont::Normal, StudioPalette::secondaryText(), caption);
    // The name asks for no width of its own, so it takes what the marks leave and cannot stretch
    // the cell.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(name, 1);
    column->addWidget(caption);
    // The name shortened in the middle to the room its row leaves.
    QTimer::singleShot(0, name, [name, full = toQString(asset.name)] {
        name->setText(name->fontMetrics().elidedText(full, Qt::ElideMiddle, std::max(10, name->width())));
    });
    // The handler keeps a copy of the id, because asset refers to a list that is gone once the
    // refresh has ended.
    const Uuid id = asset.id;
    QObject::connect(cell, &QPushButton::clicked, this, [this, id] { selectThumbnail(id); });
    return cell;
}

void PhotoCullingView::rebuildStrip(const std::vector<MediaAsset>& visible) {
    for (auto& [id, cell] : cells_) {
        // The old cells leave the row at once, so the new ones can start at position 0. Their
        // deletion waits, since a click on one of them may be what led here.
        stripRow_->removeWidget(cell);
        cell->deleteLater();
    }
    cells_.clear();
    int position = 0;
    for (const MediaAsset& asset : visible) {
        QWidget* cell = makeCell(asset);
        // Inserting by position keeps the order of the list and leaves the stretch at the end.
        stripRow_->insertWidget(position++, cell);
        cells_.emplace_back(asset.id, cell);
    }
}

void PhotoCullingView::centreStripOnSelection() {
    if (!selectedID_) return;
    for (const auto& [id, cell] : cells_) {
        if (id != *selectedID_) continue;
        // Applies a pending layout now, since the position of a cell just added would otherwise
        // still be unset.
        stripContent_->layout()->activate();
        const int centre = cell->geometry().center().x();
        QScrollBar* bar = strip_->horizontalScrollBar();
        // With a view 1000 wide, a cell centred at 700 scrolls the strip to 200. One at 300 would
        // need -200 and is held at the start.
        bar->setValue(std::clamp(centre - strip_->viewport()->width() / 2, bar->minimum(), bar->maximum()));
        return;
    }
}

}  // namespace kavri
