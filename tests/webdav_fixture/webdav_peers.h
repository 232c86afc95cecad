#pragma once

// The WebDAV peers of the sync tests: real Apache mod_dav (Basic or Digest
// authentication, plain or over TLS), rclone and nginx servers with Basic
// authentication, and a stdlib Python server that
// misbehaves on purpose. All listen on 127.0.0.1, keep their state in a
// temporary folder and are stopped by their pid when the object goes.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <pwd.h>
#include <grp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "lib/tests/stop_child.h"
#include "tests/port_owner/port_owner.h"
#include "lib/tests/test_env.h"
#include "process/captured_run.h"
#include "process/child_spawn.h"

namespace webdav::testing {

inline const std::filesystem::path kFixtureDir = TOLMO_WEBDAV_FIXTURE_DIR;

using port_owner::free_port;

inline bool accepts_connections(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// Waits, in short steps, for a peer that is starting up.
inline void wait_for_port(int port, const std::string& peer) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    if (accepts_connections(port)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  throw std::runtime_error(peer + " did not start listening on port " + std::to_string(port));
}

inline void stop_pid(pid_t pid, bool is_child) {
  if (is_child) return lib::testing::stop_child(pid, std::chrono::seconds(10));
  ::kill(pid, SIGTERM);
  for (int attempt = 0; attempt < 200 && ::kill(pid, 0) == 0; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// What the two-device tests need of a real server: its collection under
// "sync/" for alice:s3cret, and the files it serves.
class DavPeer {
 public:
  virtual ~DavPeer() = default;
  virtual std::string url(const std::string& path) const = 0;
  virtual std::filesystem::path file(const std::string& path) const = 0;
};

enum class DavAuth { basic, digest };
// The certificate an https Apache shows; none serves plain http.
enum class DavCertificate { none, self_signed, other_name, expired };

struct ApacheOptions {
  DavAuth auth = DavAuth::basic;
  DavCertificate certificate = DavCertificate::none;
};

// Apache with WebDAV under /sync/ for the logins alice:s3cret and bob:b0b;
// /sync/forbidden/ refuses everyone (403) and /plain/ has no WebDAV (405).
class ApacheDav : public DavPeer {
 public:
  explicit ApacheDav(ApacheOptions options = {}) : port_(free_port()), tls_(options.certificate != DavCertificate::none) {
    namespace fs = std::filesystem;
    for (const char* sub : {"run", "root/sync/forbidden", "root/plain"}) fs::create_directories(dir_.path() / sub);
    fs::copy_file(kFixtureDir / "httpd.conf.in", dir_.path() / "httpd.conf");
    std::vector<std::string> defines;
    if (options.auth == DavAuth::digest) {
      write_digest_logins({{"alice", "s3cret"}, {"bob", "b0b"}});
      defines.insert(defines.end(), {"-D", "DIGEST"});
    } else {
      run("htpasswd", {"-bc", (dir_.path() / "run/htpasswd").string(), "alice", "s3cret"});
      run("htpasswd", {"-b", (dir_.path() / "run/htpasswd").string(), "bob", "b0b"});
    }
    if (tls_) {
      make_certificate(options.certificate);
      defines.insert(defines.end(), {"-D", "TLS"});
    }
    // As root Apache drops to an unprivileged user, who must own the tree.
    std::string user = ::getpwuid(::geteuid())->pw_name;
    std::string group = ::getgrgid(::getegid())->gr_name;
    if (::geteuid() == 0) {
      user = group = "www-data";
      run("chown", {"-R", "www-data:www-data", dir_.path().string()});
    }
    env_ = {{"DAV_ROOT", dir_.path().string()},
            {"DAV_PORT", std::to_string(port_)},
            {"DAV_USER", user},
            {"DAV_GROUP", group}};
    // /usr/sbin is not on an ordinary user's PATH.
    const std::string apache = std::filesystem::exists("/usr/sbin/apache2") ? "/usr/sbin/apache2" : "apache2";
    std::vector<std::string> args{"-f", (dir_.path() / "httpd.conf").string(), "-k", "start"};
    args.insert(args.end(), defines.begin(), defines.end());
    start(apache, args);
    wait_for_port(port_, "apache2");
  }
  ~ApacheDav() override {
    std::ifstream pid_file(dir_.path() / "run/httpd.pid");
    pid_t pid = 0;
    if (pid_file >> pid && pid > 0) stop_pid(pid, false);
  }
  ApacheDav(const ApacheDav&) = delete;
  ApacheDav& operator=(const ApacheDav&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path) const override {
    return (tls_ ? "https" : "http") + std::string("://127.0.0.1:") + std::to_string(port_) + "/" + path;
  }
  // A file under the served tree, e.g. "sync/tolmo-sync.age".
  std::filesystem::path file(const std::string& path) const override { return dir_.path() / "root" / path; }

 private:
  // The lines htdigest writes, "user:realm:MD5(user:realm:password)"; it
  // reads the password from a terminal only.
  void write_digest_logins(const std::vector<std::pair<std::string, std::string>>& logins) {
    std::ofstream out(dir_.path() / "run/htdigest");
    for (const auto& [user, password] : logins) {
      const std::string secret = user + ":test:" + password;
      unsigned char digest[EVP_MAX_MD_SIZE];
      unsigned int size = 0;
      if (EVP_Digest(secret.data(), secret.size(), digest, &size, EVP_md5(), nullptr) != 1) {
        throw std::runtime_error("MD5 for htdigest failed");
      }
      char hex[2 * EVP_MAX_MD_SIZE + 1];
      for (unsigned int i = 0; i < size; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
      out << user << ":test:" << std::string(hex, 2 * size) << "\n";
    }
  }

  // run/server.crt and run/server.key: self-signed for 127.0.0.1; signed by
  // a fixture authority for other.example; or self-signed and expired.
  void make_certificate(DavCertificate kind) {
    const std::string run_dir = (dir_.path() / "run").string();
    const std::vector<std::string> new_key{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    const std::vector<std::string> out{"-keyout", run_dir + "/server.key", "-out", run_dir + "/server.crt"};
    std::vector<std::string> args{"req", "-x509"};
    args.insert(args.end(), new_key.begin(), new_key.end());
    if (kind == DavCertificate::other_name) {
      std::vector<std::string> ca{"req", "-x509"};
      ca.insert(ca.end(), new_key.begin(), new_key.end());
      ca.insert(ca.end(), {"-keyout", run_dir + "/ca.key", "-out", run_dir + "/ca.crt", "-days", "2", "-subj",
                           "/CN=Tolmo fixture authority"});
      run("openssl", ca);
      args.insert(args.end(), {"-subj", "/CN=other.example", "-addext", "subjectAltName=DNS:other.example", "-CA",
                               run_dir + "/ca.crt", "-CAkey", run_dir + "/ca.key", "-days", "2"});
      args.insert(args.end(), out.begin(), out.end());
      return run("openssl", args);
    }
    if (kind == DavCertificate::self_signed) {
      args.insert(args.end(), {"-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-days", "2"});
      args.insert(args.end(), out.begin(), out.end());
      return run("openssl", args);
    }
    // req refuses a past end; x509 signs with one ("-days -1": yesterday).
    std::vector<std::string> request{"req", "-new"};
    request.insert(request.end(), new_key.begin(), new_key.end());
    request.insert(request.end(), {"-keyout", run_dir + "/server.key", "-out", run_dir + "/server.csr", "-subj",
                                   "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    run("openssl", request);
    run("openssl", {"x509", "-req", "-in", run_dir + "/server.csr", "-signkey", run_dir + "/server.key", "-days", "-1",
                    "-copy_extensions", "copy", "-out", run_dir + "/server.crt"});
  }

  // Apache binds its port before it detaches, and refuses to start when
  // another test's server took the port first: then a new port is tried.
  void start(const std::string& apache, const std::vector<std::string>& args) {
    for (int attempt = 1;; ++attempt) {
      try {
        return run(apache, args);
      } catch (const std::runtime_error& e) {
        if (attempt == 5 || std::string(e.what()).find("Address already in use") == std::string::npos) throw;
      }
      port_ = free_port();
      for (auto& [name, value] : env_) {
        if (name == "DAV_PORT") value = std::to_string(port_);
      }
    }
  }

  void run(const std::string& program, const std::vector<std::string>& args) {
    auto result = process::run_captured(program, args, env_);
    if (!result.ok() || result.value().exit_code != 0) {
      throw std::runtime_error(program + " failed: " +
                               (result.ok() ? result.value().err : lib::to_string(result.error())));
    }
  }

  lib::testing::TempDir dir_;
  int port_;
  bool tls_;
  process::EnvOverrides env_;
};

// A server run as our child in the foreground, serving root/ of its folder.
class ChildDav : public DavPeer {
 public:
  ~ChildDav() override {
    if (pid_ > 0) stop_pid(pid_, true);
  }
  std::string url(const std::string& path) const override {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
  }
  std::filesystem::path file(const std::string& path) const override { return dir_.path() / "root" / path; }

 protected:
  ChildDav() { std::filesystem::create_directories(dir_.path() / "root/sync"); }
  // Runs `program` with the arguments `args_for(port)` makes for a free
  // port, until that server itself listens there: another test's server can
  // take the port first, and a probe would then reach that server.
  void start(const std::string& program, const std::function<std::vector<std::string>(int)>& args_for,
             const std::string& peer) {
    const port_owner::Server server = port_owner::start_on_free_port(
        [&](std::uint16_t port) { return spawn(program, args_for(port), peer); },
        [](pid_t pid) { stop_pid(pid, true); }, peer, [this] { return log(); });
    pid_ = server.pid;
    port_ = server.port;
  }
  lib::testing::TempDir dir_;
  int port_ = 0;
  pid_t pid_ = -1;

 private:
  pid_t spawn(const std::string& program, const std::vector<std::string>& args, const std::string& peer) {
    const int log = ::open((dir_.path() / "child.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    auto pid = process::spawn_child(program, args, {}, process::ChildStdio{true, log, log});
    ::close(log);
    if (!pid.ok()) throw std::runtime_error(peer + ": " + lib::to_string(pid.error()));
    return pid.value();
  }
  std::string log() const {
    std::ifstream in(dir_.path() / "child.log");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

// rclone serve webdav: honours no upload condition; tags from the
// modification time in nanoseconds and the size.
class RcloneDav : public ChildDav {
 public:
  RcloneDav() {
    start(
        "rclone",
        [this](int port) {
          return std::vector<std::string>{"serve", "webdav", (dir_.path() / "root").string(), "--addr",
                                          "127.0.0.1:" + std::to_string(port), "--user", "alice", "--pass", "s3cret",
                                          "--config", "/dev/null"};
        },
        "rclone serve webdav");
  }
};

// nginx with its DAV modules (nginx.conf.in), with or without ETags.
class NginxDav : public ChildDav {
 public:
  explicit NginxDav(bool etags) {
    namespace fs = std::filesystem;
    fs::create_directories(dir_.path() / "run");
    auto made = process::run_captured("htpasswd", {"-bc", (dir_.path() / "run/htpasswd").string(), "alice", "s3cret"}, {});
    if (!made.ok() || made.value().exit_code != 0) throw std::runtime_error("htpasswd failed");
    const std::string nginx = fs::exists("/usr/sbin/nginx") ? "/usr/sbin/nginx" : "nginx";
    start(
        nginx,
        [this, etags](int port) {
          write_conf(port, etags);
          return std::vector<std::string>{"-c", (dir_.path() / "nginx.conf").string(), "-p", dir_.path().string(),
                                          "-e", (dir_.path() / "run/error.log").string()};
        },
        "nginx");
  }

 private:
  void write_conf(int port, bool etags) {
    std::ifstream in(kFixtureDir / "nginx.conf.in");
    std::string conf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // As root nginx drops its workers to nobody, who could not write the tree.
    replace_all(conf, "${USER_LINE}", ::geteuid() == 0 ? "user root;" : "");
    replace_all(conf, "${DAV_ROOT}", dir_.path().string());
    replace_all(conf, "${DAV_PORT}", std::to_string(port));
    replace_all(conf, "${ETAG}", etags ? "on" : "off");
    std::ofstream(dir_.path() / "nginx.conf") << conf;
  }
  static void replace_all(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
  }
};

// misbehaving_dav.py; `upstream` is where its /race/ paths relay to and
// `race_body` the file it PUTs right after a relayed PUT.
class MisbehavingDav {
 public:
  explicit MisbehavingDav(const std::optional<std::string>& upstream = std::nullopt,
                          const std::optional<std::filesystem::path>& race_body = std::nullopt) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> args{(kFixtureDir / "misbehaving_dav.py").string()};
    if (upstream) args.insert(args.end(), {"--upstream", *upstream});
    if (race_body) args.insert(args.end(), {"--race-body", race_body->string()});
    auto pid = process::spawn_child(TOLMO_PYTHON, args, {}, process::ChildStdio{true, pipe_fds[1], -1});
    ::close(pipe_fds[1]);
    if (!pid.ok()) throw std::runtime_error(lib::to_string(pid.error()));
    pid_ = pid.value();
    std::string line;
    char c = 0;
    while (::read(pipe_fds[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(pipe_fds[0]);
    port_ = std::stoi(line);
    wait_for_port(port_, "misbehaving_dav.py");
  }
  ~MisbehavingDav() { stop_pid(pid_, true); }
  MisbehavingDav(const MisbehavingDav&) = delete;
  MisbehavingDav& operator=(const MisbehavingDav&) = delete;

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + "/" + path; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace webdav::testing
