// Tests of the macOS binding, run against the stand-in: the classes it registers, the
// messages and drawing calls of set-up, run, create, refresh and flush with their exact
// arguments and order, and the five entry functions as AppKit calls them.
#include "standin.h"
#include "test_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The binding's entry functions, which it registers as method implementations.
int AppDidFinishLaunching(id, SEL, id);
// These declarations repeat the binding's signatures by hand. C++ linkage encodes the parameter
// types in the symbol, so a parameter changed only in the binding fails at link time, while a
// changed return type would go unnoticed.
void WindowOnDraw(id, SEL, CGRect);
void WindowOnResize(id, SEL, CGSize);
void WindowOnMouseEvent(id, SEL, id);
void WindowOnTimerEvent(id, SEL, id);
void WindowOnKeyEvent(id, SEL, id);
BOOL ViewAcceptsFirstResponder(id, SEL);

namespace {

using Lines = std::vector<std::string>;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Concatenates log fragments in the order given, so an expected log can mix literal lines with
// shared pieces such as c_viewMethods and presentation().
Lines join(std::initializer_list<Lines> a_parts)
{
    Lines all;
    for (const Lines& part : a_parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The log of one presentation of a a_width x a_height back buffer labelled "pixels", the
// a_count-th of the test (the stand-in numbers its objects).
Lines presentation(int a_count, int a_width, int a_height)
{
    // One number serves for all the object kinds below. That works only while each presentation
    // creates exactly one of each kind and the test has made none of them by other means since the
    // last reset.
    const std::string n = std::to_string(a_count);
    const std::string w = std::to_string(a_width);
    const std::string h = std::to_string(a_height);
    // The order is part of the contract: the colour space goes as soon as the bitmap context
    // exists, since the context holds its own reference, while the image and the context stay
    // until the drawing is done. Bytes per row are four per pixel, so a width of 480 gives 1920.
    return {
        "CGColorSpaceCreateDeviceRGB() -> ColorSpace#" + n,
        "CGBitmapContextCreate(pixels, " + w + ", " + h + ", 8, " + std::to_string(a_width * 4) + ", ColorSpace#" + n +
            ", 5) -> BitmapContext#" + n,
        "CFRelease(ColorSpace#" + n + ")",
        "CGBitmapContextCreateImage(BitmapContext#" + n + ") -> Image#" + n,
        "[NSGraphicsContext currentContext] -> id(NSGraphicsContext#" + n + ")",
        "[NSGraphicsContext#" + n + " graphicsPort] -> void*(GraphicsPort#" + n + ")",
        "CGContextDrawImage(GraphicsPort#" + n + ", CGRect(0,0," + w + "," + h + "), Image#" + n + ")",
        "CGImageRelease(Image#" + n + ")",
        "CFRelease(BitmapContext#" + n + ")",
    };
}

const void* address(IMP a_function)
{
    return reinterpret_cast<const void*>(a_function);
}

class MacBinding : public ::testing::Test
{
protected:
    void SetUp() override
    {
        restartStandin();
    }

    // Kept apart from SetUp so that a test with several cases can start over in the middle. The
    // labels are given after the reset, so they are in place whatever the reset drops.
    void restartStandin()
    {
        standin::reset();
        standin::label(address((IMP)AppDidFinishLaunching), "AppDidFinishLaunching");
        standin::label(address((IMP)WindowOnDraw), "WindowOnDraw");
        standin::label(address((IMP)WindowOnResize), "WindowOnResize");
        standin::label(address((IMP)WindowOnMouseEvent), "WindowOnMouseEvent");
        standin::label(address((IMP)WindowOnTimerEvent), "WindowOnTimerEvent");
        standin::label(address((IMP)WindowOnKeyEvent), "WindowOnKeyEvent");
        standin::label(address((IMP)ViewAcceptsFirstResponder), "ViewAcceptsFirstResponder");
        // The label belongs to the address of the member, so it still fits after a test assigns a
        // new TestWindow to m_window.
        standin::label(&m_window, "window");
    }

    void TearDown() override
    {
        EXPECT_THAT(standin::faults(), IsEmpty());
    }

    // Constructing the application is what registers the two classes and makes the shared
    // application, so this has to come before anything that allocates a View.
    void setUpApplication()
    {
        // On a second call within a test the new application is constructed before the old one is
        // destroyed, because the assignment happens last.
        m_app = std::make_unique<TestApplication>();
        standin::label(m_app.get(), "app");
    }

    // The application set up and the window created as onStart creates it; the log empty.
    void createWindow()
    {
        // The order matters: the View class must be registered before create() allocates one, the
        // pixels have an address to label only after create(), and the log is cleared last so that
        // tests see only their own calls.
        setUpApplication();
        m_window.create(480, 650);
        labelPixels();
        m_view = static_cast<id>(m_window.m_nativeView);
        standin::clearCalls();
    }

    void labelPixels()
    {
        // The label is tied to the buffer's present address. If a resize makes the vector
        // reallocate, later log lines no longer say "pixels" until this is called again.
        standin::label(m_window.m_backBuffer.m_pixels.data(), "pixels");
    }

    // Distinct bytes in every pixel word, to see them reach the image unchanged.
    void paintBackBuffer()
    {
        // The product is cut to its low 32 bits. As the multiplier is odd, different indices give
        // different words: 0 gives 0, 1 gives 2654435761 and 2 gives 1013904226. A shifted or
        // swapped pixel therefore shows up in the comparison.
        std::vector<uint32_t>& pixels = m_window.m_backBuffer.m_pixels;
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint32_t>(i * 2654435761u);
    }

    // The image the last presentation drew.
    const standin::GraphicsObject* drawnImage()
    {
        // Without this check, back() on an empty list would be undefined. The null result is
        // caught by the ASSERT in expectImageIsTheBackBuffer().
        if (standin::drawings().empty())
            return nullptr;
        return standin::graphicsObject(standin::drawings().back().image);
    }

    // Checks identity first and content second: the same data pointer shows that no copy was made,
    // and the bytes show that the image carries the painted pixels. A failed ASSERT leaves only
    // this helper, not the calling test.
    void expectImageIsTheBackBuffer()
    {
        const standin::GraphicsObject* image = drawnImage();
        ASSERT_NE(image, nullptr);
        const std::vector<uint32_t>& pixels = m_window.m_backBuffer.m_pixels;
        EXPECT_EQ(image->data, pixels.data()) << "the bitmap context must wrap the back buffer itself";
        // The sizes must agree before memcmp, which would otherwise read past the shorter buffer.
        // For 480 x 650 that is 1248000 bytes.
        ASSERT_EQ(image->bytes.size(), pixels.size() * 4);
        EXPECT_EQ(0, std::memcmp(image->bytes.data(), pixels.data(), image->bytes.size()));
    }

    TestWindow m_window;
    // Null until setUpApplication() runs. Declared after m_window, so it is destroyed before the
    // window.
    std::unique_ptr<TestApplication> m_app;
    id m_view = nullptr;
};

// The View's methods in the order they must be registered. The four mouse selectors share one
// implementation, which is why the pointer test can expect the same kind of log for each of them.
const Lines c_viewMethods = {
    "class_addMethod(View, drawRect:, WindowOnDraw, v@:) -> YES",
    "class_addMethod(View, setFrameSize:, WindowOnResize, v@:) -> YES",
    "class_addMethod(View, mouseDown:, WindowOnMouseEvent, v@:) -> YES",
    "class_addMethod(View, mouseDragged:, WindowOnMouseEvent, v@:) -> YES",
    "class_addMethod(View, mouseUp:, WindowOnMouseEvent, v@:) -> YES",
    "class_addMethod(View, mouseMoved:, WindowOnMouseEvent, v@:) -> YES",
    "class_addMethod(View, processTimerEvent:, WindowOnTimerEvent, v@:) -> YES",
    "class_addMethod(View, keyDown:, WindowOnKeyEvent, v@:@) -> YES",
    "class_addMethod(View, acceptsFirstResponder, ViewAcceptsFirstResponder, c@:) -> YES",
};

// The Objective-C runtime accepts new instance variables only between allocating a class pair and
// registering it, so each class_addIvar line has to stand between those two calls.
TEST_F(MacBinding, SetUpRegistersTheDelegateThenTheViewThenMakesTheSharedApplication)
{
    setUpApplication();

    EXPECT_THAT(standin::calls(),
                ElementsAreArray(join({
                    {
                        "objc_allocateClassPair(NSObject, AppDelegate, 0) -> AppDelegate",
                        "class_addMethod(AppDelegate, applicationDidFinishLaunching:, AppDidFinishLaunching, i@:@) -> YES",
                        "class_addIvar(AppDelegate, ApplicationPtr, 8, 3, Application*) -> YES",
                        "objc_registerClassPair(AppDelegate)",
                        "objc_allocateClassPair(NSView, View, 0) -> View",
                    },
                    c_viewMethods,
                    {
                        "class_addIvar(View, WindowPtr, 8, 3, Window*) -> YES",
                        "objc_registerClassPair(View)",
                        "[NSApplication sharedApplication] -> id(NSApplication#1)",
                    },
                })));

    const std::vector<standin::ClassInfo> classes = standin::classes();
    ASSERT_EQ(classes.size(), 2u);
    for (const standin::ClassInfo& info : classes)
    {
        SCOPED_TRACE(info.name);
        EXPECT_TRUE(info.registered);
        ASSERT_EQ(info.ivars.size(), 1u);
        EXPECT_EQ(info.ivars[0].size, sizeof(void*));
        // The runtime takes alignment as a power of two exponent, not in bytes: the logged 3 means
        // 1 << 3 = 8, the alignment of a 64-bit pointer.
        EXPECT_EQ(size_t(1) << info.ivars[0].alignment, alignof(void*));
    }
    // NSApp is AppKit's global, which is set by asking for the shared application. Nothing in the
    // test assigns it.
    EXPECT_NE(NSApp, nullptr);
}

// The delegate must be installed, with its pointer to the application stored, before the loop
// starts, because the launch message arrives from inside the loop.
TEST_F(MacBinding, RunInstallsTheDelegateRunsTheLoopAndReleasesOnlyThePool)
{
    setUpApplication();
    standin::clearCalls();
    // The callback takes the place of the event loop and writes a line of its own, which proves
    // that the pool is released only after the loop has returned.
    standin::setRunLoop([] { standin::note("event loop"); });

    EXPECT_EQ(m_app->run(), 0);

    EXPECT_THAT(standin::calls(), ElementsAreArray(Lines{
                                      "[NSAutoreleasePool alloc] -> id(NSAutoreleasePool#1)",
                                      "[NSAutoreleasePool#1 init] -> id(NSAutoreleasePool#1)",
                                      "[AppDelegate alloc] -> id(AppDelegate#1)",
                                      "[AppDelegate#1 init] -> id(AppDelegate#1)",
                                      "object_setInstanceVariable(AppDelegate#1, ApplicationPtr, app)",
                                      "[NSApplication#1 setDelegate: id(AppDelegate#1)] -> void",
                                      "[NSApplication#1 run] -> void",
                                      "event loop",
                                      "[NSAutoreleasePool#1 release] -> void",
                                  }));
    // Reads the variable back through the installed delegate, so both the stored pointer and the
    // choice of delegate are checked.
    EXPECT_EQ(standin::ivarValue(standin::applicationDelegate(), "ApplicationPtr"), m_app.get());
}

// An Objective-C init may return a different object from the one alloc gave. The results are set
// to other objects here, so going on with the allocated pointer would show as "#1" in the later
// lines.
TEST_F(MacBinding, RunKeepsWhatInitAnswers)
{
    setUpApplication();
    id pool = standin::makeObject("NSAutoreleasePool", "pool");
    id delegate = standin::makeObject("AppDelegate", "delegate");
    // The same selector gets two answers, told apart by the class of the receiver.
    standin::setResult("init", pool, "NSAutoreleasePool");
    standin::setResult("init", delegate, "AppDelegate");
    standin::clearCalls();

    m_app->run();

    EXPECT_THAT(standin::calls(), ElementsAreArray(Lines{
                                      "[NSAutoreleasePool alloc] -> id(NSAutoreleasePool#1)",
                                      "[NSAutoreleasePool#1 init] -> id(pool)",
                                      "[AppDelegate alloc] -> id(AppDelegate#1)",
                                      "[AppDelegate#1 init] -> id(delegate)",
                                      "object_setInstanceVariable(delegate, ApplicationPtr, app)",
                                      "[NSApplication#1 setDelegate: id(delegate)] -> void",
                                      "[NSApplication#1 run] -> void",
                                      "[pool release] -> void",
                                  }));
}

TEST_F(MacBinding, ApplicationDidFinishLaunchingAnswersOneAndCallsOnStart)
{
    setUpApplication();
    // Starts at a value that is neither 0 nor 1, so the check below cannot pass unless the entry
    // function's answer was written.
    int answer = -1;
    // The launch is sent from inside the loop, when run() has already installed the delegate.
    // Clearing the log here drops the set-up lines and the run message itself, so the expected log
    // starts at the launch and ends with the pool's release.
    standin::setRunLoop([&] {
        standin::clearCalls();
        EXPECT_TRUE(standin::finishLaunching(answer));
    });

    m_app->run();

    EXPECT_EQ(answer, 1);
    EXPECT_THAT(standin::calls(), ElementsAreArray(Lines{
                                      "object_getInstanceVariable(AppDelegate#1, ApplicationPtr) -> app",
                                      "onStart",
                                      "[NSAutoreleasePool#1 release] -> void",
                                  }));
}

TEST_F(MacBinding, CreateOpensTheWindowWithItsViewAndStartsTheFrameTimer)
{
    setUpApplication();
    // AppKit's initialisers may answer another object than the one allocated.
    id initialisedWindow = standin::makeObject("NSWindow", "initialisedWindow");
    id initialisedView = standin::makeObject("View", "initialisedView");
    standin::setResult("initWithContentRect:styleMask:backing:defer:", initialisedWindow);
    standin::setResult("initWithFrame:", initialisedView);
    standin::clearCalls();

    m_window.create(480, 650);

    // All messages after the two initialisers must go to the objects they returned. The view's
    // WindowPtr is stored before setContentView:, so calls AppKit makes while installing the view
    // already find their window. The timer interval of 0.02 seconds asks for 50 ticks a second.
    EXPECT_THAT(
        standin::calls(),
        ElementsAreArray(Lines{
            "[NSWindow alloc] -> id(NSWindow#1)",
            // Style 0x800F: titled, closable, miniaturizable, resizable, full-size content.
            "[NSWindow#1 initWithContentRect:styleMask:backing:defer: NSRect(0,0,480,650) NSUInteger(32783) "
            "NSUInteger(2) BOOL(NO)] -> id(initialisedWindow)",
            "[View alloc] -> id(View#1)",
            "[View#1 initWithFrame: NSRect(0,0,480,650)] -> id(initialisedView)",
            "object_setInstanceVariable(initialisedView, WindowPtr, window)",
            "[initialisedWindow setContentView: id(initialisedView)] -> void",
            "[initialisedWindow becomeFirstResponder] -> BOOL(YES)",
            "[initialisedWindow makeKeyAndOrderFront: id(initialisedWindow)] -> void",
            "[initialisedWindow makeFirstResponder: id(initialisedView)] -> BOOL(YES)",
            "[NSTimer scheduledTimerWithTimeInterval:target:selector:userInfo:repeats: double(0.02) "
            "id(initialisedView) SEL(processTimerEvent:) id(nil) BOOL(YES)] -> id(NSTimer#1)",
        }));
    EXPECT_EQ(m_window.m_nativeWindow, initialisedWindow);
    EXPECT_EQ(m_window.m_nativeView, initialisedView);
    EXPECT_EQ(m_window.getWidth(), 480);
    EXPECT_EQ(m_window.getHeight(), 650);
    // The size is asserted before the element is read, and it also shows that create() starts one
    // timer and not two.
    ASSERT_EQ(standin::timers().size(), 1u);
    EXPECT_EQ(standin::timers()[0].target, initialisedView);
}

// Refresh only asks for a redraw. The log holds no onDraw and no drawing call, since AppKit sends
// drawRect: later.
TEST_F(MacBinding, RefreshMarksTheViewAsNeedingDisplay)
{
    createWindow();

    m_window.refresh();

    EXPECT_THAT(standin::calls(), ElementsAreArray(Lines{"[View#1 setNeedsDisplay: BOOL(YES)] -> void"}));
}

// The buffer is painted first, so that the byte comparison is not satisfied by an image of plain
// zeros.
TEST_F(MacBinding, FlushDrawsTheBackBufferItselfAndReleasesEveryTemporary)
{
    createWindow();
    paintBackBuffer();

    m_window.flush();

    EXPECT_THAT(standin::calls(), ElementsAreArray(presentation(1, 480, 650)));
    EXPECT_THAT(standin::liveGraphicsObjects(), IsEmpty());
    expectImageIsTheBackBuffer();
}

// Without a bitmap context there is no image to make or draw, so flush has to stop early, but the
// colour space already exists by then and must still be released.
TEST_F(MacBinding, FlushThatGetsNoBitmapContextReleasesTheColourSpaceOnly)
{
    struct Case
    {
        const char* name;
        bool create;
        const char* bitmapCall;
    };
    // The two cases reach the same NULL by different ways. An uncreated window has a 0 x 0 buffer,
    // so the row length is 0 and the pixel pointer NULL. A created one passes valid arguments, 480
    // x 4 = 1920 bytes per row, and is refused.
    const Case cases[] = {
        {"window not created: empty back buffer", false,
         "CGBitmapContextCreate(NULL, 0, 0, 8, 0, ColorSpace#1, 5) -> NULL"},
        {"CoreGraphics refuses the bitmap", true,
         "CGBitmapContextCreate(pixels, 480, 650, 8, 1920, ColorSpace#1, 5) -> NULL"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts over so that the object numbers begin at 1 again, as the expected lines
        // require.
        restartStandin();
        m_window = TestWindow();
        if (c.create)
            createWindow();
        else
            setUpApplication();
        // Only the created window needs a forced refusal. For the empty buffer the zero size alone
        // must lead to NULL.
        standin::failBitmapContexts(c.create);
        standin::clearCalls();

        m_window.flush();

        EXPECT_THAT(standin::calls(), ElementsAreArray(Lines{
                                          "CGColorSpaceCreateDeviceRGB() -> ColorSpace#1",
                                          c.bitmapCall,
                                          "CFRelease(ColorSpace#1)",
                                      }));
        EXPECT_THAT(standin::liveGraphicsObjects(), IsEmpty());
        // Checked for each case, because TearDown looks only once, after the last restart.
        EXPECT_THAT(standin::faults(), IsEmpty());
    }
}

// A message to nil answers zero in Objective-C, so the missing context turns into a NULL port. The
// drawing call is still made with it, and what matters is that the path runs on through both
// releases.
TEST_F(MacBinding, FlushWithNoCurrentContextStillReleasesEveryTemporary)
{
    createWindow();
    standin::setResult("currentContext", nullptr, "NSGraphicsContext");

    m_window.flush();

    EXPECT_THAT(standin::calls(), ElementsAreArray(Lines{
                                      "CGColorSpaceCreateDeviceRGB() -> ColorSpace#1",
                                      "CGBitmapContextCreate(pixels, 480, 650, 8, 1920, ColorSpace#1, 5) -> BitmapContext#1",
                                      "CFRelease(ColorSpace#1)",
                                      "CGBitmapContextCreateImage(BitmapContext#1) -> Image#1",
                                      "[NSGraphicsContext currentContext] -> id(nil)",
                                      "[nil graphicsPort] -> void*(nil)",
                                      "CGContextDrawImage(NULL, CGRect(0,0,480,650), Image#1)",
                                      "CGImageRelease(Image#1)",
                                      "CFRelease(BitmapContext#1)",
                                  }));
    EXPECT_THAT(standin::liveGraphicsObjects(), IsEmpty());
}

TEST_F(MacBinding, DrawRectDrawsTheRequestedAreaThenPresents)
{
    createWindow();

    ASSERT_TRUE(standin::drawRect(m_view, CGRectMake(10.7, 20.2, 100.6, 50.9)));

    EXPECT_THAT(standin::calls(), ElementsAreArray(join({
                                      {
                                          "object_getInstanceVariable(View#1, WindowPtr) -> window",
                                          "onDraw(10,20,111,71)",
                                      },
                                      presentation(1, 480, 650),
                                  })));
    EXPECT_THAT(standin::liveGraphicsObjects(), IsEmpty());
}

// A resize repaints the buffer but sends nothing to the screen; that is left to the next drawRect:
// or timer tick. The width of 300.5 is cut to 300.
TEST_F(MacBinding, SetFrameSizeResizesTheBackBufferAndDrawsWithoutPresenting)
{
    createWindow();

    ASSERT_TRUE(standin::setFrameSize(m_view, CGSize{300.5, 200.0}));

    EXPECT_THAT(standin::calls(), ElementsAreArray(Lines{
                                      "object_getInstanceVariable(View#1, WindowPtr) -> window",
                                      "onResize(300,200)",
                                      "onDraw(0,0,300,200)",
                                  }));
    EXPECT_EQ(m_window.getWidth(), 300);
    EXPECT_EQ(m_window.getHeight(), 200);
    // One word per pixel: 300 x 200 = 60000.
    EXPECT_EQ(m_window.m_backBuffer.m_pixels.size(), 60000u);
}

// AppKit counts y from the bottom and the window from the top. The location is cut to whole
// numbers before the flip, so 649.5 gives 650 - 649 = 1, and 0.5 gives 650 - 0 = 650. The flipped
// y thus runs from 0 up to the height itself.
TEST_F(MacBinding, PointerEventsReachOnMouseEventWithTheFlipAndTheButtonsHeld)
{
    struct Case
    {
        const char* selector;
        CGPoint location;
        // A bit mask with the primary button in bit 0 and the secondary in bit 1, so 3 means both
        // are held. The window receives it unchanged.
        unsigned long buttons;
        const char* locationResult;
        const char* dispatched;
    };
    const Case cases[] = {
        {"mouseDown:", {12.9, 649.5}, 1, "NSPoint(12.9,649.5)", "onMouseEvent(12,1,1)"},
        {"mouseDragged:", {0, 650}, 1, "NSPoint(0,650)", "onMouseEvent(0,0,1)"},
        {"mouseUp:", {40.2, 0}, 0, "NSPoint(40.2,0)", "onMouseEvent(40,650,0)"},
        // A press of the primary button while the secondary one is held.
        {"mouseDown:", {100, 325}, 3, "NSPoint(100,325)", "onMouseEvent(100,325,3)"},
        {"mouseMoved:", {479.99, 0.5}, 0, "NSPoint(479.99,0.5)", "onMouseEvent(479,650,0)"},
    };
    createWindow();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.selector) + " " + c.dispatched);
        id event = standin::makeEvent(c.location);
        standin::label(event, "event");
        // The button state is asked of the NSEvent class and not of the event, so it has to be set
        // separately, and before the event is sent.
        standin::setPressedMouseButtons(c.buttons);
        standin::clearCalls();

        ASSERT_TRUE(standin::pointerEvent(m_view, c.selector, event));

        EXPECT_THAT(standin::calls(), ElementsAreArray(Lines{
                                          "object_getInstanceVariable(View#1, WindowPtr) -> window",
                                          std::string("[event locationInWindow] -> ") + c.locationResult,
                                          "[NSEvent pressedMouseButtons] -> NSUInteger(" + std::to_string(c.buttons) + ")",
                                          c.dispatched,
                                      }));
    }
}

TEST_F(MacBinding, KeyPressesReachOnKeyEventAsPortableKeys)
{
    const unsigned long shift = 1ul << 17, control = 1ul << 18, option = 1ul << 19, command = 1ul << 20;
    // The key code decides for special and keypad keys, the character for the rest. So "+" is
    // KeyPadPlus from code 69 but plain '+' from code 24. Letters are delivered in lower case with
    // Shift as a modifier: "H" arrives as 'h' with KeyShift.
    struct Case
    {
        unsigned short keyCode;
        const char* characters;
        unsigned long flags;
        // An automatic repeat is delivered like a first press, with KeyRepeat added to the
        // modifiers.
        bool repeat;
        int key;
        int modifiers;
    };
    // Characters as AppKit gives them ignoring modifiers but Shift; the arrows and other
    // function keys carry private-use characters, which are never read.
    const Case cases[] = {
        {123, "\xef\x9c\x82", 0, false, KeyLeft, 0},
        {124, "\xef\x9c\x83", 0, true, KeyRight, KeyRepeat},
        {125, "\xef\x9c\x81", 0, false, KeyDown, 0},
        {126, "\xef\x9c\x80", shift, false, KeyUp, KeyShift},
        {36, "\r", 0, false, KeyEnter, 0},
        {76, "\x03", 0, false, KeyEnter, 0},
        {53, "\x1b", 0, false, KeyEscape, 0},
        {49, " ", 0, false, ' ', 0},
        {103, "\xef\x9c\x8e", 0, false, KeyF11, 0},
        {69, "+", 0, false, KeyPadPlus, 0},
        {78, "-", 0, false, KeyPadMinus, 0},
        {24, "=", command, false, '=', KeyCommand},
        {24, "+", command | shift, false, '+', KeyCommand | KeyShift},
        {27, "-", control, false, '-', KeyControl},
        {29, "0", control | option, false, '0', KeyControl | KeyAlt},
        {45, "n", 0, false, 'n', 0},
        {4, "H", shift, false, 'h', KeyShift},
        // The layout's letter, not the key's place: Q where a US keyboard has A.
        {0, "q", 0, false, 'q', 0},
    };
    createWindow();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.keyCode);
        id event = standin::makeKeyEvent(c.keyCode, c.characters, c.flags, c.repeat);
        standin::label(event, "event");
        standin::clearCalls();

