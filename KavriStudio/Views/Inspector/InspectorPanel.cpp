/*
 * Builds the inspector for the selected clip or photo layer and keeps it in step with the store.
 * Store signals arrive at storeChanged(), which settles a change of workspace or tool and then
 * compares shapeKey() with the key of the body on screen. A different key makes rebuild() replace
 * the whole body, while an equal one lets rows_ read its values again. rebuild() works down
 * through header, navigation and tool content to buildSection(), which picks the panel by tab.
 * Controls write to the store, and the result comes back as a signal. An open edit gesture holds a
 * rebuild back.
 */
#include "InspectorPanel.hpp"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "Views/Audio/AudioEffectsPanel.hpp"
#include "Views/Captions/CaptionAppearanceInspectorView.hpp"
#include "Views/Color/AdvancedColorPanel.hpp"
#include "Views/Color/VideoColorGraphPanel.hpp"
#include "Views/ImageEngine/LiquifyPanel.hpp"
#include "Views/ImageEngine/NoiseReductionPanel.hpp"
#include "Views/Masks/MaskPanel.hpp"
#include "Views/Effects/EffectsPanel.hpp"
#include "Workspace/InspectorGroup.hpp"
#include "InspectorToolDirectoryView.hpp"
#include "Views/Photo/PhotoBackdropMenuView.hpp"
#include "Views/Photo/PhotoBackdropView.hpp"
#include "Views/Photo/PhotoCropPanel.hpp"
#include "Views/Photo/PhotoPresetsPanel.hpp"
#include "Views/Retouch/DetailRetouchPanel.hpp"
#include "Views/Retouch/DetailedFacePanel.hpp"
#include "InspectorRows/AdjustmentControls.hpp"
#include "InspectorRows/InspectorEdits.hpp"
#include "Views/Photo/PhotoAdjustmentClipboardActionsView.hpp"
#include "Platform/Interface/StudioButtons.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/MotionEditorOpening.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

// The tab names compared in this code and these texts are UTF-8 literals. The names are also the
// values kept in inspectorTab, so rewording one on screen means changing the comparisons too.
constexpr const char* kNothingSelected = "선택한 클립·레이어 없음";
// Tools whose panels belong to other areas that have not arrived in this window yet.
constexpr const char* kToolNotAvailable = "이 도구의 패널은 아직 이 창에 없습니다.";

QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.10); border: none;"));
    return line;
}

// The widget has no parent yet. It gets one when a layout or scroll area takes it in, and from
// then on it is deleted with that parent.
QWidget* column(int spacing, int margin = 0) {
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    return w;
}

// The column must already have a layout, since its layout pointer is used unchecked; column()
// gives it one.
void addTo(QWidget* columnWidget, QWidget* child) { columnWidget->layout()->addWidget(child); }

QString profileShortText(const StudioProject& project, bool longText) {
    // A project without colour settings is treated as Display P3, the same as one that names it.
    ImagePreviewProfile profile =
        project.colorSettings ? project.colorSettings->imagePreviewProfile : ImagePreviewProfile::displayP3;
    // Display P3 leaves the switch because it is the one profile with two lengths of text: the
    // long form for tooltip and accessible name, the short one for the button. The other two
    // return the same text for both.
    switch (profile) {
        case ImagePreviewProfile::rec709: return QStringLiteral("SDR · Rec.709");
        case ImagePreviewProfile::sRGB: return QStringLiteral("SDR · sRGB");
        case ImagePreviewProfile::displayP3: break;
    }
    return longText ? QStringLiteral("SDR · Display P3") : QStringLiteral("SDR · P3");
}

QToolButton* iconButton(std::string_view symbol, const QString& help, const QString& name) {
    auto* button = new QToolButton;
    button->setIcon(symbolIcon(symbol));
    button->setAutoRaise(true);
    button->setToolTip(help);
    button->setAccessibleName(name);
    return button;
}

// The kit's action button at label size, with room for its whole title.
StudioActionButton* actionButton(const QString& title) {
    auto* button = new StudioActionButton(title);
    button->setFontPoints(13.5);
    // The size hint depends on the font, so it is read after the font is set. A hint of 120 gives
    // a minimum width of 126.
    button->setMinimumWidth(button->sizeHint().width() + 6);
    return button;
}

QComboBox* picker(const QString& name) {
    auto* box = new QComboBox;
    box->setAccessibleName(name);
    box->setFont(studioFont(13.5));
    return box;
}

QWidget* labelledPicker(const QString& title, QComboBox* box) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(studioLabel(title, 13.5, QFont::Normal, StudioPalette::primaryText(), row));
    line->addWidget(box, 1);
    return row;
}

// The tool change of the photo workspaces: every canvas tool off and the edit tool chosen.
void closePhotoCanvasTools(StudioStore& store) {
    // Any edit still open is ended before the tools are switched off, so that it closes under the
    // state it was made in.
    store.endEditing();
    store.services().editor->endColorSampling(store);
    store.stopColorSampling();
    // The masks creative panel keeps mask drawing and its overlay while it shows.
    if (!isMaskPanelShowing(store)) {
        store.endMaskGesture();
        store.maskEditingEnabled = false;
        store.showMaskOverlay = false;
    }
    store.refreshPreview();
    store.liquifyEnabled = false;
    store.retouchEnabled = false;
    store.pickingRetouchSource = false;
    store.canvasNavigationTool = CanvasNavigationTool::edit;
}

// The colour panel reduced to the page's one section, editing the current adjustments; none for
// the pages that are not colour panel pages.
QWidget* advancedColorPage(const std::shared_ptr<StudioStore>& store, InspectorColorPage page) {
    std::optional<AdvancedColorSection> section;
    switch (page) {
        case InspectorColorPage::mixer: section = AdvancedColorSection::mixer; break;
        case InspectorColorPage::curves: section = AdvancedColorSection::curves; break;
        case InspectorColorPage::grading: section = AdvancedColorSection::grading; break;
        case InspectorColorPage::perceptual: section = AdvancedColorSection::perceptual; break;
        case InspectorColorPage::point: section = AdvancedColorSection::point; break;
        // Null is an answer here, not a failure: buildColorPage() then puts up its placeholder.
        default: return nullptr;
    }
    // The same target goes into the binding and into the panel, so that both speak of the same
    // adjustments.
    const ColorAdjustmentTarget global = ColorAdjustmentTarget::global();
    return new AdvancedColorPanel(store, store->advancedColorBinding(global), global,
                                  page == InspectorColorPage::grading, section);
}

