#pragma once

// Modules kept out of the application's start: shared libraries beside the platform library (in
// the build tree as when installed), each with one entry point returning a table of functions.
// The entry points are declared weak: the static (fuzz) build links the modules in and defines
// them, the shared build leaves them unresolved until a module is loaded.

namespace kavri::detail {

// Loads fileName from the platform library's folder and returns what its entry point returns;
// nullptr when the file or its entry point cannot be loaded.
const void* loadModuleBeside(const char* fileName, const char* entryPoint);

// The module's table: from the entry point where it is linked in, else from the module's file.
template <class Table>
const Table* moduleTable(const Table* (*linkedEntry)(), const char* fileName, const char* entryPoint) {
    if (linkedEntry) return linkedEntry();
    return static_cast<const Table*>(loadModuleBeside(fileName, entryPoint));
}

}  // namespace kavri::detail
