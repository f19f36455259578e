/*
 * Runs ONNX graphs on XNNPACK's kernels. readXnnpackNetwork builds a Plan, which walks the graph's
 * nodes in order, gives values their memory and appends a Step for a node that has work of its
 * own. Whatever the plan cannot do throws NotTaken, and the caller then gets null and turns to
 * OpenCV. XnnpackNetwork keeps copies of the plan: a pass holds one copy while it feeds the
 * inputs, runs the steps the asked outputs need and reads the results, since the next pass
 * overwrites the same buffers. Inputs of undeclared shapes go to an OpenCV network made on first
 * need.
 */
#include <xnnpack.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "Platform/Foundation/Log.hpp"
#include "Platform/Vision/DenseConvolution.hpp"
#include "Platform/Vision/NetworkCopies.hpp"
#include "Platform/Vision/OnnxGraph.hpp"
#include "Platform/Vision/ParallelLoopsForKernels.hpp"
#include "Platform/Vision/VisionModuleParts.hpp"

namespace kavri::vision::detail {

namespace {

// The graph asks for something this runner does not do: the network is run by the other engine.
struct NotTaken {
    // Reaches the detail of a ModelError when a pass or a further copy fails. While the first plan
    // is built it is dropped, and the change of engine is silent.
    std::string why;
};

// The handle operators are given for their loops, which run on the scheduler
// (ParallelLoopsForKernels.cpp); a pool of the library's own with no threads beside the caller,
// so that its loops, were they ever reached, would run in the calling thread.
pthreadpool_t kernelLoops() {
    // One pool serves all plans, made on the first call. It is null if creation failed, which
    // Plan's constructor checks.
    static const std::unique_ptr<pthreadpool, decltype(&pthreadpool_destroy)> pool(pthreadpool_create(1), &pthreadpool_destroy);
    return pool.get();
}

// The largest activation a plan makes, and the most memory its activations take together
// (elements), against a file that asks for absurd sizes: the networks' are a few million.
constexpr std::size_t kMostActivationValues = std::size_t(1) << 26;
// Both limits count floats: 2^26 of them take 256 MiB and 2^27 take 512 MiB. This one is charged
// per buffer, so a value placed in a reused buffer adds nothing to it.
constexpr std::size_t kMostPlanValues = std::size_t(1) << 27;

// How a value's elements lie in memory: a 4-D activation of the graph (N, C, H, W) is kept with
// its channels last (N, H, W, C), the layout the kernels work in; any other value lies in the
// graph's own order.
enum class Layout { channelsLast, plain };

// A handle, not an owner: copying it copies the pointer, and the floats stay in the plan's buffer.
// For an image of dims {1, 3, 192, 256}, dims keeps that order while the memory runs as {1, 192,
// 256, 3}.
struct Value {
    std::vector<std::size_t> dims;  // in the graph's order
    Layout layout = Layout::plain;
    float* data = nullptr;
    std::size_t buffer = 0;  // the plan's memory it lies in, shared with the values that alias it
    std::size_t count() const {
        std::size_t n = 1;
        for (const std::size_t d : dims) n *= d;
        return n;
    }
    // The dimensions in memory order.
    std::vector<std::size_t> memoryDims() const {
        // Relies on a channelsLast value having four dimensions, which each place that makes one
        // keeps to.
        if (layout == Layout::channelsLast) return {dims[0], dims[2], dims[3], dims[1]};
        return dims;
    }
};

using Operator = std::unique_ptr<xnn_operator, decltype(&xnn_delete_operator)>;

void check(xnn_status status, const char* what) {
    // A refusal by XNNPACK is treated like an unsupported operator: the plan is given up and the
    // network goes to the other engine.
    if (status != xnn_status_success) throw NotTaken{std::string(what) + " refused by XNNPACK"};
}

std::size_t dim(std::int64_t d) {
    // The sign is tested before the cast, since a negative number would turn into a huge unsigned
    // one. The upper bound also lets the later casts to uint32_t keep their value.
    if (d <= 0 || std::uint64_t(d) > kMostActivationValues) throw NotTaken{"a dimension out of range"};
    return std::size_t(d);
}

// NCHW values of a constant broadcast against a 4-D activation, moved to NHWC: its dimensions are
// taken as the last of four (numpy broadcasting), and it comes back with its NHWC dimensions.
std::vector<float> channelsLastConstant(const OnnxConstant& c, std::vector<std::size_t>& nhwc) {
    if (c.dims.size() > 4) throw NotTaken{"a constant of more than four dimensions"};
    std::array<std::size_t, 4> d{1, 1, 1, 1};
    // Aligned to the right, as broadcasting asks: dims {16, 1, 1} fill the last three places and
    // give N=1, C=16, H=1, W=1, which is returned as {1, 1, 1, 16}.
    for (std::size_t i = 0; i < c.dims.size(); ++i) d[4 - c.dims.size() + i] = dim(c.dims[i]);
    const auto [n, ch, h, w] = d;
    std::vector<float> out(c.floats.size());
    // With C=2, H=1, W=3, the source order 0 1 2 3 4 5 is written out as 0 3 1 4 2 5: both
    // channels of a position now stand side by side.
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t k = 0; k < ch; ++k)
            for (std::size_t y = 0; y < h; ++y)
                for (std::size_t x = 0; x < w; ++x) out[((a * h + y) * w + x) * ch + k] = c.floats[((a * ch + k) * h + y) * w + x];
    nhwc = {n, h, w, ch};
    return out;
}

// One network's operators, made for its declared input size, with the memory of every value and
// its own threads: runs one pass at a time.
class Plan {
public:
    // The positions of an input or output turned between the graph's order and the kernels' in
    // blocks of this many, on all cores.
    static constexpr std::size_t kTransposedBlock = 4096;

    // A plan that is constructed is ready to run: each operator has been created and bound to its
    // memory. A refusal anywhere in build() leaves by exception, and the members release what was
    // made so far.
    explicit Plan(const OnnxGraphRecord& graph) : pool_(kernelLoops()) {
        if (!pool_) throw NotTaken{"no thread pool"};
        build(graph);
    }

    // Fills a graph input from its values in the graph's (NCHW) order.
    void feed(const std::string& name, const std::vector<float>& nchw) {
        // Neither the name nor the number of values is checked against the graph here;
        // XnnpackNetwork::fits() has done both before a pass gets this far.
        const Value& v = values_.at(name);
        if (v.layout == Layout::plain) {
            std::copy(nchw.begin(), nchw.end(), v.data);
            return;
        }
        const std::size_t n = v.dims[0], c = v.dims[1], hw = v.dims[2] * v.dims[3];
        for (std::size_t a = 0; a < n; ++a)
            tbb::parallel_for(tbb::blocked_range<std::size_t>(0, hw, kTransposedBlock), [&](const tbb::blocked_range<std::size_t>& r) {
                // With one image, C=3 and four positions, channel 1 of position 2 is read from
                // 1*4+2 = 6 and written to 2*3+1 = 7. Ranges cover separate positions, so the
                // parallel parts never write the same element.
                for (std::size_t p = r.begin(); p < r.end(); ++p)
                    for (std::size_t k = 0; k < c; ++k) v.data[(a * hw + p) * c + k] = nchw[(a * c + k) * hw + p];
            });
    }

    // Runs the steps the named outputs depend on; the others (a head of the network whose answer
    // is not asked for) are left out.
    void run(const std::vector<std::string>& outputs) {
        // The selection is worked out once per list of names and kept. The map needs no lock
        // because a plan runs one pass at a time; the same names in another order make a second
        // entry.
        auto found = needed_.find(outputs);
        if (found == needed_.end()) found = needed_.emplace(outputs, neededNodes(outputs)).first;
        const std::vector<char>& needed = found->second;
        for (Step& s : steps_) {
            // A skipped step leaves whatever its buffer held before, so read() is meaningful only
            // for outputs named in this run.
            if (!needed[s.node]) continue;
            if (s.op) {
                // The operator already knows its sizes and pointers from its setup, so a run needs
                // nothing but the pool.
                if (xnn_run_operator(s.op.get(), pool_) != xnn_status_success) throw NotTaken{"a pass failed"};
            } else {
                s.own();
            }
        }
    }

