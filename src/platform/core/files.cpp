#include "platform/core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace fs = std::filesystem;

namespace Files {

std::optional<std::string> ReadBounded(const fs::path& path, std::string& error,
                                       std::uintmax_t maxBytes) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open " + path.string();
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = "cannot read " + path.string() + ": " +
            (S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file");
    return std::nullopt;
  }
  if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
    ::close(fd);
    error =
        "cannot read " + path.string() + ": larger than " + std::to_string(maxBytes >> 20) + " MiB";
    return std::nullopt;
  }
  std::string bytes;
  bytes.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  // The file may grow while it is read; what lies past the size it had is not read.
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      error = "cannot read " + path.string();
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  return bytes;
}

std::optional<std::string> Read(const fs::path& path) {
  std::string error;
  return ReadBounded(path, error);
}

std::optional<fs::path> WriteTarget(const fs::path& path, std::string& error) {
  std::error_code ec;
  fs::path target = path;
  // Links are followed a few times at most: a loop of links is no target.
  for (int hops = 0;; ++hops) {
    const fs::file_status st = fs::symlink_status(target, ec);
    if (ec && st.type() != fs::file_type::not_found) {
      error = "cannot look at " + target.string() + ": " + ec.message();
      return std::nullopt;
    }
    if (st.type() == fs::file_type::not_found || st.type() == fs::file_type::regular) break;
    if (st.type() != fs::file_type::symlink) {
      error = target.string() +
              " is not a regular file (a folder, a device or a pipe); it is "
              "left alone";
      return std::nullopt;
    }
    if (hops >= 8) {
      error = path.string() + ": too many symbolic links";
      return std::nullopt;
    }
    fs::path next = fs::read_symlink(target, ec);
    if (ec) {
      error = "cannot read the link " + target.string() + ": " + ec.message();
      return std::nullopt;
    }
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return target;
}

bool WriteAtomically(const fs::path& path, const std::string& text, std::string* error) {
  std::string why;
  auto fail = [&](std::string reason) {
    if (error) *error = std::move(reason);
    return false;
  };
  const std::optional<fs::path> target = WriteTarget(path, why);
  if (!target) return fail(why);
  const fs::path tmp = target->string() + ".tmp";
  // A temporary file left by a killed run is ours to drop; whatever sits at that name is never
  // written through (O_EXCL | O_NOFOLLOW): a link planted there leads nowhere.
  ::unlink(tmp.c_str());
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fail("cannot create " + tmp.string());
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n <= 0) {
      ::close(fd);
      ::unlink(tmp.c_str());
      return fail("cannot write " + tmp.string() + " (is the disk full?)");
    }
    written += static_cast<size_t>(n);
  }
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  std::error_code ec;
  if (synced) fs::rename(tmp, *target, ec);
  if (!synced || ec) {
    ::unlink(tmp.c_str());
    return fail("cannot replace " + target->string());
  }
  // The rename itself must reach the disk for the new file to survive a power cut.
  const int dir = ::open(target->parent_path().empty() ? "." : target->parent_path().c_str(),
                         O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace Files
