// A small HTTP/1.1 server on 127.0.0.1 for tests: answers GET requests from a table of paths,
// 404 for the rest, one connection at a time, each closed after its answer.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace velka::test {

// A background thread accepts, answers and closes connections while the test thread registers
// bodies and reads request counts; one mutex guards both maps between them. The constructor
// returns with the socket already bound and listening, so url() can be used at once, and bodies
// may be added or replaced while the server runs. Destruction raises the stop flag, joins the
// thread and then closes the listening socket.
class LocalHttpServer {
 public:
  LocalHttpServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // sin_port stays zero, so the kernel picks a free port; getsockname reads it back for url().
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 16);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LocalHttpServer() {
    stop_ = true;
    // The join comes before the close because serve() uses fd_ until it sees the flag, which an
    // idle server does within about 50 ms.
    thread_.join();
    ::close(fd_);
  }

  void set(const std::string& path, std::string body) {
    std::lock_guard lock(mutex_);
    bodies_[path] = std::move(body);
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int requests(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = counts_.find(path);
    return it == counts_.end() ? 0 : it->second;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd fd{fd_, POLLIN, 0};
      // The timeout brings the loop back to stop_ when no one connects.
      if (::poll(&fd, 1, 50) <= 0) continue;
      const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      answer(client);
      ::close(client);
    }
  }

  void answer(int client) {
    std::string request;
    char buffer[4096];
    // The blank line that ends the headers may arrive split over two reads, so the whole text is
    // searched again each time.
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    // For "GET /a HTTP/1.1" start is 4 and the next space is at 6, which gives "/a".
    const auto start = request.find(' ') + 1;
    const std::string path = request.substr(start, request.find(' ', start) - start);
    std::string response;
    {
      std::lock_guard lock(mutex_);
      // Counted before the lookup, so a path answered with 404 counts too.
      ++counts_[path];
      auto it = bodies_.find(path);
      if (it == bodies_.end()) {
        response = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      } else {
        response = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(it->second.size()) +
                   "\r\nConnection: close\r\n\r\n" + it->second;
      }
    }
    std::string_view rest = response;
    while (!rest.empty()) {
      // send may take only part of a large body. MSG_NOSIGNAL makes a client that hung up an error
      // return instead of a SIGPIPE.
      const ssize_t n = ::send(client, rest.data(), rest.size(), MSG_NOSIGNAL);
      if (n <= 0) return;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::map<std::string, std::string> bodies_;
  std::map<std::string, int> counts_;
  std::thread thread_;
};

}  // namespace velka::test
