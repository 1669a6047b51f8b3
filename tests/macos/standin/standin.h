// The test's side of the Objective-C runtime / AppKit / CoreGraphics stand-in: what the
// binding registered, one ordered log of every message and call it made, the results the
// test wants certain messages to give, and the deliveries AppKit would make (launch
// finished, draw, resize, pointer events, timer fires) by calling the registered
// implementations.
//
// Log lines:
//   messages  "[receiver selector Type(arg) ...] -> Type(result)" (C strings quoted), e.g.
//             "[NSWindow#1 initWithFrame: NSRect(0,0,480,650)] -> id(NSWindow#1)"
//   runtime   "class_addIvar(View, WindowPtr, 8, 3, Window*)"
//   graphics  "CGBitmapContextCreate(pixels, 480, 650, 8, 1920, ColorSpace#1, 5) -> BitmapContext#1"
//   notes     whatever the test adds with note()
// Objects are named by class and a count per class ("NSWindow#1"), classes by their name,
// other addresses by label() or else in hex; null is "nil" (objects) or "NULL" (graphics).
// Numbers are printed in their shortest exact form, so 0.02f and 0.02 read differently.
//
// Limits: one state for the whole process; reset() between tests. Messages to unknown
// objects, releases of null or freed objects and similar misuse are collected in faults().
#pragma once

#include <objc/message.h>
#include <objc/runtime.h>
#include <CoreGraphics/CoreGraphics.h>

#include <functional>
#include <string>
#include <vector>

extern "C" id NSApp;

namespace standin {

struct MethodInfo
{
    std::string selector;
    IMP implementation;
    std::string types;
};

struct IvarInfo
{
    std::string name;
    size_t size;
    uint8_t alignment;
    std::string types;
};

// A class made with objc_allocateClassPair.
struct ClassInfo
{
    std::string name;
    std::string superclass;
    size_t extraBytes;
    std::vector<MethodInfo> methods;
    std::vector<IvarInfo> ivars;
    bool registered;
};

struct TimerInfo
{
    id timer;
    double interval;
    id target;
    std::string selector;
    id userInfo;
    BOOL repeats;
};

// A colour space, bitmap context, image or graphics port.
struct GraphicsObject
{
    std::string kind;
    std::string label;
    int references;
    // Bitmap contexts: their parameters. Images: those of the context they were made from,
    // and a copy of its bytes at that moment.
    const void* data;
    size_t width;
    size_t height;
    size_t bitsPerComponent;
    size_t bytesPerRow;
    uint32_t bitmapInfo;
    const void* colorSpace;
    std::vector<unsigned char> bytes;
};

struct Drawing
{
    const void* context;
    CGRect rect;
    const void* image;
};

void reset();

const std::vector<std::string>& calls();
void clearCalls();
void note(const std::string& a_line);
// Names an address in the log (the application, the window, the back buffer's pixels,
// the entry functions).
void label(const void* a_address, const std::string& a_name);
std::string labelOf(const void* a_address);
const std::vector<std::string>& faults();

// Classes in the order objc_allocateClassPair made them.
std::vector<ClassInfo> classes();
const ClassInfo* classNamed(const std::string& a_name);
std::string classOf(id a_object);
// The value of an instance variable of an object; null when never set.
void* ivarValue(id a_object, const std::string& a_name);

// A fresh object of a class, named a_label or by its class and count.
id makeObject(const std::string& a_className, const std::string& a_label = "");
// A pointer event whose locationInWindow is a_location.
id makeEvent(CGPoint a_location);
// A key event: its keyCode, charactersIgnoringModifiers (as an NSString whose UTF8String
// is a_characters), modifierFlags and isARepeat.
id makeKeyEvent(unsigned short a_keyCode, const std::string& a_characters, unsigned long a_modifierFlags,
                bool a_repeat);
// From now on a_selector answers a_result (an object, nil or a graphics port) instead of
// the stand-in's default; sent to a class named a_className or its instances when given,
// else to anything.
void setResult(const std::string& a_selector, void* a_result, const std::string& a_className = "");
// What [NSEvent pressedMouseButtons] answers.
void setPressedMouseButtons(unsigned long a_mask);
// Called inside [NSApp run]; without one, run returns at once.
void setRunLoop(std::function<void()> a_loop);
// Makes every CGBitmapContextCreate fail, as CoreGraphics does for parameters it refuses.
void failBitmapContexts(bool a_fail);

// What the binding left with AppKit.
id applicationDelegate();
const std::vector<TimerInfo>& timers();

// Deliveries as AppKit makes them: each calls the implementation the object's class
// registered for the selector; false (and a fault) when there is none.
bool finishLaunching(int& a_result);
bool drawRect(id a_view, CGRect a_rect);
bool setFrameSize(id a_view, CGSize a_size);
bool pointerEvent(id a_view, const std::string& a_selector, id a_event);
bool fireTimer(const TimerInfo& a_timer);
bool keyDown(id a_view, id a_event);
// AppKit asking whether the view takes key events.
bool acceptsFirstResponder(id a_view, BOOL& a_answer);

const GraphicsObject* graphicsObject(const void* a_address);
// Colour spaces, bitmap contexts and images made and not yet released.
std::vector<std::string> liveGraphicsObjects();
const std::vector<Drawing>& drawings();

} // namespace standin
