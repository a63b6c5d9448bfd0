// A vertical list of items with single or multiple selection. Clicking an
// item selects it, the up and down arrows move the selection, and a double
// click or Enter invokes the list: the invocation message (the invoker's
// message) is sent with the selected indexes in "index". Every change of
// the selection sends the selection message. Inside a BScrollView the list
// keeps its scroll bar's range in step with its items. Items are not
// owned. Use it with its window locked.

#pragma once

#include "platform/interface/Invoker.h"
#include "platform/interface/View.h"

#include <vector>

class BListItem;
class BScrollBar;
class BScrollView;

enum list_view_type : uint32 {
    B_SINGLE_SELECTION_LIST = 0,
    B_MULTIPLE_SELECTION_LIST = 1,
};

class BListView : public BView, public BInvoker {
public:
    BListView(BRect frame, const char* name, list_view_type type = B_SINGLE_SELECTION_LIST,
        uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
        uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE);
    ~BListView() override;

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void FrameResized(float width, float height) override;
    void MakeFocus(bool focus = true) override;

    virtual bool AddItem(BListItem* item);
    virtual bool AddItem(BListItem* item, int32 index);
    // Inserts the items, in their order, at index in one step: the list is
    // measured and redrawn once, however many there are. False, with
    // nothing added, for an index outside the list or a null item.
    bool AddItems(const std::vector<BListItem*>& items, int32 index);
    virtual bool RemoveItem(BListItem* item);
    virtual BListItem* RemoveItem(int32 index);
    virtual void MakeEmpty();

    int32 CountItems() const;
    bool IsEmpty() const;
    BListItem* ItemAt(int32 index) const;
    BListItem* FirstItem() const;
    BListItem* LastItem() const;
    int32 IndexOf(const BListItem* item) const;
    // The index of the item under a point in view coordinates, or -1.
    int32 IndexOf(BPoint point) const;
    bool HasItem(const BListItem* item) const;
    BRect ItemFrame(int32 index) const;

    list_view_type ListType() const;

    // Selects the item at index; with extend (multiple-selection lists
    // only) the earlier selection stays. An index outside the list changes
    // nothing.
    void Select(int32 index, bool extend = false);
    void Deselect(int32 index);
    void DeselectAll();
    bool IsItemSelected(int32 index) const;
    // The index of the n-th selected item, counted from the top, or -1.
    int32 CurrentSelection(int32 n = 0) const;

    virtual void SetSelectionMessage(BMessage* message);
    BMessage* SelectionMessage() const;
    uint32 SelectionCommand() const;
    virtual void SetInvocationMessage(BMessage* message);
    BMessage* InvocationMessage() const;
    uint32 InvocationCommand() const;

    // Adds "when", "source" and every selected "index" to the copy sent.
    status_t Invoke(BMessage* message = nullptr) override;

    void ScrollToSelection();
    // Called by the scroll view that wraps the list.
    void TargetedByScrollView(BScrollView* scrollView);

    // Called after every change of the selection, before the selection
    // message is sent.
    virtual void SelectionChanged();

private:
    void ItemsChanged();
    void FixupScrollBar();
    void SendSelection();
    void ScrollToIndex(int32 index);
    float TotalHeight() const;

    std::vector<BListItem*> mItems;
    list_view_type mType;
    BMessage* mSelectionMessage;
    BScrollView* mScrollView;
    // The item the keyboard moves from: the last one clicked or reached.
    int32 mAnchor;
};
