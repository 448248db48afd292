/* Stands in for libdeflicker's two signals: one from the calling thread (a hand-over) and one
 * from a thread of the library's own (the worker's publication). */
#include <pthread.h>

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t condition = PTHREAD_COND_INITIALIZER;

static void signal_once(void) {
  pthread_mutex_lock(&lock);
  pthread_cond_signal(&condition);
  pthread_mutex_unlock(&lock);
}

void SignalFromCaller(void) {
  signal_once();
}

static void* worker(void* unused) {
  (void)unused;
  signal_once();
  return 0;
}

int SignalFromOwnThread(void) {
  pthread_t thread;
  if (pthread_create(&thread, 0, worker, 0) != 0) return -1;
  return pthread_join(thread, 0);
}
