/*
 * Shows the timeline tools as a strip of buttons, vertical or horizontal, with caption, mask and
 * motion curve buttons in the workspaces that offer them. The strip is built by rebuild, and
 * refresh then updates the checked and enabled states from the store. Store changes normally need
 * only refresh; a rebuild follows when a workspace change alters which buttons belong in the
 * strip. Choosing another position only stores it and raises a revision, leaving the hosts to
 * replace the whole palette.
 */
#include "TimelineToolPaletteView.hpp"

#include <QBoxLayout>
#include <QMenu>
#include <QToolButton>

#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/MotionEditorOpening.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

// Decides on the extra buttons as well as the type tool, so one comparison of its result is enough
// to tell whether the strip must be rebuilt.
bool listsTypeTool(Workspace workspace) { return workspace == Workspace::video || workspace == Workspace::motion; }

}  // namespace

TimelineToolPaletteView::TimelineToolPaletteView(std::shared_ptr<StudioStore> store, bool vertical, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), vertical_(vertical) {
    auto* outer = new QBoxLayout(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this);
    outer->setContentsMargins(0, 0, 0, 0);
    rebuild();
    Workspace shown = store_->project->workspace;
    // The lambda keeps the last workspace in its own mutable copy. Going from video to motion
    // gives true both times and only refreshes; going from motion to audio gives true then false
    // and rebuilds.
    connections_.push_back(store_->project.subscribe([this, shown](const StudioProject& p) mutable {
        if (listsTypeTool(p.workspace) != listsTypeTool(shown)) rebuild();
        else refresh();  // the selected clip's role or masks may have changed
        shown = p.workspace;
    }));
    connections_.push_back(store_->timelineTool.subscribe([this](TimelineTool) { refresh(); }));
    connections_.push_back(store_->isBusy.subscribe([this](bool) { refresh(); }));
    connections_.push_back(store_->selectedClip.subscribe([this](const auto&) { refresh(); }));
    connections_.push_back(store_->videoMaskNodeID.subscribe([this](const auto&) { refresh(); }));
}

std::string TimelineToolPaletteView::position(const UserDefaults& defaults) {
    std::optional<std::string> stored = defaults.get<std::string>(kPositionKey);
    // An empty optional equals neither constant, so a missing or unknown value falls through to
    // the left of the timeline, as does the stored left position itself.
    if (stored == kMonitorRight || stored == kTimelineRow) return *stored;
    return kTimelineLeft;
}

// Returns null for a tool the current strip leaves out, such as the type tool in the audio
// workspace. The pointer is good only until the next rebuild.
QToolButton* TimelineToolPaletteView::button(TimelineTool tool) const {
    auto it = buttons_.find(tool);
    return it == buttons_.end() ? nullptr : it->second;
}

void TimelineToolPaletteView::rebuild() {
    // Deleting the strip deletes its buttons and menus too, so buttons_ is cleared straight after
    // and the separately held pointers are reset or replaced further down, before refresh can use
    // them.
    delete strip_;
    buttons_.clear();
    strip_ = new QWidget(this);
    layout()->addWidget(strip_);
    auto* box = new QBoxLayout(vertical_ ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, strip_);
    box->setSpacing(3);
    if (vertical_) box->setContentsMargins(2, 6, 2, 6);
    else box->setContentsMargins(10, 0, 10, 5);
    // The selected tool: a lighter backdrop and a bar in the accent colour along the trailing edge.
    QString edge = vertical_ ? QStringLiteral("border-right") : QStringLiteral("border-bottom");
    QString style = QStringLiteral(
                        "QToolButton { border: none; background: transparent; color: rgb(179,179,179); }"
                        "QToolButton:checked { background: rgba(255,255,255,31); color: rgb(230,230,230); %1: 2px solid rgb(122,163,204); }")
                        .arg(edge);
    for (TimelineTool tool : kTimelineTools) {
        if (tool == TimelineTool::type && !listsTypeTool(store_->project->workspace)) continue;
        auto* b = new QToolButton(strip_);
        QString title = toQString(timelineToolTitle(tool));
        QString letter = toQString(timelineToolLetter(tool));
        b->setIcon(symbolIcon(timelineToolSymbol(tool)));
        b->setIconSize(QSize(16, 16));
        b->setCheckable(true);
        b->setToolTip(title + QStringLiteral(" · ") + letter);
        b->setAccessibleName(title);
        b->setStyleSheet(style);
        if (vertical_) {
            b->setFixedSize(34, 32);
            b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        } else {
            b->setFixedSize(44, 32);
            b->setText(letter);
            b->setFont(studioFont(10));
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        }
        connect(b, &QToolButton::clicked, this, [this, tool] {
            store_->timelineTool = tool;
            // A checkable button flips its own check mark when clicked, so clicking the tool
            // already in use would uncheck it. Refreshing puts the marks back to what the store
            // says, even if the assignment changed nothing.
            refresh();
        });
        box->addWidget(b, 0, Qt::AlignCenter);
        buttons_[tool] = b;
    }
    // Reset before addExtras may set them again; refresh takes null to mean that the workspace has
    // no such button.
    captionsButton_ = nullptr;
    maskButton_ = nullptr;
    motionCurveButton_ = nullptr;
    if (listsTypeTool(store_->project->workspace)) addExtras(strip_, box);
    // Takes up the spare length, which pushes the position button to the far end of the strip.
    box->addStretch(1);
    positionButton_ = new QToolButton(strip_);
    positionButton_->setIcon(symbolIcon("ellipsis"));
    positionButton_->setFixedSize(30, 26);
    positionButton_->setToolTip(QStringLiteral("도구 막대 위치"));
    positionButton_->setAccessibleName(QStringLiteral("도구 막대 위치"));
    positionButton_->setPopupMode(QToolButton::InstantPopup);
    positionButton_->setStyleSheet(QStringLiteral("QToolButton { border: none; } QToolButton::menu-indicator { image: none; }"));
    auto* menu = new QMenu(positionButton_);
    for (auto [value, title] : {std::pair{kTimelineLeft, "타임라인 왼쪽"}, std::pair{kMonitorRight, "모니터 오른쪽"},
                                std::pair{kTimelineRow, "타임라인 위"}}) {
        QAction* action = menu->addAction(QString::fromUtf8(title));
        action->setCheckable(true);
        action->setChecked(position(store_->userDefaults()) == value);
        // The value is copied into a std::string, so the action holds its own text for storing.
        connect(action, &QAction::triggered, this, [this, value = std::string(value)] {
            store_->userDefaults().set(kPositionKey, value);
            // The user defaults are not observed here, so the raised counter is what announces the
            // change. TimelinePanel answers it with a queued placePalette, which lets this menu
            // action finish before the palette is deleted.
            store_->timelineSettingsRevision = *store_->timelineSettingsRevision + 1;  // the hosts place the palette again
        });
    }
    positionButton_->setMenu(menu);
    box->addWidget(positionButton_, 0, Qt::AlignCenter);
    // A child created after its parent is already on screen starts out hidden, so a strip made by
    // a later rebuild needs to be shown explicitly.
    strip_->show();
    refresh();
}

