// A fixed team of threads that run one task together and wait for each
// other: the trainer's two phases per mini-batch (gradients, then the sum
// and the optimiser step) each run as one task, so threads are started once.
#pragma once

#include <atomic>
#include <barrier>
#include <functional>
#include <thread>
#include <vector>

namespace kestrun::train {

class WorkerPool {
 public:
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int size() const { return threads; }
  // Runs task(i) for every i in [0, size()), i = 0 on the calling thread,
  // and returns when all have finished.
  void run(const std::function<void(int)>& task);

 private:
  void work(int index);

  int threads;
  std::barrier<> start, done;
  const std::function<void(int)>* task = nullptr;
  bool stopping = false;
  std::vector<std::thread> workers;
};

}  // namespace kestrun::train
