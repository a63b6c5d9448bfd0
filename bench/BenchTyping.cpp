// Typing into a long text field against drawing its visible text once, on
// SDL's dummy video driver:
//
// - BM_DrawVisibleText: a 1920-pixel-wide view erased and the text that
//   fits in it drawn with one DrawString: the anchor.
// - BM_TypeAndDraw: a BTextControl whose field is 1920 pixels wide and
//   holds 10 000 characters, the caret at the end: one character typed
//   (through KeyDown, as the keyboard delivers it) and the field drawn.
//   Every 256 characters the text is put back to its 10 000 (not timed).
//
// Prints the median time ratio at the end (goal <= 2).

#include "platform/interface/TextControl.h"
#include "platform/interface/TextView.h"
#include "platform/interface/View.h"
#include "platform/interface/Window.h"

#include "bench/MedianReporter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

constexpr float kFieldWidth = 1920;
constexpr int32 kLength = 10000;

// Words of a few letters with spaces, as typed text looks.
const std::string& LongText()
{
    static const std::string text = [] {
        std::string made;
        const char* words[] = { "typing ", "into ", "a ", "long ", "field ", "of ", "text " };
        for (int32 i = 0; int32(made.size()) < kLength; i++)
            made += words[i % 7];
        made.resize(size_t(kLength));
        return made;
    }();
    return text;
}

// The tail of the text that fits in the field's width.
std::string VisibleTail(const BView* view)
{
    const std::string& text = LongText();
    size_t start = text.size();
    while (start > 0 && view->StringWidth(text.c_str() + start - 1, int32(text.size() - start + 1)) <= kFieldWidth)
        start--;
    return text.substr(start);
}

BWindow* MakeWindow()
{
    return new BWindow(BRect(0, 0, kFieldWidth + 9, 39), "bench", B_BORDERED_WINDOW, B_NOT_RESIZABLE);
}

void BM_DrawVisibleText(benchmark::State& state)
{
    BWindow* window = MakeWindow();
    BView* view = new BView(BRect(0, 0, kFieldWidth - 1, 23), "text", B_FOLLOW_NONE, B_WILL_DRAW);
    window->AddChild(view);
    window->Lock();
    std::string tail = VisibleTail(view);
    for (auto _ : state) {
        view->SetHighColor(255, 255, 255);
        view->FillRect(view->Bounds());
        view->SetHighColor(0, 0, 0);
        view->DrawString(tail.c_str(), int32(tail.size()), BPoint(2, 16));
    }
    window->Quit();
}
BENCHMARK(BM_DrawVisibleText)->Unit(benchmark::kMicrosecond);

void BM_TypeAndDraw(benchmark::State& state)
{
    BWindow* window = MakeWindow();
    // The field is the control less its two-pixel frame on each side.
    auto* control = new BTextControl(BRect(0, 0, kFieldWidth + 3, 27), "field", nullptr, "", nullptr);
    window->AddChild(control);
    window->Lock();
    BTextView* field = control->TextView();
    field->SetText(LongText().c_str());
    int64 typed = 0;
    for (auto _ : state) {
        field->KeyDown("x", 1);
        field->SetHighColor(255, 255, 255);
        field->FillRect(field->Bounds());
        field->SetHighColor(0, 0, 0);
        field->Draw(field->Bounds());
        if (++typed % 256 == 0) {
            state.PauseTiming();
            field->SetText(LongText().c_str());
            state.ResumeTiming();
        }
    }
    window->Quit();
}
BENCHMARK(BM_TypeAndDraw)->Unit(benchmark::kMicrosecond);

}

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("ZEVRIN_SCREEN_SIZE", "1920x1080", 1);
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintTimeRatio(reporter,
        "One character typed into a 1920-pixel field of 10 000 characters and the field drawn, against "
        "drawing its visible text once (goal <= 2.00)",
        "BM_TypeAndDraw", "BM_DrawVisibleText");
    benchmark::Shutdown();
    return 0;
}