// Captions, the video masks and the motion curves of the selected clip, after a separator.
void TimelineToolPaletteView::addExtras(QWidget* strip, QBoxLayout* box) {
    auto* line = new QWidget(strip);
    fillBackground(*line, StudioPalette::white(0.1));
    // The line runs across the strip: horizontal between stacked buttons, vertical between buttons
    // in a row.
    if (vertical_) line->setFixedSize(24, 1);
    else line->setFixedSize(1, 24);
    box->addSpacing(4);
    box->addWidget(line, 0, Qt::AlignCenter);
    box->addSpacing(4);
    // Creates one extra button, adds it to the box and returns it for wiring. Unlike the tool
    // buttons these are not checkable, since they trigger an action or open a menu instead of
    // staying selected.
    auto extra = [strip, box](std::string_view symbol, const QString& help, const QString& name) {
        auto* b = new QToolButton(strip);
        b->setIcon(symbolIcon(symbol));
        b->setIconSize(QSize(16, 16));
        b->setFixedSize(34, 32);
        b->setToolTip(help);
        b->setAccessibleName(name);
        b->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; } "
                                        "QToolButton::menu-indicator { image: none; }"));
        box->addWidget(b, 0, Qt::AlignCenter);
        return b;
    };
    captionsButton_ = extra("captions.bubble", QStringLiteral("자막"), QStringLiteral("자막"));
    connect(captionsButton_, &QToolButton::clicked, this, [this] { store_->focusCaptionUnderPlayhead(); });
    maskButton_ = extra("rectangle.dashed", QStringLiteral("마스크"), QStringLiteral("마스크 도구"));
    maskButton_->setPopupMode(QToolButton::InstantPopup);
    auto* masks = new QMenu(maskButton_);
    connect(masks->addAction(QStringLiteral("마스크 편집")), &QAction::triggered, this,
            [this] { store_->normalizeVideoMaskSelection(); });
    masks->addSeparator();
    for (auto [title, tool] : {std::pair{"사각형", MaskTool::rectangle}, std::pair{"타원", MaskTool::radial},
                               std::pair{"다각형", MaskTool::polygon}})
        connect(masks->addAction(QString::fromUtf8(title)), &QAction::triggered, this, [this, tool = tool] {
            // The mask selection is normalized before the shape is added, so addVideoShapeMask
            // starts from the normalized selection.
            store_->normalizeVideoMaskSelection();
            store_->addVideoShapeMask(tool, MaskEffect::visibility);
        });
    maskButton_->setMenu(masks);
    motionCurveButton_ = extra("point.topleft.down.to.point.bottomright.curvepath", QStringLiteral("모션 · 곡선"),
                               QStringLiteral("모션 곡선 도구"));
    connect(motionCurveButton_, &QToolButton::clicked, this, [this] { openMotionEditor(*store_, std::nullopt, true); });
}

// The buttons are in no exclusive group; comparing each one with the store's tool is what keeps a
// single tool checked. It changes only widget state, so it can be called after any store change.
void TimelineToolPaletteView::refresh() {
    for (auto& [tool, b] : buttons_) {
        bool selected = *store_->timelineTool == tool;
        b->setChecked(selected);
        b->setAccessibleDescription(selected ? QStringLiteral("선택됨") : QString());
        b->setEnabled(!*store_->isBusy);
    }
    if (captionsButton_) captionsButton_->setEnabled(!*store_->isBusy);
    if (maskButton_) maskButton_->setEnabled(store_->hasVideoMaskTarget());
    if (motionCurveButton_) {
        const TimelineClip* clip = store_->selectedTimelineClip();
        // The null test stands before mediaRole because the clip is dereferenced there. With no
        // clip selected, or with an audio clip, the button is disabled.
        motionCurveButton_->setEnabled(!*store_->isBusy && clip &&
                                       store_->project->mediaRole(*clip) != TimelineMediaRole::audio);
    }
}

}  // namespace kavri
