/*
 * Stores and edits UTF-8 text, lays it out in lines, draws it and handles keys, mouse and
 * clipboard. Positions are byte offsets into mText; mX holds their x from the line's left edge,
 * mLineStarts the first offset of each line, and both must follow each change of the text. User
 * edits pass through UserReplace, which records an undo step; it, Undo and Redo reach DeleteText
 * and InsertText through ApplyReplace. The selection runs from mAnchor to mCaret, and either may
 * be the smaller. Messages to the view itself blink the caret and scroll during a drag.
 */
#include "platform/interface/TextView.h"

#include "platform/app/AppDefs.h"
#include "platform/app/Message.h"
#include "platform/app/MessageRunner.h"
#include "platform/display/Display.h"
#include "platform/interface/InterfaceDefs.h"
#include "platform/interface/Window.h"
#include "platform/interface/detail/ControlLook.h"
#include "platform/interface/detail/FontAccess.h"
#include "platform/text/GlyphCache.h"
#include "platform/text/Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace look = zevrin::look;
using zevrin::display::Display;
using zevrin::display::Selection;

namespace {

constexpr uint32 kBlinkMessage = four_char_code("_zBL");
// In microseconds, so the caret changes twice a second.
constexpr bigtime_t kBlinkInterval = 500000;
// While a drag rests outside the text, the selection goes on growing and
// the text scrolls at this pace.
constexpr uint32 kDragScrollMessage = four_char_code("_zDS");
constexpr bigtime_t kDragScrollInterval = 50000;
// Undo keeps this many steps; the oldest go first.
constexpr size_t kMaxUndoSteps = 500;
// When the caret leaves the field sideways, the text scrolls this share
// of the width further, so that typing on does not scroll at every key.
constexpr float kScrollStep = 0.25f;

bool IsContinuation(char byte)
{
    // The two top bits of a continuation byte are 10: 0xA9 masked gives 0x80, while the letter
    // 'a', 0x61, gives 0x40.
    return (uint8(byte) & 0xC0) == 0x80;
}

bool IsValidUtf8(const std::string& text)
{
    const char* end = text.data() + text.size();
    for (const char* cursor = text.data(); cursor < end;) {
        const char* start = cursor;
        uint32 code = zevrin::text::DecodeUtf8(cursor, end);
        // The replacement character can also stand in the text itself, encoded as EF BF BD. A
        // decode that took three bytes from 0xEF on is accepted as that; one of another shape
        // marks malformed input.
        if (code == zevrin::text::kReplacementCharacter && !(cursor - start == 3 && uint8(start[0]) == 0xEF))
            return false;
    }
    return true;
}

// Stops for word moves and word deletion.
bool IsSpace(uint32 c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IsWordCharacter(uint32 c)
{
    // Everything from 0x80 up counts as part of a word, so accented letters do not split one, but
    // neither does punctuation outside ASCII. The underscore is no word character: word moves stop
    // inside "foo_bar".
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}

// Word deletion stops at white space and at the separators of paths and
// names.
bool IsDeletionStop(uint32 c)
{
    return IsSpace(c) || c == '/' || c == '.' || c == '_';
}

} // namespace

// One undoable change: the bytes removed at offset and those put there,
// with the selection before it.
struct BTextView::Edit {
    // A byte offset that holds for the text right before and right after this step. Undo puts
    // removed in place of inserted there and Redo does the reverse, so a change made past the undo
    // list would make the offset point at the wrong bytes.
    int32 offset;
    std::string removed;
    std::string inserted;
    int32 anchorBefore;
    int32 caretBefore;
    // True while further typing may be added to inserted; see the merge in UserReplace.
    bool typing;
};

BTextView::BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags)
    , mAnchor(0)
    , mCaret(0)
    , mWantedX(-1)
    , mTextRect(textRect)
    , mScrollX(0)
    , mScrollY(0)
    , mEditable(true)
    , mSelectable(true)
    , mWrap(true)
    , mSingleLine(false)
    , mMaxBytes(INT32_MAX)
    , mTracking(false)
    , mTrackUnit(Unit::Character)
    , mTrackStart(0)
    , mTrackFinish(0)
    , mBlinker(nullptr)
    , mCaretShown(true)
    , mDragScroller(nullptr)
{
    SetViewColor(look::DocumentColor());
    SetLowColor(look::DocumentColor());
    SetHighColor(look::TextColor());
    // Even empty text needs its one line start and its one x, since the other methods index both
    // arrays without testing for emptiness.
    Relayout();
}

BTextView::~BTextView()
{
    delete mBlinker;
    delete mDragScroller;
}

// Layout.

float BTextView::LineHeight() const
{
    font_height height;
    GetFontHeight(&height);
    return std::ceil(height.ascent + height.descent + height.leading);
}

float BTextView::TextLeft() const
{
    return mTextRect.left - mScrollX;
}

float BTextView::LineTop(int32 line) const
{
    if (mSingleLine) {
        BRect bounds = Bounds();
        return std::floor(bounds.top + (bounds.Height() + 1 - LineHeight()) / 2);
    }
    return mTextRect.top - mScrollY + float(line) * LineHeight();
}

// Fills mX from from up to and including to with a running sum of advances, kept in double so that
// rounding does not build up over long text. For a two-byte character 7 wide followed by a letter
// 6 wide, starting at 0, the entries are 0, 0, 7, 13. A newline adds no width.
void BTextView::MeasureRange(int32 from, int32 to, float startX)
{
    // Offsets inside a character share its start's x; the next character
    // starts one advance further.
    BFont font;
    GetFont(&font);
    std::shared_ptr<zevrin::text::Strike> strike = zevrin::FontAccess::StrikeFor(font);
    const char* base = mText.data();
    const char* end = base + to;
    double x = startX;
    const char* cursor = base + from;
    while (cursor < end) {
        const char* start = cursor;
        uint32 code = zevrin::text::DecodeUtf8(cursor, base + mText.size());
        for (const char* each = start; each < cursor; ++each)
            mX[size_t(each - base)] = float(x);
        if (code != '\n' && strike)
            x += strike->GlyphFor(code).advance;
    }
    mX[size_t(to)] = float(x);
}

