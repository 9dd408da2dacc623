/*
 * Runs each HTTP request on a thread of its own and hands the result back on the thread that calls
 * BeginFrame. Start puts a job in a map and launches its worker, which transfers into memory or,
 * given a destination, into a temporary file that is renamed once complete. The worker shares two
 * atomic flags with the rest: cancel, which curl's progress callback polls, and finished, which
 * tells BeginFrame that the response may be read. BeginFrame takes finished jobs out of the map,
 * joins their threads and then runs their callbacks, so results arrive only while it keeps being
 * called.
 */
#include "platform/net/http.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/files.h"
#include "platform/core/settings.h"
#include "platform/net/curl_library.h"

namespace Net {

// The switch has no default label, so a compiler with switch warnings on can point out a newly
// added value; the last return serves values outside the enum.
const char* ToString(HttpError error) {
  switch (error) {
    case HttpError::None:
      return "none";
    case HttpError::InvalidUrl:
      return "invalid address";
    case HttpError::Connect:
      return "could not connect";
    case HttpError::Timeout:
      return "timed out";
    case HttpError::TooLarge:
      return "response too large";
    case HttpError::Tls:
      return "TLS failure";
    case HttpError::Redirects:
      return "too many redirects";
    case HttpError::Status:
      return "HTTP error status";
    case HttpError::Cancelled:
      return "cancelled";
    case HttpError::Other:
      return "transfer failed";
  }
  return "transfer failed";
}

HttpRequest HttpRequest::FromSettings(std::string url) {
  HttpRequest r;
  r.url = std::move(url);
  // Settings hold seconds and curl takes whole milliseconds: 2.5 becomes 2500, and anything below
  // a millisecond is cut off.
  r.connectTimeoutMs = static_cast<long>(Settings::GetFloat("net.connect_timeout", 3) * 1000);
  r.totalTimeoutMs = static_cast<long>(Settings::GetFloat("net.total_timeout", 5) * 1000);
  const int64_t cap = Settings::GetInt("net.max_response_bytes", 256 * 1024);
  // A negative setting would turn into a huge size_t, so it becomes 0; with a cap of 0, OnData
  // refuses any body that is not empty.
  r.maxBytes = cap > 0 ? static_cast<size_t>(cap) : 0;
  r.maxRedirects = static_cast<int>(Settings::GetInt("net.max_redirects", 3));
  return r;
}

namespace {

// Where a body goes: memory, or an open file (fd >= 0).
struct Body {
  // Filled only when fd is negative; a download leaves it empty.
  std::string data;
  int fd = -1;
  // Bytes accepted so far for either destination, compared with cap before each new chunk.
  size_t received = 0;
  size_t cap = 0;
  // This flag and writeFailed record why OnData stopped, since curl reports both cases as the same
  // CURLE_WRITE_ERROR.
  bool tooLarge = false;
  bool writeFailed = false;
  // Must be set before the transfer starts: OnProgress dereferences it without a check.
  const std::atomic<bool>* cancel = nullptr;
};

// Called by curl for each chunk, on the worker's thread. A chunk that would pass the cap is
// refused whole: with a cap of 10 and 8 bytes received, 4 more make 12 and none of them is stored,
// while 2 more make exactly 10 and are accepted.
size_t OnData(char* ptr, size_t size, size_t count, void* user) {
  auto* body = static_cast<Body*>(user);
  const size_t n = size * count;
  // Returning less than given makes curl stop the transfer at once.
  if (body->received + n > body->cap) {
    body->tooLarge = true;
    return 0;
  }
  if (body->fd >= 0) {
    size_t written = 0;
    // write may take fewer bytes than asked, so the loop continues from where it stopped until the
    // whole chunk is in the file.
    while (written < n) {
      const ssize_t w = ::write(body->fd, ptr + written, n - written);
      if (w <= 0) {
        body->writeFailed = true;
        return 0;
      }
      written += static_cast<size_t>(w);
    }
  } else {
    body->data.append(ptr, n);
  }
  body->received += n;
  return n;
}

// curl calls this regularly during a transfer, also while no data arrives. A nonzero return aborts
// with CURLE_ABORTED_BY_CALLBACK, which Classify turns into Cancelled.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* body = static_cast<Body*>(user);
  return body->cancel->load() ? 1 : 0;
}

HttpError Classify(CURLcode code, const Body& body) {
  switch (code) {
    case CURLE_OK:
      return HttpError::None;
    case CURLE_WRITE_ERROR:
      return body.tooLarge ? HttpError::TooLarge : HttpError::Other;
    // Comes from the declared length check, before OnData has run, so body.tooLarge is still false
    // here.
    case CURLE_FILESIZE_EXCEEDED:
      return HttpError::TooLarge;
    case CURLE_OPERATION_TIMEDOUT:
      return HttpError::Timeout;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return HttpError::Connect;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
      return HttpError::Tls;
    case CURLE_TOO_MANY_REDIRECTS:
      return HttpError::Redirects;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return HttpError::InvalidUrl;
    case CURLE_ABORTED_BY_CALLBACK:
      return HttpError::Cancelled;
    default:
      return HttpError::Other;
  }
}

// Blocks until the transfer ends, so it belongs on a worker. With fd negative the body is returned
// in the response; otherwise it goes to fd, which the caller opens and closes.
HttpResponse Perform(const HttpRequest& request, const std::atomic<bool>& cancel, int fd = -1) {
  HttpResponse response;
  if (request.url.rfind("http://", 0) != 0 && request.url.rfind("https://", 0) != 0) {
    response.error = HttpError::InvalidUrl;
    response.message = "not an http(s) address: '" + request.url + "'";
    return response;
  }
  // The first request opens the library, on its own worker: starts that send nothing never map
  // it, and the main loop never waits for it.
  std::string why;
  const CurlLibrary* lib = CurlLibrary::Get(why);
  if (!lib) {
    response.error = HttpError::Other;
    response.message = "no HTTP library: " + why;
    return response;
  }
  CURL* curl = lib->easy_init();
  if (!curl) {
    response.error = HttpError::Other;
    response.message = "could not start a transfer";
    return response;
  }
  Body body;
  body.fd = fd;
  body.cap = request.maxBytes;
  body.cancel = &cancel;
  // Zeroed so that an empty first character means curl gave no details.
  char errorText[CURL_ERROR_SIZE] = {};
  lib->easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  lib->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // The prefix check above sees only the first address; this holds redirects to the same two
  // protocols.
  lib->easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  lib->easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  lib->easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(request.maxRedirects));
  lib->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
  lib->easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.totalTimeoutMs);
  lib->easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  lib->easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // Signals cannot be used from a worker thread; timeouts then rely on the threaded resolver.
  lib->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // A declared length over the cap is refused before any of the body arrives.
  lib->easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBytes));
  lib->easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnData);
  lib->easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  // Progress reporting is off by default in curl, and OnProgress would then never be called.
  lib->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  lib->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  lib->easy_setopt(curl, CURLOPT_XFERINFODATA, &body);
  lib->easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  lib->easy_setopt(curl, CURLOPT_USERAGENT, "Grenadier/1.0");

  const CURLcode code = lib->easy_perform(curl);
  // Must be read before easy_cleanup, which destroys the handle.
  lib->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  lib->easy_cleanup(curl);

  response.error = Classify(code, body);
  if (body.writeFailed) {
    response.error = HttpError::Other;
    response.message = "could not write the downloaded file";
  } else if (response.error == HttpError::TooLarge) {
    response.message = "response larger than " + std::to_string(request.maxBytes) + " bytes";
  } else if (response.error != HttpError::None) {
    // The buffer usually names the host or cause; the general text for the code is the fallback.
    response.message = errorText[0] ? errorText : lib->easy_strerror(code);
  } else if (response.status < 200 || response.status >= 300) {
    // To curl a 404 is a completed transfer, so the status is judged here. The body is kept
    // because servers often explain the error in it.
    response.error = HttpError::Status;
    response.message = "HTTP " + std::to_string(response.status);
    response.body = std::move(body.data);
    return response;
  }
  if (response.ok()) response.body = std::move(body.data);
  return response;
}