        ASSERT_TRUE(standin::keyDown(m_view, event));

        const Lines& calls = standin::calls();
        // front() and back() on an empty vector are undefined, so an empty log must end the test
        // here.
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front(), "object_getInstanceVariable(View#1, WindowPtr) -> window");
        EXPECT_EQ(calls.back(), "onKeyEvent(" + std::to_string(c.key) + "," + std::to_string(c.modifiers) + ")");
        // Only the first and last lines are fixed by position. The reads of the event in between
        // are checked by presence, so the binding may reorder them without breaking the test.
        EXPECT_THAT(calls, ::testing::Contains("[event keyCode] -> ushort(" + std::to_string(c.keyCode) + ")"));
        EXPECT_THAT(calls, ::testing::Contains("[event modifierFlags] -> NSUInteger(" + std::to_string(c.flags) + ")"));
    }
}

// The empty string matters most here: a dead key has no first character, so the binding must cope
// with text of length zero. The letter outside ASCII shares key code 0 with "q" above, which is
// delivered, so the character must make the difference.
TEST_F(MacBinding, KeysOutsideThePortableSetAreNotDelivered)
{
    struct Case
    {
        unsigned short keyCode;
        const char* characters;
    };
    const Case cases[] = {
        {48, "\t"},
        {51, "\x7f"},                // Delete
        {122, "\xef\x9c\x84"},     // F1
        {41, ";"},
        {0, "\xc3\xa4"},            // a letter outside ASCII
        {0, ""},                     // a dead key
    };
    createWindow();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.keyCode);
        standin::clearCalls();
        ASSERT_TRUE(standin::keyDown(m_view, standin::makeKeyEvent(c.keyCode, c.characters, 0, false)));
        // Searches for the name anywhere in a line, because reading the event is allowed and only
        // the delivery is not.
        for (const std::string& line : standin::calls())
            EXPECT_EQ(line.find("onKeyEvent"), std::string::npos) << line;
    }
}

