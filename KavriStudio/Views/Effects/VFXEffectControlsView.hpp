#pragma once

#include <QColor>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Effects/CornerPinPad.hpp"
#include "Effects/EditorEffect.hpp"
#include "Platform/Foundation/Signal.hpp"
#include "Views/Effects/EffectValueRowView.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "Values/ModelEnums.hpp"

class QCheckBox;
class QToolButton;

namespace kavri {

class StudioStore;
class ZoomTransitionControlsView;

// The pad of the corner-pin controls: the picture rectangle (dashed), the pinned quadrilateral
// and its four numbered corners. It draws the corners it is given and reports a primary-button
// drag, from its press to its release, in its own points.
class CornerPinPadView : public QWidget {
public:
    explicit CornerPinPadView(QWidget* parent = nullptr);

    void setCorners(const std::array<NormalizedPoint, 4>& corners);
    const std::array<NormalizedPoint, 4>& corners() const { return corners_; }
    CornerPinPad::Frame frame() const { return CornerPinPad::pictureFrame(width(), height()); }

    // Every change of a drag: where it was pressed and where the pointer is now.
    std::function<void(Point press, Point location)> onDragChanged;
    std::function<void()> onDragEnded;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    std::array<NormalizedPoint, 4> corners_ = CornerPinPad::corners(std::nullopt);
    std::optional<Point> press_;
};

// The extra controls of a chroma key, a corner pin or a zoom transition in the unfolded row of
// the effects panel, nothing for any other kind. A chroma key gets its eyedropper, the key colour
// well, "매트 출력" and the folded "매트 정리" group (density, fill, black clean-up, contrast,
// choke, feather); a corner pin gets a pad whose corners are dragged; a zoom transition gets its
// transition controls. The view keeps no copy of the effect: it reads the store on every refresh
// and writes through the store's effect commands. A slider or corner drag is one undo step; a
// change of the effect target, the document session or the editing cancellations during a drag
// closes it at once, and the rest of an interrupted corner drag is ignored until the release.
class VFXEffectControlsView : public QWidget {
public:
    // The folds kept by the panel while the effect stays unfolded.
    struct Folds {
        bool matte = false;
        bool centre = false;
    };

    // Whether the kind has controls here.
    static bool servesKind(EffectKind kind);

    VFXEffectControlsView(std::shared_ptr<StudioStore> store, const Uuid& effectID, Folds* folds,
                          QWidget* parent = nullptr);
    ~VFXEffectControlsView() override;

    void refresh();
    // A corner drag, a matte slider or a zoom slider holds the store's gesture open.
    bool isDragging() const;
    // Closes every open drag of the view, as when the context changed under it.
    void interruptGestures();

    // The colour well's choice: converted to sRGB, each component held to 0 … 1.
    void chooseKeyColor(const QColor& colour);
    void setShowsMatte(bool shows);
    // The corner drag of the pad (its press point and the pointer), and its release.
    void cornerDragChanged(Point press, Point location);
    void cornerDragEnded();
    std::optional<int> draggingCorner() const { return draggingCorner_; }
    bool isCornerDragInvalidated() const { return invalidated_; }

    CornerPinPadView* pad() const { return pad_; }
    ZoomTransitionControlsView* zoomControls() const { return zoom_; }

private:
    struct EditContext {
        Uuid project;
        Workspace workspace = Workspace::video;
        Uuid session;
        std::optional<Uuid> target;
        friend bool operator==(const EditContext&, const EditContext&) = default;
    };
    EditContext currentContext() const;
    std::optional<EditorEffect> effect() const;
    QWidget* chromaKeyHeader();
    QWidget* matteGroup();
    QWidget* matteRow(const EffectParameter& parameter, QWidget* parent);
    void writeMatte(EffectParameterID id, double value);
    void matteEditingChanged(bool began);
    void endCornerDrag();
    void endMatteEditing();

    std::shared_ptr<StudioStore> store_;
    Uuid effectID_;
    Folds* folds_;
    EditContext built_;
    std::optional<int> draggingCorner_;
    std::optional<Uuid> dragTarget_;
    std::optional<Uuid> dragSession_;
    bool invalidated_ = false;
    bool editingMatte_ = false;

    QToolButton* colourWell_ = nullptr;
    QCheckBox* showsMatte_ = nullptr;
    CornerPinPadView* pad_ = nullptr;
    ZoomTransitionControlsView* zoom_ = nullptr;
    std::vector<std::function<void()>> refreshers_;
    EffectContextWatch watch_;
};

}  // namespace kavri
