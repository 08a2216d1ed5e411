// Allocation failure ends the process with one line on standard error
// instead of an exception that nothing in the program could act on.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// Formats the report into a stack buffer and writes it with the raw write call instead of a stdio
// stream, then aborts, which runs no exit handlers or destructors.
[[noreturn]] void allocation_failed(std::size_t size) {
  char line[80];
  // The 35 fixed characters plus up to 20 digits of a 64-bit size fit in 80 bytes.
  int n = std::snprintf(line, sizeof line, "memory allocation of %zu bytes failed\n", size);
  if (n > 0) (void)!::write(STDERR_FILENO, line, static_cast<std::size_t>(n));
  std::abort();
}

void* allocate(std::size_t size) {
  // Size zero asks malloc for one byte, so a zero-sized new gets a real block rather than malloc's
  // possible null.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  allocation_failed(size);
}

void* allocate_aligned(std::size_t size, std::align_val_t align) {
  std::size_t a = static_cast<std::size_t>(align);
  // aligned_alloc takes a size that is a multiple of the alignment: 100 bytes at alignment 64
  // become (100 + 63) / 64 * 64 = 128, and a size of zero becomes one unit of 64.
  std::size_t rounded = (size + a - 1) / a * a;
  if (void* p = std::aligned_alloc(a, rounded == 0 ? a : rounded)) return p;
  allocation_failed(size);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) { return allocate_aligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return allocate_aligned(size, align); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
// Every delete form releases with free, which matches both malloc and aligned_alloc; the size and
// alignment hints are ignored.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
