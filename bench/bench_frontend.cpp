// Cost of one play-screen frame of a 10 x 10 board, idle, in the middle of a cascade step
// and in sequences that change part of the screen (the keyboard's marks, the slide-in, the
// notices), and of the title's frames, beside a plain copy of the back buffer (the least any
// frame can cost), one blend of a whole picture, and one blend of the pictures a title frame
// involves (what a fade frame may cost). An idle
// frame comes three ways: as the game runs it (most frames cannot differ from the last one
// and are not drawn), drawn in full from the ready layers (what a frame that changes only
// the idle sparkle or the score costs), and drawn in full from nothing.
#include <benchmark/benchmark.h>

#include "bench_baseline.h"

#include <chrono>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "swapgrid.h"
#include "testdir.h"

namespace
{

struct BenchWindow
{
    BenchWindow()
    {
        resetFakePlatform();
        captureStdout([&] {
            m_window = std::make_unique<MyWindow>();
            m_window->setBoardDimensions(10, 10);
        });
        m_window->onResize(480, 650);
        m_window->m_introFrame = -1;
        m_window->m_boardSlideFrame = -1;
    }

    TempWorkDir m_dir{TempWorkDir::WithGameFiles};
    std::unique_ptr<MyWindow> m_window;
};

void BM_IdleFrame(benchmark::State& a_state)
{
    BenchWindow b;
    MyWindow& w = *b.m_window;
    int n = 0;
    for (auto _ : a_state)
    {
        w.onDraw(0, 0, 480, 650);
        benchmark::DoNotOptimize(w.m_backBuffer.m_pixels.data());
        // The fake platform logs every redraw request; keep its log from growing.
        if (++n % 4096 == 0)
            resetFakePlatform();
    }
}
BENCHMARK(BM_IdleFrame);

// Only the idle frames that are not drawn (the idle sparkle paused): what a frame that
// cannot differ from the last one costs. Each iteration times one such frame alone.
void BM_IdleFrameSkipped(benchmark::State& a_state)
{
    BenchWindow b;
    MyWindow& w = *b.m_window;
    int n = 0;
    for (auto _ : a_state)
    {
        for (;;)
        {
            w.m_changed = PixelRect();
            const auto start = std::chrono::steady_clock::now();
            w.onDraw(0, 0, 480, 650);
            const auto end = std::chrono::steady_clock::now();
            if (++n % 4096 == 0)
                resetFakePlatform();
            if (w.m_changed.width == 0)
            {
                a_state.SetIterationTime(std::chrono::duration<double>(end - start).count());
                break;
            }
        }
    }
}
BENCHMARK(BM_IdleFrameSkipped)->UseManualTime();

// Every frame drawn, as the idle frames that do change are: the last frame is forgotten
// before each, the ready layers are kept.
void BM_IdleFrameDrawn(benchmark::State& a_state)
{
    BenchWindow b;
    MyWindow& w = *b.m_window;
    for (int warm = 0; warm < 30; ++warm)
        w.onDraw(0, 0, 480, 650);
    int n = 0;
    for (auto _ : a_state)
    {
        w.m_frames.m_last = FrameRecord();
        w.onDraw(0, 0, 480, 650);
        benchmark::DoNotOptimize(w.m_backBuffer.m_pixels.data());
        if (++n % 4096 == 0)
            resetFakePlatform();
    }
}
BENCHMARK(BM_IdleFrameDrawn);

// Every frame forgotten before it is drawn: no layers, the drawing as it was before them.
void BM_IdleFrameFromNothing(benchmark::State& a_state)
{
    BenchWindow b;
    MyWindow& w = *b.m_window;
    int n = 0;
    for (auto _ : a_state)
    {
        w.m_frames = FrameMemory();
        w.onDraw(0, 0, 480, 650);
        benchmark::DoNotOptimize(w.m_backBuffer.m_pixels.data());
        if (++n % 4096 == 0)
            resetFakePlatform();
    }
}
BENCHMARK(BM_IdleFrameFromNothing);

// The pieces of an idle frame, to show where its time goes.
void BM_IdlePiece(benchmark::State& a_state)
{
    BenchWindow b;
    MyWindow& w = *b.m_window;
    const int piece = int(a_state.range(0));
    for (auto _ : a_state)
    {
        switch (piece)
        {
        case 0:
            drawTestGradient(w.m_backBuffer);
            break;
        case 1:
            drawImageWithAlpha(w.m_backBuffer, w.m_boardX - 5, w.m_boardY - 5, w.m_gridImage);
            break;
        case 2:
            w.CanvasWindow::onDraw(0, 0, 480, 650);
            break;
        case 3:
            w.drawDialog(140, 530, 200, 110);
            break;
        case 4:
            w.drawButton(176, 585, 128, 50, "New");
            break;
        default:
            w.drawText(40, 5, "Highest 0000   Score 0000");
            break;
        }
        benchmark::DoNotOptimize(w.m_backBuffer.m_pixels.data());
    }
    const char* const names[] = {"gradient", "grid", "tiles", "dialog", "New button", "score line"};
    a_state.SetLabel(names[piece]);
}
BENCHMARK(BM_IdlePiece)->DenseRange(0, 5);

// Frame 6 of a step after a swap that completes a row of three: removed tiles flying
// with sparkles, falling tiles, new tiles sliding in.
void BM_CascadeFrame(benchmark::State& a_state)
{
    BenchWindow b;
    MyWindow& w = *b.m_window;
    const char* rows[] = {"aabcdefghi", "cdaefghijk", "efghijklab", "ghijklabcd", "ijklabcdef",
                          "klabcdefgh", "abcdefghij", "cdefghijkl", "efghijklab", "ghijklabcd"};
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            w.m_game.m_board.m_board[y * 10 + x] = rows[y][x] - 'a';
    w.populateCanvasItems();
    captureStdout([&] { swapTiles(w.m_game, 2, 0, 2, 1); });
    for (int n = 0; n < 5; ++n)
        w.onDraw(0, 0, 480, 650);
    const std::vector<BoardEvent> events = w.m_game.m_events;
    const std::vector<CanvasItem> items = w.m_canvas.m_items;
    if (events.empty())
    {
        a_state.SkipWithError("the swap started no cascade");
        return;
    }
    for (auto _ : a_state)
    {
        w.onDraw(0, 0, 480, 650);
        benchmark::DoNotOptimize(w.m_backBuffer.m_pixels.data());
        a_state.PauseTiming();
        w.m_game.m_events = events;
        w.m_canvas.m_items = items;
        w.m_frames.m_last = FrameRecord();
        resetFakePlatform();
        a_state.ResumeTiming();
    }
}
BENCHMARK(BM_CascadeFrame);

// Every frame of whole cascades, from the first legal swap on the game's first board until
// the rules find nothing more, as the game runs them (a frame that cannot differ is not
// drawn). Only the frames are timed; "per_frame" is the average time of one.
void BM_WholeCascade(benchmark::State& a_state)
{
    BenchWindow b;
    MyWindow& w = *b.m_window;
    for (int warm = 0; warm < 30; ++warm)
        w.onDraw(0, 0, 480, 650);
    const Board& board = w.m_game.m_board;
    const std::vector<TileTypeID> start(board.m_board, board.m_board + board.m_width * board.m_height);
    std::vector<BoardSwap> swaps;
    legalSwaps(board, swaps);
    if (swaps.empty())
    {
        a_state.SkipWithError("the first board has no move");
        return;
    }
    int64_t frames = 0;
    double seconds = 0;
    // What the rules print goes to one capture for the whole run.
    const std::string said = captureStdout([&] {
        for (auto _ : a_state)
        {
            std::copy(start.begin(), start.end(), board.m_board);
            w.m_game.m_events.clear();
            w.m_noMoreMoves = false;
            w.populateCanvasItems();
            w.onDraw(0, 0, 480, 650);
            swapTiles(w.m_game, swaps[0].x1, swaps[0].y1, swaps[0].x2, swaps[0].y2);
            resetFakePlatform();
            const auto begin = std::chrono::steady_clock::now();
            int64_t count = 0;
            while (!w.m_game.m_events.empty())
            {
                w.onDraw(0, 0, 480, 650);
                w.m_changed = PixelRect();
                ++count;
            }
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            a_state.SetIterationTime(elapsed);
            seconds += elapsed;
            frames += count;
        }
    });
    if (said.find("no more moves") != std::string::npos)
        a_state.SetLabel("a cascade ended the game");
    a_state.counters["per_frame_us"] = frames > 0 ? 1e6 * seconds / double(frames) : 0.0;
}
BENCHMARK(BM_WholeCascade)->UseManualTime();

// Play-screen sequences whose frames change only part of the screen, every frame as the
// game runs it. Only the frames are timed (the input between them is not); "per_frame_us"
// is the average time of one.
struct Sequence
{
    const char* name;
    int frames;
    void (*start)(MyWindow&);  // before the sequence's first frame
    void (*act)(int, MyWindow&);  // before each frame
};
const Sequence c_sequences[] = {
    {"keyboard cursor moving", 40, [](MyWindow& w) { w.onKeyEvent(KeyDown, 0); },
     [](int f, MyWindow& w) { w.onKeyEvent(f % 2 == 0 ? KeyRight : KeyLeft, 0); }},
    {"hint showing", 110, [](MyWindow& w) { w.onKeyEvent('h', 0); }, [](int, MyWindow&) {}},
    {"board sliding in", 21, [](MyWindow& w) { w.m_boardSlideFrame = 0; }, [](int, MyWindow&) {}},
    {"end-of-moves notice", 40, [](MyWindow&) {},
     [](int f, MyWindow& w) {
         if (f % 10 == 0)
             w.m_noMoreMoves = !w.m_noMoreMoves;
     }},
    {"final panel", 40, [](MyWindow& w) { w.m_settings.m_scoreFeedback = true; },
     [](int f, MyWindow& w) {
         if (f % 10 == 0)
             w.m_noMoreMoves = !w.m_noMoreMoves;
     }},
};

void BM_PlaySequence(benchmark::State& a_state)
{
    BenchWindow b;
    MyWindow& w = *b.m_window;
    const Sequence& sequence = c_sequences[a_state.range(0)];
    for (int warm = 0; warm < 30; ++warm)
        w.onDraw(0, 0, 480, 650);
    int64_t frames = 0;
    double seconds = 0;
    captureStdout([&] {
        for (auto _ : a_state)
        {
            sequence.start(w);
            double elapsed = 0;
            for (int f = 0; f < sequence.frames; ++f)
            {
                sequence.act(f, w);
                const auto begin = std::chrono::steady_clock::now();
                w.onDraw(0, 0, 480, 650);
                elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
                w.m_changed = PixelRect();
                w.m_changedBoxes.clear();
            }
            resetFakePlatform();
            a_state.SetIterationTime(elapsed);
            seconds += elapsed;
            frames += sequence.frames;
        }
    });
    a_state.SetLabel(sequence.name);
    a_state.counters["per_frame_us"] = frames > 0 ? 1e6 * seconds / double(frames) : 0.0;
}
BENCHMARK(BM_PlaySequence)->DenseRange(0, int(std::size(c_sequences)) - 1)->UseManualTime();

// One blend of a whole picture (the background) over the buffer: the cost of a fade of one
// picture that covers the screen.
void BM_OneBlend(benchmark::State& a_state)
{
    BenchWindow b;
    MyWindow& w = *b.m_window;
    for (auto _ : a_state)
    {
        drawImageWithMaskWithConstantAlpha(w.m_backBuffer, 0, 0, w.m_backgroundImage, 144);
        benchmark::DoNotOptimize(w.m_backBuffer.m_pixels.data());
    }
}
BENCHMARK(BM_OneBlend);

// Title frames: a frame of each fade (always unlike the one before it) and the frames of
// the hold and of the Play button (like the one before them, so not drawn).
void BM_TitleFrame(benchmark::State& a_state)
{
    BenchWindow b;
    MyWindow& w = *b.m_window;
    const int n = int(a_state.range(0));
    const bool fade = n < 14 || (n >= 60 && n < 67);
    w.m_introFrame = n;
    w.onDraw(0, 0, 480, 650);
    int count = 0;
    for (auto _ : a_state)
    {
        w.m_introFrame = n;
        if (fade)
            w.m_frames.m_last = FrameRecord();
        w.onDraw(0, 0, 480, 650);
        benchmark::DoNotOptimize(w.m_backBuffer.m_pixels.data());
        if (++count % 4096 == 0)
            resetFakePlatform();
    }
    a_state.SetLabel(n < 7 ? "title fading in" : n < 14 ? "splash fading in" : n < 60 ? "hold" : n < 67 ? "fading out"
                                                                                                     : "Play button");
}
BENCHMARK(BM_TitleFrame)->Arg(3)->Arg(10)->Arg(30)->Arg(60)->Arg(63)->Arg(66)->Arg(100);

// The yardstick a fade frame is held to: one blend of the pictures it involves. Each of the
// frame's pictures is drawn once as the title sequence draws it (before the fade-out the
// background copied, the title and splash blended at their alpha; in the fade-out all three
// blended at the fade's alpha), each only over the rows and the span of each row where it
// shows (from its first to its last pixel that passes the mask), rows of one span in one
// blit. Nothing else: no gradient, since every pixel of the fade-out is blended over and
// what lies under a blend does not change its cost.
struct ShownPicture
{
    const Image* m_picture = nullptr;
    bool m_copied = false;
    uint8_t m_alpha = 0;
    std::vector<PixelRect> m_runs;  // rows of one span: x, y, width, rows
};

void findShownRuns(ShownPicture& a_shown)
{
    const Image& picture = *a_shown.m_picture;
    a_shown.m_runs.clear();
    if (a_shown.m_copied)
    {
        a_shown.m_runs.push_back({0, 0, int(picture.m_width), int(picture.m_height)});
        return;
    }
    for (uint32_t y = 0; y < picture.m_height; ++y)
    {
        const uint32_t* row = picture.m_pixels.data() + size_t(y) * picture.m_width;
        int first = -1, last = -1;
        for (uint32_t x = 0; x < picture.m_width; ++x)
            if (row[x] >> 24 >= uint32_t(c_blitThreshold))
            {
                first = first < 0 ? int(x) : first;
                last = int(x);
            }
        if (first < 0)
            continue;
        PixelRect* run = a_shown.m_runs.empty() ? nullptr : &a_shown.m_runs.back();
        if (run && run->x == first && run->width == last + 1 - first && run->y + run->height == int(y))
            run->height += 1;
        else
            a_shown.m_runs.push_back({first, int(y), last + 1 - first, 1});
    }
}

// The pictures title frame a_n involves, with where each shows.
std::vector<ShownPicture> titlePicturesShown(MyWindow& a_window, int a_n)
{
    std::vector<ShownPicture> pictures;
    if (a_n < c_titleFadeOutFrame)
    {
        const bool splash = a_n >= c_splashFrame;
        pictures.push_back({&a_window.m_backgroundImage, true, 255, {}});
        pictures.push_back({&a_window.m_titleImage, false, uint8_t(splash ? 255 : c_titleFadeStep * a_n), {}});
        if (splash)
            pictures.push_back(
                {&a_window.m_splashImage, false, uint8_t(c_titleFadeStep * (a_n - c_splashFrame)), {}});
    }
    else
    {
        const uint8_t alpha = uint8_t(c_titleFadeStep * (c_playButtonFrame - a_n));
        for (const Image* picture : {&a_window.m_backgroundImage, &a_window.m_titleImage, &a_window.m_splashImage})
            pictures.push_back({picture, false, alpha, {}});
    }
    for (ShownPicture& shown : pictures)
        findShownRuns(shown);
    return pictures;
}

void drawPicturesOnce(Image& a_buffer, const std::vector<ShownPicture>& a_pictures)
{
    for (const ShownPicture& shown : a_pictures)
        for (const PixelRect& run : shown.m_runs)
        {
            if (shown.m_copied)
                drawImageGeneric<BlendMode::Copy>(a_buffer, run.x, run.y, *shown.m_picture, 255, uint32_t(run.x),
                                                  uint32_t(run.y), run.width, run.height);
            else
                drawImageGeneric<BlendMode::MaskConstantAlpha>(a_buffer, run.x, run.y, *shown.m_picture,
                                                               shown.m_alpha, uint32_t(run.x), uint32_t(run.y),
                                                               run.width, run.height);
        }
}

const char* titleFadeName(int a_n)
{
    return a_n < c_splashFrame ? "title fading in" : a_n < c_titleHoldFrame ? "splash fading in" : "fading out";
}

void BM_TitleFrame_PicturesBlendedOnce(benchmark::State& a_state)
{
    BenchWindow b;
    MyWindow& w = *b.m_window;
    const int n = int(a_state.range(0));
    const std::vector<ShownPicture> pictures = titlePicturesShown(w, n);
    for (auto _ : a_state)
    {
        drawPicturesOnce(w.m_backBuffer, pictures);
        benchmark::DoNotOptimize(w.m_backBuffer.m_pixels.data());
    }
    a_state.SetLabel(titleFadeName(n));
}
BENCHMARK(BM_TitleFrame_PicturesBlendedOnce)->Arg(3)->Arg(10)->Arg(60)->Arg(63)->Arg(66);

// A fade frame and both its yardsticks in turn at every iteration, each timed alone: on a
// machine whose other work changes the cost of a pass over memory from one second to the
// next, the three see the same conditions. The iteration's time is the frame's; the ratios
// are of the summed times: x_once against its pictures blended once, x_one_blend against
// one blend of the background.
void BM_TitleFadeSideBySide(benchmark::State& a_state)
{
    BenchWindow b;
    MyWindow& w = *b.m_window;
    const int n = int(a_state.range(0));
    const std::vector<ShownPicture> pictures = titlePicturesShown(w, n);
    using Clock = std::chrono::steady_clock;
    double frame = 0, once = 0, oneBlend = 0;
    int count = 0;
    for (auto _ : a_state)
    {
        const auto start = Clock::now();
        w.m_introFrame = n;
        w.m_frames.m_last = FrameRecord();
        w.onDraw(0, 0, 480, 650);
        benchmark::DoNotOptimize(w.m_backBuffer.m_pixels.data());
        const auto drawn = Clock::now();
        drawPicturesOnce(w.m_backBuffer, pictures);
        benchmark::DoNotOptimize(w.m_backBuffer.m_pixels.data());
        const auto blendedOnce = Clock::now();
        drawImageWithMaskWithConstantAlpha(w.m_backBuffer, 0, 0, w.m_backgroundImage, 144);
        benchmark::DoNotOptimize(w.m_backBuffer.m_pixels.data());
        const auto blended = Clock::now();
        const double frameSeconds = std::chrono::duration<double>(drawn - start).count();
        frame += frameSeconds;
        once += std::chrono::duration<double>(blendedOnce - drawn).count();
        oneBlend += std::chrono::duration<double>(blended - blendedOnce).count();
        a_state.SetIterationTime(frameSeconds);
        if (++count % 4096 == 0)
            resetFakePlatform();
    }
    a_state.counters["x_once"] = once > 0 ? frame / once : 0.0;
    a_state.counters["x_one_blend"] = oneBlend > 0 ? frame / oneBlend : 0.0;
    a_state.counters["once_us"] = count > 0 ? 1e6 * once / count : 0.0;
    a_state.counters["one_blend_us"] = count > 0 ? 1e6 * oneBlend / count : 0.0;
    a_state.SetLabel(titleFadeName(n));
}
BENCHMARK(BM_TitleFadeSideBySide)->Arg(3)->Arg(10)->Arg(60)->Arg(63)->Arg(66)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
