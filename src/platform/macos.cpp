// The platform operations on macOS: AppKit, CoreGraphics and CoreFoundation reached through
// the Objective-C runtime's C interface only, so this stays a plain C++ file. At set-up two
// classes are registered at run time: AppDelegate, whose launch callback starts the
// application, and View, the content view whose draw, resize, pointer and timer methods
// are the entry functions below. Each entry function finds its Application or Window
// through an instance variable and hands over to the portable dispatch of windowing.cpp.
//
// Every message goes through objc_msgSend cast to the exact C signature of the method sent,
// so arguments and results travel in the registers the method expects.
//
// Zoom and full screen follow the framework's layout (the window's content size, AppKit's
// own full screen, the image drawn scaled without interpolation); AppKit's backing scale
// doubles everything on a high-density screen itself, smoothing the 1x picture.
// Limits: one application per process (the classes are registered once); the view binds
// only the primary button's events, plain motion and key presses (it accepts first
// responder and is made the window's first responder); setFrameSize: and
// drawRect: replace NSView's own without calling it; the timer's presentation draws into
// whatever graphics context is current when it fires.
#include "clock.h"
#include "platform.h"
#include "windowing.h"

#include <objc/message.h>
#include <objc/runtime.h>
#include <CoreFoundation/CoreFoundation.h>
#include <CoreGraphics/CoreGraphics.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>

// AppKit's headers are Objective-C; these are the few of its declarations this file needs,
// as AppKit declares them for 64-bit targets.
typedef CGRect NSRect;
typedef CGSize NSSize;
typedef CGPoint NSPoint;
typedef unsigned long NSUInteger;
typedef NSUInteger NSWindowStyleMask;
typedef NSUInteger NSBackingStoreType;
typedef double NSTimeInterval;
extern "C" id NSApp;

namespace {

// Titled | closable | miniaturizable | resizable | full-size content view.
const NSWindowStyleMask c_windowStyle = (1ul << 0) | (1ul << 1) | (1ul << 2) | (1ul << 3) | (1ul << 15);
const NSBackingStoreType c_backingStoreBuffered = 2;
const NSTimeInterval c_frameInterval = 1.0 / c_timerTicksPerSecond;
// NSEventModifierFlags bits.
const NSUInteger c_shiftKeyFlag = 1ul << 17;
const NSUInteger c_controlKeyFlag = 1ul << 18;
const NSUInteger c_optionKeyFlag = 1ul << 19;
const NSUInteger c_commandKeyFlag = 1ul << 20;
// Bytes red, green, blue, ignored in memory order: no alpha, default byte order.
const CGBitmapInfo c_bitmapInfo = kCGImageAlphaNoneSkipLast;

// class_addIvar takes the alignment as its base-2 logarithm.
constexpr uint8_t log2Of(size_t a_value)
{
    return a_value <= 1 ? 0 : static_cast<uint8_t>(1 + log2Of(a_value / 2));
}

id classNamed(const char* a_name)
{
    return (id)objc_getClass(a_name);
}

SEL selector(const char* a_name)
{
    return sel_getUid(a_name);
}

id sendId(id a_receiver, const char* a_selector)
{
    return ((id(*)(id, SEL))objc_msgSend)(a_receiver, selector(a_selector));
}

void sendVoid(id a_receiver, const char* a_selector)
{
    ((void (*)(id, SEL))objc_msgSend)(a_receiver, selector(a_selector));
}

void sendVoidId(id a_receiver, const char* a_selector, id a_argument)
{
    ((void (*)(id, SEL, id))objc_msgSend)(a_receiver, selector(a_selector), a_argument);
}

void* backReference(id a_object, const char* a_ivarName)
{
    void* pointer = nullptr;
    object_getInstanceVariable(a_object, a_ivarName, &pointer);
    return pointer;
}

// The portable key of a key event: keys without a character of their own by their virtual
// key code (the same on every layout), the others by their character ignoring modifiers
// but Shift, so the letters and marks follow the player's layout. 0 for a key outside the set.
int portableKey(unsigned short a_keyCode, const char* a_characters)
{
    switch (a_keyCode)
    {
    case 36:  // Return
    case 76:  // keypad Enter
        return KeyEnter;
    case 53:
        return KeyEscape;
    case 123:
        return KeyLeft;
    case 124:
        return KeyRight;
    case 125:
        return KeyDown;
    case 126:
        return KeyUp;
    case 103:
        return KeyF11;
    case 69:
        return KeyPadPlus;
    case 78:
        return KeyPadMinus;
    default:
        break;
    }
    if (!a_characters || a_characters[0] == '\0' || a_characters[1] != '\0')
        return 0;
    const char c = a_characters[0];
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 'a';
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '=' || c == '-' || c == '+')
        return c;
    return 0;
}

