// The options screen and what its options do at start-up. The screen is a dialog over the
// title or the board, which waits under it (no frame of theirs advances while it shows):
// one row per option, its value on a button that a press, Space or Enter steps on (Left and
// Right step the numbers down and up), Up and Down between the rows, Close (or Escape, or O)
// to go back. Every change is written to the settings file at once. The tile kinds apply
// when the screen closes, with a new game of that many kinds.
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <string>

#include "files.h"
#include "paths.h"
#include "swapgrid.h"
#include "swapgrid_record.h"
#include "swapgrid_screens.h"

namespace
{
enum Row
{
    FreshDeal,
    TileKinds,
    ScoreFeedback,
    Sound,
    Volume,
    FullScreen,
    KeepGame,
    CloseRow,
    c_numRows = CloseRow + 1,
};

const char* const c_rowNames[CloseRow] = {"Fresh deal", "Tile kinds", "Score feedback", "Sound",
                                          "Volume",     "Full screen", "Keep game"};
// The tile kinds offered, the game's own first: with 9 and 8 a game lasts about 30 and 65
// moves where the twelve's last about 10, with 7 a few hundred.
const int c_offeredTileKinds[] = {c_numTileTypes, 9, 8, 7};

// A dimmed copy of the frame under the screen: each channel halved.
void dim(Image& a_image)
{
    for (uint32_t& pixel : a_image.m_pixels)
        pixel = ((pixel >> 1) & 0x007f7f7fu) | 0xff000000u;
}

// Finer than seconds: two runs started in the same second still deal apart.
void seedFromClock()
{
    const auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
    srand(unsigned(uint64_t(ticks) ^ (uint64_t(ticks) >> 32)));
}

int nextTileKinds(int a_kinds, int a_step)
{
    const int count = int(sizeof(c_offeredTileKinds) / sizeof(c_offeredTileKinds[0]));
    int at = 0;
    while (at < count && c_offeredTileKinds[at] != a_kinds)
        ++at;
    if (at == count)
        return c_numTileTypes;
    return c_offeredTileKinds[(at + a_step + count) % count];
}

bool tileKindsOffered(int a_kinds)
{
    for (int kinds : c_offeredTileKinds)
        if (kinds == a_kinds)
            return true;
    return false;
}

// The text of a row's value.
std::string valueLabel(MyWindow& a_window, int a_row)
{
    const Settings& settings = a_window.m_settings;
    auto onOff = [](bool a_on) { return std::string(a_on ? "On" : "Off"); };
    switch (a_row)
    {
    case FreshDeal:
        return onOff(settings.m_freshDeal);
    case TileKinds:
        return std::to_string(settings.m_tileKinds);
    case ScoreFeedback:
        return onOff(settings.m_scoreFeedback);
    case Sound:
        return onOff(!mixerMuted(a_window.m_audio.m_mixer));
    case Volume:
        return std::to_string(settings.m_volume);
    case FullScreen:
        return settings.m_fullScreenFill ? "Fill" : "Sharp";
    case KeepGame:
        return onOff(settings.m_keepGame);
    default:
        return "Close";
    }
}

// The row's button, the Close button for CloseRow.
Rect rowRect(MyWindow& a_window, int a_row)
{
    if (a_row == CloseRow)
        return optionsCloseRect(a_window.width(), a_window.height());
    return optionsValueRect(a_window.width(), a_window.height(), a_row);
}

// The (switched) tile kinds of the settings: the running game's record is kept under its
// own kinds, and a new game of the new kinds starts with their record.
void applyTileKinds(MyWindow& a_window)
{
    const int kinds = a_window.m_settings.m_tileKinds;
    if (kinds == a_window.m_numTileTypes)
        return;
    raiseRecord(a_window.m_savedState, recordedScore(a_window));
    a_window.save();
    a_window.m_game.m_score = 0;  // its record is kept: the new game must not count it again
    a_window.m_numTileTypes = kinds;
    a_window.m_recordKinds = kinds;
    if (kinds == c_numTileTypes)
    {
        SavedState onDisk = a_window.m_savedState;
        onDisk.m_highestScore = 0;
        loadState(onDisk);
        a_window.m_savedState.m_highestScore = onDisk.m_highestScore;
    }
    else
    {
        a_window.m_savedState.m_highestScore = tileKindsRecord(kinds);
    }
    a_window.newGame();
}

void closeOptions(MyWindow& a_window)
{
    a_window.m_options.m_shown = false;
    a_window.m_options.m_pressed = -1;
    a_window.m_options.m_under = Image();
    // The screen under it is drawn whole again: nothing of its last frame is on the buffer.
    a_window.m_frames.m_last = FrameRecord();
    a_window.m_frames.m_lastBuffer = 0;
    a_window.m_tap = TapPick();
    applyTileKinds(a_window);
}

// Steps the value of a_row: a_step +1 up (or on, or the next), -1 down.
void changeRow(MyWindow& a_window, int a_row, int a_step)
{
    Settings& settings = a_window.m_settings;
    switch (a_row)
    {
    case FreshDeal:
        settings.m_freshDeal = !settings.m_freshDeal;
        // From now on too: the next new game is dealt from the clock's sequence.
        if (settings.m_freshDeal)
            seedFromClock();
        break;
    case TileKinds:
        settings.m_tileKinds = nextTileKinds(settings.m_tileKinds, a_step);
        break;
    case ScoreFeedback:
        settings.m_scoreFeedback = !settings.m_scoreFeedback;
        break;
    case Sound:
        toggleMute(a_window);
        return;  // kept by toggleMute
    case Volume:
        settings.m_volume = (settings.m_volume - 1 + a_step + c_volumeSteps) % c_volumeSteps + 1;
        break;
    case FullScreen:
        settings.m_fullScreenFill = !settings.m_fullScreenFill;
        a_window.setFullScreenFill(settings.m_fullScreenFill);
        break;
    case KeepGame:
        settings.m_keepGame = !settings.m_keepGame;
        break;
    default:
        closeOptions(a_window);
        return;
    }
    keepSettings(a_window.m_playerFiles, a_window.m_settings);
}

void optionsKey(MyWindow& a_window, int a_key, int)
{
    OptionsScreen& options = a_window.m_options;
    if (a_key == KeyEscape || a_key == 'o')
        closeOptions(a_window);
    else if (a_key == KeyUp)
        options.m_focus = (options.m_focus + c_numRows - 1) % c_numRows;
    else if (a_key == KeyDown)
        options.m_focus = (options.m_focus + 1) % c_numRows;
    else if ((a_key == KeyLeft || a_key == KeyRight) && options.m_focus != CloseRow)
        changeRow(a_window, options.m_focus, a_key == KeyLeft ? -1 : 1);
    else if (a_key == ' ' || a_key == KeyEnter)
        changeRow(a_window, options.m_focus, 1);
}

// A press on a button, released on the same button, steps it; the keys' row follows it.
void optionsPointer(MyWindow& a_window, int a_x, int a_y, int a_buttons)
{
    OptionsScreen& options = a_window.m_options;
    int under = -1;
    for (int row = 0; row < c_numRows; ++row)
        if (contains(rowRect(a_window, row), a_x, a_y))
            under = row;
    if (a_buttons != 0)
    {
        if (options.m_pressed == -2)
            return;  // held since a press elsewhere
        if (options.m_pressed == -1)
            options.m_pressed = under >= 0 ? under : -2;
        return;
    }
    const int pressed = options.m_pressed;
    options.m_pressed = -1;
    if (pressed >= 0 && pressed == under)
    {
        options.m_focus = under;
        changeRow(a_window, under, 1);
    }
}

// What the screen shows, as one number: each row's value, the row the keys are on, and
// which opening's picture lies under it.
uint64_t optionsState(MyWindow& a_window)
{
    const Settings& settings = a_window.m_settings;
    uint64_t state = uint64_t(1) << 63;
    state |= uint64_t(settings.m_freshDeal) | uint64_t(settings.m_scoreFeedback) << 1 |
             uint64_t(mixerMuted(a_window.m_audio.m_mixer)) << 2 | uint64_t(settings.m_fullScreenFill) << 3 |
             uint64_t(settings.m_keepGame) << 4;
    state |= uint64_t(settings.m_tileKinds & 0xff) << 8 | uint64_t(settings.m_volume & 0xff) << 16;
    state |= uint64_t(a_window.m_options.m_focus & 0xff) << 24;
    state |= uint64_t(uint32_t(a_window.m_options.m_openings) & 0xffffff) << 32;
    return state;
}

void optionsStep(MyWindow& a_window, FrameRecord& a_record)
{
    a_record = FrameRecord();
    recordCommon(a_window, a_record);
    a_record.m_overlay = optionsState(a_window);
    markSheet(a_record.m_top.m_dialog, a_window.m_dialogSheet);
}

void optionsDraw(MyWindow& a_window, const FrameRecord&, int, int, int, int)
{
    OptionsScreen& options = a_window.m_options;
    Image& buffer = a_window.m_backBuffer;
    if (options.m_under.m_width == buffer.m_width && options.m_under.m_height == buffer.m_height)
        buffer.m_pixels = options.m_under.m_pixels;
    else
        drawTestGradient(buffer);
    const Rect dialog = optionsDialogRect(a_window.width(), a_window.height());
    a_window.drawDialog(dialog.x, dialog.y, dialog.w, dialog.h);
    const char title[] = "Options";
    a_window.drawText((a_window.width() - c_glyphAdvance * (int(sizeof(title)) - 1)) / 2, dialog.y + 20, title);
    for (int row = 0; row < c_numRows; ++row)
    {
        const Rect button = rowRect(a_window, row);
        if (row != CloseRow)
            a_window.drawText(dialog.x + c_optionsMargin, button.y + button.h / 2 - c_labelRise, c_rowNames[row]);
        a_window.drawButton(button.x, button.y, button.w, button.h, valueLabel(a_window, row).c_str());
        if (row == options.m_focus)
            drawCursorFrame(buffer, button.x, button.y, button.w, button.h);
    }
}
}  // namespace

