#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Dispatch/CancellationToken.hpp"
#include "Platform/Foundation/Bytes.hpp"
#include "Platform/Foundation/JsonCoding.hpp"
#include "Values/ModelEnums.hpp"

namespace kavri {

// A resource module is a data package (colour presets, audio presets, LUT cubes, pictures; never
// code) travelling as a ZIP archive ".kavrimodule" with "manifest.json", an optional
// "signature.json" and the files under "resources/", and installed as a folder named by its id.

inline constexpr const char* kModuleUnusableMessage = "이 앱에서 사용할 수 없는 모듈입니다.";
inline constexpr const char* kModuleResourceListMessage = "모듈 리소스 목록이 올바르지 않습니다.";
inline constexpr const char* kModuleTooLargeMessage = "모듈 크기가 제한을 초과합니다.";
inline constexpr const char* kModuleSignatureRequiredMessage = "다운로드 모듈에는 신뢰할 수 있는 배포 서명이 필요합니다.";
inline constexpr const char* kModuleSignatureMessage = "모듈 배포 서명을 확인할 수 없습니다.";
inline constexpr const char* kModuleArchiveMessage = "모듈 압축 파일 또는 내부 경로가 올바르지 않습니다.";
// A "manifest.json" that does not decode as a manifest (missing key, wrong type, unknown kind).
inline constexpr const char* kModuleManifestUnreadableMessage = "모듈 목록을 읽을 수 없습니다.";

// The host version manifests are checked against; its major component is 0.
inline constexpr std::string_view moduleHostVersion = "0.9.0";

inline constexpr std::size_t kModuleManifestLimit = 128'000;
inline constexpr std::size_t kModuleSignatureLimit = 4'096;
inline constexpr std::int64_t kModuleResourceByteLimit = 67'108'864;    // 64 MiB per file
inline constexpr std::int64_t kModuleTotalByteLimit = 536'870'912;     // 512 MiB per module
inline constexpr std::size_t kModuleResourceCountLimit = 512;

// What a resource is, with the file extensions it allows: colorPreset "json" (Adjustments),
// audioPreset "json" (ClipAudioSettings), lut "cube", image "png", "jpg", "jpeg".
enum class ResourceModuleKind { colorPreset, audioPreset, lut, image };
KAVRI_ENUM(ResourceModuleKind, {ResourceModuleKind::colorPreset, "colorPreset"},
           {ResourceModuleKind::audioPreset, "audioPreset"}, {ResourceModuleKind::lut, "lut"},
           {ResourceModuleKind::image, "image"})

struct ResourceModuleManifest {
    struct Resource {
        using Kind = ResourceModuleKind;

        std::string path;  // "resources/…", the archive path of the file
        std::string name;
        Kind kind = Kind::colorPreset;
        std::string sha256;  // 64 lower-case hexadecimal digits
        std::int64_t bytes = 0;

        friend bool operator==(const Resource&, const Resource&) = default;
    };

    std::int64_t formatVersion = 0;
    std::string id;
    std::string name;
    std::string version;
    std::string minimumHostVersion;
    std::int64_t maximumHostMajor = 0;
    std::vector<Workspace> workspaces;
    std::vector<Resource> resources;

    friend bool operator==(const ResourceModuleManifest&, const ResourceModuleManifest&) = default;

    // Throws StudioError with the first broken rule's message; changes nothing.
    void validate(std::string_view hostVersion) const;
};

// The content of "signature.json": the publisher key's name and a Base64 Ed25519 signature over
// the exact bytes of "manifest.json".
struct ResourceModuleSignature {
    std::string keyID;
    std::string signature;
    friend bool operator==(const ResourceModuleSignature&, const ResourceModuleSignature&) = default;
};

struct InstalledResourceModule {
    ResourceModuleManifest manifest;
    std::filesystem::path folder;
    friend bool operator==(const InstalledResourceModule&, const InstalledResourceModule&) = default;
};

void to_json(Json& j, const ResourceModuleManifest::Resource& v);
void from_json(const Json& j, ResourceModuleManifest::Resource& v);
void to_json(Json& j, const ResourceModuleManifest& v);
void from_json(const Json& j, ResourceModuleManifest& v);
void to_json(Json& j, const ResourceModuleSignature& v);
void from_json(const Json& j, ResourceModuleSignature& v);

// Decodes "manifest.json"; StudioError kModuleManifestUnreadableMessage when it is not one.
ResourceModuleManifest decodeModuleManifest(std::string_view bytes);
// Decodes "signature.json"; StudioError kModuleSignatureMessage when it is not one.
ResourceModuleSignature decodeModuleSignature(std::string_view bytes);

// The text with ASCII capitals lowered (extensions, archive names and hosts compare this way).
std::string lowercasedASCII(std::string_view text);

// 1 to 80 bytes: a lower-case ASCII letter, then lower-case letters, digits, "-" and ".".
bool isValidModuleIdentifier(std::string_view text);
// Exactly three "."-separated decimal integers (leading zeros and one sign allowed), each 0…100000.
std::optional<std::array<std::int64_t, 3>> parseModuleVersion(std::string_view text);

// Key name → raw 32-byte Ed25519 public key.
using ModuleTrustedKeys = std::map<std::string, Bytes>;

// Checks the signature over the exact manifest bytes. Without a signature: refused only when one
// is required. A present signature is always checked against the trusted keys.
void verifyModuleSignature(std::string_view manifestBytes, const std::optional<ResourceModuleSignature>& signature,
                           const ModuleTrustedKeys& trustedKeys, bool requireSignature);

// SHA-256 of the file as 64 lower-case hexadecimal digits, read in 1 MiB chunks; throws PosixError
// for open and read failures and dispatch::Cancelled once the token is cancelled.
std::string sha256HexOfFile(const std::filesystem::path& file, const dispatch::CancellationToken& cancellation = {});

}  // namespace kavri