struct MethodEntry
{
    const char* selector;
    IMP implementation;
    const char* types;
};

// Creates, fills and registers one class: methods first, then its one instance variable,
// which must be added before registration.
void registerClass(const char* a_superclass, const char* a_name, std::initializer_list<MethodEntry> a_methods,
                   const char* a_ivarName, const char* a_ivarTypes)
{
    Class cls = objc_allocateClassPair((Class)objc_getClass(a_superclass), a_name, 0);
    for (const MethodEntry& method : a_methods)
        class_addMethod(cls, selector(method.selector), method.implementation, method.types);
    class_addIvar(cls, a_ivarName, sizeof(void*), log2Of(alignof(void*)), a_ivarTypes);
    objc_registerClassPair(cls);
}

} // namespace

// Entry functions: the implementations of the registered methods, called by AppKit.

int AppDidFinishLaunching(id a_self, SEL, id)
{
    Application* app = static_cast<Application*>(backReference(a_self, "ApplicationPtr"));
    // Nothing started, so nothing is reported as done.
    if (!app)
        return 0;
    return dispatchAppDidFinishLaunching(app);
}

void WindowOnDraw(id a_self, SEL, NSRect a_rect)
{
    Window* window = static_cast<Window*>(backReference(a_self, "WindowPtr"));
    if (!window)
        return;
    dispatchWindowOnDraw(window, a_rect.origin.x, a_rect.origin.y, a_rect.size.width, a_rect.size.height);
}

void WindowOnResize(id a_self, SEL, NSSize a_size)
{
    Window* window = static_cast<Window*>(backReference(a_self, "WindowPtr"));
    if (!window)
        return;
    dispatchWindowOnResize(window, a_size.width, a_size.height);
}

void WindowOnMouseEvent(id a_self, SEL, id a_event)
{
    Window* window = static_cast<Window*>(backReference(a_self, "WindowPtr"));
    if (!window)
        return;
    NSPoint location = ((NSPoint(*)(id, SEL))objc_msgSend)(a_event, selector("locationInWindow"));
    NSUInteger buttons =
        ((NSUInteger(*)(id, SEL))objc_msgSend)(classNamed("NSEvent"), selector("pressedMouseButtons"));
    dispatchWindowOnMouseEvent(window, location.x, location.y, buttons);
}

void WindowOnTimerEvent(id a_self, SEL, id)
{
    Window* window = static_cast<Window*>(backReference(a_self, "WindowPtr"));
    if (!window)
        return;
    dispatchWindowOnTimerEvent(window);
}

void WindowOnKeyEvent(id a_self, SEL, id a_event)
{
    Window* window = static_cast<Window*>(backReference(a_self, "WindowPtr"));
    if (!window)
        return;
    const unsigned short keyCode = ((unsigned short (*)(id, SEL))objc_msgSend)(a_event, selector("keyCode"));
    id characters = sendId(a_event, "charactersIgnoringModifiers");
    const char* text = ((const char* (*)(id, SEL))objc_msgSend)(characters, selector("UTF8String"));
    const int key = portableKey(keyCode, text);
    if (key == 0)
        return;
    const NSUInteger flags = ((NSUInteger(*)(id, SEL))objc_msgSend)(a_event, selector("modifierFlags"));
    const BOOL repeat = ((BOOL(*)(id, SEL))objc_msgSend)(a_event, selector("isARepeat"));
    const int modifiers = ((flags & c_shiftKeyFlag) ? KeyShift : 0) | ((flags & c_controlKeyFlag) ? KeyControl : 0) |
                          ((flags & c_optionKeyFlag) ? KeyAlt : 0) | ((flags & c_commandKeyFlag) ? KeyCommand : 0) |
                          (repeat ? KeyRepeat : 0);
    dispatchWindowOnKeyEvent(window, key, modifiers);
}

