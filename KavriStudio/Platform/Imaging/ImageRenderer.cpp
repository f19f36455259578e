#include "Platform/Imaging/ImageRenderer.hpp"

#include "Platform/Imaging/ImageNode.hpp"
#include "Platform/Imaging/LargePages.hpp"

#include "Platform/Foundation/HalfFloat.hpp"
#include "Platform/Foundation/LargeBlockPool.hpp"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kavri::imaging {
namespace {

struct NodeInfo {
    PixelRect extentPixels;
    PixelRect needed;
    bool materialise = false;
    // A general kernel read only through per-pixel and crop nodes on the way to the root: computed
    // tile by tile as the root's tiles are, never held whole.
    bool streamed = false;
    // An input of streamed kernels only, with a small margin: evaluated over each tile's region.
    bool perTile = false;
    bool reachedOnlyByTiles = false;  // the root, or read only by nodes evaluated in the root's tiles
    std::vector<const ImageNode*> users;
    std::shared_ptr<WorkingPixels> buffer;  // materialised pixels
    const WorkingPixels* readable = nullptr;  // materialised or source pixels
};

// A general kernel's reused tile made `count` pixels long: cleared first unless the kernel writes
// every pixel, when an earlier tile's pixels may stay in it.
void clearUnlessWrittenWhole(const ImageNode* kernel, std::vector<Color>& pixels, size_t count) {
    if (kernel->writesEveryPixel) pixels.resize(count);
    else pixels.assign(count, Color{});
}

// Buffers of one thread, taken and given back in stack order while a span is evaluated (a span that
// evaluates another takes the next one): `Size` elements each, handed out from `Offset` on.
template <class T, size_t Size, size_t Offset = 0>
class StackScratch {
public:
    T* take() {
        if (depth_ == blocks_.size()) blocks_.push_back(std::make_unique<T[]>(Size));
        return blocks_[depth_++].get() + Offset;
    }
    void give() { --depth_; }

private:
    std::vector<std::unique_ptr<T[]>> blocks_;
    size_t depth_ = 0;
};

// Span buffers.
thread_local StackScratch<Color, size_t(kStripWidth)> tScratch;

// Blocks of one type kept per thread in stack order, as the span buffers are (a kernel that renders in
// turn may run another tile on this thread before it returns); given back together.
template <class T>
struct BlockStack {
    static inline thread_local std::vector<std::unique_ptr<T>> blocks;
    static inline thread_local size_t depth = 0;
};
template <class T>
class BlocksOf {
public:
    BlocksOf() = default;
    BlocksOf(const BlocksOf&) = delete;
    BlocksOf& operator=(const BlocksOf&) = delete;
    ~BlocksOf() { BlockStack<T>::depth -= count_; }
    T& take() {
        auto& stack = BlockStack<T>::blocks;
        if (BlockStack<T>::depth == stack.size()) stack.push_back(std::make_unique<T>());
        ++count_;
        return *stack[BlockStack<T>::depth++];
    }

private:
    size_t count_ = 0;
};
// Tiles of general kernels, and the planes of kernels on planes (their inputs and results).
using TileBlocks = BlocksOf<WorkingPixels>;
using PlaneTiles = BlocksOf<PlanarPixels>;

// A span buffer of any length (the rows of a kernel's input tile are a little longer than a strip).
struct WideScratch {
    BlocksOf<std::vector<Color>> blocks;
    Color* take(int n) {
        std::vector<Color>& v = blocks.take();
        if (v.size() < size_t(n)) v.resize(size_t(n));
        return v.data();
    }
};

// Row y of planes from x, count pixels long, for reading (PlanarSpan has writable pointers).
PlanarSpan readPlanes(const PlanarPixels& planes, int x, int y, int count) {
    return const_cast<PlanarPixels&>(planes).span(x, y, count);
}

struct ScratchBlock {
    Color* data = tScratch.take();
    ~ScratchBlock() { tScratch.give(); }
};

// Four planes of a strip's row for straight spans. The planes lie a little more than a strip apart,
// so that they do not alias each other 4 KiB apart.
constexpr size_t kPlaneStride = size_t(kStripWidth) + 48;
thread_local StackScratch<float, kPlaneStride * 4 + 48, 40> tPlanes;

struct PlaneBlock {
    float* base = tPlanes.take();
    ~PlaneBlock() { tPlanes.give(); }
    PlanarSpan span(int x, int y, int count) const {
        return PlanarSpan{base, base + kPlaneStride, base + 2 * kPlaneStride, base + 3 * kPlaneStride, count, x, y};
    }
};

void clearPlanes(const PlanarSpan& p, int from, int to) {
    for (float* plane : {p.r, p.g, p.b, p.a}) std::fill(plane + from, plane + to, 0.0f);
}

// A streamed kernel's result over the tile this thread is evaluating: its pixels, or for a kernel on
// planes its planes, interleaved into pixels only when something reads them as pixels.
struct StreamedTile {
    const ImageNode* node;
    mutable const WorkingPixels* pixels;
    const PlanarPixels* planes;
};

// The streamed kernels' results of the tile this thread is evaluating. A kernel that renders in turn
// may run another tile on this thread before it returns, so each tile saves and restores it.
struct StreamedTiles {
    const void* plan = nullptr;
    std::vector<StreamedTile> tiles;
    TileBlocks* blocks = nullptr;  // where pixels made from planes are kept until the tile is done
};
thread_local const StreamedTiles* tStreamed = nullptr;

// Frames larger than this are written past the caches by a chain of straight steps (a UHD frame of
// working pixels is 127 MiB; an HD one, 32 MiB, is not).
constexpr size_t kWrittenPastCachesBytes = size_t(64) << 20;

// How much larger than a tile an input's region may be for that input to be evaluated per tile
// rather than held whole: the margin is computed twice, by the tiles on either side of it.
constexpr double kPerTileMarginLimit = 1.25;

// Pixel storage of finished renders, kept for the next render of the same size: a preview
// renders the same sizes frame after frame, and fresh memory costs a page fault per 4 KiB.
class BufferPool {
public:
    static BufferPool& shared() {
        static BufferPool pool;
        return pool;
    }

