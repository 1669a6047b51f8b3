// The recording platform binding of the tests; see fake_platform.h.
#include "fake_platform.h"

#include "platform.h"
#include "windowing.h"

#include <algorithm>

FakePlatform& fakePlatform()
{
    // Built on the first call, so even code running during static initialisation can use it.
    static FakePlatform s_platform;
    return s_platform;
}

void resetFakePlatform()
{
    // Assigns into the same object, so references to the recorder stay valid, while the audio pull
    // and any answers set earlier are lost. Set a test's answers after the reset.
    fakePlatform() = FakePlatform();
}

void fakePlatformNote(const std::string& a_line)
{
    fakePlatform().m_log.push_back(a_line);
}

int fakePlatformCount(const std::string& a_line)
{
    // Whole lines are compared: "platformPresent" does not count "platformPresent 480 650".
    const std::vector<std::string>& log = fakePlatform().m_log;
    return static_cast<int>(std::count(log.begin(), log.end(), a_line));
}

void* fakeNativeWindow()
{
    // The address of a static is non-null and fixed for the run, and differs from the one in
    // fakeNativeView.
    static char s_tag;
    return &s_tag;
}

void* fakeNativeView()
{
    static char s_tag;
    return &s_tag;
}

bool platformSetUp()
{
    fakePlatformNote("platformSetUp");
    return fakePlatform().m_setUpSucceeds;
}

void platformExplainSetUpFailure()
{
    fakePlatformNote("platformExplainSetUpFailure");
}

int platformRun(Application& a_app)
{
    fakePlatformNote("platformRun");
    // Runs within this call, so what the start logs comes after "platformRun" and before the
    // return.
    dispatchAppDidFinishLaunching(&a_app);
    return 0;
}

void platformOpenWindow(Window& a_window, int a_width, int a_height)
{
    fakePlatformNote("platformOpenWindow " + std::to_string(a_width) + " " + std::to_string(a_height));
    // Every window gets the same two handles, so they cannot tell two windows apart.
    a_window.m_nativeWindow = fakeNativeWindow();
    a_window.m_nativeView = fakeNativeView();
}

void platformStartFrameTimer(Window&)
{
    fakePlatformNote("platformStartFrameTimer");
}

void platformMarkNeedsDisplay(Window&)
{
    fakePlatformNote("platformMarkNeedsDisplay");
}

void platformPresent(Window& a_window)
{
    fakePlatformNote("platformPresent " + std::to_string(a_window.getWidth()) + " " +
                     std::to_string(a_window.getHeight()));
}

bool platformOpenAudio(int a_rate, int a_frames, AudioPull a_pull, void* a_user, const char*& a_reason)
{
    FakePlatform& platform = fakePlatform();
    // A refusal leaves the audio fields as they were; the reason is a string literal, which the
    // caller must not free.
    if (!platform.m_audioSucceeds)
    {
        a_reason = "the test platform refused";
        return false;
    }
    platform.m_audioRate = a_rate;
    platform.m_audioFrames = a_frames;
    platform.m_audioPull = a_pull;
    // Kept as a bare pointer: it must stay valid for as long as a test pulls audio.
    platform.m_audioUser = a_user;
    return true;
}

void fakePlatformPullAudio(short* a_samples, int a_frames)
{
    FakePlatform& platform = fakePlatform();
    // The pull runs on the caller's thread, and a_samples needs room for two shorts per frame.
    if (platform.m_audioPull)
        platform.m_audioPull(platform.m_audioUser, a_samples, a_frames);
}

void platformRecordSaved()
{
    fakePlatformNote("platformRecordSaved");
}

// Not noted: the start-up's progress is the page's concern, and the recorded calls stay
// those of the desktop's bindings.
void platformStartUpProgress(int, int)
{
}

void platformSetWindowSize(Window&, int a_width, int a_height)
{
    fakePlatformNote("platformSetWindowSize " + std::to_string(a_width) + " " + std::to_string(a_height));
}

bool platformScreenSize(Window&, int& a_width, int& a_height)
{
    // When the screen is unknown, both outputs keep the caller's values.
    if (!fakePlatform().m_knowsScreen)
        return false;
    a_width = fakePlatform().m_screenWidth;
    a_height = fakePlatform().m_screenHeight;
    return true;
}

bool platformSetFullScreen(Window&, bool a_on)
{
    // Noted before answering, so a refused request still leaves its line.
    fakePlatformNote(std::string("platformSetFullScreen ") + (a_on ? "1" : "0"));
    return fakePlatform().m_hasFullScreen;
}
