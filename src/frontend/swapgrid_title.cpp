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
    // Played or continued: a kept game is offered no more (the running one is kept now).
    a_window.m_keptGame.m_offered = false;
}

void titleKey(MyWindow& a_window, int a_key, int)
{
    if ((a_key == ' ' || a_key == KeyEnter) && a_window.m_introFrame >= c_playShownFrame)
        leaveTitle(a_window);
    else if (a_key == 'c' && a_window.m_introFrame >= c_playShownFrame && continueKeptGame(a_window))
        leaveTitle(a_window);
    else if (a_key == KeyEscape || a_key == 'o')
        openOptions(a_window);
}

void titlePointer(MyWindow& a_window, int a_x, int a_y, int a_buttons)
{
    // A kept game's Continue button answers as Play does, and continues it.
    if (a_buttons != 0 && a_window.m_introFrame >= c_titlePressFrame && keptGameOffered(a_window) &&
        contains(continueButtonRect(a_window.width(), a_window.height()), a_x, a_y))
    {
        continueKeptGame(a_window);
        leaveTitle(a_window);
        a_window.m_tap = TapPick();
        a_window.m_tap.m_held = true;
        a_window.m_tap.m_canTap = false;
        return;
    }
    if (a_buttons != 0 && a_window.m_introFrame >= c_titlePressFrame)
        leaveTitle(a_window);
    boardPointer(a_window, a_x, a_y, a_buttons);
    // The press that leaves the title (for Play) picks up no tile.
    a_window.m_tap.m_canTap = false;
}

// Whether the background, which the phases before the fade-out copy first, covers the
// whole buffer: those frames then depend on nothing drawn before them.
bool backgroundCovers(const MyWindow& a_window)
{
    return a_window.m_backgroundImage.m_width >= a_window.m_backBuffer.m_width &&
           a_window.m_backgroundImage.m_height >= a_window.m_backBuffer.m_height;
}

bool phaseCovers(const MyWindow& a_window, int a_phase)
{
    return a_phase >= c_titleFadeOutFrame || backgroundCovers(a_window);
}

TitleLayer markTitlePictures(const MyWindow& a_window)
{
    return {markImage(a_window.m_backgroundImage), markImage(a_window.m_titleImage),
            markImage(a_window.m_splashImage)};
}

// Only the phases that cover the whole buffer before drawing are recorded (the others are
// drawn at every frame). The hold between the fades and the Play button's phase are the
// same picture at every frame, so their frames after the first are not drawn.
void titleStep(MyWindow& a_window, FrameRecord& a_record)
{
    const int n = a_window.m_introFrame;
    a_record = FrameRecord();
    int phase = std::min(n, c_playButtonFrame);
    if (phase >= c_titleHoldFrame && phase < c_titleFadeOutFrame)
        phase = c_titleHoldFrame;
    a_record.m_titlePhase = phase;
    if (phaseCovers(a_window, phase))
    {
        recordCommon(a_window, a_record);
        a_record.m_title = markTitlePictures(a_window);
    }
    a_window.m_introFrame += 1;
}

// The background with the title at full strength, under the splash: copied from the ready
// layer made by the first frame that needed it, where the background covers the buffer.
void drawTitleBase(MyWindow& a_window)
{
    Image& backBuffer = a_window.m_backBuffer;
    FrameMemory& memory = a_window.m_frames;
    TitleLayer pictures = markTitlePictures(a_window);
    pictures.m_splash = ImageMark();
    const bool ready = memory.m_titleBase.m_width == backBuffer.m_width &&
                       memory.m_titleBase.m_height == backBuffer.m_height && memory.m_titleBaseFor == pictures;
    if (ready && backgroundCovers(a_window))
    {
        backBuffer.m_pixels = memory.m_titleBase.m_pixels;
        return;
    }
    drawImage(backBuffer, 0, 0, a_window.m_backgroundImage);
    drawImageWithMaskWithConstantAlpha(backBuffer, 0, 0, a_window.m_titleImage, 255);
    if (backgroundCovers(a_window))
    {
        memory.m_titleBase = backBuffer;
        memory.m_titleBaseFor = pictures;
    }
}

void titleDraw(MyWindow& a_window, const FrameRecord& a_record, int a_x1, int a_y1, int a_x2, int a_y2)
{
    const int n = a_record.m_titlePhase;
    // The canvas would be covered whole by what follows; it shows only where that does
    // not cover the buffer.
    if (!phaseCovers(a_window, n))
        a_window.CanvasWindow::onDraw(a_x1, a_y1, a_x2, a_y2);
    Image& backBuffer = a_window.m_backBuffer;
    if (n < c_splashFrame)
    {
        drawImage(backBuffer, 0, 0, a_window.m_backgroundImage);
        drawImageWithMaskWithConstantAlpha(backBuffer, 0, 0, a_window.m_titleImage, uint8_t(c_titleFadeStep * n));
    }
    else if (n < c_titleFadeOutFrame)
    {
        drawTitleBase(a_window);
        const int splashAlpha = n < c_titleHoldFrame ? c_titleFadeStep * (n - c_splashFrame) : 255;
        drawImageWithMaskWithConstantAlpha(backBuffer, 0, 0, a_window.m_splashImage, uint8_t(splashAlpha));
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
        if (keptGameOffered(a_window))
        {
            const Rect resume = continueButtonRect(a_window.width(), a_window.height());
            a_window.drawButton(resume.x, resume.y, resume.w, resume.h, "Continue");
        }
    }
}
}  // namespace

const ScreenOps c_titleScreen = {titleKey, titlePointer, titleStep, titleDraw};