// Rebuilds mX and mLineStarts from mText in three passes: the whole text is measured as one
// endless line, the line starts are chosen from those x, and then each line's x are moved back to
// begin at 0. mX gets one entry more than the text has bytes, for the caret behind the last
// character.
void BTextView::Relayout()
{
    size_t size = mText.size();
    mX.assign(size + 1, 0);
    mLineStarts.assign(1, 0);
    if (size == 0)
        return;
    MeasureRange(0, int32(size), 0);
    // Lines end after each newline and, when wrapping, where the next
    // character would pass the width: after the last space before it, or
    // before that character when the line holds no space.
    float width = mTextRect.Width() + 1;
    bool wrap = mWrap && !mSingleLine && width > 0;
    int32 lineStart = 0;
    float lineX = 0;
    int32 lastBreak = -1;
    for (int32 offset = 0; offset < int32(size); offset = NextBoundary(offset)) {
        char byte = mText[size_t(offset)];
        int32 next = NextBoundary(offset);
        // In a single line a newline stays in the text without starting a line.
        if (byte == '\n' && !mSingleLine) {
            mLineStarts.push_back(next);
            lineStart = next;
            lineX = mX[size_t(next)];
            lastBreak = -1;
            continue;
        }
        // With characters 10 wide and a width of 51, "aa bb cc" reaches 60 at its second space,
        // but a space does not break the line and hangs over the edge. The first 'c' would end at
        // 70, so the line breaks at lastBreak, 6, and the lines are "aa bb " and "cc". The test
        // against lineStart leaves at least one character on a line, however narrow the width.
        if (wrap && mX[size_t(next)] - lineX > width && offset > lineStart && byte != ' ') {
            int32 breakAt = lastBreak > lineStart ? lastBreak : offset;
            mLineStarts.push_back(breakAt);
            lineStart = breakAt;
            lineX = mX[size_t(breakAt)];
            lastBreak = -1;
        }
        if (byte == ' ')
            lastBreak = next;
    }
    // Each line's x counts from its own left edge.
    for (size_t line = 1; line < mLineStarts.size(); ++line) {
        int32 start = mLineStarts[line];
        // The last line's range takes in the extra entry for the text's end.
        int32 end = line + 1 < mLineStarts.size() ? mLineStarts[line + 1] : int32(size) + 1;
        // Copied before the loop, whose first step sets this very entry to 0.
        float shift = mX[size_t(start)];
        for (int32 i = start; i < end; ++i)
            mX[size_t(i)] -= shift;
    }
}

int32 BTextView::LineOf(int32 offset) const
{
    auto found = std::upper_bound(mLineStarts.begin(), mLineStarts.end(), offset);
    return int32(found - mLineStarts.begin()) - 1;
}

// Where a line's characters end: before its newline, or where the next
// line starts.
int32 BTextView::DrawnEnd(int32 line) const
{
    if (size_t(line) + 1 >= mLineStarts.size())
        return int32(mText.size());
    int32 next = mLineStarts[size_t(line) + 1];
    return next > 0 && mText[size_t(next) - 1] == '\n' ? next - 1 : next;
}

// The x of a line's right end. A wrapped line's last character is not
// followed by an x of its own line: its advance is measured.
float BTextView::LineRight(int32 line) const
{
    int32 end = DrawnEnd(line);
    // On the last line and before a newline both ends agree, and mX has the answer. For the
    // wrapped line "aa bb " DrawnEnd gives 6, whose x is already the next line's 0, while LineEnd
    // gives 5; the result is then the x of 5 plus the width of the space there.
    if (end == LineEnd(line))
        return mX[size_t(end)];
    int32 last = PreviousBoundary(end);
    return mX[size_t(last)] + StringWidth(mText.data() + last, end - last);
}

// Where the caret may stand last on a line: before its newline, or at the
// text's end.
int32 BTextView::LineEnd(int32 line) const
{
    if (size_t(line) + 1 >= mLineStarts.size())
        return int32(mText.size());
    int32 next = mLineStarts[size_t(line) + 1];
    if (next > 0 && mText[size_t(next) - 1] == '\n')
        return next - 1;
    // A wrapped line: its last character stays on it.
    return PreviousBoundary(next);
}

int32 BTextView::NextBoundary(int32 offset) const
{
    int32 size = int32(mText.size());
    if (offset >= size)
        return size;
    // The decode moves cursor past the character it reads, and the loops that step with
    // NextBoundary depend on that to end.
    const char* cursor = mText.data() + offset;
    zevrin::text::DecodeUtf8(cursor, mText.data() + size);
    return int32(cursor - mText.data());
}

int32 BTextView::PreviousBoundary(int32 offset) const
{
    if (offset <= 0)
        return 0;
    // A character starts at a byte that is no continuation byte and decodes
    // up to offset; otherwise the byte before offset stands alone.
    for (int32 start = offset - 1; start >= 0 && start >= offset - 4; --start) {
        if (IsContinuation(mText[size_t(start)]))
            continue;
        // For the two bytes C3 A9 and offset 2, the search passes A9, finds C3 and sees that its
        // character ends at 2, so the result is 0. For 'a' followed by a stray A9 the character at
        // 0 ends at 1, not 2, and the stray byte is stepped over alone.
        return NextBoundary(start) == offset ? start : offset - 1;
    }
    return offset - 1;
}

int32 BTextView::Snap(int32 offset) const
{
    int32 size = int32(mText.size());
    // Brings an offset from outside into the text and back to the start of the character it falls
    // in, so that an edit does not split a character: offset 1 inside a two-byte character at 0
    // becomes 0. At most three continuation bytes can follow a lead byte, which bounds the search
    // below.
    offset = std::clamp(offset, 0, size);
    if (offset == size || !IsContinuation(mText[size_t(offset)]))
        return offset;
    // Inside the character that starts before it, or a stray continuation
    // byte, which is a character of its own.
    for (int32 start = offset - 1; start >= 0 && start >= offset - 3; --start) {
        if (IsContinuation(mText[size_t(start)]))
            continue;
        return NextBoundary(start) > offset ? start : offset;
    }
    return offset;
}

int32 BTextView::WordBoundary(int32 offset, bool forward, bool deleting) const
{
    auto codeAt = [this](int32 at) {
        const char* cursor = mText.data() + at;
        return zevrin::text::DecodeUtf8(cursor, mText.data() + mText.size());
    };
    // Moving and deleting stop at different characters. Deleting back from the end of
    // "foo/bar.txt" first goes to 8, removing "txt", then to 4, removing "bar." with its dot, as
    // gaps next to the start are skipped before the word. A hyphen is a gap for moves but part of
    // the word for deletion.
    auto isGap = [deleting](uint32 c) { return deleting ? IsDeletionStop(c) : !IsWordCharacter(c); };
    int32 size = int32(mText.size());
    if (forward) {
        while (offset < size && isGap(codeAt(offset)))
            offset = NextBoundary(offset);
        while (offset < size && !isGap(codeAt(offset)))
            offset = NextBoundary(offset);
        return offset;
    }
    while (offset > 0 && isGap(codeAt(PreviousBoundary(offset))))
        offset = PreviousBoundary(offset);
    while (offset > 0 && !isGap(codeAt(PreviousBoundary(offset))))
        offset = PreviousBoundary(offset);
    return offset;
}

