// The stand-in's behaviour: the Objective-C runtime functions, the recorder behind
// objc_msgSend with the few AppKit answers the binding relies on, and the CoreGraphics /
// CoreFoundation calls, all logged in one ordered list (see standin.h for its format).
//
// Handles (id, Class, SEL, Ivar, CG references) are the addresses of records kept here and
// are never dereferenced by anyone else. AppKit's defaults: alloc makes an object of the
// receiving class, init... answers its receiver, sharedApplication makes NSApp once,
// currentContext a graphics context, graphicsPort a drawing target, the timer message a
// timer; anything else answers zero.
#include "standin.h"

#include <charconv>
#include <cstdio>
#include <deque>
#include <map>
#include <set>

// Stays null until the first sharedApplication message. finishMessage<void> compares receivers
// with it, so setDelegate: and run have an effect only once the application exists.
id NSApp = nullptr;

namespace standin {
namespace {

// One record serves instances and classes alike; its address is the handle the binding holds.
// Records are made in newRecord and stay where they are until reset().
struct ObjectRecord
{
    std::string label;
    std::string className;
    // A class record has its own name as className, so classOf() gives the same answer for a class
    // and for its instances, and scripted results match both.
    bool isClass = false;
    // Values by variable name, holding only those set. Whether a variable is declared at all is
    // decided by the class's ClassInfo, not by this map.
    std::map<std::string, void*> ivars;
    CGPoint location{0, 0};
    // Key events, and the NSString of their characters.
    unsigned short keyCode = 0;
    unsigned long modifierFlags = 0;
    bool repeat = false;
    id characters = nullptr;
    // finishMessage<const char*> hands out a pointer into this string, so it must not change once
    // the event has been delivered.
    std::string text;
};

// A message between beginMessage, which logs it, and finishMessage, which works out its result and
// appends it to the same line.
struct PendingMessage
{
    id receiver;
    std::string selector;
    std::vector<Arg> args;
    // Line number counted since reset(), including lines that clearCalls() has dropped; subtract
    // clearedLines to get an index into calls.
    size_t line;
};

struct State
{
    std::vector<std::string> calls;
    // Lines dropped by clearCalls(), so that a message still running keeps its line number.
    size_t clearedLines = 0;
    std::vector<std::string> faults;
    std::map<const void*, std::string> labels;

    std::deque<ObjectRecord> objects;
    std::map<const void*, ObjectRecord*> objectAt;
    std::map<std::string, ObjectRecord*> classObjects;
    // Last number given per class name. Graphics kinds count under "graphics " plus the kind, so
    // an object class with the same name as a kind keeps its own numbering.
    std::map<std::string, int> counts;
    std::deque<ClassInfo> classInfos;
    std::map<std::string, ClassInfo*> classInfoNamed;
    // The set gives each name one node whose address never moves; that address is the SEL.
    std::set<std::string> selectorNames;
    std::map<const void*, const std::string*> selectorAt;
    // Entries are never removed before reset(), not even by clearCalls(), because beginMessage
    // gives out indexes into this list.
    std::vector<PendingMessage> messages;

    // Keyed by selector and class name; an empty class name stands for any receiver.
    std::map<std::pair<std::string, std::string>, void*> results;
    unsigned long pressedButtons = 0;
    std::function<void()> runLoop;
    bool failBitmaps = false;
    id delegate = nullptr;
    std::vector<TimerInfo> timers;

