/*
 * Turns clicks and keys into selection changes, and selection changes into messages. Rows have no
 * stored positions: drawing, hit testing and scrolling add up item heights from the top, so items
 * are measured with Update before they go into the list. The selection lives in the items' own
 * flags, while mAnchor marks the row the keyboard moves from and is shifted as items come and go.
 * Selection changes end in SendSelection, which uses the same Invoke as a double click; changes to
 * the set of items end in ItemsChanged.
 */
#include "platform/interface/ListView.h"

#include "platform/app/Message.h"
#include "platform/interface/InterfaceDefs.h"
#include "platform/interface/ListItem.h"
#include "platform/interface/ScrollBar.h"
#include "platform/interface/ScrollView.h"
#include "platform/interface/Window.h"
#include "platform/interface/detail/ControlLook.h"
#include "platform/interface/detail/Invocation.h"
#include "platform/kernel/Errors.h"
#include "platform/kernel/OS.h"

#include <algorithm>
#include <cmath>

namespace look = zevrin::look;

BListView::BListView(BRect frame, const char* name, list_view_type type, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags)
    , mType(type)
    , mSelectionMessage(nullptr)
    , mScrollView(nullptr)
    , mAnchor(-1)
{
    SetViewColor(look::DocumentColor());
    SetLowColor(look::DocumentColor());
}

BListView::~BListView()
{
    delete mSelectionMessage;
}

void BListView::AttachedToWindow()
{
    // A target set before attaching is kept; otherwise messages go to the window.
    if (!IsTargetLocal())
        SetTarget(Window());
    // The font may differ from the one the items were measured with.
    BFont font;
    GetFont(&font);
    for (BListItem* item : mItems)
        item->Update(this, &font);
    FixupScrollBar();
    BView::AttachedToWindow();
}

void BListView::Draw(BRect updateRect)
{
    float top = 0;
    for (size_t i = 0; i < mItems.size(); i++) {
        BListItem* item = mItems[i];
        BRect frame(Bounds().left, top, Bounds().right, top + item->Height() - 1);
        // Advanced before the tests below, so skipped rows still push the later ones down. With
        // heights of 16 the frames run 0 to 15, 16 to 31 and so on, both ends included.
        top += item->Height();
        if (frame.bottom < updateRect.top)
            continue;
        if (frame.top > updateRect.bottom)
            break;
        item->DrawItem(this, frame, true);
        if (IsFocus() && int32(i) == mAnchor)
            look::DrawFocusOutline(this, frame);
    }
    // Clears the part below the last row, starting from 0 in an empty list. After the early break
    // top is already past updateRect.bottom, so nothing is filled.
    if (top <= updateRect.bottom) {
        SetHighColor(ViewColor());
        FillRect(BRect(updateRect.left, std::max(top, updateRect.top), updateRect.right, updateRect.bottom));
    }
}

void BListView::MouseDown(BPoint where)
{
    if (Flags() & B_NAVIGABLE)
        MakeFocus(true);
    int32 clicks = 1;
    int32 modifiers = 0;
    if (BWindow* window = Window()) {
        if (BMessage* message = window->CurrentMessage()) {
            message->FindInt32("clicks", &clicks);
            message->FindInt32("modifiers", &modifiers);
        }
    }
    int32 index = IndexOf(where);
    if (index < 0) {
        DeselectAll();
        return;
    }
    // A plain first click has already selected the item, so the second one finds it selected and
    // invokes the list instead.
    if (clicks >= 2 && IsItemSelected(index)) {
        Invoke();
        return;
    }
    bool extend = mType == B_MULTIPLE_SELECTION_LIST && (modifiers & (B_SHIFT_KEY | B_COMMAND_KEY)) != 0;
    if (extend && IsItemSelected(index))
        Deselect(index);
    else
        Select(index, extend);
}

