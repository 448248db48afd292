// The replacements of calloc, pthread_create, pthread_cond_wait and pthread_join behind
// fault_injection.h.
#include "fault_injection.h"

#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>

namespace deflicker_fault {
namespace {

constexpr int kNoFault = -1;

std::atomic<int> armedFault{kNoFault};
std::atomic<pid_t> armedThread{0};
std::atomic<int> injections{0};

std::atomic<int> threadsCreated{0};
std::atomic<int> threadsReturned{0};
std::atomic<int> threadsJoined{0};
std::atomic<bool> trackingThread{false};
std::atomic<pthread_t> trackedThread{};

// 1 while a worker created under kStartWait must wait at its start.
std::atomic<int> workerHeld{0};

bool onArmedThread() {
  return armedFault.load() != kNoFault && armedThread.load() == gettid();
}

bool armedHere(Fault fault) {
  return onArmedThread() && armedFault.load() == static_cast<int>(fault);
}

void releaseWorker() {
  workerHeld.store(0);
  workerHeld.notify_all();
}

template <class Function>
Function nextDefinition(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The start routine of a thread created under an armed fault. The routine and its argument are
// copied out and the slot cleared at once: a pointer to the instance kept in a global would hide
// a leaked instance from the leak checker.
struct StartRoutine {
  void* (*routine)(void*);
  void* argument;
};
StartRoutine pendingStart{};

void* countedStart(void* slot) {
  auto* start = static_cast<StartRoutine*>(slot);
  const StartRoutine copy = *start;
  *start = StartRoutine{};
  while (workerHeld.load() != 0) workerHeld.wait(1);
  void* const result = copy.routine(copy.argument);
  threadsReturned.fetch_add(1);
  return result;
}

}  // namespace

ArmedFault::ArmedFault(Fault fault) {
  injections.store(0);
  threadsCreated.store(0);
  threadsReturned.store(0);
  threadsJoined.store(0);
  trackingThread.store(false);
  workerHeld.store(fault == Fault::kStartWait ? 1 : 0);
  armedThread.store(gettid());
  armedFault.store(static_cast<int>(fault));
}

ArmedFault::~ArmedFault() {
  armedFault.store(kNoFault);
  releaseWorker();
}

int ArmedFault::injected() const {
  return injections.load();
}

ThreadCounts threadCounts() {
  return ThreadCounts{threadsCreated.load(), threadsReturned.load(), threadsJoined.load()};
}

}  // namespace deflicker_fault

using namespace deflicker_fault;

extern "C" void* calloc(size_t count, size_t size) noexcept {
  using Calloc = void* (*)(size_t, size_t);
  static std::atomic<Calloc> next{nullptr};
  static std::atomic<bool> resolving{false};
  if (armedHere(Fault::kAllocation)) {
    injections.fetch_add(1);
    errno = ENOMEM;
    return nullptr;
  }
  Calloc forward = next.load();
  if (forward == nullptr) {
    // Looking the next definition up may allocate with calloc itself: that nested call fails,
    // as an allocation may, and the lookup copes with it.
    if (resolving.exchange(true)) return nullptr;
    forward = nextDefinition<Calloc>("calloc");
    next.store(forward);
  }
  return forward(count, size);
}

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*routine)(void*), void* argument) noexcept {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const Create next = nextDefinition<Create>("pthread_create");
  if (!onArmedThread()) return next(thread, attributes, routine, argument);
  if (armedHere(Fault::kThreadCreation)) {
    injections.fetch_add(1);
    return EAGAIN;
  }
  pendingStart = StartRoutine{routine, argument};
  const int rc = next(thread, attributes, countedStart, &pendingStart);
  if (rc == 0) {
    threadsCreated.fetch_add(1);
    trackedThread.store(*thread);
    trackingThread.store(true);
  }
  return rc;
}

extern "C" int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex) {
  using Wait = int (*)(pthread_cond_t*, pthread_mutex_t*);
  static const Wait next = nextDefinition<Wait>("pthread_cond_wait");
  if (armedHere(Fault::kStartWait)) {
    injections.fetch_add(1);
    releaseWorker();
    return EINVAL;
  }
  return next(condition, mutex);
}

extern "C" int pthread_join(pthread_t thread, void** result) {
  using Join = int (*)(pthread_t, void**);
  static const Join next = nextDefinition<Join>("pthread_join");
  const int rc = next(thread, result);
  if (rc == 0 && trackingThread.load() && pthread_equal(thread, trackedThread.load())) {
    trackingThread.store(false);
    threadsJoined.fetch_add(1);
  }
  return rc;
}
