#include "common/heap.h"

#include <malloc.h>

namespace common {

void keep_freed_heap() {
    // Up to 64 MiB of free memory at the top of the heap stay with the process.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

}  // namespace common
