#include "studio/PreviewView.h"

#include "imaging/Compositing.h"
#include "platform/interface/InterfaceDefs.h"

namespace {

// The background around the block: a neutral dark grey, so that light and
// dark textures both stand out from it.
const rgb_color kBackground = { 64, 64, 64, 255 };

}

PreviewView::PreviewView(BRect frame, const char* name, uint32 resizingMode)
    : BView(frame, name, resizingMode, B_WILL_DRAW | B_FRAME_EVENTS)
{
    // Draw paints every pixel itself.
    SetViewColor(B_TRANSPARENT_32_BIT);
}

PreviewView::~PreviewView() = default;

void PreviewView::SetImages(std::unique_ptr<MImage> texture, std::unique_ptr<MImage> flight)
{
    mTexture = std::move(texture);
    mFlight = std::move(flight);
    RebuildPicture();
}

void PreviewView::SetTiling(PreviewTiling tiling)
{
    mTiling = tiling;
    Invalidate();
}

void PreviewView::SetZoom(PreviewZoom zoom)
{
    mZoom = zoom;
    RebuildPicture();
}

void PreviewView::SetColors(PreviewColors colors)
{
    mColors = colors;
    RebuildPicture();
}

void PreviewView::RebuildPicture()
{
    mPicture.reset();
    Invalidate();
    MImage* source = mColors == PreviewColors::AsFlown && mFlight && mFlight->IsValid() ? mFlight.get() : mTexture.get();
    if (source == nullptr || !source->IsValid())
        return;
    int32 factor = mZoom == PreviewZoom::Double ? 2 : 1;
    int32 width = source->GetWidth() * factor;
    int32 height = source->GetHeight() * factor;
    auto picture = std::make_unique<MImage>();
    if (!picture->Initialize(width, height, source->GetPixelBytes()))
        return;
    // At depth 4 the enlargement is smoothed; the flight's 8-bit pixels are
    // doubled as they are, which is how the flight would show them larger.
    bool smooth = source->GetPixelBytes() == 4;
    Mr_DrawImage(source->GetImage(), picture->GetImage(), 0, 0, width, height, false, false, smooth);
    mPicture = std::move(picture);
}

BRect PreviewView::BlockFrame()
{
    if (!mPicture)
        return BRect();
    BRect bounds = Bounds();
    int32 count = mTiling == PreviewTiling::ThreeByThree ? 3 : 1;
    float width = float(mPicture->GetWidth() * count);
    float height = float(mPicture->GetHeight() * count);
    // Whole pixels, so that the tiles meet exactly.
    float left = float(int32((bounds.Width() + 1 - width) / 2));
    float top = float(int32((bounds.Height() + 1 - height) / 2));
    return BRect(left, top, left + width - 1, top + height - 1);
}

void PreviewView::Draw(BRect updateRect)
{
    SetHighColor(kBackground);
    BRect block = BlockFrame();
    if (!block.IsValid()) {
        FillRect(updateRect);
        return;
    }
    // The background only where the block leaves it.
    BRect bounds = Bounds();
    if (block.top > bounds.top)
        FillRect(BRect(bounds.left, bounds.top, bounds.right, block.top - 1));
    if (block.bottom < bounds.bottom)
        FillRect(BRect(bounds.left, block.bottom + 1, bounds.right, bounds.bottom));
    if (block.left > bounds.left)
        FillRect(BRect(bounds.left, block.top, block.left - 1, block.bottom));
    if (block.right < bounds.right)
        FillRect(BRect(block.right + 1, block.top, bounds.right, block.bottom));

    int32 count = mTiling == PreviewTiling::ThreeByThree ? 3 : 1;
    float width = float(mPicture->GetWidth());
    float height = float(mPicture->GetHeight());
    BBitmap* bitmap = mPicture->GetBitmap();
    for (int32 row = 0; row < count; row++) {
        for (int32 column = 0; column < count; column++) {
            BPoint where(block.left + column * width, block.top + row * height);
            BRect tile(where.x, where.y, where.x + width - 1, where.y + height - 1);
            if (tile.Intersects(updateRect))
                DrawBitmap(bitmap, where);
        }
    }
}

void PreviewView::FrameResized(float width, float height)
{
    BView::FrameResized(width, height);
    // The block stays centred: everything moves.
    Invalidate();
}
