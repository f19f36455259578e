#include "Platform/Foundation/HeapReuse.hpp"

#include <malloc.h>

namespace kavri {

void reuseFreedHeapMemory() {
    // Setting these also stops the C library from moving its own limits as blocks come and go.
    mallopt(M_MMAP_THRESHOLD, int(kLargestHeapBlock));
    mallopt(M_TRIM_THRESHOLD, int(kKeptFreeBytes));
    mallopt(M_TOP_PAD, int(kHeapGrowthPadding));
}

}  // namespace kavri
