// Feeds a text view arbitrary bytes as text and as a program of edits: the
// text that SetText, Insert and pasting hand it may be anything, and no
// sequence of edits, moves, selections and hit tests may read or write
// outside the text or leave the caret inside a character. The view stands
// in no window (drawing goes nowhere, but Draw still walks its lines), so
// the keys reach it without modifiers.
//
// Input: pairs of an operation byte and an argument byte, then the rest of
// the input is the text the operations insert and set.

#include "platform/interface/InterfaceDefs.h"
#include "platform/interface/TextView.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const size_t kMaxInput = 1 << 12;

void Check(bool condition)
{
    if (!condition)
        abort();
}

// The protected one-line switch, for the fuzzer to flip.
class FuzzedView : public BTextView {
public:
    FuzzedView()
        : BTextView(BRect(0, 0, 99, 59), "fuzzed", BRect(2, 2, 97, 57))
    {
    }

    void SetOneLine(bool single) { SetSingleLine(single); }
};

// The selection lies inside the text, in order.
void CheckSelection(const BTextView& view)
{
    int32 start = -1;
    int32 finish = -1;
    view.GetSelection(&start, &finish);
    int32 length = view.TextLength();
    Check(start >= 0 && start <= finish && finish <= length);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    size_t program = (size / 2) & ~size_t(1);
    program = program > 64 ? 64 : program;
    std::string text(reinterpret_cast<const char*>(data) + program, size - program);
    FuzzedView view;
    view.SetText(text.c_str(), int32(text.size()));
    Check(view.TextLength() == int32(text.size()));
    static const char kKeys[] = { B_LEFT_ARROW, B_RIGHT_ARROW, B_UP_ARROW, B_DOWN_ARROW, B_HOME, B_END, B_BACKSPACE,
        B_DELETE, B_ENTER, B_PAGE_UP, B_PAGE_DOWN, B_TAB };
    for (size_t i = 0; i + 1 < program; i += 2) {
        uint8_t op = data[i];
        uint8_t arg = data[i + 1];
        int32 length = view.TextLength();
        int32 at = length > 0 ? int32(arg) % (length + 1) : 0;
        switch (op % 16) {
        case 0:
            view.KeyDown(&kKeys[arg % sizeof kKeys], 1);
            break;
        case 1: {
            // A typed character: one to four bytes of the text.
            int32 take = 1 + arg % 4;
            if (int32(text.size()) >= take)
                view.KeyDown(text.data() + (arg % (text.size() - size_t(take) + 1)), take);
            break;
        }
        case 2:
            view.Insert(at, text.data(), int32(text.size() > 40 ? 40 : text.size()));
            break;
        case 3:
            view.Delete(at, at + arg % 7);
            break;
        case 4:
            view.Select(at, length - at / 2);
            break;
        case 5:
            view.SetWordWrap(arg & 1);
            break;
        case 6:
            view.SetOneLine(arg & 1);
            break;
        case 7:
            view.SetTextRect(BRect(2, 2, 2 + arg % 120, 57));
            break;
        case 8:
            view.Undo();
            break;
        case 9:
            view.Redo();
            break;
        case 10: {
            int32 offset = view.OffsetAt(BPoint(float(arg) - 20, float(arg % 90) - 10));
            Check(offset >= 0 && offset <= length);
            // A hit lands on a character boundary, which a selection keeps
            // as it is.
            view.Select(offset, offset);
            int32 start = -1;
            view.GetSelection(&start, nullptr);
            Check(start == offset);
            break;
        }
        case 11:
            view.PointAt(at);
            break;
        case 12:
            view.SetMaxBytes(arg % 2 ? -1 : int32(arg));
            break;
        case 13:
            view.DisallowChar(arg);
            break;
        case 14:
            view.MouseDown(BPoint(float(arg % 100), float(arg % 60)));
            view.MouseMoved(BPoint(float(arg % 37), float(arg % 23)), B_INSIDE_VIEW, nullptr);
            view.MouseUp(BPoint(0, 0));
            break;
        default:
            view.Draw(view.Bounds());
            break;
        }
        CheckSelection(view);
    }
    view.Draw(view.Bounds());
    return 0;
}
