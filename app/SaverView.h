// SaverView: the flight view of the screensaver module. It flies over the
// texture exactly as the program's view does (the same path, tiling and
// palette frame, composed by ZevrinView), but shows each frame through an
// X11 presenter instead of a window of its own: in the screensaver
// daemon's window, the root window, or a window the presenter made.
//
// It follows the presenter's window: a frame of another size is re-made
// before it is composed, and while the window is unmapped no frame is
// composed at all. With the frame rate shown, the rate achieved so far is
// written into the frame's top-left corner.
//
// Threads: construction, Start and destruction on the main thread; DrawMe
// on the animation thread, which alone touches the images once started.
// The presenter must outlive the view.

#pragma once

#include "app/ZevrinView.h"

namespace zevrin::display {
class X11Presenter;
}

class SaverView : public ZevrinView {
public:
    SaverView(zevrin::display::X11Presenter* presenter, const char* texturePath, int32 frameRate, bool showRate);
    ~SaverView() override;

    // Starts the animation at the flight's low priority.
    void Start();

    void DrawMe(int32 frame, float time, float rate) override;

    // Writes "<rate> fps" in white on a black box into the top-left corner
    // of an 8-bit frame, clipped to it.
    static void DrawRate(Mt_image* frame, float rate);

private:
    zevrin::display::X11Presenter* mPresenter;
    bool mShowRate;
};
