#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Color/AdvancedColorSettings.hpp"
#include "Color/ToneCurvePathCache.hpp"
#include "Platform/Foundation/Signal.hpp"

class QComboBox;
class QPushButton;

namespace kavri {

class StudioStore;
class ColorNumericSlider;
class ColorEditingContextWatch;

// Edits one tone curve in a square graph: a click adds a point, a drag moves one, a picker selects
// one, "점 추가" and "점 삭제" add in the widest gap and remove the selected inner point, and the
// input and output of the selected point can be typed. The first and last points keep x 0 and 1,
// inner points stay between their neighbours, and a curve holds at most 32 points. A drag is one
// edit on the store (one undo step); so is each button.
class ToneCurveEditor : public QWidget {
public:
    ToneCurveEditor(std::shared_ptr<StudioStore> store, std::function<std::vector<CurvePoint>()> get,
                    std::function<void(const std::vector<CurvePoint>&)> set, const QColor& color, QWidget* parent = nullptr);
    ~ToneCurveEditor() override;

    // A point added at the view position (a, b) of a w × h graph, or an existing point within
    // 0.0002 of its x selected instead: the list and the index to select. None when nothing can
    // be added (unusable input, fewer than 2 points, or 32 already).
    struct Insertion {
        std::vector<CurvePoint> points;
        std::size_t index = 0;
    };
    static std::optional<Insertion> pointsInserting(const std::vector<CurvePoint>& points, double a, double b, double w,
                                                    double h);
    // The list with point `index` moved towards the view position (a, b): ends keep their x,
    // inner points stay just inside their neighbours, y is clamped to 0…1.
    static std::vector<CurvePoint> pointsMoving(const std::vector<CurvePoint>& points, std::size_t index, double a,
                                                double b, double w, double h);

    void refresh();
    std::optional<std::size_t> selectedIndex() const;
    void select(std::optional<std::size_t> index);
    void addPoint();
    void deleteSelectedPoint();
    QWidget* graph() const { return graph_; }
    const ToneCurvePathCache& pathCache() const { return pathCache_; }
    std::vector<CurvePoint> points() const { return get_(); }

    // From the graph's pointer events, in graph coordinates.
    void pointerChanged(double x, double y);
    void pointerEnded(std::optional<std::pair<double, double>> at);
    void paintGraph(QWidget& graph);
    // The graph's margin around its plot, wide enough for a whole handle at a corner.
    static constexpr int kPlotInset = 5;
    double plotWidth() const;
    double plotHeight() const;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void commitPoints(const std::vector<CurvePoint>& points);
    void finishEdit();
    void beginGesture(double x, double y);
    void dragSelectedPoint(double x, double y);
    void contextChanged();
    void showSelection();
    ColorNumericSlider* coordinateSlider(const QString& title, bool input);

    std::shared_ptr<StudioStore> store_;
    std::function<std::vector<CurvePoint>()> get_;
    std::function<void(const std::vector<CurvePoint>&)> set_;
    QColor color_;
    std::optional<std::size_t> selected_;
    bool editing_ = false;
    bool gestureActive_ = false;
    double grabDX_ = 0;
    double grabDY_ = 0;
    bool ignoreUntilMouseUp_ = false;
    bool pointerActive_ = false;
    ToneCurvePathCache pathCache_;
    QWidget* graph_ = nullptr;
    QComboBox* picker_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* delete_ = nullptr;
    QWidget* coordinates_ = nullptr;
    ColorNumericSlider* input_ = nullptr;
    ColorNumericSlider* output_ = nullptr;
    std::unique_ptr<ColorEditingContextWatch> watch_;
};

}  // namespace kavri