    Tensor read(const std::string& name) const {
        // Does the reverse of feed(). The values are copied out, so the tensor stays valid once
        // the plan is lent to another pass.
        const Value& v = values_.at(name);
        Tensor t;
        for (const std::size_t d : v.dims) t.shape.push_back(int(d));
        t.values.resize(v.count());
        if (v.layout == Layout::plain) {
            std::copy(v.data, v.data + v.count(), t.values.begin());
            return t;
        }
        const std::size_t n = v.dims[0], c = v.dims[1], hw = v.dims[2] * v.dims[3];
        // The split is over positions within each image, and every part writes its own positions
        // in all channels of the result.
        for (std::size_t a = 0; a < n; ++a)
            tbb::parallel_for(tbb::blocked_range<std::size_t>(0, hw, kTransposedBlock), [&](const tbb::blocked_range<std::size_t>& r) {
                for (std::size_t k = 0; k < c; ++k)
                    for (std::size_t p = r.begin(); p < r.end(); ++p) t.values[(a * c + k) * hw + p] = v.data[(a * hw + p) * c + k];
            });
        return t;
    }

private:
    // Holds either an XNNPACK operator or, when op is null, a function of our own. Steps run in
    // the order they were added, which is the order of the graph's nodes.
    struct Step {
        Operator op{nullptr, &xnn_delete_operator};
        std::function<void()> own;
        std::size_t node = 0;  // the graph's node it computes
    };

    // The nodes whose values the outputs are computed from, by node index.
    std::vector<char> neededNodes(const std::vector<std::string>& outputs) const {
        // Walks backwards from the outputs. Nodes folded or fused into another are marked too;
        // they have no step, but the walk must pass through them to reach what they read.
        std::vector<char> needed(inputsOf_.size(), 0);
        std::vector<std::size_t> pending;
        const auto need = [&](const std::string& name) {
            const auto it = producer_.find(name);
            // A graph input or constant has no producer and ends the walk there. Marking a node
            // before it is pushed keeps one with several readers from being visited twice.
            if (it != producer_.end() && !needed[it->second]) {
                needed[it->second] = 1;
                pending.push_back(it->second);
            }
        };
        for (const std::string& name : outputs) need(name);
        while (!pending.empty()) {
            const std::size_t n = pending.back();
            pending.pop_back();
            for (const std::string& input : inputsOf_[n]) need(input);
        }
        return needed;
    }

    // Memory for a value, and the reads of it (and of the values aliasing it) still to be set up:
    // once none is left, a later value may take it over.
    struct Buffer {
        // Held by pointer so that the floats stay where they are when buffers_ grows: operators
        // and steps have already stored raw addresses into them.
        std::unique_ptr<float[]> data;
        std::size_t capacity = 0;
        int pending = 0;
        bool kept = false;  // a graph's input or output
        bool free = false;
    };

    // The smallest free buffer the value fits in, or a new one.
    std::size_t allocate(std::size_t count) {
        // With free capacities of 100, 250 and 400, a request for 200 takes 250, leaving the
        // largest for a value that needs it.
        std::optional<std::size_t> best;
        for (std::size_t i = 0; i < buffers_.size(); ++i)
            if (buffers_[i].free && buffers_[i].capacity >= count && (!best || buffers_[i].capacity < buffers_[*best].capacity)) best = i;
        if (best) {
            buffers_[*best].free = false;
            return *best;
        }
        planned_ += count;
        if (planned_ > kMostPlanValues) throw NotTaken{"activations too large together"};
        Buffer b;
        // The 16 extra floats are slack that capacity does not count, so a reused buffer is never
        // chosen on their account. The contents start out uninitialised; a step or feed() writes
        // them before they are read.
        b.data = std::make_unique_for_overwrite<float[]>(count + 16);
        b.capacity = count;
        buffers_.push_back(std::move(b));
        return buffers_.size() - 1;
    }

    // Names a value (a new one, or one aliasing another's memory) and counts its reads.
    void define(const std::string& name, const Value& v) {
        values_[name] = v;
        Buffer& b = buffers_[v.buffer];
        b.pending += readers_[name];
        // Once one name in the buffer is an input or output, the whole buffer stays reserved.
        // Without this a later step could write over an output before read() copies it.
        b.kept = b.kept || graphOutputs_.contains(name) || isInput_.contains(name);
    }

    // After a node is set up: the memory of what it read (and of what it made, unread) no later
    // node needs is free.
    void release(const OnnxNodeRecord& n) {
        // A convolution taking a padding in reads the padding's input.
        std::vector<std::string> inputs = n.inputs;
        // The folded Pad node itself never comes here, so its read of the source is settled by the
        // convolution that replaces it.
        for (std::string& input : inputs)
            if (const auto f = folded_.find(input); f != folded_.end()) input = f->second.source;
        // Reads are counted per mention: Add(x, x) counted two in readers_ and takes two away
        // here. Constants have no entry in values_ and are passed over.
        for (const std::string& input : inputs) {
            const auto it = values_.find(input);
            if (it != values_.end()) --buffers_[it->second.buffer].pending;
        }
        std::vector<std::string> touched = inputs;
        touched.insert(touched.end(), n.outputs.begin(), n.outputs.end());
        // The outputs are looked at as well, because a value nobody reads starts with no pending
        // reads and would otherwise hold its buffer for good.
        for (const std::string& name : touched) {
            const auto it = values_.find(name);
            if (it == values_.end()) continue;
            Buffer& b = buffers_[it->second.buffer];
            if (b.pending <= 0 && !b.kept) b.free = true;
        }
    }

    // Called while a node is being set up, before release() frees its inputs, so a new output
    // cannot be given the memory of a value that the same node reads.
    Value& make(const std::string& name, std::vector<std::size_t> dims, Layout layout) {
        std::size_t count = 1;
        for (const std::size_t d : dims) {
            // Dividing instead of multiplying keeps the test itself from overflowing. {1, 1, 8192,
            // 8192} is exactly 2^26 and passes; with two channels the last step finds 16384 > 8192
            // and is refused.
            if (d == 0 || count > kMostActivationValues / d) throw NotTaken{"an activation of an unusable size"};
            count *= d;
        }
        Value v;
        v.dims = std::move(dims);
        v.layout = layout;
        v.buffer = allocate(count);
        v.data = buffers_[v.buffer].data.get();
        define(name, v);
        return values_[name];
    }

    const Value& activation(const std::string& name) const {
        const auto it = values_.find(name);
        // Values are defined in node order, so a node listed before the one that makes its input
        // is refused here. So is a constant where a computed value is needed.
        if (it == values_.end()) throw NotTaken{"an input neither computed nor constant: " + name};
        return it->second;
    }

    const Value& image(const std::string& name) const {
        const Value& v = activation(name);
        // Four dimensions are not enough: the result of a Transpose or Reshape is plain, and a
        // kernel would take its rows for channels.
        if (v.layout != Layout::channelsLast) throw NotTaken{"an image operator on a value that is not an image"};
        return v;
    }

    void add(Operator op) {
        Step s;
        s.op = std::move(op);
        // Ties the step to the node being built, which is how run() decides whether to skip it.
        s.node = building_;
        steps_.push_back(std::move(s));
    }

    // Taken over right after creation, so that a refused setup, which throws, still deletes the
    // operator.
    static Operator adopt(xnn_operator_t op) { return Operator(op, &xnn_delete_operator); }