    std::deque<GraphicsObject> graphics;
    std::map<const void*, GraphicsObject*> graphicsAt;
    std::vector<Drawing> drawings;
};

// Built on first use, so calls made while other files' static objects are being constructed find
// it ready.
State& state()
{
    static State s_state;
    return s_state;
}

// The classes objc_getClass finds without anyone having made them. objc_allocateClassPair refuses
// these names, and a name that is neither here nor registered at run time answers nil.
const std::set<std::string>& systemClasses()
{
    static const std::set<std::string> s_names = {
        "NSObject", "NSView",   "NSApplication",     "NSAutoreleasePool", "NSWindow",
        "NSTimer",  "NSEvent", "NSGraphicsContext", "NSNotification", "NSString",
    };
    return s_names;
}

// Records and prints the problem, then returns: callers carry on or bail out by themselves, so one
// test run can collect several faults.
void fault(const std::string& a_what)
{
    state().faults.push_back(a_what);
    std::printf("stand-in fault: %s\n", a_what.c_str());
}

std::string number(double a_value)
{
    char buffer[64];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, a_value);
    return std::string(buffer, result.ptr);
}

// Where BOOL is a signed char it can hold values other than YES and NO; those are shown as their
// number so that a test sees them.
std::string boolText(BOOL a_value)
{
    return a_value == YES ? "YES" : a_value == NO ? "NO" : std::to_string(a_value);
}

std::string rectText(CGRect a_rect)
{
    return number(a_rect.origin.x) + "," + number(a_rect.origin.y) + "," + number(a_rect.size.width) + "," +
           number(a_rect.size.height);
}

// Looks the address up without reading through it, so any pointer may be passed. Null, selectors
// and graphics references all give null.
ObjectRecord* objectOf(const void* a_handle)
{
    auto found = state().objectAt.find(a_handle);
    return found == state().objectAt.end() ? nullptr : found->second;
}

GraphicsObject* graphicsOf(const void* a_handle)
{
    auto found = state().graphicsAt.find(a_handle);
    return found == state().graphicsAt.end() ? nullptr : found->second;
}

// For graphics arguments, where null reads "NULL"; labelOf alone would say "nil".
std::string graphicsLabel(const void* a_handle)
{
    return a_handle ? labelOf(a_handle) : "NULL";
}

// Turns a function pointer into a plain address, so that a name given with label() also shows for
// implementations.
const void* handleOf(IMP a_implementation)
{
    return reinterpret_cast<const void*>(a_implementation);
}

// Makes the record and enters it in objectAt, without which objectOf would not know the handle.
// Only unnamed records use up a number: two unnamed NSWindows with a named one between them are
// NSWindow#1 and NSWindow#2.
ObjectRecord& newRecord(const std::string& a_className, const std::string& a_label)
{
    State& s = state();
    s.objects.emplace_back();
    ObjectRecord& record = s.objects.back();
    record.className = a_className;
    record.label = a_label.empty() ? a_className + "#" + std::to_string(++s.counts[a_className]) : a_label;
    s.objectAt[&record] = &record;
    return record;
}

id newObject(const std::string& a_className, const std::string& a_label = "")
{
    return reinterpret_cast<id>(&newRecord(a_className, a_label));
}

// Makes the class's record on first request and returns the same one afterwards, so class handles
// for one name compare equal.
ObjectRecord& classRecord(const std::string& a_name)
{
    State& s = state();
    auto found = s.classObjects.find(a_name);
    if (found != s.classObjects.end())
        return *found->second;
    ObjectRecord& record = newRecord(a_name, a_name);
    record.isClass = true;
    s.classObjects[a_name] = &record;
    return record;
}

// Null for instances and unknown handles, but also for the system classes, which have a record and
// no ClassInfo. That is why methods and variables can be added only to classes made at run time.
ClassInfo* classInfoOf(const void* a_class)
{
    const ObjectRecord* record = objectOf(a_class);
    if (!record || !record->isClass)
        return nullptr;
    auto found = state().classInfoNamed.find(record->className);
    return found == state().classInfoNamed.end() ? nullptr : found->second;
}

// The first thing a_find finds in a_className or its superclasses; only classes made at run
// time have methods or instance variables here.
template <class T, class Find>
T* findInHierarchy(const std::string& a_className, Find a_find)
{
    // The walk ends at the first name without a ClassInfo. For a class View made from NSView it
    // looks in View, then finds no entry for "NSView" and stops; an empty superclass name ends it
    // the same way.
    auto found = state().classInfoNamed.find(a_className);
    while (found != state().classInfoNamed.end())
    {
        // The class itself is asked before its superclass, so an overriding method wins over the
        // inherited one.
        if (T* hit = a_find(*found->second))
            return hit;
        found = state().classInfoNamed.find(found->second->superclass);
    }
    return nullptr;
}

// The result points into the class's ivars vector and also serves as the Ivar handle. It stays
// valid once the class is registered, because class_addIvar then adds nothing more.
IvarInfo* findIvar(const ObjectRecord& a_object, const std::string& a_name)
{
    return findInHierarchy<IvarInfo>(a_object.className, [&](ClassInfo& a_class) -> IvarInfo* {
        for (IvarInfo& ivar : a_class.ivars)
            if (ivar.name == a_name)
                return &ivar;
        return nullptr;
    });
}

IMP findImplementation(id a_object, const std::string& a_selector)
{
    const ObjectRecord* record = objectOf(a_object);
    if (!record)
        return nullptr;
    MethodInfo* method = findInHierarchy<MethodInfo>(record->className, [&](ClassInfo& a_class) -> MethodInfo* {
        for (MethodInfo& candidate : a_class.methods)
            if (candidate.selector == a_selector)
                return &candidate;
        return nullptr;
    });
    return method ? method->implementation : nullptr;
}

// Gives "?" for a selector that sel_getUid has not handed out since the last reset().
std::string selectorName(SEL a_selector)
{
    auto found = state().selectorAt.find(a_selector);
    return found == state().selectorAt.end() ? "?" : *found->second;
}

// Visitor over the types an Arg can hold, one overload each. Several finishMessage versions use it
// for results too, so a value reads the same as an argument and as an answer. Changing a text here
// changes the log lines tests compare with.
struct ArgText
{
    std::string operator()(id a_value) const { return "id(" + labelOf(a_value) + ")"; }
    std::string operator()(SEL a_value) const { return "SEL(" + selectorName(a_value) + ")"; }
    std::string operator()(CGRect a_value) const { return "NSRect(" + rectText(a_value) + ")"; }
    std::string operator()(CGSize a_value) const
    {
        return "NSSize(" + number(a_value.width) + "," + number(a_value.height) + ")";
    }
    std::string operator()(CGPoint a_value) const
    {
        return "NSPoint(" + number(a_value.x) + "," + number(a_value.y) + ")";
    }
    std::string operator()(unsigned long a_value) const { return "NSUInteger(" + std::to_string(a_value) + ")"; }
    std::string operator()(BOOL a_value) const { return "BOOL(" + boolText(a_value) + ")"; }
    std::string operator()(double a_value) const { return "double(" + number(a_value) + ")"; }
    std::string operator()(void* a_value) const { return "void*(" + labelOf(a_value) + ")"; }
    std::string operator()(unsigned short a_value) const { return "ushort(" + std::to_string(a_value) + ")"; }
    std::string operator()(const char* a_value) const
    {
        return a_value ? "char*(\"" + std::string(a_value) + "\")" : "char*(NULL)";
    }
};

void logLine(const std::string& a_line)
{
    state().calls.push_back(a_line);
}

// The message being finished, copied: nested messages may grow the list meanwhile.
PendingMessage finishing(size_t a_message)
{
    return state().messages.at(a_message);
}

// Appends the result to the line beginMessage wrote, not to the last line: messages sent meanwhile
// have their own lines below it.
void logResult(const PendingMessage& a_message, const std::string& a_result)
{
    State& s = state();
    if (a_message.line >= s.clearedLines)
        s.calls.at(a_message.line - s.clearedLines) += " -> " + a_result;
}

// True only for the class object itself, not for its instances, so class messages such as
// currentContext are not answered when sent to an object.
bool isClassNamed(id a_object, const char* a_name)
{
    const ObjectRecord* record = objectOf(a_object);
    return record && record->isClass && record->className == a_name;
}

// Null when there are too few arguments or the argument has another type; nothing is converted, so
// an int-like value never passes as a double.
template <class T>
const T* argAt(const PendingMessage& a_message, size_t a_index)
{
    return a_index < a_message.args.size() ? std::get_if<T>(&a_message.args[a_index]) : nullptr;
}

// The test's result for a message, if it set one: for the receiver's class first.
bool scriptedResult(const PendingMessage& a_message, void*& a_result)
{
    const std::map<std::pair<std::string, std::string>, void*>& results = state().results;
    const std::string className = classOf(a_message.receiver);
    // A result set for the receiver's exact class beats one set for any receiver. Superclasses are
    // not tried: a result set for NSView does not reach a View made from it.
    for (const std::string& key : {className, std::string()})
    {
        auto found = results.find({a_message.selector, key});
        if (found != results.end())
        {
            // The stored result may be null, so success is reported by the return value; a test
            // can thus script a nil answer.
            a_result = found->second;
            return true;
        }
    }
    return false;
}

// Keeps the timer's arguments for timers() and fireTimer. With a wrong signature the timer object
// is still answered to the sender, but a fault is raised and nothing is listed.
void recordTimer(const PendingMessage& a_message, id a_timer)
{
    const double* interval = argAt<double>(a_message, 0);
    id const* target = argAt<id>(a_message, 1);
    SEL const* selector = argAt<SEL>(a_message, 2);
    id const* userInfo = argAt<id>(a_message, 3);
    const BOOL* repeats = argAt<BOOL>(a_message, 4);
    if (a_message.args.size() != 5 || !interval || !target || !selector || !userInfo || !repeats)
    {
        fault("timer scheduled with a signature other than (double, id, SEL, id, BOOL)");
        return;
    }
    state().timers.push_back(TimerInfo{a_timer, *interval, *target, selectorName(*selector), *userInfo, *repeats});
}

// Gives up one reference. The record stays in place at zero, which is how a second release is
// recognised and reported as already freed. Graphics ports are refused because the receiver of
// graphicsPort does not own them.
void release(const void* a_object, const char* a_function)
{
    GraphicsObject* object = graphicsOf(a_object);
    if (!object || object->kind == "GraphicsPort")
    {
        fault(std::string(a_function) + " of an object it does not own: " + labelOf(a_object));
        return;
    }
    if (object->references <= 0)
    {
        fault(std::string(a_function) + " of " + object->label + ", already freed");
        return;
    }
    // A bitmap context holds a reference on its colour space. Space made: 1; context made: 2;
    // caller releases the space: 1; last release of the context: 0. Without this step the space
    // would remain in liveGraphicsObjects().
    if (--object->references == 0 && object->kind == "BitmapContext")
        release(object->colorSpace, "the bitmap context's release");
}

GraphicsObject& newGraphics(const std::string& a_kind)
{
    State& s = state();
    s.graphics.emplace_back();
    GraphicsObject& object = s.graphics.back();
    object.kind = a_kind;
    object.label = a_kind + "#" + std::to_string(++s.counts["graphics " + a_kind]);
    // Created objects start with the one reference their creator must release; a port starts at
    // zero because nobody releases it.
    object.references = a_kind == "GraphicsPort" ? 0 : 1;
    object.data = nullptr;
    object.width = object.height = object.bitsPerComponent = object.bytesPerRow = 0;
    object.bitmapInfo = 0;
    object.colorSpace = nullptr;
    s.graphicsAt[&object] = &object;
    return object;
}

} // namespace

