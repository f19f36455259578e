/*
 * Builds complete module archives in memory, so a test can hand the reader either a well-formed
 * archive or one with a chosen defect. The resource helpers return file contents, manifestFor
 * records the digest and size of those contents, manifestText turns the manifest into text, and
 * moduleArchive passes it all to buildZip. Contents must be final before the manifest is made,
 * since later edits would no longer match its digests. A signature covers the exact manifest text,
 * so the same string has to go to signatureJson and to moduleArchive.
 */
#pragma once

// Module archives made in the test: a ZIP writer that can also break the format on purpose, a
// publisher key pair, and well-formed resources of each kind.

#include <sodium.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Audio/ClipAudioSettings.hpp"
#include "Model/Adjustments.hpp"
#include "Modules/ResourceModuleFormat.hpp"
#include "Platform/Foundation/Sha256.hpp"

// Specs name only the fields a case changes.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace kavri::test {

// The message of the StudioError that `action` throws; empty when it throws none.
inline std::string refusalOf(const std::function<void()>& action) {
    // Only a StudioError becomes text; an exception of an unrelated type leaves the function and
    // reaches the test. Because an empty result means that nothing was thrown, tests compare
    // against the expected message.
    try {
        action();
    } catch (const StudioError& e) {
        return e.what();
    }
    return {};
}

// Tests fill this by position, so a new field belongs at the end; one put in the middle would
// shift the values of existing cases. An empty optional makes buildZip write the true value.
// `method` and `declaredSize` go to both headers, while the `local...` fields change the local
// header alone.
struct ZipEntrySpec {
    std::string name;
    std::string data;
    bool deflate = false;
    std::uint32_t externalAttributes = 0100644u << 16;  // a regular file, rw-r--r--
    std::uint16_t flags = 0;
    std::optional<std::uint16_t> method;               // written in place of the real one
    std::optional<std::uint32_t> declaredSize;         // uncompressed size claimed by both headers
    std::optional<std::uint16_t> localFlags;           // the local header disagrees with the centre
    std::optional<std::uint16_t> localMethod;
    std::optional<std::string> localName;
};

