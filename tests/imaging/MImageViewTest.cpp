#include "imaging/MImage.h"
#include "platform/interface/Bitmap.h"
#include "platform/interface/View.h"

#include <gtest/gtest.h>

namespace {

// An image with a view: the platform's drawing lands in the image's own
// pixels between Lock and Unlock, at every depth.
TEST(MImage, ViewDrawsIntoThePixelsBetweenLockAndUnlock)
{
    struct Case {
        int32 depth;
        color_space space;
    };
    const Case cases[] = { { 1, B_CMAP8 }, { 2, B_RGB15 }, { 4, B_RGB32 } };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.depth);
        MImage image;
        ASSERT_TRUE(image.InitializeWithView(13, 7, test.depth));
        BView* view = image.GetView();
        ASSERT_NE(view, nullptr);
        ASSERT_NE(image.GetBitmap(), nullptr);
        EXPECT_EQ(image.GetBitmap()->ColorSpace(), test.space);
        EXPECT_EQ(view->Bounds(), BRect(0, 0, 12, 6));
        EXPECT_EQ(view->ResizingMode(), uint32(B_FOLLOW_ALL_SIDES));
        EXPECT_EQ(view->Flags(), 0u);
        EXPECT_EQ(image.GetBitmap()->ChildAt(0), view);

        image.Lock();
        EXPECT_TRUE(image.GetBitmap()->IsLocked());
        view->SetHighColor(255, 255, 255);
        view->FillRect(BRect(3, 2, 5, 4));
        image.Sync();
        image.Unlock();
        EXPECT_FALSE(image.GetBitmap()->IsLocked());

        Mt_image* record = image.GetImage();
        for (int32 y = 0; y < 7; ++y) {
            for (int32 x = 0; x < 13; ++x) {
                const unsigned char* pixel = record->rows[y] + x * test.depth;
                bool inside = x >= 3 && x <= 5 && y >= 2 && y <= 4;
                ASSERT_EQ(pixel[0] != 0, inside) << x << ", " << y;
            }
        }
    }
}

TEST(MImage, ViewFollowsTheImagesShape)
{
    MImage image;
    ASSERT_TRUE(image.InitializeWithView(4, 4, 4));
    BView* view = image.GetView();
    // Same shape: the early return keeps the view and the pixels.
    EXPECT_TRUE(image.InitializeWithView(4, 4, 4));
    EXPECT_EQ(image.GetView(), view);
    // A plain image of the same shape gets no view.
    MImage plain;
    ASSERT_TRUE(plain.Initialize(4, 4, 4));
    EXPECT_TRUE(plain.InitializeWithView(4, 4, 4));
    EXPECT_EQ(plain.GetView(), nullptr);
    // Bad shapes fail and leave the image without bitmap or view.
    EXPECT_FALSE(image.InitializeWithView(0, 4, 4));
    EXPECT_EQ(image.GetView(), nullptr);
    EXPECT_FALSE(image.InitializeWithView(4, 4, 3));
    EXPECT_FALSE(image.IsValid());
    // Lock, Unlock and Sync do nothing on images without a bitmap.
    image.Lock();
    image.Sync();
    image.Unlock();
}

TEST(MImage, DetachedBitmapTakesItsViewAlong)
{
    MImage image;
    ASSERT_TRUE(image.InitializeWithView(8, 8, 1));
    BView* view = image.GetView();
    BBitmap* bitmap = image.DetatchBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->ChildAt(0), view);
    EXPECT_EQ(image.GetView(), nullptr);
    delete bitmap;
}

}
