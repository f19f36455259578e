#pragma once

// Printing a document straight into its text: the bytes json::writeDocument(json::encode(value))
// gives (keys sorted, two-space indent, nlohmann-json's numbers and string escapes), without the
// tree of the whole document. A record prints through the same coding as its to_json when it
// has a print_json beside it, both writing through one template:
//   template <class J> void writeClip(J& j, const Clip& v) { json::put(j, "id", v.id); ... }
//   void to_json(Json& j, const Clip& v) { j = Json::object(); writeClip(j, v); }
//   void print_json(JsonPrinter& j, const Clip& v) { writeClip(j, v); }
// Any other record is printed from a tree of its own value.

#include <array>
#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

class JsonPrinter {
public:
    // Prints at the end of `out`, as a value standing `depth` levels deep in a document.
    explicit JsonPrinter(std::string& out, unsigned depth = 0) : out_(out), depth_(depth) {}
    JsonPrinter(const JsonPrinter&) = delete;
    JsonPrinter& operator=(const JsonPrinter&) = delete;

    // Throws JsonEncodingError where encode or writeDocument refuses the value (its path may be
    // missing: json::printedDocument then names it through the tree).
    template <class T> void value(const T& v);

    // A record's field, printed in key order once its coding has named them all. The value is
    // referred to, not copied: it must live until the record's print_json returns to the printer.
    template <class T>
    void field(std::string_view key, const T& v) {
        fields_.push_back({key, &v, &printErased<T>});
    }

private:
    struct Field {
        std::string_view key;
        const void* value;
        void (*print)(JsonPrinter&, const void*);
    };
    using ElementPrinter = void (*)(JsonPrinter&, const void* sequence, std::size_t index);
    static constexpr std::size_t kRunLength = 16;  // list elements a worker prints at a time

    template <class T>
    static void printErased(JsonPrinter& p, const void* v) { p.value(*static_cast<const T*>(v)); }
    template <class S>
    static void printElement(JsonPrinter& p, const void* sequence, std::size_t i) { p.value((*static_cast<const S*>(sequence))[i]); }
    template <class S> void printSequence(const S& sequence);

    void printFieldsFrom(std::size_t mark);
    // Prints elements [0, count) of a long list in runs on the worker threads, in list order.
    void printElementsInRuns(std::size_t count, const void* sequence, ElementPrinter print);
    void printString(std::string_view s);
    void printDouble(double v);
    template <class I>
    void printInteger(I v) {  // as nlohmann-json prints its signed and unsigned integers
        std::array<char, 24> digits;
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), v).ptr;
        out_.append(digits.data(), static_cast<std::size_t>(end - digits.data()));
    }
    void printTree(const Json& tree);
    void indent(unsigned depth) { out_.append(2 * static_cast<std::size_t>(depth), ' '); }

    std::string& out_;
    unsigned depth_;
    std::vector<Field> fields_;  // the fields of the records being printed, innermost last
};

namespace json {

namespace detail {
template <class T>
concept DirectlyPrinted = requires(JsonPrinter& p, const T& v) { print_json(p, v); };
template <class S>
concept IndexedSequence = requires(const S& s, std::size_t i) { s[i]; };
}  // namespace detail

template <std::same_as<JsonPrinter> P, class T>
void put(P& printer, std::string_view key, const T& value) {
    printer.field(key, value);
}

template <std::same_as<JsonPrinter> P, class T>
void put(P& printer, std::string_view key, const std::optional<T>& value) {
    if (value) printer.field(key, *value);
}

// What writeDocument(encode(value)) gives, printed directly; its refusals are the same.
template <class T>
std::string printedDocument(const T& value) {
    std::string out;
    try {
        JsonPrinter printer(out);
        printer.value(value);
    } catch (const JsonEncodingError&) {
        return writeDocument(encode(value));  // names the fault and its path as the tree does
    }
    return out;
}

}  // namespace json

// The cases in the order json::encode tries them.
template <class T>
void JsonPrinter::value(const T& v) {
    if constexpr (std::is_same_v<T, bool>) {
        out_.append(v ? "true" : "false");
    } else if constexpr (std::is_floating_point_v<T>) {
        printDouble(static_cast<double>(v));
    } else if constexpr (std::is_integral_v<T>) {
        printInteger(v);
    } else if constexpr (std::is_same_v<T, Uuid>) {
        printString(v.toString());
    } else if constexpr (std::is_same_v<T, Date>) {
        printDouble(v.secondsSinceReference());
    } else if constexpr (std::is_same_v<T, Bytes>) {
        printString(base64Encode(v));
    } else if constexpr (std::is_same_v<T, Text>) {
        printString(v.str());
    } else if constexpr (std::is_same_v<T, std::string>) {
        printString(v);
    } else if constexpr (json::IsVector<T>::value ||
                         requires { v.begin(); v.end(); v.size(); typename T::value_type; }) {
        printSequence(v);
    } else if constexpr (json::detail::KavriEnum<T>) {
        printString(toString(v));
    } else if constexpr (json::detail::DirectlyPrinted<T>) {
        const std::size_t mark = fields_.size();
        print_json(*this, v);  // the record's own coding, found by ADL
        printFieldsFrom(mark);
    } else {
        printTree(json::encode(v));
    }
}

template <class S>
void JsonPrinter::printSequence(const S& sequence) {
    using Element = typename S::value_type;
    if constexpr (json::detail::DirectlyPrinted<Element> && json::detail::IndexedSequence<S>) {
        if (sequence.size() >= 2 * kRunLength) {
            printElementsInRuns(sequence.size(), &sequence, &printElement<S>);
            return;
        }
    }
    if (sequence.size() == 0) {
        out_.append("[]");
        return;
    }
    out_.append("[\n");
    bool first = true;
    for (const auto& element : sequence) {
        if (!first) out_.append(",\n");
        first = false;
        indent(depth_ + 1);
        ++depth_;
        value(element);
        --depth_;
    }
    out_.push_back('\n');
    indent(depth_);
    out_.push_back(']');
}

}  // namespace kavri
