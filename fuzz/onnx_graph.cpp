// A model folder may be one the user chose: its network files are outside input. Any bytes must
// be refused with OnnxGraphError or read as a graph whose constants hold as many values as their
// shapes say.
#include <cstdint>
#include <cstdlib>

#include "Platform/Vision/OnnxGraph.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kavri::vision::detail;
    try {
        const OnnxGraphRecord graph = OnnxGraphRecord::parse(data, size);
        if (graph.nodes.empty() || graph.inputs.empty() || graph.outputs.empty()) std::abort();
        for (const auto& [name, c] : graph.constants) {
            std::size_t n = 1;
            for (const std::int64_t d : c.dims) {
                if (d < 0) std::abort();
                n *= std::size_t(d);
            }
            if ((c.integral ? c.ints.size() : c.floats.size()) != n || n > OnnxGraphRecord::kMostConstantValues) std::abort();
        }
    } catch (const OnnxGraphError&) {
    }
    return 0;
}
