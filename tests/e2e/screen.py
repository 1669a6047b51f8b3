"""What the game's window shows, read back from a screenshot: which title phase, the board
(tile type per cell, found by matching the tile pictures), text of the bitmap font, and the
plain gradient backdrop. Comparisons allow a few levels per channel because opaque pixels
are blended and land one below their value.
"""
import pictures

WIDTH, HEIGHT = 480, 650
BOARD_X, BOARD_Y, CELL = 57, 105, 35
PLAY_BUTTON = (176, 245, 128, 50)
NEW_BUTTON = (176, 585, 128, 50)
DIALOG = (140, 530, 200, 110)
SCORE_LINE = (40, 5)
NO_MORE_MOVES = (140, 160)
GLYPHS = "0123456789@$%abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
TOLERANCE = 6


def gradient():
    """The backdrop of the game screen and of the end of the title sequence."""
    rows = []
    for band in range(5):
        row = bytearray()
        for x in range(WIDTH):
            v = ((x * 400) // WIDTH + 150 + band) >> 2
            row += bytes((v, v + 30, v + 50))
        rows.append(bytes(row))
    return pictures.Picture(WIDTH, HEIGHT, 3, b"".join(rows[(y * 600) // HEIGHT % 5] for y in range(HEIGHT)))


def close(a, b):
    return abs(a[0] - b[0]) <= TOLERANCE and abs(a[1] - b[1]) <= TOLERANCE and abs(a[2] - b[2]) <= TOLERANCE


def share_matching(shot, samples):
    """Share of (x, y, rgb) samples that the screenshot shows within the tolerance."""
    if not samples:
        return 0.0
    data, w = shot.data, shot.width
    hits = 0
    for x, y, rgb in samples:
        i = (y * w + x) * 3
        if close(data[i:i + 3], rgb):
            hits += 1
    return hits / len(samples)


class Looks:
    """The game's pictures, turned into pixel samples of what each thing looks like on screen."""

    def __init__(self, data_dir):
        load = lambda name: pictures.read_png("%s/%s.png" % (data_dir, name))
        background, title, splash = load("background"), load("title"), load("splash")
        self.gradient = gradient()
        # Title pictures: where neither title nor splash covers it the backdrop shows as it is;
        # elsewhere the splash lies over the title. A hard mask: alpha below 32 is a hole.
        self.backdrop_samples, self.picture_samples = [], []
        for y in range(0, HEIGHT, 3):
            for x in range(0, WIDTH, 3):
                t, s = title.pixel(x, y), splash.pixel(x, y)
                if s[3] >= 32:
                    self.picture_samples.append((x, y, s[:3]))
                elif t[3] >= 32:
                    self.picture_samples.append((x, y, t[:3]))
                else:
                    self.backdrop_samples.append((x, y, background.pixel(x, y)[:3]))
        sheet = [line.split() for line in open("%s/sprites-32x32.txt" % data_dir)]
        image = pictures.read_png("%s/%s" % (data_dir, sheet[0][0].split("/", 1)[1]))
        rects = [tuple(int(v) for v in line[:4]) for line in sheet[1:]]
        # Tiles 0-11 are blended: only their fully opaque pixels show their own colour.
        self.tiles = [self._samples(image, rects[k], 255) for k in range(12)]
        # Glyphs are drawn through the hard mask.
        self.glyphs = {c: self._samples(image, rects[13 + k], 32) for k, c in enumerate(GLYPHS)}

    @staticmethod
    def _samples(image, rect, min_alpha):
        x0, y0, w, h = rect
        out = []
        for y in range(h):
            for x in range(w):
                p = image.pixel(x0 + x, y0 + y)
                if p[3] >= min_alpha:
                    out.append((x, y, p[:3]))
        return out

    # --- the title sequence

    def shows_title_pictures(self, shot):
        """Frames 0-59: the backdrop picture shows through the holes of title and splash."""
        return share_matching(shot, self.backdrop_samples) > 0.98

    def shows_whole_title(self, shot):
        """Frames 14-59: backdrop, title and splash all at full strength."""
        return self.shows_title_pictures(shot) and share_matching(shot, self.picture_samples) > 0.98

    def shows_play_button(self, shot):
        """Frames 67 on: the gradient and, over it, the Play button and nothing else."""
        x, y, w, h = PLAY_BUTTON
        return (self.share_of_gradient(shot, exclude=PLAY_BUTTON) > 0.995
                and self.share_of_gradient(shot, area=PLAY_BUTTON) < 0.5
                and self.shows_text(shot, x + (w - 56) // 2, y + h // 2 - 11, "Play"))

    # --- the game screen

    def share_of_gradient(self, shot, area=(0, 0, WIDTH, HEIGHT), exclude=None, step=2):
        ax, ay, aw, ah = area
        g, data = self.gradient.data, shot.data
        total = hits = 0
        for y in range(ay, ay + ah, step):
            for x in range(ax, ax + aw, step):
                if exclude and exclude[0] <= x < exclude[0] + exclude[2] and exclude[1] <= y < exclude[1] + exclude[3]:
                    continue
                i = (y * WIDTH + x) * 3
                total += 1
                hits += data[i:i + 3] == g[i:i + 3]
        return hits / total

    def shows_game_screen(self, shot):
        """The gradient at the left edge, which the board never reaches, and the dialog
        with the New button at the bottom."""
        return (self.share_of_gradient(shot, area=(0, 40, 14, 480), step=1) == 1.0
                and self.share_of_gradient(shot, area=DIALOG) < 0.2
                and self.shows_text(shot, NEW_BUTTON[0] + 43, NEW_BUTTON[1] + 14, "New"))

    def tile_at(self, shot, px, py):
        """The tile type whose picture stands with its corner at (px, py), or None."""
        best, best_share = None, 0.0
        for k, samples in enumerate(self.tiles):
            share = share_matching(shot, [(px + x, py + y, rgb) for x, y, rgb in samples[::7]])
            if share > best_share:
                best, best_share = k, share
        return best if best_share > 0.9 else None

    def read_board(self, shot, width, height, offset=0):
        """Rows of tile types, None where a cell shows no tile at its place."""
        return [[self.tile_at(shot, BOARD_X + offset + CELL * c, BOARD_Y + CELL * r) for c in range(width)]
                for r in range(height)]

    def board_offset(self, shot, column0, search=range(-60, 351)):
        """How far right of its place the board stands, judged by its left column (the
        tile types of column 0, top to bottom), or None when it is not found."""
        for d in search:
            x = BOARD_X + d
            if all(share_matching(shot, [(x + sx, BOARD_Y + CELL * r + sy, rgb) for sx, sy, rgb in self.tiles[k][::9]])
                   > 0.9 for r, k in enumerate(column0)):
                return d
        return None

    def text_share(self, shot, x, y, text):
        samples = []
        for i, ch in enumerate(text):
            if ch != " ":
                samples += [(x + 14 * i + gx, y + gy, rgb) for gx, gy, rgb in self.glyphs[ch]]
        return share_matching(shot, samples)

    def shows_text(self, shot, x, y, text):
        return self.text_share(shot, x, y, text) > 0.95

    def read_digits(self, shot, x, y, count):
        """The digits drawn from (x, y) on, '?' where no digit shows."""
        out = ""
        for i in range(count):
            share, digit = max((self.text_share(shot, x + 14 * i, y, d), d) for d in "0123456789")
            out += digit if share > 0.95 else "?"
        return out

    def read_score_line(self, shot):
        """(highest, score) from "Highest %04i   Score %04i", or None if it does not show."""
        x, y = SCORE_LINE
        if not (self.shows_text(shot, x, y, "Highest") and self.shows_text(shot, x + 14 * 15, y, "Score")):
            return None
        highest, score = self.read_digits(shot, x + 14 * 8, y, 4), self.read_digits(shot, x + 14 * 21, y, 4)
        if "?" in highest + score:
            return None
        return int(highest), int(score)
