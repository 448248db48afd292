/* A tiny shared library with state of its own: two copies loaded from different directories
 * must count apart. */
static int count;

int CounterNext(void) {
  return ++count;
}
