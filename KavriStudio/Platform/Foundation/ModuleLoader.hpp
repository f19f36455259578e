#pragma once

// Modules kept out of the application's start: shared libraries beside the platform library (in
// the build tree as when installed), each with one entry point returning a table of functions.

namespace kavri::detail {

// Loads fileName from the folder of the library that holds `anchor` and returns what its entry
// point returns; nullptr when the file or its entry point cannot be loaded.
const void* loadModuleBeside(const void* anchor, const char* fileName, const char* entryPoint);

}  // namespace kavri::detail
