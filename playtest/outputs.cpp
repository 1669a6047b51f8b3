/*
 * Decides before a run whether its outputs may be written, and later writes them either through a
 * temporary that replaces the file or straight to a descriptor. checkOutputs compares the names
 * with each other and with the inputs, then asks writable about the target. openOutput,
 * writeToOutput and closeOutput carry the text, while OutputStream keeps the pending bytes, the
 * destination and the first failure between calls. The check and the opening both ask
 * ownDescriptor, so they agree on which names mean an already open file. A stream that opened must
 * end in closeOutput or abandonOutput, which release its descriptor or temporary.
 */
#include "outputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "files.h"
#include "workers.h"

namespace
{

// How the outputs playtest writes begin (its CSV, JSON and HTML of a run or a sweep, a
// replay's moves): a
// link may lead to one of these, or to an empty file, and to nothing else.
const char* const c_outputStarts[] = {
    "persona,",
    "{\n  \"playtest",
    "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>playtest",
    "swapgrid-moves ",
};
// Must be no less than the longest start above, 75 characters, or that start could not match.
const size_t c_startBytes = 128;

std::string absoluteName(const std::string& a_path)
{
    // weakly_canonical resolves links in the part of the path that exists and normalises the rest,
    // so a file not made yet still gets a comparable name. On an error the path comes back as
    // given.
    std::error_code error;
    std::filesystem::path path = std::filesystem::weakly_canonical(std::filesystem::absolute(a_path, error), error);
    return error ? a_path : path.string();
}

bool sameFileOrName(const std::string& a_first, const std::string& a_second)
{
    // The system's identity of two existing files (on Windows stat gives none).
    const std::filesystem::path first = std::filesystem::u8path(a_first), second = std::filesystem::u8path(a_second);
    std::error_code error;
    if (std::filesystem::exists(first, error) && std::filesystem::exists(second, error))
    {
        // Finds one file behind different names, such as hard or symbolic links. If the comparison
        // fails, the names decide, as they do when either file is missing: the new outputs a.csv
        // and ./a.csv get one absolute name.
        const bool same = std::filesystem::equivalent(first, second, error);
        if (!error)
            return same;
    }
    return absoluteName(a_first) == absoluteName(a_second);
}

bool looksLikeOutput(const std::string& a_path)
{
    std::string start;
    std::string reason;
    FileFacts facts;
    // Kind and owner are settled before the content is read, and a failed look counts as no
    // output. An empty file passes below, since replacing it loses no content.
    if (!fileFacts(a_path.c_str(), facts, reason) || facts.m_kind != FileKind::Regular || !facts.m_ours)
        return false;
    if (facts.m_size == 0)
        return true;
    if (!readFileStart(a_path.c_str(), c_startBytes, start, reason) || start.empty())
        return false;
    for (const char* known : c_outputStarts)
        if (start.compare(0, strlen(known), known) == 0)
            return true;
    return false;
}

// The descriptor a name of this process's own open files stands for ("/dev/stdout",
// "/dev/fd/3"), or -1. Written through the descriptor itself, so output already on it stays.
int ownDescriptor(const std::string& a_path)
{
    if (a_path == "/dev/stdout")
        return STDOUT_FILENO;
    if (a_path == "/dev/stderr")
        return STDERR_FILENO;
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"})
    {
        const size_t length = strlen(prefix);
        // Takes one to five digits, so atoi cannot overflow. With anything after the number, as in
        // /dev/fd/3/x, the name is treated as an ordinary path.
        if (a_path.compare(0, length, prefix) == 0 && a_path.size() > length && a_path.size() < length + 6 &&
            a_path.find_first_not_of("0123456789", length) == std::string::npos)
            return atoi(a_path.c_str() + length);
    }
    return -1;
}

// Whether the output a_path can be written; false with the reason.
bool writable(const std::string& a_path, std::string& a_reason)
{
    struct stat info;
    const int descriptor = ownDescriptor(a_path);
    if (descriptor >= 0)
        return fstat(descriptor, &info) == 0 || (a_reason = "not open", false);
    std::error_code unknown;
    // symlink_status looks at the name itself while stat below follows it. Both are needed to tell
    // a link to no file, which is refused, from a plain new name, which goes on to the folder
    // check.
    const bool link = std::filesystem::is_symlink(std::filesystem::symlink_status(std::filesystem::u8path(a_path), unknown));
    if (stat(a_path.c_str(), &info) == 0)
    {
        if (S_ISCHR(info.st_mode))
            return access(a_path.c_str(), W_OK) == 0 || (a_reason = strerror(errno), false);
        if (S_ISFIFO(info.st_mode))
        {
            // Opened without waiting: with no reader the run would end blocked on it.
            int fd = openDevice(a_path.c_str(), true);
            if (fd < 0)
                return a_reason = errno == ENXIO ? "a FIFO no program reads" : strerror(errno), false;
            close(fd);
            return true;
        }
        if (S_ISDIR(info.st_mode))
            return a_reason = "a folder", false;
        if (!S_ISREG(info.st_mode))
            return a_reason = "not a regular file", false;
        if (link && !looksLikeOutput(a_path))
            return a_reason = "a link to a file that is no earlier output of playtest", false;
        FileFacts facts;
        if (!fileFacts(a_path.c_str(), facts, a_reason))
            return false;
        if (!facts.m_ours)
            return a_reason = "a file of another user", false;
        if (access(a_path.c_str(), W_OK) != 0)
            return a_reason = strerror(errno), false;
    }
    else if (link)
        return a_reason = "a link to no file", false;
    else if (errno != ENOENT)
        return a_reason = strerror(errno), false;
    // The new file, or the replacement of the old, is made in its folder.
    const std::string folder = std::filesystem::path(absoluteName(a_path)).parent_path().string();
    return folderTakesFiles(folder.c_str(), a_reason);
}

bool isDeviceOrFifo(const std::string& a_path)
{
    struct stat info;
    // stat follows links, so a link to /dev/null counts as the device and is not replaced by a
    // regular file.
    return stat(a_path.c_str(), &info) == 0 && (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode));
}

}  // namespace

