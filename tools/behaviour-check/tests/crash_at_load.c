/* A library whose constructor ends the process with SIGBUS while it is loaded, as a file
 * damaged past what its headers show may. Whatever loads it must name it as the one that
 * crashed. */
#include <signal.h>

__attribute__((constructor)) static void crashWhileLoaded(void) {
  raise(SIGBUS);
}
