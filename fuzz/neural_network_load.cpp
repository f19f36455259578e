// A model folder may be one the user chose: its network files are outside input. Loading one reads
// it with our graph reader, plans it for XNNPACK's kernels and otherwise hands it to OpenCV's
// importer; any bytes must load or be refused with ModelError.
#include <cstdint>
#include <cstdlib>

#include "Platform/Foundation/Sha256.hpp"
#include "Platform/Vision/NeuralNetwork.hpp"
#include "support/ScratchFiles.hpp"

// OpenCV's importer asks for what a well-formed graph's shapes say; a size no allocator can give
// (a reshape to 2^60 values) fails there as it does outside the sanitizer, as a refusal, while an
// ask the machine could give still stops the run (libFuzzer's -malloc_limit_mb).
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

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