    // The range an activation that alone reads a node's output clamps it to, the activation then
    // taken into the node.
    std::pair<float, float> fusedRange(const OnnxGraphRecord& g, std::size_t index) {
        constexpr float inf = std::numeric_limits<float>::infinity();
        const std::string& out = g.nodes[index].outputs.at(0);
        // An infinite range means no clamping. It is returned when a second reader or the graph's
        // own output needs the values unclamped, or when the node is the last one.
        if (index + 1 >= g.nodes.size() || readers_[out] != 1 || graphOutputs_.contains(out)) return {-inf, inf};
        const OnnxNodeRecord& next = g.nodes[index + 1];
        // Only the directly following node is considered. An activation further down the list
        // keeps a step of its own.
        if (next.inputs.empty() || next.inputs[0] != out || next.outputs.size() != 1) return {-inf, inf};
        std::optional<std::pair<float, float>> range;
        if (next.op == "Relu") range = {0.0f, inf};
        // Covers a Clip whose limits are attributes. One that takes its limits as further inputs
        // is left to unary().
        if (next.op == "Clip" && next.inputs.size() == 1) range = {next.floatOr("min", -inf), next.floatOr("max", inf)};
        if (!range) return {-inf, inf};
        // Makes build() alias the activation's output to this node's instead of creating a step.
        // The caller must therefore hand the returned range to its kernel, or the clamping would
        // be lost.
        fused_.insert(index + 1);
        return *range;
    }

    // A padding with zeros of the rows and columns only, read by nothing but the input of one
    // convolution, is taken into that convolution's own padding: the same zeros meet the same
    // weights in the same sums, without the padded copy.
    void foldPaddings(const OnnxGraphRecord& g) {
        for (std::size_t i = 0; i < g.nodes.size(); ++i) {
            const OnnxNodeRecord& n = g.nodes[i];
            if (n.op != "Pad" || n.inputs.empty() || n.outputs.size() != 1 || n.stringOr("mode", "constant") != "constant") continue;
            const std::string& out = n.outputs[0];
            if (readers_[out] != 1 || graphOutputs_.contains(out)) continue;
            const OnnxConstant* pads = constant(g, n, 1);
            // An unsuitable padding is passed over here, not refused: build() still gets to pad(),
            // which can run it as a step of its own.
            if (!pads || !pads->integral || pads->ints.size() != 8) continue;
            if (n.inputs.size() > 2 && !n.inputs[2].empty()) {
                const OnnxConstant* v = constant(g, n, 2);
                // Negative zero compares equal to 0.0f, so its sign is tested separately; the
                // zeros a convolution pads with are positive.
                if (!v || v->floats.size() != 1 || v->floats[0] != 0.0f || std::signbit(v->floats[0])) continue;
            }
            const std::vector<std::int64_t>& p = pads->ints;
            // The eight numbers are the amounts before N, C, H, W and then after them. Indices 0,
            // 1, 4 and 5 concern batch and channels, which a convolution cannot pad.
            if (p[0] != 0 || p[1] != 0 || p[4] != 0 || p[5] != 0) continue;
            if (std::ranges::any_of(p, [](std::int64_t x) { return x < 0 || x > 1 << 16; })) continue;
            const auto reader = std::find_if(g.nodes.begin() + std::ptrdiff_t(i) + 1, g.nodes.end(), [&](const OnnxNodeRecord& r) {
                return std::ranges::find(r.inputs, out) != r.inputs.end();
            });
            // The padded value must be the convolution's image, at input 0, and appear there once;
            // as weights or bias it would have to exist as a value.
            if (reader == g.nodes.end() || reader->op != "Conv" || reader->inputs.at(0) != out ||
                std::count(reader->inputs.begin(), reader->inputs.end(), out) != 1)
                continue;
            // Keyed by the padded name, which the convolution looks up as its input. That name
            // never gets a Value of its own.
            folded_[out] = {n.inputs[0], std::size_t(p[2]), std::size_t(p[3]), std::size_t(p[6]), std::size_t(p[7])};
        }
    }

    void build(const OnnxGraphRecord& g) {
        // The names of outputs and the number of reads must be complete before the first value is
        // made, since define(), fusedRange() and foldPaddings() decide by them.
        for (const OnnxValueShape& o : g.outputs) graphOutputs_.insert(o.name);
        for (const OnnxNodeRecord& n : g.nodes)
            for (const std::string& i : n.inputs) ++readers_[i];
        foldPaddings(g);
        for (const OnnxValueShape& in : g.inputs) {
            std::vector<std::size_t> dims;
            for (const std::int64_t d : in.dims) dims.push_back(dim(d));
            if (dims.empty()) throw NotTaken{"an input without a fixed shape"};
            isInput_.insert(in.name);
            // The four-dimensional inputs are taken as images and stored with channels last;
            // feed() does the turning at each pass.
            make(in.name, dims, dims.size() == 4 ? Layout::channelsLast : Layout::plain);
        }
        for (std::size_t i = 0; i < g.nodes.size(); ++i) {
            const OnnxNodeRecord& n = g.nodes[i];
            if (n.outputs.size() != 1) throw NotTaken{"a node of several outputs"};
            building_ = i;
            // Recorded for folded and fused nodes too, before the jump below: inputsOf_ is indexed
            // by node number, and a gap would shift every later entry.
            inputsOf_.push_back(n.inputs);
            producer_[n.outputs[0]] = i;
            if (folded_.contains(n.outputs[0])) continue;  // made by the convolution that reads it
            // The clamping already happens in the node before, so the activation's output is just
            // a second name for the same memory.
            if (fused_.contains(i)) define(n.outputs[0], activation(n.inputs.at(0)));
            else node(g, i);
            // Must follow the definition of the output. For an alias the shared count would
            // otherwise reach zero first, and the buffer would be marked free while still in use.
            release(n);
        }
        for (const OnnxValueShape& o : g.outputs)
            if (!values_.contains(o.name)) throw NotTaken{"an output no node makes"};
    }

    const OnnxConstant* constant(const OnnxGraphRecord& g, const OnnxNodeRecord& n, std::size_t input) const {
        // Null stands for an input left out (past the end, or with an empty name) as well as for
        // one that is computed. Callers that must tell them apart look at the name themselves.
        if (input >= n.inputs.size() || n.inputs[input].empty()) return nullptr;
        const auto it = g.constants.find(n.inputs[input]);
        return it == g.constants.end() ? nullptr : &it->second;
    }

    // Comes after fusing and folding, so a Relu, Clip or Pad seen here needs a step or a refusal
    // of its own. An operator not listed refuses the whole graph, not just the node.
    void node(const OnnxGraphRecord& g, std::size_t index) {
        const OnnxNodeRecord& n = g.nodes[index];
        const std::string& op = n.op;
        if (op == "Conv") return convolution(g, index);
        if (op == "ConvTranspose") return deconvolution(g, index);
        if (op == "Add" || op == "Mul") return binary(g, index);
        if (op == "MaxPool" || op == "AveragePool") return pooling(n);
        if (op == "Relu" || op == "Clip" || op == "Sigmoid" || op == "HardSwish") return unary(g, n);
        if (op == "PRelu") return prelu(g, n);
        if (op == "Pad") return pad(g, n);
        if (op == "Resize") return resize(g, n);
        if (op == "DepthToSpace") return depthToSpace(n);
        if (op == "Transpose") return transpose(n);
        if (op == "Reshape") return reshape(g, n);
        if (op == "Concat") return concat(n);
        throw NotTaken{"the operator " + op};
    }

    struct Window {
        std::size_t kh, kw, sh, sw, dh, dw, top, left, bottom, right;
    };

    // kh and kw stand in for a missing kernel_shape. Pooling passes zeros, which dim() refuses, so
    // there the attribute is required.
    static Window window(const OnnxNodeRecord& n, std::size_t kh, std::size_t kw) {
        if (n.stringOr("auto_pad", "NOTSET") != "NOTSET") throw NotTaken{"automatic padding"};
        if (n.intOr("ceil_mode", 0) != 0) throw NotTaken{"pooling rounded up"};
        const std::vector<std::int64_t> k = n.intsOr("kernel_shape", {std::int64_t(kh), std::int64_t(kw)});
        const std::vector<std::int64_t> s = n.intsOr("strides", {1, 1});
        const std::vector<std::int64_t> d = n.intsOr("dilations", {1, 1});
        const std::vector<std::int64_t> p = n.intsOr("pads", {0, 0, 0, 0});
        if (k.size() != 2 || s.size() != 2 || d.size() != 2 || p.size() != 4) throw NotTaken{"a window that is not 2-D"};
        for (const std::int64_t x : p)
            if (x < 0 || x > 1 << 16) throw NotTaken{"a padding out of range"};
        // The graph gives pads as top, left, bottom, right, which is also the order of these
        // fields.
        return {dim(k[0]), dim(k[1]), dim(s[0]), dim(s[1]), dim(d[0]), dim(d[1]),
                std::size_t(p[0]), std::size_t(p[1]), std::size_t(p[2]), std::size_t(p[3])};
    }

