// Keep game, when the player has chosen it: the running game (its board, score, time and
// tile kinds) is kept in game.txt beside the save file whenever a move has played out, at
// each new game and when the program ends, and the next start offers it on the title (a
// Continue button under Play, or C) when the board's size is the same. The file is written
// as the record is (a unique temporary, synced, renamed over it), so a kill at any moment
// leaves the kept game or the one before, never half of one; a file that cannot be read as
// a kept game is kept aside as game.txt.unreadable, and the start is the usual one.
#include <cstdio>
#include <string>

#include "board.h"
#include "files.h"
#include "paths.h"
#include "swapgrid.h"
#include "words.h"

namespace
{
const char c_keptName[] = "game.txt";
const char c_keptHeader[] = "swapgrid kept game 1";
const size_t c_keptFileLimit = 64 * 1024;  // a 64 x 64 board's numbers fit many times over

std::string keptPath()
{
    return recordPath(c_keptName);
}

std::string keptBytes(const Game& a_game, int a_tileKinds)
{
    std::string bytes = std::string(c_keptHeader) + "\n";
    bytes += "width = " + std::to_string(a_game.width()) + "\n";
    bytes += "height = " + std::to_string(a_game.height()) + "\n";
    bytes += "tileKinds = " + std::to_string(a_tileKinds) + "\n";
    bytes += "score = " + std::to_string(a_game.m_score) + "\n";
    char time[32];
    snprintf(time, sizeof(time), "%.3f", double(a_game.m_time));
    bytes += std::string("time = ") + time + "\n";
    for (int y = 0; y < a_game.height(); ++y)
    {
        bytes += "row =";
        for (int x = 0; x < a_game.width(); ++x)
            bytes += " " + std::to_string(a_game.m_board.m_board[y * a_game.width() + x]);
        bytes += "\n";
    }
    return bytes;
}

// One "key = value" line; false unless it is exactly that key.
bool readField(Words& a_in, const char* a_key, std::string& a_value)
{
    std::string line;
    if (!readLine(a_in, line))
        return false;
    const std::string prefix = std::string(a_key) + " = ";
    if (line.compare(0, prefix.size(), prefix) != 0)
        return false;
    a_value = line.substr(prefix.size());
    return true;
}

bool readNumber(Words& a_in, const char* a_key, int a_min, int a_max, int& a_value)
{
    std::string text;
    if (!readField(a_in, a_key, text) || text.empty() || text.size() > 10)
        return false;
    long long value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value < a_min || value > a_max)
        return false;
    a_value = int(value);
    return true;
}

bool parseKept(const std::string& a_bytes, KeptGame& a_kept)
{
    Words in = wordsOf(a_bytes);
    std::string line, time;
    KeptGame kept;
    if (!readLine(in, line) || line != c_keptHeader)
        return false;
    if (!readNumber(in, "width", 1, c_maxBoardDimension, kept.m_width) ||
        !readNumber(in, "height", 1, c_maxBoardDimension, kept.m_height) ||
        !readNumber(in, "tileKinds", 1, c_numTileTypes, kept.m_tileKinds) ||
        !readNumber(in, "score", 0, 2000000000, kept.m_score) || !readField(in, "time", time))
        return false;
    const char* at = time.c_str();
    if (!scanFloat(at, kept.m_time) || *at != '\0')
        return false;
    for (int y = 0; y < kept.m_height; ++y)
    {
        std::string row;
        if (!readField(in, "row", row))
            return false;
        Words cells = wordsOf(row);
        for (int x = 0; x < kept.m_width; ++x)
        {
            int cell = -1;
            if (!readInt(cells, cell) || cell < 0 || cell >= kept.m_tileKinds)
                return false;
            kept.m_cells.push_back(cell);
        }
        std::string extra;
        if (readWord(cells, extra))
            return false;
    }
    if (readLine(in, line))
        return false;
    a_kept = kept;
    return true;
}
}  // namespace