TEST_F(MacBinding, ZoomResizesTheContentAndDrawsTheBufferInCrispBlocks)
{
    createWindow();
    paintBackBuffer();

    EXPECT_EQ(m_window.setZoom(2), 2);
    // setZoom only asks the window for a new content size. The test sends the resize that AppKit
    // would send in answer, and 960 x 1300 at zoom 2 leaves the buffer at 480 x 650.
    ASSERT_TRUE(standin::setFrameSize(m_view, CGSize{960, 1300}));
    m_window.flush();
    // The flip is done in view points and the division by the zoom comes after it: (1300 - 1299) /
    // 2 = 0 and 201 / 2 = 100 in whole numbers. Dividing first would give 650 - 649 = 1 for y.
    ASSERT_TRUE(standin::pointerEvent(m_view, "mouseDown:", standin::makeEvent(CGPoint{201.5, 1299})));

    // The fill must precede the image or it would cover it. The interpolation quality is state of
    // the context and affects only later drawing, so it too has to be set before
    // CGContextDrawImage. At zoom 1 with a matching view, as in presentation(), neither step
    // appears.
    EXPECT_THAT(standin::calls(),
                ElementsAreArray(join({
                    {
                        "[NSWindow#1 setContentSize: NSSize(960,1300)] -> void",
                        "object_getInstanceVariable(View#1, WindowPtr) -> window",
                        "onResize(480,650)",
                        "onDraw(0,0,480,650)",
                        "CGColorSpaceCreateDeviceRGB() -> ColorSpace#1",
                        "CGBitmapContextCreate(pixels, 480, 650, 8, 1920, ColorSpace#1, 5) -> BitmapContext#1",
                        "CFRelease(ColorSpace#1)",
                        "CGBitmapContextCreateImage(BitmapContext#1) -> Image#1",
                        "[NSGraphicsContext currentContext] -> id(NSGraphicsContext#1)",
                        "[NSGraphicsContext#1 graphicsPort] -> void*(GraphicsPort#1)",
                        "CGContextSetRGBFillColor(GraphicsPort#1, 0, 0, 0, 1)",
                        "CGContextFillRect(GraphicsPort#1, CGRect(0,0,960,1300))",
                        "CGContextSetInterpolationQuality(GraphicsPort#1, 1)",
                        "CGContextDrawImage(GraphicsPort#1, CGRect(0,0,960,1300), Image#1)",
                        "CGImageRelease(Image#1)",
                        "CFRelease(BitmapContext#1)",
                        "object_getInstanceVariable(View#1, WindowPtr) -> window",
                        "[NSEvent#1 locationInWindow] -> NSPoint(201.5,1299)",
                        "[NSEvent pressedMouseButtons] -> NSUInteger(0)",
                        "onMouseEvent(100,0,0)",
                    },
                })));
    EXPECT_THAT(standin::liveGraphicsObjects(), IsEmpty());
}