// Drops the whole state, so every handle given out before, selectors and classes included, is
// unknown afterwards and must be fetched again. NSApp lives outside the state and needs clearing
// separately.
void reset()
{
    state() = State();
    NSApp = nullptr;
}

const std::vector<std::string>& calls()
{
    return state().calls;
}

void clearCalls()
{
    // Must come before the clear, while the size is still known; logResult relies on the sum to
    // find the lines of messages still running.
    state().clearedLines += state().calls.size();
    state().calls.clear();
}

void note(const std::string& a_line)
{
    logLine(a_line);
}

// Takes precedence over the name a record carries, so it can also rename an object made by the
// binding. A later call for the same address replaces the name.
void label(const void* a_address, const std::string& a_name)
{
    state().labels[a_address] = a_name;
}

// Tries the test's own names first, then object records, then graphics, and falls back to the
// address as text. The fallback varies from run to run, so label any address whose log line a test
// compares.
std::string labelOf(const void* a_address)
{
    if (!a_address)
        return "nil";
    State& s = state();
    auto named = s.labels.find(a_address);
    if (named != s.labels.end())
        return named->second;
    if (const ObjectRecord* object = objectOf(a_address))
        return object->label;
    if (const GraphicsObject* object = graphicsOf(a_address))
        return object->label;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%p", a_address);
    return buffer;
}

