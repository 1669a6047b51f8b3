// The title screen: the title and splash pictures fade in, hold and fade out to the
// gradient, on which the Play button appears. A press anywhere once the button has shown a
// while, or Space or Enter once it shows, brings in the play screen with the board sliding in.
#include <algorithm>
#include <iterator>
#include <vector>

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

// For each row of a_picture drawn at (0, 0), the span outside which it shows nothing
// (pixels of alpha 0 pass no mask): x and width, width 0 for a row it leaves alone.
void shownSpans(const Image& a_picture, std::vector<PixelRect>& a_spans)
{
    a_spans.assign(a_picture.m_height, PixelRect());
    for (uint32_t y = 0; y < a_picture.m_height; ++y)
    {
        const uint32_t* row = a_picture.m_pixels.data() + size_t(y) * a_picture.m_width;
        auto shown = [](uint32_t a_pixel) { return a_pixel >> 24 != 0; };
        const uint32_t* first = std::find_if(row, row + a_picture.m_width, shown);
        if (first == row + a_picture.m_width)
            continue;
        const uint32_t* last = std::find_if(std::reverse_iterator<const uint32_t*>(row + a_picture.m_width),
                                            std::reverse_iterator<const uint32_t*>(first), shown)
                                   .base();
        a_spans[y] = {int(first - row), int(y), int(last - first), 1};
    }
}

// The spans of the title's picture a_which (0 the background, 1 the title, 2 the splash),
// found the first time it is drawn.
const std::vector<PixelRect>& titleSpans(MyWindow& a_window, int a_which)
{
    FrameMemory& memory = a_window.m_frames;
    const Image* const pictures[3] = {&a_window.m_backgroundImage, &a_window.m_titleImage, &a_window.m_splashImage};
    ImageMark* const found[3] = {&memory.m_titleShownFor.m_background, &memory.m_titleShownFor.m_title,
                                 &memory.m_titleShownFor.m_splash};
    const ImageMark mark = markImage(*pictures[a_which]);
    if (!(*found[a_which] == mark))
    {
        shownSpans(*pictures[a_which], memory.m_titleShown[a_which]);
        *found[a_which] = mark;
    }
    return memory.m_titleShown[a_which];
}

// Rows a_first to a_end of a_picture at a_alpha over the buffer, only where a_spans say
// it shows: the same pixels as blending the whole picture. Rows of one span go in one blend.
void blendShown(Image& a_buffer, const Image& a_picture, const std::vector<PixelRect>& a_spans, uint8_t a_alpha,
                int a_first, int a_end)
{
    const int end = std::min(a_end, int(a_spans.size()));
    for (int row = a_first; row < end;)
    {
        const PixelRect& span = a_spans[size_t(row)];
        int rows = 1;
        while (row + rows < end && a_spans[size_t(row + rows)].x == span.x &&
               a_spans[size_t(row + rows)].width == span.width)
            ++rows;
        if (span.width > 0)
            drawImageGeneric<BlendMode::MaskConstantAlpha>(a_buffer, span.x, row, a_picture, a_alpha, uint32_t(span.x),
                                                           uint32_t(row), span.width, rows);
        row += rows;
    }
}

// Each row of the buffer from a_base's row a_baseRows names for it (with no names, its own
// row; a_base is at least as wide as the buffer), with up to three of the title's pictures
// (a_which: 0 the background, 1 the title, 2 the splash) at a_alpha over it, each only in
// the span where that row of it shows, in one pass a row: the same pixels as copying the
// base and then blending each whole picture in turn.
void drawLayered(MyWindow& a_window, const Image& a_base, const std::vector<uint32_t>* a_baseRows,
                 const int* a_which, size_t a_count, uint8_t a_alpha)
{
    Image& buffer = a_window.m_backBuffer;
    const Image* const titlePictures[3] = {&a_window.m_backgroundImage, &a_window.m_titleImage,
                                           &a_window.m_splashImage};
    const Image* pictures[3];
    const std::vector<PixelRect>* spans[3];
    const size_t count = std::min<size_t>(a_count, 3);
    for (size_t k = 0; k < count; ++k)
    {
        pictures[k] = titlePictures[a_which[k]];
        spans[k] = &titleSpans(a_window, a_which[k]);
    }
    LayerRow layers[3];
    for (uint32_t y = 0; y < buffer.m_height; ++y)
    {
        size_t shown = 0;
        for (size_t k = 0; k < count; ++k)
        {
            if (y >= spans[k]->size())
                continue;
            const PixelRect& span = (*spans[k])[y];
            const uint64_t end = std::min<uint64_t>(uint64_t(span.x) + uint64_t(span.width), buffer.m_width);
            if (span.width > 0 && uint64_t(span.x) < end)
                layers[shown++] = {pictures[k]->m_pixels.data() + size_t(y) * pictures[k]->m_width, uint64_t(span.x),
                                   end};
        }
        const size_t baseRow = a_baseRows ? (*a_baseRows)[y] : y;
        drawLayeredLine(buffer.m_pixels.data() + size_t(y) * buffer.m_width,
                        a_base.m_pixels.data() + baseRow * a_base.m_width, buffer.m_width, layers, shown, a_alpha);
    }
}

