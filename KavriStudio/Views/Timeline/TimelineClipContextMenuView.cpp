/*
 * Fills a clip's context menu with entries that call the store when triggered. Titles, marks and
 * enabled states are worked out once, while the menu is filled, so it describes the clip as it was
 * then. Handlers hold the store and the clip's id rather than a reference to the clip, which may
 * be gone by the time one runs. Commands that work on the selection select the clip first, so the
 * order of the two calls matters.
 */
#include "TimelineClipContextMenuView.hpp"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

#include <set>

#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/MotionEditorOpening.hpp"
#include "Store/StudioStore.hpp"
#include "Store/TimelineClipClipboard.hpp"

namespace kavri {

namespace {

QPixmap tintedSymbol(std::string_view symbol, const QColor& colour, int size) {
    QPixmap pixmap = symbolIcon(symbol).pixmap(size, size);
    QPainter p(&pixmap);
    // SourceIn keeps the symbol's transparency and replaces its colour, so the fill takes the
    // shape of the symbol instead of covering the square.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(pixmap.rect(), colour);
    return pixmap;
}

// One entry per angle of the placed multicam cut, numbered in the session's order; the angle on
// screen is checked and disabled. The request pins the document state the entries were made for.
void addAngleMenu(QMenu& menu, const std::shared_ptr<StudioStore>& store, const TimelineClip& clip) {
    // Built once and copied into the handler of each angle, so all entries refer to the same state
    // of the document however long the menu stays open.
    const MulticamAngleChangeRequest request{store->session, store->documentMutationRevision,
                                             store->project->workspace, clip};
    QMenu* angles = menu.addMenu(QStringLiteral("앵글"));
    const std::vector<MulticamReferenceAngle>& list = clip.multicam->angles;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Uuid assetID = list[i].assetID;
        const MediaAsset* asset = store->project->asset(assetID);
        // An angle whose asset is no longer in the project still gets an entry, under a
        // placeholder name, so the numbering does not shift.
        const QString source = asset ? toQString(asset->name) : QStringLiteral("원본 없음");
        QAction* a = angles->addAction(QString::number(i + 1) + QStringLiteral(" · ") + source);
        const bool onScreen = assetID == clip.assetID;
        a->setIcon(symbolIcon(onScreen ? "checkmark" : "film"));
        a->setEnabled(!onScreen);
        QObject::connect(a, &QAction::triggered, &menu, [store, request, assetID] {
            store->runCommand([&] { store->changeMulticamAngle(request, assetID); });
        });
    }
}

}  // namespace

// The colour parts are fractions, not 0–255 values. The check is laid out in fractions of kSize as
// well: at 32 its first point lies at (10.56, 16.64) and its stroke is 3.2 wide, so a new size
// scales the whole mark.
QIcon clipLabelMarkIcon(const TimelineClipLabelColor& colour, bool chosen) {
    constexpr int kSize = 32;
    const QColor fill = QColor::fromRgbF(static_cast<float>(colour.red), static_cast<float>(colour.green),
                                         static_cast<float>(colour.blue));
    QPixmap pixmap = tintedSymbol("circle.fill", fill, kSize);
    // The painter lives in this block, so painting on the pixmap has ended before the icon is made
    // from it.
    if (chosen) {
        // The check sits inside the circle in white, as the filled check circle draws it.
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, kSize / 10.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(kSize * 0.33, kSize * 0.52), QPointF(kSize * 0.45, kSize * 0.64),
                                  QPointF(kSize * 0.68, kSize * 0.38)}));
    }
    return QIcon(pixmap);
}

// Qt's CTRL stands for the Command key on macOS and for Ctrl elsewhere, so the symbol in a title
// turns into the text of the platform's own key.
QString withNativeKeyText(const std::string& title) {
    return toQString(title).replace(QStringLiteral("⌘"), QKeySequence(Qt::CTRL).toString(QKeySequence::NativeText));
}

// The handlers keep a reference to the clipboard, so it must outlive the menu. They read it when
// triggered, whereas the enabled states below come from its content at filling time.
void addClipAttributesItems(QMenu& menu, const std::shared_ptr<StudioStore>& store, const Uuid& clipID,
                            TimelineClipClipboard& clipboard) {
    QAction* copy = menu.addAction(QStringLiteral("속성 복사"));
    QObject::connect(copy, &QAction::triggered, copy, [store, clipID, &clipboard] {
        copyClipAttributes(*store, clipID, clipboard);
    });
    QMenu* paste = menu.addMenu(QStringLiteral("속성 붙여넣기"));
    const std::optional<TimelineClipAttributesClipboard>& copied = *clipboard.value;
    // With nothing copied the whole submenu is disabled, which also puts "전체 속성" out of reach.
    paste->setEnabled(copied.has_value());
    const std::set<TimelineAttributeGroup> carried =
        copied ? copied->availableGroups() : std::set<TimelineAttributeGroup>{};
    QAction* all = paste->addAction(QStringLiteral("전체 속성"));
    QObject::connect(all, &QAction::triggered, all, [store, clipID, &clipboard] {
        // Passes the full list of groups, not just those the copy carries; the single entries
        // below are limited to the carried ones.
        pasteClipAttributes(*store, clipID, {std::begin(kAllAttributeGroups), std::end(kAllAttributeGroups)}, clipboard);
    });
    paste->addSeparator();
    for (TimelineAttributeGroup group : kAllAttributeGroups) {
        QAction* a = paste->addAction(toQString(attributeGroupTitle(group)));
        // For a copy that carries two groups, just those two entries can be chosen.
        a->setEnabled(carried.count(group) > 0);
        QObject::connect(a, &QAction::triggered, a, [store, clipID, group, &clipboard] {
            pasteClipAttributes(*store, clipID, {group}, clipboard);
        });
    }
}

