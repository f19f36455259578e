#pragma once

// The headers nearly every test parses, compiled once for all test programs (tests/CMakeLists.txt):
// the test framework, the standard library and the Foundation's most used values. Only widely
// used, stable headers belong here: a change to any of them rebuilds every test.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/Bytes.hpp"
#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Platform/Foundation/JsonCoding.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/Foundation/Uuid.hpp"
