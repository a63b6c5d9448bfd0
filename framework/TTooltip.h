// TTooltip: the application's one tooltip window. Views ask for a help
// text next to the pointer with gApp->ShowTooltip(text); the window, on its
// own thread, shows the text when the pointer has rested for a second near
// the place of the request, and hides it when the pointer moves away or
// three seconds after the request. A repeated request with the same text
// while the pointer moves only a little does not restart the wait.
//
// The window floats above all others, never takes the focus and is in no
// task list. All its state lives on its own thread and is changed only by
// MessageReceived: '-001' (string "text") is a request, 'tick' its own
// polling step, posted only while a tip waits or shows. Idle, it does no
// work. The application object makes it on first use and quits it when it
// is destroyed.

#pragma once

#include "foundation/MString.h"
#include "platform/interface/Window.h"

class BStringView;

class TTooltip : public BWindow {
public:
    // Builds the window off screen and shows it, starting its thread.
    TTooltip();
    ~TTooltip() override;

    void MessageReceived(BMessage* message) override;

    // What the timing reads and how it waits: the clock (system_time),
    // the pointer in screen coordinates and the pause between polls
    // (snooze). Tests put a fake clock and pointer in place before the
    // first tooltip is made; null restores the real ones.
    struct Environment {
        bigtime_t (*now)();
        void (*mouse)(BPoint* where);
        void (*pause)(bigtime_t microseconds);
    };
    static void SetEnvironment(const Environment* environment);

private:
    void Request(BMessage* message, BPoint mouse);
    void Tick(BPoint mouse);
    void ShowAt(BPoint mouse);
    void HideTip();
    float Distance(BPoint mouse) const;

    BStringView* mTextView;
    bool mShowing;
    bool mPending;
    MString mText;
    BPoint mReference;
    bigtime_t mRequestTime;
};
