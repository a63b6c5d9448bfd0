// PreviewView: shows the studio's texture, alone or tiled 3 x 3 (to see the
// seams), at its own size or doubled (the library's smooth enlargement),
// in full colour or as the flight shows it (reduced to the system palette
// with its dither). The shown block is centred in the view; what does not
// fit is cut off at the view's edges.
//
// The view owns the images handed to it and keeps one picture made from
// them for the current settings, so that a redraw only copies pixels to the
// window. Use it with its window locked, like every view.

#pragma once

#include "imaging/MImage.h"
#include "platform/interface/View.h"

#include <memory>

enum class PreviewTiling { Alone,
    ThreeByThree };
enum class PreviewZoom { Actual,
    Double };
enum class PreviewColors { Full,
    AsFlown };

class PreviewView : public BView {
public:
    PreviewView(BRect frame, const char* name, uint32 resizingMode);
    ~PreviewView() override;

    // Takes the texture (32-bit) and what the flight makes of it (8-bit;
    // null when there is none, and then the full colours stand in).
    void SetImages(std::unique_ptr<MImage> texture, std::unique_ptr<MImage> flight);
    void SetTiling(PreviewTiling tiling);
    void SetZoom(PreviewZoom zoom);
    void SetColors(PreviewColors colors);
    PreviewTiling Tiling() const { return mTiling; }
    PreviewZoom Zoom() const { return mZoom; }
    PreviewColors Colors() const { return mColors; }

    // The texture shown (null before the first one).
    MImage* Texture() { return mTexture.get(); }
    // The picture one tile is drawn from, at the current settings.
    MImage* Picture() { return mPicture.get(); }
    // Where the block of tiles lies, in view coordinates (an invalid
    // rectangle when there is no texture).
    BRect BlockFrame();

    void Draw(BRect updateRect) override;
    void FrameResized(float width, float height) override;

private:
    void RebuildPicture();

    PreviewTiling mTiling = PreviewTiling::Alone;
    PreviewZoom mZoom = PreviewZoom::Actual;
    PreviewColors mColors = PreviewColors::Full;
    std::unique_ptr<MImage> mTexture;
    std::unique_ptr<MImage> mFlight;
    std::unique_ptr<MImage> mPicture;
};
