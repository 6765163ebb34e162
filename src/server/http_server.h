// The class server on the network: libmicrohttpd does the HTTP (epoll, a
// thread pool, a limit on connections, on each one's memory and on its idle
// time, TLS through GnuTLS), the connection guard bounds what each client may
// hold; every request is handed whole to the routes.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "server/class_server.h"
#include "server/connection_guard.h"

struct ListenSettings {
  std::string address = "0.0.0.0";  // IPv4, or IPv6 in [ ]
  uint16_t port = 8080;             // 0: any free port
  std::string tlsCertificate;       // PEM texts; both empty for plain HTTP
  std::string tlsKey;
  unsigned threads = 8;
  GuardSettings guard;  // more connections at once than it allows are refused at the door
};

class HttpServer {
 public:
  // Starts serving; throws std::runtime_error when it cannot.
  HttpServer(const ClassServer& routes, const ListenSettings& settings);
  // Stops taking requests, and ends the connections, before the guard goes.
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  uint16_t port() const { return port_; }
  bool secure() const { return secure_; }

  // What each request is served with.
  struct Context {
    const ClassServer* routes = nullptr;
    ConnectionGuard* guard = nullptr;
    bool secure = false;
  };

 private:
  ConnectionGuard guard_;
  Context context_;
  struct MHD_Daemon* daemon_ = nullptr;
  ListenSettings settings_;
  uint16_t port_ = 0;
  bool secure_ = false;
};

// "ADDR:PORT" read into the settings; false when it is no such text.
bool parseListenAddress(const std::string& text, ListenSettings& settings);