void TimelineClipContextMenu::fill(QMenu& menu, const std::shared_ptr<StudioStore>& store, const TimelineClip& clip,
                                   std::function<void()> editSpeed) {
    StudioStore& s = *store;
    const Uuid id = clip.id;
    const bool audio = s.project->mediaRole(clip) == TimelineMediaRole::audio;
    // The menu is the context of the connection, so a handler cannot run after the menu is
    // destroyed. Returning the action lets callers chain setEnabled, setIcon or setProperty.
    auto add = [&menu](QMenu& into, const QString& title, std::function<void()> action) {
        QAction* a = into.addAction(title);
        QObject::connect(a, &QAction::triggered, &menu, std::move(action));
        return a;
    };

    add(menu, QStringLiteral("이름 변경…"), [store, id] { store->promptRenameClip(id); });
    add(menu, QStringLiteral("끝에 복제"), [store, id] { store->duplicateClipAtEnd(id); });
    addClipAttributesItems(menu, store, id, TimelineClipClipboard::shared());
    // The condition is tested both when the menu is filled and when the entry is triggered, since
    // the clip may change in between. An empty editSpeed makes the entry do nothing.
    add(menu, QStringLiteral("속도 / 지속 시간…"), [store, id, editSpeed] {
        if (store->canEditClipSpeed(id) && editSpeed) editSpeed();
    })->setEnabled(s.canEditClipSpeed(id));
    if (!audio && clip.multicam) addAngleMenu(menu, store, clip);
    menu.addSeparator();

    QMenu* labels = menu.addMenu(QStringLiteral("라벨"));
    // An empty label clears the clip's colour, and this entry carries the check mark while none is
    // set.
    add(*labels, QStringLiteral("기본"), [store, id] { store->setClipLabel(std::nullopt, id); })
        ->setIcon(symbolIcon(clip.labelColor ? "circle" : "checkmark"));
    labels->addSeparator();
    for (const TimelineClipLabelInfo& info : kTimelineClipLabels) {
        const TimelineClipLabel label = info.label;
        add(*labels, toQString(info.title), [store, id, label] { store->setClipLabel(label, id); })
            ->setIcon(clipLabelMarkIcon(info.color, clip.labelColor == label));
    }
    // The toggle works on the selected clip and takes no id, so selecting must come first. A clip
    // without a stored flag counts as enabled.
    add(menu, QStringLiteral("사용"), [store, id] {
        store->selectClip(id);
        store->toggleSelectedClipEnabled();
    })->setIcon(symbolIcon(clip.isEnabled.value_or(true) ? "checkmark" : "square"));
    QMenu* tracks = menu.addMenu(QStringLiteral("트랙 이동"));
    const QString prefix = audio ? QStringLiteral("A") : QStringLiteral("V");
    // Tracks count from 0 in the model and from 1 in the menu: track 0 reads V1 or A1, track 15
    // reads V16 or A16. The clip's present track is disabled.
    for (int track = 0; track < 16; ++track)
        add(*tracks, prefix + QString::number(track + 1), [store, id, track] { store->moveClipToTrack(id, track); })
            ->setEnabled(clip.track != track);
    menu.addSeparator();

    add(menu, withNativeKeyText(s.linkMenuTitle(clip)), [store, id] {
        store->selectClip(id);
        store->toggleClipLink();
    })->setEnabled(s.canToggleClipLink(clip));
    // The store's call takes no id, so the clip is selected first; otherwise the command would act
    // on whatever was selected before.
    add(menu, QStringLiteral("오디오 분리"), [store, id] {
        store->selectClip(id);
        store->detachSelectedClipAudio();
    })->setEnabled(s.canDetachAudio(clip));
    menu.addSeparator();

    // Motion, controls, effects and masks are offered for clips whose media role is not audio.
    if (!audio) {
        add(menu, QStringLiteral("모션…"), [store, id] { openMotionEditor(*store, id, false); });
        add(menu, QStringLiteral("컨트롤…"), [store, id] {
            store->selectClip(id);
            store->showCreativePanel(CreativePanelKind::effects);
        });
        add(menu, QStringLiteral("효과 추가…"), [store, id] {
            store->selectClip(id);
            store->openEffects("효과");
        });
        add(menu, QStringLiteral("마스크…"), [store, id] {
            store->selectClip(id);
            store->normalizeVideoMaskSelection();
        });
    }
    // Disabled for adjustment layers; a clip without the flag counts as an ordinary one.
    add(menu, QStringLiteral("미디어에서 보기"), [store, id] { store->revealClipInMedia(id); })
        ->setEnabled(!clip.isAdjustmentLayer.value_or(false));
    menu.addSeparator();
    // The property only tags the action for whoever styles or inspects the menu; it does not
    // change what triggering does.
    add(menu, QStringLiteral("간격 삭제"), [store, id] { store->rippleDeleteClip(id); })
        ->setProperty("destructive", true);
    add(menu, QStringLiteral("삭제"), [store, id] { store->deleteClip(id); })->setProperty("destructive", true);

    // Must stay last, because it overrides the enabled states set above and reaches only actions
    // already added. menu.actions() lists the top level, including each submenu's own entry, so
    // disabling those closes off the submenus too.
    if (*s.isBusy)
        for (QAction* a : menu.actions()) a->setEnabled(false);
}

}  // namespace kavri
