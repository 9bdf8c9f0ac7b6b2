#include "engine/huge_page_allocator.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace engine {

namespace {
size_t roundUp(size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }
}  // namespace

void* allocateHugePages(size_t bytes) {
  const size_t size = roundUp(bytes);
  if (size < bytes) throw std::bad_alloc();
  // One huge page more than asked, so that a 2 MiB boundary lies inside; the parts before
  // it and after the block go back at once.
  const size_t mapped = size + kHugePage;
  void* at = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED) throw std::bad_alloc();
  auto start = reinterpret_cast<uintptr_t>(at);
  auto aligned = roundUp(start);
  if (aligned > start) ::munmap(at, aligned - start);
  if (size_t tail = start + mapped - (aligned + size)) ::munmap(reinterpret_cast<void*>(aligned + size), tail);
  ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);  // a hint: refused, the block still works
  return reinterpret_cast<void*>(aligned);
}

void freeHugePages(void* block, size_t bytes) noexcept { ::munmap(block, roundUp(bytes)); }

}  // namespace engine
