#pragma once

// Modules kept out of the application's start: shared libraries beside the platform library (in
// the build tree as when installed), each with one entry point returning a table of functions.
// The shared build declares the entry points weak and leaves them unresolved until a module is
// loaded. The static (fuzz) build links the modules in (KAVRI_MODULES_LINKED): there the entry
// points are ordinary references, which pull the modules' code out of the platform archive and
// fail the link where a module is missing, so that no program runs without the code it calls.

#if defined(KAVRI_MODULES_LINKED)
#define KAVRI_MODULE_ENTRY_POINT
#else
#define KAVRI_MODULE_ENTRY_POINT [[gnu::weak]]
#endif

namespace kavri::detail {

// Loads fileName from the platform library's folder and returns what its entry point returns;
// nullptr when the file or its entry point cannot be loaded.
const void* loadModuleBeside(const char* fileName, const char* entryPoint);

// The module's table: from the entry point where it is linked in, else from the module's file.
template <class Table>
const Table* moduleTable(const Table* (*linkedEntry)(), const char* fileName, const char* entryPoint) {
#if defined(KAVRI_MODULES_LINKED)
    return linkedEntry();
#else
    if (linkedEntry) return linkedEntry();
    return static_cast<const Table*>(loadModuleBeside(fileName, entryPoint));
#endif
}

}  // namespace kavri::detail
