#include "Platform/Foundation/JsonPrinter.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <exception>

#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

namespace kavri {

namespace {

[[noreturn]] void refuseText() { throw JsonEncodingError("", JsonEncodingError::Kind::invalidText); }

// The length of the well-formed UTF-8 sequence starting at s[i] (a byte of 0x80 or above), or
// 0: overlong forms, surrogates and code points past U+10FFFF are refused, as nlohmann-json's
// strict writer refuses them.
std::size_t sequenceLength(std::string_view s, std::size_t i) {
    const auto at = [&](std::size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
    const auto continuation = [](unsigned c) { return (c & 0xC0u) == 0x80u; };
    const unsigned lead = at(0);
    if (lead >= 0xC2 && lead <= 0xDF) return continuation(at(1)) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned second = at(1);
        const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned high = lead == 0xED ? 0x9F : 0xBF;
        return second >= low && second <= high && continuation(at(2)) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned second = at(1);
        const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
        return second >= low && second <= high && continuation(at(2)) && continuation(at(3)) ? 4 : 0;
    }
    return 0;
}

// The escape nlohmann-json writes for an ASCII byte, or nothing when the byte stands as it is.
std::string_view escapeOf(unsigned char c, std::array<char, 6>& buffer) {
    switch (c) {
        case '\b': return "\\b";
        case '\t': return "\\t";
        case '\n': return "\\n";
        case '\f': return "\\f";
        case '\r': return "\\r";
        case '"': return "\\\"";
        case '\\': return "\\\\";
        default: break;
    }
    if (c > 0x1F) return {};
    constexpr char kHex[] = "0123456789abcdef";
    buffer = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
    return {buffer.data(), buffer.size()};
}

std::size_t workerThreads() {
    return std::min<std::size_t>(static_cast<std::size_t>(tbb::this_task_arena::max_concurrency()),
                                 tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism));
}

}  // namespace

void JsonPrinter::printString(std::string_view s) {
    out_.push_back('"');
    std::size_t plain = 0;  // start of the bytes not yet copied
    std::array<char, 6> buffer;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            const std::size_t length = sequenceLength(s, i);
            if (length == 0) refuseText();
            i += length;
            continue;
        }
        const std::string_view escape = escapeOf(c, buffer);
        if (!escape.empty()) {
            out_.append(s.data() + plain, i - plain);
            out_.append(escape);
            plain = i + 1;
        }
        ++i;
    }
    out_.append(s.data() + plain, s.size() - plain);
    out_.push_back('"');
}

void JsonPrinter::printDouble(double v) {
    if (!std::isfinite(v)) throw JsonEncodingError("");
    std::array<char, 64> buffer;
    const char* end = nlohmann::detail::to_chars(buffer.data(), buffer.data() + buffer.size(), v);
    out_.append(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
}

void JsonPrinter::printTree(const Json& tree) {
    try {
        nlohmann::detail::serializer<Json> serializer(nlohmann::detail::output_adapter<char>(out_), ' ',
                                                      Json::error_handler_t::strict);
        serializer.dump(tree, /*pretty_print=*/true, /*ensure_ascii=*/false, /*indent_step=*/2, /*current_indent=*/2 * depth_);
    } catch (const Json::type_error&) {
        refuseText();
    }
}

// The fields named since `mark`, in the order of nlohmann-json's objects (bytewise by key; a key
// named twice keeps its last value, as assigning it twice does).
void JsonPrinter::printFieldsFrom(std::size_t mark) {
    const auto first = fields_.begin() + static_cast<std::ptrdiff_t>(mark);
    // Insertion sort: a record has a few dozen fields, often nearly in order, and it is stable.
    for (auto it = first + (first != fields_.end()); it < fields_.end(); ++it) {
        const Field moving = *it;
        auto hole = it;
        for (; hole != first && moving.key < (hole - 1)->key; --hole) *hole = *(hole - 1);
        *hole = moving;
    }
    const auto last = std::unique(std::make_reverse_iterator(fields_.end()), std::make_reverse_iterator(first),
                                  [](const Field& a, const Field& b) { return a.key == b.key; });
    fields_.erase(first, last.base());
    const std::size_t end = fields_.size();
    if (end == mark) {
        out_.append("{}");
        return;
    }
    out_.append("{\n");
    ++depth_;
    for (std::size_t i = mark; i < end; ++i) {
        const Field field = fields_[i];  // by value: printing it may grow the list
        indent(depth_);
        printString(field.key);
        out_.append(": ");
        field.print(*this, field.value);
        out_.append(i + 1 < end ? ",\n" : "\n");
    }
    --depth_;
    indent(depth_);
    out_.push_back('}');
    fields_.resize(mark);
}

void JsonPrinter::printElementsInRuns(std::size_t count, const void* sequence, ElementPrinter print) {
    out_.append("[\n");
    const unsigned depth = depth_ + 1;
    const auto printRun = [&](JsonPrinter& printer, std::size_t run) {
        const std::size_t end = std::min(count, (run + 1) * kRunLength);
        for (std::size_t i = run * kRunLength; i < end; ++i) {
            if (i > 0) printer.out_.append(",\n");
            printer.indent(depth);
            print(printer, sequence, i);
        }
    };
    const std::size_t runs = (count + kRunLength - 1) / kRunLength;
    if (workerThreads() <= 1) {
        JsonPrinter printer(out_, depth);
        for (std::size_t run = 0; run < runs; ++run) printRun(printer, run);
    } else {
        std::vector<std::string> texts(runs);
        std::vector<std::exception_ptr> failures(runs);
        // Isolated: a caller waiting here (the interface thread, a queue holding a lock) runs only
        // these runs meanwhile, never unrelated work of the same threads.
        tbb::this_task_arena::isolate([&] {
            tbb::parallel_for(std::size_t(0), runs, [&](std::size_t run) {
                try {
                    JsonPrinter printer(texts[run], depth);
                    printRun(printer, run);
                } catch (...) {
                    failures[run] = std::current_exception();
                }
            });
        });
        for (const std::exception_ptr& failure : failures)
            if (failure) std::rethrow_exception(failure);
        std::size_t bytes = 0;
        for (const std::string& text : texts) bytes += text.size();
        out_.reserve(out_.size() + bytes + 2 * depth_ + 2);
        for (const std::string& text : texts) out_.append(text);
    }
    out_.push_back('\n');
    indent(depth_);
    out_.push_back(']');
}

}  // namespace kavri