    static std::size_t windowed(std::size_t size, std::size_t before, std::size_t after, std::size_t k, std::size_t s, std::size_t d) {
        // The span is what a dilated kernel covers. For size 224, padding 1 and 1, kernel 3,
        // stride 2 and dilation 1 it is 3, and (226 - 3) / 2 + 1 gives 112. The check before the
        // subtraction keeps the unsigned difference from wrapping.
        const std::size_t span = d * (k - 1) + 1;
        if (size + before + after < span) throw NotTaken{"a window larger than its input"};
        return (size + before + after - span) / s + 1;
    }

    void convolution(const OnnxGraphRecord& g, std::size_t index) {
        const OnnxNodeRecord& n = g.nodes[index];
        const auto folded = folded_.find(n.inputs.at(0));
        // With a folded padding the image is the unpadded source, because the padded value was
        // never made.
        const Value x = image(folded == folded_.end() ? n.inputs.at(0) : folded->second.source);
        const OnnxConstant* w = constant(g, n, 1);
        if (!w || w->integral || w->dims.size() != 4) throw NotTaken{"a convolution without constant 2-D weights"};
        const std::size_t out = dim(w->dims[0]), gin = dim(w->dims[1]), kh = dim(w->dims[2]), kw = dim(w->dims[3]);
        const std::size_t groups = dim(n.intOr("group", 1));
        // Weights hold input channels per group: a depthwise layer of 32 channels has dims {32, 1,
        // 3, 3} and group 32, and 1 * 32 matches the image's 32.
        if (gin * groups != x.dims[1] || out % groups != 0) throw NotTaken{"convolution channels that do not match"};
        const std::size_t gout = out / groups;
        Window win = window(n, kh, kw);
        if (win.kh != kh || win.kw != kw) throw NotTaken{"a kernel shape unlike the weights'"};
        if (folded != folded_.end()) {
            // Added to what the convolution already asks for. The output size below is computed
            // from the sum, and so comes out as if the padding had run first.
            win.top += folded->second.top, win.left += folded->second.left;
            win.bottom += folded->second.bottom, win.right += folded->second.right;
        }
        // OIHW -> OHWI: each group's output channel keeps its input channels last.
        std::vector<float> kernel(w->floats.size());
        // With gin = 2 and a 1x3 kernel, the weight of input channel 1 at column 0 moves from
        // index 3 to index 1.
        for (std::size_t o = 0; o < out; ++o)
            for (std::size_t i = 0; i < gin; ++i)
                for (std::size_t y = 0; y < kh; ++y)
                    for (std::size_t z = 0; z < kw; ++z) kernel[((o * kh + y) * kw + z) * gin + i] = w->floats[((o * gin + i) * kh + y) * kw + z];
        std::vector<float> bias(out, 0.0f);
        if (const OnnxConstant* b = constant(g, n, 2)) {
            if (b->integral || b->floats.size() != out) throw NotTaken{"a bias of the wrong size"};
            bias = b->floats;
        } else if (n.inputs.size() > 2 && !n.inputs[2].empty()) {
            // A bias that is named but not constant is refused; one that is left out stays at the
            // zeros above.
            throw NotTaken{"a bias that is not constant"};
        }
        const auto [lo, hi] = fusedRange(g, index);
        const std::size_t oh = windowed(x.dims[2], win.top, win.bottom, kh, win.sh, win.dh);
        const std::size_t ow = windowed(x.dims[3], win.left, win.right, kw, win.sw, win.dw);
        if (groups == 1 && DenseConvolution::available()) {
            // One group: the plan's own kernel, which keeps its sums in registers where the
            // library's build leaves one in memory, at about twice the speed on such processors.
            DenseConvolutionShape shape;
            shape.batch = x.dims[0], shape.height = x.dims[2], shape.width = x.dims[3], shape.channels = gin;
            shape.outputs = out, shape.outHeight = oh, shape.outWidth = ow, shape.kernelHeight = kh, shape.kernelWidth = kw;
            shape.strideY = win.sh, shape.strideX = win.sw, shape.dilationY = win.dh, shape.dilationX = win.dw;
            // Bottom and right are not passed on; they are already accounted for in outHeight and
            // outWidth.
            shape.top = win.top, shape.left = win.left;
            const Value& y = make(n.outputs[0], {x.dims[0], out, oh, ow}, Layout::channelsLast);
            // Built after make(), as it needs the output's address. It is held by shared_ptr
            // because a std::function must be copyable, and the copy in the step keeps it alive as
            // long as the plan.
            auto dense = std::make_shared<const DenseConvolution>(shape, kernel.data(), bias.data(), lo, hi, x.data, y.data);
            Step s;
            s.node = building_;
            s.own = [dense] { dense->run(); };
            steps_.push_back(std::move(s));
            return;
        }
        xnn_operator_t raw = nullptr;
        // XNNPACK takes the paddings clockwise, as top, right, bottom, left, unlike the graph.
        // Swapping two of them would go unnoticed with symmetric padding.
        check(xnn_create_convolution2d_nhwc_f32(uint32_t(win.top), uint32_t(win.right), uint32_t(win.bottom), uint32_t(win.left),
                                                uint32_t(kh), uint32_t(kw), uint32_t(win.sh), uint32_t(win.sw), uint32_t(win.dh),
                                                uint32_t(win.dw), uint32_t(groups), gin, gout, x.dims[1], out, kernel.data(),
                                                bias.data(), lo, hi, 0, &raw),
              "a convolution");
        Operator o = adopt(raw);
        const Value& y = make(n.outputs[0], {x.dims[0], out, oh, ow}, Layout::channelsLast);
        // Creation fixes weights and clamping; setup binds the sizes and the two addresses. Those
        // addresses must hold for the plan's life, which the buffers ensure.
        check(xnn_setup_convolution2d_nhwc_f32(o.get(), x.dims[0], x.dims[2], x.dims[3], x.data, y.data, pool_), "a convolution");
        add(std::move(o));
    }

