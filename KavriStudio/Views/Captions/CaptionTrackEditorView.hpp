#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Signal.hpp"
#include "Timeline/CaptionTrackSelection.hpp"

class QComboBox;
class QLabel;
class QPushButton;

namespace kavri {

class StudioStore;
class StudioNumberField;

// The "자막 이동" / "자막 삭제" sheet: picks a video track and moves all of its captions by a
// number of seconds, or deletes them, as one undo step. It acts only on what the user saw: the
// track's captions when it was picked and the project open when the sheet appeared; once either
// changed it refuses and asks for the track again. Window-modal; closes after a successful
// action, handing the changed clips' identifiers to `onCommit`.
class CaptionTrackEditorView : public QDialog {
public:
    using Commit = std::function<void(const std::vector<Uuid>&)>;

    CaptionTrackEditorView(std::shared_ptr<StudioStore> store, CaptionTrackAction action,
                           std::optional<std::int64_t> initialTrack, Commit onCommit, QWidget* parent = nullptr);
    ~CaptionTrackEditorView() override;

    // Opens the sheet over the window.
    static CaptionTrackEditorView* present(std::shared_ptr<StudioStore> store, QWidget* window, CaptionTrackAction action,
                                           std::optional<std::int64_t> initialTrack, Commit onCommit = {});

    // The video tracks holding captions, ascending.
    std::vector<std::int64_t> captionTracks() const;
    // -1 clears the pick.
    void selectTrack(std::int64_t track);
    std::int64_t track() const { return track_; }
    double delta() const { return delta_; }
    void setDelta(double delta);
    const std::optional<CaptionTrackSelection>& selection() const { return selection_; }
    const std::optional<std::string>& failure() const { return failure_; }
    bool canApply() const;
    void apply();

private:
    void fillPicker();
    void updateControls();
    void projectChanged();
    void dropStaleSelection();

    std::shared_ptr<StudioStore> store_;
    CaptionTrackAction action_;
    std::optional<std::int64_t> initialTrack_;
    Commit onCommit_;
    std::vector<Connection> connections_;
    std::int64_t track_ = -1;
    double delta_ = 0;
    std::optional<std::string> failure_;
    std::optional<Uuid> documentSession_;
    std::optional<CaptionTrackSelection> selection_;

    QComboBox* picker_ = nullptr;
    QLabel* count_ = nullptr;
    StudioNumberField* offset_ = nullptr;
    QLabel* failureLabel_ = nullptr;
    QPushButton* actionButton_ = nullptr;
    bool filling_ = false;
};

inline constexpr const char* kCaptionTrackChangedMessage = "대상 자막이 변경되었습니다. 트랙을 다시 선택하세요.";

}  // namespace kavri
