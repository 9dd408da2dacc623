/*
 * Runs posted jobs on one thread: Post appends under the mutex and wakes Run, which takes jobs
 * from the front, while the destructor sets the stop flag and joins once the queue has drained.
 */
#include "platform/ads/event_thread.h"

EventThread::EventThread() : m_thread([this] { Run(); }) {}

EventThread::~EventThread() {
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_all();
  m_thread.join();
}

void EventThread::Post(std::function<void()> job) {
  {
    std::lock_guard lock(m_mutex);
    m_jobs.push_back(std::move(job));
  }
  m_wake.notify_one();
}

void EventThread::WaitIdle() {
  if (OnWorker()) return;  // a job waiting for itself would never return
  std::unique_lock lock(m_mutex);
  m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void EventThread::Run() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
    if (m_jobs.empty()) return;  // stopping, and nothing left to run
    std::function<void()> job = std::move(m_jobs.front());
    m_jobs.pop_front();
    m_busy = true;
    // The mutex is released during the job so that the job itself may call Post. m_busy keeps
    // WaitIdle blocked meanwhile, although the queue may already be empty.
    lock.unlock();
    job();
    lock.lock();
    m_busy = false;
    if (m_jobs.empty()) m_idle.notify_all();
  }
}