    void deconvolution(const OnnxGraphRecord& g, std::size_t index) {
        const OnnxNodeRecord& n = g.nodes[index];
        const Value x = image(n.inputs.at(0));
        const OnnxConstant* w = constant(g, n, 1);
        if (!w || w->integral || w->dims.size() != 4) throw NotTaken{"a transposed convolution without constant 2-D weights"};
        // The first two dimensions swap roles against a convolution: all input channels come
        // first, then the output channels of one group.
        const std::size_t in = dim(w->dims[0]), gout = dim(w->dims[1]), kh = dim(w->dims[2]), kw = dim(w->dims[3]);
        const std::size_t groups = dim(n.intOr("group", 1));
        if (in != x.dims[1] || in % groups != 0) throw NotTaken{"transposed convolution channels that do not match"};
        const std::size_t gin = in / groups, out = gout * groups;
        const Window win = window(n, kh, kw);
        const std::vector<std::int64_t> adjust = n.intsOr("output_padding", {0, 0});
        if (adjust.size() != 2 || adjust[0] < 0 || adjust[1] < 0 || n.attribute("output_shape")) throw NotTaken{"an output shape asked of a transposed convolution"};
        // IOHW (input channels first, each group's outputs within) -> OHWI per group.
        std::vector<float> kernel(w->floats.size());
        // Goes group by group because the input index restarts in each one. With two groups, gin =
        // 2 and a 1x1 kernel, group 1's input 0 is read from row 2 of the weights.
        for (std::size_t gr = 0; gr < groups; ++gr)
            for (std::size_t i = 0; i < gin; ++i)
                for (std::size_t o = 0; o < gout; ++o)
                    for (std::size_t y = 0; y < kh; ++y)
                        for (std::size_t z = 0; z < kw; ++z)
                            kernel[(((gr * gout + o) * kh + y) * kw + z) * gin + i] = w->floats[(((gr * gin + i) * gout + o) * kh + y) * kw + z];
        std::vector<float> bias(out, 0.0f);
        if (const OnnxConstant* b = constant(g, n, 2)) {
            if (b->integral || b->floats.size() != out) throw NotTaken{"a bias of the wrong size"};
            bias = b->floats;
        }
        const auto [lo, hi] = fusedRange(g, index);
        auto grown = [&](std::size_t size, std::size_t k, std::size_t s, std::size_t d, std::size_t before, std::size_t after, std::int64_t adj) {
            // Inverts the size rule of a convolution. For size 112, kernel 4, stride 2, dilation 1
            // and padding 1 and 1 it is 111 * 2 + 3 + 1 = 226, and 224 remain. The output padding
            // grows the far edge only.
            const std::size_t full = (size - 1) * s + d * (k - 1) + 1 + std::size_t(adj);
            if (full <= before + after) throw NotTaken{"a transposed convolution padded away"};
            return full - before - after;
        };
        const std::size_t oh = grown(x.dims[2], kh, win.sh, win.dh, win.top, win.bottom, adjust[0]);
        const std::size_t ow = grown(x.dims[3], kw, win.sw, win.dw, win.left, win.right, adjust[1]);
        xnn_operator_t raw = nullptr;
        check(xnn_create_deconvolution2d_nhwc_f32(uint32_t(win.top), uint32_t(win.right), uint32_t(win.bottom), uint32_t(win.left),
                                                  uint32_t(kh), uint32_t(kw), uint32_t(win.sh), uint32_t(win.sw), uint32_t(win.dh),
                                                  uint32_t(win.dw), uint32_t(groups), gin, gout, in, out, kernel.data(), bias.data(),
                                                  lo, hi, 0, &raw),
              "a transposed convolution");
        Operator o = adopt(raw);
        const Value& y = make(n.outputs[0], {x.dims[0], out, oh, ow}, Layout::channelsLast);
        // The output padding goes in at setup, not at creation, and has to agree with the size
        // computed by grown().
        check(xnn_setup_deconvolution2d_nhwc_f32(o.get(), x.dims[0], x.dims[2], x.dims[3], uint32_t(adjust[0]), uint32_t(adjust[1]),
                                                 x.data, y.data, pool_),
              "a transposed convolution");
        add(std::move(o));
    }

    // An operand of an element-wise operator: its memory, its dimensions in memory order and its
    // dimensions in the graph's order.
    struct Operand {
        const float* data;
        std::vector<std::size_t> memory;
        std::vector<std::size_t> dims;
        Layout layout;
        bool constant;
    };

    Operand operand(const OnnxGraphRecord& g, const OnnxNodeRecord& n, std::size_t i, std::optional<Layout> against) {
        if (const OnnxConstant* c = constant(g, n, i)) {
            if (c->integral) throw NotTaken{"an integer operand"};
            std::vector<std::size_t> dims;
            for (const std::int64_t d : c->dims) dims.push_back(dim(d));
            std::vector<std::size_t> memory = dims;
            std::vector<float> values = c->floats;
            // Beside an image, the constant must be laid out like one. A per-channel {16, 1, 1}
            // becomes {1, 1, 1, 16}, so it lines up with the last dimension of the activation.
            if (against == Layout::channelsLast) values = channelsLastConstant(*c, memory);
            // A scalar has no dimensions; the kernel is given it as one dimension of one element.
            if (memory.empty()) memory = {1};
            // Kept in the plan because the operator reads it at every pass. Growing constants_
            // moves the inner vectors but not their floats, so addresses handed out earlier stay
            // good.
            constants_.push_back(std::move(values));
            return {constants_.back().data(), memory, dims, against.value_or(Layout::plain), true};
        }
        const Value& v = activation(n.inputs.at(i));
        return {v.data, v.memoryDims(), v.dims, v.layout, false};
    }

