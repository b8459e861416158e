/*
 * Starts and joins POSIX threads whose stack size is SearchThreadStackBytes.
 */
#include "system/thread.h"

bool startThread(ThreadHandle& handle, void* (*body)(void*), void* arg) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  // If the size is refused, no thread starts on a default stack.
  bool ok = pthread_attr_setstacksize(&attr, SearchThreadStackBytes) == 0 &&
            pthread_create(&handle, &attr, body, arg) == 0;
  pthread_attr_destroy(&attr);
  return ok;
}

void joinThread(ThreadHandle handle) { pthread_join(handle, nullptr); }