// Streams into "<destination>.part-<id>", then syncs and renames it into place. The temporary
// name is never one that a reader of the destination trusts, and it is removed on every failure.
HttpResponse PerformDownload(const HttpRequest& request, const std::atomic<bool>& cancel,
                             const std::filesystem::path& destination, RequestId id) {
  HttpResponse response;
  // The id keeps two downloads to the same destination from writing into one temporary file.
  const std::filesystem::path part = destination.string() + ".part-" + std::to_string(id);
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    response.error = HttpError::Other;
    response.message = "could not create '" + part.string() + "'";
    return response;
  }
  response = Perform(request, cancel, fd);
  bool kept = false;
  if (response.ok()) {
    std::error_code ec;
    // The data is synced before the rename, so that after a power cut the final name does not
    // stand for contents that never reached the disk.
    const bool synced = ::fsync(fd) == 0;
    // Closed on its own line, not inside the condition below, so the descriptor is released even
    // when the sync failed.
    const bool closed = ::close(fd) == 0;
    std::string why;
    const auto target = Files::WriteTarget(destination, why);
    if (synced && closed && target) {
      std::filesystem::rename(part, *target, ec);
      kept = !ec;
    } else {
      // No rename was tried, so ec is still empty; this gives the message below a reason.
      ec = std::make_error_code(std::errc::io_error);
    }
    if (kept) {
      // The rename itself must reach the disk for the file to survive a power cut.
      const int dir = ::open(destination.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
      }
      response.file = destination;
    } else {
      response.error = HttpError::Other;
      response.message = "could not store the downloaded file: " + ec.message();
    }
  } else {
    ::close(fd);
  }
  // After a successful rename the temporary name is gone; otherwise the partial file is removed
  // here, including one holding an error page.
  if (!kept) ::unlink(part.c_str());
  response.body.clear();
  return response;
}

}  // namespace

