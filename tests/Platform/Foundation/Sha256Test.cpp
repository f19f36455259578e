#include <gtest/gtest.h>

#include <string_view>

#include "Platform/Foundation/Sha256.hpp"

namespace kavri {
namespace {

TEST(Sha256, GivesLowerCaseHexOfKnownDigests) {
    auto digest = [](std::string_view s) {
        return sha256Hex(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    };
    EXPECT_EQ(digest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(digest(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace
}  // namespace kavri
