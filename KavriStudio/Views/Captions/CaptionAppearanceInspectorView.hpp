#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Captions/CaptionInspectorTarget.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "Platform/Foundation/Signal.hpp"
#include "Store/CaptionInspectorSession.hpp"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace kavri {

class StudioStore;
class StudioNumberField;
class CaptionTypographyControlsView;
class CaptionReadabilityNoticeView;
class CaptionStylePreviewView;

// The inspector's "자막" tab: edits the text and design of the selected caption clip, title clip
// or photo text layer live, and composes new caption clips in the video workspaces. Every change
// to an existing caption goes through its CaptionInspectorSession: applied to the project at
// once, one undo step per burst, the picture drawn again after a pause. "상세 수정…" hands the
// draft to the caption editor sheet. It never writes the project itself: the store's caption
// operations do.
class CaptionAppearanceInspectorView : public QWidget {
public:
    enum class Mode { empty, editing, composing };

    // With `showsPreview`, a picture of the current style on the canvas sits under the header.
    explicit CaptionAppearanceInspectorView(std::shared_ptr<StudioStore> store, bool showsPreview = false,
                                            QWidget* parent = nullptr);
    ~CaptionAppearanceInspectorView() override;

    Mode mode() const;
    const CaptionStyle& draft() const { return draft_; }
    const CaptionStyle& newCaptionStyle() const { return newCaptionStyle_; }
    bool isCreating() const { return creating_; }
    // The message under the design controls, empty when there is none.
    std::string failureText() const;

    // The header's and composer's actions.
    void startNewCaption();
    void cancelNewCaption();
    void addCaption();
    // "자동 자막…": the automatic-caption sheet, with the style new captions get.
    void openAutomaticCaptions();
    void pickCaption(const Uuid& clipID);
    // Hands the caption being edited or composed to the caption editor sheet.
    void openEditor();
    CaptionInspectorSession& editSession() { return edit_; }
    // Opens the readability sheet over the window with the selected clip ticked.
    void openReadabilityCheck();
    // Opens the photo text editor for a new text layer.
    void openTextEditor();
    // Writes a style as the controls do (the text editor, a checkbox, a slider).
    void writeStyle(const CaptionStyle& style, bool fromSlider);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool composing() const;
    bool editsText() const;
    CaptionStyle currentStyle() const;
    std::string shapeKey() const;
    void rebuild();
    void refresh();
    void storeChanged();
    void settleSession();
    void typographyEditingChanged(bool dragging);
    void disappeared();
    void cancelCreation();
    void reloadDraft();
    void targetChanged();
    void editingCancelled();
    void sessionChanged();
    void takeReturnedEditorDraft();
    double playhead() const;
    void showFailure();
    void updateAddButton();
    void updateNotice();
    double noticeDuration() const;

    std::shared_ptr<StudioStore> store_;
    std::vector<Connection> connections_;
    QVBoxLayout* column_ = nullptr;
    QPointer<QWidget> body_;
    QPointer<QPlainTextEdit> textEditor_;
    QPointer<QPushButton> addButton_;
    QPointer<StudioNumberField> startField_;
    QPointer<StudioNumberField> durationField_;
    QPointer<QLabel> failureLabel_;
    QPointer<CaptionTypographyControlsView> typography_;
    QPointer<CaptionReadabilityNoticeView> notice_;
    QPointer<CaptionStylePreviewView> preview_;
    bool showsPreview_ = false;
    CaptionInspectorSession edit_;
    std::string shape_;
    bool refreshing_ = false;

    CaptionStyle draft_;
    CaptionStyle newCaptionStyle_;
    double newCaptionDuration_ = 3;
    std::optional<double> newCaptionStart_;
    bool creatingDraft_ = false;
    bool creating_ = false;
    std::optional<std::string> creationFailure_;
    std::optional<std::string> sessionFailure_;
    Uuid creationID_ = Uuid::random();
    std::shared_ptr<dispatch::CancellationSource> creationTask_;  // the running add, while it runs

    std::optional<CaptionInspectorTarget> target_;
    std::optional<CaptionStyle> targetStyle_;
    Uuid session_;
    int cancellation_ = 0;
};

}  // namespace kavri
