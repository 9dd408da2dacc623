#pragma once
// A worker thread that runs posted jobs one after another, in the order posted: how a vendor SDK
// that calls back from its own thread is played on a desktop.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class EventThread {
 public:
  EventThread();
  /// Runs the jobs still queued, then joins the thread.
  ~EventThread();
  EventThread(const EventThread&) = delete;
  EventThread& operator=(const EventThread&) = delete;

  /// Queues `job` to run on the worker thread. Any thread.
  void Post(std::function<void()> job);
  /// Blocks until every job posted before the call has run (tests, shutdown).
  void WaitIdle();
  /// True when called from the worker thread itself.
  bool OnWorker() const { return std::this_thread::get_id() == m_thread.get_id(); }

 private:
  void Run();

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_idle;
  std::deque<std::function<void()>> m_jobs;
  bool m_busy = false;
  bool m_stop = false;
  std::thread m_thread;  // last: starts once the rest is ready
};
