/*
 * Runs a libmicrohttpd daemon whose callbacks gather each request into an Exchange and pass it
 * whole to the routes. A new client goes through onAccept, then onConnection, which ties a guard
 * record to the socket. onRequest is called once for the head, again for each piece of the body,
 * and a last time to answer; onCompleted then frees the Exchange. The callbacks run on the
 * library's threads and share the guard and the Context, both members of HttpServer, so these must
 * stay alive until the daemon has stopped.
 */
#include "server/http_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <cctype>
#include <cstring>
#include <iostream>

namespace {

// Passed to the library as its connection timeout: a connection with no activity for this long is
// closed.
constexpr unsigned IdleSeconds = 30;
constexpr size_t ConnectionMemory = 8 * 1024;  // a request's head; bodies are kept apart

// One request under way, kept by the library's per-request pointer between calls of onRequest. The
// body never grows beyond `limit`.
struct Exchange {
  HttpRequest request;
  size_t limit = 0;
};

// The cast to unsigned char is needed because tolower is undefined for negative values.
std::string lowerCase(const char* text) {
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Header names arrive in the sender's spelling and are folded here, so that lookups such as
// "content-length" work. A name sent twice keeps the value seen last.
MHD_Result takeHeader(void* cls, MHD_ValueKind, const char* key, const char* value) {
  static_cast<HttpRequest*>(cls)->headers[lowerCase(key)] = value ? value : "";
  return MHD_YES;
}

MHD_Result takeArgument(void* cls, MHD_ValueKind, const char* key, const char* value) {
  // An argument without "=" comes with a null value and is stored as empty. Unlike header names,
  // argument names keep their case.
  static_cast<HttpRequest*>(cls)->query[key] = value ? value : "";
  return MHD_YES;
}

// An IPv4 client of a socket that takes both families is written as IPv4
// (not ::ffff:192.0.2.7), so that it is the same client, for the guard, the
// sign-in's slowing and --trusted-proxy, whichever socket it came through.
std::string addressText(const sockaddr* address) {
  // Stays empty for a missing address or another family, so callers get "" instead of an error.
  char text[INET6_ADDRSTRLEN] = {};
  if (address && address->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  } else if (address && address->sa_family == AF_INET6) {
    const in6_addr& six = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    // In a mapped address the IPv4 part is the last 4 of the 16 bytes.
    if (IN6_IS_ADDR_V4MAPPED(&six)) inet_ntop(AF_INET, &six.s6_addr[12], text, sizeof text);
    else inet_ntop(AF_INET6, &six, text, sizeof text);
  }
  return text;
}

std::string peerOf(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  return info ? addressText(info->client_addr) : std::string();
}

bool isAddress(const std::string& text) {
  in_addr four{};
  in6_addr six{};
  return inet_pton(AF_INET, text.c_str(), &four) == 1 || inet_pton(AF_INET6, text.c_str(), &six) == 1;
}

// The client a trusted proxy names: the last address of X-Forwarded-For, the
// one the proxy itself added (those before it are the client's own words).
std::string forwardedClient(const HttpRequest& request, const std::string& proxy) {
  const std::string forwarded = headerValue(request, "x-forwarded-for");
  const size_t comma = forwarded.rfind(',');
  std::string last = comma == std::string::npos ? forwarded : forwarded.substr(comma + 1);
  const size_t first = last.find_first_not_of(" \t");
  last = first == std::string::npos ? "" : last.substr(first, last.find_last_not_of(" \t") - first + 1);
  return isAddress(last) ? last : proxy;
}

// The record onConnection stored for this socket, or null when it stored none; callers test for
// that.
ConnectionGuard::Connection* guarded(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  return info ? static_cast<ConnectionGuard::Connection*>(info->socket_context) : nullptr;
}

using Stream = std::function<ssize_t(uint64_t, char*, size_t)>;

// The length has been promised to the client, so a stream that gives nothing must break off. A
// plain 0 would tell the library to ask again later.
ssize_t readStream(void* cls, uint64_t offset, char* buffer, size_t length) {
  const ssize_t got = (*static_cast<Stream*>(cls))(offset, buffer, length);
  return got > 0 ? got : MHD_CONTENT_READER_END_WITH_ERROR;
}

// The library calls this when the response's last reference goes, which may be long after send has
// returned.
void freeStream(void* cls) { delete static_cast<Stream*>(cls); }

// What a streamed body reads at a time.
constexpr size_t StreamBlock = 64 * 1024;

MHD_Result send(MHD_Connection* connection, const HttpResponse& answer) {
  MHD_Response* response = nullptr;
  if (answer.stream) {
    // The answer is gone before the library has finished sending, so the stream is copied to the
    // heap. The response owns the copy once created; if creation fails, it is deleted here.
    auto* stream = new Stream(answer.stream);
    response = MHD_create_response_from_callback(answer.streamSize, StreamBlock, readStream, stream, freeStream);
    if (!response) delete stream;
  } else {
    // The copy is needed for the same reason: the body's string does not outlive the call.
    response = MHD_create_response_from_buffer(answer.body.size(), const_cast<char*>(answer.body.data()),
                                               MHD_RESPMEM_MUST_COPY);
  }
  if (!response) return MHD_NO;
  for (const auto& [name, value] : answer.headers) MHD_add_response_header(response, name.c_str(), value.c_str());
  // Queuing takes its own reference, so destroying the response below just drops this function's
  // and is right whether or not queuing worked.
  const MHD_Result result = MHD_queue_response(connection, static_cast<unsigned>(answer.status), response);
  MHD_destroy_response(response);
  return result;
}

void noteTooLarge(const std::string& peer, const std::string& size) {
  std::cerr << "velkora: serve: a body of " << size << " bytes from " << peer << " refused: over its route's limit"
            << std::endl;
}

// A body declared over its route's limit is answered before a byte of it is read.
MHD_Result refuseTooLarge(MHD_Connection* connection, const std::string& peer, unsigned long long declared) {
  noteTooLarge(peer, std::to_string(declared));
  HttpResponse response;
  response.status = 413;
  response.headers = {{"Content-Type", "text/plain; charset=utf-8"},
                      {"Cache-Control", "no-store"},
                      {"X-Content-Type-Options", "nosniff"},
                      {"Connection", "close"}};
  response.body = "送られたデータが大きすぎます。\n";
  return send(connection, response);
}

MHD_Result onRequest(void* cls, MHD_Connection* connection, const char* url, const char* method, const char*,
                     const char* upload, size_t* uploadSize, void** state) {
  const auto* served = static_cast<const HttpServer::Context*>(cls);
  auto* exchange = static_cast<Exchange*>(*state);
  // The first call brings the head alone. The Exchange is handed to the library before any return,
  // so that onCompleted can free it on each path, the early refusal included.
  if (!exchange) {
    exchange = new Exchange;
    *state = exchange;
    HttpRequest& request = exchange->request;
    request.method = method;
    request.path = url;
    request.secure = served->secure;
    request.peer = peerOf(connection);
    MHD_get_connection_values(connection, MHD_HEADER_KIND, takeHeader, &request);
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, takeArgument, &request);
    // From here on `peer` is the client behind the proxy, while the guard's record was opened with
    // the socket's own address. The headers must already have been gathered, since the name comes
    // from one of them.
    if (served->guard->trusted(request.peer)) request.peer = forwardedClient(request, request.peer);
    exchange->limit = ClassServer::bodyLimit(request.path);
    // The guard learns that the head is in, and how large a body this route may send.
    if (ConnectionGuard::Connection* guard = guarded(connection)) served->guard->headComplete(guard, exchange->limit);
    const auto length = request.headers.find("content-length");
    if (length != request.headers.end()) {
      char* end = nullptr;
      const unsigned long long declared = std::strtoull(length->second.c_str(), &end, 10);
      // Refused before a byte of it is read.
      if (declared > exchange->limit) return refuseTooLarge(connection, request.peer, declared);
    }
    // Returning without an answer tells the library to go on and read the body.
    return MHD_YES;
  }
  if (*uploadSize != 0) {
    // A body without a declared length (chunked) is cut where it passes the
    // limit: the library answers nothing in the middle of a body, so the
    // connection is closed.
    if (*uploadSize > exchange->limit - exchange->request.body.size()) {
      noteTooLarge(exchange->request.peer, "more than " + std::to_string(exchange->limit));
      return MHD_NO;
    }
    // The piece is copied because the library's buffer is its own, and the count is set to 0 to
    // say that all of it was taken.
    exchange->request.body.append(upload, *uploadSize);
    *uploadSize = 0;
    return MHD_YES;
  }
  // A call with no data after the head means the request is complete. The guard is told before the
  // route runs, so the route's own time comes after the request's arrival has ended.
  if (ConnectionGuard::Connection* guard = guarded(connection)) served->guard->requestComplete(guard);
  // Runs on a thread of the library's pool, so several requests may be inside the routes at once.
  return send(connection, served->routes->handle(exchange->request));
}

// Comes for finished and broken-off requests alike. A kept-alive connection can pass here several
// times with the same guard record, which onConnection closes at the end.
void onCompleted(void* cls, MHD_Connection* connection, void** state, MHD_RequestTerminationCode) {
  delete static_cast<Exchange*>(*state);
  *state = nullptr;
  if (ConnectionGuard::Connection* guard = guarded(connection)) static_cast<ConnectionGuard*>(cls)->answered(guard);
}

// Asked before the connection is set up; MHD_NO turns the client away with no HTTP answer.
MHD_Result onAccept(void* cls, const sockaddr* address, socklen_t) {
  return static_cast<ConnectionGuard*>(cls)->admit(addressText(address)) ? MHD_YES : MHD_NO;
}

// The socket context lasts as long as the connection, across its requests. It stays null if no
// record was opened, and then there is nothing to close.
void onConnection(void* cls, MHD_Connection* connection, void** socketContext, MHD_ConnectionNotificationCode code) {
  auto* guard = static_cast<ConnectionGuard*>(cls);
  if (code == MHD_CONNECTION_NOTIFY_STARTED) {
    const MHD_ConnectionInfo* fd = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (fd) *socketContext = guard->opened(fd->connect_fd, peerOf(connection));
  } else if (*socketContext) {
    guard->closed(static_cast<ConnectionGuard::Connection*>(*socketContext));
    *socketContext = nullptr;
  }
}

// Refused connections and torn ones are the network's everyday business: not
// worth a line each when thousands come at once.
void onLog(void*, const char*, va_list) {}

}  // namespace

