#include "app/ZevrinView.h"

#include "imaging/MPalette.h"
#include "platform/app/AppDefs.h"
#include "platform/app/Application.h"
#include "platform/display/DisplayTesting.h"
#include "platform/interface/InterfaceDefs.h"
#include "platform/interface/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The view asks the running application for the program's directory, so
// every test has one.
class FlightViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mApp = std::make_unique<BApplication>("application/x-vnd.zevrin-app-tests");
        ASSERT_EQ(mApp->InitCheck(), B_OK);
    }
    void TearDown() override { mApp.reset(); }

    // A view over frame with its animation stopped, so that the test alone
    // touches its images.
    static std::unique_ptr<ZevrinView> StoppedView(BRect frame)
    {
        auto view = std::make_unique<ZevrinView>(frame, nullptr, B_FOLLOW_ALL_SIDES);
        view->StopAnimation();
        return view;
    }

    std::unique_ptr<BApplication> mApp;
};

// A depth-1 texture whose every pixel is distinct (modulo 256).
std::vector<unsigned char> Pattern(int32 width, int32 height)
{
    // Source rows are padded to an even number of bytes.
    int32 rowBytes = (width + 1) & ~1;
    std::vector<unsigned char> data(static_cast<size_t>(rowBytes) * height);
    for (int32 y = 0; y < height; y++)
        for (int32 x = 0; x < width; x++)
            data[y * rowBytes + x] = static_cast<unsigned char>(x * 7 + y * 31 + 3);
    return data;
}

unsigned char PixelAt(MImage* image, int32 x, int32 y)
{
    Mt_image* record = image->GetImage();
    return record->bits[y * record->rowBytes + x];
}

int32 PositiveModulo(int32 value, int32 size)
{
    return ((value % size) + size) % size;
}

std::string Input(const char* name)
{
    return std::string(ZEVRIN_TEST_INPUTS) + "/" + name;
}

// The flight over a texture file of the test's choosing, not animating.
class FileFlightView : public ZevrinView {
public:
    FileFlightView(BRect frame, const char* path)
        : ZevrinView(frame, nullptr, B_FOLLOW_ALL_SIDES, path, Start::Later)
    {
    }
};

} // namespace

TEST(ZevrinView, WrapOffsetRoundsHalvesAwayFromZeroThenWraps)
{
    const struct {
        float value;
        int32 size, expected;
    } cases[] = {
        { 1420.0f, 100, 20 },
        { -250.5f, 100, 49 }, // -251 before wrapping
        { 250.5f, 100, 51 },
        { -0.5f, 100, 99 },
        { 0.49f, 100, 0 },
        { -1420.0f, 100, 80 },
        { 33.3f, 1, 0 },
        { -2000.0f, 7, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ZevrinView::WrapOffset(c.value, c.size), c.expected);
    }
}

TEST(ZevrinView, FlightOffsetsFollowTheCosineAndSinePath)
{
    int32 dx = -1, dy = -1;
    // At time 0: X = 14.2 * 100 = 1420, so dx = 20; sin 0 = 0, so dy = 0.
    ZevrinView::FlightOffsets(0, 100, 50, &dx, &dy);
    EXPECT_EQ(dx, 20);
    EXPECT_EQ(dy, 0);

    for (float time : { 0.0f, 0.7f, 3.1f, 10.25f, 41.06f, 1000.5f }) {
        SCOPED_TRACE(time);
        ZevrinView::FlightOffsets(time, 100, 50, &dx, &dy);
        double x = std::cos(time * 0.153) * 1420.0, y = std::sin(time * 0.52) * 135.0;
        // Away from the rounding points the offsets are those of the path.
        EXPECT_EQ(dx, PositiveModulo(static_cast<int32>(std::lround(x)), 100));
        EXPECT_EQ(dy, PositiveModulo(static_cast<int32>(std::lround(y)), 50));
        // A texture 1 pixel wide or high has its pattern fixed.
        ZevrinView::FlightOffsets(time, 1, 1, &dx, &dy);
        EXPECT_EQ(dx, 0);
        EXPECT_EQ(dy, 0);
    }
}

