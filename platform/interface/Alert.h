// A modal message box: a text, an icon for its kind and up to three
// buttons, laid out and centred on the main screen. Enter presses the last
// button (the default one); Escape presses the button given Escape as its
// shortcut, if any. Go() shows the alert, waits for a button and disposes
// of the alert, returning the button's index; it may be called from any
// thread but the alert's own, also before the application's loop runs. A
// window thread that waits keeps its own window drawn.

#pragma once

#include "platform/interface/Window.h"

class BButton;
class BInvoker;

enum alert_type : uint32 {
    B_EMPTY_ALERT = 0,
    B_INFO_ALERT = 1,
    B_IDEA_ALERT = 2,
    B_WARNING_ALERT = 3,
    B_STOP_ALERT = 4,
};

enum button_width : uint32 {
    B_WIDTH_AS_USUAL = 0,
    B_WIDTH_FROM_WIDEST = 1,
    B_WIDTH_FROM_LABEL = 2,
};

class BAlert : public BWindow {
public:
    BAlert(const char* title, const char* text, const char* button0, const char* button1 = nullptr,
        const char* button2 = nullptr, button_width width = B_WIDTH_AS_USUAL, alert_type type = B_INFO_ALERT);
    ~BAlert() override;

    // Gives the button at index a key that presses it (B_ESCAPE, say).
    void SetShortcut(int32 index, char key);
    char Shortcut(int32 index) const;

    // Shows the alert and waits; returns the index of the pressed button,
    // or -1 when the alert was closed otherwise. The alert is gone when it
    // returns.
    int32 Go();
    // Shows the alert and returns at once; the invoker's message, with the
    // button's index in "which", is sent when a button is pressed. Without
    // an invoker nothing is sent. The alert disposes of itself.
    status_t Go(BInvoker* invoker);

    BButton* ButtonAt(int32 index) const;
    int32 CountButtons() const;
    alert_type Type() const;

    void MessageReceived(BMessage* message) override;
    void DispatchMessage(BMessage* message, BHandler* target) override;
    bool QuitRequested() override;

private:
    void Finish(int32 which);

    alert_type mType;
    BButton* mButtons[3];
    char mShortcuts[3];
    int32 mButtonCount;
    sem_id mSemaphore;
    int32 mResult;
    BInvoker* mInvoker;
    // Go() waits for the alert, or has yet to dispose of it.
    bool mGoPending;
    // The application asked the alert to quit meanwhile.
    bool mQuitWhileWaiting;
};
