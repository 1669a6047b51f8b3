// playtest's workers on POSIX systems: processes, watched together, that end with the run.
#include "workers.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "runner.h"

const char* const c_nullDevice = "/dev/null";

namespace
{

// Set by SIGINT or SIGTERM while the workers play: the parent ends them and then itself.
volatile sig_atomic_t s_stopSignal = 0;
// The process that started the workers.
pid_t s_parent = 0;

// Only records the signal, since little is allowed inside a handler; the loop in runWorkers reads
// the value and does the ending.
void noteStop(int a_signal)
{
    s_stopSignal = a_signal;
}

// Runs in the forked child and leaves by _exit, so it never returns into the fork loop of
// runWorkers and skips the exit handlers copied from the parent.
void workerProcess(const std::function<void()>& a_work)
{
    // A worker never outlives its parent: the system ends it when the parent dies (where it
    // can), and it looks for itself before every game.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
#ifdef __linux__
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    // The parent may have died between fork and prctl, and then no death signal would come; a
    // changed parent id reveals that.
    if (getppid() != s_parent)
        _exit(1);
    // The rules' diagnostics are not playtest's output.
    fflush(stdout);
    int null = open(c_nullDevice, O_WRONLY);
    if (null >= 0)
    {
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    static char s_buffer[1 << 16];
    setvbuf(stdout, s_buffer, _IOFBF, sizeof s_buffer);
    a_work();
    fflush(stdout);
    // _exit does not flush stdio, hence the flush just before it.
    _exit(0);
}

}  // namespace

// MAP_SHARED lets the parent see what workers write, provided the memory is mapped before
// runWorkers forks them.
void* sharedMemory(size_t a_bytes)
{
    void* memory = mmap(nullptr, a_bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return memory == MAP_FAILED ? nullptr : memory;
}

void releaseSharedMemory(void* a_memory, size_t a_bytes)
{
    munmap(a_memory, a_bytes);
}

// An orphan is handed to another parent, so getppid no longer matches the id the worker inherited
// in s_parent.
bool workerGoesOn()
{
    return getppid() == s_parent;
}

// Forks the workers, then polls them until each one has been reaped, also after a failure, so no
// child is left behind. The first reason found is the one reported.
bool runWorkers(int a_count, const std::function<void()>& a_work, const std::function<void(bool a_last)>& a_waiting,
                std::string& a_error)
{
    std::vector<pid_t> children;
    s_parent = getpid();
    struct sigaction stop = {}, oldInterrupt = {}, oldTerminate = {};
    stop.sa_handler = noteStop;
    sigemptyset(&stop.sa_mask);
    s_stopSignal = 0;
    // Installed before the first fork, so a signal during the start also ends the run in order.
    sigaction(SIGINT, &stop, &oldInterrupt);
    sigaction(SIGTERM, &stop, &oldTerminate);
    // Text still buffered here would be copied into each child and written again by its flush.
    fflush(stdout);
    fflush(stderr);
    for (int w = 0; w < a_count && !s_stopSignal; ++w)
    {
        pid_t pid = fork();
        if (pid == 0)
            workerProcess(a_work);
        if (pid < 0)
        {
            a_error = "cannot start a worker process: " + std::string(strerror(errno));
            break;
        }
        children.push_back(pid);
    }

    // The workers are watched together, so the first that dies or stops ends the run at once.
    const auto stopAll = [&](const std::vector<bool>& a_finished) {
        // Finished workers are skipped: once reaped, their process id may belong to another
        // process.
        for (size_t o = 0; o < children.size(); ++o)
            if (!a_finished[o])
                kill(children[o], SIGKILL);
    };
    const auto named = [&](size_t a_worker) {
        return "worker " + std::to_string(a_worker + 1) + " of " + std::to_string(children.size()) + " (process " +
               std::to_string(children[a_worker]) + ")";
    };
    // No progress is drawn when a worker could not be started.
    const bool progress = a_waiting && a_error.empty();
    auto drawn = std::chrono::steady_clock::now();
    size_t running = children.size();
    std::vector<bool> finished(children.size(), false);
    if (!a_error.empty())
        stopAll(finished);
    bool stopping = !a_error.empty();
    while (running > 0)
    {
        int status = 0;
        // WNOHANG keeps the loop free to draw and notice signals; WUNTRACED also reports stopped
        // workers, which would otherwise keep the run waiting.
        const pid_t pid = waitpid(-1, &status, WNOHANG | WUNTRACED);
        const size_t c = size_t(std::find(children.begin(), children.end(), pid) - children.begin());
        if (pid > 0 && c < children.size())
        {
            // A stopped worker still counts as running; SIGKILL ends it even while stopped, and a
            // later pass reaps it.
            if (WIFSTOPPED(status))
            {
                if (a_error.empty())
                    a_error = named(c) + " was stopped by signal " + std::to_string(WSTOPSIG(status)) +
                              "; the run is ended";
            }
            else
            {
                finished[c] = true;
                --running;
                // Once stopping is set, deaths are the work of stopAll and not a reason to report.
                if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0) && a_error.empty() && !stopping)
                    a_error = named(c) +
                              (WIFSIGNALED(status) ? " died of signal " + std::to_string(WTERMSIG(status))
                                                   : " failed with status " + std::to_string(WEXITSTATUS(status))) +
                              "; the run is ended";
            }
            if ((!a_error.empty() || s_stopSignal) && !stopping)
            {
                // The others' games would be incomplete anyway.
                stopping = true;
                stopAll(finished);
            }
            // Others may have ended too, so ask again without sleeping.
            continue;
        }
        if (s_stopSignal && !stopping)
        {
            stopping = true;
            stopAll(finished);
        }
        const auto now = std::chrono::steady_clock::now();
        if (progress && now - drawn >= std::chrono::milliseconds(200))
        {
            drawn = now;
            a_waiting(false);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (progress)
        a_waiting(true);
    // The earlier handlers return before raise, so the signal meets them and not noteStop.
    sigaction(SIGINT, &oldInterrupt, nullptr);
    sigaction(SIGTERM, &oldTerminate, nullptr);
    // Every worker has ended; the run ends as the signal asked.
    if (s_stopSignal)
        raise(s_stopSignal);
    return a_error.empty();
}

bool errorIsTerminal()
{
    return isatty(STDERR_FILENO);
}

std::string printedText(const std::function<int(FILE*)>& a_write, int& a_status)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&buffer, &size);
    if (!stream)
    {
        a_status = -1;
        return std::string();
    }
    a_status = a_write(stream);
    // Buffer and size are settled only by the close; the buffer then belongs to the caller, who
    // frees it.
    fclose(stream);
    std::string text(buffer, size);
    free(buffer);
    return text;
}