void BTextView::UnitAt(int32 offset, Unit unit, int32* start, int32* finish) const
{
    offset = Snap(offset);
    // A character unit is an empty range, a place between characters, so that a plain click sets
    // the caret and selects nothing.
    if (unit == Unit::Character) {
        *start = *finish = offset;
        return;
    }
    if (unit == Unit::Line) {
        int32 line = LineOf(offset);
        *start = mLineStarts[size_t(line)];
        *finish = LineEnd(line);
        if (mSingleLine) {
            *start = 0;
            *finish = int32(mText.size());
        }
        return;
    }
    // A word, a run of white space, or a lone other character.
    int32 size = int32(mText.size());
    // Behind the last character the unit is looked up from the character before, so a double click
    // past the end takes the last word. Empty text has none, and the test below returns an empty
    // unit.
    int32 at = offset < size ? offset : PreviousBoundary(offset);
    if (at >= size) {
        *start = *finish = offset;
        return;
    }
    auto codeAt = [this](int32 where) {
        const char* cursor = mText.data() + where;
        return zevrin::text::DecodeUtf8(cursor, mText.data() + mText.size());
    };
    uint32 code = codeAt(at);
    // Tells whether a neighbour belongs to the same run. For punctuation it is false throughout,
    // so the loops below stay put and the '-' in "a-b" is a unit of its own. Runs of white space
    // do not grow across a newline.
    auto same = [&](uint32 c) {
        if (IsWordCharacter(code))
            return IsWordCharacter(c);
        if (IsSpace(code))
            return IsSpace(c) && c != '\n';
        return false;
    };
    int32 first = at;
    int32 last = NextBoundary(at);
    while (first > 0 && same(codeAt(PreviousBoundary(first))))
        first = PreviousBoundary(first);
    while (last < size && same(codeAt(last)))
        last = NextBoundary(last);
    *start = first;
    *finish = last;
}

// Hit testing.

int32 BTextView::OffsetAt(BPoint point) const
{
    int32 line = 0;
    if (!mSingleLine) {
        float height = LineHeight();
        // The row is clamped while still a float, so a far away y cannot overflow the conversion.
        // Points above or below the text land on the first or last line, which dragging outside
        // the view depends on.
        float row = height > 0 ? std::floor((point.y - mTextRect.top + mScrollY) / height) : 0;
        line = int32(std::clamp(row, 0.0f, float(mLineStarts.size() - 1)));
    }
    int32 start = mLineStarts[size_t(line)];
    int32 end = LineEnd(line);
    float x = point.x - TextLeft();
    // The first boundary at or right of x (continuation bytes share their
    // character's x, so it is a boundary), then the nearer of it and the
    // one before it.
    auto first = mX.begin() + start;
    auto last = mX.begin() + end + 1;
    // With x entries 0, 10, 20 and a point at 14 the search gives offset 2; 14 is nearer to 10
    // than to 20, so the result is 1. At 15 the distances are equal and offset 2 stays. A point
    // right of the line finds nothing and is held at the line's end.
    int32 offset = std::min(int32(std::lower_bound(first, last, x) - mX.begin()), end);
    if (offset > start) {
        int32 before = std::max(start, PreviousBoundary(offset));
        if (x - mX[size_t(before)] < mX[size_t(offset)] - x)
            offset = before;
    }
    return offset;
}

BPoint BTextView::PointAt(int32 offset, float* height) const
{
    offset = Snap(offset);
    int32 line = LineOf(offset);
    if (height != nullptr)
        *height = LineHeight();
    return BPoint(TextLeft() + mX[size_t(offset)], LineTop(line));
}

// Drawing.

void BTextView::Draw(BRect updateRect)
{
    font_height metrics;
    GetFontHeight(&metrics);
    float height = LineHeight();
    // The first visible row is found by dividing by this height.
    if (height <= 0)
        return;
    int32 selStart = std::min(mAnchor, mCaret);
    int32 selEnd = std::max(mAnchor, mCaret);
    rgb_color text = HighColor();
    bool enabled = mEditable || mSelectable;
    BRect bounds = Bounds();
    float left = std::max(bounds.left, updateRect.left);
    float right = std::min(bounds.right, updateRect.right);
    float textLeft = TextLeft();
    int32 lines = int32(mLineStarts.size());
    int32 firstLine = 0;
    if (!mSingleLine)
        firstLine = std::clamp(int32(std::floor((updateRect.top - mTextRect.top + mScrollY) / height)), 0, lines - 1);
    for (int32 line = firstLine; line < lines; ++line) {
        float top = LineTop(line);
        if (top > updateRect.bottom)
            break;
        if (top + height <= updateRect.top)
            continue;
        int32 start = mLineStarts[size_t(line)];
        int32 end = DrawnEnd(line);
        float lineRight = LineRight(line);
        // Only the characters that can show are drawn: from the last one
        // starting left of the area to the first one starting right of it.
        auto first = mX.begin() + start;
        auto last = mX.begin() + end;
        // With x entries 10 apart and the area from 25 to 35, the character at 20 is the last to
        // start left of it; one more is taken on that side, so that a glyph reaching past its
        // advance still shows. Snap is needed because the search lands on the last byte of a
        // character of several bytes.
        int32 from = int32(std::upper_bound(first, last, left - textLeft) - mX.begin()) - 1;
        from = Snap(std::max(from, start));
        if (from > start)
            from = std::max(start, PreviousBoundary(from));
        int32 to = int32(std::upper_bound(first, last, right - textLeft) - mX.begin());
        to = std::min(end, NextBoundary(to));
        float baseline = top + std::ceil(metrics.ascent);
        // Two cuts split the drawn range into plain, marked and plain text. For a range of 0 to 10
        // and a selection of 3 to 5 the runs are 0 to 3, 3 to 5 and 5 to 10. A selection of 12 to
        // 15 clamps both cuts to 10, and the first run takes everything.
        int32 a = std::clamp(selStart, from, to);
        int32 b = std::clamp(selEnd, from, to);
        bool selected = selStart != selEnd && selEnd > start && selStart <= end;
        if (selected) {
            float x0 = textLeft + mX[size_t(std::max(selStart, start))];
            float x1 = textLeft + (selEnd >= end ? lineRight : mX[size_t(selEnd)]);
            // A selected newline shows as a little room after the line.
            if (selEnd > end && end < int32(mText.size()))
                x1 += std::ceil(height / 3);
            SetHighColor(IsFocus() ? look::SelectionColor() : look::Tint(look::PanelColor(), 0.85f));
            FillRect(BRect(std::floor(x0), top, std::ceil(x1) - 1, top + height - 1));
        }
        auto run = [&](int32 runStart, int32 runEnd, rgb_color color) {
            if (runEnd <= runStart)
                return;
            SetHighColor(color);
            DrawString(mText.data() + runStart, runEnd - runStart, BPoint(textLeft + mX[size_t(runStart)], baseline));
        };
        rgb_color plain = enabled ? text : look::DisabledTextColor();
        rgb_color marked = IsFocus() ? look::SelectionTextColor() : plain;
        run(from, a, plain);
        run(a, b, marked);
        run(b, to, plain);
    }
    if (IsFocus() && mEditable && mCaretShown && selStart == selEnd && Window() != nullptr && Window()->IsActive()) {
        BPoint caret = PointAt(mCaret);
        float x = std::floor(caret.x);
        SetHighColor(text);
        FillRect(BRect(x, caret.y, x, caret.y + height - 1));
    }
    // The high colour doubles as the text colour that the next Draw reads at its start, so the
    // colours set in between must not remain.
    SetHighColor(text);
}

