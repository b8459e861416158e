// The few operating-system facilities the thread pool needs: a thread with a
// stack of our own size, and an auto-reset event.
#pragma once

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

// The stack of each helper search thread. The search recurses to MaxPly
// plies with inner searches on the same ply, and a frame of searchNode holds
// a move list, the quiet list and the PV buffer; thread stacks differ from
// system to system (8 MB, 1 MB elsewhere), so the helpers get a size of our
// own with a wide margin. The main thread, the one that calls the search,
// searches on the stack the system gave the program (8 MB by default on
// Linux); nothing here changes that one.
constexpr size_t SearchThreadStackBytes = size_t(32) << 20;

using ThreadHandle = pthread_t;

// Starts body(arg) on a new thread; false when the system refuses.
bool startThread(ThreadHandle& handle, void* (*body)(void*), void* arg);
void joinThread(ThreadHandle handle);

// An event that stays signalled until one waiter takes the signal. It is
// guarded by a mutex of the caller's (the thread's sleep lock), so that
// testing the wake-up condition and starting to wait are one step and no
// second lock is ever taken inside the first.
class AutoResetEvent {
 public:
  // Both require `held` to own the guarding mutex.
  void signal(std::unique_lock<std::mutex>& held) {
    (void)held;
    signalled = true;
    condition.notify_one();
  }
  void wait(std::unique_lock<std::mutex>& held) {
    condition.wait(held, [this] { return signalled; });
    signalled = false;
  }
  // As wait, but gives up after ms milliseconds; true when signalled.
  bool waitFor(std::unique_lock<std::mutex>& held, int ms) {
    if (!condition.wait_for(held, std::chrono::milliseconds(ms), [this] { return signalled; }))
      return false;
    signalled = false;
    return true;
  }

 private:
  std::condition_variable condition;
  bool signalled = false;
};

// Tells the processor that this thread only waits in a spin loop.
inline void cpuPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// One step of a spin wait: tells the processor, then the scheduler, that
// this thread only waits, so the threads with work get the cores.
void spinPause();

// A lock for critical sections of a few hundred instructions that several
// busy threads contend for: a waiter spins instead of sleeping in the kernel,
// which would cost it far more than the wait itself. A waiter that has spun
// for long yields, in case the holder has lost its core (more threads than
// cores).
class SpinLock {
 public:
  void lock() {
    int spins = 0;
    while (locked.exchange(true, std::memory_order_acquire))
      while (locked.load(std::memory_order_relaxed))
        if (++spins < 1000)
          cpuPause();
        else
          spinPause();
  }
  bool try_lock() {
    return !locked.load(std::memory_order_relaxed) &&
           !locked.exchange(true, std::memory_order_acquire);
  }
  void unlock() { locked.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> locked{false};
};