// In the audio workspace, and in the video ones while a sound clip is selected, the panel is the
// audio effects alone.
bool showsAudioEffects(const StudioStore& store) {
    const StudioProject& project = *store.project;
    if (project.workspace == Workspace::audio) return true;
    // There may be no selected clip, so the pointer is tested before the clip's media role is
    // looked up. The workspace test comes first, which keeps a leftover clip selection from
    // bringing up audio effects in a photo workspace.
    const TimelineClip* clip = store.selectedTimelineClip();
    return editsVideo(project.workspace) && clip && project.mediaRole(*clip) == TimelineMediaRole::audio;
}

// Hides a creative panel where it is, keeping its placement and floating frame.
void hideCreativePanel(StudioStore& store, CreativePanelKind kind) {
    // The change is made on a copy of the layout, which is then assigned back whole. The signal
    // therefore gets one finished value, and writing back the copied state leaves everything but
    // its visible flag as it was.
    CreativePanelLayout layout = *store.creativePanelLayout;
    CreativePanelState state = layout.state(kind);
    state.visible = false;
    layout.panels[kind] = state;
    store.creativePanelLayout = layout;
}

}  // namespace

InspectorPanel::InspectorPanel(std::shared_ptr<StudioStore> store, bool showsTitle, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), showsTitle_(showsTitle) {
    setObjectName(QStringLiteral("InspectorPanel"));
    fillBackground(*this, surfaceColor());
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    // Tool and workspace are taken over before subscribing. Otherwise the first notification would
    // look like a change of both and would close canvas tools or replace the tab.
    tool_ = *store_->inspectorTab;
    workspace_ = store_->project->workspace;
    // Generic, because the signals carry different types. The argument is ignored: storeChanged()
    // reads the store again, so one handler serves them all.
    auto changed = [this](const auto&) { storeChanged(); };
    connections_.push_back(store_->project.subscribe(changed));
    connections_.push_back(store_->selectedClip.subscribe(changed));
    connections_.push_back(store_->selectedLayer.subscribe(changed));
    connections_.push_back(store_->selectedColorNode.subscribe(changed));
    connections_.push_back(store_->inspectorTab.subscribe(changed));
    connections_.push_back(store_->inspectorOverview.subscribe(changed));
    connections_.push_back(store_->inspectorColorPage.subscribe(changed));
    // The playhead time is not itself part of the shape key. Moving it normally just refreshes the
    // rows, which keeps the keyframed values of a clip current during playback.
    connections_.push_back(store_->playheadTime.subscribe(changed));
    connections_.push_back(store_->isBusy.subscribe(changed));
    connections_.push_back(store_->compareOriginal.subscribe(changed));
    connections_.push_back(store_->scopesVisible.subscribe(changed));
    // The surface colour follows the backdrop and the workspace, and it can change without the
    // shape changing, so it is repainted apart from rebuilds. The content widget is looked up by
    // name each time because a rebuild replaces it, and it is absent on pages such as the tool
    // directory.
    auto retint = [this](const auto&) {
        const QColor tone = surfaceColor();
        fillBackground(*this, tone);
        if (auto* inner = findChild<QWidget*>(QStringLiteral("toolScrollContent"))) fillBackground(*inner, tone);
    };
    connections_.push_back(store_->project.subscribe(retint));
    connections_.push_back(store_->photoBackdrop->settings.subscribe(retint));
    connections_.push_back(store_->photoBackdrop->boardRGB.subscribe(retint));
    rebuild();
}

// The callbacks capture this, so the subscriptions are dropped first, before the other members and
// the child widgets are destroyed.
InspectorPanel::~InspectorPanel() { connections_.clear(); }

QColor InspectorPanel::surfaceColor() const {
    return panelSurfaceColor(*store_->photoBackdrop, !usesTimeline(store_->project->workspace));
}

// What the panel shows, apart from the values inside its rows: a change of it rebuilds them.
std::string InspectorPanel::shapeKey() const {
    // The key holds what decides which widgets exist and the texts and choices they are given
    // once, at build time. Values that rows_ can read again, such as a clip's start or a layer's
    // opacity, are left out, or each step of a drag would rebuild the panel. Anything new that is
    // fixed at build time has to be added here to stay current.
    const StudioStore& s = *store_;
    const StudioProject& p = *s.project;
    // Each flag adds a character whether it is on or off, so positions stay fixed. With the panel
    // idle, the original being compared and the scopes hidden, the three flags at the end read
    // "-c-".
    std::string key = p.id.toString() + "|" + std::string(toString(p.workspace)) + "|" + *s.inspectorTab + "|" +
                      (*s.inspectorOverview ? "o" : "-") + "|" + std::string(toString(*s.inspectorColorPage)) + "|" +
                      (*s.isBusy ? "b" : "-") + (*s.compareOriginal ? "c" : "-") + (*s.scopesVisible ? "s" : "-");
    // The audio effects replace every tool, the caption tab included: their coming and going is
    // part of the shape whatever the tab.
    const bool audioEffects = showsAudioEffects(s);
    key += audioEffects ? "|audio" : "|-";
    // The caption inspector follows its target and style itself: its edits rename the clip live.
    if (!audioEffects && *s.inspectorTab == "자막" && !*s.inspectorOverview) return key;
    if (usesTimeline(p.workspace)) {
        if (const TimelineClip* clip = s.selectedTimelineClip()) {
            // The name, the track and the source row are set when the clip page is built, so they
            // belong in the key. The clip's id is there as well, because two clips may share all
            // the rest.
            key += "|clip:" + clip->id.toString() + ":" + clip->name + ":" + std::to_string(clip->track) + ":" +
                   std::string(toString(p.mediaRole(*clip))) + (showsSourceInRow(p, *clip) ? ":src" : "");
            // Keyframe rows are plain labels without a refresh, so their text goes into the key:
            // adding, removing or changing one brings new rows whenever the text differs.
            for (const MotionKeyframe& k : clip->keyframes) key += ":" + keyframeRowText(k);
            // This gives three cases, since a clip without a graph adds nothing. The bypass notice
            // in the colour section depends on telling them apart.
            if (clip->colorGraph) key += clip->colorGraph->isEnabled ? ":graph" : ":bypass";
            if (const VideoColorNode* node = s.selectedVideoColorNode())
                key += ":node:" + node->id.toString() + node->name + std::string(toString(node->kind));
        }
    } else if (const ImageLayer* layer = s.selectedImageLayer()) {
        // The blend mode is in the key because its picker is set once at build time. Opacity is
        // not, because its slider is refreshed through rows_.
        key += "|layer:" + layer->id.toString() + ":" + layer->name + ":" + std::string(toString(layer->blendMode));
    }
    // The film picker's choice and the LUT rows are fixed when the look page is built, so both
    // values count as shape. The slider adjustments do not.
    Adjustments active = s.activeAdjustments();
    key += "|look:" + active.look + "|lut:" + active.lutPath.value_or("");
    if (p.colorSettings) key += std::string(toString(p.colorSettings->imagePreviewProfile));
    return key;
}

