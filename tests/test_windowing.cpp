// The portable windowing framework against the recording fake platform: what create,
// refresh and flush ask of the platform, and how each dispatch converts its arguments
// and orders the window's operations.
#include "fake_platform.h"
#include "platform.h"
#include "windowing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace
{

std::string format(const char* a_name, int a_a, int a_b, int a_c)
{
    char line[96];
    snprintf(line, sizeof line, "%s %d %d %d", a_name, a_a, a_b, a_c);
    return line;
}

// Logs every virtual operation into the fake platform's log, so that the window's calls
// and the platform's are seen in one order.
class RecordingWindow : public Window
{
public:
    void onDraw(int a_x1, int a_y1, int a_x2, int a_y2) override
    {
        fakePlatformNote(format("onDraw", a_x1, a_y1, a_x2) + " " + std::to_string(a_y2));
    }
    void onMouseEvent(int a_x, int a_y, int a_buttons) override
    {
        fakePlatformNote(format("onMouseEvent", a_x, a_y, a_buttons));
    }
    void onTimerEvent() override { fakePlatformNote("onTimerEvent"); }
    void onKeyEvent(int a_key, int a_modifiers) override
    {
        fakePlatformNote("onKeyEvent " + std::to_string(a_key) + " " + std::to_string(a_modifiers));
    }
};

// A window whose onResize leaves the buffer alone and only logs.
class ResizeOverridingWindow : public RecordingWindow
{
public:
    void onResize(int a_width, int a_height) override
    {
        fakePlatformNote("onResize " + std::to_string(a_width) + " " + std::to_string(a_height));
    }
};

class RecordingApp : public Application
{
public:
    void onStart() override { fakePlatformNote("onStart"); }
};

class WindowingTest : public ::testing::Test
{
protected:
    void SetUp() override { resetFakePlatform(); }

    // A window already created at 480 x 650, with the log cleared.
    void createWindow(Window& a_window)
    {
        a_window.create(480, 650);
        fakePlatform().m_log.clear();
    }
};

TEST_F(WindowingTest, NewWindowIsEmptyWithoutHandles)
{
    RecordingWindow window;
    EXPECT_EQ(window.getWidth(), 0);
    EXPECT_EQ(window.getHeight(), 0);
    EXPECT_TRUE(window.m_backBuffer.m_pixels.empty());
    EXPECT_EQ(window.m_nativeWindow, nullptr);
    EXPECT_EQ(window.m_nativeView, nullptr);
}

TEST_F(WindowingTest, CreateSizesTheBufferThenOpensTheWindowAndStartsTheTimer)
{
    RecordingWindow window;
    window.create(480, 650);
    EXPECT_EQ(window.getWidth(), 480);
    EXPECT_EQ(window.getHeight(), 650);
    EXPECT_EQ(window.m_backBuffer.m_pixels.size(), 480u * 650u);
    EXPECT_EQ(window.m_nativeWindow, fakeNativeWindow());
    EXPECT_EQ(window.m_nativeView, fakeNativeView());
    EXPECT_THAT(fakePlatform().m_log, ElementsAre("platformOpenWindow 480 650", "platformStartFrameTimer"));
}

TEST_F(WindowingTest, CreateBypassesAnOverriddenOnResize)
{
    ResizeOverridingWindow window;
    window.create(480, 650);
    EXPECT_EQ(window.getWidth(), 480);
    EXPECT_EQ(window.getHeight(), 650);
    EXPECT_EQ(window.m_backBuffer.m_pixels.size(), 480u * 650u);
    EXPECT_EQ(fakePlatformCount("onResize 480 650"), 0);
}

TEST_F(WindowingTest, RefreshMarksAndFlushPresents)
{
    RecordingWindow window;
    createWindow(window);
    window.refresh();
    window.flush();
    EXPECT_THAT(fakePlatform().m_log, ElementsAre("platformMarkNeedsDisplay", "platformPresent 480 650"));
}

// What a tracking window reports: the union of its marks since the last flush, which
// the flush hands to the platform and then forgets. The platform is still called for an
// unchanged frame: whether to show anything is the binding's decision.
TEST_F(WindowingTest, ChangesAccumulateUntilFlushForgetsThem)
{
    RecordingWindow window;
    createWindow(window);
    window.m_tracksChanges = true;
    window.markChanged({10, 20, 5, 5});
    window.markChanged({0, 0, 0, 7});  // empty: adds nothing
    window.markChanged({30, 22, 10, 1});
    EXPECT_EQ(window.m_changed.x, 10);
    EXPECT_EQ(window.m_changed.y, 20);
    EXPECT_EQ(window.m_changed.width, 30);
    EXPECT_EQ(window.m_changed.height, 5);
    // The marks themselves are kept too, the empty one left out.
    ASSERT_EQ(window.m_changedBoxes.size(), 2u);
    EXPECT_EQ(window.m_changedBoxes[1].x, 30);
    window.flush();
    EXPECT_EQ(window.m_changed.width, 0);
    EXPECT_EQ(window.m_changed.height, 0);
    EXPECT_TRUE(window.m_changedBoxes.empty());
    window.flush();
    EXPECT_EQ(fakePlatformCount("platformPresent 480 650"), 2);
}

// Past the number of marks kept, only their union is reported, until the next flush.
TEST_F(WindowingTest, TooManyMarksLeaveOnlyTheirUnion)
{
    RecordingWindow window;
    createWindow(window);
    window.m_tracksChanges = true;
    for (size_t i = 0; i <= Window::c_changedBoxesKept; ++i)
        window.markChanged({int(i) * 10, 0, 5, 5});
    EXPECT_TRUE(window.m_changedBoxesOverflow);
    EXPECT_TRUE(window.m_changedBoxes.empty());
    EXPECT_EQ(window.m_changed.width, int(Window::c_changedBoxesKept) * 10 + 5);
    window.flush();
    window.markChanged({1, 2, 3, 4});
    EXPECT_FALSE(window.m_changedBoxesOverflow);
    EXPECT_EQ(window.m_changedBoxes.size(), 1u);
}

TEST_F(WindowingTest, TimerTickRunsTimerThenFullDrawThenFlush)
{
    RecordingWindow window;
    createWindow(window);
    dispatchWindowOnTimerEvent(&window);
    EXPECT_THAT(fakePlatform().m_log,
                ElementsAre("onTimerEvent", "onDraw 0 0 480 650", "platformPresent 480 650"));
}

TEST_F(WindowingTest, DrawTruncatesTheCornersThenFlushes)
{
    struct Case
    {
        double x, y, w, h;
        const char* draw;
    };
    const Case cases[] = {
        {10.7, 20.2, 100.6, 50.9, "onDraw 10 20 111 71"},  // x + w summed before truncating
        {0.6, 0.6, 0.6, 0.6, "onDraw 0 0 1 1"},
        {-0.5, -1.7, 2.0, 3.0, "onDraw 0 -1 1 1"},         // toward zero, not down
        {0.0, 0.0, 480.0, 650.0, "onDraw 0 0 480 650"},
    };
    RecordingWindow window;
    createWindow(window);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.draw);
        fakePlatform().m_log.clear();
        dispatchWindowOnDraw(&window, c.x, c.y, c.w, c.h);
        EXPECT_THAT(fakePlatform().m_log, ElementsAre(c.draw, "platformPresent 480 650"));
    }
}

