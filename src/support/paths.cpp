/*
 * Turns file names into paths by putting the current layout's root in front, and works out that
 * layout for an installed game. A host's start-up runs executableFolder, then installedLayout,
 * then setFileLayout with the result; makeRecordFolder prepares the record folder of whichever
 * layout it is given. The path functions read one process-wide layout at each call.
 */
#include "paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "files.h"

namespace fs = std::filesystem;

namespace
{
FileLayout& layout()
{
    static FileLayout s_layout;
    return s_layout;
}

std::string under(const std::string& a_root, const std::string& a_name)
{
    if (isAbsolutePath(a_name))
        return a_name;
    // Plain concatenation, so a root that is not empty must already end in a separator; asFolder
    // sees to that for the installed layouts.
    return a_root + a_name;
}
}  // namespace

const FileLayout& fileLayout()
{
    return layout();
}

void setFileLayout(const FileLayout& a_layout)
{
    // Paths handed out earlier do not change. The save file's path is such a stored one, so
    // placeSaveFile has to come after this call.
    layout() = a_layout;
}

std::string dataPath(const std::string& a_name)
{
    return under(layout().m_dataRoot, a_name);
}

std::string databasePath()
{
    return under(layout().m_dataRoot, layout().m_databaseName);
}

std::string recordPath(const std::string& a_name)
{
    // Tested before under, so that even an absolute name cannot get past a record that is not
    // kept.
    if (!layout().m_recordKept)
        return "/dev/null/" + a_name;
    return under(layout().m_recordRoot, a_name);
}

std::string settingsPath()
{
    return recordPath("settings.txt");
}

std::string programOnPath(const char* a_name, const char* a_path)
{
    // The shell's own search: the first folder of PATH holding an executable file of that
    // name; an empty entry is the working directory.
    const std::string path = a_path ? a_path : "";
    // The <= lets an empty entry at the very end count: "/usr/bin:" gives "/usr/bin" and then the
    // working directory. An empty or null PATH likewise gives one pass, over the working
    // directory.
    for (size_t begin = 0; begin <= path.size();)
    {
        size_t end = path.find(':', begin);
        if (end == std::string::npos)
            end = path.size();
        const std::string folder = path.substr(begin, end - begin);
        const fs::path candidate = fs::path(folder.empty() ? "." : folder) / a_name;
        std::error_code error;
        const fs::file_status status = fs::status(candidate, error);
        // A candidate that does not exist has a status that is not a regular file, so the error
        // code needs no test of its own.
        if (fs::is_regular_file(status) && (status.permissions() & fs::perms::owner_exec) != fs::perms::none)
            return candidate.string();
        begin = end + 1;
    }
    return std::string();
}

std::string executableFolder(const char* a_argv0)
{
    std::error_code error;
    fs::path file = fs::u8path(programFile());
    if (file.empty())
    {
        if (!a_argv0 || !a_argv0[0])
            return std::string();
        // A name with a folder in it says where the file is; a bare name came from PATH.
        fs::path named = a_argv0;
        if (std::string(a_argv0).find('/') == std::string::npos)
            named = programOnPath(a_argv0, getenv("PATH"));
        if (named.empty())
            return std::string();
        // Symbolic links are resolved, so a link in one folder to a program in another leads to
        // the program's real folder, which is the one with the data near it.
        file = fs::weakly_canonical(fs::absolute(named, error), error);
        if (error)
            return std::string();
    }
    return file.parent_path().u8string();
}

namespace
{
// Null, empty and relative values all fail here. The Windows branch of installedLayout does not
// call it, hence the attribute.
[[maybe_unused]] bool isAbsoluteFolder(const char* a_value)
{
    return a_value && a_value[0] == '/';
}

std::string asFolder(const fs::path& a_path)
{
    // Normalizing works on the text alone: "/opt/game/bin/../share/swapgrid" becomes
    // "/opt/game/share/swapgrid", and the separator is then added for under.
    std::string folder = a_path.lexically_normal().u8string();
    if (folder.empty() || (folder.back() != '/' && folder.back() != char(fs::path::preferred_separator)))
        folder += char(fs::path::preferred_separator);
    return folder;
}
}  // namespace