void BListView::KeyDown(const char* bytes, int32 numBytes)
{
    if (numBytes != 1 || mItems.empty()) {
        BView::KeyDown(bytes, numBytes);
        return;
    }
    int32 last = CountItems() - 1;
    // With no anchor the first selected item is the start. With neither, from is -1: Up then
    // begins at the last item and Down at the first.
    int32 from = mAnchor >= 0 ? mAnchor : CurrentSelection();
    int32 to = -1;
    switch (bytes[0]) {
    case B_UP_ARROW:
        to = from < 0 ? last : std::max(from - 1, int32(0));
        break;
    case B_DOWN_ARROW:
        to = from < 0 ? 0 : std::min(from + 1, last);
        break;
    case B_HOME:
        to = 0;
        break;
    case B_END:
        to = last;
        break;
    case B_PAGE_UP:
    case B_PAGE_DOWN: {
        float page = std::max(Bounds().Height(), 1.0f);
        BRect frame = ItemFrame(std::max(from, int32(0)));
        float y = bytes[0] == B_PAGE_UP ? frame.top - page : frame.bottom + page;
        // The clamp keeps the point on a row, so paging past an end lands on the first or last
        // item. With ten rows of 16 and 64 visible, page is 63: Page Down from row 2 (32 to 47)
        // aims at 110, which is row 6; from row 8 it aims at 206, cut to 159, which is row 9.
        y = std::clamp(y, 0.0f, std::max(TotalHeight() - 1, 0.0f));
        to = IndexOf(BPoint(0, y));
        break;
    }
    case B_ENTER:
    case B_SPACE:
        if (CurrentSelection() >= 0)
            Invoke();
        return;
    default:
        BView::KeyDown(bytes, numBytes);
        return;
    }
    if (to >= 0) {
        Select(to);
        ScrollToIndex(to);
    }
}

void BListView::FrameResized(float width, float height)
{
    BFont font;
    GetFont(&font);
    for (BListItem* item : mItems)
        item->Update(this, &font);
    FixupScrollBar();
    BView::FrameResized(width, height);
}

void BListView::MakeFocus(bool focus)
{
    if (focus == IsFocus())
        return;
    BView::MakeFocus(focus);
    if (mAnchor >= 0)
        Invalidate(ItemFrame(mAnchor));
    // The scroll view's border shows where the focus is.
    if (mScrollView != nullptr)
        mScrollView->Invalidate();
}

bool BListView::AddItem(BListItem* item)
{
    return AddItem(item, CountItems());
}

bool BListView::AddItem(BListItem* item, int32 index)
{
    if (item == nullptr || index < 0 || index > CountItems())
        return false;
    BFont font;
    GetFont(&font);
    item->Update(this, &font);
    mItems.insert(mItems.begin() + index, item);
    // Keeps the anchor on the same item; an anchor of -1 is below every valid index and stays.
    if (mAnchor >= index)
        mAnchor++;
    ItemsChanged();
    return true;
}

bool BListView::AddItems(const std::vector<BListItem*>& items, int32 index)
{
    if (index < 0 || index > CountItems() || std::find(items.begin(), items.end(), nullptr) != items.end())
        return false;
    BFont font;
    GetFont(&font);
    for (BListItem* item : items)
        item->Update(this, &font);
    mItems.insert(mItems.begin() + index, items.begin(), items.end());
    // An anchor of 2 with three items inserted at 1 becomes 5.
    if (mAnchor >= index)
        mAnchor += int32(items.size());
    ItemsChanged();
    return true;
}

bool BListView::RemoveItem(BListItem* item)
{
    int32 index = IndexOf(item);
    return index >= 0 && RemoveItem(index) != nullptr;
}

BListItem* BListView::RemoveItem(int32 index)
{
    if (index < 0 || index >= CountItems())
        return nullptr;
    BListItem* item = mItems[size_t(index)];
    bool wasSelected = item->IsSelected();
    // The item goes back to its owner unselected, so a stale flag cannot show up if it is added
    // again.
    item->Deselect();
    mItems.erase(mItems.begin() + index);
    if (mAnchor == index)
        mAnchor = -1;
    else if (mAnchor > index)
        mAnchor--;
    ItemsChanged();
    // Sent after the erase and the anchor change, so the indexes in the message fit the shortened
    // list.
    if (wasSelected)
        SendSelection();
    return item;
}

