#pragma once

#include <malloc.h>

namespace moxiwell {

// Every write in a store transaction that fires a trigger makes SQLite allocate and free a
// statement journal. With glibc's defaults each free hands the memory straight back to the
// system, which costs more than the write itself on a busy machine. Keeping up to a few
// megabytes of freed memory in the process avoids that; the program calls this once at start.
inline void keepFreedMemoryForReuse()
{
    mallopt(M_TOP_PAD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
}

} // namespace moxiwell