    static std::vector<std::size_t> broadcast(std::vector<std::size_t> a, std::vector<std::size_t> b) {
        if (a.size() < b.size()) std::swap(a, b);
        // The shorter shape gets ones in front: {16, 1, 1} against {1, 16, 8, 8} is read as {1,
        // 16, 1, 1}, and the result is {1, 16, 8, 8}.
        b.insert(b.begin(), a.size() - b.size(), 1);
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i] != b[i] && a[i] != 1 && b[i] != 1) throw NotTaken{"operands that do not broadcast"};
            a[i] = std::max(a[i], b[i]);
        }
        return a;
    }

    void binary(const OnnxGraphRecord& g, std::size_t index) {
        const OnnxNodeRecord& n = g.nodes[index];
        if (n.inputs.size() != 2) throw NotTaken{"an element-wise operator of other than two operands"};
        std::optional<Layout> layout;
        // The layout is settled by the computed operands before either is fetched, since a
        // constant has to be arranged to match it whichever side it stands on.
        for (std::size_t i = 0; i < 2; ++i)
            if (!constant(g, n, i)) {
                const Layout l = activation(n.inputs[i]).layout;
                if (layout && *layout != l) throw NotTaken{"operands of different layouts"};
                layout = l;
            }
        if (!layout) throw NotTaken{"an element-wise operator of constants"};
        const Operand a = operand(g, n, 0, layout), b = operand(g, n, 1, layout);
        std::vector<std::size_t> dims = broadcast(a.dims, b.dims);
        // A channelsLast value with another number of dimensions would break memoryDims(), which
        // picks out four.
        if (*layout == Layout::channelsLast && dims.size() != 4) throw NotTaken{"an image broadcast to other than four dimensions"};
        const auto [lo, hi] = fusedRange(g, index);
        xnn_operator_t raw = nullptr;
        const bool sum = n.op == "Add";
        check(sum ? xnn_create_add_nd_f32(lo, hi, 0, &raw) : xnn_create_multiply_nd_f32(lo, hi, 0, &raw), "an element-wise operator");
        Operator o = adopt(raw);
        const Value& y = make(n.outputs[0], dims, *layout);
        const xnn_status s = sum ? xnn_setup_add_nd_f32(o.get(), a.memory.size(), a.memory.data(), b.memory.size(), b.memory.data(), a.data,
                                                        b.data, y.data, pool_)
                                 : xnn_setup_multiply_nd_f32(o.get(), a.memory.size(), a.memory.data(), b.memory.size(), b.memory.data(),
                                                             a.data, b.data, y.data, pool_);
        check(s, "an element-wise operator");
        add(std::move(o));
    }

    void pooling(const OnnxNodeRecord& n) {
        const Value x = image(n.inputs.at(0));
        const Window win = window(n, 0, 0);
        const bool average = n.op == "AveragePool";
        // With no padding, each window averages the same number of pixels, and the question
        // whether padded ones count does not arise.
        if (average && (win.top || win.left || win.bottom || win.right)) throw NotTaken{"an average over padding"};
        // The average kernel's creation below has no parameter for dilation, so the attribute
        // could not be honoured.
        if (average && n.attribute("dilations")) throw NotTaken{"a dilated average"};
        if (win.kh * win.kw < 2) throw NotTaken{"a pool of one pixel"};
        const std::size_t c = x.dims[1];
        // Sizes are rounded down, which is why window() refuses ceil_mode.
        const std::size_t oh = windowed(x.dims[2], win.top, win.bottom, win.kh, win.sh, win.dh);
        const std::size_t ow = windowed(x.dims[3], win.left, win.right, win.kw, win.sw, win.dw);
        constexpr float inf = std::numeric_limits<float>::infinity();
        xnn_operator_t raw = nullptr;
        if (average)
            check(xnn_create_average_pooling2d_nhwc_f32(0, 0, 0, 0, uint32_t(win.kh), uint32_t(win.kw), uint32_t(win.sh), uint32_t(win.sw),
                                                        c, c, c, -inf, inf, 0, &raw),
                  "an average pool");
        else
            check(xnn_create_max_pooling2d_nhwc_f32(uint32_t(win.top), uint32_t(win.right), uint32_t(win.bottom), uint32_t(win.left),
                                                    uint32_t(win.kh), uint32_t(win.kw), uint32_t(win.sh), uint32_t(win.sw), uint32_t(win.dh),
                                                    uint32_t(win.dw), c, c, c, -inf, inf, 0, &raw),
                  "a max pool");
        Operator o = adopt(raw);
        // Pooling works on each channel by itself, so the batch and channel counts carry over and
        // only height and width change.
        const Value& y = make(n.outputs[0], {x.dims[0], c, oh, ow}, Layout::channelsLast);
        check(average ? xnn_setup_average_pooling2d_nhwc_f32(o.get(), x.dims[0], x.dims[2], x.dims[3], x.data, y.data, pool_)
                      : xnn_setup_max_pooling2d_nhwc_f32(o.get(), x.dims[0], x.dims[2], x.dims[3], x.data, y.data, pool_),
              "a pool");
        add(std::move(o));
    }

    void unary(const OnnxGraphRecord& g, const OnnxNodeRecord& n) {
        const Value x = activation(n.inputs.at(0));
        const std::vector<std::size_t> memory = x.memoryDims();
        // The kernel sees rows of channels. An image {1, 16, 20, 20} becomes 400 rows of 16; a
        // plain value uses its last dimension as the row. The result is the same for any split, as
        // elements are treated one by one.
        const std::size_t channels = memory.back(), rows = x.count() / channels;
        constexpr float inf = std::numeric_limits<float>::infinity();
        xnn_operator_t raw = nullptr;
        if (n.op == "Relu") {
            check(xnn_create_clamp_nc_f32(channels, channels, channels, 0.0f, inf, 0, &raw), "a clamp");
        } else if (n.op == "Clip") {
            float lo = n.floatOr("min", -inf), hi = n.floatOr("max", inf);
            // Limits given as inputs replace the attributes. Either may be left out by an empty
            // name, and then its side keeps the value above.
            for (std::size_t i = 1; i < n.inputs.size() && i < 3; ++i) {
                if (n.inputs[i].empty()) continue;
                const OnnxConstant* c = constant(g, n, i);
                if (!c || c->integral || c->floats.size() != 1) throw NotTaken{"a clip of limits that are not constant"};
                (i == 1 ? lo : hi) = c->floats[0];
            }
            check(xnn_create_clamp_nc_f32(channels, channels, channels, lo, hi, 0, &raw), "a clamp");
        } else if (n.op == "Sigmoid") {
            check(xnn_create_sigmoid_nc_f32(channels, channels, channels, 0, &raw), "a logistic");
        } else {
            check(xnn_create_hardswish_nc_f32(channels, channels, channels, 0, &raw), "a hard swish");
        }
        Operator o = adopt(raw);
        // Shape and layout are passed on unchanged, which is why plain values are accepted here as
        // well as images.
        const Value& y = make(n.outputs[0], x.dims, x.layout);
        xnn_status s;
        if (n.op == "Relu" || n.op == "Clip") s = xnn_setup_clamp_nc_f32(o.get(), rows, x.data, y.data, pool_);
        else if (n.op == "Sigmoid") s = xnn_setup_sigmoid_nc_f32(o.get(), rows, x.data, y.data, pool_);
        else s = xnn_setup_hardswish_nc_f32(o.get(), rows, x.data, y.data, pool_);
        check(s, "an activation");
        add(std::move(o));
    }

    void prelu(const OnnxGraphRecord& g, const OnnxNodeRecord& n) {
        const Value x = image(n.inputs.at(0));
        const OnnxConstant* slope = constant(g, n, 1);
        const std::size_t c = x.dims[1];
        if (!slope || slope->integral || slope->floats.size() != c) throw NotTaken{"a slope that is not one per channel"};
        std::size_t ones = 0;
        for (const std::int64_t d : slope->dims) ones += d == 1 ? 1 : 0;
        // The slopes must lie on the third dimension from the end, with ones elsewhere: {64, 1, 1}
        // and {1, 64, 1, 1} pass for 64 channels, while {64} would broadcast along the width. With
        // a single channel there is one slope, and its shape does not matter.
        if (c != 1 && (slope->dims.size() < 3 || slope->dims[slope->dims.size() - 3] != std::int64_t(c) || ones + 1 != slope->dims.size()))
            throw NotTaken{"a slope that does not run along the channels"};
        xnn_operator_t raw = nullptr;
        check(xnn_create_prelu_nc_f32(c, c, c, slope->floats.data(), 0, &raw), "a parametric ReLU");
        Operator o = adopt(raw);
        const Value& y = make(n.outputs[0], x.dims, x.layout);
        // Each position is one row of c channels, so the kernel applies the slopes in channel
        // order along it.
        check(xnn_setup_prelu_nc_f32(o.get(), x.count() / c, x.data, y.data, pool_), "a parametric ReLU");
        add(std::move(o));
    }

    void pad(const OnnxGraphRecord& g, const OnnxNodeRecord& n) {
        const Value x = image(n.inputs.at(0));
        if (n.stringOr("mode", "constant") != "constant") throw NotTaken{"a padding of other than zeros"};
        const OnnxConstant* pads = constant(g, n, 1);
        if (!pads || !pads->integral || pads->ints.size() != 8) throw NotTaken{"paddings that are not constant"};
        if (const OnnxConstant* v = constant(g, n, 2); v && (v->floats.size() != 1 || v->floats[0] != 0.0f)) throw NotTaken{"a padding of other than zeros"};
        if (n.inputs.size() > 2 && !n.inputs[2].empty() && !constant(g, n, 2)) throw NotTaken{"a padding value that is not constant"};
        for (const std::int64_t p : pads->ints)
            if (p < 0 || p > 1 << 16) throw NotTaken{"a padding out of range"};
        // Entry a names the graph axis that stands at memory place a.
        constexpr std::array<std::size_t, 4> order{0, 2, 3, 1};  // NHWC from NCHW
        std::array<std::size_t, 4> before{}, after{};
        std::vector<std::size_t> dims = x.dims;
        for (std::size_t a = 0; a < 4; ++a) {
            before[a] = std::size_t(pads->ints[order[a]]);
            after[a] = std::size_t(pads->ints[4 + order[a]]);
            // dims stays in the graph's order while before and after are in memory order, so this
            // line indexes pads directly and the two above go through order.
            dims[a] += std::size_t(pads->ints[a] + pads->ints[4 + a]);
        }
        // The x32 operator moves 32-bit words whatever they mean; the padding is the bit pattern
        // of 0.0f.
        static const float zero = 0.0f;
        xnn_operator_t raw = nullptr;
        check(xnn_create_constant_pad_nd_x32(&zero, 0, &raw), "a padding");
        Operator o = adopt(raw);
        const Value& y = make(n.outputs[0], dims, Layout::channelsLast);
        const std::vector<std::size_t> memory = x.memoryDims();
        check(xnn_setup_constant_pad_nd_x32(o.get(), 4, memory.data(), before.data(), after.data(), x.data, y.data, pool_), "a padding");
        add(std::move(o));
    }

    void resize(const OnnxGraphRecord& g, const OnnxNodeRecord& n) {
        const Value x = image(n.inputs.at(0));
        if (n.stringOr("mode", "nearest") != "linear") throw NotTaken{"a resize of other than linear interpolation"};
        const std::string coordinates = n.stringOr("coordinate_transformation_mode", "half_pixel");
        // No flag is XNNPACK's half-pixel sampling. The other two conventions each need a flag, or
        // the image would come out slightly shifted.
        std::uint32_t flags = 0;
        if (coordinates == "align_corners") flags = XNN_FLAG_ALIGN_CORNERS;
        else if (coordinates == "asymmetric") flags = XNN_FLAG_TENSORFLOW_LEGACY_MODE;
        else if (coordinates != "half_pixel") throw NotTaken{"a resize's coordinates"};
        std::size_t oh = 0, ow = 0;
        // Explicit sizes win over scales. Batch and channels must stay as they are, because the
        // kernel interpolates over height and width alone.
        if (const OnnxConstant* sizes = constant(g, n, 3); sizes && sizes->ints.size() == 4) {
            if (std::size_t(sizes->ints[0]) != x.dims[0] || std::size_t(sizes->ints[1]) != x.dims[1]) throw NotTaken{"a resize across channels"};
            oh = dim(sizes->ints[2]);
            ow = dim(sizes->ints[3]);
        } else if (const OnnxConstant* scales = constant(g, n, 2); scales && scales->floats.size() == 4) {
            if (scales->floats[0] != 1.0f || scales->floats[1] != 1.0f) throw NotTaken{"a resize across channels"};
            // Rounded down: a height of 13 at scale 1.5 gives 19.5 and so 19 rows.
            oh = dim(std::int64_t(std::floor(double(x.dims[2]) * scales->floats[2])));
            ow = dim(std::int64_t(std::floor(double(x.dims[3]) * scales->floats[3])));
        } else {
            throw NotTaken{"a resize without constant sizes"};
        }
        const std::size_t c = x.dims[1];
        xnn_operator_t raw = nullptr;
        check(xnn_create_resize_bilinear2d_nhwc_f32(c, c, c, flags, &raw), "a resize");
        Operator o = adopt(raw);
        const Value& y = make(n.outputs[0], {x.dims[0], c, oh, ow}, Layout::channelsLast);
        check(xnn_setup_resize_bilinear2d_nhwc_f32(o.get(), x.dims[0], x.dims[2], x.dims[3], oh, ow, x.data, y.data, pool_), "a resize");
        add(std::move(o));
    }

    void depthToSpace(const OnnxNodeRecord& n) {
        const Value x = image(n.inputs.at(0));
        if (n.stringOr("mode", "DCR") != "DCR") throw NotTaken{"a depth-to-space of column-row order"};
        // A missing blocksize reads as 0, which dim() refuses, so the division below cannot be by
        // zero.
        const std::size_t block = dim(n.intOr("blocksize", 0));
        if (x.dims[1] % (block * block) != 0) throw NotTaken{"channels that do not split into the block"};
        // 64 channels with a block of 2 become 16, and a 20x20 image becomes 40x40: the element
        // count is unchanged.
        const std::size_t c = x.dims[1] / (block * block);
        xnn_operator_t raw = nullptr;
        check(xnn_create_depth_to_space_nhwc_x32(c, x.dims[1], c, uint32_t(block), 0, &raw), "a depth-to-space");
        Operator o = adopt(raw);
        const Value& y = make(n.outputs[0], {x.dims[0], c, x.dims[2] * block, x.dims[3] * block}, Layout::channelsLast);
        check(xnn_setup_depth_to_space_nhwc_x32(o.get(), x.dims[0], x.dims[2], x.dims[3], x.data, y.data, pool_), "a depth-to-space");
        add(std::move(o));
    }

    // An image moved to channels last in the graph's own order is the memory it already has.
    void transpose(const OnnxNodeRecord& n) {
        const Value x = image(n.inputs.at(0));
        // For {1, 2, 8, 8} the result is {1, 8, 8, 2} in the graph's order, which is just how the
        // image lies already. Other permutations would need the values moved.
        if (n.intsOr("perm", {}) != std::vector<std::int64_t>{0, 2, 3, 1}) throw NotTaken{"a transpose other than to channels last"};
        Value y = x;
        y.dims = x.memoryDims();
        // Plain from here on: the dimensions now describe the memory directly. A later image
        // operator refuses it, while Reshape and Concat can take it.
        y.layout = Layout::plain;
        define(n.outputs[0], y);
    }

    // A reshape keeps the memory: it is taken only where the value lies in the graph's order.
    void reshape(const OnnxGraphRecord& g, const OnnxNodeRecord& n) {
        const Value x = activation(n.inputs.at(0));
        // An image qualifies too when it has one channel or one position, since both orders then
        // list the elements alike. The plain test comes first because plain values may have fewer
        // than four dimensions to look at.
        const bool sameOrder = x.layout == Layout::plain || x.dims[1] == 1 || x.dims[2] * x.dims[3] == 1;
        if (!sameOrder) throw NotTaken{"a reshape of an image"};
        const OnnxConstant* shape = constant(g, n, 1);
        if (!shape || !shape->integral || shape->ints.empty()) throw NotTaken{"a reshape without a constant shape"};
        if (n.intOr("allowzero", 0) != 0) throw NotTaken{"a reshape to empty dimensions"};
        std::vector<std::size_t> dims;
        std::optional<std::size_t> inferred;
        std::size_t known = 1;
        for (std::size_t i = 0; i < shape->ints.size(); ++i) {
            const std::int64_t d = shape->ints[i];
            if (d == -1) {
                if (inferred) throw NotTaken{"a reshape of two inferred dimensions"};
                inferred = i;
                // Holds the place with 1 until the other dimensions are known.
                dims.push_back(1);
                continue;
            }
            // A 0 copies the input's dimension at the same index, and has nothing to copy past the
            // input's rank. {0, -1, 2} on {1, 8, 8, 2} gives 1, then 128 / 2 = 64, then 2.
            const std::size_t size = d == 0 ? (i < x.dims.size() ? x.dims[i] : 0) : dim(d);
            if (size == 0) throw NotTaken{"a reshape of an empty dimension"};
            dims.push_back(size);
            known *= size;
        }
        if (inferred) {
            if (x.count() % known != 0) throw NotTaken{"a reshape that does not divide"};
            dims[*inferred] = x.count() / known;
            known *= dims[*inferred];
        }
        // The memory is shared, so the new shape must describe exactly as many elements as the old
        // one.
        if (known != x.count()) throw NotTaken{"a reshape of another size"};
        Value y = x;
        y.dims = dims;
        y.layout = Layout::plain;
        define(n.outputs[0], y);
    }

    void concat(const OnnxNodeRecord& n) {
        if (n.inputs.empty()) throw NotTaken{"a concatenation of nothing"};
        std::vector<Value> parts;
        // Looked up before the output is made, so an unknown part is refused first. A part that is
        // a constant is refused as well.
        for (const std::string& name : n.inputs) parts.push_back(activation(name));
        const Layout layout = parts[0].layout;
        const std::size_t rank = parts[0].dims.size();
        std::int64_t axis = n.intOr("axis", 0);
        if (axis < 0) axis += std::int64_t(rank);
        if (axis < 0 || std::size_t(axis) >= rank) throw NotTaken{"a concatenation axis out of range"};
        std::vector<std::size_t> dims = parts[0].dims;
        // Starts at zero so that the loop can add every part's extent, the first one's included.
        dims[std::size_t(axis)] = 0;
        for (const Value& p : parts) {
            if (p.layout != layout || p.dims.size() != rank) throw NotTaken{"a concatenation of unlike values"};
            for (std::size_t a = 0; a < rank; ++a)
                if (a != std::size_t(axis) && p.dims[a] != parts[0].dims[a]) throw NotTaken{"a concatenation of unlike values"};
            dims[std::size_t(axis)] += p.dims[std::size_t(axis)];
        }
        const Value& y = make(n.outputs[0], dims, layout);
        // In memory order: the blocks of every part after one another, outer index by outer index.
        constexpr std::array<std::size_t, 4> memoryAxis{0, 3, 1, 2};
        // Translates the graph's axis to its place in memory: channels, axis 1, are last there,
        // and height, axis 2, is second.
        const std::size_t at = layout == Layout::channelsLast ? memoryAxis[std::size_t(axis)] : std::size_t(axis);
        const std::vector<std::size_t> memory = y.memoryDims();
        std::size_t outer = 1;
        // For images of 16 and 32 channels at 20x20 joined by channel, outer is 1 * 20 * 20 = 400
        // and the blocks are 16 and 32 long. Joined along the batch, outer is 1 and each part is
        // copied whole.
        for (std::size_t a = 0; a < at; ++a) outer *= memory[a];
        std::vector<std::pair<const float*, std::size_t>> blocks;
        for (const Value& p : parts) {
            const std::vector<std::size_t> m = p.memoryDims();
            std::size_t inner = 1;
            for (std::size_t a = at; a < m.size(); ++a) inner *= m[a];
            blocks.emplace_back(p.data, inner);
        }
        float* out = y.data;
        Step s;
        s.node = building_;
        // Captures bare addresses by value. They stay valid because the buffers belong to the same
        // plan as the step and do not move.
        s.own = [blocks, outer, out] {
            float* to = out;
            for (std::size_t o = 0; o < outer; ++o)
                for (const auto& [from, inner] : blocks) to = std::copy(from + o * inner, from + (o + 1) * inner, to);
        };
        steps_.push_back(std::move(s));
    }

    pthreadpool_t pool_;
    std::vector<Buffer> buffers_;
    // Floats in all buffers made so far, held against kMostPlanValues.
    std::size_t planned_ = 0;
    std::set<std::string> isInput_;
    std::vector<std::vector<float>> constants_;
    std::map<std::string, Value> values_;
    // How often the nodes mention each name as an input. Being an output of the graph is not
    // counted and is tracked in graphOutputs_.
    std::map<std::string, int> readers_;
    std::set<std::string> graphOutputs_;
    // Indices of activations whose clamping a previous node performs; build() aliases them.
    std::set<std::size_t> fused_;
    // The paddings taken into convolutions, by the padded value's name: what is padded, and by how much.
    struct FoldedPadding {
        std::string source;
        std::size_t top = 0, left = 0, bottom = 0, right = 0;
    };
    std::map<std::string, FoldedPadding> folded_;
    std::vector<Step> steps_;
    std::size_t building_ = 0;  // the node being set up
    std::vector<std::vector<std::string>> inputsOf_;  // each node's inputs
    std::map<std::string, std::size_t> producer_;    // the node making each value
    // Filled while passes run, unlike the rest of the bookkeeping, which is settled once build()
    // returns.
    std::map<std::vector<std::string>, std::vector<char>> needed_;  // neededNodes, by the outputs asked for
};

