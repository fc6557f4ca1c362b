#include "ProgramRun.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

class Pipe {
public:
    ~Pipe()
    {
        CloseRead();
        CloseWrite();
    }
    bool Open() { return pipe2(m_fds, O_CLOEXEC) == 0; }
    int ReadEnd() const { return m_fds[0]; }
    int WriteEnd() const { return m_fds[1]; }
    void CloseRead() { CloseFd(m_fds[0]); }
    void CloseWrite() { CloseFd(m_fds[1]); }

private:
    static void CloseFd(int& fd)
    {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
    int m_fds[2] = { -1, -1 };
};

// Drains both pipes together, so a child filling one of them never blocks.
void Drain(Pipe& outPipe, Pipe& errPipe, std::string& out, std::string& err)
{
    struct pollfd fds[2] = { { outPipe.ReadEnd(), POLLIN, 0 }, { errPipe.ReadEnd(), POLLIN, 0 } };
    std::string* sinks[2] = { &out, &err };
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !fds[i].revents)
                continue;
            char buffer[4096];
            const ssize_t got = read(fds[i].fd, buffer, sizeof(buffer));
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

ProgramRun Run(const std::string& program, const std::vector<std::string>& args, const std::string& stdinPath,
    const std::string& cwd)
{
    ProgramRun run;
    Pipe outPipe;
    Pipe errPipe;
    if (!outPipe.Open() || !errPipe.Open())
        return run;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, stdinPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe.WriteEnd(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe.WriteEnd(), STDERR_FILENO);
    if (!cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t child = -1;
    // A program without '/' in its name is looked up on PATH.
    const int spawned = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    outPipe.CloseWrite();
    errPipe.CloseWrite();
    if (spawned != 0)
        return run;
    Drain(outPipe, errPipe, run.out, run.err);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return run;
    }
    if (WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    return run;
}

// The emulator command of a cross build and its arguments, separated by '\x1f'
// (empty natively).
std::vector<std::string> ToolLauncher()
{
    std::vector<std::string> words;
    const std::string launcher = QO_TOOL_LAUNCHER;
    size_t begin = 0;
    while (begin < launcher.size()) {
        const size_t end = std::min(launcher.find('\x1f', begin), launcher.size());
        words.push_back(launcher.substr(begin, end - begin));
        begin = end + 1;
    }
    return words;
}

} // namespace

ProgramRun RunProgram(
    const std::string& program, const std::vector<std::string>& args, const std::string& stdinPath)
{
    return Run(program, args, stdinPath, "");
}

ProgramRun RunProgramIn(
    const std::string& cwd, const std::string& program, const std::vector<std::string>& args)
{
    return Run(program, args, "/dev/null", cwd);
}

ProgramRun RunTool(
    const std::string& tool, const std::vector<std::string>& args, const std::string& stdinPath)
{
    std::vector<std::string> words = ToolLauncher();
    if (words.empty())
        return Run(tool, args, stdinPath, "");
    words.push_back(tool);
    words.insert(words.end(), args.begin(), args.end());
    return Run(words.front(), std::vector<std::string>(words.begin() + 1, words.end()), stdinPath, "");
}
