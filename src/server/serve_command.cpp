#include "server/serve_command.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>
#include <thread>

#include "machine/plain_text.h"
#include "platform/lti_platforms.h"
#include "platform/lti_tool.h"
#include "server/class_server.h"
#include "server/data_folder_lock.h"
#include "server/folder_access.h"
#include "server/http_server.h"
#include "server/teacher_routes.h"
#include "server/xapi_outbox.h"

namespace fs = std::filesystem;

namespace {

// Where the page's files are: beside the program in its build folder, or where the package puts them.
fs::path defaultPageFolder() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (!error) {
    // Two levels up from the program: /work/build/velkora looks for /work/web/site.
    const fs::path built = program.parent_path().parent_path() / "web" / "site";
    if (fs::exists(built / "index.html")) return built;
  }
  return "/usr/share/velkora/page";
}

bool readFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  bytes = text.str();
  return true;
}

// The address a tablet on the school's network opens.
std::string reachableAddress(const std::string& listening) {
  // Only the two wildcard addresses need a search. An IPv6 address gets brackets, so that its
  // colons stand apart from the port's: ::1 becomes [::1].
  if (listening != "0.0.0.0" && listening != "::")
    return listening.find(':') != std::string::npos ? "[" + listening + "]" : listening;
  std::string found = "127.0.0.1";
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) != 0) return found;
  for (const ifaddrs* i = interfaces; i; i = i->ifa_next) {
    // An interface may have no address at all. Only IPv4 ones are considered, also when listening
    // on "::".
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text);
    // The first address outside 127.x.x.x wins; without one the loopback address stays the answer.
    if (std::string(text).rfind("127.", 0) != 0) {
      found = text;
      break;
    }
  }
  freeifaddrs(interfaces);
  return found;
}

// Thousands of tablets at once need as many open connections: the limit of
// open files raised as far as the system lets it, the connections kept below
// it with room for the class folders' files, so that a full server ends an
// idle connection (the guard's room) rather than failing to open a file.
unsigned connectionsTheFilesAllow(unsigned wanted) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return wanted;
  if (limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) getrlimit(RLIMIT_NOFILE, &limit);
  }
  constexpr rlim_t FilesKept = 512;
  const rlim_t room = limit.rlim_cur > 2 * FilesKept ? limit.rlim_cur - FilesKept : limit.rlim_cur / 2;
  if (room >= wanted) return wanted;
  std::cerr << "velkora: serve: at most " << room << " connections at once (not " << wanted << "): the system lets the "
            << "server open " << limit.rlim_cur << " files (LimitNOFILE, ulimit -n)" << std::endl;
  return static_cast<unsigned>(room);
}

// 0 to 1,000,000 connections, in decimal digits.
bool parseCount(const std::string& text, unsigned& count) {
  int value = 0;
  if (!machine::readWholeNumber(text, value) || value > 1000000) return false;
  count = static_cast<unsigned>(value);
  return true;
}

int usage(const std::string& problem) {
  std::cerr << "velkora: serve: " << problem << "\n"
            << "Usage: velkora-server serve [--data DIR] [--listen ADDR:PORT] [--tls-cert FILE --tls-key FILE] [--page "
               "DIR] [--lti FILE]\n"
            << "                            [--connections-per-address N] [--trusted-proxy ADDR]...\n";
  return 2;
}

}  // namespace