TEST_F(WindowingTest, PointerIsFlippedToTopLeftOriginWithTheBufferHeight)
{
    struct Case
    {
        double px, py;
        unsigned long buttons;
        const char* event;
    };
    const Case cases[] = {
        {12.9, 649.5, 1, "onMouseEvent 12 1 1"},
        {0.0, 650.0, 1, "onMouseEvent 0 0 1"},
        {33.3, 0.0, 1, "onMouseEvent 33 650 1"},
        {100.0, 325.0, 0, "onMouseEvent 100 325 0"},  // release of the last button
        {100.0, 325.0, 3, "onMouseEvent 100 325 3"},  // primary pressed with secondary held
        {-2.5, 651.5, 4, "onMouseEvent -2 -1 4"},     // dragged beyond the top-left corner
        {0.0, -1e12, 1, "onMouseEvent 0 2147483647 1"},  // a wild platform value: pinned, not wrapped
    };
    RecordingWindow window;
    createWindow(window);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.event);
        fakePlatform().m_log.clear();
        dispatchWindowOnMouseEvent(&window, c.px, c.py, c.buttons);
        EXPECT_THAT(fakePlatform().m_log, ElementsAre(c.event));
    }
}

TEST_F(WindowingTest, ResizeWithDefaultOnResizeRedrawsWithoutPresenting)
{
    RecordingWindow window;
    createWindow(window);
    dispatchWindowOnResize(&window, 300.5, 200.0);
    EXPECT_EQ(window.getWidth(), 300);
    EXPECT_EQ(window.getHeight(), 200);
    EXPECT_EQ(window.m_backBuffer.m_pixels.size(), 60000u);
    EXPECT_THAT(fakePlatform().m_log, ElementsAre("onDraw 0 0 300 200"));
}

