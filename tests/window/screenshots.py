# Reads the program's screenshots (uncompressed BMP, 24 or 32 bits) for the
# window tests' pixel checks.
import struct


def load(name):
    """Returns (width, height, pixel) where pixel(x, y) is the (red, green,
    blue) of the point x, y counted from the top left."""
    data = open(name, "rb").read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    bits, = struct.unpack_from("<H", data, 28)
    step = bits // 8
    row = (width * step + 3) & ~3

    def pixel(x, y):
        at = offset + (abs(height) - 1 - y) * row + x * step
        return data[at + 2], data[at + 1], data[at]

    return width, abs(height), pixel


def pixels(shot, left, top, width, height):
    """The (red, green, blue) of a rectangle's points, row by row."""
    return [shot[2](x, y) for y in range(top, top + height) for x in range(left, left + width)]


def text(shot, left, top, width, height):
    """Which points of a rectangle are text: the screens draw it in yellow
    and white over darker backs. The sky seen past the map's edge is pale
    but bluer than it is red, which no text is."""
    return [r > 150 and g > 150 and b <= r for (r, g, b) in pixels(shot, left, top, width, height)]


def alike(a, b, left, top, width, height):
    """Whether two shots show the same text in a rectangle. Text over the
    world's picture has blended edges that may fall either side of the
    threshold, so a few points of the two masks may differ."""
    ta, tb = ink(a, left, top, width, height), ink(b, left, top, width, height)
    differ = sum(x != y for x, y in zip(ta, tb))
    return differ <= 2 + 0.2 * max(sum(ta), sum(tb))


def stone(shot, left, top, width, height):
    """How many points of a rectangle show the dark stone of the editor
    Units tab's panel picture (98, 90, 82), smoothed edges allowed for."""
    return sum(1 for (r, g, b) in pixels(shot, left, top, width, height)
               if abs(r - 98) < 16 and abs(g - 90) < 16 and abs(b - 82) < 16)


# Between the Units tab's class list and its owner radios (window pixels of
# a 1024 x 768 shot): no control covers the panel picture there.
PANEL_GAP = (40, 383, 200, 6)


def ink(shot, left, top, width, height):
    """Which points of a rectangle are yellow or white letters, read so that
    the colour behind a see-through back (sky, ground or black) moves few
    of them: yellow stands far above its blue, white is light in all three."""
    return [(r - b > 100 and g - b > 100) or min(r, g, b) > 200
            for (r, g, b) in pixels(shot, left, top, width, height)]


def selected(shot, line):
    """Whether a line of the Triggers tab's component list (17 pixels apart
    from y 413 in a 1024 x 768 window) is drawn selected, on grey blue."""
    r, g, b = shot[2](240, 421 + 17 * line)
    return b > r + 30 and b > g + 30


def design_point(shot, x, y):
    """The (red, green, blue) at a point of the 800 x 600 design screen the
    window scripts click, scaled to the shot's size."""
    width, height, pixel = shot
    return pixel(int(x * width / 800.0), int(y * height / 600.0))


def design_region(shot, left, top, width, height):
    """Every second point of a design-screen rectangle, row by row."""
    return [design_point(shot, left + x, top + y) for y in range(0, height, 2) for x in range(0, width, 2)]


def editor_tab_marks(shot):
    """The scenario editor's tab buttons that show their white checked mark
    at their centre."""
    return [t for t in range(7) if design_point(shot, t * 44 + 15, 582) == (255, 255, 255)]


def at(shot, x, y):
    """The (red, green, blue) at a design point of the 800 x 600 layout."""
    return design_point(shot, x, y)


def near(colour, want):
    """Whether two colours differ by at most 2 in each part."""
    return all(abs(a - b) <= 2 for a, b in zip(colour, want))


def letters(shot, x, y, width, height):
    """How many points of a rectangle in design points are letters (ink)."""
    sx, sy = shot[0] / 800.0, shot[1] / 600.0
    return sum(ink(shot, int(x * sx), int(y * sy), int(width * sx), int(height * sy)))


def outlined(a, b):
    """How many points of the editor's view above its panel (every second
    point of every second row) show the map's pale area outline (white at
    half opacity) in shot a over the ground that shot b shows there."""
    return sum(1 for y in range(0, 340, 2) for x in range(0, 1024, 2)
               if all(p > q + 40 for p, q in zip(a[2](x, y), b[2](x, y))))


# The small bar that stands left below the middle of the game view.
MIDDLE_BAR = (388, 440, 20, 40)


def unit_points(shot, box, leave_out=MIDDLE_BAR):
    """How many points of a game-view rectangle are not grass: units and
    buildings are dark over the green. The leave_out rectangle is not
    counted."""
    left, top, width, height = box
    bar_left, bar_top, bar_width, bar_height = leave_out
    grass = lambda r, g, b: g > r + 15 and g > b + 15
    return sum(not grass(*shot[2](x, y)) for y in range(top, top + height) for x in range(left, left + width)
               if not (bar_left <= x < bar_left + bar_width and bar_top <= y < bar_top + bar_height))