// Writes the lowest byte first: 0x0102 in two bytes becomes 02 01. Bits above the requested width
// are dropped without an error, so 65,536 in two bytes is written as zero.
inline void putLE(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Negative window bits make zlib emit a bare deflate stream without its own header and trailer,
// which is the form a ZIP entry of method 8 holds.
inline std::string rawDeflate(const std::string& data) {
    z_stream s{};
    deflateInit2(&s, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the largest possible result for one pass, so a single deflate call with
    // Z_FINISH has room to complete. The buffer is then cut to the bytes produced.
    std::string out(deflateBound(&s, data.size()) + 16, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// One pass fills two buffers: `body` gets local headers and data, `directory` gets the central
// records. They are joined afterwards, followed by the end record and the comment.
inline std::string buildZip(const std::vector<ZipEntrySpec>& entries, const std::string& comment = {}) {
    std::string body, directory;
    for (const ZipEntrySpec& e : entries) {
        const std::string stored = e.deflate ? rawDeflate(e.data) : e.data;
        const std::uint16_t method = e.method.value_or(e.deflate ? 8 : 0);
        // The checksum covers the uncompressed data, also when `declaredSize` claims another
        // length. A wrong size is then the one thing that differs in such an entry.
        const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
        const std::uint32_t size = e.declaredSize.value_or(static_cast<std::uint32_t>(e.data.size()));
        const std::string& localName = e.localName ? *e.localName : e.name;
        // Taken before the local header is appended, because the central record must point at the
        // first byte of that header. A first entry with a one-letter name and one stored byte
        // takes 30 + 1 + 1 bytes, so the second entry starts at 32.
        const auto offset = body.size();
        putLE(body, 0x04034B50, 4);
        putLE(body, 20, 2);
        putLE(body, e.localFlags.value_or(e.flags), 2);
        putLE(body, e.localMethod.value_or(method), 2);
        putLE(body, 0, 4);  // time and date
        putLE(body, crc, 4);
        // The packed size stays true whatever `declaredSize` says, so a stored entry can be given
        // two sizes that disagree.
        putLE(body, stored.size(), 4);
        putLE(body, size, 4);
        putLE(body, localName.size(), 2);
        putLE(body, 0, 2);
        body += localName + stored;

        putLE(directory, 0x02014B50, 4);
        // The 3 in the high byte gives the upper 16 bits of the external attributes their meaning
        // as a Unix mode. Links, devices and execute bits in the specs are expressed through that
        // mode.
        putLE(directory, (3 << 8) | 20, 2);  // made by Unix
        putLE(directory, 20, 2);
        putLE(directory, e.flags, 2);
        putLE(directory, method, 2);
        putLE(directory, 0, 4);
        putLE(directory, crc, 4);
        putLE(directory, stored.size(), 4);
        putLE(directory, size, 4);
        putLE(directory, e.name.size(), 2);
        putLE(directory, 0, 2);
        putLE(directory, 0, 2);
        putLE(directory, 0, 2);  // disk
        putLE(directory, 0, 2);  // internal attributes
        putLE(directory, e.externalAttributes, 4);
        putLE(directory, offset, 4);
        directory += e.name;
    }
    std::string zip = body + directory;
    // The end record holds the entry count twice, then the size of the directory and its offset,
    // which equals the length of `body` because the directory follows it directly.
    putLE(zip, 0x06054B50, 4);
    putLE(zip, 0, 2);
    putLE(zip, 0, 2);
    putLE(zip, entries.size(), 2);
    putLE(zip, entries.size(), 2);
    putLE(zip, directory.size(), 4);
    putLE(zip, body.size(), 4);
    // The length has two bytes, so the longest comment that can be described truthfully is 65,535
    // bytes.
    putLE(zip, comment.size(), 2);
    return zip + comment;
}

// A publisher's Ed25519 key pair.
struct TestPublisherKey {
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey{};

    TestPublisherKey() {
        // sodium_init returns 1 when the library is already initialised, so a second key pair in
        // the same process is fine and only a negative result is a failure. It has to run before
        // the keys are generated.
        if (sodium_init() < 0) throw std::runtime_error("sodium");
        crypto_sign_keypair(publicKey.data(), secretKey.data());
    }
    Bytes publicBytes() const { return Bytes(std::vector<std::uint8_t>(publicKey.begin(), publicKey.end())); }
    std::string publicBase64() const { return base64Encode(publicKey.data(), publicKey.size()); }
    std::string signBase64(const std::string& message) const {
        std::array<unsigned char, crypto_sign_BYTES> signature{};
        crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                             secretKey.data());
        return base64Encode(signature.data(), signature.size());
    }
    // Signs the manifest bytes exactly as given. Parsing and writing the manifest again could
    // change spacing or key order, and the signature would no longer match.
    std::string signatureJson(const std::string& keyID, const std::string& manifest) const {
        return Json{{"keyID", keyID}, {"signature", signBase64(manifest)}}.dump();
    }
};

inline std::string sha256Of(const std::string& data) {
    return sha256Hex(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
}

// A 2 × 2 × 2 identity LUT.
inline std::string identityCube() {
    // Red changes fastest, then green, then blue, and each of the 2³ = 8 rows repeats its own grid
    // position, which is what leaves colours unchanged.
    return "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";
}

inline std::string colorPresetJson(double exposure = 0.5) {
    Adjustments a;
    a.exposure = exposure;
    return json::encode(a).dump();
}

inline std::string audioPresetJson(double reverbMix = 20) {
    ClipAudioSettings s;
    s.reverbMix = reverbMix;
    return json::encode(s).dump();
}

// The length counts the data alone, while the checksum covers type and data together. Both are
// big-endian, unlike the ZIP fields, so a 13-byte IHDR starts with 00 00 00 0D.
inline std::string pngChunk(const std::string& type, const std::string& data) {
    std::string chunk;
    for (int i = 3; i >= 0; --i) chunk.push_back(static_cast<char>((data.size() >> (8 * i)) & 0xFF));
    const std::string typed = type + data;
    const auto crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())));
    chunk += typed;
    for (int i = 3; i >= 0; --i) chunk.push_back(static_cast<char>((crc >> (8 * i)) & 0xFF));
    return chunk;
}

// A greyscale 8-bit PNG of the given size with real (black) pixel data; `frames` above 1 adds an
// animation control chunk as an animated PNG announces itself.
inline std::string greyPng(std::uint32_t width, std::uint32_t height, int frames = 1) {
    std::string header;
    for (std::uint32_t v : {width, height})
        for (int i = 3; i >= 0; --i) header.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    // The explicit length keeps the zero bytes, at which a plain literal would end. With width and
    // height this makes the 13 bytes of an IHDR.
    header += std::string("\x08\x00\x00\x00\x00", 5);
    std::string rows;
    // A row is one filter byte plus one byte per pixel, so 4 × 3 pixels take 3 × 5 = 15 bytes.
    // Above four million pixels the rows stay empty: the header can announce a huge picture
    // without the test allocating it. The 64-bit product keeps large sides from wrapping.
    if (static_cast<std::uint64_t>(width) * height <= 4'000'000) rows.assign(static_cast<std::size_t>(height) * (width + 1), '\0');
    uLongf bound = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(bound, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &bound, reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size()));
    packed.resize(bound);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    png += pngChunk("IHDR", header);
    // The control chunk holds the frame count and a play count of 0, and has to stand before IDAT.
    // No further frames follow it.
    if (frames > 1) {
        std::string control;
        for (std::uint32_t v : {static_cast<std::uint32_t>(frames), 0u})
            for (int i = 3; i >= 0; --i) control.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        png += pngChunk("acTL", control);
    }
    png += pngChunk("IDAT", packed) + pngChunk("IEND", "");
    return png;
}