const std::vector<std::string>& faults()
{
    return state().faults;
}

// A copy, which later registrations do not change; classNamed instead points at the live entry.
std::vector<ClassInfo> classes()
{
    return std::vector<ClassInfo>(state().classInfos.begin(), state().classInfos.end());
}

const ClassInfo* classNamed(const std::string& a_name)
{
    auto found = state().classInfoNamed.find(a_name);
    return found == state().classInfoNamed.end() ? nullptr : found->second;
}

std::string classOf(id a_object)
{
    const ObjectRecord* record = objectOf(a_object);
    return record ? record->className : "";
}

// Reads the stored value without logging and without checking that the variable is declared;
// object_getInstanceVariable makes that check before it calls this.
void* ivarValue(id a_object, const std::string& a_name)
{
    const ObjectRecord* record = objectOf(a_object);
    if (!record)
        return nullptr;
    auto found = record->ivars.find(a_name);
    return found == record->ivars.end() ? nullptr : found->second;
}

// Makes the object directly, with no alloc message in the log. The class name is not checked
// against the known classes, but it decides which methods a delivery finds.
id makeObject(const std::string& a_className, const std::string& a_label)
{
    return newObject(a_className, a_label);
}

id makeEvent(CGPoint a_location)
{
    id event = newObject("NSEvent");
    objectOf(event)->location = a_location;
    return event;
}

// Makes two objects, so it uses up a number for NSEvent and one for NSString. The text goes on the
// string object, which the event refers to, just as the binding reads it:
// charactersIgnoringModifiers first, then UTF8String.
id makeKeyEvent(unsigned short a_keyCode, const std::string& a_characters, unsigned long a_modifierFlags,
                bool a_repeat)
{
    id event = newObject("NSEvent");
    id characters = newObject("NSString");
    objectOf(characters)->text = a_characters;
    ObjectRecord* record = objectOf(event);
    record->keyCode = a_keyCode;
    record->modifierFlags = a_modifierFlags;
    record->repeat = a_repeat;
    record->characters = characters;
    return event;
}

// Consulted only for messages that return an object or a void*; numbers, points and BOOLs come
// from the event records or the defaults. Setting the same selector and class again replaces the
// earlier result.
void setResult(const std::string& a_selector, void* a_result, const std::string& a_className)
{
    state().results[{a_selector, a_className}] = a_result;
}

void setPressedMouseButtons(unsigned long a_mask)
{
    state().pressedButtons = a_mask;
}

void setRunLoop(std::function<void()> a_loop)
{
    state().runLoop = std::move(a_loop);
}

void failBitmapContexts(bool a_fail)
{
    state().failBitmaps = a_fail;
}

id applicationDelegate()
{
    return state().delegate;
}

const std::vector<TimerInfo>& timers()
{
    return state().timers;
}

namespace {

// First step of every delivery: finds the method in the receiver's class or its superclasses, and
// raises the fault the callers turn into false. A null receiver ends here too, for instance when
// no delegate was set.
IMP deliverable(id a_receiver, const std::string& a_selector)
{
    IMP implementation = findImplementation(a_receiver, a_selector);
    if (!implementation)
        fault("no implementation of " + a_selector + " for " + labelOf(a_receiver));
    return implementation;
}

} // namespace

// Needs a delegate set through [NSApp setDelegate:]. a_result is written only when the function
// returns true.
bool finishLaunching(int& a_result)
{
    const char* name = "applicationDidFinishLaunching:";
    IMP implementation = deliverable(state().delegate, name);
    if (!implementation)
        return false;
    id notification = newObject("NSNotification");
    // An IMP has to be cast to the implementation's real signature before the call, here one
    // returning int. The delivery itself writes no log line; only what the implementation does
    // appears.
    a_result = ((int (*)(id, SEL, id))implementation)(state().delegate, sel_getUid(name), notification);
    return true;
}

// The rectangle travels by value, so the registered implementation must really take (id, SEL,
// CGRect); the type string given to class_addMethod is not checked here.
bool drawRect(id a_view, CGRect a_rect)
{
    IMP implementation = deliverable(a_view, "drawRect:");
    if (!implementation)
        return false;
    ((void (*)(id, SEL, CGRect))implementation)(a_view, sel_getUid("drawRect:"), a_rect);
    return true;
}

bool setFrameSize(id a_view, CGSize a_size)
{
    IMP implementation = deliverable(a_view, "setFrameSize:");
    if (!implementation)
        return false;
    ((void (*)(id, SEL, CGSize))implementation)(a_view, sel_getUid("setFrameSize:"), a_size);
    return true;
}

