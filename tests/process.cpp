/*
 * Runs a command as a child process and collects its exit status and output. The streams go to
 * temporary files, not pipes, so runprogram can wait first and read afterwards: a pipe nobody
 * drains would block a child with much to print. startchild runs only in the child, readall only
 * in the parent.
 */
#include "process.h"

#include "programcommand.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string readall(std::FILE *f)
{
    std::string s;
    // The child shares this file's offset, and its writes moved it to the end.
    std::rewind(f);
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        s.append(buf, n);
    }
    (void)std::fclose(f);
    return s;
}

// In the child: sets up standard output and error, then replaces itself with
// the program. Only returns to _exit on failure.
[[noreturn]] void startchild(std::vector<char *> &argv, stdoutto out, int outfd, int errfd,
                             const std::string &preload)
{
    if (out == stdoutto::capture) {
        dup2(outfd, STDOUT_FILENO);
    } else if (out == stdoutto::devfull) {
        const int full = open("/dev/full", O_WRONLY);
        dup2(full, STDOUT_FILENO);
    } else {
        close(STDOUT_FILENO);
    }
    dup2(errfd, STDERR_FILENO);
    if (!preload.empty()) {
        setenv("LD_PRELOAD", preload.c_str(), 1);
    }
    execv(argv[0], argv.data());
    // Not exit, which would run the parent's exit handlers in the child; runprogram then reports
    // status 127.
    _exit(127);
}

} // namespace

runresult runprogram(const std::vector<std::string> &args, stdoutto out, const std::string &preload)
{
    std::vector<std::string> words(std::begin(programcommand), std::end(programcommand));
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    argv.reserve(words.size() + 1);
    for (std::string &w : words) {
        // These point into words, which must not change before the exec.
        argv.push_back(w.data());
    }
    argv.push_back(nullptr);

    runresult r;
    std::FILE *outfile = std::tmpfile();
    std::FILE *errfile = std::tmpfile();
    if (outfile == nullptr || errfile == nullptr) {
        r.err = "bitplanes-tests: cannot create temporary files";
        return r;
    }
    (void)std::fflush(nullptr); // so the child does not repeat our buffered output
    const pid_t pid = fork();
    if (pid == 0) {
        startchild(argv, out, fileno(outfile), fileno(errfile), preload);
    }
    int wstatus = 0;
    // A failed fork or a child killed by a signal leaves status at -1.
    if (pid > 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) {
        r.status = WEXITSTATUS(wstatus);
    }
    r.out = readall(outfile);
    r.err = readall(errfile);
    return r;
}
