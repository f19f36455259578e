/*
 * Shows a video analysis as a plot, under a header of menus and above a row of out-of-range
 * counts. The constructor builds the widgets once; after that each setter stores its value and
 * calls refresh, which hands the whole display state to the plot and decides which parts are
 * visible. Both menus are filled from the current settings: the mode menu when the mode changes,
 * the settings menu each time it is about to open or is asked for. The two buttons must therefore
 * have their menus before anything is filled.
 */
#include "VideoScopesPanel.hpp"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "ScopePlotView.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/SymbolIcons.hpp"

namespace kavri {

namespace {

// Colours the text through the palette's WindowText role, which QLabel uses for plain text. The
// parent owns the label.
QLabel* makeLabel(QWidget* parent, double points, const QColor& colour, QFont::Weight weight = QFont::Normal) {
    auto* label = new QLabel(parent);
    label->setFont(studioFont(points, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// The count is widened to long long because asprintf takes untyped arguments, so the value passed
// must match %lld exactly.
void setCount(QLabel* label, int count) { label->setText(QString::asprintf("%lld", static_cast<long long>(count))); }

}  // namespace

VideoScopesPanel::VideoScopesPanel(QWidget* parent) : QWidget(parent) {
    setFont(studioFont(13.5));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(7);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    modeButton_ = new QToolButton(this);
    modeButton_->setFont(studioFont(13.5, QFont::DemiBold));
    // InstantPopup opens the menu on press; the button has no action of its own to trigger.
    modeButton_->setPopupMode(QToolButton::InstantPopup);
    modeButton_->setAutoRaise(true);
    // Removes the arrow a tool button with a menu normally draws, along with the width it would
    // take.
    modeButton_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    modeButton_->setToolTip(QStringLiteral("스코프 종류"));
    // An empty menu owned by the button. rebuildModeMenu later refills this same object instead of
    // replacing it.
    modeButton_->setMenu(new QMenu(modeButton_));
    modeButton_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    header->addWidget(modeButton_);
    header->addStretch(1);
    signalLabel_ = makeLabel(this, 12.5, StudioPalette::secondaryText());
    signalLabel_->hide();
    header->addWidget(signalLabel_);
    settingsButton_ = new QToolButton(this);
    settingsButton_->setIcon(symbolIcon("slider.horizontal.3"));
    settingsButton_->setPopupMode(QToolButton::InstantPopup);
    settingsButton_->setAutoRaise(true);
    settingsButton_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    settingsButton_->setToolTip(QStringLiteral("스코프 표시 설정"));
    settingsButton_->setAccessibleName(QStringLiteral("스코프 표시 설정"));
    settingsButton_->setMenu(new QMenu(settingsButton_));
    settingsButton_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Filled just before it opens, because the vector entries depend on the mode and the check
    // marks on values that code may have set since the last opening.
    connect(settingsButton_->menu(), &QMenu::aboutToShow, this, [this] { rebuildSettingsMenu(); });
    header->addWidget(settingsButton_);
    closeButton_ = new QToolButton(this);
    closeButton_->setIcon(symbolIcon("xmark"));
    closeButton_->setAutoRaise(true);
    closeButton_->setToolTip(QStringLiteral("스코프 닫기"));
    closeButton_->setAccessibleName(QStringLiteral("스코프 닫기"));
    // The callback is looked up at click time, so it can be set after construction. The panel does
    // not hide itself: with no callback a click does nothing.
    connect(closeButton_, &QToolButton::clicked, this, [this] {
        if (onClose_) onClose_();
    });
    header->addWidget(closeButton_);
    column->addLayout(header);

    waiting_ = makeLabel(this, 12.5, StudioPalette::secondaryText());
    waiting_->setText(QStringLiteral("프레임 대기"));
    waiting_->setAlignment(Qt::AlignCenter);
    waiting_->setMinimumHeight(100);
    waiting_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The waiting note and the plot have the same stretch, and refresh shows exactly one of them,
    // so they take turns filling the same space.
    column->addWidget(waiting_, 1);
    plot_ = new ScopePlotView(this);
    plot_->hide();
    column->addWidget(plot_, 1);

    warnings_ = new QWidget(this);
    auto* row = new QHBoxLayout(warnings_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // Takes the label as a reference to a pointer so that it can fill the member. Icon and label
    // are children of the warnings row, so hiding the row hides them too.
    auto addCount = [&](const char* symbol, const QString& tooltip, QLabel*& label) {
        auto* icon = new QLabel(warnings_);
        icon->setPixmap(symbolIcon(symbol).pixmap(13, 13));
        icon->setToolTip(tooltip);
        label = makeLabel(warnings_, 12.5, StudioPalette::secondaryText());
        label->setToolTip(tooltip);
        auto* pair = new QHBoxLayout;
        pair->setSpacing(3);
        pair->addWidget(icon);
        pair->addWidget(label);
        row->addLayout(pair);
    };
    addCount("arrow.down.to.line", QStringLiteral("0% 아래 RGB 표본"), below_);
    addCount("arrow.up.to.line", QStringLiteral("100% 위 RGB 표본"), above_);
    row->addStretch(1);
    outside_ = makeLabel(warnings_, 12.5, StudioPalette::secondaryText());
    outside_->setToolTip(QStringLiteral("현재 표시 범위를 벗어난 표본"));
    row->addWidget(outside_);
    warnings_->hide();
    column->addWidget(warnings_);

    // These calls come last because they use the menus, labels and plot created above.
    rebuildModeMenu();
    rebuildSettingsMenu();
    refresh();
}

// Rebuilding changes the menu's contents but none of the panel's fields, hence the const_cast.
// QMenu::clear deletes the actions the menu owns, so an action taken from an earlier call must not
// be kept.
QMenu* VideoScopesPanel::settingsMenu() const {
    const_cast<VideoScopesPanel*>(this)->rebuildSettingsMenu();
    return settingsButton_->menu();
}

void VideoScopesPanel::rebuildModeMenu() {
    QMenu* menu = modeButton_->menu();
    menu->clear();
    menu->addSection(QStringLiteral("스코프"));
    // The group makes the check marks exclusive, like radio buttons.
    auto* group = new QActionGroup(menu);
    for (ScopeDisplayMode m : kAllScopeDisplayModes) {
        QAction* action = menu->addAction(QString::fromUtf8(scopeDisplayModeName(m)));
        action->setCheckable(true);
        action->setChecked(m == mode_);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, m] { setMode(m); });
    }
    modeButton_->setText(QString::fromUtf8(scopeDisplayModeName(mode_)));
}

void VideoScopesPanel::rebuildSettingsMenu() {
    QMenu* menu = settingsButton_->menu();
    menu->clear();
    QMenu* brightness = menu->addMenu(QStringLiteral("신호 밝기"));
    auto* brightnessGroup = new QActionGroup(brightness);
    for (const auto& [title, value] : {std::pair{"낮게", 0.55}, std::pair{"보통", 0.9}, std::pair{"밝게", 1.0}}) {
        QAction* action = brightness->addAction(QString::fromUtf8(title));
        action->setCheckable(true);
        // Exact comparison works for values chosen here, since they come from these same literals;
        // the default 0.9 checks the middle entry. A value such as 0.7 set from code leaves all
        // three unchecked.
        action->setChecked(traceBrightness_ == value);
        brightnessGroup->addAction(action);
        connect(action, &QAction::triggered, this, [this, brightnessValue = value] { setTraceBrightness(brightnessValue); });
    }
    // The remaining entries apply to the vector display only. Their values are kept while another
    // mode hides them.
    if (mode_ != ScopeDisplayMode::vectors) return;
    QAction* colour = menu->addAction(QStringLiteral("컬러 신호"));
    colour->setCheckable(true);
    colour->setChecked(colorVectors_);
    // Connected after setChecked, so filling the menu does not emit toggled into the setter and
    // cause a needless refresh.
    connect(colour, &QAction::toggled, this, [this](bool on) { setColorVectors(on); });
    QAction* skin = menu->addAction(QStringLiteral("피부색 참고선"));
    skin->setCheckable(true);
    skin->setChecked(skinReference_);
    connect(skin, &QAction::toggled, this, [this](bool on) { setSkinReference(on); });
    QMenu* zoom = menu->addMenu(QStringLiteral("벡터 확대"));
    auto* zoomGroup = new QActionGroup(zoom);
    for (const auto& [title, value] : {std::pair{"1×", 1.0}, std::pair{"2×", 2.0}}) {
        QAction* action = zoom->addAction(QString::fromUtf8(title));
        action->setCheckable(true);
        action->setChecked(vectorZoom_ == value);
        zoomGroup->addAction(action);
        connect(action, &QAction::triggered, this, [this, zoomValue = value] { setVectorZoom(zoomValue); });
    }
}

void VideoScopesPanel::setSnapshot(std::shared_ptr<const VideoScopeSnapshot> snapshot) {
    snapshot_ = std::move(snapshot);
    refresh();
}

void VideoScopesPanel::setMode(ScopeDisplayMode mode) {
    // Choosing the mode already shown leaves the menu and plot untouched.
    if (mode_ == mode) return;
    mode_ = mode;
    rebuildModeMenu();
    refresh();
}

void VideoScopesPanel::setTraceBrightness(double value) {
    traceBrightness_ = value;
    refresh();
}

void VideoScopesPanel::setColorVectors(bool on) {
    colorVectors_ = on;
    refresh();
}

void VideoScopesPanel::setSkinReference(bool on) {
    skinReference_ = on;
    refresh();
}

void VideoScopesPanel::setVectorZoom(double zoom) {
    vectorZoom_ = zoom;
    refresh();
}

void VideoScopesPanel::refresh() {
    const VideoScopeSnapshot* s = snapshot_.get();
    signalLabel_->setVisible(s != nullptr);
    if (s) signalLabel_->setText(QString::fromStdString(scopeSignalLabel(s->signal)));
    waiting_->setVisible(s == nullptr);
    plot_->setVisible(s != nullptr);
    // The plot gets the state even when the snapshot is null, so it is told of the change back to
    // waiting too.
    plot_->setState({snapshot_, mode_, traceBrightness_, colorVectors_, skinReference_, vectorZoom_});
    if (s) {
        // A sample grid of 256 by 144 reads "256 × 144 표본 · ", followed by the scale of the
        // signal.
        plot_->setToolTip(QString::asprintf("%lld", static_cast<long long>(s->sampleWidth)) + QStringLiteral(" × ") +
                          QString::asprintf("%lld", static_cast<long long>(s->sampleHeight)) + QStringLiteral(" 표본 · ") +
                          QString::fromStdString(scopeScaleLabel(s->signal)) +
                          QStringLiteral(". 벡터 박스는 안쪽 75%, 바깥 100% RGB 기준입니다. 피부색 선은 색상 방향 참고선입니다."));
    }
    // One non-zero count is enough to show the row. With 0 below, 12 above and 0 outside, it shows
    // 0 and 12 and hides the outside label, which appears only from 1 up.
    const bool warn = s && (s->belowNominalCount > 0 || s->aboveNominalCount > 0 || s->outsidePlotCount > 0);
    warnings_->setVisible(warn);
    if (warn) {
        setCount(below_, s->belowNominalCount);
        setCount(above_, s->aboveNominalCount);
        outside_->setVisible(s->outsidePlotCount >= 1);
        outside_->setText(QStringLiteral("범위 밖 ") + QString::asprintf("%lld", static_cast<long long>(s->outsidePlotCount)));
    }
}

}  // namespace kavri
