#include "NginxServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Below Linux's ephemeral range (32768 and up), so no client socket of the
// machine holds the port.
constexpr int kFirstPort = 20000;
constexpr int kLastPort = 30000;
constexpr int kPortTries = 20;
// Only a safety net against an nginx that neither starts nor exits.
constexpr int kStartLimitMs = 30000;

class Fd {
public:
    explicit Fd(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Fd()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// The caller's environment with QO_NGINX naming the nginx found at configure
// time, so the script runs that one.
std::vector<std::string> ServerEnvironment()
{
    static const char kName[] = "QO_NGINX=";
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) {
        if (std::strncmp(*entry, kName, sizeof(kName) - 1) != 0)
            env.push_back(*entry);
    }
    env.push_back(std::string(kName) + QO_NGINX_PATH);
    return env;
}

std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(&text[0]);
    pointers.push_back(nullptr);
    return pointers;
}

// A socket connected to 127.0.0.1:port, or -1 when the connection was refused.
int ConnectLoopback(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
        return fd;
    close(fd);
    return -1;
}

// Reads the inotify events waiting on `fd`; true when one says `name` was
// written and closed.
bool SawClosed(int fd, const std::string& name)
{
    alignas(inotify_event) char buffer[4096];
    bool seen = false;
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof(buffer));
        if (got <= 0)
            return seen;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof(event));
            const char* eventName = buffer + at + sizeof(inotify_event);
            if (event.len > 0 && name == std::string(eventName, strnlen(eventName, event.len)))
                seen = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
        }
    }
}

} // namespace

NginxServer::NginxServer(long limitRate, int firstPort)
{
    m_root = m_dir / "www/";
    if (mkdir(m_root.c_str(), 0700) != 0) {
        m_failure = "cannot create " + m_root;
        return;
    }
    std::mt19937 random(std::random_device {}());
    std::uniform_int_distribution<int> ports(kFirstPort, kLastPort);
    for (int tries = 0; tries < kPortTries; ++tries) {
        const int port = tries == 0 && firstPort > 0 ? firstPort : ports(random);
        const Launch launch = StartOn(port, limitRate);
        if (launch == Launch::Started) {
            m_port = port;
            return;
        }
        if (launch == Launch::Failed)
            return;
    }
    m_failure = "no free port found for nginx";
}

NginxServer::~NginxServer()
{
    Stop();
}

std::string NginxServer::BaseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + "/";
}

std::string NginxServer::AccessLog() const
{
    Fd fd(Ok() ? ConnectLoopback(m_port) : -1);
    if (fd.Get() >= 0) {
        static const char kBarrier[]
            = "GET /qo-log-barrier HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        if (send(fd.Get(), kBarrier, sizeof(kBarrier) - 1, MSG_NOSIGNAL)
            == static_cast<ssize_t>(sizeof(kBarrier) - 1)) {
            char buffer[512];
            while (read(fd.Get(), buffer, sizeof(buffer)) > 0) { }
        }
    }
    return ReadFileText(m_dir / "access.log");
}

std::string NginxServer::ErrorLog() const
{
    return ReadFileText(m_dir / "error.log");
}

NginxServer::Launch NginxServer::StartOn(int port, long limitRate)
{
    std::string prefix = m_dir.Path();
    prefix.pop_back();

    // nginx writes its pid file after its listening socket is open: watching
    // for it, and for the process's exit, needs no polling.
    Fd watch(inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    if (watch.Get() < 0 || inotify_add_watch(watch.Get(), prefix.c_str(), IN_CLOSE_WRITE) < 0) {
        m_failure = "cannot watch " + prefix;
        return Launch::Failed;
    }
    // The script writes the configuration and becomes nginx, so the spawned
    // pid is the server's.
    const std::string consolePath = m_dir / "console.log";
    std::vector<std::string> args
        = { QO_PATCH_SERVER_SCRIPT, m_root, prefix, std::to_string(port), std::to_string(limitRate) };
    std::vector<std::string> env = ServerEnvironment();
    std::vector<char*> argv = Pointers(args);
    std::vector<char*> envp = Pointers(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(
        &actions, STDOUT_FILENO, consolePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int spawned
        = posix_spawn(&pid, QO_PATCH_SERVER_SCRIPT, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        m_failure = std::string("cannot start " QO_PATCH_SERVER_SCRIPT ": ") + std::strerror(spawned);
        return Launch::Failed;
    }
    m_pid = pid;
    // The system call itself: the C library's wrapper is not declared for
    // C++ in every toolchain this builds with.
    Fd exited(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    if (exited.Get() < 0) {
        m_failure = "cannot watch nginx's process";
        Stop();
        return Launch::Failed;
    }

    bool written = false;
    while (!written) {
        pollfd fds[2] = { { watch.Get(), POLLIN, 0 }, { exited.Get(), POLLIN, 0 } };
        const int ready = poll(fds, 2, kStartLimitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            m_failure = "nginx neither started nor exited; error log:\n" + ErrorLog();
            Stop();
            return Launch::Failed;
        }
        if (fds[0].revents)
            written = SawClosed(watch.Get(), "nginx.pid");
        if (!written && fds[1].revents) {
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
            const std::string log = ErrorLog();
            if (log.find("Address already in use") != std::string::npos)
                return Launch::PortInUse;
            m_failure = "nginx exited; error log:\n" + log + ReadFileText(consolePath);
            return Launch::Failed;
        }
    }
    if (Fd(ConnectLoopback(port)).Get() < 0) {
        m_failure = "nginx does not accept on port " + std::to_string(port) + "; error log:\n" + ErrorLog();
        Stop();
        return Launch::Failed;
    }
    return Launch::Started;
}

void NginxServer::Stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGKILL);
    while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) { }
    m_pid = -1;
}
