// The window's event operations: the screen is chosen here and only here, and every frame
// goes the same way for every screen: the step records the frame, a frame equal to the last
// one drawn is not drawn again, and the window reports what a drawn frame changed.
#include "swapgrid_screens.h"

#include <utility>

#include "swapgrid.h"

namespace
{
// What the window reports as changed by a frame drawn from a_record.
void markFrameChanged(MyWindow& a_window, const FrameRecord& a_record)
{
    const FrameRecord& last = a_window.m_frames.m_last;
    if (a_window.m_frames.m_boxesOnly)
    {
        for (const PixelRect& box : a_window.m_frames.m_boxes)
            a_window.markChanged(box);
        return;
    }
    if (a_record.m_titlePhase < 0 && sameButSparkle(last, a_record))
    {
        if (last.m_sparkles.m_sparkleShown)
            a_window.markChanged(sparkleBounds(last.m_sparkles.m_sparkle, a_window.m_spriteSheet));
        if (a_record.m_sparkles.m_sparkleShown)
            a_window.markChanged(sparkleBounds(a_record.m_sparkles.m_sparkle, a_window.m_spriteSheet));
        return;
    }
    a_window.markChanged({0, 0, a_window.width(), a_window.height()});
}

// Keeps the frame just drawn as the last one.
void rememberFrame(MyWindow& a_window)
{
    FrameMemory& memory = a_window.m_frames;
    std::swap(memory.m_last, memory.m_next);
    // A frame drawn in boxes leaves the item bounds of its record.
    memory.m_itemBoundsOfLast = memory.m_boxesOnly;
    memory.m_lastBuffer = markImage(a_window.m_backBuffer).sample;
}
}  // namespace

Screen shownScreen(const MyWindow& a_window)
{
    if (a_window.m_options.m_shown)
        return Screen::Options;
    return a_window.m_introFrame >= 0 ? Screen::Title : Screen::Play;
}

const ScreenOps& screenOps(Screen a_screen)
{
    switch (a_screen)
    {
    case Screen::Title:
        return c_titleScreen;
    case Screen::Options:
        return c_optionsScreen;
    case Screen::Play:
        break;
    }
    return c_playScreen;
}

void recordCommon(const MyWindow& a_window, FrameRecord& a_record)
{
    a_record.m_valid = true;
    FrameBase& base = a_record.m_base;
    base.m_buffer = a_window.m_backBuffer.m_pixels.data();
    base.m_width = a_window.m_backBuffer.m_width;
    base.m_height = a_window.m_backBuffer.m_height;
    markSheet(base.m_font, a_window.m_spriteSheet);
    markSheet(base.m_button, a_window.m_buttonSheet);
}

void MyWindow::onDraw(int x1, int y1, int x2, int y2)
{
    refresh();
    makeOwedWrites(m_playerFiles, m_savedState, m_settings);
    openOwedGameAudio(*this);
    // A buffer written over since the last frame (a test, a tool) no longer holds it.
    if (markImage(m_backBuffer).sample != m_frames.m_lastBuffer)
        m_frames.m_last = FrameRecord();
    const ScreenOps& screen = screenOps(shownScreen(*this));
    FrameRecord& record = m_frames.m_next;
    screen.step(*this, record);
    if (sameFrame(m_frames.m_last, record))
        return;
    m_frames.m_drawing = true;
    m_frames.m_boxesOnly = false;
    screen.draw(*this, record, x1, y1, x2, y2);
    m_frames.m_drawing = false;
    markFrameChanged(*this, record);
    rememberFrame(*this);
}

void MyWindow::onKeyEvent(int key, int modifiers)
{
    if (handleViewKey(*this, key, modifiers))
        return;
    if (modifiers & (KeyControl | KeyAlt | KeyCommand))
        return;
    if ((modifiers & KeyRepeat) && !isArrowKey(key))
        return;
    // The game under the options waits: N and M are not its keys there.
    if (shownScreen(*this) == Screen::Options)
    {
        c_optionsScreen.key(*this, key, modifiers);
        return;
    }
    if (key == 'n')
    {
        newGame();
        return;
    }
    if (key == 'm')
    {
        toggleMute(*this);
        return;
    }
    screenOps(shownScreen(*this)).key(*this, key, modifiers);
}

void MyWindow::onMouseEvent(int x, int y, int buttons)
{
    screenOps(shownScreen(*this)).pointer(*this, x, y, buttons);
}
