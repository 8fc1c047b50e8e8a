#pragma once
// Allocator for the large tables of a workbook (the shared-string hash and entries,
// the text chunks): blocks of a megabyte or more are mapped on their own and asked
// to be backed by huge pages. Random lookups in tables of tens of megabytes then
// miss the TLB far less often and filling them takes far fewer page faults; where
// the system does not give huge pages they are ordinary memory.
#include <sys/mman.h>

#include <cstddef>
#include <new>

namespace hugepages {

constexpr std::size_t kLarge = std::size_t(1) << 20;
constexpr std::size_t kHugePage = std::size_t(2) << 20;

inline std::size_t MappedSize(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

inline void* Allocate(std::size_t bytes) {
    if (bytes < kLarge) return ::operator new(bytes);
    std::size_t size = MappedSize(bytes);
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    ::madvise(p, size, MADV_HUGEPAGE);
    return p;
}

inline void Free(void* p, std::size_t bytes) noexcept {
    if (!p) return;
    if (bytes < kLarge)
        ::operator delete(p);
    else
        ::munmap(p, MappedSize(bytes));
}

}  // namespace hugepages

template <class T>
struct THugePageAllocator {
    using value_type = T;
    THugePageAllocator() noexcept = default;
    template <class U>
    THugePageAllocator(const THugePageAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(hugepages::Allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { hugepages::Free(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const THugePageAllocator<U>&) const noexcept { return true; }
    template <class U>
    bool operator!=(const THugePageAllocator<U>&) const noexcept { return false; }
};
