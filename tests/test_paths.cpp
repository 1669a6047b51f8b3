// The file layout: where data, the database and the record resolve, and that the loaders
// which open them follow the layout rather than the working directory.
#include "canvas.h"
#include "gameDB.h"
#include "paths.h"
#include "state.h"

#include "testdir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace
{
// Restores the build tree's layout and the save file's name after each test.
class PathsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        setFileLayout(FileLayout());
        placeSaveFile();
    }
};

TEST_F(PathsTest, EachLayoutResolvesEveryKindOfFile)
{
    FileLayout installed;
    installed.m_dataRoot = "/opt/game/share/swapgrid/";
    installed.m_databaseName = "gameDB.db";
    installed.m_recordRoot = "/home/p/.local/share/swapgrid/";
    struct Case
    {
        const char* layoutName;
        FileLayout layout;
        const char* data;
        const char* database;
        const char* save;
        const char* settings;
    } cases[] = {
        {"build tree", FileLayout(), "data/grid.png", "build/gameDB.db", "save.txt", "settings.txt"},
        {"installed", installed, "/opt/game/share/swapgrid/data/grid.png", "/opt/game/share/swapgrid/gameDB.db",
         "/home/p/.local/share/swapgrid/save.txt", "/home/p/.local/share/swapgrid/settings.txt"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layoutName);
        setFileLayout(c.layout);
        placeSaveFile();
        EXPECT_EQ(dataPath("data/grid.png"), c.data);
        EXPECT_EQ(dataPath("/elsewhere/a.png"), "/elsewhere/a.png");
        EXPECT_EQ(databasePath(), c.database);
        EXPECT_STREQ(saveFileName, c.save);
        EXPECT_EQ(settingsPath(), c.settings);
    }
}

// A sheet names its image as "data/..."; the image is found under the layout's data root,
// not in the working directory, and the save file lands in the record folder.
TEST_F(PathsTest, LoadersOpenWhatTheLayoutNames)
{
    TempWorkDir dir;
    fs::create_directories("root/data");
    fs::create_directories("record");
    fs::create_directories("elsewhere");
    fs::copy_file(sourcePath("data/grid.png"), "root/data/grid.png");
    ASSERT_TRUE(writeFile("root/data/one.txt", "data/grid.png\n0 0 32 32\n"));
    fs::create_directories("root/build");
    fs::copy_file(binaryPath("gameDB.db"), "root/build/gameDB.db");

    FileLayout layout;
    layout.m_dataRoot = dir.path() + "/root/";
    layout.m_recordRoot = dir.path() + "/record/";
    setFileLayout(layout);
    placeSaveFile();
    fs::current_path("elsewhere");

    SpriteSheet sheet;
    ASSERT_TRUE(loadSpriteSheet(sheet, dataPath("data/one.txt").c_str()));
    EXPECT_EQ(sheet.m_image.m_width, 360u);
    ASSERT_EQ(sheet.m_sprites.size(), 1u);

    GameDB gameDB;
    EXPECT_TRUE(loadGameDB(gameDB));
    EXPECT_FALSE(gameDB.m_patterns.empty());

    EXPECT_TRUE(saveState(SavedState{7, "Rook"}));
    EXPECT_EQ(readFile(dir.path() + "/record/save.txt"), "highestScore = 7\nplayerName = Rook\n");
    EXPECT_TRUE(fs::is_empty("."));
}
}  // namespace
