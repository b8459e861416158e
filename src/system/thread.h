// The one operating-system facility the search's thread pool needs beyond
// the standard library: a thread with a stack of our own size.
#pragma once

#include <pthread.h>

#include <cstddef>

// The stack of every search thread. The search recurses to MaxPly plies
// with inner searches on the same ply, and a frame of searchNode holds a
// move list, the quiet list and the PV buffer; thread stacks differ from
// system to system (8 MB, 1 MB elsewhere), so every worker, the main one
// too, gets a size of our own with a wide margin.
constexpr size_t SearchThreadStackBytes = size_t(32) << 20;

using ThreadHandle = pthread_t;

// Starts body(arg) on a new thread; false when the system refuses.
bool startThread(ThreadHandle& handle, void* (*body)(void*), void* arg);
void joinThread(ThreadHandle handle);
