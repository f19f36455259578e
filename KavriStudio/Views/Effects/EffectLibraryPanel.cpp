/*
 * Shows one library page at a time under a strip of tabs, with the store's page title as the one
 * source for which page that is. A tab click settles open edits and writes the title; the store's
 * signal then queues a rebuild, which marks the tabs and swaps the page widget. Changes to the
 * project or the selection queue the same rebuild while the colour or caption page is up, since
 * those pages are drawn from a snapshot. Actions on the pages that act on the store first drop the
 * focus, end text editing and close the open edit, in that order.
 */
#include "EffectLibraryPanel.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "EffectCatalogPanel.hpp"
#include "EffectsPanel.hpp"
#include "InspectorRows/SavedPhotoPreset.hpp"
#include "Views/Motion/MotionQuickPanel.hpp"
#include "Views/Photo/PhotoPresetsPanel.hpp"
#include "Platform/Interface/StudioButtons.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

constexpr const char* kCatalogPage = "효과";
constexpr const char* kMotionPage = "모션";
constexpr const char* kColorPage = "색상";
constexpr const char* kCaptionPage = "자막";

bool isPage(const std::string& title) {
    return std::ranges::any_of(EffectLibraryPanel::kPages, [&](const char* p) { return title == p; });
}

// The scroll area takes ownership of the content, which is why the pages can create it without a
// parent. The content is resized to the viewport, so it scrolls vertically with no sideways bar.
QScrollArea* scrolling(QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->setWidget(content);
    return scroll;
}

// The caption clips of the timeline in the order they play.
std::vector<TimelineClip> captionClips(const StudioProject& project) {
    std::vector<TimelineClip> clips;
    for (const TimelineClip& c : project.clips)
        if (c.caption) clips.push_back(c);
    // The sort is stable, so captions with equal starts keep their project order: starts 4, 1, 4
    // become 1, then the first 4, then the second.
    std::ranges::stable_sort(clips, [](const TimelineClip& a, const TimelineClip& b) { return a.start < b.start; });
    return clips;
}

}  // namespace

EffectLibraryPanel::EffectLibraryPanel(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
    setObjectName(QStringLiteral("effectLibraryPanel"));
    setFont(studioFont(13.5));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);

    auto* strip = new QWidget(this);
    auto* tabs = new QHBoxLayout(strip);
    tabs->setContentsMargins(10, 9, 10, 9);
    tabs->setSpacing(4);
    for (const char* page : kPages) {
        auto* tab = new QToolButton(strip);
        tab->setText(QString::fromUtf8(page));
        tab->setAccessibleName(QString::fromUtf8(page));
        tab->setCheckable(true);
        tab->setAutoRaise(true);
        tab->setFont(studioFont(12.5, QFont::Medium));
        tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QObject::connect(tab, &QToolButton::clicked, this, [this, title = std::string(page)] { choosePage(title); });
        tabs->addWidget(tab);
        // Tabs are stored in the order of kPages; rebuild relies on tabs_[i] belonging to
        // kPages[i].
        tabs_.push_back(tab);
    }
    column_->addWidget(strip);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.10); border: none;"));
    column_->addWidget(line);

    connections_.push_back(store_->effectLibraryPage.subscribe([this](const std::string&) {
        // The rebuild waits for the event loop, because the change can come from a click handler
        // inside the very page that is about to be replaced. With the panel as context, the call
        // is dropped if the panel is destroyed first.
        QTimer::singleShot(0, this, [this] { rebuild(); });
    }));
    auto pageContent = [this](const auto&) {
        // The catalogue follows the store itself; the other pages show what the project holds.
        if (builtPage_ == kCaptionPage || builtPage_ == kColorPage) QTimer::singleShot(0, this, [this] { rebuild(); });
    };
    connections_.push_back(store_->project.subscribe(pageContent));
    connections_.push_back(store_->selectedClip.subscribe(pageContent));
    connections_.push_back(store_->selectedLayer.subscribe(pageContent));
    rebuild();
}

EffectLibraryPanel::~EffectLibraryPanel() = default;

// Any stored title other than the three named here, including an empty one, shows the catalogue,
// so rebuild always has a page to make.
std::string EffectLibraryPanel::shownPage() const {
    const std::string& stored = *store_->effectLibraryPage;
    return stored == kMotionPage || stored == kColorPage || stored == kCaptionPage ? stored : std::string(kCatalogPage);
}

void EffectLibraryPanel::choosePage(const std::string& title) {
    if (!isPage(title)) return;
    // Losing the focus makes fields that commit on focus-out, as EffectKeyframeValueField does,
    // hand over their draft. This has to come before endEditing and before the title changes, so
    // the draft is stored while its old page still stands.
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    store_->services().interface->endTextEditing();
    store_->endEditing();
    store_->effectLibraryPage = title;
    // The colour title is also the name of the inspector tab, so both sides open together. The
    // caption page likewise moves to a caption at once, as its own button does.
    if (title == kColorPage) store_->showInspectorTab(kColorPage);
    if (title == kCaptionPage) store_->focusCaptionUnderPlayhead();
}

// Hiding the panel closes an edit still open in the store, so it does not stay open behind a panel
// that is out of sight.
void EffectLibraryPanel::hideEvent(QHideEvent* event) {
    store_->endEditing();
    QWidget::hideEvent(event);
}