    // Pixels over r; their values are left from an earlier render and must all be written.
    std::shared_ptr<WorkingPixels> take(const PixelRect& r) {
        const size_t count = size_t(r.area());
        auto pixels = std::make_shared<WorkingPixels>();
        pixels->rect = r;
        {
            std::lock_guard lock(mutex_);
            auto it = std::find_if(free_.begin(), free_.end(), [&](const std::vector<Color>& v) { return v.size() == count; });
            if (it != free_.end()) {
                bytes_ -= it->size() * sizeof(Color);
                pixels->pixels = std::move(*it);
                free_.erase(it);
                return pixels;
            }
        }
        reserveInLargePages(pixels->pixels, count);
        pixels->pixels.resize(count);
        return pixels;
    }

    void give(std::vector<Color>&& pixels) {
        const size_t bytes = pixels.size() * sizeof(Color);
        if (bytes == 0 || bytes > kLimit) return;
        std::lock_guard lock(mutex_);
        free_.push_back(std::move(pixels));
        bytes_ += bytes;
        while (bytes_ > kLimit) {  // the oldest go first
            bytes_ -= free_.front().size() * sizeof(Color);
            free_.pop_front();
        }
    }

private:
    static constexpr size_t kLimit = size_t(256) << 20;
    std::mutex mutex_;
    std::deque<std::vector<Color>> free_;
    size_t bytes_ = 0;
};

// Where one span of an axis-aligned warp samples its input: for each pixel the left column and
// its weight, computed as WorkingPixels::sample computes them from the warp's point. Kept per
// thread, since the rows of a strip share them.
struct WarpColumns {
    double a = 0, c = 0, tx = 0;
    int x = 0, count = -1;
    std::vector<int> left;
    std::vector<float> weight;

    void prepare(const AffineTransform& inv, int spanX, int n, double centreY) {
        if (count == n && x == spanX && a == inv.a && c == inv.c && tx == inv.tx) return;
        a = inv.a, c = inv.c, tx = inv.tx, x = spanX, count = n;
        left.resize(size_t(n));
        weight.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            // c is zero, so c·y adds nothing whatever the row: every row gets the same columns.
            const double u = inv.apply(Point{spanX + i + 0.5, centreY}).x - 0.5;
            const double fu = std::floor(u);
            left[size_t(i)] = int(fu);
            weight[size_t(i)] = float(u - fu);
        }
    }
};

