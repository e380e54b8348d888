#include "platform/process.h"

#include "platform/error_text.h"
#include "platform/trash.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <thread>

extern char** environ;

namespace velinor {

namespace {

// `outFd` becomes the child's standard output; with `quiet` its standard input, output and error
// go to /dev/null, so the desktop tools' own English messages never reach our terminal.
int Spawn(const std::string& program, const std::vector<std::string>& args, pid_t& pid, int outFd,
          bool quiet = false) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    const int error = program.find('/') == std::string::npos
                          ? posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
                          : posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

void ReapInBackground(pid_t pid) {
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

// Waits up to `timeout` for the child to end. Its wait status, or nullopt when it still runs
// (then it is reaped in the background).
std::optional<int> WaitFor(pid_t pid, std::chrono::milliseconds timeout) {
    const int pidFd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (pidFd >= 0) {
        pollfd ended{pidFd, POLLIN, 0};
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        int ready = 0;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            ready = ::poll(&ended, 1, int(std::max<int64_t>(left.count(), 0)));
            if (ready >= 0 || errno != EINTR) break;
        }
        ::close(pidFd);
        if (ready == 0) {
            ReapInBackground(pid);
            return std::nullopt;
        }
    }
    // Ended (or no pidfd on this kernel: then wait for the end).
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return std::nullopt;
    return status;
}

// xdg-open's exit statuses, as its manual gives them.
std::string XdgOpenFailure(int status) {
    if (!WIFEXITED(status)) return "xdg-open s'est arrêté sans finir";
    switch (WEXITSTATUS(status)) {
        case 1:
            return "xdg-open n'a pas compris sa ligne de commande";
        case 2:
            return "fichier ou dossier introuvable";
        case 3:
            return "un outil dont xdg-open a besoin n'est pas installé";
        case 4:
            return "aucun programme du bureau n'a pu l'ouvrir";
        default:
            return "xdg-open a échoué (code " + std::to_string(WEXITSTATUS(status)) + ")";
    }
}

}  // namespace

std::string StartProgram(const std::string& program, const std::vector<std::string>& args) {
    if (program.empty()) return "Aucun programme n'est choisi.";
    pid_t pid = 0;
    if (const int error = Spawn(program, args, pid, -1); error != 0)
        return "Impossible de lancer " + program + " : " + ErrorText(error);
    ReapInBackground(pid);
    return {};
}

int RunProgram(const std::string& program, const std::vector<std::string>& args, std::string* output) {
    int pipeFds[2] = {-1, -1};
    if (output && ::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    pid_t pid = 0;
    const int error = Spawn(program, args, pid, output ? pipeFds[1] : -1);
    if (output) ::close(pipeFds[1]);
    if (error != 0) {
        if (output) ::close(pipeFds[0]);
        return -1;
    }
    if (output) {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
            if (n > 0) {
                output->append(buffer, size_t(n));
            } else if (n == 0 || errno != EINTR) {
                break;
            }
        }
        ::close(pipeFds[0]);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string OpenWithDefault(const std::string& path) {
    pid_t pid = 0;
    if (const int error = Spawn("xdg-open", {path}, pid, -1, true); error != 0)
        return "Impossible d'ouvrir " + path + " : xdg-open ne peut pas être lancé (" + ErrorText(error) +
               ")";
    // xdg-open ends once the desktop has started the program, except where it runs the program
    // itself until it ends: still running after a while means the program was started.
    const std::optional<int> status = WaitFor(pid, kOpenAnswerTime);
    if (!status || (WIFEXITED(*status) && WEXITSTATUS(*status) == 0)) return {};
    return "Impossible d'ouvrir " + path + " : " + XdgOpenFailure(*status);
}

std::optional<bool> HasDefaultApplication(const std::string& path) {
    std::string type, program;
    if (RunProgram("xdg-mime", {"query", "filetype", path}, &type) != 0) return std::nullopt;
    while (!type.empty() && (type.back() == '\n' || type.back() == ' ')) type.pop_back();
    if (type.empty()) return false;
    if (RunProgram("xdg-mime", {"query", "default", type}, &program) != 0) return std::nullopt;
    return program.find_first_not_of(" \n") != std::string::npos;
}

std::string FileUri(const std::string& path) {
    return "file://" + TrashPathEncode(path);
}

std::string ShowInFolder(const std::string& path) {
    pid_t pid = 0;
    if (Spawn("dbus-send",
              {"--session", "--print-reply", "--reply-timeout=" + std::to_string(kOpenAnswerTime.count()),
               "--dest=org.freedesktop.FileManager1", "--type=method_call", "/org/freedesktop/FileManager1",
               "org.freedesktop.FileManager1.ShowItems", "array:string:" + FileUri(path), "string:"},
              pid, -1, true) == 0) {
        const std::optional<int> status = WaitFor(pid, kOpenAnswerTime + std::chrono::seconds(1));
        if (status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) return {};
    }
    // No file manager answered: open the folder instead.
    const size_t slash = path.rfind('/');
    return OpenWithDefault(slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash)));
}

}  // namespace velinor
