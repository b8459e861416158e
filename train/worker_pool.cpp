#include "train/worker_pool.h"

namespace kestrun::train {

WorkerPool::WorkerPool(int count) : threads(count < 1 ? 1 : count), start(threads), done(threads) {
  for (int i = 1; i < threads; ++i) workers.emplace_back([this, i] { work(i); });
}

WorkerPool::~WorkerPool() {
  stopping = true;
  start.arrive_and_wait();
  for (auto& t : workers) t.join();
}

// The barriers order the writes of task and stopping before every read.
void WorkerPool::run(const std::function<void(int)>& job) {
  task = &job;
  start.arrive_and_wait();
  job(0);
  done.arrive_and_wait();
}

void WorkerPool::work(int index) {
  for (;;) {
    start.arrive_and_wait();
    if (stopping) return;
    (*task)(index);
    done.arrive_and_wait();
  }
}

}  // namespace kestrun::train