// The bilinear samples of a warp without rotation or shear over count pixels of row y from x:
// the same texels, weights and arithmetic as WorkingPixels::sample at each pixel's point, but
// the row and its weight are found once (b is zero, so every pixel of the row gets them) and
// the columns once per strip.
void sampleAxisAligned(const AffineTransform& inv, const WorkingPixels& in, int x, int y, int n, Color* out) {
    thread_local WarpColumns columns;
    const double centreY = y + 0.5;
    columns.prepare(inv, x, n, centreY);
    const double v = inv.apply(Point{x + 0.5, centreY}).y - 0.5;
    const double fv = std::floor(v);
    const int j = int(fv);
    const float ty = float(v - fv);
    const PixelRect& r = in.rect;
    const Color* top = j >= r.y && j < r.maxY() ? in.row(j) - r.x : nullptr;
    const Color* bottom = j + 1 >= r.y && j + 1 < r.maxY() ? in.row(j + 1) - r.x : nullptr;
    const int* left = columns.left.data();
    const float* weight = columns.weight.data();
    const auto texel = [&](const Color* row, int i) { return row && i >= r.x && i < r.maxX() ? row[i] : Color{}; };
    for (int k = 0; k < n; ++k) {
        const int i = left[k];
        const float tx = weight[k];
        Color c00, c10, c01, c11;
        if (top && bottom && i >= r.x && i + 1 < r.maxX()) {
            c00 = top[i];
            c10 = top[i + 1];
            c01 = bottom[i];
            c11 = bottom[i + 1];
        } else {
            c00 = texel(top, i);
            c10 = texel(top, i + 1);
            c01 = texel(bottom, i);
            c11 = texel(bottom, i + 1);
        }
        const Color upper = c00 * (1 - tx) + c10 * tx;
        const Color lower = c01 * (1 - tx) + c11 * tx;
        out[k] = upper * (1 - ty) + lower * ty;
    }
}

PixelRect extentPixels(const Rect& extent) {
    if (extent.isEmpty()) return {};
    return PixelRect::enclosing(extent);
}

class Plan {
public:
    Plan(const Image& root, const PixelRect& rect) {
        visit(root.node().get());
        NodeInfo& r = info_[root.node().get()];
        r.needed = rect.intersection(r.extentPixels);
        for (auto it = order_.rbegin(); it != order_.rend(); ++it) propagate(*it);
        chooseStreamed(root.node().get());
        for (const ImageNode* n : order_) materialise(n);
    }

    ~Plan() {
        for (auto& [node, inf] : info_)
            if (inf.buffer && inf.buffer.use_count() == 1) BufferPool::shared().give(std::move(inf.buffer->pixels));
    }
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;

    void evalSpan(const ImageNode* node, int x, int y, int n, Color* out) const {
        const NodeInfo& inf = info_.at(node);
        if (const WorkingPixels* ready = readyPixels(node, inf)) {
            ready->readSpan(x, y, n, out);
            return;
        }
        const PixelRect& e = node->kind == ImageNode::Kind::crop ? cropPixels(node, inf) : inf.extentPixels;
        if (y < e.y || y >= e.maxY() || x + n <= e.x || x >= e.maxX()) {
            std::fill(out, out + n, Color{});
            return;
        }
        int x0 = std::max(x, e.x), x1 = std::min(x + n, e.maxX());
        std::fill(out, out + (x0 - x), Color{});
        std::fill(out + (x1 - x), out + n, Color{});
        evalInside(node, x0, y, x1 - x0, out + (x0 - x));
    }

    const NodeInfo& info(const ImageNode* n) const { return info_.at(n); }

    // The unpremultiplied planes of a chain of straight steps over p.count pixels of row p.y from
    // p.x: its input's span converted and every step run over it, as the chain's own span does
    // before it premultiplies; transparent outside the chain's extent.
    void evalStraight(const ImageNode* chain, const PlanarSpan& p) const {
        const PixelRect& e = info_.at(chain).extentPixels;
        const int x = p.x, y = p.y, n = p.count;
        const bool inside = y >= e.y && y < e.maxY() && x + n > e.x && x < e.maxX();
        const int x0 = inside ? std::max(x, e.x) : x + n, x1 = inside ? std::min(x + n, e.maxX()) : x + n;
        clearPlanes(p, 0, x0 - x);
        clearPlanes(p, x1 - x, n);
        if (x0 == x1) return;
        const PlanarSpan part{p.r + (x0 - x), p.g + (x0 - x), p.b + (x0 - x), p.a + (x0 - x), x1 - x0, x0, y};
        // A first input that lies ready as planes or pixels in memory is read there, not copied into
        // a span.
        const ImageNode* first = chain->inputs[0].node().get();
        PlanarSpan held{};
        if (readyPlanes(first, x0, y, part.count, held)) {
            unpremultiplyPlanes(held, part);
        } else if (const Color* ready = readyRow(first, x0, y, part.count)) {
            toStraightPlanes(ready, part);
        } else {
            WideScratch scratch;
            Color* pixels = scratch.take(part.count);
            evalSpan(first, x0, y, part.count, pixels);
            toStraightPlanes(pixels, part);
        }
        for (const StraightSpanFunction& step : chain->straightSteps) step(part);
    }

