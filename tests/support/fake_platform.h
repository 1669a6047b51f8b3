// A headless realisation of the platform operations of platform/platform.h, linked into
// every test program instead of a real binding. Each operation appends one line to a
// global log (in call order) and does nothing else, except:
//   platformSetUp       returns fakePlatform().m_setUpSucceeds (true unless a test says);
//   platformRun         calls dispatchAppDidFinishLaunching once and returns 0, so an
//                       Application's onStart runs without any event loop;
//   platformOpenWindow  sets m_nativeWindow and m_nativeView to fakeNativeWindow() and
//                       fakeNativeView(), so later dispatches find a window;
//   platformScreenSize  logs nothing; answers m_screenWidth x m_screenHeight when
//                       m_knowsScreen, else false;
//   platformOpenAudio   logs nothing; keeps the pull for fakePlatformPullAudio and
//                       succeeds unless m_audioSucceeds is false.
// Log lines:
//   "platformSetUp"   "platformRun"   "platformOpenWindow <width> <height>"
//   "platformStartFrameTimer"   "platformMarkNeedsDisplay"
//   "platformPresent <back buffer width> <back buffer height>"   "platformRecordSaved"
//   "platformSetWindowSize <width> <height>"   "platformSetFullScreen <0 or 1>"
// Tests fire the platform's events by calling the dispatch* functions of platform.h (keys
// through dispatchWindowOnKeyEvent, as every binding delivers them), and
// may add lines of their own (fakePlatformNote) to see them interleaved with the calls.
#pragma once

#include <string>
#include <vector>

struct FakePlatform
{
    std::vector<std::string> m_log;
    bool m_setUpSucceeds = true;
    bool m_audioSucceeds = true;
    int m_audioRate = 0;
    int m_audioFrames = 0;
    void (*m_audioPull)(void*, short*, int) = nullptr;
    void* m_audioUser = nullptr;
    // What platformScreenSize answers: the screen's size in window units, if known.
    bool m_knowsScreen = false;
    int m_screenWidth = 0, m_screenHeight = 0;
    // What platformSetFullScreen answers.
    bool m_hasFullScreen = true;
};

// The one recorder of the test program.
FakePlatform& fakePlatform();
// Clears the log and restores the defaults.
void resetFakePlatform();
// Appends a line of the test's own to the log.
void fakePlatformNote(const std::string& a_line);
// How many log lines are exactly a_line.
int fakePlatformCount(const std::string& a_line);

// Pulls a_frames stereo frames from the opened audio output, as its thread would (nothing
// when none was opened).
void fakePlatformPullAudio(short* a_samples, int a_frames);

// The handles platformOpenWindow stores: recognisable, non-null, never dereferenced.
void* fakeNativeWindow();
void* fakeNativeView();
