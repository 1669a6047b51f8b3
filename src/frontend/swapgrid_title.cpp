// The title screen: the title and splash pictures fade in, hold and fade out to the
// gradient, on which the Play button appears. A press anywhere once the button has shown a
// while, or Space or Enter once it shows, brings in the play screen with the board sliding in.
#include <algorithm>

#include "swapgrid.h"
#include "swapgrid_screens.h"

namespace
{
// The title's frame counter once the Play button has been drawn.
const int c_playShownFrame = c_playButtonFrame + 1;

void leaveTitle(MyWindow& a_window)
{
    a_window.m_introFrame = -1;
    a_window.m_boardSlideFrame = 0;
}

void titleKey(MyWindow& a_window, int a_key, int)
{
    if ((a_key == ' ' || a_key == KeyEnter) && a_window.m_introFrame >= c_playShownFrame)
        leaveTitle(a_window);
    else if (a_key == KeyEscape || a_key == 'o')
        openOptions(a_window);
}

void titlePointer(MyWindow& a_window, int a_x, int a_y, int a_buttons)
{
    if (a_buttons != 0 && a_window.m_introFrame >= c_titlePressFrame)
        leaveTitle(a_window);
    boardPointer(a_window, a_x, a_y, a_buttons);
    // The press that leaves the title (for Play) picks up no tile.
    a_window.m_tap.m_canTap = false;
}

// Only the phases that cover the whole buffer before drawing are recorded (the others are
// drawn at every frame); the Play button's phase is the same picture at every frame.
void titleStep(MyWindow& a_window, FrameRecord& a_record)
{
    const int n = a_window.m_introFrame;
    a_record = FrameRecord();
    a_record.m_titlePhase = std::min(n, c_playButtonFrame);
    if (n >= c_titleFadeOutFrame)
        recordCommon(a_window, a_record);
    a_window.m_introFrame += 1;
}

void titleDraw(MyWindow& a_window, const FrameRecord& a_record, int a_x1, int a_y1, int a_x2, int a_y2)
{
    a_window.CanvasWindow::onDraw(a_x1, a_y1, a_x2, a_y2);
    Image& backBuffer = a_window.m_backBuffer;
    const int n = a_record.m_titlePhase;
    if (n < c_splashFrame)
    {
        drawImage(backBuffer, 0, 0, a_window.m_backgroundImage);
        drawImageWithMaskWithConstantAlpha(backBuffer, 0, 0, a_window.m_titleImage, uint8_t(c_titleFadeStep * n));
    }
    else if (n < c_titleHoldFrame)
    {
        drawImage(backBuffer, 0, 0, a_window.m_backgroundImage);
        drawImageWithMaskWithConstantAlpha(backBuffer, 0, 0, a_window.m_titleImage, 255);
        drawImageWithMaskWithConstantAlpha(backBuffer, 0, 0, a_window.m_splashImage,
                                           uint8_t(c_titleFadeStep * (n - c_splashFrame)));
    }
    else if (n < c_titleFadeOutFrame)
    {
        drawImage(backBuffer, 0, 0, a_window.m_backgroundImage);
        drawImageWithMaskWithConstantAlpha(backBuffer, 0, 0, a_window.m_titleImage, 255);
        drawImageWithMaskWithConstantAlpha(backBuffer, 0, 0, a_window.m_splashImage, 255);
    }
    else if (n < c_playButtonFrame)
    {
        const uint8_t alpha = uint8_t(c_titleFadeStep * (c_playButtonFrame - n));
        drawTestGradient(backBuffer);
        drawImageWithMaskWithConstantAlpha(backBuffer, 0, 0, a_window.m_backgroundImage, alpha);
        drawImageWithMaskWithConstantAlpha(backBuffer, 0, 0, a_window.m_titleImage, alpha);
        drawImageWithMaskWithConstantAlpha(backBuffer, 0, 0, a_window.m_splashImage, alpha);
    }
    else
    {
        drawTestGradient(backBuffer);
        const Rect play = playButtonRect(a_window.width(), a_window.height());
        a_window.drawButton(play.x, play.y, play.w, play.h, "Play");
    }
}
}  // namespace

const ScreenOps c_titleScreen = {titleKey, titlePointer, titleStep, titleDraw};
