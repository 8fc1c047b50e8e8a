#pragma once
// Allocator for the large tables of a workbook (the shared-string hash and entries,
// the text chunks): blocks of a megabyte or more are mapped on their own, so a
// reserve of room is backed only where it is written and growing never copies it.
// They are not asked to be huge pages: fresh huge pages cost far more to touch
// than the TLB misses they save on lookups.
#include <sys/mman.h>

#include <cstddef>
#include <new>

namespace mapped {

constexpr std::size_t kLarge = std::size_t(1) << 20;
constexpr std::size_t kMapUnit = 4096;

inline std::size_t MappedSize(std::size_t bytes) { return (bytes + kMapUnit - 1) & ~(kMapUnit - 1); }

inline void* Allocate(std::size_t bytes) {
    if (bytes < kLarge) return ::operator new(bytes);
    std::size_t size = MappedSize(bytes);
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return p;
}

inline void Free(void* p, std::size_t bytes) noexcept {
    if (!p) return;
    if (bytes < kLarge)
        ::operator delete(p);
    else
        ::munmap(p, MappedSize(bytes));
}

}  // namespace mapped

template <class T>
struct TMappedAllocator {
    using value_type = T;
    TMappedAllocator() noexcept = default;
    template <class U>
    TMappedAllocator(const TMappedAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(mapped::Allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { mapped::Free(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const TMappedAllocator<U>&) const noexcept { return true; }
    template <class U>
    bool operator!=(const TMappedAllocator<U>&) const noexcept { return false; }
};