struct HttpClient::State {
  struct Job {
    std::atomic<bool> cancel{false};
    // Stored last by the worker; once BeginFrame sees it true, the response is complete and no
    // longer written.
    std::atomic<bool> finished{false};
    HttpResponse response;
    HttpCallback done;  // main loop only
    std::thread worker;
  };
  mutable std::mutex mutex;  // guards `jobs` (the map, not the jobs' main-loop fields)
  std::map<RequestId, std::unique_ptr<Job>> jobs;
  RequestId next = 1;
};

HttpClient::HttpClient() : m_state(std::make_unique<State>()) {}

// Stops every transfer and waits for its thread, because workers use their Job until they end.
// Callbacks of jobs still in the map are not run.
HttpClient::~HttpClient() {
  std::map<RequestId, std::unique_ptr<State::Job>> jobs;
  {
    std::lock_guard lock(m_state->mutex);
    jobs.swap(m_state->jobs);
  }
  for (auto& [id, job] : jobs) {
    job->cancel = true;
    if (job->worker.joinable()) job->worker.join();
  }
}

RequestId HttpClient::Get(HttpRequest request, HttpCallback done) {
  return Start(std::move(request), {}, std::move(done));
}

// An empty destination is read by Start as a request into memory, as in Get.
RequestId HttpClient::Download(HttpRequest request, std::filesystem::path destination,
                               HttpCallback done) {
  return Start(std::move(request), std::move(destination), std::move(done));
}

RequestId HttpClient::Start(HttpRequest request, std::filesystem::path destination,
                            HttpCallback done) {
  auto job = std::make_unique<State::Job>();
  // The Job stays at this address when its unique_ptr moves into the map and later out of it, so
  // the worker can hold a plain pointer.
  State::Job* raw = job.get();
  raw->done = std::move(done);
  RequestId id;
  {
    std::lock_guard lock(m_state->mutex);
    id = m_state->next++;
    m_state->jobs.emplace(id, std::move(job));
  }
  // The job outlives its worker: only the main loop removes it, after joining.
  raw->worker =
      std::thread([raw, id, request = std::move(request), destination = std::move(destination)] {
        raw->response = destination.empty()
                            ? Perform(request, raw->cancel)
                            : PerformDownload(request, raw->cancel, destination, id);
        // Release pairs with the acquire load in BeginFrame and makes the response written above
        // visible there.
        raw->finished.store(true, std::memory_order_release);
      });
  return id;
}

// Only asks the worker to stop and drops the callback. The job stays in the map, and counts in
// Pending, until BeginFrame collects it; an unknown or already collected id does nothing.
void HttpClient::Cancel(RequestId id) {
  std::lock_guard lock(m_state->mutex);
  auto it = m_state->jobs.find(id);
  if (it == m_state->jobs.end()) return;
  it->second->cancel = true;
  it->second->done = nullptr;
}

size_t HttpClient::Pending() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->jobs.size();
}

void HttpClient::BeginFrame() {
  // One at a time, without the lock: a callback may start requests or cancel others.
  for (;;) {
    std::unique_ptr<State::Job> job;
    {
      std::lock_guard lock(m_state->mutex);
      // The map is ordered by id, so among finished jobs the oldest request is delivered first.
      for (auto it = m_state->jobs.begin(); it != m_state->jobs.end(); ++it) {
        if (it->second->finished.load(std::memory_order_acquire)) {
          job = std::move(it->second);
          m_state->jobs.erase(it);
          break;
        }
      }
    }
    if (!job) return;
    // Returns almost at once, as setting finished was the worker's last step; destroying a thread
    // that is still joinable would end the program.
    job->worker.join();
    // A request cancelled after its transfer finished, for instance by an earlier callback in this
    // same call, is still dropped silently.
    if (job->done && !job->cancel) job->done(job->response);
  }
}

}  // namespace Net