void BListView::MakeEmpty()
{
    // Read before the flags are cleared; the message sent at the end then carries no selected
    // index.
    bool hadSelection = CurrentSelection() >= 0;
    for (BListItem* item : mItems)
        item->Deselect();
    mItems.clear();
    mAnchor = -1;
    ItemsChanged();
    if (hadSelection)
        SendSelection();
}

int32 BListView::CountItems() const
{
    return int32(mItems.size());
}

bool BListView::IsEmpty() const
{
    return mItems.empty();
}

BListItem* BListView::ItemAt(int32 index) const
{
    if (index < 0 || index >= CountItems())
        return nullptr;
    return mItems[size_t(index)];
}

BListItem* BListView::FirstItem() const
{
    return ItemAt(0);
}

BListItem* BListView::LastItem() const
{
    return ItemAt(CountItems() - 1);
}

int32 BListView::IndexOf(const BListItem* item) const
{
    auto it = std::find(mItems.begin(), mItems.end(), item);
    return it == mItems.end() ? -1 : int32(it - mItems.begin());
}

// A row includes its top edge and excludes its bottom, so with heights of 16 a y of 16 belongs to
// row 1. The x coordinate plays no part.
int32 BListView::IndexOf(BPoint point) const
{
    if (point.y < 0)
        return -1;
    float top = 0;
    for (size_t i = 0; i < mItems.size(); i++) {
        float bottom = top + mItems[i]->Height();
        if (point.y < bottom)
            return int32(i);
        top = bottom;
    }
    return -1;
}

bool BListView::HasItem(const BListItem* item) const
{
    return IndexOf(item) >= 0;
}

BRect BListView::ItemFrame(int32 index) const
{
    if (index < 0 || index >= CountItems())
        return BRect();
    float top = 0;
    for (int32 i = 0; i < index; i++)
        top += mItems[size_t(i)]->Height();
    return BRect(Bounds().left, top, Bounds().right, top + mItems[size_t(index)]->Height() - 1);
}

list_view_type BListView::ListType() const
{
    return mType;
}

void BListView::Select(int32 index, bool extend)
{
    if (index < 0 || index >= CountItems())
        return;
    bool changed = false;
    if (!extend || mType == B_SINGLE_SELECTION_LIST) {
        for (size_t i = 0; i < mItems.size(); i++) {
            if (int32(i) != index && mItems[i]->IsSelected()) {
                mItems[i]->Deselect();
                Invalidate(ItemFrame(int32(i)));
                changed = true;
            }
        }
    }
    BListItem* item = mItems[size_t(index)];
    if (!item->IsSelected()) {
        item->Select();
        changed = true;
    }
    if (mAnchor != index) {
        if (mAnchor >= 0)
            Invalidate(ItemFrame(mAnchor));
        mAnchor = index;
    }
    Invalidate(ItemFrame(index));
    // Selecting the sole selected item again redraws it but sends nothing.
    if (changed)
        SendSelection();
}

// The anchor stays put, so the keyboard goes on from it even when its item is no longer selected.
void BListView::Deselect(int32 index)
{
    BListItem* item = ItemAt(index);
    if (item == nullptr || !item->IsSelected())
        return;
    item->Deselect();
    Invalidate(ItemFrame(index));
    SendSelection();
}

void BListView::DeselectAll()
{
    bool changed = false;
    for (size_t i = 0; i < mItems.size(); i++) {
        if (mItems[i]->IsSelected()) {
            mItems[i]->Deselect();
            Invalidate(ItemFrame(int32(i)));
            changed = true;
        }
    }
    if (changed)
        SendSelection();
}

bool BListView::IsItemSelected(int32 index) const
{
    BListItem* item = ItemAt(index);
    return item != nullptr && item->IsSelected();
}

