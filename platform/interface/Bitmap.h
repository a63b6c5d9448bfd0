// An offscreen pixel buffer in one colour space. Rows lie top to bottom,
// BytesPerRow() apart (a multiple of 4), and Bits() is the top row's first
// byte. A bitmap made to accept views can carry child views that draw into
// it; they must be used with the bitmap locked, and they are destroyed with
// it.
//
// The pixels are plain memory: any thread may read or write them, and
// threads arrange exclusion among themselves or through Lock().

#pragma once

#include "platform/interface/GraphicsDefs.h"
#include "platform/interface/Rect.h"
#include "platform/kernel/SupportDefs.h"

class BView;
class BWindow;

class BBitmap {
public:
    // The largest side the platform makes a bitmap of, and the most bytes
    // one may take. Larger requests give a bitmap whose InitCheck fails.
    static constexpr int32 kMaxDimension = 32767;
    static constexpr uint64 kMaxBytes = (uint64(1) << 31) - 1;

    BBitmap(BRect bounds, color_space space, bool acceptsViews = false, bool needsContiguous = false);
    virtual ~BBitmap();

    BBitmap(const BBitmap&) = delete;
    BBitmap& operator=(const BBitmap&) = delete;

    // B_OK when the pixels were allocated; B_BAD_VALUE for an empty or
    // oversized rectangle or an unknown colour space; B_NO_MEMORY.
    status_t InitCheck() const;
    bool IsValid() const;

    void* Bits() const;
    int32 BitsLength() const;
    int32 BytesPerRow() const;
    BRect Bounds() const;
    color_space ColorSpace() const;

    // Copies packed or padded data into the bitmap, starting at the first
    // byte, as many bytes as fit.
    void SetBits(const void* data, int32 length, int32 offset, color_space space);

    // Views drawing into the bitmap. Only for bitmaps that accept views.
    void AddChild(BView* view);
    bool RemoveChild(BView* view);
    int32 CountChildren() const;
    BView* ChildAt(int32 index) const;
    BView* FindView(const char* name) const;

    // A recursive lock per thread. Drawing through a child view needs it.
    bool Lock();
    void Unlock();
    bool IsLocked() const;

private:
    struct Private;
    Private* mPrivate;
};
