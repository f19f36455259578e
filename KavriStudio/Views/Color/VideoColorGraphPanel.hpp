#pragma once

#include <QLineEdit>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Color/VideoColorNodeTarget.hpp"
#include "Model/VideoColorGraph.hpp"
#include "Platform/Foundation/Signal.hpp"
#include "Store/ColorNodeNameEditors.hpp"

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace kavri {

class ColorNodePreviewControlView;
class ColorNumericSlider;
class StudioStore;

// A colour node's name edited in place. The field never writes the project: it holds a name draft
// the store opened for one node of one clip, and hands it back when editing ends (Return, leaving
// the field, the field going away, or the store ending every name edit before the selection
// moves); the store commits it only while it still fits. Escape restores the last shown name.
class VideoColorNodeNameField : public QLineEdit {
public:
    explicit VideoColorNodeNameField(QWidget* parent = nullptr);
    ~VideoColorNodeNameField() override;

    // Binds the field to a node; a draft open for another node is finished first, and text being
    // typed is never overwritten.
    void configure(const std::shared_ptr<StudioStore>& store, const VideoColorNode& node, std::function<void()> onFinish);
    // Takes the keyboard focus once, when first shown, if the node is then still the selected one.
    void setAutofocus(bool autofocus) { shouldAutofocus_ = autofocus; }
    // Hands the draft (with `name`, else the field's text) to the store and shows the node's name.
    void finishEditing(std::optional<QString> name = std::nullopt);
    // What starting to type does: opens a draft when none is open and the node is still current.
    void beginEditing();
    bool isEditing() const { return editing_; }

    const std::optional<VideoColorNodeNameDraft>& draft() const { return draft_; }
    const QString& displayedName() const { return displayedName_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void notifyFinished();

    std::weak_ptr<StudioStore> store_;
    std::optional<VideoColorNodeTarget> nameTarget_;
    std::optional<VideoColorNodeNameDraft> draft_;
    QString displayedName_;
    std::function<void()> onFinish_;
    bool shouldAutofocus_ = false;
    bool editing_ = false;
    bool finishing_ = false;
    ColorNodeNameEditors::Registration registration_;
};

// The inspector's section for the selected colour node: its name field, the area mask button of a
// correction node and a weight slider per input of a parallel node.
class VideoColorNodeDetails : public QWidget {
public:
    VideoColorNodeDetails(std::shared_ptr<StudioStore> store, VideoColorNode node, QWidget* parent = nullptr);

    VideoColorNodeNameField* nameField() const { return nameField_; }
    QPushButton* maskButton() const { return maskButton_; }
    const std::vector<ColorNumericSlider*>& weightSliders() const { return sliders_; }
    // The weight shown for input `index`: the live graph's, else the section's own node value's.
    double weight(std::size_t index) const;
    // Commits a new weight (clamped to 0…1, not a number giving 0) as one graph edit.
    void setWeight(std::size_t index, double value);

private:
    std::shared_ptr<StudioStore> store_;
    VideoColorNode node_;
    VideoColorNodeNameField* nameField_ = nullptr;
    QPushButton* maskButton_ = nullptr;
    std::vector<ColorNumericSlider*> sliders_;
};

class VideoColorGraphCanvas;

// The creative panel of kind colorNodes: the colour node graph of the selected timeline clip, with
// a header naming the clip and node being corrected, a toolbar of graph commands, the node canvas
// and, while a connection waits for its input, a banner. Without a graph it offers to start one
// from the clip's correction. Every change goes through the store, one undo step each.
class VideoColorGraphPanel : public QWidget {
public:
    static constexpr double kCardWidth = 152;
    static constexpr double kCardHeight = 76;

    explicit VideoColorGraphPanel(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);
    ~VideoColorGraphPanel() override;

    // The interaction state of this panel only.
    struct Interaction {
        std::optional<Uuid> connecting;    // the node whose output waits for an input port
        std::optional<Uuid> dragging;      // the node whose card is being dragged
        std::optional<Uuid> renamingNode;  // the node whose card shows the name field
        QSizeF dragOffset;
    };
    const Interaction& interaction() const { return interaction_; }

    // Geometry of the canvas, in points from its top-left corner.
    static QPointF cardOrigin(const VideoColorNode& node, const Interaction& interaction);
    static QSizeF canvasSize(const VideoColorGraph& graph, const Interaction& interaction);
    struct Wire {
        QPointF start, end, control1, control2;
    };
    static std::vector<Wire> wires(const VideoColorGraph& graph, const Interaction& interaction);
    // Clickable rectangles of a card's ports.
    static std::vector<QRectF> inputPortRects(const VideoColorNode& node, const Interaction& interaction);
    static std::optional<QRectF> outputPortRect(const VideoColorNode& node, const Interaction& interaction);
    // Where a card dragged by `translation` is committed.
    static NormalizedPoint draggedPosition(const NormalizedPoint& position, QSizeF translation);

    // The user's actions on the canvas.
    void clickCard(const Uuid& nodeID);
    void doubleClickCard(const Uuid& nodeID);
    void clickOutputPort(const Uuid& nodeID);
    void clickInputPort(const Uuid& nodeID, std::size_t index);
    void updateDrag(const Uuid& nodeID, QSizeF translation);
    void endDrag(const Uuid& nodeID, QSizeF translation);
    void cancelConnection();
    // The name field's finish: the card shows its name again while it still renames this node.
    void cancelRenameOf(const Uuid& nodeID);
    // The context menu of a card, filled now (the caller owns it).
    QMenu* makeCardMenu(const Uuid& nodeID, QWidget* parent);

    // What is shown (for tests and the screenshot tool).
    QLabel* message() const { return message_; }
    QPushButton* startButton() const { return start_; }
    QLabel* header() const { return header_; }
    QToolButton* serialButton() const { return serial_; }
    QToolButton* parallelButton() const { return parallel_; }
    QToolButton* earlierButton() const { return earlier_; }
    QToolButton* laterButton() const { return later_; }
    QCheckBox* nodeEnabledBox() const { return nodeEnabled_; }
    QToolButton* deleteButton() const { return delete_; }
    QCheckBox* graphEnabledBox() const { return graphEnabled_; }
    QLabel* banner() const { return banner_; }
    // The node comparison in the bottom row (with a graph only).
    ColorNodePreviewControlView* comparisonControl() const { return comparison_; }
    VideoColorGraphCanvas* canvas() const { return canvas_; }
    VideoColorNodeNameField* renameField() const;

    // Rebuilds from the store (also run on every change the panel watches).
    void refresh();

private:
    void rebuild();
    void buildEmpty(QVBoxLayout* column);
    void buildGraph(QVBoxLayout* column, const VideoColorGraph& graph);
    void resetInteractionWhenContextChanged();
    void commitNodeEnabled(const Uuid& nodeID, bool enabled);
    void startRename(const Uuid& nodeID);

    std::shared_ptr<StudioStore> store_;
    Interaction interaction_;
    struct Context {
        std::optional<Uuid> clip;
        Uuid session;
        Workspace workspace = Workspace::video;
        friend bool operator==(const Context&, const Context&) = default;
    };
    Context context_;
    bool rebuilding_ = false;
    bool stale_ = false;
    QWidget* body_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* start_ = nullptr;
    QLabel* header_ = nullptr;
    QToolButton* serial_ = nullptr;
    QToolButton* parallel_ = nullptr;
    QToolButton* earlier_ = nullptr;
    QToolButton* later_ = nullptr;
    QCheckBox* nodeEnabled_ = nullptr;
    QToolButton* delete_ = nullptr;
    QCheckBox* graphEnabled_ = nullptr;
    QLabel* banner_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    ColorNodePreviewControlView* comparison_ = nullptr;
    VideoColorGraphCanvas* canvas_ = nullptr;
    std::vector<Connection> connections_;
};

}  // namespace kavri
