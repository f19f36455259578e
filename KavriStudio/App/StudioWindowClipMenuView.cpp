// The editor window's "클립" menu: the commands of the selected timeline clip, rebuilt each time
// it opens so that titles, checks and enabled states follow the clip.

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "App/StudioWindowView.hpp"
#include "Model/TimelineClipLabel.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/StudioStore.hpp"
#include "Store/TimelineClipClipboard.hpp"
#include "Views/Timeline/TimelineClipContextMenuView.hpp"
#include "Views/Timeline/SequenceSettingsView.hpp"
#include "Views/Timeline/SpeedDurationEditor.hpp"

namespace kavri {

// Called from buildMenus() right after buildTimelineMenu(), because the place is found by taking
// the last action in the bar; a menu added in between would shift it.
void StudioWindowView::buildClipMenu() {
    // Just before the timeline menu, the last one built so far.
    QMenu* menu = new QMenu(QStringLiteral("클립"), menuBar_);
    QList<QAction*> menus = menuBar_->actions();
    // A null anchor makes insertMenu() append, so an empty bar would still get the menu.
    menuBar_->insertMenu(menus.isEmpty() ? nullptr : menus.back(), menu);
    menu->setFont(studioFont(13));
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { fillClipMenu(menu); });
    fillClipMenu(menu);

}

void StudioWindowView::fillClipMenu(QMenu* menu) {
    // The actions of the previous fill belong to the menu and go with clear(). For that reason
    // add() below does not put them in actions_, which menuAction() walks later.
    menu->clear();
    StudioStore& s = *store_;
    const TimelineClip* selected = usesTimeline(s.project->workspace) ? s.selectedTimelineClip() : nullptr;
    const bool usable = selected && !*s.showingHome;
    // With nothing selected, a blank clip lets the titles and check marks below be computed
    // without null tests; usable then keeps the clip items disabled. The actions capture the id by
    // value, so they act on the clip the menu was opened for.
    const TimelineClip clip = selected ? *selected : TimelineClip{};
    const Uuid id = clip.id;
    // The enabled argument is combined with usable, so passing true means "whenever a clip can be
    // acted on".
    auto add = [&](const QString& title, bool enabled, std::function<void()> action) {
        QAction* a = menu->addAction(title);
        a->setEnabled(usable && enabled);
        connect(a, &QAction::triggered, this, std::move(action));
        return a;
    };

    add(QStringLiteral("이름 변경…"), true, [this, id] { store_->promptRenameClip(id); });
    add(QStringLiteral("끝에 복제"), true, [this, id] { store_->duplicateClipAtEnd(id); });
    // usable comes first so that canChangeSpeed() is not asked about a blank id. The action asks
    // again, since the store may have changed after the menu was filled.
    add(QStringLiteral("속도 / 지속 시간…"), usable && s.canChangeSpeed(id), [this, id] {
        if (!store_->canChangeSpeed(id)) return;
        auto* sheet = new SpeedDurationEditor(store_, id, this);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
    });
    menu->addSeparator();

    QMenu* labels = menu->addMenu(QStringLiteral("라벨"));
    labels->setEnabled(usable);
    QAction* none = labels->addAction(symbolIcon(clip.labelColor ? "circle" : "checkmark"), QStringLiteral("기본"));
    connect(none, &QAction::triggered, this, [this, id] { store_->setClipLabel(std::nullopt, id); });
    labels->addSeparator();
    for (const TimelineClipLabelInfo& info : kTimelineClipLabels) {
        // An empty labelColor equals no label, so a clip without one marks none of these rows and
        // the check mark sits on the default row above.
        QAction* a = labels->addAction(clipLabelMarkIcon(info.color, clip.labelColor == info.label), toQString(info.title));
        const TimelineClipLabel label = info.label;
        connect(a, &QAction::triggered, this, [this, id, label] { store_->setClipLabel(label, id); });
    }
    // toggleSelectedClipEnabled() takes no id and works on the selection, so the clip is selected
    // first. The link and audio items below do the same.
    QAction* enabled = add(QStringLiteral("사용"), true, [this, id] {
        store_->selectClip(id);
        store_->toggleSelectedClipEnabled();
    });
    enabled->setCheckable(true);
    // An unset isEnabled counts as on.
    enabled->setChecked(clip.isEnabled.value_or(true));
    menu->addSeparator();

    add(withNativeKeyText(s.linkMenuTitle(clip)), usable && s.canToggleClipLink(clip), [this, id] {
        store_->selectClip(id);
        store_->toggleClipLink();
    });
    add(QStringLiteral("오디오 분리"), usable && s.canDetachAudio(clip), [this, id] {
        store_->selectClip(id);
        store_->detachSelectedClipAudio();
    });
    menu->addSeparator();
    add(QStringLiteral("미디어에서 보기"), !clip.isAdjustmentLayer.value_or(false),
        [this, id] { store_->revealClipInMedia(id); });
    menu->addSeparator();
    // addClipAttributesItems() adds to the menu directly, past add() and its usable test. With 12
    // actions before the call and 15 after it, the loop disables indexes 12 to 14.
    const qsizetype before = menu->actions().size();
    addClipAttributesItems(*menu, store_, id, TimelineClipClipboard::shared());
    if (!usable)
        for (qsizetype i = before; i < menu->actions().size(); ++i) menu->actions()[i]->setEnabled(false);
    menu->addSeparator();
    add(QStringLiteral("간격 삭제"), true, [this, id] { store_->rippleDeleteClip(id); });
    add(QStringLiteral("삭제"), true, [this, id] { store_->deleteClip(id); });
    menu->addSeparator();
    // These need no selected clip: the layer goes where the playhead stands.
    QAction* layer = menu->addAction(QStringLiteral("조정 레이어 추가"));
    layer->setEnabled(!*s.showingHome && !*s.isBusy && usesTimeline(s.project->workspace));
    connect(layer, &QAction::triggered, this, [this] { store_->addAdjustmentLayer(); });
    QAction* sequence = menu->addAction(QStringLiteral("시퀀스 설정…"));
    sequence->setToolTip(QStringLiteral("시퀀스 크기 · 프레임 속도 · 색 공간"));
    // Unlike the adjustment layer, the sequence settings do not depend on the workspace using a
    // timeline.
    sequence->setEnabled(!*s.showingHome && !*s.isBusy);
    connect(sequence, &QAction::triggered, this, [this] {
        if (*store_->isBusy) return;
        auto* sheet = new SequenceSettingsView(store_, this);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
    });
}

}  // namespace kavri