// Works for any selector whose implementation takes a single object and returns nothing, such as
// mouseDown:.
bool pointerEvent(id a_view, const std::string& a_selector, id a_event)
{
    IMP implementation = deliverable(a_view, a_selector);
    if (!implementation)
        return false;
    ((void (*)(id, SEL, id))implementation)(a_view, sel_getUid(a_selector.c_str()), a_event);
    return true;
}

// Passes the timer itself as the argument and ignores interval and repeats, so a test may fire as
// often as it likes. If the handler schedules another timer, the vector behind timers() may move;
// a_timer is not read after the call, but a caller looping over timers() must allow for it.
bool fireTimer(const TimerInfo& a_timer)
{
    IMP implementation = deliverable(a_timer.target, a_timer.selector);
    if (!implementation)
        return false;
    ((void (*)(id, SEL, id))implementation)(a_timer.target, sel_getUid(a_timer.selector.c_str()), a_timer.timer);
    return true;
}

bool keyDown(id a_view, id a_event)
{
    IMP implementation = deliverable(a_view, "keyDown:");
    if (!implementation)
        return false;
    ((void (*)(id, SEL, id))implementation)(a_view, sel_getUid("keyDown:"), a_event);
    return true;
}

// a_answer keeps its old value when the class has no such method.
bool acceptsFirstResponder(id a_view, BOOL& a_answer)
{
    IMP implementation = deliverable(a_view, "acceptsFirstResponder");
    if (!implementation)
        return false;
    a_answer = ((BOOL(*)(id, SEL))implementation)(a_view, sel_getUid("acceptsFirstResponder"));
    return true;
}

const GraphicsObject* graphicsObject(const void* a_address)
{
    return graphicsOf(a_address);
}

// In order of creation. Ports are left out since they are not the binding's to release.
std::vector<std::string> liveGraphicsObjects()
{
    std::vector<std::string> live;
    for (const GraphicsObject& object : state().graphics)
        if (object.kind != "GraphicsPort" && object.references > 0)
            live.push_back(object.label);
    return live;
}

const std::vector<Drawing>& drawings()
{
    return state().drawings;
}

