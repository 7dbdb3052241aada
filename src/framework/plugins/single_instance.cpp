/*
 * Keeps one instance per name running: the first start takes a file lock and listens on a Unix
 * socket, and a later start sends its working directory and arguments there and exits. acquire
 * decides between the two roles, retrying while the lock holder is not reachable yet. The guard's
 * thread polls the listener, a wake pipe and the open connections, decodes complete messages,
 * passes them to the receiver and sends one acknowledging byte. The plug-in's receiver posts the
 * handover to the event loop.
 */
#include "framework/plugins/single_instance.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/fd.h"
#include "base/thread_name.h"
#include "framework/plugins/runtime_dir.h"

namespace velka::framework::plugins {

namespace {

using namespace std::chrono_literals;

constexpr std::string_view kMagic = "VLK1";
// Limits the body alone to 1048576 bytes; the header comes on top.
constexpr std::size_t kMaxMessage = 1 << 20;
// Counts arguments only; decode allows one entry more for the working directory.
constexpr std::size_t kMaxArgs = 4096;
// 4 bytes of magic plus a 4-byte length make 8.
constexpr std::size_t kHeaderSize = kMagic.size() + 4;
constexpr auto kIoTimeout = 2s;
// Connections served at once; a new one beyond them closes the oldest.
constexpr std::size_t kMaxClients = 32;
constexpr auto kConnectPatience = 5s;
constexpr auto kRetryPause = 20ms;
constexpr char kAck = 1;

// The default argument is evaluated at each call, so this must be called before anything else can
// change errno.
std::string system_error(std::string_view what, int error = errno) {
  return fmt::format("{}: {}", what, std::strerror(error));
}

// Writes the lowest byte first: 258 becomes 02 01 00 00. get_u32 reads the same order, so both
// ends agree whatever the machine's own order is.
void put_u32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// Needs at least 4 bytes in `in`, which the callers check. The cast through unsigned char keeps a
// byte such as 0xff from being sign-extended over the higher bytes.
std::uint32_t get_u32(std::string_view in) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i)
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
  return value;
}

// "VLK1", the total length, the entry count, then each entry as its length and bytes: the working
// directory first, then the arguments.
std::string encode(const Handover& handover) {
  std::string body;
  // The working directory counts as an entry. With cwd "/a" and the argument "x" the body takes 4
  // + (4 + 2) + (4 + 1) = 15 bytes and the message 23.
  put_u32(body, static_cast<std::uint32_t>(handover.args.size() + 1));
  put_u32(body, static_cast<std::uint32_t>(handover.cwd.size()));
  body += handover.cwd;
  for (const auto& arg : handover.args) {
    put_u32(body, static_cast<std::uint32_t>(arg.size()));
    body += arg;
  }
  std::string message(kMagic);
  // The length covers the body without the header, which is how take_bytes reads it.
  put_u32(message, static_cast<std::uint32_t>(body.size()));
  return message + body;
}

// Accepts only a body that its entries fill exactly; anything short, oversized or left over gives
// nullopt. The body shrinks from the front as it is read, so its size is what remains.
std::optional<Handover> decode(std::string_view body) {
  if (body.size() < 4) return std::nullopt;
  const std::uint32_t count = get_u32(body);
  body.remove_prefix(4);
  // At least one entry must exist, because the first one is taken as the working directory below.
  if (count == 0 || count > kMaxArgs + 1) return std::nullopt;
  std::vector<std::string> entries;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (body.size() < 4) return std::nullopt;
    const std::uint32_t length = get_u32(body);
    body.remove_prefix(4);
    // Compared with what remains, so a false length cannot reach past the message.
    if (length > body.size()) return std::nullopt;
    entries.emplace_back(body.substr(0, length));
    body.remove_prefix(length);
  }
  if (!body.empty()) return std::nullopt;
  Handover handover{std::move(entries.front()), {}};
  handover.args.assign(std::make_move_iterator(entries.begin() + 1),
                       std::make_move_iterator(entries.end()));
  return handover;
}

