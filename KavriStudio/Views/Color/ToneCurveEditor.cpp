/*
 * Edits a tone curve by pointer, by point picker and by number fields, reading the points through
 * get_ and writing them through set_ without keeping a copy. Pointer events go from the graph to
 * pointerChanged and pointerEnded, which find or insert a point, move it and commit. The insert
 * and move rules are pure functions shared by the pointer, the buttons and the fields.
 * commitPoints opens a store edit at the first real change and finishEdit closes it, so a whole
 * gesture is one undo step. Only the selected index is remembered, and it is checked against the
 * current curve at each use.
 */
#include "ToneCurveEditor.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "ColorWheelEditor.hpp"
#include "Platform/Interface/LostReleaseWatch.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

constexpr double kGrabDistance = 14;     // points from a point's centre that grab it
constexpr double kSameX = 0.0002;        // a click this close to a point's x selects that point
// Smallest distance in x that a moved inner point keeps from its neighbours, so the points stay in
// strictly rising order.
constexpr double kNeighbourGap = 0.000100001;

// The square drawing surface. It holds no curve state: painting and left-button events are passed
// to the editor.
class CurveGraph : public QWidget {
public:
    explicit CurveGraph(ToneCurveEditor* editor) : QWidget(editor), editor_(editor) {
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setMinimumSize(80, 80);
        setAccessibleName(QStringLiteral("곡선 편집"));
        setAccessibleDescription(QStringLiteral("아래 점 선택과 입력·출력 수치로 조절할 수 있습니다."));
        // Ends the gesture without a final position, so the point stays where the last move put it
        // and the edit is still closed.
        new LostReleaseWatch(*this, [editor] { editor->pointerEnded(std::nullopt); });
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }
    QSize sizeHint() const override { return {260, 260}; }

protected:
    // Square, whatever height the column offers.
    void resizeEvent(QResizeEvent*) override {
        // Setting the height causes another resize event; the comparison stops the repetition once
        // both sides match.
        if (height() != width()) setFixedHeight(width());
    }
    void paintEvent(QPaintEvent*) override { editor_->paintGraph(*this); }
    // Pointer positions are handed over in the plot's own points (inside the handle margin).
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) editor_->pointerChanged(plotX(e), plotY(e));
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (e->buttons() & Qt::LeftButton) editor_->pointerChanged(plotX(e), plotY(e));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) editor_->pointerEnded(std::pair{plotX(e), plotY(e)});
    }
    static double plotX(QMouseEvent* e) { return e->position().x() - ToneCurveEditor::kPlotInset; }
    static double plotY(QMouseEvent* e) { return e->position().y() - ToneCurveEditor::kPlotInset; }

private:
    ToneCurveEditor* editor_;
};

// Guards the divisions by w and h in the insert and move rules, and keeps NaN and infinity out of
// the curve.
bool usable(double a, double b, double w, double h) {
    return std::isfinite(w) && std::isfinite(h) && std::isfinite(a) && std::isfinite(b) && w > 0 && h > 0;
}

QPushButton* plainButton(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFont(studioFont(12.5));
    return button;
}

}  // namespace

ToneCurveEditor::ToneCurveEditor(std::shared_ptr<StudioStore> store, std::function<std::vector<CurvePoint>()> get,
                                 std::function<void(const std::vector<CurvePoint>&)> set, const QColor& color,
                                 QWidget* parent)
    : QWidget(parent), store_(std::move(store)), get_(std::move(get)), set_(std::move(set)), color_(color) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    graph_ = new CurveGraph(this);
    column->addWidget(graph_);

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    picker_ = new QComboBox(this);
    picker_->setAccessibleName(QStringLiteral("곡선 점 선택"));
    picker_->setFont(studioFont(12.5));
    // activated is sent for a user's choice only, so showSelection can set the current row without
    // coming back here. Item data -1 stands for no point.
    QObject::connect(picker_, &QComboBox::activated, picker_, [this](int index) {
        int value = picker_->itemData(index).toInt();
        select(value < 0 ? std::nullopt : std::optional<std::size_t>(static_cast<std::size_t>(value)));
    });
    row->addWidget(picker_, 1);
    add_ = plainButton(QStringLiteral("점 추가"), this);
    QObject::connect(add_, &QPushButton::clicked, add_, [this] { addPoint(); });
    row->addWidget(add_);
    delete_ = plainButton(QStringLiteral("점 삭제"), this);
    QObject::connect(delete_, &QPushButton::clicked, delete_, [this] { deleteSelectedPoint(); });
    row->addWidget(delete_);
    column->addLayout(row);

    coordinates_ = new QWidget(this);
    auto* fields = new QHBoxLayout(coordinates_);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(12);
    // coordinateSlider uses coordinates_ as the parent, so that widget has to exist first.
    input_ = coordinateSlider(QStringLiteral("입력"), true);
    output_ = coordinateSlider(QStringLiteral("출력"), false);
    fields->addWidget(input_);
    fields->addWidget(output_);
    column->addWidget(coordinates_);

    QLabel* hint = studioLabel(QStringLiteral("클릭으로 점 추가 · 드래그로 조절"), 12.5, QFont::Normal,
                               StudioPalette::secondaryText(), this);
    hint->setWordWrap(true);
    column->addWidget(hint);

    // Created after the widgets because its callback updates them.
    watch_ = std::make_unique<ColorEditingContextWatch>(*store_, [this] { contextChanged(); });
    refresh();
}