    // Runs f over the strips of rect on all cores, with the streamed kernels computed for each strip
    // first. The strips are those of every render, so that steps that depend on where a span starts
    // (a position computed from the span's first pixel) round as they always have.
    template <class F>
    void forEachRootTile(const PixelRect& rect, F f) const {
        if (streamed_.empty()) {
            forEachTile(rect, f);
            return;
        }
        forEachTile(rect, [&](const PixelRect& t) {
            TileBlocks blocks;
            PlaneTiles planes;
            StreamedTiles tiles{this, {}, &blocks};
            const StreamedTiles* outer = tStreamed;
            for (const ImageNode* g : streamed_) computeStreamed(g, t, blocks, planes, tiles);
            tStreamed = &tiles;
            f(t);
            tStreamed = outer;
        });
    }

private:
    std::vector<const ImageNode*> order_;  // inputs before the nodes that use them
    std::unordered_map<const ImageNode*, NodeInfo> info_;
    std::vector<const ImageNode*> streamed_;  // in order_'s order

    // Where n pixels of row y from x of node lie ready in memory, looking through crops that keep
    // all of them (the crop that ends a filter's stage), or null.
    const Color* readyRow(const ImageNode* node, int x, int y, int n) const {
        for (;;) {
            const NodeInfo& inf = info_.at(node);
            if (const WorkingPixels* ready = readyPixels(node, inf)) {
                const PixelRect& r = ready->rect;
                return y >= r.y && y < r.maxY() && x >= r.x && x + n <= r.maxX() ? ready->row(y) + (x - r.x) : nullptr;
            }
            if (node->kind != ImageNode::Kind::crop) return nullptr;
            const PixelRect kept = cropPixels(node, inf);
            if (y < kept.y || y >= kept.maxY() || x < kept.x || x + n > kept.maxX()) return nullptr;
            node = node->inputs[0].node().get();
        }
    }

    const WorkingPixels* readyPixels(const ImageNode* node, const NodeInfo& inf) const {
        if (inf.readable || !inf.streamed) return inf.readable;
        static const WorkingPixels kNothing;
        if (tStreamed && tStreamed->plan == this)
            for (const StreamedTile& s : tStreamed->tiles) {
                if (s.node != node) continue;
                if (!s.pixels) {
                    WorkingPixels& pixels = tStreamed->blocks->take();
                    const PixelRect& r = s.planes->rect;
                    pixels.rect = r;
                    pixels.pixels.resize(size_t(r.area()));
                    for (int y = r.y; y < r.maxY(); ++y) planesToPixels(readPlanes(*s.planes, r.x, y, r.width), pixels.row(y));
                    s.pixels = &pixels;
                }
                return s.pixels;
            }
        return &kNothing;  // not needed by this tile
    }

    // Where n pixels of row y from x of node lie ready as planes (the tile of a streamed kernel on
    // planes), looking through crops that keep all of them; false if they do not.
    bool readyPlanes(const ImageNode* node, int x, int y, int n, PlanarSpan& planes) const {
        for (;;) {
            const NodeInfo& inf = info_.at(node);
            if (node->kind == ImageNode::Kind::general) {
                if (!inf.streamed || !node->planarGeneral || !tStreamed || tStreamed->plan != this) return false;
                for (const StreamedTile& s : tStreamed->tiles) {
                    if (s.node != node) continue;
                    const PixelRect& r = s.planes->rect;
                    if (y < r.y || y >= r.maxY() || x < r.x || x + n > r.maxX()) return false;
                    planes = readPlanes(*s.planes, x, y, n);
                    return true;
                }
                return false;
            }
            if (node->kind != ImageNode::Kind::crop || inf.readable) return false;
            const PixelRect kept = cropPixels(node, inf);
            if (y < kept.y || y >= kept.maxY() || x < kept.x || x + n > kept.maxX()) return false;
            node = node->inputs[0].node().get();
        }
    }

