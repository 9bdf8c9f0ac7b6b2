// An allocator for the walk's large, randomly read arrays (the seen-key set and its key
// bytes). A lookup there lands on a random page of several megabytes: with 4 KiB pages
// nearly every lookup also misses the address-translation cache, which costs as much as the
// data miss itself (more in a virtual machine). Blocks of 2 MiB or more are therefore mapped
// on 2 MiB boundaries and marked for transparent huge pages; the system may still decline,
// and the memory then works as any other. Smaller blocks come from the usual heap.
#pragma once
#include <cstddef>
#include <memory>

namespace engine {

inline constexpr size_t kHugePage = size_t{2} << 20;

// Raw blocks for HugePageAllocator: `bytes` of at least kHugePage, rounded up to whole
// huge pages. Throws std::bad_alloc when the system has no room.
void* allocateHugePages(size_t bytes);
void freeHugePages(void* block, size_t bytes) noexcept;

template <class T>
struct HugePageAllocator {
  using value_type = T;
  HugePageAllocator() = default;
  template <class U>
  HugePageAllocator(const HugePageAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    if (n * sizeof(T) < kHugePage) return std::allocator<T>().allocate(n);
    return static_cast<T*>(allocateHugePages(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) noexcept {
    if (n * sizeof(T) < kHugePage) std::allocator<T>().deallocate(p, n);
    else freeHugePages(p, n * sizeof(T));
  }
  template <class U>
  bool operator==(const HugePageAllocator<U>&) const noexcept { return true; }
};

}  // namespace engine