int32 BListView::CurrentSelection(int32 n) const
{
    if (n < 0)
        return -1;
    for (size_t i = 0; i < mItems.size(); i++) {
        // n is counted down only on selected items, as && skips the decrement otherwise. With
        // items 1 and 4 selected, n = 1 passes item 1 and returns 4.
        if (mItems[i]->IsSelected() && n-- == 0)
            return int32(i);
    }
    return -1;
}

void BListView::SetSelectionMessage(BMessage* message)
{
    if (message == mSelectionMessage)
        return;
    delete mSelectionMessage;
    mSelectionMessage = message;
}

BMessage* BListView::SelectionMessage() const
{
    return mSelectionMessage;
}

uint32 BListView::SelectionCommand() const
{
    return mSelectionMessage != nullptr ? mSelectionMessage->what : 0;
}

void BListView::SetInvocationMessage(BMessage* message)
{
    SetMessage(message);
}

BMessage* BListView::InvocationMessage() const
{
    return Message();
}

uint32 BListView::InvocationCommand() const
{
    return Command();
}

// Serves both messages: SendSelection passes the selection message, while a double click passes
// none and so gets the invocation message. Indexes go into the copy, so the stored message does
// not collect them from one send to the next.
status_t BListView::Invoke(BMessage* message)
{
    BMessage copy;
    if (!zevrin::StampedCopy(message, Message(), this, &copy))
        return B_BAD_VALUE;
    for (int32 n = 0, index; (index = CurrentSelection(n)) >= 0; n++)
        copy.AddInt32("index", index);
    return BInvoker::Invoke(&copy);
}

void BListView::ScrollToSelection()
{
    int32 index = CurrentSelection();
    if (index >= 0)
        ScrollToIndex(index);
}

// The pointer is kept but not owned; with null, scroll bar updates are skipped and ScrollToIndex
// moves the view directly.
void BListView::TargetedByScrollView(BScrollView* scrollView)
{
    mScrollView = scrollView;
    FixupScrollBar();
}

void BListView::SelectionChanged()
{
}

void BListView::ItemsChanged()
{
    FixupScrollBar();
    Invalidate();
}

void BListView::FixupScrollBar()
{
    if (mScrollView == nullptr)
        return;
    BScrollBar* bar = mScrollView->ScrollBar(B_VERTICAL);
    if (bar == nullptr)
        return;
    // Bounds include both edges, so a height of 63 shows 64. With ten rows of 16 the range ends at
    // 160 - 64 = 96, the proportion is 0.4, and the steps are 16 and 48.
    float visible = Bounds().Height() + 1;
    float total = TotalHeight();
    float maximum = std::max(total - visible, 0.0f);
    bar->SetRange(0, maximum);
    bar->SetProportion(total > 0 ? std::min(visible / total, 1.0f) : 1.0f);
    float step = mItems.empty() ? 16 : std::max(mItems.front()->Height(), 1.0f);
    bar->SetSteps(step, std::max(visible - step, step));
}

void BListView::SendSelection()
{
    SelectionChanged();
    // The null test matters: Invoke with null would fall back to the invocation message, as if the
    // list had been double-clicked.
    if (mSelectionMessage != nullptr)
        Invoke(mSelectionMessage);
}

void BListView::ScrollToIndex(int32 index)
{
    BRect frame = ItemFrame(index);
    if (!frame.IsValid())
        return;
    // Scrolls the least that shows the row: one above goes to the top edge, one below to the
    // bottom edge. With 0 to 63 visible, row 6 (96 to 111) gives 111 - 63 = 48.
    BRect bounds = Bounds();
    float top = bounds.top;
    if (frame.top < bounds.top)
        top = frame.top;
    else if (frame.bottom > bounds.bottom)
        top = frame.bottom - bounds.Height();
    if (top == bounds.top)
        return;
    if (mScrollView != nullptr && mScrollView->ScrollBar(B_VERTICAL) != nullptr)
        mScrollView->ScrollBar(B_VERTICAL)->SetValue(top);
    else
        ScrollTo(BPoint(bounds.left, top));
}

float BListView::TotalHeight() const
{
    float total = 0;
    for (BListItem* item : mItems)
        total += item->Height();
    return total;
}