    // The input of kernel g on planes for its result over r: its planes over the region r needs
    // (clipped to what is needed of it). A chain of straight steps evaluated per tile hands over its
    // planes premultiplied; anything else has its pixels split into planes.
    void planarInput(const ImageNode* g, const PixelRect& r, PlanarPixels& planes) const {
        const ImageNode* in = g->inputs[0].node().get();
        const NodeInfo& ii = info_.at(in);
        planes.fit(PixelRect::enclosing(g->roi(0, r.rect())).intersection(ii.needed));
        const PixelRect& rect = planes.rect;
        const ImageNode* chain = ii.perTile ? straightChain(in) : nullptr;
        if (chain && info_.at(chain).readable) chain = nullptr;  // held whole: read as pixels
        for (int y = rect.y; y < rect.maxY(); ++y) {
            const PlanarSpan row = planes.span(rect.x, y, rect.width);
            if (chain) {
                evalStraight(chain, row);
                premultiplyPlanes(row);
                continue;
            }
            if (const Color* ready = readyRow(in, rect.x, y, rect.width)) {
                pixelsToPlanes(ready, row);
                continue;
            }
            WideScratch scratch;
            Color* pixels = scratch.take(rect.width);
            evalSpan(in, rect.x, y, rect.width, pixels);
            pixelsToPlanes(pixels, row);
        }
    }

