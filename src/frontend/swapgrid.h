// The game front end: the application object, the one game window and its screens (the
// title sequence and the play screen, chosen in swapgrid_screens.h), the animation of the rules' board events and the
// cascade loop, pointer input, bitmap text, nine-slice buttons and dialogs, and sparkles.
// Depends on the rules (game), the raster (canvas), the curves, the saved state and the
// windowing framework; it never talks to the platform itself.
//
// Every onDraw call is one frame: all animation is counted in frames, never in time.
// Canvas item k stands for board cell k after every rebuild of the canvas.
#pragma once

#include "audio.h"
#include "canvas.h"
#include "cmdline.h"
#include "game.h"
#include "layout.h"
#include "settings.h"
#include "state.h"
#include "swapgrid_frame.h"
#include "swapgrid_record.h"
#include "swapgrid_replay.h"
#include "widgets.h"
#include "windowing.h"

// The window's sound: its mixer, whether the platform gave it an output, how many more
// frames are to be drawn before it is opened (-1: none is owed), and how far the current
// move's cascade has gone (each further step's match sounds higher).
struct GameAudio
{
    Mixer m_mixer;
    bool m_open = false;
    int m_framesBeforeOpen = -1;
    int m_matchStep = 0;
    // The rules refused a swap the player asked for since the last frame.
    bool m_swapRefused = false;
};

// Play by keys: a cursor on one cell of the board, shown from the first arrow press until
// the pointer is used, and the tile picked up under it, which the next arrow swaps with
// that neighbour.
struct KeyboardPlay
{
    bool m_cursorShown = false;
    int m_column = 0, m_row = 0;
    bool m_picked = false;
};

// Tap to pick, on the play screen: a press and release on one tile that never strays from
// the press picks the tile up as the keys do (the keyboard's pick and cursor). Every press
// is a press as for a drag; only when its release comes without a drag does it act as a
// tap: on a neighbour of the picked tile it asks for that swap, on the picked tile it puts
// it down, on any other tile it picks that one. What the current press may still do
// (m_held while a button is): the tile picked up when it came, and whether its release may
// act as a tap (it has not strayed, and it is not the press that left the title).
struct TapPick
{
    bool m_held = false;
    int m_picked = -1;
    bool m_canTap = true;
};

// The options screen over the title or the board, which waits under it: shown or not, the
// row the keys are on, the row a press began on (released on the same row, it counts), and
// the frame it was opened over, dimmed, with how many times it was opened (so each opening's
// picture is told apart).
struct OptionsScreen
{
    bool m_shown = false;
    int m_focus = 0;
    int m_pressed = -1;
    Image m_under;
    int m_openings = 0;
};

// Score feedback's state: the popups rising (where they started, their frame, the match's
// points and cascade step), the score already shown, the cascade's step, and whether the
// finished game beat the record.
struct ScoreFeedback
{
    struct Popup
    {
        int m_x = 0, m_y = 0;
        int m_age = 0;
        int m_points = 0;
        int m_step = 0;
    };
    std::vector<Popup> m_popups;
    int m_lastScore = 0;
    int m_step = 0;
    bool m_newBest = false;
};

// A game kept by an earlier run (keep game): its size, tile kinds, score, time and cells,
// and whether it is still offered (until the player continues it or plays a new one).
struct KeptGame
{
    bool m_offered = false;
    int m_width = 0, m_height = 0;
    int m_tileKinds = 0;
    int m_score = 0;
    float m_time = 0.0f;
    std::vector<int> m_cells;
};

// A legal swap marked on request: its two cells, for m_framesLeft more frames.
struct Hint
{
    int m_column1 = 0, m_row1 = 0;
    int m_column2 = 0, m_row2 = 0;
    int m_framesLeft = 0;
};

// The start-up's steps as its progress (startUpProgress) counts them: main's look at the
// game's files, then the window's record, empty game, four pictures and three sheets.
const int c_startUpSteps = 10;

class MyWindow final : public CanvasWindow
{
public:
    MyWindow();
    ~MyWindow();
    MyWindow(const MyWindow&) = delete;
    MyWindow& operator=(const MyWindow&) = delete;

