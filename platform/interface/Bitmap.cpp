/*
 * Allocates a zeroed block of pixels in whole-byte formats and lends it to callers and to child
 * views. The constructor settles everything: it checks the format and size, computes the row
 * layout, allocates, and leaves a status that InitCheck and IsValid report afterwards. A failed
 * bitmap keeps null bits and zero lengths, which the other methods tolerate. Child views belong to
 * the bitmap from AddChild until RemoveChild or the destructor. The recursive lock records its
 * owning thread so that IsLocked can answer for the caller.
 */
#include "platform/interface/Bitmap.h"

#include "platform/interface/BitmapPrivate.h"
#include "platform/interface/View.h"
#include "platform/interface/detail/ViewInternal.h"
#include "platform/kernel/Errors.h"

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <cstring>

int32 bytes_per_pixel(color_space space)
{
    switch (space) {
    case B_CMAP8:
    case B_GRAY8:
        return 1;
    case B_RGB15:
    case B_RGBA15:
    case B_RGB16:
        return 2;
    case B_RGB24:
        return 3;
    case B_RGB32:
    case B_RGBA32:
        return 4;
    default:
        // Zero marks a format without whole-byte pixels, such as B_GRAY1, and the BBitmap
        // constructor refuses it.
        return 0;
    }
}

BBitmap::BBitmap(BRect bounds, color_space space, bool acceptsViews, bool)
    : mPrivate(new Private)
{
    mPrivate->bounds = bounds;
    mPrivate->space = space;
    mPrivate->acceptsViews = acceptsViews;

    int32 pixelBytes = bytes_per_pixel(space);
    // Pixel counts come from the integral part of the bounds, as the kit
    // has always done for fractional rectangles.
    double width = std::floor(double(bounds.right)) - std::floor(double(bounds.left)) + 1;
    // Both edges are inclusive, hence the + 1: top 0 and bottom 9.7 give 9 - 0 + 1 = 10 rows.
    double height = std::floor(double(bounds.bottom)) - std::floor(double(bounds.top)) + 1;
    // The negated comparisons also catch NaN, and the upper limits catch infinity, so the casts to
    // int32 below stay in range.
    if (pixelBytes == 0 || !(width >= 1) || !(height >= 1) || width > kMaxDimension || height > kMaxDimension) {
        mPrivate->status = B_BAD_VALUE;
        return;
    }
    mPrivate->width = int32(width);
    mPrivate->height = int32(height);
    // Rounds each row up to a multiple of 4 bytes: 5 pixels of B_RGB24 take 15 bytes, and (15 + 3)
    // & ~3 gives 16. The 64-bit arithmetic keeps the largest sides from wrapping before the
    // kMaxBytes test, which in turn lets the total fit an int32.
    uint64 rowBytes = (uint64(mPrivate->width) * uint64(pixelBytes) + 3) & ~uint64(3);
    uint64 total = rowBytes * uint64(mPrivate->height);
    if (total > kMaxBytes) {
        mPrivate->status = B_BAD_VALUE;
        return;
    }
    mPrivate->bits = static_cast<uint8*>(std::calloc(total, 1));
    if (mPrivate->bits == nullptr) {
        mPrivate->status = B_NO_MEMORY;
        return;
    }
    mPrivate->rowBytes = int32(rowBytes);
    mPrivate->length = int32(total);
    mPrivate->status = B_OK;
}

BBitmap::~BBitmap()
{
    // The views go first: nothing may draw into the pixels once they are
    // freed.
    std::vector<BView*> children;
    // Emptying the list first means CountChildren and RemoveChild see no children while the views
    // are being deleted.
    children.swap(mPrivate->children);
    for (BView* child : children) {
        BView::Internal::ForgetOwner(child);
        BView::Internal::Of(child).parent = nullptr;
        BView::Internal::DeleteTree(child);
    }
    std::free(mPrivate->bits);
    delete mPrivate;
}

status_t BBitmap::InitCheck() const
{
    return mPrivate->status;
}

bool BBitmap::IsValid() const
{
    return mPrivate->status == B_OK;
}

void* BBitmap::Bits() const
{
    return mPrivate->bits;
}

int32 BBitmap::BitsLength() const
{
    return mPrivate->length;
}

int32 BBitmap::BytesPerRow() const
{
    return mPrivate->rowBytes;
}

BRect BBitmap::Bounds() const
{
    return mPrivate->bounds;
}

color_space BBitmap::ColorSpace() const
{
    return mPrivate->space;
}

void BBitmap::SetBits(const void* data, int32 length, int32 offset, color_space)
{
    if (mPrivate->bits == nullptr || data == nullptr || length <= 0 || offset < 0 || offset >= mPrivate->length)
        return;
    // Subtracting instead of adding offset and length avoids int32 overflow. With 100 bytes in the
    // bitmap, offset 90 and length 20 copy 10 bytes.
    int32 count = length < mPrivate->length - offset ? length : mPrivate->length - offset;
    std::memcpy(mPrivate->bits + offset, data, size_t(count));
}

bool BBitmap::Lock()
{
    mPrivate->lock.lock();
    mPrivate->lockOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    ++mPrivate->lockCount;
    return true;
}

void BBitmap::Unlock()
{
    // A thread that does not hold the lock is ignored, since unlocking a mutex one does not own is
    // undefined. The owner is cleared while the mutex is still held; later, it could wipe out the
    // next owner's id.
    if (!IsLocked())
        return;
    if (--mPrivate->lockCount == 0)
        mPrivate->lockOwner.store(std::thread::id(), std::memory_order_relaxed);
    mPrivate->lock.unlock();
}

bool BBitmap::IsLocked() const
{
    // Relaxed order is enough: only the calling thread ever stores its own id, so a stale value
    // cannot match it by mistake.
    return mPrivate->lockOwner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void BBitmap::AddChild(BView* view)
{
    // Silently refuses a view that already has a parent, window or bitmap, so no view gets two
    // owners.
    if (view == nullptr || !mPrivate->acceptsViews || view->Parent() != nullptr || view->Window() != nullptr
        || BView::Internal::Of(view).bitmap != nullptr)
        return;
    mPrivate->children.push_back(view);
    BView::Internal::Attach(view, nullptr, this);
}

bool BBitmap::RemoveChild(BView* view)
{
    auto& children = mPrivate->children;
    auto found = std::find(children.begin(), children.end(), view);
    if (view == nullptr || found == children.end())
        return false;
    // The view is released but not deleted; the caller has to dispose of it.
    children.erase(found);
    BView::Internal::ForgetOwner(view);
    return true;
}

int32 BBitmap::CountChildren() const
{
    return int32(mPrivate->children.size());
}

BView* BBitmap::ChildAt(int32 index) const
{
    if (index < 0 || index >= CountChildren())
        return nullptr;
    return mPrivate->children[size_t(index)];
}

BView* BBitmap::FindView(const char* name) const
{
    for (BView* child : mPrivate->children) {
        if (BView* found = child->FindView(name))
            return found;
    }
    return nullptr;
}