    // Streaming pays where a general kernel is followed only by per-pixel steps and crops up to
    // the root: its result then never goes to memory whole, and an input with a small margin (a
    // chain of per-pixel steps before a small filter) is evaluated per tile instead of whole.
    void chooseStreamed(const ImageNode* root) {
        for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
            const ImageNode* n = *it;
            NodeInfo& inf = info_[n];
            inf.reachedOnlyByTiles = n == root || (!inf.users.empty() && std::all_of(inf.users.begin(), inf.users.end(), [&](const ImageNode* u) {
                const NodeInfo& ui = info_[u];
                return (u->kind == ImageNode::Kind::point || u->kind == ImageNode::Kind::crop) && !ui.materialise && ui.reachedOnlyByTiles;
            }));
        }
        for (const ImageNode* n : order_) {
            NodeInfo& inf = info_[n];
            if (n->kind != ImageNode::Kind::general || !inf.reachedOnlyByTiles || inf.needed.isEmpty()) continue;
            inf.streamed = true;
            inf.materialise = false;
            streamed_.push_back(n);
        }
        for (const ImageNode* g : streamed_) {
            const NodeInfo& gi = info_[g];
            const PixelRect sample{gi.needed.x, gi.needed.y, std::min(kStripWidth, gi.needed.width), std::min(kStripHeight, gi.needed.height)};
            for (size_t i = 0; i < g->inputs.size(); ++i) {
                const ImageNode* in = g->inputs[i].node().get();
                NodeInfo& ii = info_[in];
                if (ii.perTile || in->kind == ImageNode::Kind::source || in->kind == ImageNode::Kind::general) continue;
                const bool onlyStreamedUsers = std::all_of(ii.users.begin(), ii.users.end(), [&](const ImageNode* u) { return info_[u].streamed; });
                const double margin = double(PixelRect::enclosing(g->roi(int(i), sample.rect())).area()) / double(sample.area());
                if (!onlyStreamedUsers || !(margin <= kPerTileMarginLimit)) continue;
                ii.perTile = true;
                ii.materialise = false;
            }
        }
    }

    // The streamed kernel g over tile t (clipped to what it is needed for), its per-tile inputs
    // evaluated first; the pixels stay in blocks until the tile is done.
    void computeStreamed(const ImageNode* g, const PixelRect& t, TileBlocks& blocks, PlaneTiles& planes, StreamedTiles& tiles) const {
        const NodeInfo& gi = info_.at(g);
        const PixelRect r = t.intersection(gi.needed);
        if (r.isEmpty()) return;
        if (g->planarGeneral) {
            PlanarPixels& input = planes.take();
            planarInput(g, r, input);
            PlanarPixels& out = planes.take();
            out.fit(r);
            g->planarGeneral(out, input);
            tiles.tiles.push_back(StreamedTile{g, nullptr, &out});
            return;
        }
        std::vector<const WorkingPixels*> inputs;
        for (size_t i = 0; i < g->inputs.size(); ++i) {
            const ImageNode* in = g->inputs[i].node().get();
            const NodeInfo& ii = info_.at(in);
            if (!ii.perTile) {
                inputs.push_back(readable(in));
                continue;
            }
            WorkingPixels& pixels = blocks.take();
            pixels.rect = PixelRect::enclosing(g->roi(int(i), r.rect())).intersection(ii.needed);
            pixels.pixels.resize(size_t(pixels.rect.area()));  // every pixel is written below
            for (int y = pixels.rect.y; y < pixels.rect.maxY(); ++y) evalSpan(in, pixels.rect.x, y, pixels.rect.width, pixels.row(y));
            inputs.push_back(&pixels);
        }
        WorkingPixels& out = blocks.take();
        // Kernels may leave pixels unwritten (transparent), so the reused tile starts cleared,
        // unless the kernel writes every one.
        out.rect = r;
        clearUnlessWrittenWhole(g, out.pixels, size_t(r.area()));
        g->general(out, inputs);
        tiles.tiles.push_back(StreamedTile{g, &out, nullptr});
    }

    static PixelRect cropPixels(const ImageNode* node, const NodeInfo& inf) {
        return PixelRect::covering(node->cropRect).intersection(inf.extentPixels);
    }

    void visit(const ImageNode* n) {
        if (info_.count(n)) return;
        info_[n].extentPixels = extentPixels(n->extent);
        for (const Image& in : n->inputs) {
            visit(in.node().get());
            info_[in.node().get()].users.push_back(n);
        }
        order_.push_back(n);
    }

    void need(const ImageNode* input, const PixelRect& r) {
        NodeInfo& inf = info_[input];
        inf.needed = inf.needed.unionWith(r.intersection(inf.extentPixels));
    }

    void propagate(const ImageNode* n) {
        NodeInfo& inf = info_[n];
        if (inf.needed.isEmpty()) return;
        switch (n->kind) {
        case ImageNode::Kind::source:
            break;
        case ImageNode::Kind::point:
            for (const Image& in : n->inputs) need(in.node().get(), inf.needed);
            break;
        case ImageNode::Kind::crop:
            need(n->inputs[0].node().get(), inf.needed.intersection(PixelRect::covering(n->cropRect)));
            break;
        case ImageNode::Kind::warp:
        case ImageNode::Kind::general:
            for (size_t i = 0; i < n->inputs.size(); ++i) {
                const ImageNode* in = n->inputs[i].node().get();
                need(in, PixelRect::enclosing(n->roi(int(i), inf.needed.rect())));
                if (in->kind != ImageNode::Kind::source) info_[in].materialise = true;
            }
            if (n->kind == ImageNode::Kind::general) inf.materialise = true;
            break;
        }
    }

    void materialise(const ImageNode* n) {
        NodeInfo& inf = info_[n];
        if (n->kind == ImageNode::Kind::source) {
            inf.readable = n->buffer.get();
            return;
        }
        if (!inf.materialise || inf.needed.isEmpty() || inf.streamed || inf.perTile) return;
        std::shared_ptr<WorkingPixels> buffer = BufferPool::shared().take(inf.needed);
        if (n->planarGeneral) {
            forEachTile(inf.needed, [&](const PixelRect& t) {
                PlaneTiles planes;
                PlanarPixels& input = planes.take();
                planarInput(n, t, input);
                PlanarPixels& out = planes.take();
                out.fit(t);
                n->planarGeneral(out, input);
                for (int y = t.y; y < t.maxY(); ++y) planesToPixels(out.span(t.x, y, t.width), buffer->row(y) + (t.x - inf.needed.x));
            }, kTileSize, kTileSize);
        } else if (n->kind == ImageNode::Kind::general) {
            std::vector<const WorkingPixels*> inputs;
            for (const Image& in : n->inputs) inputs.push_back(readable(in.node().get()));
            forEachTile(inf.needed, [&](const PixelRect& t) {
                TileBlocks blocks;
                WorkingPixels& tile = blocks.take();
                // Kernels may leave pixels unwritten (transparent), so the reused tile starts cleared,
                // unless the kernel writes every one.
                tile.rect = t;
                clearUnlessWrittenWhole(n, tile.pixels, size_t(t.area()));
                n->general(tile, inputs);
                for (int y = t.y; y < t.maxY(); ++y)
                    std::memcpy(buffer->row(y) + (t.x - inf.needed.x), tile.row(y), sizeof(Color) * size_t(t.width));
            }, kTileSize, kTileSize);
        } else {
            forEachTile(inf.needed, [&](const PixelRect& t) {
                for (int y = t.y; y < t.maxY(); ++y) evalSpan(n, t.x, y, t.width, buffer->row(y) + (t.x - inf.needed.x));
            });
        }
        inf.buffer = buffer;
        inf.readable = buffer.get();
    }

    const WorkingPixels* readable(const ImageNode* n) const {
        static const WorkingPixels kNothing;
        const WorkingPixels* p = info_.at(n).readable;
        return p ? p : &kNothing;
    }

    void evalInside(const ImageNode* node, int x, int y, int n, Color* out) const {
        switch (node->kind) {
        case ImageNode::Kind::source:
            node->buffer->readSpan(x, y, n, out);
            return;
        case ImageNode::Kind::crop:
            evalSpan(node->inputs[0].node().get(), x, y, n, out);
            return;
        case ImageNode::Kind::point:
            evalPoint(node, x, y, n, out);
            return;
        case ImageNode::Kind::warp:
            evalWarp(node, x, y, n, out);
            return;
        case ImageNode::Kind::general:
            std::fill(out, out + n, Color{});  // not needed here: its ROI was empty
            return;
        }
    }

    void evalPoint(const ImageNode* node, int x, int y, int n, Color* out) const {
        size_t k = node->inputs.size();
        if (k == 0) {
            node->span(out, nullptr, x, y, n);
            return;
        }
        // A chain of straight steps over a kernel's planes starts from them, never interleaved.
        PlanarSpan held{};
        if (!node->straightSteps.empty() && readyPlanes(node->inputs[0].node().get(), x, y, n, held)) {
            PlaneTiles planes;
            PlanarPixels& block = planes.take();
            block.fit(PixelRect{x, y, n, 1});
            const PlanarSpan p = block.span(x, y, n);
            unpremultiplyPlanes(held, p);
            for (const StraightSpanFunction& step : node->straightSteps) step(p);
            fromStraightPlanes(p, out);
            return;
        }
        const Color* ins[16];
        k = std::min<size_t>(k, 16);
        // A first input whose pixels lie ready in memory is read there, not copied into the span.
        if (const Color* ready = readyRow(node->inputs[0].node().get(), x, y, n)) {
            ins[0] = ready;
        } else {
            evalSpan(node->inputs[0].node().get(), x, y, n, out);
            ins[0] = out;
        }
        for (size_t i = 1; i < k; ++i) {
            Color* s = tScratch.take();
            evalSpan(node->inputs[i].node().get(), x, y, n, s);
            ins[i] = s;
        }
        node->span(out, ins, x, y, n);
        for (size_t i = 1; i < k; ++i) tScratch.give();
    }

    void evalWarp(const ImageNode* node, int x, int y, int n, Color* out) const {
        const WorkingPixels* in = readable(node->inputs[0].node().get());
        if (node->axisAligned && node->sampling == Sampling::bilinear) {
            sampleAxisAligned(node->inverse, *in, x, y, n, out);
            return;
        }
        thread_local std::unique_ptr<Point[]> pts = std::make_unique<Point[]>(kStripWidth);
        node->warp(x, y, n, pts.get());
        if (node->sampling == Sampling::nearest) {
            for (int i = 0; i < n; ++i) out[i] = in->at(int(std::floor(pts[i].x)), int(std::floor(pts[i].y)));
        } else {
            for (int i = 0; i < n; ++i) out[i] = in->sample(pts[i].x, pts[i].y);
        }
    }