namespace detail {

// Logs the message before anything happens, so whatever it triggers appears below it, and returns
// the index that finishMessage needs. The arguments are turned into text first, then moved into
// the pending entry.
size_t beginMessage(id a_receiver, SEL a_selector, std::vector<Arg> a_args)
{
    State& s = state();
    // Messages to nil are legal in Objective-C and pass without a fault; an unknown receiver is
    // reported, but the message still goes through.
    if (a_receiver && !objectOf(a_receiver))
        fault("message " + selectorName(a_selector) + " to an unknown object " + labelOf(a_receiver));
    std::string line = "[" + labelOf(a_receiver) + " " + selectorName(a_selector);
    for (const Arg& arg : a_args)
        line += " " + std::visit(ArgText(), arg);
    line += "]";
    logLine(line);
    // logLine has just added the line, so it is the last one: with 3 lines cleared and 2 present,
    // its number is 3 + 2 - 1 = 4.
    s.messages.push_back(PendingMessage{a_receiver, selectorName(a_selector), std::move(a_args),
                                        s.clearedLines + s.calls.size() - 1});
    return s.messages.size() - 1;
}

// Only setDelegate: and run, sent to the application, have an effect; other void messages are just
// logged.
template <>
void finishMessage<void>(size_t a_message)
{
    const PendingMessage message = finishing(a_message);
    // The first test matters while NSApp is still null: a nil receiver would otherwise count as
    // the application.
    if (message.receiver && message.receiver == NSApp)
    {
        id const* delegate = argAt<id>(message, 0);
        if (message.selector == "setDelegate:" && delegate)
            state().delegate = *delegate;
        // The loop may send messages, make deliveries and call clearCalls() before it returns. The
        // result of run is therefore appended afterwards, and only if its line still exists.
        if (message.selector == "run" && state().runLoop)
            state().runLoop();
    }
    logResult(message, "void");
}

// The order of the cases decides. Nil answers nil even if a result was scripted; a scripted result
// beats every default, including alloc and init; then come the defaults, and anything left answers
// nil. Any selector beginning with "init" returns its receiver.
template <>
id finishMessage<id>(size_t a_message)
{
    const PendingMessage message = finishing(a_message);
    const ObjectRecord* receiver = objectOf(message.receiver);
    void* scripted = nullptr;
    id result = nullptr;
    if (!message.receiver)
        result = nullptr;
    else if (scriptedResult(message, scripted))
        result = static_cast<id>(scripted);
    else if (message.selector == "alloc" && receiver && receiver->isClass)
        result = newObject(receiver->className);
    else if (message.selector.compare(0, 4, "init") == 0)
        result = message.receiver;
    else if (message.selector == "sharedApplication" && isClassNamed(message.receiver, "NSApplication"))
    {
        // Made on the first request and shared from then on. A scripted result for
        // sharedApplication bypasses this and leaves NSApp as it was.
        if (!NSApp)
            NSApp = newObject("NSApplication");
        result = NSApp;
    }
    else if (message.selector == "charactersIgnoringModifiers" && receiver && receiver->characters)
        result = receiver->characters;
    else if (message.selector == "currentContext" && isClassNamed(message.receiver, "NSGraphicsContext"))
        result = newObject("NSGraphicsContext");
    else if (message.selector == "scheduledTimerWithTimeInterval:target:selector:userInfo:repeats:" &&
             isClassNamed(message.receiver, "NSTimer"))
    {
        // The timer is made first because its record in timers() carries the handle that fireTimer
        // later passes on.
        result = newObject("NSTimer");
        recordTimer(message, result);
    }
    logResult(message, "id(" + labelOf(result) + ")");
    return result;
}

template <>
void* finishMessage<void*>(size_t a_message)
{
    const PendingMessage message = finishing(a_message);
    void* result = nullptr;
    // scriptedResult fills result itself when it succeeds, and the condition then stops. Otherwise
    // each graphicsPort message makes a new port: GraphicsPort#1, then GraphicsPort#2.
    if (message.receiver && !scriptedResult(message, result) && message.selector == "graphicsPort")
        result = &newGraphics("GraphicsPort");
    logResult(message, "void*(" + labelOf(result) + ")");
    return result;
}

// Any message to a non-nil receiver answers YES unless it is isARepeat, which reads the event's
// record; nil answers NO.
template <>
BOOL finishMessage<BOOL>(size_t a_message)
{
    const PendingMessage message = finishing(a_message);
    const ObjectRecord* receiver = objectOf(message.receiver);
    BOOL result = message.receiver ? YES : NO;
    if (message.selector == "isARepeat")
        result = receiver && receiver->repeat ? YES : NO;
    logResult(message, "BOOL(" + boolText(result) + ")");
    return result;
}

template <>
CGPoint finishMessage<CGPoint>(size_t a_message)
{
    const PendingMessage message = finishing(a_message);
    const ObjectRecord* receiver = objectOf(message.receiver);
    CGPoint result{0, 0};
    if (receiver && message.selector == "locationInWindow")
        result = receiver->location;
    logResult(message, ArgText()(result));
    return result;
}

// pressedMouseButtons is a question to the NSEvent class, answered from the test's mask, while
// modifierFlags goes to a single event and is read from its record.
template <>
unsigned long finishMessage<unsigned long>(size_t a_message)
{
    const PendingMessage message = finishing(a_message);
    unsigned long result = 0;
    if (message.selector == "pressedMouseButtons" && isClassNamed(message.receiver, "NSEvent"))
        result = state().pressedButtons;
    const ObjectRecord* receiver = objectOf(message.receiver);
    if (message.selector == "modifierFlags" && receiver)
        result = receiver->modifierFlags;
    logResult(message, ArgText()(result));
    return result;
}

template <>
unsigned short finishMessage<unsigned short>(size_t a_message)
{
    const PendingMessage message = finishing(a_message);
    const ObjectRecord* receiver = objectOf(message.receiver);
    unsigned short result = 0;
    if (message.selector == "keyCode" && receiver)
        result = receiver->keyCode;
    logResult(message, ArgText()(result));
    return result;
}

template <>
const char* finishMessage<const char*>(size_t a_message)
{
    const PendingMessage message = finishing(a_message);
    const ObjectRecord* receiver = objectOf(message.receiver);
    const char* result = nullptr;
    // Points into the string object's record, so the text stays readable until reset(), with no
    // autorelease pool involved.
    if (message.selector == "UTF8String" && receiver && receiver->className == "NSString")
        result = receiver->text.c_str();
    logResult(message, ArgText()(result));
    return result;
}

} // namespace detail
} // namespace standin

using namespace standin;