void BTextView::InvalidateCaret()
{
    float height = 0;
    BPoint caret = PointAt(mCaret, &height);
    float x = std::floor(caret.x);
    // A blink repaints a strip of three columns around the caret, not the whole view.
    Invalidate(BRect(x - 1, caret.y, x + 1, caret.y + height - 1));
}

// Scrolling.

void BTextView::ScrollToCaret()
{
    // Expects mX and mLineStarts to fit the current text and mCaret to be a valid offset, so it
    // has to run after the layout and after the caret is set.
    float width = mTextRect.Width() + 1;
    float x = mX[size_t(mCaret)];
    float scrollX = mScrollX;
    // For a width of 100, no scroll yet and a caret at 250, the new scroll is 175: the caret
    // stands at 75 and a quarter of the width is free to its right. Leaving at the left works the
    // other way round.
    if (x - scrollX > width - 1)
        scrollX = x - width * (1 - kScrollStep);
    if (x < scrollX)
        scrollX = std::max(0.0f, x - width * kScrollStep);
    // No room is left empty at the right while text could fill it.
    float lineWidth = 0;
    int32 line = LineOf(mCaret);
    lineWidth = mX[size_t(LineEnd(line))];
    if (scrollX > 0 && lineWidth - scrollX < width - 1)
        scrollX = std::max(0.0f, lineWidth - width + 1);
    // Wrapped text keeps its left edge in place, whatever the steps above came to.
    if (mWrap && !mSingleLine)
        scrollX = 0;
    float scrollY = mScrollY;
    if (!mSingleLine) {
        float height = LineHeight();
        float top = float(line) * height;
        float visible = mTextRect.Height() + 1;
        if (top < scrollY)
            scrollY = top;
        if (top + height > scrollY + visible)
            scrollY = top + height - visible;
        scrollY = std::max(0.0f, scrollY);
    }
    if (scrollX != mScrollX || scrollY != mScrollY) {
        mScrollX = scrollX;
        mScrollY = scrollY;
        Invalidate();
    }
}

// The text.

void BTextView::InsertText(const char* text, int32 length, int32 offset, const text_run_array*)
{
    if (text == nullptr || length <= 0)
        return;
    offset = std::clamp(offset, 0, int32(mText.size()));
    // A copy, as text may point into mText, whose storage the insertion can move.
    std::string inserted(text, size_t(length));
    mText.insert(size_t(offset), inserted);
    // Valid text before a byte that continues nothing leaves the
    // characters around it as they were; anything else is laid out anew.
    int32 after = offset + length;
    bool simple = (!mWrap || mSingleLine) && inserted.find('\n') == std::string::npos && IsValidUtf8(inserted)
        && (after >= int32(mText.size()) || !IsContinuation(mText[size_t(after)]));
    if (!simple) {
        Relayout();
    } else {
        // The line grows by the inserted characters' width: their x are
        // measured and the rest of the line shifts by that much.
        int32 line = LineOf(offset);
        float startX = mX[size_t(offset)];
        // Taken before mX grows, so it is an index into the old array; the loop below adds length
        // to it.
        size_t oldLineEnd = size_t(line) + 1 < mLineStarts.size() ? size_t(mLineStarts[size_t(line) + 1])
                                                                  : mX.size();
        // Inserting "b" into "ac", all 10 wide, turns 0, 10, 20 into 0, 0, 10, 20. MeasureRange
        // then writes 10 and 20 for the places before and behind the new letter, and the last
        // entry moves by 10, which gives 0, 10, 20, 30.
        mX.insert(mX.begin() + offset, size_t(length), 0.0f);
        MeasureRange(offset, after, startX);
        float delta = mX[size_t(after)] - startX;
        for (size_t i = size_t(after) + 1; i < oldLineEnd + size_t(length); ++i)
            mX[i] += delta;
        for (size_t each = size_t(line) + 1; each < mLineStarts.size(); ++each)
            mLineStarts[each] += length;
    }
    auto shift = [&](int32& position) {
        // A caret right at the insertion point moves behind the new text, which is how Insert at
        // the caret leaves it after what was inserted.
        if (position >= offset)
            position += length;
    };
    shift(mAnchor);
    shift(mCaret);
    Invalidate();
}

void BTextView::DeleteText(int32 fromOffset, int32 toOffset)
{
    int32 size = int32(mText.size());
    fromOffset = std::clamp(fromOffset, 0, size);
    toOffset = std::clamp(toOffset, fromOffset, size);
    int32 length = toOffset - fromOffset;
    if (length == 0)
        return;
    // The quick way holds while line starts merely shift. Removing a newline joins two lines, and
    // a continuation byte left at the cut could join the bytes before it into another character;
    // both need the full layout, as wrapped text does.
    bool simple = (!mWrap || mSingleLine)
        && std::memchr(mText.data() + fromOffset, '\n', size_t(length)) == nullptr
        && (toOffset >= size || !IsContinuation(mText[size_t(toOffset)]));
    if (!simple) {
        mText.erase(size_t(fromOffset), size_t(length));
        Relayout();
    } else {
        int32 line = LineOf(fromOffset);
        // The old indexes are in use until the erase, so the width is read and the rest of the
        // line moved first. Deleting the middle of three characters 10 wide takes 0, 10, 20, 30 to
        // 0, 10, 10, 20 and, after the erase, to 0, 10, 20.
        float delta = mX[size_t(toOffset)] - mX[size_t(fromOffset)];
        size_t lineEnd = size_t(line) + 1 < mLineStarts.size() ? size_t(mLineStarts[size_t(line) + 1]) : mX.size();
        for (size_t i = size_t(toOffset); i < lineEnd; ++i)
            mX[i] -= delta;
        mX.erase(mX.begin() + fromOffset, mX.begin() + toOffset);
        mText.erase(size_t(fromOffset), size_t(length));
        for (size_t each = size_t(line) + 1; each < mLineStarts.size(); ++each)
            mLineStarts[each] -= length;
    }
    auto shift = [&](int32& position) {
        // When 3 to 7 is deleted, a position of 9 becomes 5, one of 5 falls inside and becomes 3,
        // and one of 2 stays.
        if (position >= toOffset)
            position -= length;
        else if (position > fromOffset)
            position = fromOffset;
    };
    shift(mAnchor);
    shift(mCaret);
    Invalidate();
}