public:
    template <class F>
    static void forEachTile(const PixelRect& r, F f, int width = kStripWidth, int height = kStripHeight) {
        int cols = (r.width + width - 1) / width, rows = (r.height + height - 1) / height;
        tbb::parallel_for(0, cols * rows, [&](int i) {
            int tx = r.x + (i % cols) * width, ty = r.y + (i / cols) * height;
            f(PixelRect{tx, ty, std::min(width, r.maxX() - tx), std::min(height, r.maxY() - ty)});
        });
    }
};

}  // namespace

void renderSpans(const Image& image, const PixelRect& rect, const SpanSink& sink) {
    if (rect.isEmpty()) return;
    Plan plan(image, rect);
    const ImageNode* root = image.node().get();
    plan.forEachRootTile(rect, [&](const PixelRect& t) {
        ScratchBlock block;
        for (int y = t.y; y < t.maxY(); ++y) {
            plan.evalSpan(root, t.x, y, t.width, block.data);
            sink(t.x, y, t.width, block.data);
        }
    });
}

void renderStraightPlanes(const Image& image, const PixelRect& rect, const PlanarSink& sink) {
    if (rect.isEmpty()) return;
    Plan plan(image, rect);
    const ImageNode* root = image.node().get();
    const ImageNode* chain = straightChain(root);
    if (chain && plan.info(chain).readable) chain = nullptr;  // held whole: read as pixels
    plan.forEachRootTile(rect, [&](const PixelRect& t) {
        PlaneBlock planes;
        for (int y = t.y; y < t.maxY(); ++y) {
            const PlanarSpan p = planes.span(t.x, y, t.width);
            if (chain) {
                plan.evalStraight(chain, p);
            } else {
                ScratchBlock block;
                plan.evalSpan(root, t.x, y, t.width, block.data);
                toStraightPlanes(block.data, p);
            }
            sink(p);
        }
    });
}