TEST_F(WindowingTest, ResizeCallsTheOverrideThenDrawsWhatTheBufferHolds)
{
    ResizeOverridingWindow window;
    createWindow(window);
    dispatchWindowOnResize(&window, 300.5, 200.0);
    EXPECT_THAT(fakePlatform().m_log, ElementsAre("onResize 300 200", "onDraw 0 0 480 650"));
}

TEST_F(WindowingTest, DefaultOnResizeKeepsWordsInLinearOrder)
{
    struct Case
    {
        int width, height;
        uint32_t expectWidth, expectHeight;
        std::vector<uint32_t> pixels;
    };
    const Case cases[] = {
        {3, 2, 3, 2, {1, 2, 3, 4, 0, 0}},  // grown: new words 0, old ones not re-laid out
        {1, 3, 1, 3, {1, 2, 3}},           // shrunk: the leading words stay
        {2, 2, 2, 2, {1, 2, 3, 4}},
        {0, 5, 0, 5, {}},
        {-3, 5, 0, 5, {}},  // a negative side counts as 0
        {4, -1, 4, 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        RecordingWindow window;
        window.m_backBuffer.m_pixels = {1, 2, 3, 4};
        window.m_backBuffer.m_width = 2;
        window.m_backBuffer.m_height = 2;
        window.Window::onResize(c.width, c.height);
        EXPECT_EQ(window.m_backBuffer.m_width, c.expectWidth);
        EXPECT_EQ(window.m_backBuffer.m_height, c.expectHeight);
        EXPECT_THAT(window.m_backBuffer.m_pixels, ElementsAreArray(c.pixels));
    }
}

TEST_F(WindowingTest, DefaultOnResizeCapsTheBufferAndGivesMemoryBack)
{
    struct Case
    {
        std::vector<std::pair<int, int>> sizes;  // resized to each in turn
        uint32_t expectWidth, expectHeight;
    };
    const Case cases[] = {
        {{{32000, 1}}, 8192, 1},
        {{{1, 23000}}, 1, 8192},
        {{{INT_MAX, 0}}, 8192, 0},
        {{{8192, 1}}, 8192, 1},
        {{{2000, 2000}, {100, 100}}, 100, 100},
        {{{2000, 2000}, {0, 0}}, 0, 0},
        {{{2000, 2000}, {1999, 2000}}, 1999, 2000},
    };
    for (const Case& c : cases)
    {
        RecordingWindow window;
        for (const std::pair<int, int>& size : c.sizes)
            window.Window::onResize(size.first, size.second);
        SCOPED_TRACE(std::to_string(c.expectWidth) + " x " + std::to_string(c.expectHeight));
        EXPECT_EQ(window.m_backBuffer.m_width, c.expectWidth);
        EXPECT_EQ(window.m_backBuffer.m_height, c.expectHeight);
        const size_t words = size_t(c.expectWidth) * c.expectHeight;
        EXPECT_EQ(window.m_backBuffer.m_pixels.size(), words);
        // At most twice what the buffer needs is kept: a small window holds no large one's memory.
        EXPECT_LE(window.m_backBuffer.m_pixels.capacity(), std::max<size_t>(2 * words, 1));
    }
}

TEST_F(WindowingTest, CanvasWindowDrawsItsCanvasShiftedByTheFirstCorner)
{
    // A 2 x 2 opaque sprite at canvas (1, 2), drawn through the mask so its pixels are
    // copied exactly; it must land at (6, 9) whatever the second corner says.
    Image spriteImage;
    spriteImage.m_width = 2;
    spriteImage.m_height = 2;
    spriteImage.m_pixels = {0xff0000ffu, 0xff00ff00u, 0xffff0000u, 0xff808080u};
    Sprite sprite;
    sprite.m_image = &spriteImage;
    sprite.m_width = 2;
    sprite.m_height = 2;

    const int secondCorners[][2] = {{0, 0}, {-100, 3}, {480, 650}};
    for (const auto& corner : secondCorners)
    {
        SCOPED_TRACE(std::to_string(corner[0]) + ", " + std::to_string(corner[1]));
        CanvasWindow window;
        window.Window::onResize(12, 12);
        std::fill(window.m_backBuffer.m_pixels.begin(), window.m_backBuffer.m_pixels.end(), 0x11223344u);
        canvasAddSprite(window.m_canvas, 1, 2, sprite);
        window.m_canvas.m_items[0].m_mode = 0;

        window.onDraw(5, 7, corner[0], corner[1]);

        std::vector<uint32_t> expected(12 * 12, 0x11223344u);
        expected[9 * 12 + 6] = 0xff0000ffu;
        expected[9 * 12 + 7] = 0xff00ff00u;
        expected[10 * 12 + 6] = 0xffff0000u;
        expected[10 * 12 + 7] = 0xff808080u;
        EXPECT_THAT(window.m_backBuffer.m_pixels, ElementsAreArray(expected));
    }
}

TEST_F(WindowingTest, DispatchesWithoutABackReferenceDoNothing)
{
    EXPECT_EQ(dispatchAppDidFinishLaunching(nullptr), 0);
    dispatchWindowOnDraw(nullptr, 0, 0, 480, 650);
    dispatchWindowOnResize(nullptr, 300, 200);
    dispatchWindowOnMouseEvent(nullptr, 10, 10, 1);
    dispatchWindowOnTimerEvent(nullptr);
    dispatchWindowOnKeyEvent(nullptr, KeyEnter, 0);
    EXPECT_THAT(fakePlatform().m_log, IsEmpty());
}

TEST_F(WindowingTest, KeyPressReachesTheOverrideAloneWithoutDrawing)
{
    RecordingWindow window;
    createWindow(window);
    dispatchWindowOnKeyEvent(&window, 'n', 0);
    dispatchWindowOnKeyEvent(&window, KeyLeft, KeyShift | KeyRepeat);
    EXPECT_THAT(fakePlatform().m_log,
                ElementsAre("onKeyEvent 110 0", "onKeyEvent " + std::to_string(KeyLeft) + " 17"));
}

TEST_F(WindowingTest, ApplicationSetsUpThenRunsTheLoopWhichStartsTheApp)
{
    RecordingApp app;
    EXPECT_EQ(app.run(), 0);
    EXPECT_THAT(fakePlatform().m_log, ElementsAre("platformSetUp", "platformRun", "onStart"));
}

TEST_F(WindowingTest, LaunchDispatchStartsTheAppAndReportsSuccess)
{
    RecordingApp app;
    fakePlatform().m_log.clear();
    EXPECT_EQ(dispatchAppDidFinishLaunching(&app), 1);
    EXPECT_THAT(fakePlatform().m_log, ElementsAre("onStart"));
}

TEST_F(WindowingTest, RunAfterAFailedSetUpReturnsOneWithoutALoop)
{
    fakePlatform().m_setUpSucceeds = false;
    RecordingApp app;
    EXPECT_EQ(app.run(), 1);
    EXPECT_THAT(fakePlatform().m_log, ElementsAre("platformSetUp", "platformExplainSetUpFailure"));
}

}  // namespace

