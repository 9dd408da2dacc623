#pragma once
// HTTP GET for the game's services (geolocation, remote configuration, downloads).
//
// Every transfer runs on a worker thread of its own; the answer is handed to the main loop and
// its callback runs there, at the start of a frame (the client is an engine system). Nothing here
// ever waits on the main loop.
//
// Each request is bounded: a connect timeout and a total timeout, a cap on the body enforced while
// it arrives (the transfer is cut as soon as the cap is passed, the body is never truncated into a
// "success"), a limited number of redirects, http and https only (redirects too), and TLS peers
// and host names always verified.
//
//   auto& http = Engine::Get().GetSystem<Net::HttpClient>();
//   Net::RequestId id = http.Get(Net::HttpRequest::FromSettings(url),
//                                [](const Net::HttpResponse& r) { ... });
//   http.Cancel(id);  // the callback will not run (call it from OnDestroy)
//
// Download() streams the body to a file instead of memory, under the same limits: the bytes go to
// a temporary file beside the destination, which is synced and renamed into place only once the
// whole body has arrived, so a cut transfer or a killed game never leaves a partial file under
// the destination's name.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/engine.h"

namespace Net {

struct HttpRequest {
  std::string url;
  /// Milliseconds to establish the connection (TLS included).
  long connectTimeoutMs = 3000;
  /// Milliseconds for the whole transfer; a body that trickles past it is cut.
  long totalTimeoutMs = 5000;
  /// The largest body accepted, in bytes.
  size_t maxBytes = 256 * 1024;
  /// Redirects followed; one more is an error.
  int maxRedirects = 3;

  /// A request with the limits of the "net.*" settings.
  static HttpRequest FromSettings(std::string url);
};

enum class HttpError {
  None,
  InvalidUrl,  // empty, or not http(s)
  Connect,     // no server, refused, name not resolved
  Timeout,     // connect or total timeout
  TooLarge,    // the body passed maxBytes
  Tls,         // certificate or handshake refused
  Redirects,   // more redirects than allowed
  Status,      // the server answered, but not with 2xx
  Cancelled,
  Other,
};
const char* ToString(HttpError error);

struct HttpResponse {
  HttpError error = HttpError::None;
  /// The HTTP status, 0 when none arrived.
  long status = 0;
  /// The body, whole; empty on any error but Status (where it is the server's error page).
  std::string body;
  /// What went wrong, readable (empty on success).
  std::string message;
  /// Download only: the finished file (empty on any error; the body is then not kept at all).
  std::filesystem::path file;

  bool ok() const { return error == HttpError::None; }
};

using RequestId = uint64_t;
using HttpCallback = std::function<void(const HttpResponse&)>;

class HttpClient final : public EngineSystem {
 public:
  HttpClient();
  /// Cuts every running transfer and waits for its worker (bounded by the transfer's own
  /// progress checks, at most about a second); no callback runs after this.
  ~HttpClient() override;

  /// Starts a GET; `done` runs once on the main loop unless the request is cancelled first.
  RequestId Get(HttpRequest request, HttpCallback done);
  /// Starts a GET whose body is written to `destination` (see the top of the file); `body` stays
  /// empty. On success `file` is `destination`; on any error nothing is left behind and any file
  /// already at `destination` is untouched.
  RequestId Download(HttpRequest request, std::filesystem::path destination, HttpCallback done);
  /// The callback of `id` will not run; its transfer is cut. Unknown ids are ignored.
  void Cancel(RequestId id);

  /// Transfers started and not yet handed to the main loop.
  size_t Pending() const;

  /// Hands finished answers to their callbacks (the start of every frame).
  void BeginFrame() override;

 private:
  struct State;
  RequestId Start(HttpRequest request, std::filesystem::path destination, HttpCallback done);
  std::unique_ptr<State> m_state;
};

}  // namespace Net