TEST_F(MacBinding, FullScreenIsAppKitsOwnAndCentresTheBuffer)
{
    createWindow();
    // Each colour byte becomes a fraction of 255: 0x33 = 51 gives 0.2, 0x66 = 102 gives 0.4 and
    // 0x99 = 153 gives 0.6, the values expected in the fill call below.
    m_window.m_geometry.m_surround = 0x336699;
    m_window.setFullScreen(true);
    // Plays the part of AppKit, which resizes the view on entering full screen.
    ASSERT_TRUE(standin::setFrameSize(m_view, CGSize{1440, 900}));
    m_window.flush();
    m_window.setFullScreen(false);

    const Lines& calls = standin::calls();
    EXPECT_EQ(calls.front(), "[NSWindow#1 toggleFullScreen: id(nil)] -> void");
    EXPECT_THAT(calls, ::testing::Contains("onResize(480,650)"));
    EXPECT_THAT(calls, ::testing::Contains("CGContextSetRGBFillColor(GraphicsPort#1, 0.2, 0.4, 0.6, 1)"));
    // 1440 x 900 holds the 480 x 650 buffer once, centred: (480, 125) from the top.
    EXPECT_THAT(calls, ::testing::Contains("CGContextDrawImage(GraphicsPort#1, CGRect(480,125,480,650), Image#1)"));
    // Leaving sends the same toggle message as entering, and only then sets the content size back
    // to that of the buffer, so these must be the last two lines in this order.
    EXPECT_EQ(calls[calls.size() - 2], "[NSWindow#1 toggleFullScreen: id(nil)] -> void");
    EXPECT_EQ(calls.back(), "[NSWindow#1 setContentSize: NSSize(480,650)] -> void");
}

