// A window on the screen: a looper with a thread of its own, a tree of
// views, and a 32-bit backing store that the views draw into and that the
// display server shows.
//
// Lifecycle: a window is made hidden, with no thread. The first Show
// starts its thread; from then on its messages (input, updates, quit
// requests) are handled there. Quit, called with the window locked, ends
// the thread after the current message; the thread then tears the window
// down (TearDown) and deletes it. Called from another thread it makes the
// window quit on its own thread and returns once the window is gone. A
// window that was never shown is torn down and deleted by Quit at once.
// The quit protocol is the looper's (looper_state). Never delete a window
// with delete.
//
// Threads: every call but Feel, SetFeel, Frame, Bounds, Title, Look, Flags,
// IsHidden and IsActive needs the window locked; the calls that change the
// window lock it themselves, as the kit has always done. Posting needs no
// lock.

#pragma once

#include "platform/app/Looper.h"
#include "platform/interface/InterfaceDefs.h"
#include "platform/interface/Point.h"
#include "platform/interface/Rect.h"
#include "platform/kernel/SupportDefs.h"

class BButton;
class BMessage;
class BView;

class BWindow : public BLooper {
public:
    // frame: the content area in screen coordinates (inclusive, so
    // (0, 0, 1023, 767) is 1024 x 768 pixels). A type is a look with a feel.
    BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32 workspaces = B_CURRENT_WORKSPACE);
    BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
        uint32 workspaces = B_CURRENT_WORKSPACE);
    ~BWindow() override;

    BWindow(const BWindow&) = delete;
    BWindow& operator=(const BWindow&) = delete;

    // Show and Hide nest: a window is shown when Show has been called once
    // more than Hide.
    virtual void Show();
    virtual void Hide();
    bool IsHidden() const;
    // Brings the window to the front with the keyboard focus (true) or
    // gives the focus up (false). Windows with B_AVOID_FOCUS never take it;
    // a window without the focus ignores Activate(false).
    void Activate(bool active = true);
    bool IsActive() const;
    void Quit() override;

    void MoveTo(BPoint where);
    void MoveTo(float x, float y);
    void MoveBy(float dx, float dy);
    // Width and height as Frame() reports them: right - left, bottom - top.
    void ResizeTo(float width, float height);
    void ResizeBy(float dx, float dy);
    // The content area in screen coordinates; the bounds are the same
    // size from (0, 0).
    BRect Frame() const;
    BRect Bounds() const;
    // Limits for ResizeTo and for the user's resizing, in Frame() measure.
    void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight);
    void GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight) const;

    // Views. An added view belongs to the window; before names a top view
    // to insert ahead of.
    void AddChild(BView* child, BView* before = nullptr);
    bool RemoveChild(BView* child);
    int32 CountChildren() const;
    BView* ChildAt(int32 index) const;
    BView* FindView(const char* name) const;
    // The view under a point in window coordinates, or null.
    BView* FindView(BPoint point) const;
    BView* CurrentFocus() const;
    // The button that Enter presses whichever view has the focus, or null.
    void SetDefaultButton(BButton* button);
    BButton* DefaultButton() const;

    // Key presses with the command key (Control on this desktop) and the
    // key's character (lower case for letters) send a copy of the message
    // to the target (the window when null) instead of reaching the focus
    // view. The window owns the message. A second shortcut for the same
    // key and modifiers replaces the first.
    void AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target = nullptr);
    void RemoveShortcut(uint32 key, uint32 modifiers);
    bool HasShortcut(uint32 key, uint32 modifiers) const;

    // From any thread. The text stays valid as long as the window exists,
    // whatever titles are set meanwhile (the window keeps each title it
    // has had).
    const char* Title() const;
    void SetTitle(const char* title);
    window_look Look() const;
    void SetLook(window_look look);
    // From any thread.
    window_feel Feel() const;
    status_t SetFeel(window_feel feel);
    uint32 Flags() const;
    status_t SetFlags(uint32 flags);
    uint32 Workspaces() const;
    void SetWorkspaces(uint32 workspaces);

    // Input messages go to the view they are for (mouse messages to the view
    // under the pointer, with "where" converted to its coordinates; key
    // messages to the focus view); the window's own messages are handled
    // here; everything else goes to BLooper.
    void DispatchMessage(BMessage* message, BHandler* target) override;
    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;

    // Runs Draw now for every invalid view and shows the result. On the
    // window's own thread; elsewhere it does nothing.
    void UpdateIfNeeded();
    // Shows what was drawn so far; Sync also waits until it is on screen.
    void Flush() const;
    void Sync() const;

    // Hooks, on the window's thread with the window locked.
    virtual void FrameMoved(BPoint newPosition);
    virtual void FrameResized(float newWidth, float newHeight);
    virtual void WindowActivated(bool active);

    // The window's internals, shared with its views and the display
    // server; defined in platform/interface/detail/WindowInternal.h.
    struct Internal;

    struct Private;

protected:
    // Hides the window, detaches and deletes its views (their hooks run with
    // the window still whole), destroys it on the screen and takes it out of
    // the application's list, in that order.
    void TearDown() override;

private:
    friend struct Internal;

    void TearDownForQuit();
    void ApplySize(float width, float height, bool tellDisplay);
    void HandleMouse(BMessage* message);
    void HandleKey(BMessage* message, BHandler* target);

    Private* mPrivate;
};