TEST_F(FlightViewTest, ConstructionMakesAScreenSizedFrameAndAnimatesAt15)
{
    ZevrinView view(BRect(0, 0, 63.6f, 47), nullptr, B_FOLLOW_ALL_SIDES);
    EXPECT_EQ(view.FrameRate(), 15);
    EXPECT_EQ(view.State(), TAnimatedView::Animation::Running);
    EXPECT_EQ(view.ViewColor(), B_TRANSPARENT_32_BIT);
    view.StopAnimation();
    ASSERT_TRUE(view.OffscreenImage()->IsValid());
    // 63.6 + 1 truncates to 64.
    EXPECT_EQ(view.OffscreenImage()->GetWidth(), 64);
    EXPECT_EQ(view.OffscreenImage()->GetHeight(), 48);
    EXPECT_EQ(view.OffscreenImage()->GetPixelBytes(), 1);
}

// Every pixel of the frame is the texture's at the offsets: the tiles cover
// it whatever the texture's size against the frame's.
TEST_F(FlightViewTest, TilesCoverTheWholeFrameAtThePathsOffsets)
{
    const int32 textures[][2] = { { 7, 5 }, { 50, 40 }, { 1, 1 }, { 40, 3 } };
    auto view = StoppedView(BRect(0, 0, 39, 29));
    for (const auto& size : textures) {
        int32 w = size[0], h = size[1];
        std::vector<unsigned char> data = Pattern(w, h);
        ASSERT_TRUE(view->TextureImage()->Initialize(w, h, 1, data.data()));
        int32 rowBytes = (w + 1) & ~1;
        for (float time : { 0.0f, 1.7f, 13.3f, 100.0f }) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " at " + std::to_string(time));
            std::memset(view->OffscreenImage()->GetBits(), 0xEE, static_cast<size_t>(view->OffscreenImage()->GetRowBytes()) * 30);
            ASSERT_TRUE(view->ComposeFrame(time));
            int32 dx, dy;
            ZevrinView::FlightOffsets(time, w, h, &dx, &dy);
            for (int32 y = 0; y < 30; y++) {
                for (int32 x = 0; x < 40; x++) {
                    unsigned char expected = data[PositiveModulo(y - dy, h) * rowBytes + PositiveModulo(x - dx, w)];
                    ASSERT_EQ(PixelAt(view->OffscreenImage(), x, y), expected) << "at " << x << ", " << y;
                }
            }
        }
    }
}

// Without a usable texture nothing is composed and nothing drawn, frame
// after frame.
TEST_F(FlightViewTest, BadTexturesMakeFramesDoNothing)
{
    const char* files[] = { "missing_texture", "texture_empty", "texture_truncated.png", "texture_corrupt.png" };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        auto view = StoppedView(BRect(0, 0, 19, 9));
        view->LoadTexture(Input(file).c_str());
        EXPECT_FALSE(view->TextureImage()->IsValid());
        std::memset(view->OffscreenImage()->GetBits(), 0x5A, static_cast<size_t>(view->OffscreenImage()->GetRowBytes()) * 10);
        EXPECT_FALSE(view->ComposeFrame(2.5f));
        for (int32 frame = 0; frame < 3; frame++)
            view->DrawMe(frame, frame / 15.0f, 15);
        for (int32 y = 0; y < 10; y++)
            for (int32 x = 0; x < 20; x++)
                ASSERT_EQ(PixelAt(view->OffscreenImage(), x, y), 0x5A);
    }
}

