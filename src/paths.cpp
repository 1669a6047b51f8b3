/*
 * Resolves file names by prefixing roots from one process-wide layout, read afresh on every call.
 */
#include "paths.h"

namespace
{
FileLayout& layout()
{
    // Built on first use, so other files' static initialisers can call in.
    static FileLayout s_layout;
    return s_layout;
}

std::string under(const std::string& a_root, const std::string& a_name)
{
    if (!a_name.empty() && a_name[0] == '/')
        return a_name;
    // No separator is added: root "/opt/game" would turn "data/grid.png" into
    // "/opt/gamedata/grid.png".
    return a_root + a_name;
}
}  // namespace

const FileLayout& fileLayout()
{
    return layout();
}

void setFileLayout(const FileLayout& a_layout)
{
    // Assigned in place, so references from fileLayout() see the new values.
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
    return under(layout().m_recordRoot, a_name);
}

std::string settingsPath()
{
    return recordPath("settings.txt");
}