// NSView declines key events unless it says it takes them.
BOOL ViewAcceptsFirstResponder(id, SEL)
{
    return YES;
}

bool platformSetUp()
{
    registerClass("NSObject", "AppDelegate",
                  {
                      {"applicationDidFinishLaunching:", (IMP)AppDidFinishLaunching, "i@:@"},
                  },
                  "ApplicationPtr", "Application*");

    // One implementation serves every pointer event: the receiver tells them apart by the
    // buttons held.
    registerClass("NSView", "View",
                  {
                      {"drawRect:", (IMP)WindowOnDraw, "v@:"},
                      {"setFrameSize:", (IMP)WindowOnResize, "v@:"},
                      {"mouseDown:", (IMP)WindowOnMouseEvent, "v@:"},
                      {"mouseDragged:", (IMP)WindowOnMouseEvent, "v@:"},
                      {"mouseUp:", (IMP)WindowOnMouseEvent, "v@:"},
                      {"mouseMoved:", (IMP)WindowOnMouseEvent, "v@:"},
                      {"processTimerEvent:", (IMP)WindowOnTimerEvent, "v@:"},
                      {"keyDown:", (IMP)WindowOnKeyEvent, "v@:@"},
                      {"acceptsFirstResponder", (IMP)ViewAcceptsFirstResponder, "c@:"},
                  },
                  "WindowPtr", "Window*");

    // AppKit keeps the shared application in NSApp.
    sendId(classNamed("NSApplication"), "sharedApplication");
    return true;
}

// The set-up above cannot fail, so there is never anything to explain.
void platformExplainSetUpFailure() {}

int platformRun(Application& a_app)
{
    id pool = sendId(sendId(classNamed("NSAutoreleasePool"), "alloc"), "init");
    id delegate = sendId(sendId(classNamed("AppDelegate"), "alloc"), "init");
    object_setInstanceVariable(delegate, "ApplicationPtr", &a_app);
    sendVoidId(NSApp, "setDelegate:", delegate);
    sendVoid(NSApp, "run");
    // The delegate stays: AppKit holds it only weakly, and it lives as long as the process.
    sendVoid(pool, "release");
    return 0;
}

void platformOpenWindow(Window& a_window, int a_width, int a_height)
{
    const NSRect frame = CGRectMake(0, 0, static_cast<CGFloat>(a_width), static_cast<CGFloat>(a_height));

    a_window.m_nativeWindow = sendId(classNamed("NSWindow"), "alloc");
    a_window.m_nativeWindow =
        ((id(*)(id, SEL, NSRect, NSWindowStyleMask, NSBackingStoreType, BOOL))objc_msgSend)(
            (id)a_window.m_nativeWindow, selector("initWithContentRect:styleMask:backing:defer:"), frame,
            c_windowStyle, c_backingStoreBuffered, NO);
    id nativeWindow = (id)a_window.m_nativeWindow;

    id view = ((id(*)(id, SEL, NSRect))objc_msgSend)(sendId(classNamed("View"), "alloc"),
                                                     selector("initWithFrame:"), frame);
    a_window.m_nativeView = view;
    object_setInstanceVariable(view, "WindowPtr", &a_window);

    sendVoidId(nativeWindow, "setContentView:", view);
    ((BOOL(*)(id, SEL))objc_msgSend)(nativeWindow, selector("becomeFirstResponder"));
    sendVoidId(nativeWindow, "makeKeyAndOrderFront:", nativeWindow);
    // Key presses go to the first responder, which otherwise stays the window itself.
    ((BOOL(*)(id, SEL, id))objc_msgSend)(nativeWindow, selector("makeFirstResponder:"), view);
}