void BTextView::ApplyReplace(int32 start, int32 finish, const std::string& text)
{
    // Deleting comes first, which leaves start valid as the place to insert. Neither list of undo
    // steps is touched here, so that Undo and Redo can use it as well as UserReplace.
    if (finish > start)
        DeleteText(start, finish);
    if (!text.empty())
        InsertText(text.data(), int32(text.size()), start, nullptr);
}

void BTextView::SetText(const char* text)
{
    SetText(text, text != nullptr ? int32(std::min<size_t>(std::strlen(text), INT32_MAX)) : 0);
}

void BTextView::SetText(const char* text, int32 length)
{
    // Copied before the old text goes, since text may be the pointer that Text() returned.
    std::string next = text != nullptr && length > 0 ? std::string(text, size_t(length)) : std::string();
    if (!mText.empty())
        DeleteText(0, int32(mText.size()));
    if (!next.empty())
        InsertText(next.data(), int32(next.size()), 0, nullptr);
    // The recorded offsets belong to the text just replaced.
    mUndo.clear();
    mRedo.clear();
    mAnchor = mCaret = int32(mText.size());
    mScrollX = mScrollY = 0;
    mWantedX = -1;
    ScrollToCaret();
    Invalidate();
}

const char* BTextView::Text() const
{
    // Points into the view's own storage, so it holds until the next change of the text.
    return mText.c_str();
}

int32 BTextView::TextLength() const
{
    return int32(mText.size());
}

void BTextView::Insert(const char* text)
{
    Insert(mCaret, text, text != nullptr ? int32(std::min<size_t>(std::strlen(text), INT32_MAX)) : 0);
}

void BTextView::Insert(const char* text, int32 length)
{
    Insert(mCaret, text, length);
}

void BTextView::Insert(int32 offset, const char* text, int32 length)
{
    // This path does not ask whether the text is editable, nor for the disallowed characters or
    // the limit on bytes; those bind the user's edits.
    if (text == nullptr || length <= 0)
        return;
    // The program's own change: the user's steps no longer line up with
    // the text.
    mUndo.clear();
    mRedo.clear();
    InsertText(text, length, Snap(offset), nullptr);
    ScrollToCaret();
}

void BTextView::Delete()
{
    Delete(std::min(mAnchor, mCaret), std::max(mAnchor, mCaret));
}

void BTextView::Delete(int32 start, int32 finish)
{
    start = Snap(start);
    finish = Snap(finish);
    if (finish <= start)
        return;
    mUndo.clear();
    mRedo.clear();
    DeleteText(start, finish);
    ScrollToCaret();
}

// The user's edits.

bool BTextView::IsDisallowed(const char* character, int32 length) const
{
    if (mDisallowed.empty() || length <= 0)
        return false;
    const char* cursor = character;
    uint32 code = zevrin::text::DecodeUtf8(cursor, character + length);
    if (mDisallowed.count(code) != 0)
        return true;
    // A value from 0x80 up is also compared with the raw first byte. Disallowing 0xC3 thus refuses
    // the character C3 A9, whose code is 0xE9, along with the others that start with that byte.
    return uint8(character[0]) >= 0x80 && mDisallowed.count(uint8(character[0])) != 0;
}

std::string BTextView::Filter(const std::string& text) const
{
    std::string kept;
    kept.reserve(text.size());
    const char* base = text.data();
    const char* end = base + text.size();
    for (const char* cursor = base; cursor < end;) {
        const char* start = cursor;
        zevrin::text::DecodeUtf8(cursor, end);
        int32 length = int32(cursor - start);
        if (mSingleLine && (*start == '\n' || *start == '\r')) {
            // A line break pasted into one line: "\r\n" is one space.
            if (!(*start == '\n' && start > base && start[-1] == '\r') && !IsDisallowed(" ", 1))
                kept += ' ';
            continue;
        }
        if (!IsDisallowed(start, length))
            kept.append(start, size_t(length));
    }
    return kept;
}

// The user's typing, deleting, cutting and pasting come together here. The order matters: the new
// text is cut to the limit first, the step is recorded while the old text and selection still
// stand, and the change is made after that.
void BTextView::UserReplace(int32 start, int32 finish, std::string text, bool typing)
{
    if (!mEditable)
        return;
    start = Snap(start);
    finish = Snap(finish);
    // The limit cuts what is added at a character boundary.
    if (mMaxBytes < INT32_MAX) {
        // What is replaced makes room: with a limit of 10, 8 bytes of text and 2 of them selected,
        // 4 may come in. Without room the text to add becomes empty, but the selected part is
        // still removed. The sum is done in 64 bits so that it cannot overflow.
        int64 room = int64(mMaxBytes) - (int64(mText.size()) - (finish - start));
        if (room < int64(text.size())) {
            // For 'a' followed by C3 A9 and room for 2 bytes, the cut would fall before A9; the
            // loop moves it back to 1 and 'a' alone is kept.
            size_t keep = room > 0 ? size_t(room) : 0;
            while (keep > 0 && keep < text.size() && IsContinuation(text[keep]))
                --keep;
            // The character that keep cut into goes entirely.
            if (keep > 0 && keep < text.size()) {
                const char* cursor = text.data() + (keep - 1);
                size_t lead = keep - 1;
                while (lead > 0 && IsContinuation(text[lead]))
                    --lead;
                cursor = text.data() + lead;
                zevrin::text::DecodeUtf8(cursor, text.data() + text.size());
                if (size_t(cursor - text.data()) > keep)
                    keep = lead;
            }
            text.resize(keep);
        }
    }
    // Nothing to remove and nothing to add: leaving here keeps an empty step out of mUndo and
    // spares mRedo.
    if (finish == start && text.empty())
        return;
    std::string removed = mText.substr(size_t(start), size_t(finish - start));
    // Typing on after typing extends the same undo step.
    bool merged = false;
    if (typing && removed.empty() && !mUndo.empty()) {
        Edit& last = mUndo.back();
        // A step at 4 that inserted two bytes is extended by typing at 6. After the caret has
        // moved elsewhere the offsets differ and a new step begins. Typing over a selection also
        // begins one, as it removes text, and the typing after that goes on in the same step.
        if (last.typing && last.offset + int32(last.inserted.size()) == start) {
            last.inserted += text;
            merged = true;
        }
    }
    if (!merged) {
        // The selection is stored before ApplyReplace, whose deletion and insertion move both
        // ends.
        mUndo.push_back(Edit { start, removed, text, mAnchor, mCaret, typing });
        if (mUndo.size() > kMaxUndoSteps)
            mUndo.erase(mUndo.begin());
    }
    // The undone steps were recorded for a text that this edit has now left behind.
    mRedo.clear();
    ApplyReplace(start, finish, text);
    mAnchor = mCaret = start + int32(text.size());
    mWantedX = -1;
    mCaretShown = true;
    if (mBlinker != nullptr)
        mBlinker->SetInterval(kBlinkInterval);
    ScrollToCaret();
}

