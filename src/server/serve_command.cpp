#include "server/serve_command.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>
#include <thread>

#include "server/http_server.h"
#include "server/teacher_routes.h"

namespace fs = std::filesystem;

namespace {

bool holdsLearnerFiles(const fs::path& folder) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("HDATA", 0) == 0 || name.rfind("HLOG", 0) == 0) return true;
  }
  return false;
}

// The class's address segment from a folder's name: a to z, digits, '-' and '_'.
std::string classIdOf(const std::string& folderName) {
  std::string id;
  for (const char c : folderName) {
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9') || lower == '-' || lower == '_') id += lower;
  }
  return isClassId(id) ? id : "class";
}

// A class for each subfolder whose name is a class's address segment; the
// folder itself when it holds learner files directly.
std::vector<ServedClass> findClasses(const fs::path& data) {
  std::vector<ServedClass> classes;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(data, error)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory() && !entry.is_symlink() && isClassId(name)) classes.push_back({name, entry.path()});
  }
  std::sort(classes.begin(), classes.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  if (holdsLearnerFiles(data)) {
    std::error_code ignored;
    const std::string id = classIdOf(fs::weakly_canonical(data, ignored).filename().string());
    if (std::none_of(classes.begin(), classes.end(), [&](const auto& c) { return c.id == id; }))
      classes.insert(classes.begin(), {id, data});
  }
  return classes;
}

// Where the page's files are: beside the program in its build folder, or where the package puts them.
fs::path defaultPageFolder() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (!error) {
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
  if (listening != "0.0.0.0" && listening != "::")
    return listening.find(':') != std::string::npos ? "[" + listening + "]" : listening;
  std::string found = "127.0.0.1";
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) != 0) return found;
  for (const ifaddrs* i = interfaces; i; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text);
    if (std::string(text).rfind("127.", 0) != 0) {
      found = text;
      break;
    }
  }
  freeifaddrs(interfaces);
  return found;
}

// Thousands of tablets at once need as many open connections.
void raiseOpenFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

int usage(const std::string& problem) {
  std::cerr << "velkora: serve: " << problem << "\n"
            << "Usage: velkora serve [--data DIR] [--listen ADDR:PORT] [--tls-cert FILE --tls-key FILE] [--page DIR]\n";
  return 2;
}

}  // namespace

int runServe(const std::vector<std::string>& args, const std::optional<std::string>& dataOption) {
  ListenSettings settings;
  std::string certificate, key;
  fs::path page = defaultPageFolder();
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
    } else {
      return usage("unknown option '" + args[i] + "'");
    }
  }
  if (certificate.empty() != key.empty()) return usage("--tls-cert and --tls-key go together");
  if (!certificate.empty() && !readFile(certificate, settings.tlsCertificate))
    return usage("cannot read " + certificate);
  if (!key.empty() && !readFile(key, settings.tlsKey)) return usage("cannot read " + key);

  const fs::path data = dataOption ? fs::path(*dataOption) : fs::current_path();
  std::error_code error;
  if (!fs::is_directory(data, error)) return usage("no such folder: " + data.string());
  const std::vector<ServedClass> classes = findClasses(data);
  if (classes.empty())
    return usage("no class in " + data.string() + ": make a folder for each class in it, named like 4b");

  // The signals that end the server are taken by this thread alone.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  raiseOpenFileLimit();
  settings.threads = std::clamp(std::thread::hardware_concurrency(), 4u, 16u);

  try {
    const PageAssets assets(page);
    const ClassServer routes(classes, &assets);
    const HttpServer server(routes, settings);
    const std::string base = std::string(server.secure() ? "https://" : "http://") +
                             reachableAddress(settings.address) + ":" + std::to_string(server.port());
    setPupilsAddressBase(base);  // for the QR code on the teacher's page
    for (const ServedClass& served : classes)
      std::cout << "velkora: class " << served.id << " (" << served.folder.string() << "): pupils open " << base << "/"
                << served.id << "/" << std::endl;
    int signal = 0;
    sigwait(&ending, &signal);
    std::cout << "velkora: the server stops" << std::endl;
    return 0;
  } catch (const std::exception& failure) {
    std::cerr << "velkora: serve: " << failure.what() << "\n";
    return 1;
  }
}
