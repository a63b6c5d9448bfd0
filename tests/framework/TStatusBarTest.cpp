#include "framework/TStatusBar.h"
#include "framework/TWindow.h"
#include "platform/display/DisplayTesting.h"
#include "platform/interface/InterfaceDefs.h"
#include "platform/interface/Window.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const uint32 kGrey = 0xff989898;
const uint32 kWhite = 0xffffffff;
const uint32 kMagenta = 0xffff00ff;

uint32 Rgb(rgb_color color)
{
    return 0xff000000u | uint32(color.red) << 16 | uint32(color.green) << 8 | uint32(color.blue);
}

// What a window shows, once everything posted to it has been handled.
struct Shown {
    std::vector<uint32> pixels;
    int32 width = 0;
    int32 height = 0;

    uint32 At(int32 x, int32 y) const { return pixels[size_t(y) * size_t(width) + size_t(x)] | 0xff000000u; }
};

Shown ReadWindow(BWindow* window)
{
    Shown shown;
    EXPECT_TRUE(zevrin::display::CopyWindowContents(window, &shown.pixels, &shown.width, &shown.height));
    return shown;
}

void QuitWindow(BWindow* window)
{
    if (window->Lock())
        window->Quit();
}

// A window of the given content size with a status bar, shown.
TWindow* ShowBarWindow(float width, float height)
{
    TWindow* window = new TWindow(nullptr, false, BRect(100, 100, 100 + width - 1, 100 + height - 1), "bar",
        B_TITLED_WINDOW, B_NOT_RESIZABLE, true, B_CURRENT_WORKSPACE);
    window->Show();
    return window;
}

TStatusBar* BarOf(BWindow* window)
{
    return dynamic_cast<TStatusBar*>(window->FindView("StatusBar"));
}

// The bar's pixels, rows top to bottom, from a window whose bar covers its
// bottom 14 rows.
std::vector<uint32> BarPixels(const Shown& shown)
{
    std::vector<uint32> bar;
    for (int32 y = shown.height - 14; y < shown.height; y++) {
        for (int32 x = 0; x < shown.width; x++)
            bar.push_back(shown.At(x, y));
    }
    return bar;
}

// The platform's own text at the bar's place: the plain drawing that the
// bar's text must match pixel for pixel.
class ReferenceText : public BView {
public:
    ReferenceText(BRect frame, const char* text)
        : BView(frame, "reference", B_FOLLOW_NONE, B_WILL_DRAW)
        , mText(text)
    {
        SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    }

    void Draw(BRect) override
    {
        SetHighColor(0, 0, 0, 255);
        DrawString(mText.c_str(), BPoint(4, 12));
    }

private:
    std::string mText;
};

// Checks the two edge rows and the panel colour of a bar with no text.
void ExpectPlainBar(const Shown& shown, int32 fromX = 0)
{
    uint32 panel = Rgb(ui_color(B_PANEL_BACKGROUND_COLOR));
    int32 top = shown.height - 14;
    for (int32 y = top; y < shown.height; y++) {
        uint32 expected = y == top ? kGrey : y == top + 1 ? kWhite
                                                          : panel;
        for (int32 x = fromX; x < shown.width; x++)
            ASSERT_EQ(shown.At(x, y), expected) << "at " << x << ", bar row " << y - top;
    }
}

} // namespace

TEST(TStatusBar, DrawsItsRowsAndTheTextAtTheBaseline)
{
    const char* text = "Hxg 42";
    const float widths[] = { 120, 400 };
    std::vector<uint32> first;
    for (float width : widths) {
        SCOPED_TRACE("width " + std::to_string(int(width)));
        TWindow* window = ShowBarWindow(width, 60);
        ASSERT_TRUE(window->Lock());
        window->SetStatusBar(text);
        window->Unlock();
        Shown shown = ReadWindow(window);
        ASSERT_EQ(shown.width, int32(width));
        ASSERT_EQ(shown.height, 60);

        int32 top = shown.height - 14;
        for (int32 x = 0; x < shown.width; x++) {
            ASSERT_EQ(shown.At(x, top), kGrey) << "top row at " << x;
            ASSERT_EQ(shown.At(x, top + 1), kWhite) << "second row at " << x;
        }

        BWindow* reference = new BWindow(BRect(600, 100, 600 + width - 1, 113), "reference", B_NO_BORDER_WINDOW_LOOK,
            B_NORMAL_WINDOW_FEEL, 0);
        reference->AddChild(new ReferenceText(BRect(0, 0, width - 1, 13), text));
        reference->Show();
        Shown expected = ReadWindow(reference);
        ASSERT_EQ(expected.width, int32(width));
        int32 inked = 0;
        int32 lowestInk = -1;
        uint32 panel = Rgb(ui_color(B_PANEL_BACKGROUND_COLOR));
        for (int32 y = 2; y < 14; y++) {
            for (int32 x = 0; x < shown.width; x++) {
                ASSERT_EQ(shown.At(x, top + y), expected.At(x, y)) << "at " << x << ", bar row " << y;
                if (expected.At(x, y) != panel) {
                    inked++;
                    EXPECT_GE(x, 4) << "text left of its origin";
                    if (x < 12)
                        lowestInk = std::max(lowestInk, y);
                }
            }
        }
        EXPECT_GT(inked, 20) << "the text is drawn";
        // The H sits on the baseline at row 12.
        EXPECT_TRUE(lowestInk == 11 || lowestInk == 12) << lowestInk;

        // The text does not depend on the bar's width.
        std::vector<uint32> textArea;
        for (int32 y = 2; y < 14; y++) {
            for (int32 x = 0; x < 110; x++)
                textArea.push_back(shown.At(x, top + y));
        }
        if (first.empty())
            first = textArea;
        else
            EXPECT_EQ(textArea, first);
        QuitWindow(reference);
        QuitWindow(window);
    }
}

