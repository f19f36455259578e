#pragma once

// The parts of an ONNX model file a CPU runner needs: its nodes in order, its constant tensors and
// the shapes of its inputs and outputs. Reads the protobuf wire format directly.

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kavri::vision::detail {

// The file is not a model this reader can take (malformed, or beyond what it reads).
class OnnxGraphError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file is no model at all: it breaks the protobuf wire format, has no graph or more than one,
// or contradicts itself (a constant whose values do not fill its shape, a node's input that
// nothing before it makes). No other reader is given such a file.
class OnnxGraphMalformed : public OnnxGraphError {
public:
    using OnnxGraphError::OnnxGraphError;
};

struct OnnxAttributeValue {
    std::string name;
    float f = 0.0f;
    std::int64_t i = 0;
    std::string s;
    std::vector<std::int64_t> ints;
    std::vector<float> floats;
};

struct OnnxNodeRecord {
    std::string op;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    std::vector<OnnxAttributeValue> attributes;

    const OnnxAttributeValue* attribute(const std::string& name) const;
    std::int64_t intOr(const std::string& name, std::int64_t otherwise) const;
    std::vector<std::int64_t> intsOr(const std::string& name, std::vector<std::int64_t> otherwise) const;
    float floatOr(const std::string& name, float otherwise) const;
    std::string stringOr(const std::string& name, std::string otherwise) const;
};

// A constant: float values, or 64-bit integers (a shape, paddings).
struct OnnxConstant {
    std::vector<std::int64_t> dims;
    std::vector<float> floats;
    std::vector<std::int64_t> ints;
    bool integral = false;
};

struct OnnxValueShape {
    std::string name;
    std::vector<std::int64_t> dims;  // a dimension without a fixed size is -1
};

struct OnnxGraphRecord {
    std::vector<OnnxNodeRecord> nodes;
    std::map<std::string, OnnxConstant> constants;
    std::vector<OnnxValueShape> inputs;  // the graph's inputs that are not constants
    std::vector<OnnxValueShape> outputs;

    // OnnxGraphMalformed when the bytes are no model, OnnxGraphError when they are one beyond what
    // this reader takes (checked after the whole file has been read). A constant holds at most
    // kMostConstantValues values.
    static OnnxGraphRecord parse(const std::uint8_t* bytes, std::size_t size);
    static constexpr std::size_t kMostConstantValues = std::size_t(1) << 26;
};

}  // namespace kavri::vision::detail
