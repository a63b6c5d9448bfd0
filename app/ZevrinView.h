// ZevrinView: the program's one view. It tiles the texture image across an
// 8-bit offscreen frame the size of the view, slides the pattern along a
// slow path of cosine and sine, and shows the frame, 15 times a second on
// the animation thread, until a click anywhere posts the application's quit
// request.
//
// The texture is read once, from the file "texture" in the program's
// directory, reduced to the system palette; the offscreen frame shares that
// palette, so no colour is converted per frame. Without a usable texture
// (missing, empty or unreadable) or offscreen image the view composes and
// shows nothing of its own, and the program runs on until clicked. Other
// programs can give the view an image in memory instead of the file: a
// 32-bit one is reduced exactly as the file would be, an 8-bit one of
// system palette indices is flown as it is.
//
// Threads: construction and destruction on the window's creator; DrawMe on
// the animation thread, which alone touches the two images after
// construction and takes the window's lock with a 0.1 s time-out to draw;
// MouseDown and Draw on the window's thread. The texture file is read on a
// thread of the constructor's own, which the first use of the texture
// waits for.

#pragma once

#include "foundation/MString.h"
#include "framework/TAnimatedView.h"
#include "imaging/MImage.h"
#include "platform/interface/GraphicsDefs.h"
#include "platform/kernel/SupportDefs.h"

#include <atomic>
#include <mutex>
#include <thread>

class ZevrinView : public TAnimatedView {
public:
    ZevrinView(BRect frame, const char* name, uint32 resizingMode);
    // The flight over a copy of `texture` (see UseTexture); the caller keeps
    // the image, which may go as soon as this returns.
    ZevrinView(BRect frame, const char* name, uint32 resizingMode, MImage* texture);
    ~ZevrinView() override;

    // Composes the frame for `time` seconds into the flight and draws it
    // into the view when the window can be locked within 0.1 s. frame and
    // rate are not used.
    void DrawMe(int32 frame, float time, float rate) override;
    // Any click, with any button, asks the application to quit.
    void MouseDown(BPoint where) override;
    // Draws nothing: the view's colour is transparent and every pixel
    // comes from the frames. Until a frame has been shown, it asks the
    // animation for one at once, so that the window shows its first frame
    // as soon as it is shown instead of a frame period later.
    void Draw(BRect updateRect) override;

    // The flight path at `time` for a texture of width x height pixels:
    // where, from 0 to the size - 1, the tile pattern starts.
    static void FlightOffsets(float time, int32 width, int32 height, int32* dx, int32* dy);
    // `value` rounded half away from zero, then wrapped into 0 to size - 1.
    static int32 WrapOffset(float value, int32 size);

    // Tiles the texture across the offscreen image at the path's offsets
    // for `time`; false, touching nothing, when either image is not valid.
    bool ComposeFrame(float time);
    // Reads the texture from `path` at depth 1 (system palette indices),
    // on the calling thread.
    void LoadTexture(const char* path);
    // Takes a copy of `image` as the texture, reduced by ReduceTexture;
    // false, with no texture left, for an image it cannot use. As with
    // LoadTexture, only while the animation is not running.
    bool UseTexture(MImage* image);

    // What the flight shows of an image: a 32-bit one reduced to system
    // palette indices with error diffusion, exactly as a texture file is
    // read at depth 1; an 8-bit one copied as it is. `out` gets a bitmap of
    // the same size at depth 1. False, with `out` freed, for an invalid
    // image or one of another depth. Any thread.
    static bool ReduceTexture(MImage* image, MImage* out);

    // The texture file of the flight: "texture" in the program directory.
    static MString DefaultTexturePath();

    // The two images, for tools and tests that compose frames themselves
    // (only with the animation stopped) and for a subclass's DrawMe.
    // The texture once it is read.
    MImage* TextureImage();
    MImage* OffscreenImage() { return &offscreenImage; }

protected:
    // Whether the constructor starts the animation. A subclass that
    // overrides DrawMe starts it itself once it is fully constructed, so
    // that no frame runs on a half-made object.
    enum class Start {
        Now,
        Later,
    };
    // The flight over the texture at `texturePath`, or over a copy of
    // `texture`, 15 frames a second.
    ZevrinView(BRect frame, const char* name, uint32 resizingMode, const char* texturePath, Start start);
    ZevrinView(BRect frame, const char* name, uint32 resizingMode, MImage* texture, Start start);

    // From now on a shown frame leaves the window's focus alone, for a
    // window that takes the keyboard; by default every shown frame makes
    // sure the window is not the active one. Before the animation starts.
    void KeepWindowFocus();

private:
    // The rest of construction once the texture is in: the offscreen image
    // of the frame's size, the frame rate, and the animation when asked.
    void Begin(BRect frame, Start start);

    // The frame being composed: depth 1, the size of the view's frame.
    MImage offscreenImage;
    // The texture at depth 1.
    MImage textureImage;
    // Reads the texture file given to the constructor, until joined.
    std::thread mTextureLoad;
    std::mutex mTextureLoadLock;
    // Returns once the constructor's reading of the texture file is over.
    void AwaitTexture();
    // Set by DrawMe once a frame reached the view.
    std::atomic<bool> mFrameShown;
    // Whether DrawMe makes the window inactive; see KeepWindowFocus.
    std::atomic<bool> mAvoidFocus;
};

// The colour with the low 8 bits of each argument and alpha 255.
rgb_color SetColor(int32 red, int32 green, int32 blue);