FILE* readingStream(std::string& a_text)
{
    // The stream reads the string's own bytes, not a copy.
    return fmemopen(&a_text[0], a_text.size(), "r");
}

int openDevice(const char* a_path, bool a_noWait)
{
    // O_NONBLOCK stays on the descriptor, so later writes do not wait either.
    return open(a_path, O_WRONLY | O_NOCTTY | (a_noWait ? O_NONBLOCK : 0));
}

// Calls come in pairs, true first, and do not nest: a second true would overwrite the saved mask
// with the blocked one. A signal held meanwhile is delivered when the mask is restored.
void holdInterrupts(bool a_hold)
{
    static sigset_t s_saved;
    if (!a_hold)
    {
        sigprocmask(SIG_SETMASK, &s_saved, nullptr);
        return;
    }
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGTERM);
    sigprocmask(SIG_BLOCK, &block, &s_saved);
}

int usableCores()
{
#ifdef __linux__
    // The affinity mask counts what this process may use: pinned to 2 of 16 cores, it gives 2.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
#endif
    return int(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

uint64_t availableMemoryBytes()
{
    uint64_t available = 0;
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    uint64_t kilobytes = 0;
    std::string unit;
    // A line such as "MemAvailable: 2048 kB" gives 2097152 bytes.
    while (meminfo >> key >> kilobytes >> unit)
        if (key == "MemAvailable:")
            available = kilobytes * 1024;
    // Without that figure, all physical memory is the estimate.
    if (available == 0)
        available = uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGESIZE));
    // A soft limit lowers the result: 8 GiB available under a 2 GiB address space limit gives 2
    // GiB.
    for (int resource : {RLIMIT_AS, RLIMIT_DATA})
    {
        struct rlimit limit;
        if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            available = std::min(available, uint64_t(limit.rlim_cur));
    }
    return available;
}

size_t allowOpenFiles(size_t a_files)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return a_files;  // unknown: the opens themselves will tell
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < a_files)
    {
        rlimit raised = limit;
        // Asking for 4096 with a soft limit of 1024 and a hard one of 2048 gives 2048; if the
        // system refuses, limit keeps 1024 and that is returned.
        raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? rlim_t(a_files) : std::min(rlim_t(a_files), limit.rlim_max);
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    return limit.rlim_cur == RLIM_INFINITY ? a_files : size_t(limit.rlim_cur);
}
