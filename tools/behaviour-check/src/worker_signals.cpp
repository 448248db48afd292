// The counting condition-variable signals behind worker_signals.h.
#include "worker_signals.h"

#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace behaviour::worker_signals {
namespace {

using SignalFn = int (*)(pthread_cond_t*);

std::atomic<uint64_t> mainThreadSignals{0};
std::atomic<uint64_t> otherThreadSignals{0};

void count() {
  if (gettid() == getpid()) {
    mainThreadSignals.fetch_add(1);
  } else {
    otherThreadSignals.fetch_add(1);
  }
}

SignalFn realFunction(std::atomic<SignalFn>& cache, const char* name) {
  SignalFn fn = cache.load();
  if (fn == nullptr) {
    fn = reinterpret_cast<SignalFn>(dlsym(RTLD_NEXT, name));
    cache.store(fn);
  }
  return fn;
}

std::atomic<SignalFn> realSignal{nullptr};
std::atomic<SignalFn> realBroadcast{nullptr};

}  // namespace

Counts now() {
  return Counts{mainThreadSignals.load(), otherThreadSignals.load()};
}

bool interposed() {
  return dlsym(RTLD_DEFAULT, "pthread_cond_signal") ==
         reinterpret_cast<void*>(&pthread_cond_signal);
}

bool waitForOtherThread(uint64_t seen, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (otherThreadSignals.load() <= seen) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return true;
}

}  // namespace behaviour::worker_signals

// Counted before forwarding: the worker signals while it holds the instance's lock, so once the
// count has risen the next deflicker_process waits for the publication to be complete.
extern "C" int pthread_cond_signal(pthread_cond_t* cond) noexcept {
  using namespace behaviour::worker_signals;
  count();
  return realFunction(realSignal, "pthread_cond_signal")(cond);
}

extern "C" int pthread_cond_broadcast(pthread_cond_t* cond) noexcept {
  using namespace behaviour::worker_signals;
  count();
  return realFunction(realBroadcast, "pthread_cond_broadcast")(cond);
}