extern "C" {

// Writes no log line. A system class gets its record when first asked for; a null name is treated
// as an empty one and finds nothing.
id objc_getClass(const char* a_name)
{
    State& s = state();
    const std::string name = a_name ? a_name : "";
    if (systemClasses().count(name))
        return reinterpret_cast<id>(&classRecord(name));
    auto made = s.classInfoNamed.find(name);
    // A class still being built is not found until objc_registerClassPair, as in the runtime.
    if (made != s.classInfoNamed.end() && made->second->registered)
        return reinterpret_cast<id>(s.classObjects.at(name));
    return nullptr;
}

SEL sel_getUid(const char* a_name)
{
    // insert returns the existing node for a name already known, so equal names give equal SELs,
    // which may be compared as pointers.
    const std::string* name = &*state().selectorNames.insert(a_name).first;
    SEL selector = reinterpret_cast<SEL>(const_cast<std::string*>(name));
    state().selectorAt[selector] = name;
    return selector;
}

Class objc_allocateClassPair(Class a_superclass, const char* a_name, size_t a_extraBytes)
{
    State& s = state();
    const ObjectRecord* superclass = objectOf(a_superclass);
    const std::string name = a_name;
    std::string line = "objc_allocateClassPair(" + labelOf(a_superclass) + ", " + name + ", " +
                       std::to_string(a_extraBytes) + ")";
    // classObjects also holds classes allocated but not yet registered, so a second allocation
    // under the same name is refused as well.
    if (s.classObjects.count(name) || systemClasses().count(name))
    {
        logLine(line + " -> nil");
        return nullptr;
    }
    // A null superclass is allowed and makes a root class. Any other handle that is not a class is
    // reported, and the class is made all the same.
    if (a_superclass && (!superclass || !superclass->isClass))
        fault("objc_allocateClassPair with a superclass that is no class");
    ObjectRecord& record = classRecord(name);
    s.classInfos.push_back(ClassInfo{name, superclass ? superclass->className : "", a_extraBytes, {}, {}, false});
    s.classInfoNamed[name] = &s.classInfos.back();
    logLine(line + " -> " + name);
    return reinterpret_cast<Class>(&record);
}

BOOL class_addMethod(Class a_class, SEL a_selector, IMP a_implementation, const char* a_types)
{
    ClassInfo* info = classInfoOf(a_class);
    const std::string selector = selectorName(a_selector);
    std::string line = "class_addMethod(" + labelOf(a_class) + ", " + selector + ", " +
                       labelOf(handleOf(a_implementation)) + ", " + a_types + ")";
    // Only the class's own methods count as duplicates, so a method inherited from a superclass
    // can be overridden. Unlike variables, methods may be added after registration.
    bool added = info != nullptr;
    if (info)
        for (const MethodInfo& method : info->methods)
            added = added && method.selector != selector;
    if (added)
        info->methods.push_back(MethodInfo{selector, a_implementation, a_types});
    logLine(line + " -> " + boolText(added ? YES : NO));
    return added ? YES : NO;
}

BOOL class_addIvar(Class a_class, const char* a_name, size_t a_size, uint8_t a_alignment, const char* a_types)
{
    ClassInfo* info = classInfoOf(a_class);
    std::string line = "class_addIvar(" + labelOf(a_class) + ", " + a_name + ", " + std::to_string(a_size) + ", " +
                       std::to_string(a_alignment) + ", " + a_types + ")";
    // The runtime takes instance variables only before the class is registered.
    bool added = info && !info->registered;
    // Names are compared within this class only, not with its superclasses.
    if (added)
        for (const IvarInfo& ivar : info->ivars)
            added = added && ivar.name != a_name;
    if (added)
        info->ivars.push_back(IvarInfo{a_name, a_size, a_alignment, a_types});
    logLine(line + " -> " + boolText(added ? YES : NO));
    return added ? YES : NO;
}

void objc_registerClassPair(Class a_class)
{
    ClassInfo* info = classInfoOf(a_class);
    logLine("objc_registerClassPair(" + labelOf(a_class) + ")");
    // Catches a second registration as well as handles that were never allocated here. Registering
    // makes the class visible to objc_getClass and closes its list of variables.
    if (!info || info->registered)
    {
        fault("objc_registerClassPair of " + labelOf(a_class) + ", not a new class");
        return;
    }
    info->registered = true;
}

Ivar object_setInstanceVariable(id a_object, const char* a_name, void* a_value)
{
    logLine("object_setInstanceVariable(" + labelOf(a_object) + ", " + a_name + ", " + labelOf(a_value) + ")");
    ObjectRecord* object = objectOf(a_object);
    // Searches the superclasses too, so a variable declared by a run-time parent can be set on an
    // instance of the child. Nothing is stored if none declares it.
    IvarInfo* ivar = object ? findIvar(*object, a_name) : nullptr;
    if (!ivar)
    {
        fault(std::string("object_setInstanceVariable: no instance variable ") + a_name + " in " +
              labelOf(a_object));
        return nullptr;
    }
    object->ivars[a_name] = a_value;
    return reinterpret_cast<Ivar>(ivar);
}

Ivar object_getInstanceVariable(id a_object, const char* a_name, void** a_value)
{
    ObjectRecord* object = objectOf(a_object);
    IvarInfo* ivar = object ? findIvar(*object, a_name) : nullptr;
    void* value = ivar ? ivarValue(a_object, a_name) : nullptr;
    // Logged after the lookup, because the line shows the value found.
    logLine("object_getInstanceVariable(" + labelOf(a_object) + ", " + a_name + ") -> " + labelOf(value));
    // Written even when the variable does not exist, so the caller gets null and not an
    // uninitialised pointer.
    if (a_value)
        *a_value = value;
    if (!ivar)
        fault(std::string("object_getInstanceVariable: no instance variable ") + a_name + " in " +
              labelOf(a_object));
    return reinterpret_cast<Ivar>(ivar);
}

CGColorSpaceRef CGColorSpaceCreateDeviceRGB(void)
{
    GraphicsObject& space = newGraphics("ColorSpace");
    logLine("CGColorSpaceCreateDeviceRGB() -> " + space.label);
    return reinterpret_cast<CGColorSpaceRef>(&space);
}

CGContextRef CGBitmapContextCreate(void* a_data, size_t a_width, size_t a_height, size_t a_bitsPerComponent,
                                   size_t a_bytesPerRow, CGColorSpaceRef a_space, uint32_t a_bitmapInfo)
{
    std::string line = "CGBitmapContextCreate(" + graphicsLabel(a_data) + ", " + std::to_string(a_width) + ", " +
                       std::to_string(a_height) + ", " + std::to_string(a_bitsPerComponent) + ", " +
                       std::to_string(a_bytesPerRow) + ", " + graphicsLabel(a_space) + ", " +
                       std::to_string(a_bitmapInfo) + ")";
    GraphicsObject* space = graphicsOf(a_space);
    if (!space || space->kind != "ColorSpace" || space->references <= 0)
        fault("CGBitmapContextCreate without a live colour space");
    // CoreGraphics refuses empty bitmaps and rows too short for their pixels.
    const bool refused = state().failBitmaps || a_width == 0 || a_height == 0 || a_bitsPerComponent != 8 ||
                         a_bytesPerRow < a_width * 4 || !space;
    // Only 8 bits per component and at least four bytes per pixel are accepted: 480 pixels need a
    // row of 480 * 4 = 1920 bytes, and 1919 gives NULL. A refused call takes no reference on the
    // colour space.
    if (refused)
    {
        logLine(line + " -> NULL");
        return nullptr;
    }
    GraphicsObject& context = newGraphics("BitmapContext");
    context.data = a_data;
    context.width = a_width;
    context.height = a_height;
    context.bitsPerComponent = a_bitsPerComponent;
    context.bytesPerRow = a_bytesPerRow;
    context.bitmapInfo = a_bitmapInfo;
    context.colorSpace = space;
    // The context's own reference, given back in release(); the caller may release the space right
    // after this call.
    ++space->references;
    logLine(line + " -> " + context.label);
    return reinterpret_cast<CGContextRef>(&context);
}

CGImageRef CGBitmapContextCreateImage(CGContextRef a_context)
{
    std::string line = "CGBitmapContextCreateImage(" + graphicsLabel(a_context) + ")";
    GraphicsObject* context = graphicsOf(a_context);
    if (!context || context->kind != "BitmapContext" || context->references <= 0)
    {
        // A null context just gives NULL, so a failed CGBitmapContextCreate does not also cause a
        // fault here; a freed or foreign one does.
        if (a_context)
            fault("CGBitmapContextCreateImage of " + labelOf(a_context) + ", not a live bitmap context");
        logLine(line + " -> NULL");
        return nullptr;
    }
    GraphicsObject& image = newGraphics("Image");
    image.data = context->data;
    image.width = context->width;
    image.height = context->height;
    image.bitsPerComponent = context->bitsPerComponent;
    image.bytesPerRow = context->bytesPerRow;
    image.bitmapInfo = context->bitmapInfo;
    // Recorded for inspection only: the image takes no reference, and releasing it leaves the
    // colour space alone.
    image.colorSpace = context->colorSpace;
    if (context->data)
    {
        const unsigned char* bytes = static_cast<const unsigned char*>(context->data);
        // Copies whole rows, padding included: 1920 * 650 = 1,248,000 bytes for a 480 by 650
        // bitmap. The buffer must be readable for that length. Later drawing into it does not
        // alter the image.
        image.bytes.assign(bytes, bytes + context->bytesPerRow * context->height);
    }
    logLine(line + " -> " + image.label);
    return reinterpret_cast<CGImageRef>(&image);
}

void CGContextDrawImage(CGContextRef a_context, CGRect a_rect, CGImageRef a_image)
{
    logLine("CGContextDrawImage(" + graphicsLabel(a_context) + ", CGRect(" + rectText(a_rect) + "), " +
            graphicsLabel(a_image) + ")");
    const GraphicsObject* context = graphicsOf(a_context);
    // Ports always have zero references, so only bitmap contexts are tested for being alive. A
    // null context raises no fault.
    if (a_context &&
        (!context || (context->kind != "GraphicsPort" && (context->kind != "BitmapContext" || context->references <= 0))))
        fault("CGContextDrawImage into " + labelOf(a_context) + ", not a drawing context");
    const GraphicsObject* image = graphicsOf(a_image);
    if (a_image && (!image || image->kind != "Image" || image->references <= 0))
        fault("CGContextDrawImage of " + labelOf(a_image) + ", not a live image");
    // Recorded even after a fault, and no pixels are painted. To see what was drawn, look the
    // image up with graphicsObject() and read its bytes, which remain after its release.
    state().drawings.push_back(Drawing{a_context, a_rect, a_image});
}

void CGContextSetInterpolationQuality(CGContextRef a_context, CGInterpolationQuality a_quality)
{
    logLine("CGContextSetInterpolationQuality(" + graphicsLabel(a_context) + ", " + std::to_string(int(a_quality)) + ")");
}

void CGContextSetRGBFillColor(CGContextRef a_context, CGFloat a_red, CGFloat a_green, CGFloat a_blue, CGFloat a_alpha)
{
    logLine("CGContextSetRGBFillColor(" + graphicsLabel(a_context) + ", " + number(a_red) + ", " + number(a_green) +
            ", " + number(a_blue) + ", " + number(a_alpha) + ")");
}

// Appears in the log only; drawings() lists images, not fills.
void CGContextFillRect(CGContextRef a_context, CGRect a_rect)
{
    logLine("CGContextFillRect(" + graphicsLabel(a_context) + ", CGRect(" + rectText(a_rect) + "))");
}

void CGImageRelease(CGImageRef a_image)
{
    logLine("CGImageRelease(" + graphicsLabel(a_image) + ")");
    // Null is accepted here, whereas CFRelease reports it as a fault.
    if (a_image)
        release(a_image, "CGImageRelease");
}

void CFRelease(CFTypeRef a_object)
{
    logLine("CFRelease(" + graphicsLabel(a_object) + ")");
    if (!a_object)
    {
        fault("CFRelease(NULL), which crashes");
        return;
    }
    release(a_object, "CFRelease");
}

} // extern "C"