// Zoom, density and full screen: the buffer's size, the layout and the pointer's mapping.
class ViewTest : public WindowingTest
{
protected:
    RecordingWindow m_window;

    void SetUp() override
    {
        WindowingTest::SetUp();
        createWindow(m_window);
    }

    std::string pointer(double a_x, double a_y, bool a_fromTop)
    {
        fakePlatform().m_log.clear();
        if (a_fromTop)
            dispatchWindowOnMouseEventFromTop(&m_window, a_x, a_y, 1);
        else
            dispatchWindowOnMouseEvent(&m_window, a_x, a_y, 1);
        return fakePlatform().m_log.empty() ? "" : fakePlatform().m_log.back();
    }
};

TEST_F(ViewTest, ZoomResizesTheWindowAndKeepsTheBuffer)
{
    EXPECT_EQ(m_window.setZoom(2), 2);
    EXPECT_THAT(fakePlatform().m_log, ElementsAre("platformSetWindowSize 960 1300"));
    EXPECT_EQ(m_window.getWidth(), 480);
    EXPECT_EQ(m_window.m_geometry.m_scale, 2);

    // The platform's resize (pixels) gives the buffer the window's size over the zoom, as a
    // player's resize at 1x would.
    fakePlatform().m_log.clear();
    dispatchWindowOnResize(&m_window, 961.0, 1301.0);
    EXPECT_THAT(fakePlatform().m_log, ElementsAre("onDraw 0 0 480 650"));
    dispatchWindowOnResize(&m_window, 1000.0, 700.0);
    EXPECT_EQ(m_window.getWidth(), 500);
    EXPECT_EQ(m_window.getHeight(), 350);

    // Out of range, and the same zoom again, ask nothing of the platform.
    fakePlatform().m_log.clear();
    EXPECT_EQ(m_window.setZoom(9), c_maxWindowZoom);
    EXPECT_EQ(m_window.setZoom(c_maxWindowZoom), c_maxWindowZoom);
    EXPECT_EQ(m_window.setZoom(0), 1);
    EXPECT_THAT(fakePlatform().m_log, ElementsAre("platformSetWindowSize 2000 1400", "platformSetWindowSize 500 350"));
}

