/*
 * Runs one automatic video mask selection at a time and supplies the menu entries for it. Each
 * start gets a fresh number, and a completion acts on the view only if its number is still the
 * current one.
 */
#include "Views/Masks/AutomaticVideoMaskMenu.hpp"

#include "Store/StudioStore.hpp"

namespace kavri {

void AutomaticVideoMaskRequest::start(StudioStore& store, VideoAutomaticMaskSelection selection,
                                      std::optional<MaskOperation> operation, std::function<void()> changed) {
    cancel();
    const std::uint64_t id = ++counter_;
    id_ = id;
    // The completion drops its own entry from cancelled_ before the id test, so a cancelled run is
    // released without calling changed.
    dispatch::Task<void> task = store.addAutomaticVideoMask(selection, operation, [this, id, changed] {
        std::erase_if(cancelled_, [id](const Run& r) { return r.id == id; });
        if (id_ != id) return;
        id_.reset();
        if (changed) changed();
    });
    // With an empty task there is nothing to wait for, so isRunning() is already false when
    // changed is called below.
    if (task.isEmpty()) id_.reset();
    current_ = {id, std::move(task)};
    if (changed) changed();
}

void AutomaticVideoMaskRequest::cancel() {
    if (!id_) return;
    id_.reset();
    // The store reports the cancellation when the validation comes back.
    current_.task.cancel();
    if (!current_.task.isEmpty()) cancelled_.push_back(std::move(current_));
    current_ = {};
}

const std::vector<AutomaticVideoMaskEntry>& automaticVideoMaskEntries() {
    static const std::vector<AutomaticVideoMaskEntry> entries = {
        {VideoAutomaticMaskSelection::people, "인물 자동", "모든 인물의 윤곽을 프레임마다 선택합니다. 첫 계산에는 시간이 걸릴 수 있습니다."},
        {VideoAutomaticMaskSelection::foreground, "피사체 자동",
         "사람은 인물 분할 모델로, 사람이 없으면 화면 가운데의 피사체를 GrabCut으로 추정해 프레임마다 선택합니다. "
         "특정 개체의 신원 추적은 지원하지 않습니다."},
    };
    return entries;
}

}  // namespace kavri