class XnnpackNetwork final : public NetworkRun {
public:
    // Takes the plan that proved the graph can be run as the first copy, so it is not built twice.
    XnnpackNetwork(std::shared_ptr<const OnnxGraphRecord> graph, std::unique_ptr<Plan> first, std::vector<std::uint8_t> bytes,
                   std::string where)
        : graph_(std::move(graph)), bytes_(std::move(bytes)), where_(std::move(where)), copies_(std::move(first)) {}

    std::map<std::string, Tensor> run(const std::map<std::string, Tensor>& inputs, const std::vector<std::string>& outputNames) override {
        // Decided before a copy is taken, so a pass of another shape does not occupy a plan.
        if (!fits(inputs)) return otherShapes().run(inputs, outputNames);
        // Plan::read() looks names up in all values, intermediate ones included, so the rule that
        // only declared outputs may be asked for is kept here.
        for (const std::string& name : outputNames)
            if (std::ranges::none_of(graph_->outputs, [&](const OnnxValueShape& o) { return o.name == name; }))
                throw ModelError(ModelError::Kind::invalid, where_ + ": no output " + name);
        // Held until the end of the function: feeding, running and reading must use the same copy,
        // with no other pass in between.
        NetworkCopies<Plan>::Held copy(copies_, [&] {
            try {
                return std::make_unique<Plan>(*graph_);
            } catch (const NotTaken& e) {
                // NotTaken is private to this runner; callers are promised ModelError.
                throw ModelError(ModelError::Kind::invalid, where_ + ": " + e.why);
            }
        });
        // The kernels' loops (and the turning of inputs and outputs) are shared out while the copy
        // is held: isolated, the thread waiting for their parts takes no other task meanwhile (one
        // that could wait for a copy).
        tbb::this_task_arena::isolate([&] {
            for (const auto& [name, tensor] : inputs) (*copy).feed(name, tensor.values);
        });
        try {
            tbb::this_task_arena::isolate([&] { (*copy).run(outputNames); });
        } catch (const NotTaken& e) {
            logError("vision", "model pass failed: " + e.why);
            throw ModelError(ModelError::Kind::invalid, where_ + ": " + e.why);
        }
        std::map<std::string, Tensor> result;
        // Reading is part of the held section too, since the outputs lie in the plan's buffers
        // until they are copied.
        tbb::this_task_arena::isolate([&] {
            for (const std::string& name : outputNames) result[name] = (*copy).read(name);
        });
        return result;
    }