bool parseListenAddress(const std::string& text, ListenSettings& settings) {
  // The last colon is the one before the port, since an IPv6 address has colons of its own:
  // "[::1]:8080" splits into "[::1]" and "8080".
  const size_t colon = text.rfind(':');
  // The colon and at most 5 digits make 6 characters, which also keeps the sum below from
  // overflowing; "99999" gets this far and fails the range check.
  if (colon == std::string::npos || colon + 1 == text.size() || text.size() - colon > 6) return false;
  unsigned long port = 0;
  for (size_t i = colon + 1; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    port = port * 10 + static_cast<unsigned long>(text[i] - '0');
  }
  if (port > 65535) return false;
  std::string address = text.substr(0, colon);
  if (address.size() >= 2 && address.front() == '[' && address.back() == ']')
    address = address.substr(1, address.size() - 2);
  in6_addr six{};
  in_addr four{};
  if (inet_pton(AF_INET, address.c_str(), &four) != 1 && inet_pton(AF_INET6, address.c_str(), &six) != 1) return false;
  // Written after every check has passed, so a refused text leaves the settings as they were. The
  // address is stored without brackets, as inet_pton needs it.
  settings.address = address;
  settings.port = static_cast<uint16_t>(port);
  return true;
}

// The guard and the context must be ready before the daemon starts, because requests can arrive
// before this constructor returns. `routes` is kept by pointer and must outlive the server.
HttpServer::HttpServer(const ClassServer& routes, const ListenSettings& settings)
    : guard_(settings.guard), settings_(settings) {
  secure_ = !settings_.tlsCertificate.empty();
  if (secure_ && MHD_is_feature_supported(MHD_FEATURE_TLS) != MHD_YES)
    throw std::runtime_error("this libmicrohttpd has no TLS");
  context_ = {&routes, &guard_, secure_};

  sockaddr_storage storage{};
  unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_ERROR_LOG;
  in_addr four{};
  if (inet_pton(AF_INET, settings_.address.c_str(), &four) == 1) {
    auto* address = reinterpret_cast<sockaddr_in*>(&storage);
    address->sin_family = AF_INET;
    address->sin_port = htons(settings_.port);
    address->sin_addr = four;
  } else {
    auto* address = reinterpret_cast<sockaddr_in6*>(&storage);
    address->sin6_family = AF_INET6;
    address->sin6_port = htons(settings_.port);
    inet_pton(AF_INET6, settings_.address.c_str(), &address->sin6_addr);
    // IPV6_V6ONLY off: [::] takes IPv4 clients too, as the address of every interface.
    flags |= MHD_USE_DUAL_STACK;
  }
  if (secure_) flags |= MHD_USE_TLS;

  // Without TLS the certificate's entry becomes MHD_OPTION_END and ends the list there. With TLS
  // the texts point into settings_, which lives as long as the server.
  MHD_OptionItem options[] = {
      {MHD_OPTION_SOCK_ADDR, 0, &storage},
      {MHD_OPTION_THREAD_POOL_SIZE, static_cast<intptr_t>(settings_.threads), nullptr},
      // The library shares its limit out among its threads, and connections do not come to
      // them evenly: twice the guard's, so that the guard's bound is met before any thread's.
      {MHD_OPTION_CONNECTION_LIMIT, static_cast<intptr_t>(2 * settings_.guard.connectionLimit), nullptr},
      {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(ConnectionMemory), nullptr},
      {MHD_OPTION_CONNECTION_TIMEOUT, static_cast<intptr_t>(IdleSeconds), nullptr},
      {MHD_OPTION_LISTEN_BACKLOG_SIZE, 1024, nullptr},
      {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(onCompleted), &guard_},
      {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(onConnection), &guard_},
      {MHD_OPTION_EXTERNAL_LOGGER, reinterpret_cast<intptr_t>(onLog), nullptr},
      {secure_ ? MHD_OPTION_HTTPS_MEM_CERT : MHD_OPTION_END, 0, const_cast<char*>(settings_.tlsCertificate.c_str())},
      {secure_ ? MHD_OPTION_HTTPS_MEM_KEY : MHD_OPTION_END, 0, const_cast<char*>(settings_.tlsKey.c_str())},
      {MHD_OPTION_END, 0, nullptr},
  };
  daemon_ = MHD_start_daemon(flags, settings_.port, onAccept, &guard_, onRequest, &context_, MHD_OPTION_ARRAY, options,
                             MHD_OPTION_END);
  if (!daemon_) {
    throw std::runtime_error("cannot listen on " + settings_.address + ":" + std::to_string(settings_.port));
  }
  const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
  // With port 0 the system chooses one, so the bound port is asked for.
  port_ = info ? info->port : settings_.port;
  // Begins after the last throw above, so a server that failed to start has not begun sweeping.
  guard_.startSweeping();
}

// Sweeping ends first, then the daemon. Stopping the daemon still calls onCompleted and
// onConnection with guard_, which as a member is destroyed after this body.
HttpServer::~HttpServer() {
  guard_.stopSweeping();
  if (daemon_) MHD_stop_daemon(daemon_);
}
