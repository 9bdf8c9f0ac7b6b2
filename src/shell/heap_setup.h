// How the heap of both programs is set up. A run over a large table allocates a few hundred
// megabytes (page buffers, the seen keys, the snapshot of the key fields):
// - with 4 KB pages every first touch of that memory is a page fault, and the seen-key
//   lookups miss the TLB. glibc backs its heap with transparent huge pages (where the kernel
//   offers them on request) only when told through GLIBC_TUNABLES before the process starts,
//   so the program runs itself once more with that setting;
// - the pager lets go of a budget's worth of page buffers at a time (pages written ahead of
//   a checkpoint) and takes as many again for the next pages: glibc would give that memory
//   back to the kernel each time and fault it in (zeroed) again, so it keeps it.
#pragma once

namespace shell {

// Call first in main(). Re-executes the program with glibc.malloc.hugetlb=1 in
// GLIBC_TUNABLES, unless the environment already sets tunables of its own or preloads a
// library (a memory tool, another allocator); in the re-executed process it takes the
// setting out of the environment again, so that programs it starts do not inherit it.
// When re-executing is not possible, the program goes on as it is.
void setUpHeap(char** argv);

}  // namespace shell