void BTextView::Undo()
{
    if (mUndo.empty())
        return;
    Edit edit = mUndo.back();
    mUndo.pop_back();
    ApplyReplace(edit.offset, edit.offset + int32(edit.inserted.size()), edit.removed);
    // Set after ApplyReplace, which shifts the selection while it changes the text; the other
    // order would spoil the restored ends.
    mAnchor = edit.anchorBefore;
    mCaret = edit.caretBefore;
    mAnchor = Snap(mAnchor);
    mCaret = Snap(mCaret);
    // The step goes over unchanged, so that Redo can run the same replacement forward.
    mRedo.push_back(edit);
    ScrollToCaret();
    Invalidate();
}

void BTextView::Redo()
{
    if (mRedo.empty())
        return;
    Edit edit = mRedo.back();
    mRedo.pop_back();
    ApplyReplace(edit.offset, edit.offset + int32(edit.removed.size()), edit.inserted);
    mAnchor = mCaret = Snap(edit.offset + int32(edit.inserted.size()));
    // Closes the step, so that typing after a redo is undone separately.
    edit.typing = false;
    mUndo.push_back(edit);
    ScrollToCaret();
    Invalidate();
}

bool BTextView::CanUndo() const
{
    return !mUndo.empty();
}

bool BTextView::CanRedo() const
{
    return !mRedo.empty();
}

// Selection.

void BTextView::SetSelectionRange(int32 anchor, int32 caret)
{
    // Anchor and caret may come in either order; the caret is the end that moves and that the view
    // scrolls to. mWantedX is left alone here, because moves up and down must keep it.
    anchor = Snap(anchor);
    caret = Snap(caret);
    if (anchor == mAnchor && caret == mCaret)
        return;
    mAnchor = anchor;
    mCaret = caret;
    mCaretShown = true;
    if (mBlinker != nullptr)
        mBlinker->SetInterval(kBlinkInterval);
    ScrollToCaret();
    Invalidate();
}

void BTextView::Select(int32 start, int32 finish)
{
    // Ordered ends put the caret at the larger offset.
    if (finish < start)
        std::swap(start, finish);
    SetSelectionRange(start, finish);
    mWantedX = -1;
}

void BTextView::GetSelection(int32* start, int32* finish) const
{
    if (start != nullptr)
        *start = std::min(mAnchor, mCaret);
    if (finish != nullptr)
        *finish = std::max(mAnchor, mCaret);
}

void BTextView::SelectAll()
{
    Select(0, int32(mText.size()));
}

void BTextView::MoveCaret(int32 caret, bool extend)
{
    if (!mSelectable && !mEditable)
        return;
    // Without extend the anchor goes along with the caret, which clears the selection. Callers
    // that move sideways reset mWantedX themselves.
    SetSelectionRange(extend ? mAnchor : caret, caret);
    if (extend)
        OfferPrimary();
}

void BTextView::OfferPrimary()
{
    // An empty selection returns without a call, so text offered earlier stays available for the
    // middle button.
    if (mAnchor == mCaret || !mSelectable || Window() == nullptr)
        return;
    int32 start = std::min(mAnchor, mCaret);
    Display::Get().SetSelectionText(Selection::Primary, mText.substr(size_t(start), size_t(std::abs(mCaret - mAnchor))));
}

// The clipboard.

void BTextView::Copy()
{
    if (mAnchor == mCaret || !mSelectable)
        return;
    int32 start = std::min(mAnchor, mCaret);
    Display::Get().SetSelectionText(Selection::Clipboard, mText.substr(size_t(start), size_t(std::abs(mCaret - mAnchor))));
}

void BTextView::Cut()
{
    if (!mEditable)
        return;
    // With nothing selected, Copy leaves the clipboard as it is and UserReplace finds nothing to
    // do.
    Copy();
    UserReplace(std::min(mAnchor, mCaret), std::max(mAnchor, mCaret), std::string(), false);
}

void BTextView::PasteText(const std::string& text, int32 at)
{
    std::string kept = Filter(text);
    // A negative at stands for the selection, which is replaced. An offset given by the middle
    // button inserts there and leaves the selected text in place, even when that text is what is
    // being pasted.
    if (at < 0)
        UserReplace(std::min(mAnchor, mCaret), std::max(mAnchor, mCaret), kept, false);
    else
        UserReplace(at, at, kept, false);
}

void BTextView::Paste()
{
    if (!mEditable)
        return;
    PasteText(Display::Get().GetSelectionText(Selection::Clipboard), -1);
}

// Settings.

void BTextView::DisallowChar(uint32 character)
{
    mDisallowed.insert(character);
}

void BTextView::AllowChar(uint32 character)
{
    mDisallowed.erase(character);
}

void BTextView::SetMaxBytes(int32 max)
{
    // A negative limit lifts it. Text already longer than a new limit is not cut; UserReplace
    // applies the limit to what is added later.
    mMaxBytes = max < 0 ? INT32_MAX : max;
}

int32 BTextView::MaxBytes() const
{
    return mMaxBytes;
}

void BTextView::MakeEditable(bool editable)
{
    if (editable == mEditable)
        return;
    mEditable = editable;
    if (IsFocus() && editable)
        StartBlinking();
    else if (!editable)
        StopBlinking();
    Invalidate();
}

bool BTextView::IsEditable() const
{
    return mEditable;
}

void BTextView::MakeSelectable(bool selectable)
{
    if (selectable == mSelectable)
        return;
    mSelectable = selectable;
    // Text that cannot be selected must not go on showing a selection, so the anchor joins the
    // caret.
    if (!selectable)
        mAnchor = mCaret;
    Invalidate();
}

bool BTextView::IsSelectable() const
{
    return mSelectable;
}

void BTextView::SetWordWrap(bool wrap)
{
    if (wrap == mWrap)
        return;
    mWrap = wrap;
    // The lines have to be rebuilt before ScrollToCaret looks up the caret's line and x.
    Relayout();
    ScrollToCaret();
    Invalidate();
}

bool BTextView::DoesWordWrap() const
{
    return mWrap;
}

void BTextView::SetTextRect(BRect rect)
{
    mTextRect = rect;
    // The rectangle's width decides where lines wrap, so a new rectangle means a new layout.
    Relayout();
    ScrollToCaret();
    Invalidate();
}