// The watch holds a callback into this editor, so it is destroyed while the other members are
// still alive.
ToneCurveEditor::~ToneCurveEditor() { watch_.reset(); }

// The input and output of the selected point, moved by the move rules and written straight
// through: a slider drag is bracketed by the slider, a typed value committed by the binding's owner.
ColorNumericSlider* ToneCurveEditor::coordinateSlider(const QString& title, bool input) {
    // Shows the point in percent and writes through pointsMoving with a plot of size 1 × 1. That
    // rule measures height from the top, hence the 1 - y: an output of 30 is passed as 0.7 and
    // stored as 0.3. Without a selection it reads 0 and writes nothing.
    ColorValueBinding value{[this, input] {
                                std::vector<CurvePoint> p = get_();
                                std::optional<std::size_t> i = selectedIndex();
                                if (!i) return 0.0;
                                return (input ? p[*i].x : p[*i].y) * 100;
                            },
                            [this, input](double v) {
                                std::vector<CurvePoint> p = get_();
                                std::optional<std::size_t> i = selectedIndex();
                                if (!std::isfinite(v) || !i) return;
                                const CurvePoint at = p[*i];
                                std::vector<CurvePoint> moved =
                                    input ? pointsMoving(p, *i, v / 100, 1 - at.y, 1, 1)
                                          : pointsMoving(p, *i, at.x, 1 - v / 100, 1, 1);
                                if (moved != p) set_(moved);
                            }};
    return new ColorNumericSlider(store_, title, value, 0, 100, QStringLiteral("%"), false, QString(), coordinates_);
}

// Turns a plot position, with b counted from the top, into curve values: (50, 25) in a 100 × 100
// plot is x 0.5, y 0.75. Gives the new points with the index to select, or none when the input is
// unusable, there are fewer than two points or the curve is full.
std::optional<ToneCurveEditor::Insertion> ToneCurveEditor::pointsInserting(const std::vector<CurvePoint>& points,
                                                                           double a, double b, double w, double h) {
    if (!usable(a, b, w, h)) return std::nullopt;
    const double x = std::clamp(a / w, 0.0, 1.0);
    const double y = std::clamp(1 - b / h, 0.0, 1.0);
    if (points.size() < 2) return std::nullopt;
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        if (std::abs(points[i].x - x) < std::abs(points[nearest].x - x)) nearest = i;
    // Returns the points unchanged, with the existing one selected. It comes before the limit test
    // so that this also works on a full curve, and it prevents two points with nearly the same x.
    if (std::abs(points[nearest].x - x) < kSameX) return Insertion{points, nearest};
    if (points.size() >= kMaxToneCurvePoints) return std::nullopt;
    // Inserting before the first larger x keeps the order: 0.4 into 0, 0.25, 1 goes to index 2.
    auto after = std::find_if(points.begin(), points.end(), [x](const CurvePoint& p) { return p.x > x; });
    const auto index = static_cast<std::size_t>(after - points.begin());
    std::vector<CurvePoint> inserted = points;
    inserted.insert(inserted.begin() + static_cast<std::ptrdiff_t>(index), CurvePoint{x, y});
    return Insertion{std::move(inserted), index};
}

// The first and last points move in height only; an inner one also moves in x, held between its
// neighbours. With neighbours at 0.2 and 0.6, a drag to 0.9 stops at 0.599899999. A bad index or
// unusable input returns the points as they were.
std::vector<CurvePoint> ToneCurveEditor::pointsMoving(const std::vector<CurvePoint>& points, std::size_t index, double a,
                                                      double b, double w, double h) {
    if (index >= points.size() || !usable(a, b, w, h)) return points;
    std::vector<CurvePoint> moved = points;
    CurvePoint& p = moved[index];
    if (index > 0 && index + 1 < points.size()) {
        const double lo = points[index - 1].x + kNeighbourGap;
        const double hi = points[index + 1].x - kNeighbourGap;
        // std::clamp is undefined when the lower bound exceeds the upper, so between neighbours
        // that are too close the x stays as it is.
        if (lo <= hi) p.x = std::clamp(a / w, lo, hi);
    }
    p.y = std::clamp(1 - b / h, 0.0, 1.0);
    return moved;
}

