/*
 * Turns the bytes of an ONNX model into an OnnxGraphRecord. parse opens a Message over the whole
 * buffer, and a nested message is another Message over a slice of the same bytes, so nothing is
 * copied until a name or value is taken out; the finished record no longer needs the buffer. The
 * read functions turn slices into nodes, constants and value shapes. Broken bytes and
 * contradictions throw OnnxGraphMalformed where they are met, while content merely beyond this
 * reader is noted in `beyond` and thrown as a plain OnnxGraphError after the rest has been
 * checked.
 */
#include "Platform/Vision/OnnxGraph.hpp"

#include <cstring>
#include <set>
#include <string_view>

namespace kavri::vision::detail {

namespace {

// One length-delimited protobuf message, read field by field.
class Message {
public:
    // Borrows the bytes without owning them: the buffer must outlive this Message and the ones
    // opened from its fields.
    Message(const std::uint8_t* data, std::size_t size) : at_(data), end_(data + size) {}

    struct Field {
        int number = 0;
        int wire = 0;
        std::uint64_t number64 = 0;  // a varint's value, or a fixed field's bits
        const std::uint8_t* bytes = nullptr;
        std::size_t size = 0;  // a length-delimited field's bytes

        Message message() const { return {bytes, size}; }
        std::string text() const { return {reinterpret_cast<const char*>(bytes), size}; }
        // A fixed 32-bit field leaves its bits in the low half of number64; they are
        // reinterpreted, not converted, so 0x3F800000 gives 1.0f.
        float asFloat() const {
            const auto bits = std::uint32_t(number64);
            float f;
            std::memcpy(&f, &bits, sizeof f);
            return f;
        }
    };

    // Reads one key and its whole payload, so a caller skips a field it does not know simply by
    // ignoring it. False means the message ended exactly between two fields; an end inside a field
    // throws instead.
    bool next(Field& field) {
        if (at_ == end_) return false;
        const std::uint64_t key = varint();
        // The low three bits of the key are the wire type and the rest the field number: key 0x3A
        // (58) is field 7, wire type 2.
        field.number = int(key >> 3);
        field.wire = int(key & 7);
        field.bytes = nullptr;
        field.size = 0;
        switch (field.wire) {
        case 0: field.number64 = varint(); break;
        case 1: field.number64 = fixed(8); break;
        case 5: field.number64 = fixed(4); break;
        case 2: {
            const std::uint64_t n = varint();
            // Compared with what is left before at_ moves, so a huge length can neither wrap the
            // pointer nor leave at_ beyond end_.
            if (n > std::uint64_t(end_ - at_)) throw OnnxGraphMalformed("field runs past its message");
            field.bytes = at_;
            field.size = std::size_t(n);
            at_ += n;
            break;
        }
        // Groups (wire types 3 and 4) end here too. Without a known length the next key cannot be
        // found, so reading cannot go on.
        default: throw OnnxGraphMalformed("unknown wire type");
        }
        return true;
    }

    bool done() const { return at_ == end_; }

    // Seven bits per byte, lowest first, with the top bit set on all but the last: 0x96 0x01 gives
    // 0x16 + (1 << 7) = 150. Public because packed fields hold bare varints that next() would
    // mistake for keys.
    std::uint64_t varint() {
        std::uint64_t v = 0;
        // Shifts run from 0 to 63, so ten bytes are the most accepted; a tenth that still
        // announces another one throws below.
        for (int shift = 0; shift < 64; shift += 7) {
            if (at_ == end_) throw OnnxGraphMalformed("varint runs past its message");
            const std::uint8_t b = *at_++;
            v |= std::uint64_t(b & 0x7F) << shift;
            if (b < 0x80) return v;
        }
        throw OnnxGraphMalformed("varint too long");
    }

private:
    std::uint64_t fixed(int bytes) {
        if (std::size_t(end_ - at_) < std::size_t(bytes)) throw OnnxGraphMalformed("fixed field runs past its message");
        std::uint64_t v = 0;
        // Built up byte by byte, lowest first, so the result does not depend on the machine's byte
        // order.
        for (int i = 0; i < bytes; ++i) v |= std::uint64_t(at_[i]) << (8 * i);
        at_ += bytes;
        return v;
    }