void InspectorPanel::storeChanged() {
    // While the audio effects fill the panel there is no tool on show, so workspace and tab are
    // just noted. This skips the handlers below, which would close canvas tools or replace the
    // tab. The flag describes the body last built, so it still holds for the first notification
    // after the effects stop applying.
    if (audioEffectsOnly_) {
        workspace_ = store_->project->workspace;
        tool_ = *store_->inspectorTab;
    }
    // The workspace goes first because its handler may assign a different tab, which the next line
    // then picks up in the same pass. Both handlers update their own field before they write to
    // the store, so a notification caused by that write does not start the same handler again.
    if (store_->project->workspace != workspace_) workspaceChanged();
    if (*store_->inspectorTab != tool_) toolChanged();
    if (store_->editing) {
        // A gesture's own edits leave the rows in place: the colour panel keeps its view state.
        if (shapeKey() != shape_) pendingRebuild_ = true;
        // Rows still follow the gesture, so numbers and sliders move with the value while their
        // widgets stay where they are.
        rows_.refresh();
        return;
    }
    std::string shape = shapeKey();
    // A rebuild held back during a gesture is made up here, even if the key has come back to its
    // old value: a key that went from A to B and back to A still leads to a rebuild.
    if (shape != shape_ || pendingRebuild_) rebuild();
    else rows_.refresh();
}

void InspectorPanel::toolChanged() {
    tool_ = *store_->inspectorTab;
    // Timeline workspaces keep their canvas state when the tool changes. The photo ones fall
    // through to the lines below, which put the canvas back to its edit tool.
    if (usesTimeline(store_->project->workspace)) {
        if (tool_ == "마스크") store_->normalizeVideoMaskSelection();
        return;
    }
    closePhotoCanvasTools(*store_);
    // This comes after the canvas tools are closed. In the opposite order the closing could switch
    // off mask state that was just set up.
    if (tool_ == "마스크") store_->normalizeMaskSelection();
}

void InspectorPanel::workspaceChanged() {
    workspace_ = store_->project->workspace;
    // A tab is kept if either group offers it in the new workspace, so the two lists are joined
    // before searching.
    auto tabs = inspectorGroupTabs(InspectorGroup::adjustments, workspace_);
    auto editing = inspectorGroupTabs(InspectorGroup::editing, workspace_);
    tabs.insert(tabs.end(), editing.begin(), editing.end());
    // A tab the new workspace does not offer is replaced by the colour tab. Without this the panel
    // would stay on a tool that its own menu no longer lists.
    if (std::find(tabs.begin(), tabs.end(), *store_->inspectorTab) == tabs.end()) store_->inspectorTab = std::string("색상");
    auto pages = offeredColorPages(workspace_);
    // The colour page gets the same treatment, whichever tab is open, so that a later visit to the
    // colour tab starts on an offered page.
    if (std::find(pages.begin(), pages.end(), *store_->inspectorColorPage) == pages.end())
        store_->inspectorColorPage = InspectorColorPage::light;
}

std::function<void(double)> InspectorPanel::whileCurrent(std::function<void(double)> set) {
    // The setter remembers the generation it was built in. A field made in generation 4 that
    // reports its value after a rebuild has moved on to 5 does nothing. Otherwise text left in a
    // replaced field could be written to whatever is selected by then.
    return [this, built = generation_, set = std::move(set)](double v) {
        if (built == generation_) set(v);
    };
}