void EffectLibraryPanel::rebuild() {
    const std::string page = shownPage();
    // The marks are set before the early return below, so they follow the stored page even when
    // the catalogue is kept.
    for (std::size_t i = 0; i < tabs_.size(); ++i) tabs_[i]->setChecked(page == kPages[i]);
    // The catalogue keeps its search and filter while its page stays open.
    if (page_ && page == builtPage_ && page == kCatalogPage) return;
    if (page_) {
        // Hiding takes the old page out of the layout's space at once, while deleteLater leaves it
        // alive until control returns to the event loop, so its handlers that are still running
        // can finish.
        page_->hide();
        page_->deleteLater();
    }
    builtPage_ = page;
    QWidget* made = nullptr;
    if (page == kMotionPage) {
        made = motionPage();
    } else if (page == kColorPage) {
        made = colorPage();
    } else if (page == kCaptionPage) {
        made = captionPage();
    } else {
        // The callback holds the store weakly: it does not prolong the store's life by itself and
        // does nothing once the store is gone.
        std::weak_ptr<StudioStore> weak = store_;
        made = new EffectCatalogPanel(store_, [weak](const Uuid&) {
            if (auto s = weak.lock()) s->showCreativePanel(CreativePanelKind::effects);
        }, this);
    }
    page_ = made;
    column_->addWidget(made, 1);
    // A child created after its parent became visible starts hidden, so it is shown explicitly.
    made->show();
}

QWidget* EffectLibraryPanel::motionPage() {
    // The quick motion panel, which also opens the keyframe editor.
    return new MotionQuickPanel(store_, {}, this);
}

QWidget* EffectLibraryPanel::colorPage() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(16);
    auto* adjust = new StudioActionButton(QStringLiteral("색상 조정…"), content);
    adjust->setObjectName(QStringLiteral("openColorAdjustments"));
    QObject::connect(adjust, &QPushButton::clicked, this, [this] {
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        store_->services().interface->endTextEditing();
        store_->endEditing();
        store_->showInspectorTab(kColorPage);
    });
    column->addWidget(adjust, 0, Qt::AlignLeft);
    auto* presets = new PhotoPresetsPanel(store_, SavedPhotoPreset::loadLibrary(), content);
    // Whether editing is allowed is read once, at build time. A change of project, clip or layer
    // builds this page again and so refreshes it.
    presets->setEnabled(store_->canEditEffects());
    column->addWidget(presets);
    column->addStretch(1);
    return scrolling(content, this);
}

QWidget* EffectLibraryPanel::captionPage() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const std::vector<TimelineClip> clips = captionClips(*store_->project);
    // The label depends on whether the project has any captions, but both labels run the same
    // action.
    auto* button = new StudioActionButton(clips.empty() ? QStringLiteral("자막 추가") : QStringLiteral("자막 편집"), content);
    button->setObjectName(QStringLiteral("captionButton"));
    button->setIcon(symbolIcon("captions.bubble"));
    QObject::connect(button, &QPushButton::clicked, this, [this] {
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        store_->services().interface->endTextEditing();
        store_->endEditing();
        store_->focusCaptionUnderPlayhead();
    });
    auto* buttonHolder = new QWidget(content);
    auto* holderRow = new QHBoxLayout(buttonHolder);
    holderRow->setContentsMargins(12, 12, 12, 12);
    holderRow->addWidget(button, 1);
    column->addWidget(buttonHolder);

    // Remembers which session, project and workspace the rows were drawn for; each row compares
    // this with the current target when clicked.
    const EffectPanelTarget built = currentEffectPanelTarget(*store_);
    const QLocale locale;
    for (const TimelineClip& clip : clips) {
        // One decimal in the user's locale: a start of 12.34 reads 12.3, or 12,3 where the comma
        // is the decimal sign.
        const QString start = locale.toString(clip.start, 'f', 1);
        const QString text = toQString(clip.caption && !clip.caption->text.empty() ? std::string(clip.caption->text) : std::string(clip.name));
        auto* row = new QPushButton(content);
        row->setObjectName(QStringLiteral("captionRow"));
        row->setFlat(true);
        row->setAccessibleName(start + QStringLiteral("초 자막: ") + text);
        // The highlight is fixed at build time; a new selection moves it by queuing a rebuild.
        const bool selected = *store_->selectedClip == clip.id;
        row->setStyleSheet(QStringLiteral("QPushButton#captionRow { text-align: left; border: none; background: %1; }")
                               .arg(selected ? QStringLiteral("rgba(255,255,255,0.065)") : QStringLiteral("transparent")));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(12, 9, 12, 9);
        line->setSpacing(8);
        QLabel* time = studioLabel(start, 11, QFont::Normal, StudioPalette::secondaryText(), row);
        time->setFixedWidth(34);
        time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Both labels let the mouse through, so a click on the text lands on the row button
        // beneath them.
        time->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(time);
        QLabel* caption = studioLabel(text, 13.5, QFont::Normal, StudioPalette::primaryText(), row);
        caption->setWordWrap(true);
        // Limits the wrapped text to two lines plus 2 pixels: a line spacing of 18 gives 38.
        caption->setMaximumHeight(caption->fontMetrics().lineSpacing() * 2 + 2);
        caption->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(caption, 1);
        row->setMinimumHeight(38);
        // The id is copied because clip refers into a list local to this method, which no longer
        // exists when the row is clicked.
        const Uuid id = clip.id;
        QObject::connect(row, &QPushButton::clicked, this, [this, built, id] {
            const EffectPanelTarget now = currentEffectPanelTarget(*store_);
            // Rebuilds are queued, so a row can outlive the project it was drawn for. Such a click
            // is ignored instead of selecting an id from the earlier target.
            if (now.session != built.session || now.project != built.project || now.workspace != built.workspace) return;
            if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
            store_->services().interface->endTextEditing();
            store_->endEditing();
            // Selecting comes last, after the open edit is closed, so pending text is settled
            // while the previous clip is still selected.
            store_->selectedClip = id;
        });
        column->addWidget(row);
    }
    column->addStretch(1);
    return scrolling(content, this);
}

}  // namespace kavri