    const std::uint8_t* at_;
    const std::uint8_t* end_;
};

// A repeated integer field, packed or one value per field.
void appendInts(const Message::Field& f, std::vector<std::int64_t>& out) {
    if (f.wire == 0) {
        // A negative value travels as its 64-bit two's complement, so the cast brings -1 back from
        // ten bytes of varint.
        out.push_back(std::int64_t(f.number64));
    } else if (f.wire == 2) {
        // Packed varints follow one another without keys.
        for (Message values = f.message(); !values.done();) out.push_back(std::int64_t(values.varint()));
    } else {
        throw OnnxGraphMalformed("integers of an unexpected wire type");
    }
}

void appendFloats(const Message::Field& f, std::vector<float>& out) {
    if (f.wire == 5) {
        out.push_back(f.asFloat());
    } else if (f.wire == 2) {
        if (f.size % 4 != 0) throw OnnxGraphMalformed("packed floats of a partial size");
        const std::size_t n = f.size / 4;
        // Nothing to add, and data() of a still empty vector may be null, which memcpy must not be
        // given even for zero bytes.
        if (n == 0) return;
        const std::size_t at = out.size();
        out.resize(at + n);
        // Takes the little-endian floats of the wire as they lie, which needs a little-endian
        // machine.
        std::memcpy(out.data() + at, f.bytes, f.size);
    } else {
        throw OnnxGraphMalformed("floats of an unexpected wire type");
    }
}

// The number of values a shape holds; a negative size, or more values than any file holds, is no
// shape at all.
std::uint64_t elementsOf(const std::vector<std::int64_t>& dims) {
    // Starting at 1 makes a shape without dimensions a scalar of one value; {2, 3, 4} gives 24,
    // and {2, 0} gives 0.
    std::uint64_t n = 1;
    for (const std::int64_t d : dims) {
        if (d < 0) throw OnnxGraphMalformed("constant of a negative dimension");
        if (__builtin_mul_overflow(n, std::uint64_t(d), &n)) throw OnnxGraphMalformed("constant of an impossible shape");
    }
    return n;
}

// The bytes a value of an ONNX element type takes in raw data; 0 for types of no fixed width.
std::size_t rawWidthOf(std::int64_t type) {
    switch (type) {
    case 2: case 3: case 9: case 17: case 18: case 19: case 20: return 1;  // 8-bit integers, booleans, 8-bit floats
    case 4: case 5: case 10: case 16: return 2;                           // 16-bit integers and floats
    case 1: case 6: case 12: return 4;                                    // float, 32-bit integers
    case 7: case 11: case 13: case 14: return 8;                          // 64-bit integers, double, complex64
    case 15: return 16;                                                   // complex128
    // Strings (8), for one. A width of 0 makes readTensor skip its check of the byte count, and
    // the type is then refused as unsupported.
    default: return 0;
    }
}

// A constant as read: `beyond` says why this reader cannot take it (its values are then not read).
struct TensorRead {
    std::string name;
    OnnxConstant constant;
    std::string beyond;
};

// Gathers the fields first and judges them after the loop, since shape, type and values may come
// in any order. Throws where the tensor contradicts itself; otherwise returns it, with `beyond`
// filled in when it cannot be used.
TensorRead readTensor(Message m) {
    constexpr int kFloat = 1, kInt64 = 7, kInt32 = 6;
    TensorRead read;
    std::string& name = read.name;
    OnnxConstant& c = read.constant;
    bool outside = false;
    std::int64_t type = 0;
    const std::uint8_t* raw = nullptr;
    std::size_t rawSize = 0;
    bool hasRaw = false;
    // Values from the 32-bit and the 64-bit integer field gather here; they reach the constant
    // only once type and count have been checked.
    std::vector<std::int64_t> integers;
    Message::Field f;
    while (m.next(f)) {
        switch (f.number) {
        case 1: appendInts(f, c.dims); break;
        case 2: type = std::int64_t(f.number64); break;
        case 4: appendFloats(f, c.floats); break;
        case 5:
        case 7: appendInts(f, integers); break;
        case 8: name = f.text(); break;
        case 9:
            raw = f.bytes;
            rawSize = f.size;
            hasRaw = true;
            break;
        case 14: outside = true; break;
        default: break;
        }
    }
    // Values that do not fill the constant's shape make the file contradict itself, whatever the
    // element type; only then is a type or size beyond this reader a reason of its own.
    const std::uint64_t n = elementsOf(c.dims);
    // Its values are not in these bytes, so there is no count to compare; its dimensions have
    // already been checked above.
    if (outside) {
        read.beyond = "constant stored outside the file";
        return read;
    }
    const std::size_t width = rawWidthOf(type);
    // For floats of shape {2, 3}, n is 6 and width 4, so exactly 24 bytes pass. Dividing rawSize
    // avoids n * width, which could overflow for a large n.
    if (hasRaw && width != 0 && (rawSize % width != 0 || rawSize / width != n))
        throw OnnxGraphMalformed("constant whose bytes do not fill its shape");
    if (!hasRaw && type == kFloat && c.floats.size() != n) throw OnnxGraphMalformed("float constant of the wrong size");
    if (!hasRaw && (type == kInt64 || type == kInt32) && integers.size() != n)
        throw OnnxGraphMalformed("integer constant of the wrong size");
    if (type != kFloat && type != kInt64 && type != kInt32) read.beyond = "constant of an unsupported element type";
    else if (n > OnnxGraphRecord::kMostConstantValues) read.beyond = "constant too large";
    if (!read.beyond.empty()) return read;
    if (type == kFloat) {
        // Raw bytes take precedence: they overwrite whatever the typed float field had put into
        // c.floats.
        if (hasRaw) {
            c.floats.resize(n);
            if (n) std::memcpy(c.floats.data(), raw, rawSize);
        }
    } else {
        c.integral = true;
        if (hasRaw) {
            for (std::size_t i = 0; i < n; ++i) {
                std::uint64_t v = 0;
                for (std::size_t b = 0; b < width; ++b) v |= std::uint64_t(raw[i * width + b]) << (8 * b);
                // Width is 4 or 8 here. A 32-bit value has to pass through int32_t to keep its
                // sign: bytes FF FF FF FF become -1, not 4294967295.
                c.ints.push_back(width == 8 ? std::int64_t(v) : std::int64_t(std::int32_t(std::uint32_t(v))));
            }
        } else {
            c.ints = std::move(integers);
        }
    }
    return read;
}

// Kinds of value not listed here, such as tensors or subgraphs, are passed over: the attribute
// keeps its name, and its values stay at their defaults.
OnnxAttributeValue readAttribute(Message m) {
    OnnxAttributeValue a;
    Message::Field f;
    while (m.next(f)) {
        switch (f.number) {
        case 1: a.name = f.text(); break;
        case 2: a.f = f.asFloat(); break;
        case 3: a.i = std::int64_t(f.number64); break;
        case 4: a.s = f.text(); break;
        case 7: appendFloats(f, a.floats); break;
        case 8: appendInts(f, a.ints); break;
        default: break;
        }
    }
    return a;
}

// `domain` is written only when the node names one, so the caller passes in an empty string for
// each node.
OnnxNodeRecord readNode(Message m, std::string& domain) {
    OnnxNodeRecord node;
    Message::Field f;
    while (m.next(f)) {
        switch (f.number) {
        case 1: node.inputs.push_back(f.text()); break;
        case 2: node.outputs.push_back(f.text()); break;
        case 4: node.op = f.text(); break;
        case 5: node.attributes.push_back(readAttribute(f.message())); break;
        case 7: domain = f.text(); break;
        default: break;
        }
    }
    return node;
}

// The shape lies four messages deep: type (2), tensor type (1), shape (2), then one message (1)
// per dimension. A field of another number or wire type on the way down is skipped, so a value
// that is no tensor ends up with no dimensions.
OnnxValueShape readValueInfo(Message m) {
    OnnxValueShape v;
    bool shaped = false;
    Message::Field f;
    while (m.next(f)) {
        if (f.number == 1) v.name = f.text();
        if (f.number != 2 || f.wire != 2) continue;
        Message type = f.message();
        Message::Field t;
        while (type.next(t)) {
            if (t.number != 1 || t.wire != 2) continue;
            Message tensor = t.message();
            Message::Field s;
            while (tensor.next(s)) {
                if (s.number != 2 || s.wire != 2) continue;
                shaped = true;
                Message shape = s.message();
                Message::Field d;
                while (shape.next(d)) {
                    if (d.number != 1 || d.wire != 2) continue;
                    // Stays -1 when the dimension has a symbolic name or nothing at all instead of
                    // a number: a named batch size followed by 3 and 224 gives {-1, 3, 224}.
                    std::int64_t size = -1;
                    Message dim = d.message();
                    Message::Field x;
                    while (dim.next(x))
                        if (x.number == 1 && x.wire == 0) size = std::int64_t(x.number64);
                    v.dims.push_back(size);
                }
            }
        }
    }
    if (!shaped) v.dims.clear();
    return v;
}

// A graph's nodes come in an order in which each one's inputs are already there: `given` (the
// graph's inputs and constants) or outputs of nodes before it (an empty name is an input left out).
void requireEveryValueDefined(const OnnxGraphRecord& g, std::set<std::string> defined) {
    for (const OnnxNodeRecord& n : g.nodes) {
        for (const std::string& i : n.inputs)
            if (!i.empty() && !defined.contains(i)) throw OnnxGraphMalformed("a node's input that nothing before it makes: " + i);
        // Added after the node's own inputs were checked, so a node that reads its own output is
        // refused.
        defined.insert(n.outputs.begin(), n.outputs.end());
    }
    // A graph input or a constant may be an output directly, as `defined` started out with both.
    for (const OnnxValueShape& o : g.outputs)
        if (!defined.contains(o.name)) throw OnnxGraphMalformed("an output that nothing makes: " + o.name);
}

}  // namespace

// The first of that name, or null. The pointer leads into `attributes` and holds only as long as
// that vector is left unchanged.
const OnnxAttributeValue* OnnxNodeRecord::attribute(const std::string& name) const {
    for (const OnnxAttributeValue& a : attributes)
        if (a.name == name) return &a;
    return nullptr;
}

std::int64_t OnnxNodeRecord::intOr(const std::string& name, std::int64_t otherwise) const {
    const OnnxAttributeValue* a = attribute(name);
    // `otherwise` stands in for a missing attribute only; one that is present but carries no
    // integer gives 0. The three readers below follow the same rule with their own empty values.
    return a ? a->i : otherwise;
}

std::vector<std::int64_t> OnnxNodeRecord::intsOr(const std::string& name, std::vector<std::int64_t> otherwise) const {
    const OnnxAttributeValue* a = attribute(name);
    return a ? a->ints : otherwise;
}

float OnnxNodeRecord::floatOr(const std::string& name, float otherwise) const {
    const OnnxAttributeValue* a = attribute(name);
    return a ? a->f : otherwise;
}

std::string OnnxNodeRecord::stringOr(const std::string& name, std::string otherwise) const {
    const OnnxAttributeValue* a = attribute(name);
    return a ? a->s : otherwise;
}

OnnxGraphRecord OnnxGraphRecord::parse(const std::uint8_t* bytes, std::size_t size) {
    OnnxGraphRecord g;
    Message model(bytes, size);
    Message::Field f;
    bool haveGraph = false;
    // The whole file is read, and checked, before a part beyond this reader (`beyond`) refuses it.
    std::string beyond;
    // Names of all constants and graph inputs, including constants that were refused. Without
    // those, a node using an unsupported constant would make the file look malformed rather than
    // beyond this reader.
    std::set<std::string> given;
    while (model.next(f)) {
        if (f.number != 7 || f.wire != 2) continue;
        if (haveGraph) throw OnnxGraphMalformed("more than one graph");
        haveGraph = true;
        Message graph = f.message();
        Message::Field gf;
        std::vector<OnnxValueShape> inputs;
        while (graph.next(gf)) {
            if (gf.wire != 2) continue;
            switch (gf.number) {
            case 1: {
                std::string domain;
                g.nodes.push_back(readNode(gf.message(), domain));
                // An empty domain and "ai.onnx" both mean the standard operators. The first reason
                // found is the one reported; later ones are dropped.
                if (!domain.empty() && domain != "ai.onnx" && beyond.empty()) beyond = "operator of another domain: " + domain;
                break;
            }
            case 5: {
                TensorRead t = readTensor(gf.message());
                // Must come before the next line, which moves the name away.
                given.insert(t.name);
                if (t.beyond.empty()) g.constants.insert({std::move(t.name), std::move(t.constant)});
                else if (beyond.empty()) beyond = std::move(t.beyond);
                break;
            }
            case 11:
                // Held back until the graph has been read through: a file may list a constant
                // among its inputs as well, and the constant may come after it.
                inputs.push_back(readValueInfo(gf.message()));
                given.insert(inputs.back().name);
                break;
            case 12: g.outputs.push_back(readValueInfo(gf.message())); break;
            default: break;
            }
        }
        for (OnnxValueShape& v : inputs)
            if (!g.constants.contains(v.name)) g.inputs.push_back(std::move(v));
    }
    if (!haveGraph) throw OnnxGraphMalformed("no graph");
    // Runs ahead of the refusal below, so a file that is both contradictory and beyond this reader
    // is reported as malformed.
    requireEveryValueDefined(g, std::move(given));
    if (!beyond.empty()) throw OnnxGraphError(beyond);
    // Such a graph is well formed but gives a runner nothing to do, hence the milder error. An
    // input list left empty because every input is a constant is refused here too.
    if (g.nodes.empty() || g.inputs.empty() || g.outputs.empty()) throw OnnxGraphError("a graph without nodes, inputs or outputs");
    return g;
}

}  // namespace kavri::vision::detail
