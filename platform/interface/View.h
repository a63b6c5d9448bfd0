// A rectangular area of a window, or of a bitmap that accepts views, that
// draws itself and answers the mouse and the keyboard. Views form a tree:
// each has a frame in its parent's coordinates and its own coordinate
// system whose (0, 0) is the frame's left top corner (Bounds()).
//
// Ownership: a view added to a window, a bitmap or another view belongs to
// it and is deleted with it; RemoveChild gives it back to the caller.
//
// Threads: a view in a window is used only with the window locked. The
// hooks run on the window's thread with the lock held; other threads lock
// the window themselves (LockLooper, LockLooperWithTimeout). Drawing calls
// made without the owner's lock (the window's, or the bitmap's) are
// ignored. A view in no window or bitmap keeps its state but draws nothing.
//
// Drawing goes straight into the window's backing store (or the bitmap's
// pixels), clipped to the view, its ancestors and, outside an update, its
// children; what was drawn reaches the screen after the current message,
// or at once through Flush and Sync.

#pragma once

#include "platform/app/Handler.h"
#include "platform/interface/Font.h"
#include "platform/interface/GraphicsDefs.h"
#include "platform/interface/InterfaceDefs.h"
#include "platform/interface/Point.h"
#include "platform/interface/Rect.h"
#include "platform/kernel/SupportDefs.h"

class BBitmap;
class BMessage;
class BWindow;

// Extra space between characters and words; accepted for the kit's
// signatures, not used by the painter.
struct escapement_delta {
    float nonspace;
    float space;
};

class BView : public BHandler {
public:
    BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
    ~BView() override;

    BView(const BView&) = delete;
    BView& operator=(const BView&) = delete;

    // Hooks, called on the owning window's thread with the window locked.
    // AttachedToWindow comes for each view as it joins a window, parents
    // before children; AllAttached after the whole subtree has joined,
    // children before parents. DetachedFromWindow and AllDetached mirror
    // them when the view leaves, while the window and the subtree are still
    // whole.
    virtual void AttachedToWindow();
    virtual void AllAttached();
    virtual void DetachedFromWindow();
    virtual void AllDetached();
    // Paints the part of the view in updateRect (view coordinates); every
    // drawing call is clipped to the area being updated. Called for views
    // with B_WILL_DRAW after Invalidate and when the window is exposed,
    // after the view has been erased in its view colour (unless that is
    // B_TRANSPARENT_32_BIT).
    virtual void Draw(BRect updateRect);
    virtual void MouseDown(BPoint where);
    virtual void MouseUp(BPoint where);
    virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
    // The focus view's key presses. The default moves the focus to the
    // next (Shift: previous) B_NAVIGABLE view on Tab.
    virtual void KeyDown(const char* bytes, int32 numBytes);
    virtual void KeyUp(const char* bytes, int32 numBytes);
    // For views with B_FRAME_EVENTS, after their frame changed size or
    // place; the size is width and height as Bounds() reports them.
    virtual void FrameResized(float width, float height);
    virtual void FrameMoved(BPoint newPosition);
    virtual void WindowActivated(bool active);
    // Makes this view the window's focus view (or, with false, leaves the
    // window without one if it was). Overrides should call this one.
    virtual void MakeFocus(bool focus = true);
    // B_MOUSE_WHEEL_CHANGED moves the scroll bars of the nearest view, from
    // this one up through its parents, that has any (a bar beside it that
    // targets it, or a scroll view's); overrides pass it on here. Others go
    // to BHandler.
    void MessageReceived(BMessage* message) override;

    // The tree.
    void AddChild(BView* child, BView* before = nullptr);
    bool RemoveChild(BView* child);
    bool RemoveSelf();
    int32 CountChildren() const;
    BView* ChildAt(int32 index) const;
    BView* NextSibling() const;
    BView* PreviousSibling() const;
    // This view or the first descendant so named, depth first.
    BView* FindView(const char* name) const;
    BView* Parent() const;
    // The window the view is in, or null (also for views in a bitmap).
    BWindow* Window() const;

    // Geometry. The frame is in the parent's coordinates (the window's for
    // a top view); the bounds are the view's own, (0, 0) at the frame's
    // left top unless scrolled.
    BRect Bounds() const;
    BRect Frame() const;
    void MoveTo(BPoint where);
    void MoveTo(float x, float y);
    void MoveBy(float dx, float dy);
    void ResizeTo(float width, float height);
    void ResizeBy(float dx, float dy);
    void ScrollTo(BPoint where);
    void ScrollBy(float dx, float dy);