// The constructor reads the texture file on a thread of its own while the
// window is made; whatever uses the texture first waits for it, so a view
// is used as if the file had been read before the constructor returned.
TEST_F(FlightViewTest, TheTextureReadDuringConstructionIsThereAtFirstUse)
{
    struct Case {
        const char* file;
        bool valid;
    };
    const Case cases[] = {
        { "texture_6x4.png", true },
        { "flight_texture.png", true },
        { "texture_corrupt.png", false },
        { "missing_texture", false },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.file);
        std::string path = Input(test.file);
        FileFlightView composing(BRect(0, 0, 19, 9), path.c_str());
        EXPECT_EQ(composing.ComposeFrame(1.5f), test.valid);
        FileFlightView reading(BRect(0, 0, 19, 9), path.c_str());
        MImage* texture = reading.TextureImage();
        ASSERT_EQ(texture->IsValid(), test.valid);
        if (test.valid) {
            MImage direct;
            ASSERT_TRUE(direct.Initialize(path.c_str(), 1));
            EXPECT_EQ(texture->GetWidth(), direct.GetWidth());
            EXPECT_EQ(texture->GetHeight(), direct.GetHeight());
            EXPECT_EQ(texture->GetPixelBytes(), 1);
        }
        // Replaced or left behind before the reading ends: no race, no leak.
        FileFlightView replaced(BRect(0, 0, 19, 9), path.c_str());
        replaced.LoadTexture(Input("texture_6x4.png").c_str());
        EXPECT_EQ(replaced.TextureImage()->GetWidth(), 6);
        FileFlightView left(BRect(0, 0, 19, 9), path.c_str());
    }
}

TEST_F(FlightViewTest, ReadsATextureFileAtDepthOne)
{
    auto view = StoppedView(BRect(0, 0, 19, 9));
    view->LoadTexture(Input("texture_6x4.png").c_str());
    ASSERT_TRUE(view->TextureImage()->IsValid());
    EXPECT_EQ(view->TextureImage()->GetWidth(), 6);
    EXPECT_EQ(view->TextureImage()->GetHeight(), 4);
    EXPECT_EQ(view->TextureImage()->GetPixelBytes(), 1);
    EXPECT_TRUE(view->ComposeFrame(0));
}

// An image in memory flies exactly as the same image read from a file: a
// 32-bit one is reduced with the file's dither, byte for byte.
TEST_F(FlightViewTest, AThirtyTwoBitImageReducesAsTheTextureFileDoes)
{
    for (const char* file : { "texture_6x4.png", "flight_texture.png" }) {
        SCOPED_TRACE(file);
        MImage full, fromFile, reduced;
        ASSERT_TRUE(full.Initialize(Input(file).c_str(), 4));
        ASSERT_TRUE(fromFile.Initialize(Input(file).c_str(), 1));
        ASSERT_TRUE(ZevrinView::ReduceTexture(&full, &reduced));
        ASSERT_EQ(reduced.GetPixelBytes(), 1);
        ASSERT_EQ(reduced.GetWidth(), fromFile.GetWidth());
        ASSERT_EQ(reduced.GetHeight(), fromFile.GetHeight());
        for (int32 y = 0; y < reduced.GetHeight(); y++)
            for (int32 x = 0; x < reduced.GetWidth(); x++)
                ASSERT_EQ(PixelAt(&reduced, x, y), PixelAt(&fromFile, x, y)) << "at " << x << ", " << y;

        // The view made over the image flies that reduction.
        auto view = std::make_unique<ZevrinView>(BRect(0, 0, 19, 9), nullptr, B_FOLLOW_ALL_SIDES, &full);
        view->StopAnimation();
        ASSERT_TRUE(view->TextureImage()->IsValid());
        ASSERT_EQ(view->TextureImage()->GetWidth(), fromFile.GetWidth());
        for (int32 y = 0; y < fromFile.GetHeight(); y++)
            for (int32 x = 0; x < fromFile.GetWidth(); x++)
                ASSERT_EQ(PixelAt(view->TextureImage(), x, y), PixelAt(&fromFile, x, y)) << "at " << x << ", " << y;
        EXPECT_TRUE(view->ComposeFrame(1.5f));
    }
}

// An 8-bit image is taken as system palette indices, copied; the view's
// copy is its own. Images it cannot use leave no texture, as a bad file
// does, and free what the output held.
TEST_F(FlightViewTest, EightBitImagesAreCopiedAndOthersRefused)
{
    std::vector<unsigned char> data = Pattern(5, 3);
    MImage indexed;
    ASSERT_TRUE(indexed.Initialize(5, 3, 1, data.data()));
    auto view = StoppedView(BRect(0, 0, 9, 9));
    ASSERT_TRUE(view->UseTexture(&indexed));
    indexed.Clear(0, 0, 0, nullptr);
    for (int32 y = 0; y < 3; y++)
        for (int32 x = 0; x < 5; x++)
            ASSERT_EQ(PixelAt(view->TextureImage(), x, y), data[y * 6 + x]) << "at " << x << ", " << y;

    MImage empty, sixteen;
    ASSERT_TRUE(sixteen.Initialize(4, 4, 2));
    const struct {
        const char* name;
        MImage* image;
    } refused[] = { { "no image", nullptr }, { "an empty image", &empty }, { "a 16-bit image", &sixteen } };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(view->UseTexture(&indexed));
        EXPECT_FALSE(view->UseTexture(c.image));
        EXPECT_FALSE(view->TextureImage()->IsValid());
        EXPECT_FALSE(view->ComposeFrame(0));
    }
    // Its own texture as the image to reduce is refused too.
    MImage out;
    EXPECT_FALSE(ZevrinView::ReduceTexture(&out, &out));
}