// The curve can shrink behind the editor's back, so an index past its end counts as no selection.
std::optional<std::size_t> ToneCurveEditor::selectedIndex() const {
    if (!selected_ || *selected_ >= get_().size()) return std::nullopt;
    return selected_;
}

void ToneCurveEditor::select(std::optional<std::size_t> index) {
    selected_ = index;
    showSelection();
}

void ToneCurveEditor::refresh() {
    const std::vector<CurvePoint> points = get_();
    // Row texts depend on the position alone, so moving points needs no rebuild, only a change of
    // their number does. The extra row is the "no point" entry: 4 points make 5 rows.
    if (picker_->count() != static_cast<int>(points.size()) + 1) {
        picker_->clear();
        picker_->addItem(QStringLiteral("점 선택"), -1);
        for (std::size_t i = 0; i < points.size(); ++i)
            picker_->addItem(QStringLiteral("점 %1").arg(i + 1), static_cast<int>(i));
    }
    showSelection();
}

void ToneCurveEditor::showSelection() {
    const std::vector<CurvePoint> points = get_();
    std::optional<std::size_t> index = selectedIndex();
    picker_->setCurrentIndex(index ? static_cast<int>(*index) + 1 : 0);
    add_->setEnabled(points.size() < kMaxToneCurvePoints);
    // The end points cannot be deleted, and their input field is disabled below because
    // pointsMoving holds their x.
    delete_->setEnabled(index && *index > 0 && *index + 1 < points.size());
    coordinates_->setVisible(index.has_value());
    if (index) {
        input_->setEnabled(*index > 0 && *index + 1 < points.size());
        input_->refresh();
        output_->refresh();
    }
    graph_->update();
}

// Unchanged points return early, so a click that alters nothing opens no edit. The edit has to be
// open before set_ writes, and it stays open until finishEdit.
void ToneCurveEditor::commitPoints(const std::vector<CurvePoint>& points) {
    if (points == get_()) return;
    if (!editing_) {
        store_->beginEditing();
        editing_ = true;
    }
    set_(points);
}

void ToneCurveEditor::finishEdit() {
    if (!editing_) return;
    // Cleared before closing, so a nested call made while the edit closes returns at once.
    editing_ = false;
    closeColorEdit(*store_);
}

// Grabs the nearest point within reach, measured in plot units; otherwise inserts one or, if that
// is refused, clears the selection. Of two equally near points the first wins.
void ToneCurveEditor::beginGesture(double x, double y) {
    const std::vector<CurvePoint> points = get_();
    const double w = plotWidth(), h = plotHeight();
    grabDX_ = grabDY_ = 0;
    std::optional<std::size_t> nearest;
    double distance = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        double d = std::hypot(w * points[i].x - x, h * (1 - points[i].y) - y);
        if (!nearest || d < distance) {
            nearest = i;
            distance = d;
        }
    }
    if (nearest && distance <= kGrabDistance) {
        selected_ = nearest;
        // Remembers how far the press missed the centre so the point does not jump. A point at
        // (100, 50) pressed at (104, 47) gives -4 and 3, which dragSelectedPoint adds to each
        // position.
        grabDX_ = w * points[*nearest].x - x;
        grabDY_ = h * (1 - points[*nearest].y) - y;
        return;
    }
    if (std::optional<Insertion> inserted = pointsInserting(points, x, y, w, h)) {
        // The offsets are still zero here, so the point follows the pointer exactly. If the rule
        // picked an existing point with the same x, the drag that follows brings it to the
        // pointer's height.
        selected_ = inserted->index;
        commitPoints(inserted->points);
    } else {
        selected_.reset();
    }
}

void ToneCurveEditor::dragSelectedPoint(double x, double y) {
    std::optional<std::size_t> index = selectedIndex();
    if (!index) return;
    commitPoints(pointsMoving(get_(), *index, x + grabDX_, y + grabDY_, plotWidth(), plotHeight()));
}

// Serves the press and the moves alike: the first call of a press starts the gesture, and each
// call then drags.
void ToneCurveEditor::pointerChanged(double x, double y) {
    pointerActive_ = true;
    if (ignoreUntilMouseUp_) return;
    if (!gestureActive_) {
        gestureActive_ = true;
        // Ends typing before beginGesture reads the points, so anything a field writes on ending
        // is already in them.
        store_->services().interface->endTextEditing();
        beginGesture(x, y);
    }
    dragSelectedPoint(x, y);
    refresh();
}

