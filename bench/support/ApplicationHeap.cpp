// Every benchmark measures on the heap the application runs on: its main() sets the heap first,
// and this sets it the same way before the benchmark's own main() starts any thread.
#include "Platform/Foundation/HeapReuse.hpp"

namespace {

[[maybe_unused]] const bool applicationHeap = (kavri::reuseFreedHeapMemory(), true);

}  // namespace