bool windowsInstalledLayout(const std::string& a_executableFolder, const std::string& a_appData,
                            FileLayout& a_layout)
{
    if (a_executableFolder.empty())
        return false;
    const fs::path folder = fs::u8path(a_executableFolder);
    std::error_code error;
    if (!fs::is_directory(folder / "data", error) || !fs::is_regular_file(folder / "gameDB.db", error))
        return false;
    // Starts from the default fields and replaces a_layout whole, so nothing of the caller's
    // earlier layout, such as m_recordKept, survives.
    FileLayout installed;
    installed.m_dataRoot = asFolder(folder);
    installed.m_databaseName = "gameDB.db";
    if (!a_appData.empty() && fs::u8path(a_appData).is_absolute())
        installed.m_recordRoot = asFolder(fs::u8path(a_appData) / "swapgrid");
    else
        installed.m_recordKept = false;
    a_layout = installed;
    return true;
}

bool installedLayout(const std::string& a_executableFolder, const char* a_xdgDataHome, const char* a_home,
                     FileLayout& a_layout)
{
#ifdef _WIN32
    // Windows has places of its own for both; the XDG variables mean nothing there.
    (void)a_xdgDataHome;
    (void)a_home;
    std::string appData;
    environmentValue("APPDATA", appData);
    return windowsInstalledLayout(a_executableFolder, appData, a_layout);
#else
    if (a_executableFolder.empty())
        return false;
    const fs::path dataFolder = fs::path(a_executableFolder) / SWAPGRID_DATA_FROM_BIN;
    std::error_code error;
    if (!fs::is_directory(dataFolder, error))
        return false;
    FileLayout installed;
    installed.m_dataRoot = asFolder(dataFolder);
    installed.m_databaseName = "gameDB.db";
    // XDG_DATA_HOME wins when absolute; otherwise a home of "/home/player" gives
    // "/home/player/.local/share/swapgrid/".
    if (isAbsoluteFolder(a_xdgDataHome))
        installed.m_recordRoot = asFolder(fs::path(a_xdgDataHome) / "swapgrid");
    else if (isAbsoluteFolder(a_home))
        installed.m_recordRoot = asFolder(fs::path(a_home) / ".local/share/swapgrid");
    else
        installed.m_recordKept = false;
    a_layout = installed;
    return true;
#endif
}

bool makeRecordFolder(const FileLayout& a_layout, std::string& a_reason)
{
    if (!a_layout.m_recordKept)
    {
        a_reason = "no home folder (HOME and XDG_DATA_HOME unset or relative)";
        return false;
    }
    if (a_layout.m_recordRoot.empty())
        return true;
    // A root ending in a separator has an empty last component. It is dropped here, or the walk
    // below would list the same folder twice, with and without the separator.
    fs::path folder = fs::u8path(a_layout.m_recordRoot).lexically_normal();
    if (!folder.has_filename())
        folder = folder.parent_path();
    std::error_code error;
    // The missing folders, outermost first, each made private to the player as it is made.
    std::vector<fs::path> missing;
    for (fs::path at = folder; !fs::exists(at, error) && !error; at = at.parent_path())
    {
        missing.insert(missing.begin(), at);
        // A root is its own parent, so without this stop a root that does not exist would keep the
        // loop going for ever.
        if (at == at.root_path())
            break;
    }
    for (const fs::path& at : missing)
    {
        // False without an error means the folder is there already, for instance made by another
        // process since the walk, and is no failure.
        if (!fs::create_directory(at, error) && error)
        {
            a_reason = at.u8string() + ": " + error.message();
            return false;
        }
        // Folders that existed before the walk are not in the list and keep their permissions. A
        // failure here does not end the function; the checks below decide.
        fs::permissions(at, fs::perms::owner_all, fs::perm_options::replace, error);
    }
    // Catches a file of another kind standing at the folder's name: it exists, so the walk found
    // nothing missing.
    if (!fs::is_directory(folder, error))
    {
        a_reason = folder.u8string() + ": not a folder";
        return false;
    }
    // Permissions alone do not say whether this process may write there (its owner, a
    // read-only mount): making a file does.
    std::string why;
    if (!folderTakesFiles(folder.u8string().c_str(), why))
    {
        a_reason = folder.u8string() + ": cannot write there (" + why + ")";
        return false;
    }
    return true;
}