    void setBoardDimensions(int width, int height);
    void newGame();
    void save();
    void populateCanvasItems();

    void onDraw(int x1, int y1, int x2, int y2) override;
    void onMouseEvent(int x, int y, int buttons) override;
    void onKeyEvent(int key, int modifiers) override;

    // The widgets of widgets.h on the back buffer, with the window's sheets.
    static int letterIndex(char ch);
    void drawText(int x, int y, const char* text);
    void drawButton(int x, int y, int w, int h, const char* label);
    void drawDialog(int x, int y, int w, int h);
    void drawNineSlice(int x, int y, int w, int h, const SpriteSheet& sheet);
    void drawSparkles(int x, int y, int count, int frame, float radius);
    int width();
    int height();

    int m_introFrame = 0;
    int m_boardSlideFrame = -1;
    Image m_gridImage;
    Image m_backgroundImage;
    Image m_splashImage;
    Image m_titleImage;
    SpriteSheet m_dialogSheet;
    int m_cellSize = c_cellSize;
    int m_numTileTypes = c_numTileTypes;
    SavedState m_savedState{};
    Game m_game{};
    SpriteSheet m_spriteSheet;
    SpriteSheet m_buttonSheet;
    int m_selectedItem = -1;
    int m_pressX = 0, m_pressY = 0;
    int m_selectedStartX = 0, m_selectedStartY = 0;
    int m_targetItem = -1;
    int m_targetStartX = 0, m_targetStartY = 0;
    int m_boardX = c_boardX, m_boardY = c_boardY;
    bool m_noMoreMoves = false;
    int m_boardWidth = 0, m_boardHeight = 0;
    GameAudio m_audio;
    KeyboardPlay m_keys;
    TapPick m_tap;
    OptionsScreen m_options;
    ScoreFeedback m_feedback;
    KeptGame m_keptGame;
    // The board's frame for a board other than 10 x 10, made from m_gridImage for the size
    // it was made for (0 x 0 when none).
    Image m_boardFrame;
    int m_boardFrameColumns = 0, m_boardFrameRows = 0;
    std::string m_keptBytes;  // what game.txt holds as this run last read or wrote it
    // The tile kinds whose record m_savedState holds: save.txt's twelve unless the player
    // chose fewer, whose records live apart.
    int m_recordKinds = c_numTileTypes;
    Hint m_hint;
    // The last frame drawn and the play screen's ready layers: a frame that cannot differ
    // from the last one is not drawn, and the window reports to flush what its frames
    // changed.
    FrameMemory m_frames;
    // The player's settings as loaded at construction and changed since.
    Settings m_settings;
    // How the writes of the record and the settings stand (swapgrid_record.h).
    PlayerFiles m_playerFiles;
    // The rules of an earlier game are kept because the database cannot be read (said once).
    bool m_rulesKeptSaid = false;
    // A game playtest wrote out, being played again (swapgrid --replay FILE).
    MoveScript m_script;

private:
    // The widget operations draw outside a frame too: the last frame is then no longer
    // what the buffer holds.
    void drawingOutsideFrame();
};

class MyApp final : public Application
{
public:
    MyApp(int argc, char** argv);
    // Starts the game a checked command line asks for; a_argv is echoed all the same.
    MyApp(int argc, char** argv, const CommandLine& a_accepted);
    void onStart() override;

    MyWindow m_window;
    CommandLine m_commandLine;
};

// Score feedback and the muted mark (swapgrid_feedback.cpp): one play-screen frame's advance,
// before its event pass (it reads the events that start in it); what the top layer shows;
// whether the final panel with its New button shows.
void stepScoreFeedback(MyWindow& a_window);
void recordScoreFeedback(const MyWindow& a_window, TopLayer& a_top);
bool finalPanelShown(const MyWindow& a_window);

// Keep game (swapgrid_keep.cpp). At start: reads the kept game to offer (a file that is
// not one is kept aside). Whether it is offered for this board's size; continues it (the
// offer ends). Keeps the running game in the file, when chosen and a move has played out,
// or removes it once no move is left.
void readKeptGame(MyWindow& a_window);
bool keptGameOffered(const MyWindow& a_window);
bool continueKeptGame(MyWindow& a_window);
void keepRunningGame(MyWindow& a_window);
// The program's exit path once the event loop has ended (the window closed, SIGTERM or
// SIGINT): keeps the running game where the player chose to, raises the record when the
// running game beats it, and then saves whenever the record in memory is higher than the
// one on disk or an earlier save was not made.
void saveRecordAtExit(MyWindow& a_window);