void renderInto(const Image& image, WorkingPixels& out) {
    const PixelRect& rect = out.rect;
    if (rect.isEmpty()) return;
    Plan plan(image, rect);
    const ImageNode* root = image.node().get();
    // A frame of a chain of straight steps several times larger than the caches is written past them.
    const bool pastCaches = straightChain(root) && out.pixels.size() * sizeof(Color) > kWrittenPastCachesBytes;
    const Color* begin = pastCaches ? out.pixels.data() : nullptr;
    const Color* end = pastCaches ? out.pixels.data() + out.pixels.size() : nullptr;
    plan.forEachRootTile(rect, [&](const PixelRect& t) {
        WritesPastCaches streamed(begin, end);
        for (int y = t.y; y < t.maxY(); ++y) plan.evalSpan(root, t.x, y, t.width, out.row(y) + (t.x - rect.x));
    });
}

WorkingPixels renderPixels(const Image& image, const PixelRect& rect) {
    // A whole picture's pixels (the adjustment chain's kept filter result) are fresh memory: their
    // pages are faulted in on all cores first.
    WorkingPixels out;
    out.rect = rect;
    reserveInLargePages(out.pixels, size_t(std::max(rect.area(), 0LL)));
    out.pixels.resize(size_t(std::max(rect.area(), 0LL)));
    renderInto(image, out);
    return out;
}

namespace {

// The pages of a large picture let go, kept for the next picture of the same size: a photograph
// read after another of its size is written into pages already in place, where fresh ones are
// cleared by the system first (for 24 megapixels, about as long as converting them). At most one
// 24-megapixel picture is kept, and the system may take its pages back when short of memory.
constexpr std::size_t kKeptPictureBytes = std::size_t(256) << 20;

LargeBlockPool& pictureBlocks() {
    static LargeBlockPool pool(kKeptPictureBytes, true);
    return pool;
}

}  // namespace

std::shared_ptr<std::uint8_t[]> takePictureBlock(size_t bytes) { return pictureBlocks().take(bytes, false); }

HalfPixels::HalfPixels(PixelRect r) : rect(r) {
    std::shared_ptr<std::uint8_t[]> block = takePictureBlock(size_t(std::max(r.area(), 0LL)) * 4 * sizeof(std::uint16_t));
    values = std::shared_ptr<std::uint16_t[]>(block, reinterpret_cast<std::uint16_t*>(block.get()));
}

Image imageFromHalfPixels(std::shared_ptr<const HalfPixels> pixels) {
    auto node = std::make_shared<ImageNode>();
    node->kind = ImageNode::Kind::point;
    node->extent = pixels->rect.rect();
    // The renderer clips spans to the extent, so every span read here lies inside rect.
    node->span = [pixels](Color* out, const Color* const*, int x, int y, int n) {
        const std::uint16_t* src = pixels->row(y) + size_t(x - pixels->rect.x) * 4;
        halvesToFloats(src, &out[0].r, size_t(n) * 4);
    };
    return Image(std::move(node));
}

Image materialized(const Image& image, PixelStorage storage) {
    if (image.extent().isInfinite() || image.isEmpty()) return image;
    PixelRect rect = PixelRect::enclosing(image.extent());
    if (storage == PixelStorage::floatingPoint) return Image::fromPixels(renderPixels(image, rect));
    auto half = std::make_shared<HalfPixels>(rect);
    renderSpans(image, rect, [&](int x, int y, int n, const Color* px) {
        std::uint16_t* dst = half->row(y) + size_t(x - rect.x) * 4;
        floatsToHalves(&px[0].r, dst, size_t(n) * 4);
    });
    return imageFromHalfPixels(std::move(half));
}

}  // namespace kavri::imaging