TEST_F(ViewTest, ZoomStopsWhereTheWindowWouldOutgrowTheScreen)
{
    struct Case
    {
        int screenWidth, screenHeight, largest;
    };
    const Case cases[] = {
        {1920, 1080, 1}, {1920, 1300, 2}, {1439, 1950, 2}, {1440, 1950, 3}, {4000, 4000, c_maxWindowZoom}, {100, 100, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.screenWidth) + "x" + std::to_string(c.screenHeight));
        fakePlatform().m_knowsScreen = true;
        fakePlatform().m_screenWidth = c.screenWidth;
        fakePlatform().m_screenHeight = c.screenHeight;
        EXPECT_EQ(m_window.largestZoom(), c.largest);
        EXPECT_EQ(m_window.setZoom(4), c.largest);
        m_window.setZoom(1);
    }
}

TEST_F(ViewTest, PointerIsMappedBackToBufferPixels)
{
    struct Case
    {
        const char* name;
        int zoom, density;
        bool fullScreen;
        int drawableWidth, drawableHeight;
        double x, y;  // from the top
        int bufferX, bufferY;
    };
    const Case cases[] = {
        {"1x", 1, 1, false, 480, 650, 12.9, 1.5, 12, 1},
        {"2x", 2, 1, false, 960, 1300, 0, 0, 0, 0},
        {"2x block", 2, 1, false, 960, 1300, 959.9, 1299.9, 479, 649},
        {"2x middle", 2, 1, false, 960, 1300, 201, 402, 100, 201},
        {"3x", 3, 1, false, 1440, 1950, 302, 305, 100, 101},
        {"2x at density 2", 2, 2, false, 1920, 2600, 403, 807, 100, 201},
        {"density 2", 1, 2, false, 960, 1300, 21, 41, 10, 20},
        // 1920 x 1080: scale 1, the buffer centred at (720, 215).
        {"full screen", 1, 1, true, 1920, 1080, 720, 215, 0, 0},
        {"full screen, left of the buffer", 1, 1, true, 1920, 1080, 719, 214, -1, -1},
        // 2560 x 1440: scale 2 at (800, 70).
        {"full screen 2x", 3, 1, true, 2560, 1440, 805, 75, 2, 2},
        {"full screen 2x, below", 1, 1, true, 2560, 1440, 1759, 1370, 479, 650},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingWindow window;
        window.create(480, 650);
        dispatchWindowOnDensity(&window, c.density);
        window.setZoom(c.zoom);
        window.setFullScreen(c.fullScreen);
        dispatchWindowOnResize(&window, c.drawableWidth, c.drawableHeight);
        ASSERT_EQ(window.getWidth(), 480);
        ASSERT_EQ(window.getHeight(), 650);
        const std::string expected = format("onMouseEvent", c.bufferX, c.bufferY, 1);
        fakePlatform().m_log.clear();
        dispatchWindowOnMouseEventFromTop(&window, c.x, c.y, 1);
        EXPECT_THAT(fakePlatform().m_log, ElementsAre(expected)) << "from the top";
        // The same point as a bottom-left binding gives it (whole pixels only: the flip is
        // made on the truncated value).
        fakePlatform().m_log.clear();
        dispatchWindowOnMouseEvent(&window, c.x, c.drawableHeight - int(c.y), 1);
        EXPECT_THAT(fakePlatform().m_log, ElementsAre(expected)) << "from the bottom";
    }
}

