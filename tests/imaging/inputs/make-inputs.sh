#!/bin/sh
# Makes the small images the image-file tests load, one per format the
# translators read, and beside each the raw RGBA bytes of the same picture
# as ImageMagick decodes it (NAME.rgba), for comparison. The images are
# committed; run this again only to change them.
#
# Call ImageMagick as /usr/bin/convert: these machines may shadow convert
# on the PATH.
set -eu
cd "$(dirname "$0")"
CONVERT=/usr/bin/convert

# A 13 x 7 picture with every channel varying and, in the alpha version,
# opaque, transparent and partly transparent pixels.
python3 - <<'PY'
import struct
W, H = 13, 7
alpha, opaque = bytearray(), bytearray()
for y in range(H):
    for x in range(W):
        r, g, b = (x * 19 + 7) % 256, (y * 37 + 3) % 256, (x * y * 11 + 100) % 256
        a = 255 if x < 4 else (0 if x == 12 else (x * 20 + y * 9) % 256)
        alpha += bytes((r, g, b, a))
        opaque += bytes((r, g, b, 255))
open("source-alpha.raw", "wb").write(alpha)
open("source-opaque.raw", "wb").write(opaque)

# QOI, which ImageMagick does not write: every pixel as a QOI_OP_RGBA.
def qoi(pixels, channels):
    out = bytearray(b"qoif" + struct.pack(">IIBB", W, H, channels, 0))
    for i in range(0, len(pixels), 4):
        out += b"\xff" + pixels[i:i + 4]
    return out + b"\0" * 7 + b"\1"
open("sample.qoi", "wb").write(qoi(alpha, 4))
open("sample.qoi.rgba", "wb").write(alpha)
PY

A="-size 13x7 -depth 8 rgba:source-alpha.raw"
O="-size 13x7 -depth 8 rgba:source-opaque.raw"
$CONVERT $A PNG32:sample.png
$CONVERT $A -colors 40 PNG8:sample-palette.png
$CONVERT $O -quality 95 sample.jpg
$CONVERT $A sample.gif
$CONVERT $O BMP3:sample.bmp
$CONVERT $A BMP:sample-alpha.bmp
# ImageMagick marks its TGA rows as stored bottom up unless told otherwise,
# yet writes them top down; -orient makes the header say what it does.
$CONVERT $A -orient TopLeft sample.tga
$CONVERT $A -orient TopLeft -compress RLE sample-rle.tga
$CONVERT $O -compress lzw sample.tif
$CONVERT $A -define webp:lossless=true sample.webp
$CONVERT $O sample.ppm
$CONVERT $O -colorspace gray sample.pgm
$CONVERT $O -colorspace gray -threshold 50% sample.pbm
# SDL2_image reads PCX with one or three planes, not with an alpha plane.
$CONVERT $O -alpha off sample.pcx
$CONVERT $O -alpha off -colors 40 -type Palette sample-palette.pcx
rm -f source-alpha.raw source-opaque.raw

for image in sample.png sample-palette.png sample.jpg sample.gif sample.bmp sample-alpha.bmp sample.tga sample-rle.tga \
    sample.tif sample.webp sample.ppm sample.pgm sample.pbm sample.pcx sample-palette.pcx; do
    $CONVERT "$image" -depth 8 "rgba:$image.rgba"
done
