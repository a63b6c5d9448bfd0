// TWindow: the framework's window base class. A platform window that can
// remember its frame in the preferences store under a name of its own
// ("<name>_pos"), keep its position on the screen, centre itself, carry a
// status bar along its bottom edge and report the area that its bars leave
// free.
//
// The constructor runs on the thread that makes the window; every other
// call on the window's own thread or with the window locked, as the
// platform asks for moving, resizing and adding views. TWindow takes no lock
// of its own; the preferences store guards itself. The status bar is a child
// view and belongs to the window like its other children.

#pragma once

#include "foundation/MString.h"
#include "platform/interface/Window.h"

class TStatusBar;

class TWindow : public BWindow {
public:
    // prefsName: the window's name in the preferences store, or null for a
    // window whose frame is not remembered. constrain: keep the stored or
    // given position on the screen. statusBar: give the window a status
    // bar. B_ASYNCHRONOUS_CONTROLS is always added to the flags.
    TWindow(const char* prefsName, bool constrain, BRect frame, const char* title, window_type type, uint32 flags,
        bool statusBar, uint32 workspaces);
    TWindow(const char* prefsName, bool constrain, BRect frame, const char* title, window_look look,
        window_feel feel, uint32 flags, bool statusBar, uint32 workspaces);
    ~TWindow() override;

    // Moves the window so that its left-top corner is at least 8 pixels
    // inside the screen's left and top edges and at least 64 pixels from its
    // right and bottom edges. The size stays.
    void ConstrainPosition();
    // Shrinks the window to at most the screen's size less 64 each way.
    void ConstrainSize();
    // Moves the window to the centre of its screen, without rounding.
    void CenterWindow();
    // The bounds less the status bar.
    BRect GetUseableRect();
    // Stores the frame under "<prefsName>_pos"; nothing without a name.
    void SavePrefs();
    // Sets the status bar's text; nothing for a window without one.
    void SetStatusBar(const char* text);

protected:
    // The common tail of both constructors.
    void FinishConstruct(const char* prefsName, bool constrain, bool statusBar);

private:
    MString FrameKey() const;

    MString mPrefsName;
    TStatusBar* mStatusBar;
};