void InspectorPanel::rebuild() {
    pendingRebuild_ = false;
    // The generation moves on before the old body is taken down, so a field that commits its text
    // during the replacement already counts as outdated.
    ++generation_;
    // The key is recorded along with the body it describes, which makes the next storeChanged()
    // compare against what is really on screen.
    shape_ = shapeKey();
    // The old rows refer to controls of the body about to be replaced, so they are dropped first.
    // The build functions below fill the fresh set.
    rows_ = InspectorRows{};
    const bool audioEffects = showsAudioEffects(*store_);
    // The cast relies on the new body having a vertical layout. The stretch factors passed below
    // need that type.
    auto* layout = static_cast<QVBoxLayout*>(InspectorRows::replaceBody(column_, body_, this)->layout());
    audioEffectsOnly_ = audioEffects;
    if (audioEffects) {
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("audioEffectsScroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(new AudioEffectsPanel(store_));
        layout->addWidget(scroll, 1);
    } else {
        layout->addWidget(buildHeader());
        layout->addWidget(buildNavigation());
        layout->addWidget(divider());
        layout->addWidget(buildToolContent(), 1);
    }
    // Qt leaves a widget hidden when it is added under a parent that is already visible. It is
    // shown last, once it has its content.
    body_->show();
}

QWidget* InspectorPanel::placeholder(const QString& text, int margin) {
    auto* box = column(8, margin);
    addTo(box, studioLabel(text, 13.5, QFont::DemiBold, StudioPalette::primaryText(), box));
    addTo(box, InspectorRows::dimmedText(QString::fromUtf8(kToolNotAvailable)));
    // The stretch takes up the spare height and keeps the two texts at the top.
    static_cast<QVBoxLayout*>(box->layout())->addStretch(1);
    return box;
}

QWidget* InspectorPanel::buildHeader() {
    StudioStore& s = *store_;
    const StudioProject& project = *s.project;
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("header"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 7, 12, 7);
    row->setSpacing(9);
    if (showsTitle_) row->addWidget(studioLabel(QStringLiteral("조정"), 13.5, QFont::DemiBold, StudioPalette::primaryText(), header));
    // Timeline workspaces leave the function inside this block: their header has the optional
    // title and, on two tabs, the reset button. The profile, histogram, backdrop, compare and
    // scope controls below are for photo workspaces.
    if (usesTimeline(project.workspace)) {
        row->addStretch(1);
        if (*s.inspectorTab == "색상" || *s.inspectorTab == "인물") {
            auto* reset = new QPushButton(QStringLiteral("색상·인물 초기화"), header);
            reset->setFlat(true);
            reset->setFont(studioFont(12.5));
            // The button's work captures the shared store and not the panel, and the header is the
            // connection's context, so the connection ends when a rebuild deletes the header.
            QObject::connect(reset, &QPushButton::clicked, header, [store = store_] {
                store->endEditing();
                store->resetColorAndPortrait();
            });
            row->addWidget(reset);
        }
        // With neither title nor reset button the row is empty, and it is reduced to a strip 8
        // pixels high.
        if (!showsTitle_ && !(*s.inspectorTab == "색상" || *s.inspectorTab == "인물")) header->setFixedHeight(8);
        return header;
    }
    auto* profile = new QToolButton(header);
    profile->setIcon(symbolIcon("display"));
    profile->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    profile->setAutoRaise(true);
    profile->setText(profileShortText(project, false));
    profile->setFont(studioFont(12.5));
    profile->setToolTip(profileShortText(project, true) + QStringLiteral(" · 색 설정 · 모니터 ICC"));
    profile->setAccessibleName(profileShortText(project, true));
    QObject::connect(profile, &QToolButton::clicked, header, [store = store_] { store->showingColorSettings = true; });
    row->addWidget(profile);
    row->addSpacing(3);
    row->addStretch(1);

    auto* histogram = iconButton("chart.bar.xaxis", QStringLiteral("히스토그램"), QStringLiteral("히스토그램 표시 또는 숨기기"));
    // The click asks the store for the current state and does not rely on what was true at build
    // time, because the histogram can also be shown or hidden from elsewhere. Hiding it does more
    // than change the layout: it also clears the histogram flag and refreshes the preview.
    QObject::connect(histogram, &QToolButton::clicked, header, [store = store_] {
        if (!store->isCreativePanelVisible(CreativePanelKind::histogram)) {
            store->showCreativePanel(CreativePanelKind::histogram);
            return;
        }
        hideCreativePanel(*store, CreativePanelKind::histogram);
        store->photoHistogramVisible = false;
        store->refreshPreview();
    });
    row->addWidget(histogram);

    row->addWidget(new PhotoBackdropMenu(s.photoBackdrop, header));

    auto* original = new QToolButton(header);
    original->setText(QStringLiteral("원본"));
    original->setAutoRaise(true);
    original->setCheckable(true);
    // The state is set before the signal is connected, so that building the header does not write
    // to the store. A change from elsewhere reaches the button by way of the shape key, which
    // includes this flag.
    original->setChecked(*s.compareOriginal);
    original->setFont(studioFont(12.5));
    original->setToolTip(QStringLiteral("보정 전 원본과 비교"));
    QObject::connect(original, &QToolButton::toggled, header, [store = store_](bool on) { store->compareOriginal = on; });
    row->addWidget(original);

    auto* scopes = iconButton("waveform.path", QStringLiteral("웨이브폼 · RGB 파레이드 · 벡터스코프"), QStringLiteral("스코프"));
    scopes->setCheckable(true);
    // Set before connecting for the same reason as the compare button: toggled also fires for
    // changes made by code.
    scopes->setChecked(*s.scopesVisible);
    QObject::connect(scopes, &QToolButton::toggled, header, [store = store_](bool on) { store->scopesVisible = on; });
    row->addWidget(scopes);

    auto* clipboard = iconButton("ellipsis", QString(), QStringLiteral("보정 복사 · 붙여넣기"));
    clipboard->setObjectName(QStringLiteral("adjustmentClipboard"));
    clipboard->setFixedWidth(18);
    clipboard->setPopupMode(QToolButton::InstantPopup);
    // The style hides the small arrow Qt draws on a button with a menu, which would crowd a button
    // 18 pixels wide.
    clipboard->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    auto* clipboardMenu = new QMenu(clipboard);
    clipboardMenu->setObjectName(QStringLiteral("adjustmentClipboardMenu"));
    // The helper object is a temporary and ends with this statement, so what it puts into the menu
    // has to work without it.
    PhotoAdjustmentClipboardActions(store_, std::nullopt).attach(*clipboardMenu);
    clipboard->setMenu(clipboardMenu);
    row->addWidget(clipboard);
    return header;
}

QWidget* InspectorPanel::buildNavigation() {
    StudioStore& s = *store_;
    const Workspace workspace = s.project->workspace;
    auto* nav = new QWidget;
    nav->setObjectName(QStringLiteral("navigation"));
    auto* row = new QHBoxLayout(nav);
    row->setContentsMargins(14, 9, 14, 9);
    row->setSpacing(9);
    const bool overview = *s.inspectorOverview;
    // The way back is offered inside a tool but not in the directory, which is where it leads.
    if (!overview) {
        auto* back = iconButton("chevron.left", QStringLiteral("항목 목록"), QStringLiteral("보정 도구 목록으로 돌아가기"));
        back->setFixedSize(22, 26);
        QObject::connect(back, &QToolButton::clicked, nav, [store = store_] {
            // The canvas tools are reset before the directory appears, so that none stays active
            // with its panel gone. The tab itself is left alone, and the directory uses it to know
            // which group to list.
            store->resetCanvasTools();
            store->inspectorOverview = true;
        });
        row->addWidget(back);
    }
    InspectorGroup group = inspectorGroupOfTab(*s.inspectorTab, workspace);
    // The directory is headed by the name of the group and an open tool by its own name. The group
    // is derived from the current tab in either case.
    QString title = overview ? toQString(toString(group)) : toQString(*s.inspectorTab);
    QLabel* titleLabel = studioLabel(title, 14.5, QFont::DemiBold, StudioPalette::primaryText(), nav);
    titleLabel->setObjectName(QStringLiteral("title"));
    row->addWidget(titleLabel);
    row->addStretch(1);

    auto* tools = iconButton("ellipsis", QStringLiteral("모든 도구"), QStringLiteral("모든 보정 도구"));
    tools->setFixedWidth(20);
    tools->setPopupMode(QToolButton::InstantPopup);
    tools->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    auto* menu = new QMenu(tools);
    for (InspectorGroup g : {InspectorGroup::adjustments, InspectorGroup::editing}) {
        menu->addSection(toQString(toString(g)));
        // The menu lists what the present workspace offers. The workspace is part of the shape
        // key, so a change of it builds a new menu.
        for (const std::string& tab : inspectorGroupTabs(g, workspace)) {
            QAction* action = menu->addAction(toQString(tab));
            // The tab name is captured by value, because the loop's reference is gone by the time
            // the action is chosen.
            QObject::connect(action, &QAction::triggered, nav, [store = store_, tab] { store->showInspectorTab(tab); });
        }
    }
    tools->setMenu(menu);
    row->addWidget(tools);
    return nav;
}

QWidget* InspectorPanel::buildToolContent() {
    StudioStore& s = *store_;
    const std::string& tab = *s.inspectorTab;
    const bool photo = !usesTimeline(s.project->workspace);
    // The directory is tested first, since the tab keeps its value while the directory shows and
    // would otherwise match one of the tools below.
    if (*s.inspectorOverview) {
        auto* directory = new InspectorToolDirectoryView(store_, inspectorGroupOfTab(tab, s.project->workspace));
        return directory;
    }
    // Captions get a scroll area of their own, without the padded inner column the other tools
    // share. shapeKey() also stops early for this tab, so editing a caption does not replace the
    // view being typed in.
    if (tab == "자막") {
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("toolScroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* captions = new CaptionAppearanceInspectorView(store_);
        fillBackground(*captions, surfaceColor());
        scroll->setWidget(captions);
        return scroll;
    }
    // In photo workspaces the effects panel is returned as it is, outside the shared scroll area.
    // On a timeline the same tab goes on to buildSection().
    if (tab == "효과" && photo) return new EffectsPanel(store_);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("toolScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The column pads its content by 14 pixels, so panels placed in it do not need an outer
    // margin. Its object name is what the retint callback searches for.
    auto* inner = column(20, 14);
    inner->setObjectName(QStringLiteral("toolScrollContent"));
    fillBackground(*inner, surfaceColor());
    addTo(inner, buildSection());
    // A section shorter than the scroll area stays at the top, as the stretch takes the rest.
    static_cast<QVBoxLayout*>(inner->layout())->addStretch(1);
    scroll->setWidget(inner);
    return scroll;
}

QWidget* InspectorPanel::buildSection() {
    StudioStore& s = *store_;
    const StudioProject& project = *s.project;
    const std::string& tab = *s.inspectorTab;
    const bool timeline = usesTimeline(project.workspace);
    // The mask panel shows its header and new-mask menu even without a photo layer.
    if (tab == "마스크" && !timeline) return new MaskPanel(store_);
    // This test stands ahead of the tools below, so they are built with a clip or layer selected.
    // Which of the two counts depends on the workspace: a selected layer does not help on a
    // timeline.
    const bool nothingSelected = timeline ? !s.selectedTimelineClip() : !s.selectedImageLayer();
    if (nothingSelected) {
        QLabel* text = InspectorRows::dimmedText(QString::fromUtf8(kNothingSelected));
        text->setContentsMargins(0, 8, 0, 0);
        return text;
    }
    if (tab == "색상") return buildColorSection();
    if (tab == "유동화" && !timeline) {
        auto* liquify = new LiquifyPanel(store_);
        liquify->layout()->setContentsMargins(0, 0, 0, 0);  // the tool column already pads it
        return liquify;
    }
    if (tab == "자르기" && !timeline) return new PhotoCropPanel(store_);
    if (tab == "프리셋") return new PhotoPresetsPanel(store_, SavedPhotoPreset::loadLibrary());
    if (tab == "인물") return new DetailedFacePanel(store_);
    if (tab == "정밀" && !timeline) return new DetailRetouchPanel(store_);
    if (tab == "마스크" && timeline) {
        auto* open = actionButton(QStringLiteral("마스크 패널 열기"));
        // On a timeline the masks are not edited inside this column. The button runs the same
        // store call that toolChanged() makes on entering the tab, which gives the user a way to
        // repeat it without leaving the tab.
        QObject::connect(open, &QPushButton::clicked, open, [store = store_] { store->normalizeVideoMaskSelection(); });
        return open;
    }
    // Tabs without a panel of their own end here, with the properties of the selection. A tab that
    // is limited to photos above, such as the crop tab, would show the clip's sections on a
    // timeline.
    if (timeline) {
        const TimelineClip* clip = s.selectedTimelineClip();
        if (!clip) return new QWidget;
        return buildClipSections(*clip);
    }
    if (const ImageLayer* layer = s.selectedImageLayer()) return buildLayerSection(*layer);
    return new QWidget;
}

QWidget* InspectorPanel::buildColorSection() {
    StudioStore& s = *store_;
    const StudioProject& project = *s.project;
    auto* section = column(18);
    if (usesTimeline(project.workspace)) {
        const VideoColorNode* node = s.selectedVideoColorNode();
        const TimelineClip* clip = s.selectedTimelineClip();
        QString text = QStringLiteral("클립 색보정");
        // A correction node is shown as a path, for example "Clip A › Node 1". A node of another
        // kind gives the text for no correction node chosen, and with no node at all the plain
        // clip heading stays.
        if (node && node->kind == VideoColorNodeKind::correction)
            text = (clip ? toQString(clip->name) : QStringLiteral("클립")) + QStringLiteral(" › ") + toQString(node->name);
        else if (node)
            text = QStringLiteral("보정 노드 선택 없음");
        auto* header = new QWidget;
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(0, 0, 0, 0);
        QLabel* label = InspectorRows::dimmedText(text);
        label->setObjectName(QStringLiteral("clipColorHeader"));
        row->addWidget(label, 1);
        row->addSpacing(6);
        auto* nodes = new QPushButton(QStringLiteral("노드"), header);
        nodes->setFlat(true);
        QObject::connect(nodes, &QPushButton::clicked, nodes, [store = store_] {
            // The button works as a toggle on the floating panel. If the nodes panel is docked or
            // hidden, the click starts the graph; it is hidden only when it is floating. The state
            // is read at the click.
            if (!store->isColorNodesPanelFloating()) {
                store->startVideoColorGraph();
                return;
            }
            hideCreativePanel(*store, CreativePanelKind::colorNodes);
        });
        row->addWidget(nodes);
        addTo(section, header);
        if (const VideoColorGraph* graph = s.selectedClipColorGraph(); graph && !graph->isEnabled)
            addTo(section, InspectorRows::dimmedText(QStringLiteral("노드 전체 우회")));
        if (node) addTo(section, new VideoColorNodeDetails(store_, *node));
        // Adjustments need somewhere to go. A clip without a graph takes them itself, but one with
        // a graph takes them through a correction node, so without such a node selected the
        // section ends here and offers no sliders. With no clip the test passes as well.
        bool canApply = !clip || !clip->colorGraph || (node && node->kind == VideoColorNodeKind::correction);
        if (!canApply) return section;
    }

    const std::vector<InspectorColorPage> pages = offeredColorPages(project.workspace);
    QComboBox* pagePicker = picker(QStringLiteral("색상 조정 항목"));
    pagePicker->setObjectName(QStringLiteral("colorPagePicker"));
    for (InspectorColorPage page : pages) pagePicker->addItem(toQString(toString(page)), static_cast<int>(page));
    auto found = std::find(pages.begin(), pages.end(), *s.inspectorColorPage);
    // A current page that is not in the list gives index -1, which leaves the picker blank instead
    // of naming a page that is not the one shown.
    pagePicker->setCurrentIndex(found == pages.end() ? -1 : static_cast<int>(found - pages.begin()));
    // The activated signal fires for the user's choices and not for setCurrentIndex(), so setting
    // up the picker does not write to the store. The list is captured by value because it has to
    // outlive this function.
    QObject::connect(pagePicker, &QComboBox::activated, pagePicker, [store = store_, pages](int index) {
        if (index >= 0 && index < static_cast<int>(pages.size())) store->inspectorColorPage = pages[static_cast<std::size_t>(index)];
    });
    addTo(section, pagePicker);
    // A page missing from the list is still built, with the exception of the batch page, which
    // appears only where it is offered.
    if (found != pages.end() || *s.inspectorColorPage != InspectorColorPage::batch)
        addTo(section, buildColorPage(*s.inspectorColorPage));
    return section;
}

QWidget* InspectorPanel::buildColorPage(InspectorColorPage page) {
    StudioStore& s = *store_;
    const Workspace workspace = s.project->workspace;
    std::optional<std::string_view> header = colorPageHeaderTitle(page);
    // A page with a header title is made of rows further down. One without a title is tried as a
    // colour panel page first and, if it is not one of those, gets the placeholder.
    if (QWidget* panel = header ? nullptr : advancedColorPage(store_, page)) return panel;
    if (!header) return placeholder(toQString(toString(page)), 0);
    // Batch work is limited to the raw workspace. Elsewhere an empty widget is returned, because
    // the caller adds the result to a layout without testing it.
    if (page == InspectorColorPage::batch && workspace != Workspace::raw) return new QWidget;
    auto* box = column(10);
    box->setObjectName(QStringLiteral("colorPage"));
    QPushButton* autoTone = nullptr;
    bool showsAuto = page == InspectorColorPage::light && !usesTimeline(workspace);
    // The header is given the address of the pointer only when the auto button is wanted.
    // Otherwise the pointer stays null and the setup below is skipped.
    addTo(box, InspectorRows::sectionHeader(toQString(*header), showsAuto ? &autoTone : nullptr));
    if (autoTone) {
        // The enabled state is set once. It stays right because the busy flag and the selected
        // layer are both in the shape key, so a change of either leads to a new button.
        autoTone->setEnabled(s.selectedImageLayer() && !*s.isBusy);
        QObject::connect(autoTone, &QPushButton::clicked, autoTone, [store = store_] {
            // Text entry is ended first, so that a half-typed value is not still open when auto
            // tone changes the adjustments.
            store->services().interface->endTextEditing();
            store->applyAutoTone();
        });
    }
    if (page == InspectorColorPage::look) {
        addTo(box, buildLookPage());
        return box;
    }
    if (page == InspectorColorPage::batch) {
        addTo(box, buildBatchPage());
        return box;
    }
    for (const AdjustmentSlider& slider : adjustmentSliders(page)) {
        // The field is copied out so the callbacks can keep it by value after the loop has moved
        // on.
        AdjustmentField field = slider.field;
        // The getter asks for the active adjustments at every call and the setter writes to the
        // active ones, so the row follows the selection. The last callback goes to storeChanged(),
        // which carries out a rebuild that was held back while the slider was being dragged.
        addTo(box, rows_.sliderBlock(
                       store_, toQString(slider.label), slider.lower, slider.upper, toQString(slider.unit),
                       [store = store_, field] { return adjustmentValue(store->activeAdjustments(), field); },
                       [store = store_, field](double v) { store->setActiveAdjustment(field, v); },
                       [this] { storeChanged(); }));
    }
    // Noise reduction belongs with the sharpness and texture of the detail page.
    if (page == InspectorColorPage::detail) {
        addTo(box, divider());
        addTo(box, new NoiseReductionPanel(store_));
    }
    return box;
}

QWidget* InspectorPanel::buildLookPage() {
    StudioStore& s = *store_;
    auto* page = column(10);
    const Adjustments active = s.activeAdjustments();
    QComboBox* film = picker(QStringLiteral("필름"));
    film->setObjectName(QStringLiteral("filmPicker"));
    int current = -1;
    for (const FilmLookOption& option : filmLookOptions()) {
        // The count is taken before the option is added, so it is the index the option is about to
        // get: a match on the third option is found with two items in the box and gives 2. A look
        // that matches no option leaves -1 and an empty picker.
        if (option.identifier == std::string_view(active.look)) current = film->count();
        film->addItem(toQString(option.title), toQString(option.identifier));
    }
    film->setCurrentIndex(current);
    QObject::connect(film, &QComboBox::activated, film, [store = store_, film](int index) {
        if (index < 0) return;
        // The running edit is ended first, so the film look is not merged into a slider gesture
        // that is still open.
        store->endEditing();
        store->applyFilmLook(film->itemData(index).toString().toStdString());
    });
    addTo(page, labelledPicker(QStringLiteral("필름"), film));

    auto* load = actionButton(QStringLiteral("3D LUT 불러오기 (.cube)…"));
    QObject::connect(load, &QPushButton::clicked, load, [store = store_] {
        store->endEditing();
        store->importLUT();
    });
    addTo(page, load);
    // The file name and the remove button exist only while a LUT is set. The path is in the shape
    // key, so loading or removing one rebuilds the page.
    if (active.lutPath) {
        QLabel* name = studioLabel(toQString(lutFileName(*active.lutPath)), 12.5, QFont::Normal,
                                   StudioPalette::secondaryText(), page);
        name->setObjectName(QStringLiteral("lutName"));
        name->setTextInteractionFlags(Qt::NoTextInteraction);
        name->setMinimumWidth(0);
        // An ignored width hint and a zero minimum let the label be narrower than its text, so a
        // long file name cannot force the panel wider.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        addTo(page, name);
        auto* remove = new QPushButton(QStringLiteral("LUT 제거"));
        remove->setFont(studioFont(13.5));
        QObject::connect(remove, &QPushButton::clicked, remove, [store = store_] {
            store->endEditing();
            store->removeLUT();
        });
        addTo(page, remove);
    }
    // The look page adds its own sliders here, since buildColorPage() returns before its general
    // slider loop for this page. They sit below the film and LUT controls and work the same way.
    for (const AdjustmentSlider& slider : adjustmentSliders(InspectorColorPage::look)) {
        AdjustmentField field = slider.field;
        addTo(page, rows_.sliderBlock(
                        store_, toQString(slider.label), slider.lower, slider.upper, toQString(slider.unit),
                        [store = store_, field] { return adjustmentValue(store->activeAdjustments(), field); },
                        [store = store_, field](double v) { store->setActiveAdjustment(field, v); },
                        [this] { storeChanged(); }));
    }
    return page;
}

QWidget* InspectorPanel::buildBatchPage() {
    auto* page = column(10);
    auto* all = actionButton(QStringLiteral("현재 조정을 모든 사진 레이어에 적용"));
    QObject::connect(all, &QPushButton::clicked, all, [store = store_] {
        // The open edit is ended before the adjustments are copied, so the layers receive the
        // finished values. The other buttons on this page do the same before they save, load or
        // export.
        store->endEditing();
        store->applyAdjustmentsToAllPhotoLayers();
    });
    addTo(page, all);
    auto* presets = new QWidget;
    auto* row = new QHBoxLayout(presets);
    row->setContentsMargins(0, 0, 0, 0);
    auto* save = new QPushButton(QStringLiteral("프리셋 저장…"));
    auto* open = new QPushButton(QStringLiteral("프리셋 열기…"));
    for (QPushButton* b : {save, open}) {
        b->setFont(studioFont(13.5));
        row->addWidget(b);
    }
    // The stretch keeps both preset buttons at their natural width on the left.
    row->addStretch(1);
    QObject::connect(save, &QPushButton::clicked, save, [store = store_] {
        store->endEditing();
        store->exportAdjustmentsPreset();
    });
    QObject::connect(open, &QPushButton::clicked, open, [store = store_] {
        store->endEditing();
        store->importAdjustmentsPreset();
    });
    addTo(page, presets);
    auto* batch = actionButton(QStringLiteral("사진별 일괄 내보내기…"));
    QObject::connect(batch, &QPushButton::clicked, batch, [store = store_] {
        store->endEditing();
        store->presentBatchExport();
    });
    addTo(page, batch);
    return page;
}

QWidget* InspectorPanel::buildClipSections(const TimelineClip& shown) {
    StudioStore& s = *store_;
    const StudioProject& project = *s.project;
    auto* sections = column(20);
    // The clip passed in belongs to the project and may not outlive the next edit, so callbacks
    // keep its id and never a reference to it. Number rows and sliders work on the current
    // selection, while the track, curve, keyframe and delete actions name this clip by id.
    const Uuid clipID = shown.id;
    // A pointer to member picks the property, so one helper serves several rows. The clip is
    // looked up again at each refresh, and 0 is returned if the selection has gone before the row
    // has.
    auto clipValue = [store = store_](double TimelineClip::*property) {
        return [store, property]() -> double {
            const TimelineClip* clip = store->selectedTimelineClip();
            return clip ? clip->*property : 0.0;
        };
    };
    // The range is a function so that it is worked out when the value is committed and not when
    // the row is built. With the start row's range from 0 up, an entry of -2 is stored as 0.
    auto clamped = [store = store_](double TimelineClip::*property, std::function<std::pair<double, double>()> range) {
        return [store, property, range](double v) {
            auto [lower, upper] = range();
            store->setSelectedClipTiming(property, TimelineEditTimingPolicy::frames, clampToRange(v, lower, upper));
        };
    };
    // Number fields can hold typed text that is committed late, so their setters go through
    // whileCurrent() and stop working once the rows are rebuilt.
    auto field = [this](const QString& label, std::function<double()> get, std::function<void(double)> set) {
        return rows_.numberRow(label, 3, std::move(get), whileCurrent(std::move(set)));
    };
    auto fixed = [](double lower, double upper) {
        return [lower, upper] { return std::pair{lower, upper}; };
    };
    auto afterDrag = [this] { storeChanged(); };

    auto* clipBox = column(10);
    addTo(clipBox, InspectorRows::sectionHeader(QStringLiteral("클립")));
    QLabel* name = InspectorRows::primaryText(toQString(shown.name));
    name->setObjectName(QStringLiteral("clipName"));
    addTo(clipBox, name);
    addTo(clipBox, field(QStringLiteral("시작 (초)"), clipValue(&TimelineClip::start),
                                   clamped(&TimelineClip::start, fixed(0, kClipTimeLimit))));
    // The source row depends on the same test that adds ":src" to the shape key, so it comes and
    // goes through a rebuild.
    if (showsSourceInRow(project, shown))
        addTo(clipBox, field(QStringLiteral("원본 In (초)"), clipValue(&TimelineClip::sourceIn),
                                       clamped(&TimelineClip::sourceIn, fixed(0, kClipTimeLimit))));
    addTo(clipBox, field(QStringLiteral("길이 (초)"), clipValue(&TimelineClip::duration),
                                   clamped(&TimelineClip::duration, fixed(kClipMinimumDuration, kClipTimeLimit))));
    QComboBox* track = picker(QStringLiteral("트랙"));
    track->setObjectName(QStringLiteral("trackPicker"));
    const TimelineMediaRole role = project.mediaRole(shown);
    for (int i = 0; i < kTrackCount; ++i) track->addItem(toQString(trackOptionTitle(role, i)), i);
    // A track outside the listed ones selects nothing, so the picker does not claim a track the
    // clip is not on.
    track->setCurrentIndex(shown.track >= 0 && shown.track < kTrackCount ? static_cast<int>(shown.track) : -1);
    QObject::connect(track, &QComboBox::activated, track, [store = store_, clipID, track](int index) {
        // The index goes through a check and the clip is moved only if that yields a track. The
        // move uses the id, so it concerns the clip this picker was built for.
        if (auto checked = checkedTrackIndex(track->itemData(index).toDouble())) store->moveClipToTrack(clipID, *checked);
    });
    addTo(clipBox, labelledPicker(QStringLiteral("트랙"), track));
    addTo(sections, clipBox);

    auto* transform = column(10);
    addTo(transform, InspectorRows::sectionHeader(QStringLiteral("변형 · 합성")));
    // Position, size and opacity can be keyframed, so they show the store's current motion value.
    // Volume and the fades read the clip's plain property.
    auto motion = [store = store_](double TimelineClip::*property) {
        return [store, property] { return store->currentMotionValue(property); };
    };
    addTo(transform, field(QStringLiteral("X (픽셀)"), motion(&TimelineClip::x),
                                     clamped(&TimelineClip::x, fixed(-kClipPositionLimit, kClipPositionLimit))));
    addTo(transform, field(QStringLiteral("Y (픽셀)"), motion(&TimelineClip::y),
                                     clamped(&TimelineClip::y, fixed(-kClipPositionLimit, kClipPositionLimit))));
    auto slider = [&](const QString& label, double TimelineClip::*property, double lower, double upper, bool keyed) {
        // The keyed flag decides which getter the slider uses. The setter is the same either way
        // and passes the value on without clamping, as the limits are given to the slider block.
        std::function<double()> get = keyed ? std::function<double()>(motion(property)) : clipValue(property);
        addTo(transform, rows_.sliderBlock(
                             store_, label, lower, upper, QString(), get,
                             [store = store_, property](double v) {
                                 store->setSelectedClipTiming(property, TimelineEditTimingPolicy::frames, v);
                             },
                             afterDrag));
    };
    slider(QStringLiteral("크기"), &TimelineClip::scale, 0.05, 5, true);
    slider(QStringLiteral("불투명도"), &TimelineClip::opacity, 0, 1, true);
    slider(QStringLiteral("볼륨"), &TimelineClip::volume, 0, 2, false);
    // The fade limits depend on the clip's present values, so they are computed afresh from the
    // selected clip at each commit. Without a clip the range is 0 to 0.
    auto fadeRange = [store = store_](bool in) {
        return [store, in]() -> std::pair<double, double> {
            const TimelineClip* clip = store->selectedTimelineClip();
            if (!clip) return {0, 0};
            ClipNumberRow row = in ? fadeInRow(*clip) : fadeOutRow(*clip);
            return {row.lower, row.upper};
        };
    };
    addTo(transform, field(QStringLiteral("페이드 인 (초)"), clipValue(&TimelineClip::fadeIn),
                                     clamped(&TimelineClip::fadeIn, fadeRange(true))));
    addTo(transform, field(QStringLiteral("페이드 아웃 (초)"), clipValue(&TimelineClip::fadeOut),
                                     clamped(&TimelineClip::fadeOut, fadeRange(false))));
    addTo(sections, transform);

    auto* keys = column(10);
    addTo(keys, InspectorRows::sectionHeader(QStringLiteral("키프레임")));
    auto* buttons = new QWidget;
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    auto* add = actionButton(QStringLiteral("키프레임 추가"));
    QObject::connect(add, &QPushButton::clicked, add, [store = store_] {
        store->endEditing();
        store->addMotionKeyframeAtPlayhead();
    });
    auto* curves = actionButton(QStringLiteral("모션 곡선…"));
    curves->setObjectName(QStringLiteral("motionCurves"));
    QObject::connect(curves, &QPushButton::clicked, curves, [store = store_, clipID] {
        // The open edit is closed before the motion editor opens, so the editor starts from
        // settled values.
        store->endEditing();
        openMotionEditor(*store, clipID, true);
    });
    buttonRow->addWidget(add);
    buttonRow->addWidget(curves);
    buttonRow->addStretch(1);
    addTo(keys, buttons);
    // These rows are built from the clip as it was passed in and have no refresh. The keyframe
    // texts in the shape key bring about a new list after a change.
    for (const MotionKeyframe& key : shown.keyframes) {
        auto* line = new QWidget;
        line->setObjectName(QStringLiteral("keyframe"));
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(studioLabel(toQString(keyframeRowText(key)), 12.5, QFont::Normal, StudioPalette::secondaryText(), line));
        row->addStretch(1);
        auto* remove = iconButton("minus", QString(), QStringLiteral("키프레임 삭제"));
        // Clip and keyframe are remembered by id, so the button still names the right keyframe if
        // others have been added or removed. The inner function captures those ids by reference
        // and therefore has to run before applyProjectEdit() returns.
        const Uuid keyID = key.id;
        QObject::connect(remove, &QToolButton::clicked, remove, [store = store_, clipID, keyID] {
            store->endEditing();
            store->applyProjectEdit([&](StudioProject& p) { removeKeyframe(p, clipID, keyID); });
        });
        row->addWidget(remove);
        addTo(keys, line);
    }
    addTo(sections, keys);

    auto* remove = new QPushButton(QStringLiteral("클립 삭제"));
    remove->setObjectName(QStringLiteral("deleteClip"));
    remove->setFont(studioFont(13.5));
    remove->setStyleSheet(QStringLiteral("color: rgb(255, 90, 80);"));
    QObject::connect(remove, &QPushButton::clicked, remove, [store = store_, clipID] {
        // Both conditions are tested at the click, since the button itself is never disabled:
        // nothing is deleted outside a timeline workspace or while the store is busy.
        if (!usesTimeline(store->project->workspace) || *store->isBusy) return;
        store->endEditing();
        store->deleteClip(clipID);
    });
    addTo(sections, remove);
    return sections;
}

QWidget* InspectorPanel::buildLayerSection(const ImageLayer& shown) {
    auto* box = column(10);
    addTo(box, InspectorRows::sectionHeader(QStringLiteral("레이어")));
    QLabel* name = InspectorRows::primaryText(toQString(shown.name));
    name->setObjectName(QStringLiteral("layerName"));
    addTo(box, name);
    // As with clips, callbacks hold the id, because the layer reference may not survive the next
    // edit.
    const Uuid layerID = shown.id;
    QComboBox* blend = picker(QStringLiteral("혼합"));
    blend->setObjectName(QStringLiteral("blendPicker"));
    for (const BlendModeOption& option : blendModeOptions())
        blend->addItem(toQString(option.title), static_cast<int>(option.mode));
    int selected = 0;
    // This counts the options before the matching one, so a match on the third gives 2. Items were
    // added in the same order, which is what makes the count an index into the picker.
    for (const BlendModeOption& option : blendModeOptions()) {
        if (option.mode == shown.blendMode) break;
        ++selected;
    }
    blend->setCurrentIndex(selected);
    QObject::connect(blend, &QComboBox::activated, blend, [store = store_, layerID](int index) {
        const auto& options = blendModeOptions();
        // The index is checked against the option list before it is used, as Qt uses -1 for no
        // item.
        if (index < 0 || index >= static_cast<int>(options.size())) return;
        BlendMode mode = options[static_cast<std::size_t>(index)].mode;
        store->endEditing();
        store->applyProjectEdit([&](StudioProject& p) { setLayerBlendMode(p, layerID, mode); });
    });
    addTo(box, labelledPicker(QStringLiteral("혼합"), blend));
    const double shownOpacity = shown.opacity;
    addTo(box, rows_.sliderBlock(
                   store_, QStringLiteral("불투명도"), 0, 1, QString(),
                   [store = store_, layerID, shownOpacity] {
                       // The layer is searched by id at each refresh, since an edit may reorder or
                       // replace the layers. If it has been deleted, the opacity from build time
                       // is returned until the rows are replaced.
                       for (const ImageLayer& layer : store->project->layers)
                           if (layer.id == layerID) return layer.opacity;
                       return shownOpacity;
                   },
                   [store = store_, layerID](double v) {
                       // The value is dropped if another layer, or none, is selected by now, so a
                       // late slider change cannot alter a layer that is no longer shown.
                       if (*store->selectedLayer != std::optional<Uuid>(layerID)) return;
                       store->applyProjectEdit([&](StudioProject& p) { setLayerOpacity(p, layerID, v); });
                   },
                   [this] { storeChanged(); }));
    return box;
}

}  // namespace kavri