    std::vector<std::string> outputNames() override {
        std::vector<std::string> names;
        for (const OnnxValueShape& o : graph_->outputs) names.push_back(o.name);
        return names;
    }

private:
    // Whether the inputs are the graph's own, each filling the shape it declares; other shapes
    // and mistakes are left to the other engine, which reshapes or refuses them.
    bool fits(const std::map<std::string, Tensor>& inputs) const {
        // With equal counts and each declared name found, no unknown input can be left over.
        if (inputs.size() != graph_->inputs.size()) return false;
        for (const OnnxValueShape& in : graph_->inputs) {
            const auto it = inputs.find(in.name);
            if (it == inputs.end() || it->second.shape.size() != in.dims.size()) return false;
            for (std::size_t i = 0; i < in.dims.size(); ++i)
                if (it->second.shape[i] != in.dims[i]) return false;
            // Plan::feed() indexes the values by the declared shape without looking at their
            // number, so a short vector must be stopped here.
            if (it->second.values.size() != it->second.elementCount()) return false;
        }
        return true;
    }

    NetworkRun& otherShapes() {
        // Guards the creation only. The network is not replaced afterwards, so the reference stays
        // good once the lock is gone. If reading throws, other_ stays null and the next call tries
        // again.
        std::lock_guard lock(otherMutex_);
        if (!other_) other_ = readOpenCvNetwork(bytes_.data(), bytes_.size(), where_);
        return *other_;
    }

    const std::shared_ptr<const OnnxGraphRecord> graph_;
    // Our own copy of the model's bytes, as load() drops its own after reading. It serves to build
    // the OpenCV network later.
    const std::vector<std::uint8_t> bytes_;
    const std::string where_;
    NetworkCopies<Plan> copies_;
    std::mutex otherMutex_;
    std::unique_ptr<NetworkRun> other_;
};

// Whether the kernels' loops reach ParallelLoopsForKernels.cpp: an operator run once must have
// run one there. Were they to reach the library's own pool, every pass would run on one thread.
bool kernelLoopsRunOnTheScheduler() {
    xnn_operator_t raw = nullptr;
    if (xnn_create_clamp_nc_f32(64, 64, 64, 0.0f, 1.0f, 0, &raw) != xnn_status_success) return false;
    const Operator clamp(raw, &xnn_delete_operator);
    // All inputs are 2 and the clamp ends at 1, so a kernel that did its work must leave 1 in the
    // output.
    std::vector<float> in(64 * 64, 2.0f), out(in.size());
    const std::size_t before = parallelLoopsRun();
    if (xnn_setup_clamp_nc_f32(clamp.get(), 64, in.data(), out.data(), kernelLoops()) != xnn_status_success ||
        xnn_run_operator(clamp.get(), kernelLoops()) != xnn_status_success)
        return false;
    // An unchanged count means the loop went elsewhere. The result could still be right, which is
    // why the count is tested apart from the value.
    if (parallelLoopsRun() == before) {
        logError("vision", "the network kernels' loops do not reach the scheduler; the networks run on OpenCV");
        return false;
    }
    return out.front() == 1.0f;
}

}  // namespace

std::unique_ptr<NetworkRun> readXnnpackNetwork(std::shared_ptr<const OnnxGraphRecord> graph, const std::uint8_t* bytes,
                                               std::size_t size, const std::string& where) {
    // Tried once per process, and the answer is kept: after a failure every network is refused
    // here and goes to OpenCV.
    static const bool ready = xnn_initialize(nullptr) == xnn_status_success && kernelLoopsRunOnTheScheduler();
    if (!ready) return nullptr;
    try {
        // Built right away, because only a full build shows whether each node can be taken. It
        // runs before graph is moved from in the next statement.
        auto first = std::make_unique<Plan>(*graph);
        return std::make_unique<XnnpackNetwork>(std::move(graph), std::move(first), std::vector<std::uint8_t>(bytes, bytes + size), where);
    } catch (const NotTaken&) {
        return nullptr;
    } catch (const std::out_of_range&) {
        return nullptr;
    }
}

}  // namespace kavri::vision::detail
