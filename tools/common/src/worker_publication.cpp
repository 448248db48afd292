// The counting condition-variable signals behind worker_publication.h.
#include "tool_common/worker_publication.h"

#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace tools {
namespace {

using SignalFn = int (*)(pthread_cond_t*);

constexpr auto kPollInterval = std::chrono::microseconds(50);

// The thread id recorded by the most recently made PublicationWatch. Signals from that thread and
// from all others are counted separately.
std::atomic<pid_t> watchedThread{0};
std::atomic<unsigned long long> callerSignals{0};
std::atomic<unsigned long long> otherSignals{0};

void count() {
  if (gettid() == watchedThread.load()) {
    callerSignals.fetch_add(1);
  } else {
    otherSignals.fetch_add(1);
  }
}

// Looked up on first use with RTLD_NEXT, so each call reaches the next definition after this one.
// Threads racing on the first call may each look it up, and they store the same value.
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

// True when the dynamic lookup finds this program's pthread_cond_signal, so signals from loaded
// libraries pass through count().
bool workerSignalsVisible() {
  return dlsym(RTLD_DEFAULT, "pthread_cond_signal") ==
         reinterpret_cast<void*>(&pthread_cond_signal);
}

PublicationWatch::PublicationWatch() {
  watchedThread.store(gettid());
  // Baselines for the comparisons below, so signals sent before the watch was made are not
  // counted.
  fromCaller_ = callerSignals.load();
  fromOthers_ = otherSignals.load();
}

bool PublicationWatch::handedOver() const {
  // True once the watched thread has signalled at least once since the watch was made.
  return callerSignals.load() > fromCaller_;
}

bool PublicationWatch::waitForPublication(std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Polls every 50 µs until a signal arrives from some other thread; returns false once the limit
  // has passed.
  while (otherSignals.load() <= fromOthers_) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
  return true;
}

}  // namespace tools

// Counted before forwarding: the worker signals while it holds the instance's lock, so once the
// count has risen the next deflicker_process waits for the publication to be complete.
extern "C" int pthread_cond_signal(pthread_cond_t* cond) noexcept {
  using namespace tools;
  count();
  return realFunction(realSignal, "pthread_cond_signal")(cond);
}

extern "C" int pthread_cond_broadcast(pthread_cond_t* cond) noexcept {
  using namespace tools;
  count();
  return realFunction(realBroadcast, "pthread_cond_broadcast")(cond);
}