// The fade-out: the gradient, then the background, the title and the splash at a_alpha.
void drawFadeOut(MyWindow& a_window, uint8_t a_alpha)
{
    const Image& gradient = readyGradient(a_window.m_frames, a_window.m_backBuffer);
    const int all[3] = {0, 1, 2};
    drawLayered(a_window, gradient, &a_window.m_frames.m_gradientRows, all, 3, a_alpha);
}

// The background with the title at full strength, under the splash: a ready layer made by
// the first frame that needs it, where the background covers the buffer.
const Image& readyTitleBase(MyWindow& a_window)
{
    const Image& backBuffer = a_window.m_backBuffer;
    FrameMemory& memory = a_window.m_frames;
    TitleLayer pictures = markTitlePictures(a_window);
    pictures.m_splash = ImageMark();
    Image& base = memory.m_titleBase;
    if (base.m_width != backBuffer.m_width || base.m_height != backBuffer.m_height || !(memory.m_titleBaseFor == pictures))
    {
        // Drawn in the buffer, which the frame draws over next, and kept.
        const int title = 1;
        drawLayered(a_window, a_window.m_backgroundImage, nullptr, &title, 1, 255);
        base = backBuffer;
        memory.m_titleBaseFor = pictures;
    }
    return base;
}

// The fades in and the hold: the title fading in over the background, then the splash over
// both. Where the background covers the buffer a frame is one pass over the background or
// the ready base; elsewhere the pictures are blended in turn over what the canvas left.
void drawFadeIn(MyWindow& a_window, int a_n)
{
    Image& backBuffer = a_window.m_backBuffer;
    const bool splash = a_n >= c_splashFrame;
    const int which = splash ? 2 : 1;
    const int alpha = !splash ? c_titleFadeStep * a_n : a_n < c_titleHoldFrame ? c_titleFadeStep * (a_n - c_splashFrame)
                                                                              : 255;
    if (backgroundCovers(a_window))
    {
        const Image& base = splash ? readyTitleBase(a_window) : a_window.m_backgroundImage;
        drawLayered(a_window, base, nullptr, &which, 1, uint8_t(alpha));
        return;
    }
    drawImage(backBuffer, 0, 0, a_window.m_backgroundImage);
    const int height = int(backBuffer.m_height);
    if (splash)
        blendShown(backBuffer, a_window.m_titleImage, titleSpans(a_window, 1), 255, 0, height);
    blendShown(backBuffer, splash ? a_window.m_splashImage : a_window.m_titleImage, titleSpans(a_window, which),
               uint8_t(alpha), 0, height);
}

void titleDraw(MyWindow& a_window, const FrameRecord& a_record, int a_x1, int a_y1, int a_x2, int a_y2)
{
    const int n = a_record.m_titlePhase;
    // The canvas would be covered whole by what follows; it shows only where that does
    // not cover the buffer.
    if (!phaseCovers(a_window, n))
        a_window.CanvasWindow::onDraw(a_x1, a_y1, a_x2, a_y2);
    Image& backBuffer = a_window.m_backBuffer;
    if (n < c_titleFadeOutFrame)
    {
        drawFadeIn(a_window, n);
    }
    else if (n < c_playButtonFrame)
    {
        drawFadeOut(a_window, uint8_t(c_titleFadeStep * (c_playButtonFrame - n)));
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
