#pragma once

// The headers the tests of code that works on whole projects parse, compiled once for all of them
// (tests/CMakeLists.txt): the system tests' set and the project. Only widely used, stable headers
// belong here: a change to any of them rebuilds every such test.

#include "support/PrecompiledSystemTestHeaders.hpp"

#include "Model/StudioProject.hpp"
