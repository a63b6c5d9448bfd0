// The state behind BView and the operations that the window and the bitmap
// carrying views share with it. Internal to the interface kit.
//
// Everything here is used with the owner locked: the window's lock for
// views in a window, the bitmap's for views in a bitmap.

#pragma once

#include "platform/interface/Font.h"
#include "platform/interface/View.h"
#include "platform/interface/detail/Region.h"

#include <vector>

class BBitmap;
class BWindow;

struct BView::Private {
    BRect frame; // in the parent's coordinates
    BPoint scroll; // the bounds' left top
    uint32 resizingMode = 0;
    uint32 flags = 0;
    int32 hiddenCount = 0;
    BView* parent = nullptr;
    std::vector<BView*> children;
    // The owner: at most one of them, shared by the whole tree.
    BWindow* window = nullptr;
    BBitmap* bitmap = nullptr;

    rgb_color viewColor = { 255, 255, 255, 255 };
    rgb_color highColor = { 0, 0, 0, 255 };
    rgb_color lowColor = { 255, 255, 255, 255 };
    BPoint pen;
    BFont font;

    // While Draw runs: the area being updated, in surface pixels.
    const zevrin::Region* updateClip = nullptr;
};

struct BView::Internal {
    static BView::Private& Of(BView* view) { return *view->mPrivate; }
    static const BView::Private& Of(const BView* view) { return *view->mPrivate; }

    // Joins a window or a bitmap (exactly one of them non-null) with the
    // whole subtree: sets the owner and, for a window, adds the views as
    // handlers and calls AttachedToWindow parents first, then AllAttached
    // children first.
    static void Attach(BView* view, BWindow* window, BBitmap* bitmap);
    // Calls DetachedFromWindow parents first, then AllDetached children
    // first, leaving the tree and the owner as they are, so that the window
    // stays usable meanwhile.
    static void CallDetachHooks(BView* view);
    // Forgets the owner for the whole subtree (and removes the views from
    // the window's handlers).
    static void ForgetOwner(BView* view);
    // Deletes the subtree, children first, without hooks.
    static void DeleteTree(BView* view);

    // Where the view's (0, 0) lies on its owner's surface.
    static BPoint Origin(const BView* view);
    // The surface pixels the view may draw on: its frame clipped by its
    // ancestors' and by the surface, less its visible children's frames
    // when excludeChildren. Empty when the view or an ancestor is hidden.
    static zevrin::Region Visible(const BView* view, bool excludeChildren);
    static bool IsVisible(const BView* view);

    // The deepest shown view of the tree under a point in the coordinates
    // of view's parent (surface coordinates for a top view), or null.
    static BView* ViewAt(BView* view, BPoint point);

    // Moves and resizes a child as its resizing mode says when its parent
    // grew by (dx, dy), then lays out its own children.
    static void FollowParent(BView* view, float oldParentWidth, float oldParentHeight, float dx, float dy);

    // Runs Draw for the shown views of the tree that meet the invalid
    // area: erases each in its view colour and calls Draw with the area as
    // the clip. Adds what was touched to changed.
    static void Update(BView* view, const zevrin::Region& invalid, zevrin::Region* changed);

    // Fills a region of the surface in one colour (window coordinates).
    static void FillSurface(BView* view, const zevrin::Region& area, rgb_color color);

    // The next B_NAVIGABLE view after (or before) current in the tree of
    // top views, wrapping around; null when there is none.
    static BView* NextNavigable(const std::vector<BView*>& tops, BView* current, bool forward);
};
