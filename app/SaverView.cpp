#include "app/SaverView.h"

#include "imaging/ImageRecord.h"
#include "platform/display/X11Presenter.h"

#include <cstdio>
#include <cstring>

namespace {

// The size the presenter's window has now, as a view frame (empty when it
// is not known yet).
BRect PresenterFrame(zevrin::display::X11Presenter* presenter)
{
    int32 width = 0;
    int32 height = 0;
    if (!presenter->FrameSize(&width, &height))
        return BRect(0, 0, -1, -1);
    return BRect(0, 0, static_cast<float>(width - 1), static_cast<float>(height - 1));
}

// A 3 x 5 pixel font of the characters the rate needs: each row's three
// bits, the leftmost highest.
struct Glyph {
    char character;
    uint8 rows[5];
};

// clang-format off
constexpr Glyph kGlyphs[] = {
    { '0', { 7, 5, 5, 5, 7 } },
    { '1', { 2, 6, 2, 2, 7 } },
    { '2', { 7, 1, 7, 4, 7 } },
    { '3', { 7, 1, 7, 1, 7 } },
    { '4', { 5, 5, 7, 1, 1 } },
    { '5', { 7, 4, 7, 1, 7 } },
    { '6', { 7, 4, 7, 5, 7 } },
    { '7', { 7, 1, 1, 1, 1 } },
    { '8', { 7, 5, 7, 5, 7 } },
    { '9', { 7, 5, 7, 1, 7 } },
    { '.', { 0, 0, 0, 0, 2 } },
    { 'f', { 3, 2, 7, 2, 2 } },
    { 'p', { 7, 5, 7, 4, 4 } },
    { 's', { 3, 4, 2, 1, 6 } },
    { ' ', { 0, 0, 0, 0, 0 } },
};
// clang-format on

const Glyph* FindGlyph(char character)
{
    for (const Glyph& glyph : kGlyphs)
        if (glyph.character == character)
            return &glyph;
    return nullptr;
}

// System palette indices of black and white.
constexpr uint8 kBlack = 0;
constexpr uint8 kWhite = 255;
// Screen pixels per font pixel, and the box's margin around the text.
constexpr int32 kScale = 3;
constexpr int32 kMargin = 6;

void FillBox(Mt_image* frame, int32 left, int32 top, int32 width, int32 height, uint8 index)
{
    for (int32 y = top; y < top + height && y < frame->height; y++)
        for (int32 x = left; x < left + width && x < frame->width; x++)
            frame->rows[y][x] = index;
}

} // namespace

SaverView::SaverView(zevrin::display::X11Presenter* presenter, const char* texturePath, int32 rate, bool showRate)
    : ZevrinView(PresenterFrame(presenter), "zevrin-saver", B_FOLLOW_ALL_SIDES, texturePath, Start::Later)
    , mPresenter(presenter)
    , mShowRate(showRate)
{
    frameRate = rate;
}

SaverView::~SaverView()
{
    StopAnimation();
}

void SaverView::Start()
{
    Run(B_LOW_PRIORITY);
}

void SaverView::DrawMe(int32, float time, float rate)
{
    int32 width = 0;
    int32 height = 0;
    // An unmapped window shows nothing: nothing is composed.
    if (!mPresenter->FrameSize(&width, &height))
        return;
    MImage* frame = OffscreenImage();
    Mt_image* image = frame->GetImage();
    if (!frame->IsValid() || image->width != width || image->height != height) {
        if (!frame->Initialize(width, height, 1))
            return;
        image = frame->GetImage();
    }
    if (!ComposeFrame(time))
        return;
    if (mShowRate)
        DrawRate(image, rate);
    mPresenter->Present(image->bits, image->width, image->height, image->rowBytes);
}

void SaverView::DrawRate(Mt_image* frame, float rate)
{
    if (frame == nullptr || frame->bits == nullptr || frame->pixelBytes != 1)
        return;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f fps", static_cast<double>(rate));
    int32 length = static_cast<int32>(std::strlen(text));
    int32 advance = 4 * kScale;
    FillBox(frame, 0, 0, 2 * kMargin + length * advance - kScale, 2 * kMargin + 5 * kScale, kBlack);
    for (int32 i = 0; i < length; i++) {
        const Glyph* glyph = FindGlyph(text[i]);
        if (glyph == nullptr)
            continue;
        for (int32 row = 0; row < 5; row++)
            for (int32 column = 0; column < 3; column++)
                if (glyph->rows[row] & (4 >> column))
                    FillBox(frame, kMargin + i * advance + column * kScale, kMargin + row * kScale, kScale, kScale, kWhite);
    }
}
