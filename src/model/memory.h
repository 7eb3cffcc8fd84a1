#pragma once

#include <malloc.h>

namespace moxiwell {

// Every write in a store transaction that fires a trigger makes SQLite allocate and free a
// statement journal. With glibc's defaults each free hands the memory straight back to the
// system, which costs more than the write itself on a busy machine. Keeping up to a few
// megabytes of freed memory in the process avoids that; the program calls this once at start.
// Setting these turns off glibc's own adjustment of the size from which a block is mapped
// on its own, so that size is set too: the arrays a list redraw builds and frees (up to a
// couple of megabytes for 10,000 tasks) then come from the heap again, instead of being
// mapped, faulted in page by page and unmapped on every redraw.
inline void keepFreedMemoryForReuse()
{
    mallopt(M_TOP_PAD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
}

// Hands the freed memory the heap keeps (up to the trim threshold above, and the holes between
// blocks still in use) back to the system. For moments of rest, such as the panel just closed:
// the render targets and textures of an open panel are freed by then, and the program may stay
// idle for hours.
inline void releaseFreedMemory()
{
    malloc_trim(0);
}

} // namespace moxiwell
