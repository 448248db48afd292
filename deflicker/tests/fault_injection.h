// Failures of the C library made to order under deflicker_init: its allocation, the creation of
// its worker and the wait of its start handshake. The test executable defines calloc,
// pthread_create and pthread_cond_wait itself, and pthread_join to count joins, and exports them,
// so libdeflicker binds to these definitions; each forwards to the next one (a sanitizer's or
// the C library's). An armed fault fails its call only on the thread that armed it and only
// while it is armed: the worker's own calls and everything else in the process go through.
#pragma once

namespace deflicker_fault {

enum class Fault {
  kAllocation,      // calloc returns null
  kThreadCreation,  // pthread_create returns EAGAIN and starts nothing
  kStartWait,       // pthread_cond_wait returns EINVAL at once
};

// Threads created by the arming thread while a fault was armed (the instance's worker), and
// what became of them. Counted from the arming on.
struct ThreadCounts {
  int created;
  int returned;  // their start routine returned
  int joined;    // pthread_join succeeded on them
};

// Arms a fault on the calling thread; the destructor disarms it. Under kStartWait a worker
// created while armed waits at its start until the wait has failed (or the fault is disarmed),
// so that the start handshake always reaches its wait.
class ArmedFault {
 public:
  explicit ArmedFault(Fault fault);
  ~ArmedFault();
  ArmedFault(const ArmedFault&) = delete;
  ArmedFault& operator=(const ArmedFault&) = delete;

  // Calls failed so far.
  int injected() const;
};

ThreadCounts threadCounts();

}  // namespace deflicker_fault
