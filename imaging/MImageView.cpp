// The members of MImage that stand on the platform's views: the image with
// a drawing view, and the flush before the bitmap's lock is let go.

#include "imaging/MImage.h"

#include "platform/interface/Bitmap.h"
#include "platform/interface/InterfaceDefs.h"
#include "platform/interface/View.h"

#include <new>

bool MImage::InitializeWithView(int32 width, int32 height, int32 pixelBytes)
{
    if (HasShape(width, height, pixelBytes))
        return true;
    Free();
    if (!IsValidShape(width, height, pixelBytes))
        return false;
    bitmap = new (std::nothrow)
        BBitmap(BRect(0, 0, float(width - 1), float(height - 1)), color_space(ColorSpaceForDepth(pixelBytes)), true, false);
    if (bitmap == nullptr || !bitmap->IsValid())
        return UseBitmapStorage(width, height, pixelBytes);
    // The bitmap owns the view and deletes it with itself.
    view = new (std::nothrow) BView(bitmap->Bounds(), nullptr, B_FOLLOW_ALL_SIDES, 0);
    if (view != nullptr)
        bitmap->AddChild(view);
    if (!UseBitmapStorage(width, height, pixelBytes))
        return false;
    if (view == nullptr) {
        Free();
        return false;
    }
    return true;
}

void MImage::Unlock()
{
    if (view != nullptr)
        view->Sync();
    if (bitmap != nullptr)
        bitmap->Unlock();
}

void MImage::Sync()
{
    if (view != nullptr)
        view->Sync();
}
