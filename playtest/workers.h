// The workers a run plays its games in, and the little else playtest asks of the system.
// On POSIX systems each worker is a process of its own (fork) and the rows come back through
// shared memory; on Windows each worker is a thread. Either way the workers' standard output
// (the rules' diagnostics) goes to the null device while they play; the games draw from
// generators of their own, so no worker shares a random state with another. One binding per system: workers_posix.cpp, workers_windows.cpp,
// which also hold usableCores and availableMemoryBytes of runner.h.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

// Memory that the workers and the process that starts them all see, zeroed; null when none
// could be had. Given back with releaseSharedMemory.
void* sharedMemory(size_t a_bytes);
void releaseSharedMemory(void* a_memory, size_t a_bytes);

// Runs a_work in a_count workers at once and waits for all of them. When set, a_waiting is
// called about every 200 ms meanwhile, and once more with true when all have ended. False
// with a one-line reason in a_error when a worker could not be started, died or was stopped;
// the others are ended then. On POSIX systems SIGINT or SIGTERM meanwhile ends the workers
// and then the process by the same signal.
bool runWorkers(int a_count, const std::function<void()>& a_work, const std::function<void(bool a_last)>& a_waiting,
                std::string& a_error);

// In a worker: false once the run that started it is gone, so it plays no further game.
bool workerGoesOn();

// Whether standard error is a terminal.
bool errorIsTerminal();

// The system's name of the device that swallows what is written to it.
extern const char* const c_nullDevice;

// The text a_write printed into a stream of its own, with a_write's status in a_status (-1
// when no stream could be had).
std::string printedText(const std::function<int(FILE*)>& a_write, int& a_status);

// A stream that reads a_text, which stays as it is while the stream is open; null when none
// could be had. Closed with fclose.
FILE* readingStream(std::string& a_text);

// Opens the device or FIFO a_path for writing, never as the controlling terminal; with
// a_noWait a FIFO without a reader fails at once (errno ENXIO) instead of waiting for one.
// A descriptor, or -1 with errno set.
int openDevice(const char* a_path, bool a_noWait);

// Lets this process hold a_files open files at once where the system allows it (on POSIX
// systems the soft limit raised toward the hard one, on Windows the C runtime's stream
// limit raised toward its ceiling); the number it may hold afterwards.
size_t allowOpenFiles(size_t a_files);

// With true, SIGINT and SIGTERM (on Windows, Ctrl+C) wait until it is called with false.
void holdInterrupts(bool a_hold);
