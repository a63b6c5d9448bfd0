// MImage: an image object that owns its pixels and keeps an Mt_image record
// describing them, for the Mr_ functions. The storage is one of three kinds:
// a platform bitmap, such a bitmap with a view attached for the platform's
// drawing operations, or a plain buffer of the library's own (a raw image).
//
// The image owns its bitmap (and so the view attached to it), its raw buffer
// and its row-pointer table. It is valid exactly while image.bits is not
// null; accessors of an invalid image give -1 or null. Creating operations
// return false on bad sizes or depths or when no storage was obtained, and
// leave the image invalid with its earlier storage released.
//
// An MImage has no lock of its own: one thread uses it at a time, or its
// users arrange exclusion. Lock()/Unlock() are the bitmap's lock, needed
// around drawing through the attached view.

#pragma once

#include "imaging/ImageRecord.h"
#include "platform/kernel/SupportDefs.h"

#include <cstdint>

class BBitmap;
class BView;
class MPalette;

class MImage {
public:
    // The largest raw image made: each side at most kMaxDimension pixels and
    // the buffer at most kMaxRawBytes bytes. Larger requests fail cleanly.
    static constexpr int32 kMaxDimension = 32767;
    static constexpr uint64_t kMaxRawBytes = (uint64_t(1) << 31) - 1;

    MImage();
    virtual ~MImage();

    MImage(const MImage&) = delete;
    MImage& operator=(const MImage&) = delete;

    // Releases every storage; afterwards the image is invalid.
    void Free();

    // A bitmap of that size and depth (1, 2 or 4), without a view. When the
    // image already has exactly this size and depth, returns true at once
    // and keeps its pixels and storage kind.
    bool Initialize(int32 width, int32 height, int32 pixelBytes);
    // The same with a view attached, for the platform's drawing operations.
    bool InitializeWithView(int32 width, int32 height, int32 pixelBytes);
    // Initialize(width, height, pixelBytes), then copies packed rows from
    // data (each width * pixelBytes bytes rounded up to an even count).
    bool Initialize(int32 width, int32 height, int32 pixelBytes, const void* data);
    // Adopts a bitmap the caller made; the image owns it from now on, also
    // when this returns false. Never pass the bitmap this image holds.
    bool Initialize(BBitmap* bitmap);
    // A buffer of the library's own, rows padded to a multiple of 4 bytes.
    bool InitRaw(int32 width, int32 height, int32 pixelBytes);
    // Reads an image file and delivers it at the given depth.
    bool Initialize(const char* path, int32 pixelBytes);

    // Sets every pixel to one colour; palette matters only at depth 1 (null
    // gives index 0).
    void Clear(unsigned char red, unsigned char green, unsigned char blue, MPalette* palette);
    // Depth 4 only: sets, or inverts, every pixel's alpha byte.
    void MakeTransparent(unsigned char alpha);
    void InvertAlpha();

    // The bitmap's lock, around drawing through the view. Unlock flushes the
    // view's drawing first. All do nothing for raw images.
    void Lock();
    void Unlock();
    void Sync();

    BView* GetView();
    BBitmap* GetBitmap();
    // Gives the bitmap (with its view) to the caller; the image becomes
    // invalid. Null when there was no bitmap. The spelling is historical.
    BBitmap* DetatchBitmap();

    // The image's own record: the same address for the image's whole life.
    Mt_image* GetImage();
    // Copies the record; true when it describes pixels.
    bool FillImage(Mt_image* out);
    bool IsValid();
    int32 GetWidth();
    int32 GetHeight();
    int32 GetPixelBytes();
    int32 GetRowBytes();
    void* GetBits();

protected:
    // Pieces of the creating operations, for the ones defined elsewhere
    // (the view and file variants).

    // True when the image is valid with exactly this size and depth: the
    // early return of Initialize, InitializeWithView and InitRaw.
    bool HasShape(int32 width, int32 height, int32 pixelBytes) const;
    // True for a depth code of 1, 2 or 4 and sides from 1 to kMaxDimension.
    static bool IsValidShape(int32 width, int32 height, int32 pixelBytes);
    // The colour space of a depth code (B_CMAP8, B_RGB15 or B_RGB32).
    static uint32 ColorSpaceForDepth(int32 pixelBytes);
    // Takes bitmap (already stored in `bitmap`) as the storage: fills the
    // record from its pixels and the given size and depth and builds the row
    // table. False, with everything released, when the bitmap has no pixels
    // or is too small for the size.
    bool UseBitmapStorage(int32 width, int32 height, int32 pixelBytes);

    BBitmap* bitmap;
    BView* view;
    unsigned char* rawBuffer;
    Mt_image image;

private:
    bool BuildRowTable();
};
