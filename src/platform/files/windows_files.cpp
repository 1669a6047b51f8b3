// The file operations of files.h on Windows. Names come in UTF-8 and go to the system's wide
// (UTF-16) calls, so any name the player's folders have works whatever the code page.
#include "files.h"

#include <windows.h>

#include <aclapi.h>
#include <shlobj.h>

#include <algorithm>
#include <vector>

namespace
{
// A reader or a virus scanner may hold the target open for a moment without letting it be
// replaced: the rename is tried again for about this long.
const int c_moveAttempts = 50;
const DWORD c_moveRetryMilliseconds = 10;
const int c_maxAsideNumber = 1000;
const int c_temporaryAttempts = 100;
// What a temporary's name adds to its target's: a marker no name a player gives a copy of a
// file is likely to have, so that only our leftovers are taken for leftovers, then this
// many letters or digits.
const wchar_t* const c_temporaryMarker = L".partial-";
const size_t c_uniqueLength = 6;
// Every handle lets others read, write, rename and delete the file, as POSIX does.
const DWORD c_shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::wstring wide(const std::string& a_utf8)
{
    if (a_utf8.empty())
        return std::wstring();
    int length = MultiByteToWideChar(CP_UTF8, 0, a_utf8.data(), int(a_utf8.size()), nullptr, 0);
    std::wstring result(size_t(length > 0 ? length : 0), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, a_utf8.data(), int(a_utf8.size()), &result[0], length);
    return result;
}

std::string utf8(const std::wstring& a_wide)
{
    if (a_wide.empty())
        return std::string();
    int length = WideCharToMultiByte(CP_UTF8, 0, a_wide.data(), int(a_wide.size()), nullptr, 0, nullptr, nullptr);
    std::string result(size_t(length > 0 ? length : 0), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_UTF8, 0, a_wide.data(), int(a_wide.size()), &result[0], length, nullptr, nullptr);
    return result;
}

// The system's words for the last error, without the line end it puts after them.
std::string lastError()
{
    const DWORD error = GetLastError();
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string words = text ? utf8(text) : "error " + std::to_string(error);
    LocalFree(text);
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.'))
        words.pop_back();
    return words;
}

bool isMissing(DWORD a_error)
{
    return a_error == ERROR_FILE_NOT_FOUND || a_error == ERROR_PATH_NOT_FOUND;
}

bool isTaken(DWORD a_error)
{
    return a_error == ERROR_FILE_EXISTS || a_error == ERROR_ALREADY_EXISTS;
}

// Keeps a_handle only when it is a file on a disk (not a folder, pipe, console or device).
HANDLE keepRegular(HANDLE a_handle, std::string& a_reason)
{
    if (a_handle == INVALID_HANDLE_VALUE)
    {
        a_reason = lastError();
        return a_handle;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(a_handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(a_handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    {
        a_reason = "not a regular file";
        CloseHandle(a_handle);
        return INVALID_HANDLE_VALUE;
    }
    return a_handle;
}

// Folders open only with backup semantics, so asking without them leaves them out too.
HANDLE openRegular(const std::wstring& a_path, DWORD a_access, DWORD a_disposition, std::string& a_reason,
                   DWORD a_flags = 0)
{
    return keepRegular(CreateFileW(a_path.c_str(), a_access, c_shareAll, nullptr, a_disposition,
                                   FILE_ATTRIBUTE_NORMAL | a_flags, nullptr),
                       a_reason);
}

bool writeAll(HANDLE a_handle, const char* a_bytes, size_t a_size)
{
    size_t done = 0;
    while (done < a_size)
    {
        const DWORD chunk = DWORD(std::min<size_t>(a_size - done, size_t(1) << 30));
        DWORD written = 0;
        if (!WriteFile(a_handle, a_bytes + done, chunk, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

// Reads at most a_limit bytes; false when there are more, or on a read error.
bool readAtMost(HANDLE a_handle, size_t a_limit, std::string& a_bytes, std::string& a_reason)
{
    std::string bytes;
    char buffer[65536];
    for (;;)
    {
        DWORD got = 0;
        if (!ReadFile(a_handle, buffer, sizeof(buffer), &got, nullptr))
        {
            a_reason = lastError();
            return false;
        }
        if (got == 0)
            break;
        // A file that grows while it is read is judged by what it held.
        if (bytes.size() + got > a_limit)
        {
            a_reason = "larger than " + std::to_string(a_limit) + " bytes";
            return false;
        }
        bytes.append(buffer, got);
    }
    a_bytes.swap(bytes);
    return true;
}

// Whether the file open as a_handle belongs to this process's user.
bool isOurs(HANDLE a_handle)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(a_handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS)
        return false;
    bool ours = false;
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
    {
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::vector<char> user(size);
        if (size && GetTokenInformation(token, TokenUser, user.data(), size, &size))
            ours = EqualSid(owner, reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid);
        CloseHandle(token);
    }
    LocalFree(descriptor);
    return ours;
}

// The final target of a_path (following symbolic links and junctions) when it exists, open
// for reading its facts; a_path itself and an invalid handle when it does not.
bool openTarget(const std::wstring& a_path, std::wstring& a_target, HANDLE& a_handle, std::string& a_reason)
{
    a_handle = CreateFileW(a_path.c_str(), FILE_READ_ATTRIBUTES | READ_CONTROL, c_shareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (a_handle == INVALID_HANDLE_VALUE)
    {
        a_target = a_path;
        if (isMissing(GetLastError()))
            return true;
        a_reason = lastError();
        return false;
    }
    std::wstring name(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(a_handle, &name[0], DWORD(name.size()), FILE_NAME_NORMALIZED);
    if (length >= name.size())
    {
        name.resize(length + 1);
        length = GetFinalPathNameByHandleW(a_handle, &name[0], DWORD(name.size()), FILE_NAME_NORMALIZED);
    }
    if (length == 0 || length >= name.size())
    {
        a_reason = "a chain of links that cannot be followed";
        CloseHandle(a_handle);
        a_handle = INVALID_HANDLE_VALUE;
        return false;
    }
    name.resize(length);
    a_target = name;
    return true;
}

bool isLink(const std::wstring& a_path)
{
    const DWORD attributes = GetFileAttributesW(a_path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

std::wstring folderOf(const std::wstring& a_path)
{
    const size_t slash = a_path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"." : a_path.substr(0, slash);
}

std::wstring nameOf(const std::wstring& a_path)
{
    const size_t slash = a_path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? a_path : a_path.substr(slash + 1);
}

bool isUniqueSuffix(const std::wstring& a_text)
{
    if (a_text.size() != c_uniqueLength)
        return false;
    for (wchar_t c : a_text)
        if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9')))
            return false;
    return true;
}

// a_base + c_temporaryMarker + six letters or digits that no file has, created exclusively
// and open for writing.
HANDLE createUnique(const std::wstring& a_base, std::wstring& a_name, std::string& a_reason, DWORD a_flags = 0)
{
    static const wchar_t s_letters[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static unsigned long long s_state = 0;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    s_state ^= (unsigned long long)now.QuadPart * 0x9e3779b97f4a7c15ull ^ GetCurrentProcessId();
    for (int attempt = 0; attempt < c_temporaryAttempts; ++attempt)
    {
        std::wstring suffix = c_temporaryMarker;
        for (size_t i = 0; i < c_uniqueLength; ++i)
        {
            s_state = s_state * 6364136223846793005ull + 1442695040888963407ull;
            suffix += s_letters[(s_state >> 33) % 62];
        }
        a_name = a_base + suffix;
        HANDLE handle = CreateFileW(a_name.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | a_flags, nullptr);
        if (handle != INVALID_HANDLE_VALUE)
            return handle;
        if (!isTaken(GetLastError()))
            break;
    }
    a_reason = lastError();
    return INVALID_HANDLE_VALUE;
}

// Copies in pieces, so a large file costs no more memory than a small one.
bool copyExclusively(const std::wstring& a_from, const std::wstring& a_to, bool& a_nameTaken)
{
    a_nameTaken = false;
    std::string reason;
    HANDLE from = openRegular(a_from, GENERIC_READ, OPEN_EXISTING, reason);
    if (from == INVALID_HANDLE_VALUE)
        return false;
    HANDLE to = CreateFileW(a_to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (to == INVALID_HANDLE_VALUE)
    {
        a_nameTaken = isTaken(GetLastError());
        CloseHandle(from);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;)
    {
        DWORD got = 0;
        if (!ReadFile(from, buffer, sizeof(buffer), &got, nullptr))
        {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        if (!writeAll(to, buffer, got))
        {
            ok = false;
            break;
        }
    }
    CloseHandle(from);
    ok = ok && FlushFileBuffers(to);
    ok = CloseHandle(to) && ok;
    if (!ok)
        DeleteFileW(a_to.c_str());
    return ok;
}
}  // namespace

FileKind fileKind(const char* a_path)
{
    const std::wstring path = wide(a_path);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return isMissing(GetLastError()) ? FileKind::Missing : FileKind::Other;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return FileKind::Other;
    // Device names (NUL, CON, COM1) have attributes too: only an open handle tells. Asking
    // for no access right opens a pipe without waiting for its other end.
    std::string reason;
    HANDLE handle = keepRegular(CreateFileW(path.c_str(), 0, c_shareAll, nullptr, OPEN_EXISTING, 0, nullptr), reason);
    if (handle == INVALID_HANDLE_VALUE)
        return FileKind::Other;
    CloseHandle(handle);
    return FileKind::Regular;
}

bool fileFacts(const char* a_path, FileFacts& a_facts, std::string& a_reason)
{
    FileFacts facts;
    const std::wstring path = wide(a_path);
    facts.m_link = isLink(path);
    std::wstring target;
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (!openTarget(path, target, handle, a_reason))
        return false;
    if (handle != INVALID_HANDLE_VALUE)
    {
        facts.m_kind = fileKind(a_path);
        facts.m_ours = isOurs(handle);
        LARGE_INTEGER size;
        facts.m_size = GetFileSizeEx(handle, &size) ? (unsigned long long)size.QuadPart : 0;
        CloseHandle(handle);
    }
    a_facts = facts;
    return true;
}

// A regular file opened for reading; devices, pipes and folders are refused by name.
static HANDLE openForReading(const char* a_path, std::string& a_reason)
{
    if (fileKind(a_path) == FileKind::Other)
    {
        a_reason = "not a regular file";
        return INVALID_HANDLE_VALUE;
    }
    return openRegular(wide(a_path), GENERIC_READ, OPEN_EXISTING, a_reason);
}

bool readRegularFile(const char* a_path, size_t a_limit, std::string& a_bytes, std::string& a_reason)
{
    HANDLE handle = openForReading(a_path, a_reason);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    bool ok = readAtMost(handle, a_limit, a_bytes, a_reason);
    CloseHandle(handle);
    return ok;
}

bool readFileStart(const char* a_path, size_t a_count, std::string& a_bytes, std::string& a_reason)
{
    HANDLE handle = openForReading(a_path, a_reason);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    std::string bytes(a_count, '\0');
    size_t done = 0;
    bool ok = true;
    while (ok && done < a_count)
    {
        DWORD got = 0;
        ok = ReadFile(handle, &bytes[done], DWORD(std::min<size_t>(a_count - done, 1 << 20)), &got, nullptr) != 0;
        if (!ok)
            a_reason = lastError();
        else if (got == 0)
            break;
        done += got;
    }
    CloseHandle(handle);
    if (!ok)
        return false;
    bytes.resize(done);
    a_bytes.swap(bytes);
    return true;
}

bool beginReplacement(Replacement& a_replacement, const char* a_path, std::string& a_reason)
{
    a_replacement = Replacement();
    const std::wstring path = wide(a_path);
    const bool link = isLink(path);
    std::wstring target;
    HANDLE facts = INVALID_HANDLE_VALUE;
    if (!openTarget(path, target, facts, a_reason))
        return false;
    if (facts != INVALID_HANDLE_VALUE)
    {
        // A link may lead into a folder open to all, where the rename would replace another
        // user's file: through a link only the player's own file is written.
        const bool ours = isOurs(facts);
        CloseHandle(facts);
        if (link && !ours)
        {
            a_reason = "a link to a file of another user";
            return false;
        }
        // The rename would replace even a read-only file, so that is refused here, as an
        // open for writing would refuse it.
        HANDLE probe = openRegular(target, GENERIC_WRITE, OPEN_EXISTING, a_reason);
        if (probe == INVALID_HANDLE_VALUE)
            return false;
        CloseHandle(probe);
    }
    else if (link)
    {
        // A link to nowhere would make a file wherever it points.
        a_reason = "a link to a missing file";
        return false;
    }
    // A unique name, created exclusively: two savers never share it, and nothing planted
    // under a fixed name can redirect the write.
    std::wstring temporary;
    HANDLE handle = createUnique(target, temporary, a_reason);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    a_replacement.m_handle = intptr_t(handle);
    a_replacement.m_target = utf8(target);
    a_replacement.m_temporary = utf8(temporary);
    return true;
}

bool writeReplacement(Replacement& a_replacement, const char* a_bytes, size_t a_size, std::string& a_reason)
{
    if (writeAll(HANDLE(a_replacement.m_handle), a_bytes, a_size))
        return true;
    a_reason = lastError();
    return false;
}

bool finishReplacement(Replacement& a_replacement, std::string& a_reason, bool a_sync)
{
    HANDLE handle = HANDLE(a_replacement.m_handle);
    a_replacement.m_handle = -1;
    bool ok = !a_sync || FlushFileBuffers(handle);
    if (!ok)
        a_reason = lastError();
    if (!CloseHandle(handle) && ok)
    {
        a_reason = lastError();
        ok = false;
    }
    const std::wstring temporary = wide(a_replacement.m_temporary), target = wide(a_replacement.m_target);
    // With write-through the rename is on the disk when MoveFileExW returns.
    bool moved = false;
    for (int attempt = 0; ok && !moved && attempt < c_moveAttempts; ++attempt)
    {
        moved = MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        const DWORD error = moved ? 0 : GetLastError();
        if (!moved && error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)
        {
            a_reason = lastError();
            break;
        }
        if (!moved)
        {
            a_reason = lastError();
            Sleep(c_moveRetryMilliseconds);
        }
    }
    if (moved)
        a_replacement.m_temporary.clear();
    return moved;
}

void abandonReplacement(Replacement& a_replacement)
{
    if (a_replacement.m_handle != -1)
        CloseHandle(HANDLE(a_replacement.m_handle));
    if (!a_replacement.m_temporary.empty())
        DeleteFileW(wide(a_replacement.m_temporary).c_str());
    a_replacement = Replacement();
}

void removeLeftoverTemporaries(const char* a_path, size_t a_limit, bool (*a_ours)(const std::string& a_bytes))
{
    std::wstring target;
    HANDLE facts = INVALID_HANDLE_VALUE;
    std::string reason;
    if (!openTarget(wide(a_path), target, facts, reason))
        return;
    if (facts != INVALID_HANDLE_VALUE)
        CloseHandle(facts);
    const std::wstring folder = folderOf(target);
    const std::wstring prefix = nameOf(target) + c_temporaryMarker;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\" + prefix + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    std::vector<std::wstring> leftovers;
    do
    {
        const std::wstring name = found.cFileName;
        if (name.compare(0, prefix.size(), prefix) != 0 || !isUniqueSuffix(name.substr(prefix.size())) ||
            (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            continue;
        const std::wstring path = folder + L"\\" + name;
        HANDLE handle = openRegular(path, GENERIC_READ | READ_CONTROL, OPEN_EXISTING, reason);
        if (handle == INVALID_HANDLE_VALUE)
            continue;
        BY_HANDLE_FILE_INFORMATION info;
        std::string bytes;
        if (GetFileInformationByHandle(handle, &info) && info.nNumberOfLinks == 1 && isOurs(handle) &&
            readAtMost(handle, a_limit, bytes, reason) && a_ours(bytes))
            leftovers.push_back(path);
        CloseHandle(handle);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    for (const std::wstring& path : leftovers)
        DeleteFileW(path.c_str());
}

bool keepFileAside(const char* a_path, const char* a_suffix, std::string& a_kept)
{
    std::wstring target;
    HANDLE facts = INVALID_HANDLE_VALUE;
    std::string reason;
    if (!openTarget(wide(a_path), target, facts, reason) || facts == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(facts);
    const std::string base = std::string(a_path) + a_suffix;
    for (int number = 0; number < c_maxAsideNumber; ++number)
    {
        std::string name = number == 0 ? base : base + "." + std::to_string(number);
        const std::wstring wideName = wide(name);
        bool taken = false;
        if (!CreateHardLinkW(wideName.c_str(), target.c_str(), nullptr))
        {
            if (isTaken(GetLastError()))
                continue;
            if (!copyExclusively(target, wideName, taken))
            {
                if (taken)
                    continue;
                return false;
            }
        }
        a_kept = name;
        return true;
    }
    return false;
}

bool folderTakesFiles(const char* a_folder, std::string& a_reason)
{
    // Removed by the system as soon as it is closed.
    std::wstring probe;
    HANDLE handle = createUnique(wide(std::string(a_folder) + "\\.swapgrid-write-test"), probe, a_reason,
                                 FILE_FLAG_DELETE_ON_CLOSE);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(handle);
    return true;
}

std::string userHomeFolder()
{
    wchar_t* folder = nullptr;
    std::string home;
    if (SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &folder) == S_OK)
        home = utf8(folder);
    CoTaskMemFree(folder);
    return home;
}

bool lockFile(FileLock& a_lock, const char* a_path, int a_waitMilliseconds)
{
    // Never through a link: a planted one would create or lock a file elsewhere.
    std::string reason;
    HANDLE handle = openRegular(wide(a_path), GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, reason,
                                FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
    {
        CloseHandle(handle);
        return false;
    }
    const ULONGLONG start = GetTickCount64();
    for (;;)
    {
        OVERLAPPED whole = {};
        if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole))
        {
            a_lock.m_handle = intptr_t(handle);
            return true;
        }
        if (GetLastError() != ERROR_LOCK_VIOLATION || GetTickCount64() - start >= ULONGLONG(a_waitMilliseconds))
            break;
        Sleep(1);
    }
    CloseHandle(handle);
    return false;
}

void unlockFile(FileLock& a_lock)
{
    if (a_lock.m_handle == intptr_t(INVALID_HANDLE_VALUE))
        return;
    HANDLE handle = HANDLE(a_lock.m_handle);
    // Closing alone releases the lock only at some later moment.
    OVERLAPPED whole = {};
    UnlockFileEx(handle, 0, 1, 0, &whole);
    CloseHandle(handle);
    a_lock.m_handle = intptr_t(INVALID_HANDLE_VALUE);
}

bool isAbsolutePath(const std::string& a_path)
{
    const auto separator = [](char a_c) { return a_c == '\\' || a_c == '/'; };
    if (!a_path.empty() && separator(a_path[0]))
        return true;
    const char drive = a_path.empty() ? 0 : a_path[0];
    const bool letter = a_path.size() >= 3 && ((drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z'));
    return letter && a_path[1] == ':' && separator(a_path[2]);
}

std::string programFile()
{
    std::wstring name(MAX_PATH, L'\0');
    for (;;)
    {
        DWORD length = GetModuleFileNameW(nullptr, &name[0], DWORD(name.size()));
        if (length == 0)
            return std::string();
        if (length < name.size())
        {
            name.resize(length);
            return utf8(name);
        }
        name.resize(name.size() * 2);
    }
}

bool environmentValue(const char* a_name, std::string& a_value)
{
    const std::wstring name = wide(a_name);
    DWORD length = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    if (length == 0)
        return false;
    std::wstring value(length, L'\0');
    length = GetEnvironmentVariableW(name.c_str(), &value[0], length);
    value.resize(length);
    a_value = utf8(value);
    return true;
}
