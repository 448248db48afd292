// Clang's thread-safety attributes, so that the compiler checks the instance's lock discipline
// (-Wthread-safety): a field marked GUARDED_BY(mutex) may only be read or written where the
// analysis knows that mutex is held, and the lock helpers tell it where that is. Other compilers
// see nothing. The attributes generate no code and change no type's size or layout.
#pragma once

#if defined(__clang__)
#define DEFLICKER_THREAD_ATTRIBUTE(attribute) __attribute__((attribute))
#else
#define DEFLICKER_THREAD_ATTRIBUTE(attribute)
#endif

// A type whose objects are locks.
#define CAPABILITY(name) DEFLICKER_THREAD_ATTRIBUTE(capability(name))
// A field that may only be touched while the lock is held.
#define GUARDED_BY(lock) DEFLICKER_THREAD_ATTRIBUTE(guarded_by(lock))
// A function that returns with the lock held, one that releases it, one that needs it held.
#define ACQUIRE(lock) DEFLICKER_THREAD_ATTRIBUTE(acquire_capability(lock))
#define RELEASE(lock) DEFLICKER_THREAD_ATTRIBUTE(release_capability(lock))
#define REQUIRES(lock) DEFLICKER_THREAD_ATTRIBUTE(requires_capability(lock))
// A function the analysis does not look into: the lock helpers themselves, which call the
// unannotated POSIX functions.
#define NO_THREAD_SAFETY_ANALYSIS DEFLICKER_THREAD_ATTRIBUTE(no_thread_safety_analysis)