// NSView answers NO by default, and a view that refuses first responder status gets no keyDown:
// messages. The answer starts as NO so that the check needs the override to have run.
TEST_F(MacBinding, ViewTakesKeyEvents)
{
    createWindow();
    BOOL answer = NO;
    ASSERT_TRUE(standin::acceptsFirstResponder(m_view, answer));
    EXPECT_EQ(answer, YES);
}

// Fires the same timer twice to show that a tick leaves nothing behind: the second presentation
// creates its own objects, numbered 2, instead of reusing the first ones.
TEST_F(MacBinding, TimerTicksDrawsAndPresentsTheBackBufferItself)
{
    createWindow();
    paintBackBuffer();
    ASSERT_EQ(standin::timers().size(), 1u);

    ASSERT_TRUE(standin::fireTimer(standin::timers()[0]));
    ASSERT_TRUE(standin::fireTimer(standin::timers()[0]));

    // onTimerEvent comes before onDraw, so whatever the tick changes is already in the frame it
    // presents.
    EXPECT_THAT(standin::calls(), ElementsAreArray(join({
                                      {
                                          "object_getInstanceVariable(View#1, WindowPtr) -> window",
                                          "onTimerEvent",
                                          "onDraw(0,0,480,650)",
                                      },
                                      presentation(1, 480, 650),
                                      {
                                          "object_getInstanceVariable(View#1, WindowPtr) -> window",
                                          "onTimerEvent",
                                          "onDraw(0,0,480,650)",
                                      },
                                      presentation(2, 480, 650),
                                  })));
    EXPECT_THAT(standin::liveGraphicsObjects(), IsEmpty());
    expectImageIsTheBackBuffer();
}