const ScreenOps c_optionsScreen = {optionsKey, optionsPointer, optionsStep, optionsDraw};

void openOptions(MyWindow& a_window)
{
    OptionsScreen& options = a_window.m_options;
    if (options.m_shown)
        return;
    options.m_shown = true;
    options.m_focus = 0;
    // A press held on from the screen below counts for nothing here.
    options.m_pressed = a_window.m_tap.m_held ? -2 : -1;
    options.m_openings += 1;
    options.m_under = a_window.m_backBuffer;
    dim(options.m_under);
    // A drag held when the screen opened ends where it is, as a release would leave it.
    a_window.m_selectedItem = -1;
    a_window.m_targetItem = -1;
}

int optionCount()
{
    return CloseRow;
}

const char* optionName(int a_row)
{
    return a_row >= 0 && a_row < CloseRow ? c_rowNames[a_row] : "";
}

std::string optionValue(MyWindow& a_window, int a_row)
{
    return a_row >= 0 && a_row < CloseRow ? valueLabel(a_window, a_row) : "";
}

void stepOption(MyWindow& a_window, int a_row)
{
    if (a_row < 0 || a_row >= CloseRow)
        return;
    changeRow(a_window, a_row, 1);
    // With no screen to close, new tile kinds deal at once.
    if (!a_window.m_options.m_shown)
        applyTileKinds(a_window);
}

void applyStartOptions(MyWindow& a_window)
{
    const Settings& settings = a_window.m_settings;
    if (settings.m_freshDeal)
        seedFromClock();
    readKeptGame(a_window);
    if (tileKindsOffered(settings.m_tileKinds) && settings.m_tileKinds != c_numTileTypes)
    {
        a_window.m_numTileTypes = settings.m_tileKinds;
        a_window.m_recordKinds = settings.m_tileKinds;
        a_window.m_savedState.m_highestScore = tileKindsRecord(settings.m_tileKinds);
    }
}