bool sameFile(const std::string& a_first, const std::string& a_second)
{
    return sameFileOrName(a_first, a_second);
}

bool checkOutputs(const std::vector<OutputFile>& a_outputs, const std::vector<InputFile>& a_inputs,
                  std::string& a_error)
{
    for (size_t i = 0; i < a_outputs.size(); ++i)
    {
        const OutputFile& output = a_outputs[i];
        if (output.m_path.empty())
            continue;
        const std::string named = std::string(output.m_option) + " " + output.m_path;
        // Looking back at earlier outputs covers each pair once, and the message names the later
        // option first.
        for (size_t j = 0; j < i; ++j)
            if (!a_outputs[j].m_path.empty() && sameFileOrName(a_outputs[j].m_path, output.m_path))
            {
                a_error = named + " is the file " + a_outputs[j].m_option + " writes too";
                return false;
            }
        // With --db rules.db and --csv rules.db the error reads "--csv rules.db would overwrite
        // the input --db rules.db".
        for (const InputFile& input : a_inputs)
            if (!input.m_path.empty() && sameFileOrName(input.m_path, output.m_path))
            {
                a_error = named + " would overwrite the input " + input.m_option + " " + input.m_path;
                return false;
            }
        std::string reason;
        if (!writable(output.m_path, reason))
        {
            a_error = "cannot write " + named + ": " + reason;
            return false;
        }
    }
    return true;
}

namespace
{

const size_t c_pieceBytes = size_t(1) << 20;

void flushOutput(OutputStream& a_output)
{
    // After a first failure later text is dropped, so m_reason keeps that failure until
    // closeOutput reports it.
    if (!a_output.m_reason.empty() || a_output.m_pending.empty())
    {
        a_output.m_pending.clear();
        return;
    }
    if (a_output.m_descriptor < 0)
        writeReplacement(a_output.m_replacement, a_output.m_pending.data(), a_output.m_pending.size(),
                         a_output.m_reason);
    else
        for (size_t done = 0; done < a_output.m_pending.size();)
        {
            // write may take fewer bytes than offered, so done moves on by what was taken and the
            // next round starts there. An interrupted call is repeated with the same range.
            ssize_t wrote = write(a_output.m_descriptor, a_output.m_pending.data() + done,
                                  a_output.m_pending.size() - done);
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0)
            {
                a_output.m_reason = strerror(errno);
                break;
            }
            done += size_t(wrote);
        }
    a_output.m_pending.clear();
}

}  // namespace

bool openOutput(OutputStream& a_output, const std::string& a_path, std::string& a_error)
{
    // Resets whatever the stream held, so it must not still be open here.
    a_output = OutputStream();
    a_output.m_path = a_path;
    std::string reason;
    const int descriptor = ownDescriptor(a_path);
    bool ok;
    if (descriptor >= 0 || isDeviceOrFifo(a_path))
    {
        // The process's own descriptor is duplicated, so closing the stream later leaves standard
        // output or error open for the rest of the program.
        a_output.m_descriptor = descriptor >= 0 ? dup(descriptor) : openDevice(a_path.c_str(), false);
        ok = a_output.m_descriptor >= 0;
        if (!ok)
            reason = strerror(errno);
    }
    else
        ok = beginReplacement(a_output.m_replacement, a_path.c_str(), reason);
    if (!ok)
        a_error = "cannot write " + a_path + ": " + reason;
    return ok;
}

void writeToOutput(OutputStream& a_output, const std::string& a_text)
{
    a_output.m_pending += a_text;
    // Small texts gather until about 1 MiB is pending. A failed flush is not reported here; the
    // caller learns of it at closeOutput.
    if (a_output.m_pending.size() >= c_pieceBytes)
        flushOutput(a_output);
}

bool closeOutput(OutputStream& a_output, std::string& a_error)
{
    // The remainder has to go out before the replacement is finished, because a failure here must
    // still keep the old file in place.
    flushOutput(a_output);
    if (a_output.m_descriptor >= 0)
        close(a_output.m_descriptor);
    else if (!a_output.m_reason.empty() || !finishReplacement(a_output.m_replacement, a_output.m_reason))
        abandonReplacement(a_output.m_replacement);
    a_output.m_descriptor = -1;
    if (a_output.m_reason.empty())
        return true;
    a_error = "cannot write " + a_output.m_path + ": " + a_output.m_reason;
    return false;
}

void abandonOutput(OutputStream& a_output)
{
    // Text still pending is discarded without a flush.
    if (a_output.m_descriptor >= 0)
        close(a_output.m_descriptor);
    else
        abandonReplacement(a_output.m_replacement);
    a_output = OutputStream();
}

bool writeOutput(const std::string& a_path, const std::string& a_text, std::string& a_error)
{
    // An interrupt waits until the file is whole, so no temporary is ever left half written.
    holdInterrupts(true);
    OutputStream output;
    bool ok = openOutput(output, a_path, a_error);
    // A stream that failed to open is not closed. Both outcomes run on to the release of the
    // interrupts below, so an early return here would leave them held.
    if (ok)
    {
        writeToOutput(output, a_text);
        ok = closeOutput(output, a_error);
    }
    holdInterrupts(false);
    return ok;
}
