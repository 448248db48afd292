// The replacement allocator behind counting_allocator.h. The executable's malloc, calloc,
// realloc, the aligned variants and free take precedence over the C library's for every loaded
// library, so calls made by the libraries under test land here. Each forwards to the C library's
// own entry point (__libc_malloc and its relatives) and, while a window is open, counts; the
// counting itself never allocates.
#include "counting_allocator.h"

#include <link.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace allocation {
namespace {

// Shared by every thread that allocates: openWindow zeroes the counters and records openingThread
// before raising this flag with release order, so a thread that reads it open with acquire order
// also sees the zeroed counters and the opening thread.
std::atomic<bool> windowOpen{false};
pthread_t openingThread;
// Half-open range [begin, end) of the tracked code; both stay zero until trackLibrary finds a
// library, and then no caller address can fall in the range.
std::atomic<uintptr_t> libraryBegin{0};
std::atomic<uintptr_t> libraryEnd{0};

std::atomic<uint64_t> total{0};
std::atomic<uint64_t> onOpeningThread{0};
std::atomic<uint64_t> fromLibrary{0};
std::atomic<uint64_t> freesFromLibrary{0};
// Overwritten by each tracked allocation, so only the size of the latest one is kept.
std::atomic<std::size_t> lastLibrarySize{0};

// The caller is the return address inside the function that called the allocator, so only direct
// calls from the library's own code match; allocations it makes through another library count
// against that library.
bool fromTrackedLibrary(const void* caller) {
  const auto address = reinterpret_cast<uintptr_t>(caller);
  return address >= libraryBegin.load() && address < libraryEnd.load();
}

struct LibrarySearch {
  const char* namePart;
  uintptr_t begin;
  uintptr_t end;
};

// The executable segments of the first loaded object whose name contains the searched part.
int findLibrary(dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<LibrarySearch*>(data);
  if (info->dlpi_name == nullptr || std::strstr(info->dlpi_name, search->namePart) == nullptr) {
    return 0;
  }
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD || (segment.p_flags & PF_X) == 0) continue;
    const uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
    const uintptr_t end = begin + segment.p_memsz;
    // A begin of zero means no segment has been taken yet.
    search->begin = search->begin == 0 || begin < search->begin ? begin : search->begin;
    search->end = end > search->end ? end : search->end;
  }
  return 1;
}

}  // namespace

void recordAllocation(const void* caller, std::size_t size) {
  // Outside a window each forwarder costs a single atomic load.
  if (!windowOpen.load(std::memory_order_acquire)) return;
  total.fetch_add(1);
  // Tells allocations on the test's thread apart from those on worker threads.
  if (pthread_equal(pthread_self(), openingThread)) onOpeningThread.fetch_add(1);
  if (fromTrackedLibrary(caller)) {
    fromLibrary.fetch_add(1);
    lastLibrarySize.store(size);
  }
}

void recordFree(const void* caller, const void* block) {
  // free(nullptr) is never counted.
  if (block == nullptr || !windowOpen.load(std::memory_order_acquire)) return;
  if (fromTrackedLibrary(caller)) freesFromLibrary.fetch_add(1);
}

// Replaces any earlier range; false when no name matches or the match has no executable segment.
bool trackLibrary(const char* file_name_part) {
  LibrarySearch search{file_name_part, 0, 0};
  dl_iterate_phdr(findLibrary, &search);
  libraryBegin.store(search.begin);
  libraryEnd.store(search.end);
  return search.begin != 0;
}

void openWindow() {
  total = 0;
  onOpeningThread = 0;
  fromLibrary = 0;
  freesFromLibrary = 0;
  lastLibrarySize = 0;
  openingThread = pthread_self();
  windowOpen.store(true, std::memory_order_release);
}

Counts closeWindow() {
  windowOpen.store(false, std::memory_order_release);
  return Counts{total.load(), onOpeningThread.load(), fromLibrary.load(), freesFromLibrary.load(),
                lastLibrarySize.load()};
}

}  // namespace allocation

extern "C" {

void* malloc(size_t size) {
  allocation::recordAllocation(__builtin_return_address(0), size);
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
  allocation::recordAllocation(__builtin_return_address(0), count * size);
  return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) {
  allocation::recordAllocation(__builtin_return_address(0), size);
  return __libc_realloc(block, size);
}

void* reallocarray(void* block, size_t count, size_t size) {
  allocation::recordAllocation(__builtin_return_address(0), count * size);
  // Recorded before the check, so a refused call still counts. A zero size skips the division;
  // with size 16, any count above SIZE_MAX / 16 sets ENOMEM.
  if (size != 0 && count > SIZE_MAX / size) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_realloc(block, count * size);
}

void* memalign(size_t alignment, size_t size) {
  allocation::recordAllocation(__builtin_return_address(0), size);
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
  allocation::recordAllocation(__builtin_return_address(0), size);
  return __libc_memalign(alignment, size);
}

// Reports failure by its return value, not errno, and leaves *block untouched.
int posix_memalign(void** block, size_t alignment, size_t size) {
  allocation::recordAllocation(__builtin_return_address(0), size);
  void* allocated = __libc_memalign(alignment, size);
  if (allocated == nullptr) return ENOMEM;
  *block = allocated;
  return 0;
}

void* valloc(size_t size) {
  allocation::recordAllocation(__builtin_return_address(0), size);
  return __libc_memalign(static_cast<size_t>(sysconf(_SC_PAGESIZE)), size);
}

void* pvalloc(size_t size) {
  allocation::recordAllocation(__builtin_return_address(0), size);
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // Rounds the size up to whole pages: with 4096-byte pages, 5000 becomes (5000 + 4095) / 4096 *
  // 4096 = 8192, and 0 stays 0.
  return __libc_memalign(page, (size + page - 1) / page * page);
}

void free(void* block) {
  allocation::recordFree(__builtin_return_address(0), block);
  __libc_free(block);
}

}  // extern "C"