TEST_F(ViewTest, FullScreenKeepsTheBufferCentredAtTheLargestScaleAndGivesTheWindowBack)
{
    m_window.setZoom(2);
    fakePlatform().m_log.clear();
    m_window.setFullScreen(true);
    m_window.setFullScreen(true);
    EXPECT_THAT(fakePlatform().m_log, ElementsAre("platformSetFullScreen 1"));
    dispatchWindowOnResize(&m_window, 2560.0, 1440.0);
    EXPECT_EQ(m_window.getWidth(), 480);
    EXPECT_EQ(m_window.getHeight(), 650);
    EXPECT_EQ(m_window.m_geometry.m_scale, 2);
    EXPECT_EQ(m_window.m_geometry.m_originX, 800);
    EXPECT_EQ(m_window.m_geometry.m_originY, 70);

    // A zoom asked for in full screen waits for the window.
    fakePlatform().m_log.clear();
    EXPECT_EQ(m_window.setZoom(1), 1);
    m_window.setFullScreen(false);
    EXPECT_THAT(fakePlatform().m_log, ElementsAre("platformSetFullScreen 0", "platformSetWindowSize 480 650"));
    EXPECT_EQ(m_window.m_geometry.m_scale, 1);
    EXPECT_EQ(m_window.m_geometry.m_originX, 0);
    // The full screen's size reported late is a resize like any other; the window's own
    // size, asked for on leaving, follows it and settles the buffer.
    dispatchWindowOnResize(&m_window, 2560.0, 1440.0);
    EXPECT_EQ(m_window.getWidth(), 2560);
    dispatchWindowOnResize(&m_window, 480.0, 650.0);
    EXPECT_EQ(m_window.getWidth(), 480);
    EXPECT_EQ(m_window.getHeight(), 650);
}

