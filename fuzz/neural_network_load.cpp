// A model folder may be one the user chose: its network files are outside input. Loading one reads
// it with our graph reader, plans it for XNNPACK's kernels and otherwise hands it to OpenCV's
// importer; any bytes must load or be refused with ModelError.
#include <cstdint>
#include <cstdlib>

#include "Platform/Foundation/Sha256.hpp"
#include "Platform/Vision/NeuralNetwork.hpp"
#include "support/ScratchFiles.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kavri::vision;
    const std::string& file = kavri::fuzzing::memoryFileWith(data, size);
    try {
        const std::shared_ptr<NeuralNetwork> network = NeuralNetwork::load(file, kavri::sha256Hex(data, size));
        if (!network) std::abort();
        (void)network->outputNames();
    } catch (const ModelError&) {
    }
    return 0;
}