// AppKit can call a view or delegate before its pointer to the C++ object is stored. The variable
// then reads as nil, and each entry function must return without following it.
TEST_F(MacBinding, EntryFunctionsDoNothingBeforeTheBackReferenceIsStored)
{
    setUpApplication();
    id view = standin::makeObject("View", "view");
    id delegate = standin::makeObject("AppDelegate", "delegate");
    ((void (*)(id, SEL, id))objc_msgSend)(NSApp, sel_getUid("setDelegate:"), delegate);
    // Built by hand, since no window was created here and so no timer was scheduled.
    const standin::TimerInfo timer{standin::makeObject("NSTimer"), 0.02, view, "processTimerEvent:", nil, YES};
    standin::setPressedMouseButtons(1);
    standin::clearCalls();

    int answer = -1;
    // The true result says only that the method was found and called. It holds here even though
    // the entry functions do nothing.
    ASSERT_TRUE(standin::finishLaunching(answer));
    ASSERT_TRUE(standin::drawRect(view, CGRectMake(0, 0, 480, 650)));
    ASSERT_TRUE(standin::setFrameSize(view, CGSize{300, 200}));
    for (const char* selector : {"mouseDown:", "mouseDragged:", "mouseUp:", "mouseMoved:"})
        ASSERT_TRUE(standin::pointerEvent(view, selector, standin::makeEvent(CGPoint{12, 12})));
    ASSERT_TRUE(standin::fireTimer(timer));
    ASSERT_TRUE(standin::keyDown(view, standin::makeKeyEvent(45, "n", 0, false)));

    // Nothing was started, so the launch is not reported as handled.
    EXPECT_EQ(answer, 0);
    // Expected eight times: one each for drawRect:, setFrameSize:, the timer and the key, and four
    // for the mouse selectors. Any further line would mean that an entry function went past the
    // missing pointer.
    const std::string noWindow = "object_getInstanceVariable(view, WindowPtr) -> nil";
    EXPECT_THAT(standin::calls(), ElementsAreArray(Lines{
                                      "object_getInstanceVariable(delegate, ApplicationPtr) -> nil",
                                      noWindow,
                                      noWindow,
                                      noWindow,
                                      noWindow,
                                      noWindow,
                                      noWindow,
                                      noWindow,
                                      noWindow,
                                  }));
    EXPECT_EQ(m_window.getWidth(), 0);
}

} // namespace