TEST(TStatusBar, NullLabelEmptiesTheBar)
{
    TWindow* window = ShowBarWindow(200, 40);
    ASSERT_TRUE(window->Lock());
    window->SetStatusBar("Some text");
    window->Unlock();
    Shown withText = ReadWindow(window);
    std::vector<uint32> pixels = BarPixels(withText);
    uint32 panel = Rgb(ui_color(B_PANEL_BACKGROUND_COLOR));
    ASSERT_NE(std::count(pixels.begin() + 2 * 200, pixels.end(), panel), std::ptrdiff_t(12 * 200)) << "text shown";
    ASSERT_TRUE(window->Lock());
    TStatusBar* bar = BarOf(window);
    ASSERT_NE(bar, nullptr);
    bar->SetLabel(nullptr);
    // The bar leaves the high colour black.
    EXPECT_EQ(Rgb(bar->HighColor()), 0xff000000u);
    window->Unlock();
    ExpectPlainBar(ReadWindow(window));
    QuitWindow(window);
}

TEST(TStatusBar, FollowsTheWindowsWidthAtTheBottom)
{
    TWindow* window = new TWindow(nullptr, false, BRect(100, 100, 299, 179), "bar", B_TITLED_WINDOW, 0, true,
        B_CURRENT_WORKSPACE);
    window->Show();
    ASSERT_TRUE(window->Lock());
    window->SetStatusBar("x");
    window->ResizeTo(399, 119);
    TStatusBar* bar = BarOf(window);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Frame(), BRect(0, 106, 399, 119));
    window->Unlock();
    Shown shown = ReadWindow(window);
    ASSERT_EQ(shown.width, 400);
    int32 top = shown.height - 14;
    for (int32 x = 0; x < shown.width; x++) {
        ASSERT_EQ(shown.At(x, top), kGrey) << x;
        ASSERT_EQ(shown.At(x, top + 1), kWhite) << x;
    }
    ExpectPlainBar(shown, 20);
    QuitWindow(window);
}

TEST(TStatusBar, FrameResizedInvalidatesTheUncoveredStrips)
{
    // The bar's own invalidation, seen through what is redrawn: the bar is
    // painted over in magenta outside an update, then FrameResized is
    // called as the platform would, and only the invalidated pixels are
    // painted again.
    TWindow* window = ShowBarWindow(300, 40);
    ASSERT_TRUE(window->Lock());
    TStatusBar* bar = BarOf(window);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->Bounds(), BRect(0, 0, 299, 13));
    window->Unlock();

    struct Case {
        const char* name;
        float width;
        // The redrawn pixels: columns from..to on every row, and the bottom
        // row up to the new width.
        int32 fromColumn;
        int32 toColumn;
        bool bottomRow;
    };
    // clang-format off
    const Case cases[] = {
        { "first resize redraws all", 299, 0,   299, true },
        { "widened to 399",           399, 299, 299, true },
        { "narrowed to 250",          250, 250, 250, true },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadWindow(window);
        ASSERT_TRUE(window->Lock());
        bar->SetHighColor(255, 0, 255, 255);
        bar->FillRect(bar->Bounds());
        bar->FrameResized(c.width, 13);
        window->Unlock();
        Shown shown = ReadWindow(window);
        int32 top = shown.height - 14;
        for (int32 y = 0; y < 14; y++) {
            for (int32 x = 0; x < 300; x++) {
                bool redrawn = (x >= c.fromColumn && x <= c.toColumn) || (c.bottomRow && y == 13 && x <= c.width);
                if (redrawn)
                    ASSERT_NE(shown.At(x, top + y), kMagenta) << "at " << x << ", bar row " << y << " not redrawn";
                else
                    ASSERT_EQ(shown.At(x, top + y), kMagenta) << "at " << x << ", bar row " << y << " redrawn";
            }
        }
    }
    QuitWindow(window);
}