BRect BTextView::TextRect() const
{
    return mTextRect;
}

void BTextView::SetSingleLine(bool single)
{
    if (single == mSingleLine)
        return;
    mSingleLine = single;
    // Newlines already in the text remain there; the layout merely stops starting lines at them.
    Relayout();
    ScrollToCaret();
    Invalidate();
}

bool BTextView::IsSingleLine() const
{
    return mSingleLine;
}

// Hooks.

void BTextView::AttachedToWindow()
{
    BView::AttachedToWindow();
}

void BTextView::DetachedFromWindow()
{
    // Both runners send to this view, so they go before it leaves its window. The pointers become
    // null, as MouseMoved and StartBlinking take that to mean no runner exists.
    StopBlinking();
    mTracking = false;
    delete mDragScroller;
    mDragScroller = nullptr;
    BView::DetachedFromWindow();
}

void BTextView::FrameResized(float width, float height)
{
    BView::FrameResized(width, height);
    Relayout();
    ScrollToCaret();
    Invalidate();
}

void BTextView::MakeFocus(bool focus)
{
    if (focus == IsFocus())
        return;
    BView::MakeFocus(focus);
    if (focus)
        StartBlinking();
    else
        StopBlinking();
    Invalidate();
    // A parent may draw a sign of the focus around this view, as a text control does, and that
    // lies outside what the call above repaints.
    if (Parent() != nullptr)
        Parent()->Invalidate();
}

void BTextView::WindowActivated(bool active)
{
    BView::WindowActivated(active);
    if (active && IsFocus())
        StartBlinking();
    else
        StopBlinking();
    Invalidate();
}

void BTextView::StartBlinking()
{
    // Set before the test, so the caret is visible at once even when no runner is started or one
    // is running already.
    mCaretShown = true;
    // Each of these conditions can change later, which is why gaining the focus, becoming editable
    // and the window's activation call this again.
    if (mBlinker != nullptr || !mEditable || Window() == nullptr || !Window()->IsActive())
        return;
    BMessage blink(kBlinkMessage);
    mBlinker = new BMessageRunner(BMessenger(this), &blink, kBlinkInterval);
}

void BTextView::StopBlinking()
{
    delete mBlinker;
    mBlinker = nullptr;
    mCaretShown = true;
}

void BTextView::MessageReceived(BMessage* message)
{
    // Messages sent before a runner was deleted may still arrive, so this branch and the blink
    // branch first check that their runner exists.
    if (message->what == kDragScrollMessage) {
        // The text scrolled toward the pointer: the same point now lies
        // further on.
        if (mTracking && mDragScroller != nullptr)
            ExtendDrag(mDragPoint);
        return;
    }
    if (message->what == kBlinkMessage) {
        if (mBlinker == nullptr)
            return;
        mCaretShown = !mCaretShown;
        InvalidateCaret();
        return;
    }
    BView::MessageReceived(message);
}

uint32 BTextView::CurrentModifiers() const
{
    BWindow* window = Window();
    BMessage* current = window != nullptr ? window->CurrentMessage() : nullptr;
    int32 keys = 0;
    // The modifiers stored in the message being handled are those of the event itself; a key
    // released since then does not change its meaning. The current state serves when there is no
    // such message.
    if (current != nullptr && current->FindInt32("modifiers", &keys) == B_OK)
        return uint32(keys);
    return modifiers();
}

// Input.

void BTextView::MouseDown(BPoint where)
{
    if (!IsFocus() && (mEditable || mSelectable))
        MakeFocus(true);
    BWindow* window = Window();
    BMessage* current = window != nullptr ? window->CurrentMessage() : nullptr;
    // Without a current message the call counts as a single click of the primary button.
    int32 buttons = B_PRIMARY_MOUSE_BUTTON;
    int32 clicks = 1;
    if (current != nullptr) {
        current->FindInt32("buttons", &buttons);
        current->FindInt32("clicks", &clicks);
    }
    int32 offset = OffsetAt(where);
    if ((buttons & B_TERTIARY_MOUSE_BUTTON) != 0 && (buttons & B_PRIMARY_MOUSE_BUTTON) == 0) {
        // The middle button pastes the primary selection at the pointer.
        if (mEditable)
            PasteText(Display::Get().GetSelectionText(Selection::Primary), offset);
        return;
    }
    if ((buttons & B_PRIMARY_MOUSE_BUTTON) == 0 || !mSelectable)
        return;
    // The unit stays for the whole drag: one click selects by character, two by word, three or
    // more by line.
    mTrackUnit = clicks >= 3 ? Unit::Line : (clicks == 2 ? Unit::Word : Unit::Character);
    mTracking = true;
    mWantedX = -1;
    if (mTrackUnit == Unit::Character && (CurrentModifiers() & B_SHIFT_KEY) != 0) {
        // A click with Shift keeps the old anchor and makes it the pivot of the drag. With the
        // anchor at 4, a click at 9 selects 4 to 9, and dragging on to 2 selects from 4 back to 2.
        mTrackStart = mTrackFinish = mAnchor;
        SetSelectionRange(mAnchor, offset);
        return;
    }
    UnitAt(offset, mTrackUnit, &mTrackStart, &mTrackFinish);
    SetSelectionRange(mTrackStart, mTrackFinish);
}

void BTextView::MouseMoved(BPoint where, uint32, const BMessage*)
{
    if (!mTracking)
        return;
    mDragPoint = where;
    bool outside = !mTextRect.Contains(where);
    // One runner exists while the pointer is outside the text and goes when it returns. It is
    // needed because a resting pointer sends no moves, and the scrolling would stop with them.
    if (outside && mDragScroller == nullptr && Looper() != nullptr) {
        BMessage step(kDragScrollMessage);
        mDragScroller = new BMessageRunner(BMessenger(this), &step, kDragScrollInterval);
    } else if (!outside) {
        delete mDragScroller;
        mDragScroller = nullptr;
    }
    ExtendDrag(where);
}

void BTextView::ExtendDrag(BPoint where)
{
    int32 start = 0;
    int32 finish = 0;
    // In "one two three", a double click on "two" tracks 4 to 7. Dragging to "one" sets the anchor
    // to 7 and the caret to 0, and dragging to "three" selects 4 to 13, so the word first pressed
    // stays selected in both directions.
    UnitAt(OffsetAt(where), mTrackUnit, &start, &finish);
    // The selection spans from the unit first pressed to the one under the
    // pointer, the caret at the moving end.
    if (start < mTrackStart)
        SetSelectionRange(mTrackFinish, start);
    else
        SetSelectionRange(mTrackStart, std::max(finish, mTrackFinish));
}