// A stream socket may deliver fewer bytes than asked for, hence the loop. A closed connection, an
// error or an expired receive timeout gives false, and `out` may then be partly filled.
bool read_exact(int fd, std::string& out, std::size_t size) {
  out.resize(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::recv(fd, out.data() + done, size - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void set_io_timeouts(int fd) {
  const timeval tv{std::chrono::duration_cast<std::chrono::seconds>(kIoTimeout).count(), 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// The kernel supplies these credentials for the connected peer, so they do not depend on anything
// the peer sends. A failed query counts as another user.
bool peer_is_this_user(int fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  return credentials.uid == ::geteuid();
}

std::expected<sockaddr_un, std::string> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  // Equal length is refused too, because the copy below includes the terminating zero.
  if (text.size() >= sizeof address.sun_path) {
    return std::unexpected(fmt::format("socket path too long: {}", text));
  }
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

// Sends `handover` to the instance listening at `path`; false when nobody answered there.
std::expected<bool, std::string> try_hand_over(const std::filesystem::path& path,
                                               const Handover& handover) {
  auto address = socket_address(path);
  if (!address) return std::unexpected(address.error());
  base::Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return std::unexpected(system_error("socket"));
  // Every connect failure means "nobody there yet" and lets acquire retry; errors after this point
  // are final.
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    return false;
  }
  // Checked before sending, so the arguments do not go to another user's process.
  if (!peer_is_this_user(fd.get())) {
    return std::unexpected(fmt::format("{} is served by another user", path.string()));
  }
  set_io_timeouts(fd.get());
  std::string ack;
  // The handover counts only with the acknowledging byte; a closed connection or a timeout is an
  // error, not a reason to send it twice.
  if (!base::send_all(fd.get(), encode(handover)) || !read_exact(fd.get(), ack, 1) ||
      ack[0] != kAck) {
    return std::unexpected("the running instance did not take the handover");
  }
  return true;
}

// Call only while holding the instance lock: it removes whatever stands at `path`, which without
// the lock could be the socket of a running instance.
std::expected<base::Fd, std::string> listen_at(const std::filesystem::path& path) {
  auto address = socket_address(path);
  if (!address) return std::unexpected(address.error());
  base::Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return std::unexpected(system_error("socket"));
  ::unlink(path.c_str());  // left by an instance that ended without cleaning up
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    return std::unexpected(system_error("bind " + path.string()));
  }
  if (::listen(fd.get(), 8) != 0) return std::unexpected(system_error("listen"));
  return fd;
}

}  // namespace

std::expected<InstanceGuard::Outcome, std::string> InstanceGuard::acquire(
    const std::filesystem::path& dir, const std::string& name, const Handover& handover,
    Receiver receiver) {
  const auto lock_path = dir / (name + ".lock");
  const auto socket_path = dir / (name + ".sock");
  base::Fd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (lock.get() < 0) return std::unexpected(system_error("open " + lock_path.string()));

  const auto deadline = std::chrono::steady_clock::now() + kConnectPatience;
  for (;;) {
    // The lock, not the socket file, decides who is first: the kernel drops it when the holder
    // ends, even by a crash, so a leftover file does not block the next start.
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
      auto listening = listen_at(socket_path);
      if (!listening) return std::unexpected(listening.error());
      int wake[2];
      if (::pipe2(wake, O_CLOEXEC) != 0) return std::unexpected(system_error("pipe"));
      // release() hands the descriptors to the guard, whose destructor closes them.
      return Outcome{
          std::unique_ptr<InstanceGuard>(new InstanceGuard(lock.release(), listening->release(),
                                                           wake, socket_path, std::move(receiver))),
          false};
    }
    if (errno != EWOULDBLOCK) return std::unexpected(system_error("lock " + lock_path.string()));
    // Another instance holds the lock; it may not listen yet.
    auto sent = try_hand_over(socket_path, handover);
    if (!sent) return std::unexpected(sent.error());
    // A null guard with `handed_over` set tells the caller that its work is done.
    if (*sent) return Outcome{nullptr, true};
    // Tested after an attempt, so at least one is made. Each round also tries the lock again, so
    // this start can take over if the holder ends meanwhile.
    if (std::chrono::steady_clock::now() >= deadline) {
      return std::unexpected("the running instance does not answer on " + socket_path.string());
    }
    std::this_thread::sleep_for(kRetryPause);
  }
}

InstanceGuard::InstanceGuard(int lock_fd, int listen_fd, int wake_fd[2],
                             std::filesystem::path socket_path, Receiver receiver)
    : lock_fd_(lock_fd),
      listen_fd_(listen_fd),
      wake_read_(wake_fd[0]),
      wake_write_(wake_fd[1]),
      socket_path_(std::move(socket_path)),
      receiver_(std::move(receiver)) {
  // Started last, once the descriptors and the receiver that serve() reads are set.
  thread_ = std::thread([this] {
    base::set_current_thread_name("velka-instance");
    serve();
  });
}

InstanceGuard::~InstanceGuard() {
  // The byte's value does not matter; serve() returns as soon as the pipe becomes readable.
  const char stop = 0;
  (void)!::write(wake_write_, &stop, 1);
  // Joined before the descriptors are closed, since the thread still polls them. The socket file
  // is removed while the lock is held; after the release a new instance may already have bound its
  // own there.
  thread_.join();
  ::unlink(socket_path_.c_str());
  ::close(listen_fd_);
  ::close(wake_read_);
  ::close(wake_write_);
  ::close(lock_fd_);  // releases the lock
}

namespace {

// One connection of a later start: what it sent so far and until when it may take.
struct Client {
  base::Fd fd;
  std::string received;
  // Set once on accept and not extended by arriving bytes, so a slow sender cannot hold its place.
  std::chrono::steady_clock::time_point deadline;
};

enum class Progress { kWaiting, kDone };

// Takes what `client` has sent; kDone once the connection is finished with (answered, refused,
// closed or failed).
Progress take_bytes(Client& client, const InstanceGuard::Receiver& receiver) {
  std::array<char, 16384> buffer;
  for (;;) {
    // Reads until nothing is waiting and never blocks, since one thread serves all connections.
    const ssize_t n = ::recv(client.fd.get(), buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Progress::kWaiting;
    if (n <= 0) return Progress::kDone;
    client.received.append(buffer.data(), static_cast<std::size_t>(n));
    if (client.received.size() < kHeaderSize) continue;
    if (!client.received.starts_with(kMagic)) return Progress::kDone;
    const std::uint32_t length = get_u32(std::string_view(client.received).substr(kMagic.size()));
    // Refuses a length above the limit as soon as the header is in, before the body is collected,
    // and bytes beyond the announced end.
    if (length > kMaxMessage || client.received.size() > kHeaderSize + length) {
      return Progress::kDone;
    }
    // With a body length of 15 the message is complete at 23 bytes; until then the bytes stay in
    // `received` for the next call.
    if (client.received.size() < kHeaderSize + length) continue;
    auto handover = decode(std::string_view(client.received).substr(kHeaderSize));
    if (!handover) {
      fmt::print(stderr, "[SingleInstance] ignored a malformed handover\n");
      return Progress::kDone;
    }
    // Runs on the guard's thread and before the acknowledgement, so a slow receiver delays the
    // other connections and the sender's answer.
    receiver(std::move(*handover));
    (void)base::send_all(client.fd.get(), std::string_view(&kAck, 1));
    return Progress::kDone;
  }
}

}  // namespace

void InstanceGuard::serve() {
  using Clock = std::chrono::steady_clock;
  std::vector<Client> clients;
  std::vector<pollfd> fds;
  for (;;) {
    // The set is rebuilt each round: index 0 is the listener, 1 the wake pipe, and client i stands
    // at 2 + i.
    fds = {pollfd{listen_fd_, POLLIN, 0}, pollfd{wake_read_, POLLIN, 0}};
    auto next_deadline = Clock::time_point::max();
    for (const auto& client : clients) {
      fds.push_back(pollfd{client.fd.get(), POLLIN, 0});
      next_deadline = std::min(next_deadline, client.deadline);
    }
    // Without clients poll waits indefinitely. Otherwise the wait is rounded up, so 0.4 ms left
    // becomes 1 ms and not a busy loop of zero waits, and an overdue deadline gives 0, because a
    // negative value would wait forever.
    const int timeout =
        clients.empty()
            ? -1
            : static_cast<int>(std::max<std::int64_t>(
                  0, std::chrono::ceil<std::chrono::milliseconds>(next_deadline - Clock::now())
                         .count()));
    if (::poll(fds.data(), fds.size(), timeout) < 0) {
      if (errno == EINTR) continue;
      fmt::print(stderr, "[SingleInstance] {}\n", system_error("poll"));
      return;
    }
    // Stopping comes first: waiting clients are dropped without an answer.
    if (fds[1].revents != 0) return;

    // Clients in the order of the poll set; a finished or expired one is closed.
    const auto now = Clock::now();
    std::vector<Client> open;
    for (std::size_t i = 0; i < clients.size(); ++i) {
      Client& client = clients[i];
      // Valid only while `clients` is unchanged since the poll; that is why survivors go to a
      // second vector and new connections are added after the loop.
      const bool ready = fds[2 + i].revents != 0;
      if (ready && take_bytes(client, receiver_) == Progress::kDone) continue;
      // Tested after reading, so a message completed in the last moment is still taken.
      if (now >= client.deadline) continue;
      open.push_back(std::move(client));
    }
    clients = std::move(open);

    if (fds[0].revents == 0) continue;
    base::Fd client(::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    // The connection may be gone by now; the loop simply polls again.
    if (client.get() < 0) continue;
    if (!peer_is_this_user(client.get())) {
      fmt::print(stderr, "[SingleInstance] refused a handover from another user\n");
      continue;
    }
    // Clients are appended on arrival and keep their order, so the first is the oldest.
    if (clients.size() == kMaxClients) clients.erase(clients.begin());
    clients.push_back(Client{std::move(client), {}, Clock::now() + kIoTimeout});
  }
}

std::expected<void, std::string> SingleInstancePlugin::initialize(const AppHandle& app,
                                                                  const nlohmann::json&) {
  auto dir = private_runtime_dir();
  if (!dir) return std::unexpected(dir.error());
  std::error_code error;
  // The error_code overload does not throw; if the directory cannot be read, the handover carries
  // an empty one.
  const std::string cwd = std::filesystem::current_path(error).string();
  auto outcome =
      InstanceGuard::acquire(*dir, app.context().config.identifier, Handover{cwd, app.args()},
                             [app, handler = handler_](Handover handover) {
                               // The receiver runs on the guard's thread, so the handler is posted
                               // to the event loop; the sender's acknowledgement does not wait for
                               // it.
                               app.windows().post([app, handler, handover = std::move(handover)] {
                                 handler(app, handover.args, handover.cwd);
                               });
                             });
  if (!outcome) return std::unexpected(outcome.error());
  if (outcome->handed_over) {
    // _exit skips destructors, exit handlers and stdio flushing, so buffered output is written
    // here.
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(0);
  }
  // The lock and the listener last as long as this member holds the guard.
  guard_ = std::move(outcome->guard);
  return {};
}

}  // namespace velka::framework::plugins