// The options (swapgrid_options.cpp). Opens the options screen over the screen shown now.
void openOptions(MyWindow& a_window);
// The options' rows as the screen shows them, for the page's panel of the same options:
// how many, each one's name and value text, and one step of a row's value, as a press on
// its button does (new tile kinds deal at once unless the screen is open).
int optionCount();
const char* optionName(int a_row);
std::string optionValue(MyWindow& a_window, int a_row);
void stepOption(MyWindow& a_window, int a_row);
// At construction, once the settings are read: the clock's seed for a fresh deal, and the
// tile kinds asked for, with their own record.
void applyStartOptions(MyWindow& a_window);

// The picture of the board's frame: m_gridImage itself for a 10 x 10 board (or when it
// cannot be fitted), else the one fitted to the board's size.
const Image& boardFrameImage(const MyWindow& a_window);

// Bounds-checked lookup: null for an index outside the canvas.
CanvasItem* canvasItem(Canvas& a_canvas, int a_index);
// Appends the canvas item of a tile and returns its index. A tile type without a sprite
// in the sheet gets a hidden item of an empty sprite: canvas index and board index stay
// equal while nothing outside the sheet is read, drawn or hit.
int canvasAddTile(Canvas& a_canvas, int a_x, int a_y, const SpriteSheet& a_sheet, int a_tileType);
const Sprite& blankSprite();

// The player asks to swap the tiles of the canvas items (board cells) a_item and a_other,
// which the caller has put back at their places: the rules judge on the current board.
// Accepted: the two items trade places on screen at once (the rules' Swapped event then
// exchanges the items themselves). Refused: "failed swap attempt" and both tiles spring
// back from each other's cell. The drag and the keys both ask through here.
bool requestSwap(MyWindow& a_window, int a_item, int a_other);

// Keyboard play and the hint (swapgrid_keys.cpp): the pointer hides the cursor and drops a
// picked tile; the play screen records the cursor and the hint for its drawing.
void forgetKeyboardPick(MyWindow& a_window);
// Picks up the tile of board cell a_item as the keys do: the cursor shown on it, picked.
void pickUp(MyWindow& a_window, int a_item);
// This frame's marks, once per play-screen frame whether or not it is drawn: keeps the
// cursor on the board and counts the hint's frames down.
KeyboardMarks keyboardMarks(MyWindow& a_window);

// The view (swapgrid_view.cpp): the zoom and full screen of the settings (a zoom above 1
// from the command line first) once the window exists, and the keys that change them
// (Control or Command with =, + or -, the keypad's + and -, Control/Command 0, F11), whose
// changes are written to the settings file. False for any other key.
void startView(MyWindow& a_window, int a_commandLineZoom);
bool handleViewKey(MyWindow& a_window, int a_key, int a_modifiers);

// Sound (swapgrid_sound.cpp). Opens the platform's output once, muted when a_muted, or
// says in one line why the game plays silent.
void openGameAudio(MyWindow& a_window, bool a_muted);
// The same once the first frame has been drawn and handed to the screen, so that opening
// a device (tens of milliseconds, more where it fails) never holds up the window's first
// picture: onDraw calls openOwedGameAudio first thing, which opens it on the second frame.
void openGameAudioAfterFirstFrame(MyWindow& a_window, bool a_muted);
void openOwedGameAudio(MyWindow& a_window);
// M: mutes or unmutes at once, and remembers it in the settings file.
void toggleMute(MyWindow& a_window);
enum class GameSound
{
    Button,
    NewGame,
};
void playGameSound(MyWindow& a_window, GameSound a_sound);
// Called before a frame's event pass: the sounds of the events that start playing in it
// (swap, match at the cascade step's pitch, no more moves), of the falls that end in it,
// and of a swap the rules refused since the last frame.
void playStartingEventSounds(MyWindow& a_window);