void ToneCurveEditor::pointerEnded(std::optional<std::pair<double, double>> at) {
    // The release position counts as a last move, unless none was given or the press is being
    // ignored. It has to come before finishEdit to belong to the same undo step.
    if (at && !ignoreUntilMouseUp_ && gestureActive_) dragSelectedPoint(at->first, at->second);
    finishEdit();
    gestureActive_ = false;
    ignoreUntilMouseUp_ = false;
    pointerActive_ = false;
    refresh();
}

void ToneCurveEditor::addPoint() {
    const std::vector<CurvePoint> points = get_();
    if (points.size() < 2 || points.size() >= kMaxToneCurvePoints) return;
    std::size_t widest = 0;
    // Finds the widest gap in x, the earlier one on a tie. For points at 0, 0.2 and 1 that is the
    // second gap, so the new x is 0.6.
    for (std::size_t i = 1; i + 1 < points.size(); ++i)
        if (points[i + 1].x - points[i].x > points[widest + 1].x - points[widest].x) widest = i;
    const double x = (points[widest].x + points[widest + 1].x) / 2;
    const double y = toneCurveValue(points, x);
    // The height goes in as 1 - y because pointsInserting counts from the top.
    std::optional<Insertion> inserted = pointsInserting(points, x, 1 - y, 1, 1);
    if (!inserted) return;
    selected_ = inserted->index;
    commitPoints(inserted->points);
    finishEdit();
    refresh();
}

void ToneCurveEditor::deleteSelectedPoint() {
    std::vector<CurvePoint> points = get_();
    std::optional<std::size_t> index = selectedIndex();
    // Keeping both ends means that at least two points always remain.
    if (!index || *index == 0 || *index + 1 >= points.size()) return;
    points.erase(points.begin() + static_cast<std::ptrdiff_t>(*index));
    commitPoints(points);
    selected_.reset();
    finishEdit();
    refresh();
}

// Commits what the drag has done so far and ignores the rest of the press, so later moves cannot
// write into the newly chosen target. The selection is dropped because its index belonged to the
// previous context.
void ToneCurveEditor::contextChanged() {
    if (gestureActive_) {
        finishEdit();
        ignoreUntilMouseUp_ = true;
    }
    selected_.reset();
    showSelection();
}

void ToneCurveEditor::hideEvent(QHideEvent* event) {
    // A hidden widget may get no release, so the open edit is closed here and the next press
    // starts fresh.
    if (gestureActive_ || editing_) {
        finishEdit();
        gestureActive_ = false;
        ignoreUntilMouseUp_ = false;
    }
    QWidget::hideEvent(event);
}

// Never negative; a size of 0 is then refused by usable, so a graph smaller than its margins edits
// nothing.
double ToneCurveEditor::plotWidth() const { return std::max(0, graph_->width() - 2 * kPlotInset); }
double ToneCurveEditor::plotHeight() const { return std::max(0, graph_->height() - 2 * kPlotInset); }

// Uses the same inset as the pointer positions, so what is drawn and what is grabbed coincide.
void ToneCurveEditor::paintGraph(QWidget& graph) {
    QPainter p(&graph);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(graph.rect(), QColor::fromRgbF(1, 1, 1, 0.025f));
    // The plot sits inside a margin so that the handles at its corners are drawn whole.
    p.translate(kPlotInset, kPlotInset);
    const double w = plotWidth(), h = plotHeight();
    QPainterPath grid;
    for (double k : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        grid.moveTo(w * k, 0);
        grid.lineTo(w * k, h);
        grid.moveTo(0, h * k);
        grid.lineTo(w, h * k);
    }
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.1f), 0.5));
    p.drawPath(grid);
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.15f), 1));
    p.drawLine(QPointF(0, h), QPointF(w, 0));
    const std::vector<CurvePoint> points = get_();
    const std::vector<CurvePoint> shape = pathCache_.path(points);
    QPainterPath curve;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        // The cached path already counts y from the top, unlike the curve points, which are
        // flipped for their handles below.
        const QPointF at(shape[i].x * w, shape[i].y * h);
        if (i == 0) curve.moveTo(at);
        else curve.lineTo(at);
    }
    p.setPen(QPen(color_, 1.5));
    p.drawPath(curve);
    p.setPen(Qt::NoPen);
    for (std::size_t i = 0; i < points.size(); ++i) {
        // An empty selection equals no index, so all handles are then white.
        p.setBrush(selected_ == i ? StudioPalette::accent() : QColor(Qt::white));
        p.drawEllipse(QPointF(w * points[i].x, h * (1 - points[i].y)), 4, 4);
    }
}

}  // namespace kavri