// One file of a module with its manifest entry.
struct ModuleFile {
    std::string path;
    std::string content;
    ResourceModuleKind kind;
    std::string name;
};

inline ResourceModuleManifest manifestFor(const std::string& id, const std::string& version, const std::vector<ModuleFile>& files,
                                          std::vector<Workspace> workspaces = {Workspace::video, Workspace::image}) {
    ResourceModuleManifest m;
    m.formatVersion = 1;
    m.id = id;
    m.name = id;
    m.version = version;
    m.minimumHostVersion = "0.1.0";
    m.maximumHostMajor = 0;
    m.workspaces = std::move(workspaces);
    // Digest and size come from the same content that moduleArchive packs, so they agree when both
    // get the same files. For a mismatch, change the manifest afterwards or pack other files.
    for (const ModuleFile& f : files)
        m.resources.push_back({f.path, f.name, f.kind, sha256Of(f.content), static_cast<std::int64_t>(f.content.size())});
    return m;
}

inline std::string manifestText(const ResourceModuleManifest& m) { return json::writeDocument(json::encode(m)); }

// The archive of a module: its manifest text, an optional signature text and the files, each
// file deflated.
inline std::string moduleArchive(const std::string& manifest, const std::vector<ModuleFile>& files,
                                 const std::optional<std::string>& signature = std::nullopt) {
    std::vector<ZipEntrySpec> entries{{"manifest.json", manifest, true}};
    if (signature) entries.push_back({"signature.json", *signature});
    // The folder is marked twice, by the Unix mode in the upper half and by the DOS directory bit
    // 0x10 in the lower.
    entries.push_back({"resources/", "", false, (040755u << 16) | 0x10});
    for (const ModuleFile& f : files) entries.push_back({f.path, f.content, true});
    return buildZip(entries);
}

inline std::vector<ModuleFile> sampleModuleFiles() {
    return {{"resources/warm.json", colorPresetJson(), ResourceModuleKind::colorPreset, "따뜻한 톤"},
            {"resources/room.json", audioPresetJson(), ResourceModuleKind::audioPreset, "작은 방"},
            {"resources/film.cube", identityCube(), ResourceModuleKind::lut, "필름 LUT"},
            {"resources/paper.png", greyPng(4, 3), ResourceModuleKind::image, "종이 질감"}};
}

}  // namespace kavri::test
