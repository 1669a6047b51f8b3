// playtest's workers on Windows: threads, whose games each draw from a generator of their
// own; standard output goes to NUL while they play. Nothing here stops a run on Ctrl+C but
// the system, which ends the whole process.
#include "workers.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "runner.h"

const char* const c_nullDevice = "NUL";

void* sharedMemory(size_t a_bytes)
{
    return calloc(1, a_bytes);
}

void releaseSharedMemory(void* a_memory, size_t)
{
    free(a_memory);
}

bool workerGoesOn()
{
    return true;
}

bool runWorkers(int a_count, const std::function<void()>& a_work, const std::function<void(bool a_last)>& a_waiting,
                std::string& a_error)
{
    // The rules' diagnostics are not playtest's output.
    fflush(stdout);
    fflush(stderr);
    const int saved = _dup(_fileno(stdout));
    const int null = _open(c_nullDevice, _O_WRONLY);
    if (null >= 0)
    {
        _dup2(null, _fileno(stdout));
        _close(null);
    }
    // NUL is a character device, which the C library would write to at every call.
    static char s_buffer[1 << 16];
    setvbuf(stdout, s_buffer, _IOFBF, sizeof s_buffer);
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < a_count; ++w)
        workers.emplace_back([&] {
            a_work();
            finished.fetch_add(1);
        });
    auto drawn = std::chrono::steady_clock::now();
    while (a_waiting && finished.load() < a_count)
    {
        const auto now = std::chrono::steady_clock::now();
        if (now - drawn >= std::chrono::milliseconds(200))
        {
            drawn = now;
            a_waiting(false);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (std::thread& worker : workers)
        worker.join();
    fflush(stdout);
    if (saved >= 0)
    {
        _dup2(saved, _fileno(stdout));
        _close(saved);
    }
    if (a_waiting)
        a_waiting(true);
    // A thread that fails takes the process with it: a run that returns played every game.
    (void)a_error;
    return true;
}

bool errorIsTerminal()
{
    return _isatty(_fileno(stderr));
}

namespace
{

// A file of its own in the user's temporary folder, removed when closed.
FILE* temporaryStream()
{
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"pt", 0, name) == 0)
        return nullptr;
    FILE* stream = _wfopen(name, L"w+bTD");
    if (!stream)
        DeleteFileW(name);
    return stream;
}

}  // namespace

std::string printedText(const std::function<int(FILE*)>& a_write, int& a_status)
{
    FILE* stream = temporaryStream();
    if (!stream)
    {
        a_status = -1;
        return std::string();
    }
    a_status = a_write(stream);
    std::string text;
    char buffer[1 << 16];
    fflush(stream);
    rewind(stream);
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, stream)) > 0;)
        text.append(buffer, got);
    fclose(stream);
    return text;
}

FILE* readingStream(std::string& a_text)
{
    FILE* stream = temporaryStream();
    if (stream && (fwrite(a_text.data(), 1, a_text.size(), stream) != a_text.size() || fflush(stream) != 0))
    {
        fclose(stream);
        return nullptr;
    }
    if (stream)
        rewind(stream);
    return stream;
}

int openDevice(const char* a_path, bool)
{
    // Windows' pipes never make an opener wait for the other end.
    return _open(a_path, _O_WRONLY | _O_BINARY);
}

void holdInterrupts(bool a_hold)
{
    // Ctrl+C meanwhile is ignored, which is the nearest Windows has to holding it.
    SetConsoleCtrlHandler(nullptr, a_hold ? TRUE : FALSE);
}

int usableCores()
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    int cores = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        for (; process; process &= process - 1)
            ++cores;
    return cores > 0 ? cores : 1;
}

uint64_t availableMemoryBytes()
{
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? std::min(status.ullAvailPhys, status.ullAvailVirtual) : 0;
}

size_t allowOpenFiles(size_t a_files)
{
    const size_t c_runtimeCeiling = 8192;  // the most streams _setmaxstdio accepts
    if (size_t(_getmaxstdio()) < a_files)
        _setmaxstdio(int(std::min(a_files, c_runtimeCeiling)));
    return size_t(_getmaxstdio());
}
