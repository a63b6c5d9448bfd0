#include "platform/text/FreeTypeFace.h"

#include "platform/kernel/Errors.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstring>
#include <new>

namespace zevrin::text {

namespace {

    // The largest glyph image kept, in pixels; a hostile or broken font that
    // asks for more gives an empty glyph instead.
    constexpr int64 kMaxGlyphPixels = int64(4096) * 4096;

} // namespace

struct FreeTypeFace::Private {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The size the face is set to, in 26.6 fixed point; 0 when not set.
    FT_F26Dot6 size = 0;
};

FreeTypeFace::FreeTypeFace(Private* data)
    : mPrivate(data)
{
}

FreeTypeFace::~FreeTypeFace()
{
    FT_Done_Face(mPrivate->face);
    FT_Done_FreeType(mPrivate->library);
    delete mPrivate;
}

status_t FreeTypeFace::Create(const char* path, int32 index, std::unique_ptr<FontFace>& face)
{
    if (path == nullptr || index < 0)
        return B_BAD_VALUE;
    std::unique_ptr<Private> data(new (std::nothrow) Private);
    if (!data)
        return B_NO_MEMORY;
    if (FT_Init_FreeType(&data->library) != 0)
        return B_NO_MEMORY;
    FT_Error error = FT_New_Face(data->library, path, index, &data->face);
    if (error != 0) {
        FT_Done_FreeType(data->library);
        return error == FT_Err_Cannot_Open_Resource ? B_ENTRY_NOT_FOUND : B_BAD_DATA;
    }
    // Bitmap-only faces come in fixed sizes and would not follow SetSize.
    if (!FT_IS_SCALABLE(data->face) || FT_Select_Charmap(data->face, FT_ENCODING_UNICODE) != 0) {
        FT_Done_Face(data->face);
        FT_Done_FreeType(data->library);
        return B_BAD_DATA;
    }
    face.reset(new (std::nothrow) FreeTypeFace(data.get()));
    if (!face) {
        FT_Done_Face(data->face);
        FT_Done_FreeType(data->library);
        return B_NO_MEMORY;
    }
    data.release();
    return B_OK;
}

status_t FreeTypeFace::SetSize(float size)
{
    if (!(size > 0) || size > 10000)
        return B_BAD_VALUE;
    FT_F26Dot6 size26 = FT_F26Dot6(std::lround(double(size) * 64));
    if (size26 < 1)
        size26 = 1;
    if (size26 == mPrivate->size)
        return B_OK;
    // 72 dots per inch makes one point one pixel.
    if (FT_Set_Char_Size(mPrivate->face, 0, size26, 72, 72) != 0) {
        mPrivate->size = 0;
        return B_BAD_DATA;
    }
    mPrivate->size = size26;
    return B_OK;
}

status_t FreeTypeFace::GetMetrics(float size, FaceMetrics& metrics)
{
    status_t status = SetSize(size);
    if (status != B_OK)
        return status;
    const FT_Size_Metrics& sized = mPrivate->face->size->metrics;
    metrics.ascent = float(sized.ascender) / 64;
    metrics.descent = float(-sized.descender) / 64;
    float leading = float(sized.height) / 64 - metrics.ascent - metrics.descent;
    metrics.leading = leading > 0 ? leading : 0;
    return B_OK;
}

status_t FreeTypeFace::RenderGlyph(uint32 codePoint, float size, GlyphImage& glyph)
{
    glyph = GlyphImage();
    status_t status = SetSize(size);
    if (status != B_OK)
        return status;
    FT_Face face = mPrivate->face;
    // Index 0 is the face's missing-glyph box.
    FT_UInt index = FT_Get_Char_Index(face, codePoint);
    if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_LIGHT) != 0)
        return B_BAD_DATA;
    FT_GlyphSlot slot = face->glyph;
    glyph.advance = float(slot->advance.x) / 64;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) != 0)
        return B_BAD_DATA;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width == 0 || bitmap.rows == 0)
        return B_OK; // a space, or ink we cannot read: advance only
    if (int64(bitmap.width) * int64(bitmap.rows) > kMaxGlyphPixels)
        return B_OK;
    int32 width = int32(bitmap.width);
    int32 height = int32(bitmap.rows);
    try {
        glyph.coverage.resize(size_t(width) * size_t(height));
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
    // Rows go down the image whatever the sign of the pitch: a negative
    // pitch means buffer points at the bottom row's storage.
    int32 pitch = bitmap.pitch;
    const uint8* firstRow = bitmap.buffer;
    if (pitch < 0)
        firstRow -= int64(pitch) * (height - 1);
    int32 levels = bitmap.num_grays;
    for (int32 y = 0; y < height; ++y) {
        const uint8* row = firstRow + int64(pitch) * y;
        uint8* out = glyph.coverage.data() + size_t(y) * size_t(width);
        if (levels == 256) {
            std::memcpy(out, row, size_t(width));
        } else {
            for (int32 x = 0; x < width; ++x)
                out[x] = uint8(levels > 1 ? (row[x] * 255 + (levels - 1) / 2) / (levels - 1) : 0);
        }
    }
    glyph.width = width;
    glyph.height = height;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    return B_OK;
}

} // namespace zevrin::text