TEST_F(FlightViewTest, EachClickPostsOneQuitRequest)
{
    auto view = StoppedView(BRect(0, 0, 9, 9));
    int32 before = be_app->CountQueuedMessages();
    view->MouseDown(BPoint(3, 4));
    EXPECT_EQ(be_app->CountQueuedMessages(), before + 1);
    view->MouseDown(BPoint(0, 0));
    view->MouseDown(BPoint(9, 9));
    EXPECT_EQ(be_app->CountQueuedMessages(), before + 3);
}

// In a shown window a frame reaches the screen: every pixel is the system
// palette's colour of the frame's index there.
TEST_F(FlightViewTest, FramesAreShownInTheWindow)
{
    BWindow* window = new BWindow(BRect(0, 0, 47, 31), nullptr, B_BORDERED_WINDOW, B_AVOID_FOCUS);
    ZevrinView* view = new ZevrinView(window->Bounds(), nullptr, B_FOLLOW_ALL_SIDES);
    view->StopAnimation();
    std::vector<unsigned char> data = Pattern(7, 5);
    ASSERT_TRUE(view->TextureImage()->Initialize(7, 5, 1, data.data()));
    window->AddChild(view);
    window->Show();

    // From this thread, as the animation thread would.
    view->DrawMe(0, 3.25f, 15);
    std::vector<uint32> pixels;
    int32 width = 0, height = 0;
    ASSERT_TRUE(zevrin::display::CopyWindowContents(window, &pixels, &width, &height));
    ASSERT_EQ(width, 48);
    ASSERT_EQ(height, 32);
    const Mt_palette* palette = MPalette::GetSystemPalette()->GetPalette();
    for (int32 y = 0; y < 32; y++) {
        for (int32 x = 0; x < 48; x++) {
            uint32 expected = palette->colors[PixelAt(view->OffscreenImage(), x, y)] & 0x00FFFFFF;
            ASSERT_EQ(pixels[y * width + x] & 0x00FFFFFF, expected) << "at " << x << ", " << y;
        }
    }
    if (window->Lock())
        window->Quit();
}

// A real click, through the window's thread, while the view animates.
TEST_F(FlightViewTest, ClickInTheWindowAsksToQuit)
{
    BWindow* window = new BWindow(BRect(0, 0, 63, 63), nullptr, B_BORDERED_WINDOW, B_AVOID_FOCUS);
    ZevrinView* view = new ZevrinView(window->Bounds(), nullptr, B_FOLLOW_ALL_SIDES);
    window->AddChild(view);
    window->Show();
    int32 before = be_app->CountQueuedMessages();
    zevrin::display::InputEvent press;
    press.kind = zevrin::display::InputEvent::Kind::MouseDown;
    press.where = BPoint(20, 30);
    press.button = 3;
    zevrin::display::InjectInput(window, press);
    ASSERT_EQ(zevrin::display::SyncWindow(window), B_OK);
    EXPECT_EQ(be_app->CountQueuedMessages(), before + 1);
    // Quitting the window detaches the view, which stops its animation.
    if (window->Lock())
        window->Quit();
}

TEST(ZevrinView, SetColorKeepsTheLowBytes)
{
    rgb_color color = SetColor(0x1FF, -1, 0x80);
    EXPECT_EQ(color.red, 0xFF);
    EXPECT_EQ(color.green, 0xFF);
    EXPECT_EQ(color.blue, 0x80);
    EXPECT_EQ(color.alpha, 255);
}