void readKeptGame(MyWindow& a_window)
{
    KeptGame& kept = a_window.m_keptGame;
    kept = KeptGame();
    if (!a_window.m_settings.m_keepGame)
        return;
    const std::string path = keptPath();
    std::string bytes, reason;
    if (fileKind(path.c_str()) == FileKind::Missing)
        return;
    if (readRegularFile(path.c_str(), c_keptFileLimit, bytes, reason) && parseKept(bytes, kept))
    {
        kept.m_offered = true;
        a_window.m_keptBytes = bytes;
        return;
    }
    kept = KeptGame();
    std::string aside;
    if (keepFileAside(path.c_str(), ".unreadable", aside))
        printf("%s could not be read as a kept game: kept as %s\n", path.c_str(), aside.c_str());
    else
        printf("%s could not be read as a kept game, nor kept aside\n", path.c_str());
}

bool keptGameOffered(const MyWindow& a_window)
{
    const KeptGame& kept = a_window.m_keptGame;
    return kept.m_offered && kept.m_width == a_window.m_boardWidth && kept.m_height == a_window.m_boardHeight;
}

bool continueKeptGame(MyWindow& a_window)
{
    if (!keptGameOffered(a_window))
        return false;
    KeptGame& kept = a_window.m_keptGame;
    kept.m_offered = false;
    Game& game = a_window.m_game;
    destroyGame(game);
    if (!createBoard(game.m_board, kept.m_width, kept.m_height))
        return false;
    for (size_t i = 0; i < kept.m_cells.size(); ++i)
        game.m_board.m_board[i] = kept.m_cells[i];
    game.m_score = kept.m_score;
    game.m_time = kept.m_time;
    game.m_tileTypes = kept.m_tileKinds;
    game.m_events.clear();
    a_window.m_numTileTypes = kept.m_tileKinds;
    a_window.m_noMoreMoves = false;
    a_window.m_selectedItem = -1;
    a_window.m_targetItem = -1;
    a_window.populateCanvasItems();
    printf("continued the kept game [%ix%i] %i, score %i\n", kept.m_width, kept.m_height, kept.m_tileKinds,
           kept.m_score);
    return true;
}

void keepRunningGame(MyWindow& a_window)
{
    if (!a_window.m_settings.m_keepGame || keptGameOffered(a_window) || a_window.m_script.m_dealt)
        return;  // a kept game still offered is not written over before the player chose
    const Game& game = a_window.m_game;
    const std::string path = keptPath();
    if (a_window.m_noMoreMoves || game.width() <= 0 || game.height() <= 0)
    {
        // A finished game is not offered again.
        if (!a_window.m_keptBytes.empty())
            std::remove(path.c_str());
        a_window.m_keptBytes.clear();
        return;
    }
    const std::string bytes = keptBytes(game, a_window.m_numTileTypes);
    if (bytes == a_window.m_keptBytes)
        return;
    std::string reason;
    if (replaceFile(path.c_str(), bytes, reason))
    {
        a_window.m_keptBytes = bytes;
        recordSaved();
    }
    else
        printf("swapgrid: cannot keep the game in %s: %s\n", path.c_str(), reason.c_str());
}

void saveRecordAtExit(MyWindow& a_window)
{
    // The running game too, where the player keeps it (the desktop's exit, the page's close).
    keepRunningGame(a_window);
    const bool raised = raiseRecord(a_window.m_savedState, recordedScore(a_window));
    // Games of fewer tile kinds keep their record apart, through the window's own save.
    if (a_window.m_recordKinds != c_numTileTypes)
    {
        if (raised)
            a_window.save();
        saveOwedSettingsAtExit(a_window.m_playerFiles, a_window.m_settings);
        return;
    }
    saveFilesAtExit(a_window.m_playerFiles, a_window.m_savedState, a_window.m_settings, raised);
}