void platformStartFrameTimer(Window& a_window)
{
    // The run loop keeps the timer firing; nothing else needs to hold it.
    ((id(*)(id, SEL, NSTimeInterval, id, SEL, id, BOOL))objc_msgSend)(
        classNamed("NSTimer"), selector("scheduledTimerWithTimeInterval:target:selector:userInfo:repeats:"),
        c_frameInterval, (id)a_window.m_nativeView, selector("processTimerEvent:"), nil, YES);
}

void platformMarkNeedsDisplay(Window& a_window)
{
    ((void (*)(id, SEL, BOOL))objc_msgSend)((id)a_window.m_nativeView, selector("setNeedsDisplay:"), YES);
}

void platformPresent(Window& a_window)
{
    Image& buffer = a_window.m_backBuffer;
    const size_t width = buffer.m_width;
    const size_t height = buffer.m_height;

    // The bitmap context wraps the back buffer's own words: nothing is converted or copied.
    CGColorSpaceRef colorSpace = CGColorSpaceCreateDeviceRGB();
    CGContextRef bitmap =
        CGBitmapContextCreate(buffer.m_pixels.data(), width, height, 8, width * 4, colorSpace, c_bitmapInfo);
    CFRelease(colorSpace);
    // CoreGraphics refuses an empty buffer, and CFRelease must never see the null it returns.
    if (!bitmap)
        return;
    CGImageRef image = CGBitmapContextCreateImage(bitmap);

    id graphicsContext = sendId(classNamed("NSGraphicsContext"), "currentContext");
    void* graphicsPort = ((void* (*)(id, SEL))objc_msgSend)(graphicsContext, selector("graphicsPort"));
    CGContextRef port = static_cast<CGContextRef>(graphicsPort);
    const ViewGeometry& geometry = a_window.m_geometry;
    if (geometry.m_scale == 1 && !geometry.m_fullScreen)
        CGContextDrawImage(port, CGRectMake(0, 0, static_cast<CGFloat>(width), static_cast<CGFloat>(height)), image);
    else
    {
        // Zoomed or full screen: crisp blocks on the surround, the buffer's top-left at the
        // layout's origin (CoreGraphics counts y from the bottom).
        const uint32_t surround = geometry.m_surround;
        CGContextSetRGBFillColor(port, ((surround >> 16) & 0xff) / 255.0, ((surround >> 8) & 0xff) / 255.0,
                                 (surround & 0xff) / 255.0, 1.0);
        CGContextFillRect(port, CGRectMake(0, 0, geometry.m_drawableWidth, geometry.m_drawableHeight));
        CGContextSetInterpolationQuality(port, kCGInterpolationNone);
        const CGFloat shownWidth = static_cast<CGFloat>(width) * geometry.m_scale;
        const CGFloat shownHeight = static_cast<CGFloat>(height) * geometry.m_scale;
        CGContextDrawImage(port,
                           CGRectMake(geometry.m_originX, geometry.m_drawableHeight - geometry.m_originY - shownHeight,
                                      shownWidth, shownHeight),
                           image);
    }

    CGImageRelease(image);
    CFRelease(bitmap);
}

// Sound is not bound on this platform yet: the game plays silent there.
void platformSetWindowSize(Window& a_window, int a_width, int a_height)
{
    ((void (*)(id, SEL, NSSize))objc_msgSend)((id)a_window.m_nativeWindow, selector("setContentSize:"),
                                              CGSize{static_cast<CGFloat>(a_width), static_cast<CGFloat>(a_height)});
}

// AppKit keeps windows on their screen itself; the zoom is limited only by its range here.
bool platformScreenSize(Window&, int&, int&)
{
    return false;
}

// AppKit's own full screen toggles: the state is the framework's, so both ways send it.
bool platformSetFullScreen(Window& a_window, bool)
{
    sendVoidId((id)a_window.m_nativeWindow, "toggleFullScreen:", nil);
    return true;
}

bool platformOpenAudio(int, int, AudioPull, void*, const char*& a_reason)
{
    a_reason = "this build has no sound on macOS";
    return false;
}

void platformRecordSaved()
{
    // Files written are kept: nothing to do.
}

void platformStartUpProgress(int, int)
{
    // The start-up runs before the event loop: nothing to show or to let run.
}
