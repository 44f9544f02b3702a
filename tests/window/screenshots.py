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
