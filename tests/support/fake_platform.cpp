// The recording platform binding of the tests; see fake_platform.h.
#include "fake_platform.h"

#include "platform/platform.h"
#include "windowing.h"

#include <algorithm>

FakePlatform& fakePlatform()
{
    static FakePlatform s_platform;
    return s_platform;
}

void resetFakePlatform()
{
    fakePlatform() = FakePlatform();
}

void fakePlatformNote(const std::string& a_line)
{
    fakePlatform().m_log.push_back(a_line);
}

int fakePlatformCount(const std::string& a_line)
{
    const std::vector<std::string>& log = fakePlatform().m_log;
    return static_cast<int>(std::count(log.begin(), log.end(), a_line));
}

void* fakeNativeWindow()
{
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
    dispatchAppDidFinishLaunching(&a_app);
    return 0;
}

void platformOpenWindow(Window& a_window, int a_width, int a_height)
{
    fakePlatformNote("platformOpenWindow " + std::to_string(a_width) + " " + std::to_string(a_height));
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