int runServe(const std::vector<std::string>& args, const std::optional<std::string>& dataOption) {
  ListenSettings settings;
  std::string certificate, key;
  fs::path page = defaultPageFolder();
  std::string platformsFile;
  for (size_t i = 1; i < args.size(); ++i) {
    const bool hasValue = i + 1 < args.size();
    if (args[i] == "--listen" && hasValue) {
      if (!parseListenAddress(args[++i], settings)) return usage("not an address and port: " + args[i]);
    } else if (args[i] == "--tls-cert" && hasValue) {
      certificate = args[++i];
    } else if (args[i] == "--tls-key" && hasValue) {
      key = args[++i];
    } else if (args[i] == "--page" && hasValue) {
      page = args[++i];
    } else if (args[i] == "--connections-per-address" && hasValue) {
      if (!parseCount(args[++i], settings.guard.perAddress)) return usage("not a number of connections: " + args[i]);
    } else if (args[i] == "--trusted-proxy" && hasValue) {
      // As the server writes a client's address, to be compared with it.
      const std::string proxy = args[++i];
      in_addr four{};
      in6_addr six{};
      char text[INET6_ADDRSTRLEN] = {};
      if (inet_pton(AF_INET, proxy.c_str(), &four) == 1) inet_ntop(AF_INET, &four, text, sizeof text);
      else if (inet_pton(AF_INET6, proxy.c_str(), &six) == 1) inet_ntop(AF_INET6, &six, text, sizeof text);
      else return usage("not an address: " + proxy);
      settings.guard.trustedProxies.push_back(text);
    } else if (args[i] == "--lti" && hasValue) {
      platformsFile = args[++i];
    } else {
      return usage("unknown option '" + args[i] + "'");
    }
  }
  if (certificate.empty() != key.empty()) return usage("--tls-cert and --tls-key go together");
  if (!certificate.empty() && !readFile(certificate, settings.tlsCertificate))
    return usage("cannot read " + certificate);
  if (!key.empty() && !readFile(key, settings.tlsKey)) return usage("cannot read " + key);

  std::unique_ptr<LtiTool> lti;
  std::vector<LtiPlatform> platforms;
  if (!platformsFile.empty()) {
    std::string problem;
    std::optional<std::vector<LtiPlatform>> read = loadLtiPlatforms(platformsFile, problem);
    if (!read) return usage(problem);
    if (certificate.empty()) return usage("--lti needs --tls-cert and --tls-key: a portal launches over HTTPS");
    platforms = *read;
    lti = std::make_unique<LtiTool>(platforms);
  }

  const fs::path data = dataOption ? fs::path(*dataOption) : fs::current_path();
  std::error_code error;
  if (!fs::is_directory(data, error)) return usage("no such folder: " + data.string());
  // The signals that end the server are taken by this thread alone.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  settings.guard.connectionLimit = connectionsTheFilesAllow(settings.guard.connectionLimit);
  settings.threads = std::clamp(std::thread::hardware_concurrency(), 4u, 16u);

  try {
    DataFolderLock held(data);
    const PageAssets assets(page);
    // Finished tests of launched pupils go to the portals' record stores.
    XapiOutbox statements(platforms, data);
    const ClassServer routes(data, &assets, lti.get(), &statements);
    statements.start();
    const HttpServer server(routes, settings);
    const std::string base = std::string(server.secure() ? "https://" : "http://") +
                             reachableAddress(settings.address) + ":" + std::to_string(server.port());
    held.tell(base);
    setPupilsAddressBase(base);  // for the QR code on the teacher's page
    if (std::error_code ignored; fs::is_directory(data / ReservedClassId, ignored))
      std::cerr << "velkora: serve: warning: the folder " << (data / ReservedClassId).string()
                << " is not served as a class: the portal's addresses are below /lti/. Rename it to serve it."
                << std::endl;
    const std::vector<ServedClass> classes = routes.classes();
    // A class this user cannot use is said at once, with what to run, not first to a teacher.
    for (const ServedClass& served : classes) {
      std::cout << "velkora: class " << served.id << " (" << served.folder.string() << "): pupils open " << base << "/"
                << pathSegment(served.id) << "/" << std::endl;
      reportClassFolderProblem(served);
    }
    // Classes made later are served as soon as their folders are there.
    if (classes.empty())
      std::cout << "velkora: no class in " << data.string() << " yet: 'velkora-server password 4b --data "
                << data.string() << "' makes the class 4b, served at once at " << base << "/4b/" << std::endl;
    int signal = 0;
    sigwait(&ending, &signal);
    std::cout << "velkora: the server stops" << std::endl;
    return 0;
  } catch (const std::exception& failure) {
    std::cerr << "velkora: serve: " << failure.what() << "\n";
    return 1;
  }
}
