#include "app/ZevrinView.h"

#include "foundation/MString.h"
#include "framework/TApplication.h"
#include "imaging/Compositing.h"
#include "imaging/MPalette.h"
#include "imaging/Reduce.h"
#include "platform/app/AppDefs.h"
#include "platform/app/Application.h"
#include "platform/interface/Window.h"

#include <cmath>
#include <string>
#include <system_error>

namespace {

// Pixels of a frame edge, from the frame's float coordinates: truncated,
// and never negative or beyond 32 bits (an impossible frame then makes an
// invalid image rather than overflowing).
int32 EdgeLength(float low, float high)
{
    double length = static_cast<double>(high) - low + 1;
    if (!(length > 0))
        return 0;
    if (length > 2147483647.0)
        return 2147483647;
    return static_cast<int32>(length);
}

} // namespace

ZevrinView::ZevrinView(BRect frame, const char* name, uint32 resizingMode)
    : ZevrinView(frame, name, resizingMode, DefaultTexturePath().GetBuffer(), Start::Now)
{
}

ZevrinView::ZevrinView(BRect frame, const char* name, uint32 resizingMode, MImage* texture)
    : ZevrinView(frame, name, resizingMode, texture, Start::Now)
{
}

ZevrinView::ZevrinView(BRect frame, const char* name, uint32 resizingMode, const char* texturePath, Start start)
    : TAnimatedView(frame, name, resizingMode)
    , mFrameShown(false)
    , mAvoidFocus(true)
{
    // Not checked: without a texture DrawMe simply never draws. The file
    // is read and reduced on a thread of its own while the window is made
    // and shown; every use of the texture waits for it (AwaitTexture), the
    // first frame's included.
    std::string path(texturePath != nullptr ? texturePath : "");
    try {
        mTextureLoad = std::thread([this, path] { textureImage.Initialize(path.c_str(), 1); });
    } catch (const std::system_error&) {
        textureImage.Initialize(path.c_str(), 1);
    }
    Begin(frame, start);
}

ZevrinView::ZevrinView(BRect frame, const char* name, uint32 resizingMode, MImage* texture, Start start)
    : TAnimatedView(frame, name, resizingMode)
    , mFrameShown(false)
    , mAvoidFocus(true)
{
    // Not checked either: an unusable image flies as a missing file does.
    UseTexture(texture);
    Begin(frame, start);
}

void ZevrinView::Begin(BRect frame, Start start)
{
    offscreenImage.Initialize(EdgeLength(frame.left, frame.right), EdgeLength(frame.top, frame.bottom), 1);
    frameRate = 15;
    // Frames are composed from now on; they are shown once the window has
    // added the view and its lock can be taken.
    if (start == Start::Now)
        Run(B_LOW_PRIORITY);
}

MString ZevrinView::DefaultTexturePath()
{
    MString path;
    TApplication::GetAppDir(path);
    path += "/texture";
    return path;
}

ZevrinView::~ZevrinView()
{
    // Normally the animation stopped when the view left its window; a view
    // destroyed without that must not compose into images being freed.
    StopAnimation();
    AwaitTexture();
}

void ZevrinView::AwaitTexture()
{
    std::lock_guard<std::mutex> guard(mTextureLoadLock);
    if (mTextureLoad.joinable())
        mTextureLoad.join();
}

MImage* ZevrinView::TextureImage()
{
    AwaitTexture();
    return &textureImage;
}

void ZevrinView::LoadTexture(const char* path)
{
    AwaitTexture();
    textureImage.Initialize(path, 1);
}

bool ZevrinView::UseTexture(MImage* image)
{
    AwaitTexture();
    return ReduceTexture(image, &textureImage);
}

bool ZevrinView::ReduceTexture(MImage* image, MImage* out)
{
    out->Free();
    if (image == nullptr || image == out || !image->IsValid())
        return false;
    int32 depth = image->GetPixelBytes();
    if ((depth != 1 && depth != 4) || !out->Initialize(image->GetWidth(), image->GetHeight(), 1))
        return false;
    // The same reduction as MImage::Initialize(path, 1) makes of a file.
    if (depth == 4)
        Mr_Reduce32To8(true, image->GetImage(), out->GetImage(), MPalette::GetSystemPalette()->GetPalette());
    else
        Mr_DrawImage(image->GetImage(), out->GetImage(), 0, 0, image->GetWidth(), image->GetHeight(), false, false, false);
    return true;
}

void ZevrinView::KeepWindowFocus()
{
    mAvoidFocus.store(false);
}

int32 ZevrinView::WrapOffset(float value, int32 size)
{
    if (size < 1)
        return 0;
    int64 rounded = value > 0 ? static_cast<int64>(static_cast<double>(value) + 0.5) : -static_cast<int64>(0.5 - static_cast<double>(value));
    int64 wrapped = rounded % size;
    return static_cast<int32>(wrapped < 0 ? wrapped + size : wrapped);
}

void ZevrinView::FlightOffsets(float time, int32 width, int32 height, int32* dx, int32* dy)
{
    // Sideways through +-14.2 texture widths every 41 s, up and down through
    // +-2.7 texture heights every 12 s; only the offsets modulo the texture
    // size are seen.
    float c = static_cast<float>(std::cos(static_cast<double>(time) * 0.153f));
    float a = 14.2f * static_cast<float>(width);
    *dx = WrapOffset(c * a, width);
    float s = static_cast<float>(std::sin(static_cast<double>(time) * 0.52f));
    float b = 2.7f * static_cast<float>(height);
    *dy = WrapOffset(s * b, height);
}

bool ZevrinView::ComposeFrame(float time)
{
    AwaitTexture();
    if (!offscreenImage.IsValid() || !textureImage.IsValid())
        return false;
    Mt_image* texture = textureImage.GetImage();
    Mt_image* frame = offscreenImage.GetImage();
    int32 w = texture->width;
    int32 h = texture->height;
    int32 dx, dy;
    FlightOffsets(time, w, h, &dx, &dy);
    // The first row and column of tiles start up to one tile outside the
    // top and left edges; Mr_DrawImage clips every tile to the frame, and
    // every pixel is rewritten.
    for (int32 ty = dy - h; ty < frame->height; ty += h)
        for (int32 tx = dx - w; tx < frame->width; tx += w)
            Mr_DrawImage(texture, frame, tx, ty, w, h, false, false, false);
    return true;
}

void ZevrinView::DrawMe(int32, float time, float)
{
    if (!ComposeFrame(time))
        return;
    // Never wait long for the window's thread: when the view is being
    // detached, that thread waits for this frame to end.
    if (LockLooperWithTimeout(100000) != B_OK)
        return;
    DrawBitmap(offscreenImage.GetBitmap());
    mFrameShown.store(true);
    BWindow* window = Window();
    if (window != nullptr && mAvoidFocus.load())
        window->Activate(false);
    UnlockLooper();
}

void ZevrinView::MouseDown(BPoint)
{
    if (be_app)
        be_app->PostMessage(B_QUIT_REQUESTED);
}

void ZevrinView::Draw(BRect)
{
    // The first frames are composed before the view is in a shown window
    // and cannot be drawn; the window's first update is the moment one can.
    if (!mFrameShown.load())
        WakeAnimation();
}

rgb_color SetColor(int32 red, int32 green, int32 blue)
{
    return rgb_color { static_cast<uint8>(red & 0xFF), static_cast<uint8>(green & 0xFF), static_cast<uint8>(blue & 0xFF), 255 };
}