// Filling, the buffer keeps its shape at the largest size that fits, at no whole scale, and
// the pointer maps back through that size; the whole scales come back when it is off.
TEST_F(ViewTest, FullScreenFillTakesTheLargestSizeThatFits)
{
    m_window.setFullScreenFill(true);
    m_window.setFullScreen(true);
    dispatchWindowOnResize(&m_window, 1600.0, 1000.0);
    const ViewGeometry& geometry = m_window.m_geometry;
    EXPECT_EQ(geometry.m_shownWidth, 480 * 1000 / 650);
    EXPECT_EQ(geometry.m_shownHeight, 1000);
    EXPECT_EQ(geometry.m_originX, (1600 - 738) / 2);
    EXPECT_EQ(geometry.m_originY, 0);
    EXPECT_EQ(m_window.getWidth(), 480);
    fakePlatform().m_log.clear();
    // The middle of the shown buffer, its top-left corner and just left of it.
    dispatchWindowOnMouseEventFromTop(&m_window, 431 + 369, 500, 1);
    dispatchWindowOnMouseEventFromTop(&m_window, 431, 0, 1);
    dispatchWindowOnMouseEventFromTop(&m_window, 430, 0, 1);
    EXPECT_THAT(fakePlatform().m_log,
                ElementsAre("onMouseEvent 240 325 1", "onMouseEvent 0 0 1", "onMouseEvent -1 0 1"));

    // A screen wider than the buffer's shape: as high as it, centred across.
    dispatchWindowOnResize(&m_window, 600.0, 2000.0);
    EXPECT_EQ(geometry.m_shownWidth, 600);
    EXPECT_EQ(geometry.m_shownHeight, 650 * 600 / 480);
    EXPECT_EQ(geometry.m_originY, (2000 - 812) / 2);

    m_window.setFullScreenFill(false);
    dispatchWindowOnResize(&m_window, 1600.0, 1000.0);
    EXPECT_EQ(geometry.m_scale, 1);
    EXPECT_EQ(geometry.m_shownWidth, 480);
    EXPECT_EQ(geometry.m_originX, 560);
}

TEST_F(ViewTest, DensityScalesTheViewWithoutTouchingTheBuffer)
{
    fakePlatform().m_log.clear();
    dispatchWindowOnDensity(&m_window, 2);
    dispatchWindowOnDensity(&m_window, 0);
    EXPECT_THAT(fakePlatform().m_log, IsEmpty());
    EXPECT_EQ(m_window.m_geometry.m_scale, 2);
    EXPECT_EQ(m_window.getWidth(), 480);
    // A resize in drawable pixels then divides by the density as well.
    dispatchWindowOnResize(&m_window, 1000.0, 1300.0);
    EXPECT_EQ(m_window.getWidth(), 500);
    EXPECT_EQ(m_window.getHeight(), 650);
    m_window.setZoom(2);
    EXPECT_EQ(m_window.m_geometry.m_scale, 4);
    EXPECT_THAT(fakePlatform().m_log, ::testing::Contains("platformSetWindowSize 1000 1300"));
}

TEST_F(ViewTest, FullScreenWhereThePlatformHasNoneChangesNothing)
{
    fakePlatform().m_hasFullScreen = false;
    const ViewGeometry before = m_window.m_geometry;
    m_window.setFullScreen(true);
    EXPECT_FALSE(m_window.m_geometry.m_fullScreen);
    EXPECT_EQ(m_window.m_geometry.m_scale, before.m_scale);
    dispatchWindowOnResize(&m_window, 300.0, 200.0);
    EXPECT_EQ(m_window.getWidth(), 300) << "the buffer still follows the window";
}
