// The window's own parts that the screens, the options, the keep game and the start-up all
// build on: its save, the rebuild of the canvas from the board, and the board's frame.
#include "swapgrid.h"

#include <cstdio>

#include "swapgrid_record.h"

void MyWindow::save()
{
    // Games of fewer tile kinds keep their records apart: save.txt stays the twelve's.
    if (m_recordKinds != c_numTileTypes)
    {
        if (!saveTileKindsRecord(m_recordKinds, m_savedState))
            printf("error saving state\n");
        else
            recordSaved();
        return;
    }
    keepRecord(m_playerFiles, m_savedState);
}

void MyWindow::populateCanvasItems()
{
    const int columns = m_game.width(), rows = m_game.height();
    if ((columns != 10 || rows != 10) && (columns != m_boardFrameColumns || rows != m_boardFrameRows))
    {
        m_boardFrameColumns = m_boardFrameRows = 0;
        if (fitBoardFrame(m_gridImage, columns, rows, m_cellSize, c_gridFrameMargin, m_boardFrame))
        {
            m_boardFrameColumns = columns;
            m_boardFrameRows = rows;
        }
    }
    updateTiles(m_game);
    m_canvas.m_items.clear();
    for (const Tile& tile : m_game.m_tiles)
        canvasAddTile(m_canvas, m_boardX + tile.x * m_cellSize, m_boardY + tile.y * m_cellSize, m_spriteSheet,
                      tile.tileTypeId);
    // A drag held across a rebuild that lost its tile or neighbour (a smaller board, a failed
    // deal) would name cells the board lacks: it ends here instead.
    const int count = int(m_canvas.m_items.size());
    if (m_selectedItem >= count || m_targetItem >= count)
    {
        m_selectedItem = -1;
        m_targetItem = -1;
    }
}

int canvasAddTile(Canvas& a_canvas, int a_x, int a_y, const SpriteSheet& a_sheet, int a_tileType)
{
    if (const Sprite* sprite = sheetSprite(a_sheet, a_tileType))
    {
        canvasAddSprite(a_canvas, a_x, a_y, *sprite);
    }
    else
    {
        canvasAddSprite(a_canvas, a_x, a_y, blankSprite());
        a_canvas.m_items.back().m_visible = false;
    }
    return int(a_canvas.m_items.size()) - 1;
}

CanvasItem* canvasItem(Canvas& a_canvas, int a_index)
{
    if (a_index < 0 || a_index >= int(a_canvas.m_items.size()))
        return nullptr;
    return &a_canvas.m_items[a_index];
}

const Sprite& blankSprite()
{
    static const Image s_blankImage;
    static const Sprite s_blankSprite{&s_blankImage, 0, 0, 0, 0};
    return s_blankSprite;
}

const Image& boardFrameImage(const MyWindow& a_window)
{
    const int columns = a_window.m_game.width(), rows = a_window.m_game.height();
    if ((columns == 10 && rows == 10) || a_window.m_boardFrameColumns == 0 || columns != a_window.m_boardFrameColumns ||
        rows != a_window.m_boardFrameRows)
        return a_window.m_gridImage;
    return a_window.m_boardFrame;
}
