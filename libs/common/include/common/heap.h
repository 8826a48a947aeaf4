#pragma once

// The process keeps freed heap memory for its next use instead of handing it back to the
// system at once. A world file's document and text (about a megabyte) are made and freed per
// maze; on a virtual machine the page faults of fresh memory cost more than the work itself.
// Call once, early in main().

namespace common {

void keep_freed_heap();

}  // namespace common
