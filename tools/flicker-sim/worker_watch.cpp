// Thread states from /proc/self/task.
#include "worker_watch.h"

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace flicker {

namespace {

// Entries of /proc/self/task whose names start with a digit are thread ids, which skips "." and
// ".."; a directory that cannot be opened gives an empty list.
std::vector<pid_t> listThreads() {
  std::vector<pid_t> threads;
  DIR* dir = opendir("/proc/self/task");
  if (dir == nullptr) return threads;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9') {
      threads.push_back(static_cast<pid_t>(std::atol(entry->d_name)));
    }
  }
  closedir(dir);
  // Sorted so adoptNewThreads can binary_search the baseline.
  std::sort(threads.begin(), threads.end());
  return threads;
}

// 'R' (running or runnable) and 'D' (uninterruptible wait) count as busy; a thread that sleeps
// on a condition variable shows 'S', one that has ended no longer has an entry.
bool threadBusy(pid_t thread) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", static_cast<int>(thread));
  FILE* file = std::fopen(path, "r");
  // A thread that has ended has no stat file and counts as idle.
  if (file == nullptr) return false;
  char text[512] = {};
  const size_t got = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  text[got] = '\0';
  // The stat line is "id (name) state ...", and a thread's name may itself contain ')' or spaces,
  // so the last ')' marks the end of the name and the state is two characters after it.
  const char* afterName = std::strrchr(text, ')');
  if (afterName == nullptr || afterName[1] == '\0') return false;
  const char state = afterName[2];
  return state == 'R' || state == 'D';
}

}  // namespace

void WorkerWatch::recordBaseline() {
  baseline_ = listThreads();
}

void WorkerWatch::adoptNewThreads() {
  // Cleared first, so each call reflects only the threads alive now.
  library_threads_.clear();
  for (pid_t thread : listThreads()) {
    // Needs recordBaseline to have run first; with an empty baseline every thread, the caller's
    // included, would be adopted.
    if (!std::binary_search(baseline_.begin(), baseline_.end(), thread)) {
      library_threads_.push_back(thread);
    }
  }
}

bool WorkerWatch::waitUntilIdle(double timeout_s) const {
  // The check runs before the deadline test, so even a zero timeout looks once, and an empty
  // thread list returns true at once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
  for (;;) {
    const bool busy = std::any_of(library_threads_.begin(), library_threads_.end(), threadBusy);
    if (!busy) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Polls every 50 us.
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
}

}  // namespace flicker
