// Feeds arbitrary bytes to the readers of a local job's files as the worker leaves them: the
// status and the result decode or fail with a decoding error, a decoded status is checked by its
// own rules, and a result's asset paths never resolve outside the job folder.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "LocalAI/LocalAIJobFiles.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "support/ScratchFiles.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const kavri::Uuid job = *kavri::Uuid::parse("6A0E7C52-3C1B-4C8E-9D6F-0A1B2C3D4E5F");
    try {
        const auto status = kavri::json::decodeText<kavri::LocalAIJobStatus>(text, 16);
        try {
            status.validate(job);
        } catch (const kavri::StudioError&) {
        }
    } catch (const kavri::StudioError&) {
    }
    try {
        const auto result = kavri::json::decodeText<kavri::LocalAIJobResult>(text, 16);
        const std::filesystem::path folder = kavri::fuzzing::scratchFolder() / "job";
        std::filesystem::create_directories(folder);
        const std::string canonical = std::filesystem::canonical(folder).string();
        for (const auto& asset : result.assets) {
            try {
                const std::filesystem::path resolved = kavri::LocalAIJobResult::resolveAssetPath(asset.path, folder);
                if (resolved.string().rfind(canonical + "/", 0) != 0) std::abort();
            } catch (const kavri::StudioError&) {
            }
        }
    } catch (const kavri::StudioError&) {
    }
    return 0;
}