    void ConvertToParent(BPoint* point) const;
    BPoint ConvertToParent(BPoint point) const;
    void ConvertFromParent(BPoint* point) const;
    BPoint ConvertFromParent(BPoint point) const;
    void ConvertToParent(BRect* rect) const;
    BRect ConvertToParent(BRect rect) const;
    void ConvertFromParent(BRect* rect) const;
    BRect ConvertFromParent(BRect rect) const;
    void ConvertToScreen(BPoint* point) const;
    BPoint ConvertToScreen(BPoint point) const;
    void ConvertFromScreen(BPoint* point) const;
    BPoint ConvertFromScreen(BPoint point) const;
    void ConvertToScreen(BRect* rect) const;
    BRect ConvertToScreen(BRect rect) const;
    void ConvertFromScreen(BRect* rect) const;
    BRect ConvertFromScreen(BRect rect) const;

    // Hidden views and their children are not drawn and get no mouse
    // events. Hide and Show nest, as the window's do.
    virtual void Hide();
    virtual void Show();
    bool IsHidden() const;

    uint32 Flags() const;
    virtual void SetFlags(uint32 flags);
    uint32 ResizingMode() const;
    virtual void SetResizingMode(uint32 mode);

    bool IsFocus() const;

    // Colours. The view colour erases the view before Draw;
    // B_TRANSPARENT_32_BIT means never erase. The high colour draws, the
    // low colour fills B_SOLID_LOW and the gaps of other patterns.
    void SetViewColor(rgb_color color);
    void SetViewColor(uchar red, uchar green, uchar blue, uchar alpha = 255);
    rgb_color ViewColor() const;
    void SetHighColor(rgb_color color);
    void SetHighColor(uchar red, uchar green, uchar blue, uchar alpha = 255);
    rgb_color HighColor() const;
    void SetLowColor(rgb_color color);
    void SetLowColor(uchar red, uchar green, uchar blue, uchar alpha = 255);
    rgb_color LowColor() const;

    // The pen: where DrawString, StrokeLine(BPoint) and DrawBitmap without
    // a place start. It starts at (0, 0).
    void MovePenTo(BPoint where);
    void MovePenTo(float x, float y);
    void MovePenBy(float dx, float dy);
    BPoint PenLocation() const;

    // Shapes, in view coordinates, inclusive. A pattern's set bits take the
    // high colour, its clear bits the low colour. Invalid rectangles draw
    // nothing.
    void FillRect(BRect rect, pattern fill = B_SOLID_HIGH);
    void StrokeRect(BRect rect, pattern stroke = B_SOLID_HIGH);
    // A line from the pen to the point; the pen moves there.
    void StrokeLine(BPoint to, pattern stroke = B_SOLID_HIGH);
    void StrokeLine(BPoint from, BPoint to, pattern stroke = B_SOLID_HIGH);

    // Anti-aliased text in the high colour, in the view's font, with its
    // baseline starting at the point (or the pen); the pen moves to the
    // end of the text.
    void DrawString(const char* string, escapement_delta* delta = nullptr);
    void DrawString(const char* string, BPoint where, escapement_delta* delta = nullptr);
    void DrawString(const char* string, int32 length, BPoint where, escapement_delta* delta = nullptr);

    // Fonts. The default font is be_plain_font. SetFont takes the face and
    // the size whatever the mask.
    void SetFont(const BFont* font, uint32 mask = 0xffffffff);
    void GetFont(BFont* font) const;
    void SetFontSize(float size);
    void GetFontHeight(font_height* height) const;
    float StringWidth(const char* string) const;
    float StringWidth(const char* string, int32 length) const;

    // Bitmaps of every colour space, converted to the window's colours: at
    // the pen (which does not move), at a point, or from a source rectangle
    // of the bitmap scaled into a destination rectangle of the view.
    // Drawing is done when the call returns; the Async forms are the same.
    void DrawBitmap(const BBitmap* bitmap);
    void DrawBitmap(const BBitmap* bitmap, BPoint where);
    void DrawBitmap(const BBitmap* bitmap, BRect destination);
    void DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination);
    void DrawBitmapAsync(const BBitmap* bitmap);
    void DrawBitmapAsync(const BBitmap* bitmap, BPoint where);
    void DrawBitmapAsync(const BBitmap* bitmap, BRect destination);
    void DrawBitmapAsync(const BBitmap* bitmap, BRect source, BRect destination);

    // Asks for a Draw of the whole view, or of a rectangle of it, on the
    // window's thread after the current message.
    void Invalidate();
    void Invalidate(BRect rect);
    // Sends what was drawn to the screen now. Sync also waits until it is
    // shown; into a bitmap, drawing is done already and both return at once.
    void Flush() const;
    void Sync() const;

    // The pointer, in view coordinates, and the mouse buttons held, as the
    // display last reported them.
    void GetMouse(BPoint* location, uint32* buttons, bool checkMessageQueue = true);

    // The view's internals, shared with the window and the bitmap that
    // carry views; defined in platform/interface/detail/ViewInternal.h.
    struct Internal;
    struct Private;

private:
    friend struct Internal;
    Private* mPrivate;
};
