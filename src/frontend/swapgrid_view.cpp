// The game window's view: the zoom and full screen the player chose, kept in the settings
// file, the keys that change them, and the colour around the game in full screen.
#include "swapgrid.h"

#include <cstdio>


namespace
{
// Around the 480 x 650 game in full screen: a deep ink close to the backdrop's darkest band,
// so the game reads as a lit page on a dark desk rather than as a window with bars.
const uint32_t c_surround = 0x14121c;

void rememberView(MyWindow& a_window)
{
    a_window.m_settings.m_zoom = a_window.m_geometry.m_zoom;
    a_window.m_settings.m_fullScreen = a_window.m_geometry.m_fullScreen;
    keepSettings(a_window.m_playerFiles, a_window.m_settings);
}
}  // namespace

void startView(MyWindow& a_window, int a_commandLineZoom)
{
    a_window.m_geometry.m_surround = c_surround;
    const int zoom = a_commandLineZoom > 1 ? a_commandLineZoom : a_window.m_settings.m_zoom;
    if (zoom > 1)
        a_window.setZoom(zoom);
    a_window.setFullScreenFill(a_window.m_settings.m_fullScreenFill);
    if (a_window.m_settings.m_fullScreen)
        a_window.setFullScreen(true);
}

bool handleViewKey(MyWindow& a_window, int a_key, int a_modifiers)
{
    const bool command = (a_modifiers & (KeyControl | KeyCommand)) != 0;
    int zoom = 0;
    if ((command && (a_key == '=' || a_key == '+')) || a_key == KeyPadPlus)
        zoom = a_window.m_geometry.m_zoom + 1;
    else if ((command && a_key == '-') || a_key == KeyPadMinus)
        zoom = a_window.m_geometry.m_zoom - 1;
    else if (command && a_key == '0')
        zoom = 1;
    else if (a_key != KeyF11)
        return false;
    // Held down, these would run through every zoom or flicker in and out of full screen.
    if (a_modifiers & KeyRepeat)
        return true;
    const ViewGeometry before = a_window.m_geometry;
    if (a_key == KeyF11)
        a_window.setFullScreen(!before.m_fullScreen);
    else
        a_window.setZoom(zoom);
    if (a_window.m_geometry.m_zoom != before.m_zoom || a_window.m_geometry.m_fullScreen != before.m_fullScreen)
        rememberView(a_window);
    return true;
}
