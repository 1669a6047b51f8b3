// The window's small drawing operations, on its back buffer with its sheets (the drawing
// itself is in widgets), and the window size.
#include "swapgrid.h"

// The public drawing methods call this before they draw. While onDraw runs a screen's draw,
// m_drawing is set and nothing happens here, because onDraw then marks what changed and keeps the
// record itself.
void MyWindow::drawingOutsideFrame()
{
    if (m_frames.m_drawing)
        return;
    // The picture no longer matches the last record, so the record is dropped and the whole window
    // is reported as changed.
    m_frames.m_last = FrameRecord();
    markChanged({0, 0, width(), height()});
}

int MyWindow::letterIndex(char ch)
{
    // Without the :: the member would call itself without end.
    return ::letterIndex(ch);
}

void MyWindow::drawText(int x, int y, const char* text)
{
    drawingOutsideFrame();
    ::drawText(m_backBuffer, m_spriteSheet, x, y, text);
}

void MyWindow::drawButton(int x, int y, int w, int h, const char* label)
{
    drawingOutsideFrame();
    ::drawButton(m_backBuffer, m_buttonSheet, m_spriteSheet, x, y, w, h, label);
}

void MyWindow::drawDialog(int x, int y, int w, int h)
{
    drawingOutsideFrame();
    ::drawNineSlice(m_backBuffer, x, y, w, h, m_dialogSheet);
}

void MyWindow::drawNineSlice(int x, int y, int w, int h, const SpriteSheet& sheet)
{
    drawingOutsideFrame();
    ::drawNineSlice(m_backBuffer, x, y, w, h, sheet);
}

void MyWindow::drawSparkles(int x, int y, int count, int frame, float radius)
{
    drawingOutsideFrame();
    ::drawSparkles(m_backBuffer, m_spriteSheet, x, y, count, frame, radius);
}

int MyWindow::width()
{
    return int(m_backBuffer.m_width);
}

int MyWindow::height()
{
    return int(m_backBuffer.m_height);
}