void BTextView::MouseUp(BPoint)
{
    if (!mTracking)
        return;
    mTracking = false;
    delete mDragScroller;
    mDragScroller = nullptr;
    // The selection is offered once, when the drag ends, and not for each step on the way.
    OfferPrimary();
}

void BTextView::KeyDown(const char* bytes, int32 numBytes)
{
    if (bytes == nullptr || numBytes <= 0) {
        BView::KeyDown(bytes, numBytes);
        return;
    }
    uint32 keys = CurrentModifiers();
    bool shift = (keys & B_SHIFT_KEY) != 0;
    // Control and Command count as the same key throughout this method.
    bool control = (keys & (B_CONTROL_KEY | B_COMMAND_KEY)) != 0;
    int32 selStart = std::min(mAnchor, mCaret);
    int32 selEnd = std::max(mAnchor, mCaret);
    bool hasSelection = selStart != selEnd;
    uint8 byte = uint8(bytes[0]);
    // Shortcuts arrive as a printable byte together with the modifier. Arrows and the other named
    // keys lie outside this range and go on to the second switch, where control widens their
    // reach.
    if (numBytes == 1 && control && byte >= 0x20 && byte < 0x7f) {
        // The bit folds capitals into small letters: 'Z', 0x5A, becomes 0x7A, so Control+Shift+Z
        // reaches the same case and redoes.
        switch (byte | 0x20) {
        case 'a':
            SelectAll();
            OfferPrimary();
            return;
        case 'c':
            Copy();
            return;
        case 'x':
            Cut();
            return;
        case 'v':
            Paste();
            return;
        case 'z':
            if (shift)
                Redo();
            else
                Undo();
            return;
        case 'y':
            Redo();
            return;
        default:
            BView::KeyDown(bytes, numBytes);
            return;
        }
    }
    if (numBytes == 1 && (byte < 0x20 || byte == B_DELETE)) {
        int32 line = LineOf(mCaret);
        switch (byte) {
        case B_LEFT_ARROW:
            // An arrow without Shift gives up the selection and goes to its end on that side
            // instead of moving one on: for 3 to 8, left goes to 3 and right to 8.
            if (hasSelection && !shift)
                MoveCaret(selStart, false);
            else
                MoveCaret(control ? WordBoundary(mCaret, false, false) : PreviousBoundary(mCaret), shift);
            mWantedX = -1;
            return;
        case B_RIGHT_ARROW:
            if (hasSelection && !shift)
                MoveCaret(selEnd, false);
            else
                MoveCaret(control ? WordBoundary(mCaret, true, false) : NextBoundary(mCaret), shift);
            mWantedX = -1;
            return;
        case B_HOME:
            MoveCaret(control || mSingleLine ? 0 : mLineStarts[size_t(line)], shift);
            mWantedX = -1;
            return;
        case B_END:
            MoveCaret(control || mSingleLine ? int32(mText.size()) : LineEnd(line), shift);
            mWantedX = -1;
            return;
        case B_UP_ARROW:
        case B_DOWN_ARROW:
        case B_PAGE_UP:
        case B_PAGE_DOWN: {
            if (mSingleLine) {
                BView::KeyDown(bytes, numBytes);
                return;
            }
            int32 step = 1;
            if (byte == B_PAGE_UP || byte == B_PAGE_DOWN)
                step = std::max(1, int32((mTextRect.Height() + 1) / std::max(1.0f, LineHeight())) - 1);
            bool down = byte == B_DOWN_ARROW || byte == B_PAGE_DOWN;
            int32 target = std::clamp(line + (down ? step : -step), 0, int32(mLineStarts.size()) - 1);
            // Moves up and down aim at the x where they began, not at the one the caret reached.
            // Starting at 80 and passing a line that ends at 30, the caret returns to 80 on the
            // next long line. A negative value means that no x is remembered.
            float wanted = mWantedX >= 0 ? mWantedX : mX[size_t(mCaret)];
            int32 offset;
            // There is no line further on in that direction, so the caret goes to the text's start
            // or end.
            if (target == line)
                offset = down ? int32(mText.size()) : 0;
            else
                offset = OffsetAt(BPoint(TextLeft() + wanted, LineTop(target) + 1));
            MoveCaret(offset, shift);
            mWantedX = wanted;
            return;
        }
        case B_BACKSPACE:
            // Deletions pass false for typing, which makes each an undo step of its own. With
            // Control the range reaches to the nearest deletion stop found by WordBoundary.
            if (hasSelection)
                UserReplace(selStart, selEnd, std::string(), false);
            else if (mCaret > 0)
                UserReplace(control ? WordBoundary(mCaret, false, true) : PreviousBoundary(mCaret), mCaret,
                    std::string(), false);
            return;
        case B_DELETE:
            if (shift && !control) {
                Cut();
                return;
            }
            if (hasSelection)
                UserReplace(selStart, selEnd, std::string(), false);
            else if (mCaret < int32(mText.size()))
                UserReplace(mCaret, control ? WordBoundary(mCaret, true, true) : NextBoundary(mCaret), std::string(),
                    false);
            return;
        case B_INSERT:
            if (control && !shift)
                Copy();
            else if (shift && !control)
                Paste();
            return;
        case B_ENTER:
            if (mSingleLine || !mEditable) {
                BView::KeyDown(bytes, numBytes);
                return;
            }
            // A new line counts as typing and joins the undo step of the words before it.
            UserReplace(selStart, selEnd, "\n", true);
            return;
        case B_TAB:
            // Text of many lines that can be edited takes the tab as a
            // character; Control+Tab, Shift+Tab, a single line (a text
            // control's field) and text that cannot be edited move the focus.
            if (mSingleLine || !mEditable || control || shift || IsDisallowed(bytes, 1)) {
                BView::KeyDown(bytes, numBytes);
                return;
            }
            UserReplace(selStart, selEnd, "\t", true);
            return;
        default:
            // Escape, function keys: the view's (and the window's)
            // handling.
            BView::KeyDown(bytes, numBytes);
            return;
        }
    }
    // A character of several bytes gets past the shortcuts above even with Control held, so the
    // modifier is tested again before it could be typed.
    if (control || (keys & B_OPTION_KEY) != 0 || !mEditable) {
        BView::KeyDown(bytes, numBytes);
        return;
    }
    // A typed character, refused whole when disallowed.
    std::string typed(bytes, size_t(numBytes));
    const char* end = typed.data() + typed.size();
    for (const char* cursor = typed.data(); cursor < end;) {
        const char* start = cursor;
        zevrin::text::DecodeUtf8(cursor, end);
        if (IsDisallowed(start, int32(cursor - start)))
            return;
    }
    // Replaces the selection, or inserts at the caret when both ends are equal.
    UserReplace(selStart, selEnd, typed, true);
}
