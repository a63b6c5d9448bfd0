// The software painter: every pixel a view or a bitmap's child view draws
// goes through here. A Painter is made for one drawing call or one batch of
// them, on the stack, over a surface it does not own: a window's B_RGB32
// backing store or a bitmap's pixels (B_CMAP8, B_GRAY8, B_RGB15, B_RGB16,
// B_RGB24, B_RGB32, B_RGBA32).
//
// Coordinates are the view's; origin says where the view's (0, 0) lies on
// the surface. Pixel (x, y) covers the unit square whose top left corner is
// (x, y), so a point lies in pixel (floor(x), floor(y)), and a rectangle
// from (l, t) to (r, b), inclusive as BRect is, covers the pixels
// floor(l)..floor(r) across and floor(t)..floor(b) down. Every operation is
// clipped to the clip rectangle and the surface; nothing is written
// outside them whatever the coordinates (NaN and infinities included).
//
// Every pixel written is opaque: on B_RGB32 and B_RGBA32 surfaces the
// alpha byte of a painted pixel becomes 255, also when a 32-bit bitmap is
// copied (its alpha bytes are not carried over), and the alpha of a colour
// is not used: drawing copies, as the kit's default drawing mode does. Colours reach a B_CMAP8
// surface through the system colour map's inverse map, and a B_GRAY8 one
// as their luma (0.299 red + 0.587 green + 0.114 blue).
//
// A Painter holds no lock. The caller keeps other threads off the surface
// (a window's lock, a bitmap's lock) for as long as it draws. Painters on
// different surfaces work at once on any threads.

#pragma once

#include "platform/interface/Bitmap.h"
#include "platform/interface/Font.h"
#include "platform/interface/GraphicsDefs.h"
#include "platform/interface/Point.h"
#include "platform/interface/Rect.h"
#include "platform/kernel/SupportDefs.h"

namespace zevrin {

struct PaintSurface {
    uint8* bits;
    int32 width;
    int32 height;
    int32 rowBytes;
    color_space space;
};

// Inclusive, in surface pixels.
struct PixelRect {
    int32 left, top, right, bottom;
};

class Painter {
public:
    // A surface with no pixels, an unknown colour space or rows shorter
    // than its width gives a painter that draws nothing.
    Painter(const PaintSurface& surface, PixelRect clip, BPoint origin);

    void FillRect(BRect rect, rgb_color color);
    // A 1-pixel line from the pixel of one point to that of the other, both
    // ends drawn, with Bresenham's steps. Lines whose ends lie more than
    // kMaxCoordinate pixels away are ignored unless they are horizontal or
    // vertical.
    void StrokeLine(BPoint from, BPoint to, rgb_color color);
    // Copies the bitmap's pixels in source to the pixels of destination.
    // Source counts the bitmap's pixels from (0, 0) at the first byte of
    // Bits(), whatever the left top of its bounds (callers offset the
    // bounds away); both rectangles are inclusive, with the floor rule
    // above. Colour spaces are converted: B_CMAP8
    // through system_colors(), B_GRAY8 as grey levels, 15- and 16-bit
    // colours with their high bits repeated into the low ones. When the
    // two rectangles cover different numbers of pixels the source is
    // scaled by nearest neighbour (each destination pixel takes the source
    // pixel under its centre). Source pixels outside the bitmap are left
    // out, and with them the destination pixels they would have filled.
    void DrawBitmap(const BBitmap& bitmap, BRect source, BRect destination);
    // Draws the UTF-8 text with its baseline starting at the point,
    // anti-aliased: each glyph's coverage blends the colour over the
    // surface. Returns the advance, as BFont::StringWidth measures it.
    float DrawString(const char* utf8, int32 length, BPoint baseline, rgb_color color, const BFont& font);

    // Coordinates beyond this many pixels from the surface's origin are
    // treated as lying outside every surface.
    static constexpr double kMaxCoordinate = double(1 << 29);

private:
    // Fills the pixels floor(left)..floor(right), floor(top)..floor(bottom)
    // of the surface, clipped.
    void FillSurfaceRect(double left, double top, double right, double bottom, rgb_color color);

    PaintSurface mSurface;
    PixelRect mClip;
    bool mEmpty;
    double mOriginX;
    double mOriginY;
};

} // namespace zevrin
