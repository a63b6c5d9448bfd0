// Editable text: one font, one colour, any length, one line or many, with
// a selection, a blinking caret, the clipboard and undo.
//
// The text is UTF-8 and kept byte for byte as given, invalid sequences
// too; the caret, the selection and every deletion by key step over whole
// characters (a byte that starts no valid sequence is a character of its
// own). Offsets are byte offsets; offsets that fall inside a character are
// moved back to its start.
//
// Input is the kit's: typed characters arrive as B_KEY_DOWN with their
// UTF-8 "bytes"; arrows, Home, End, Page Up and Down move (Control: by
// words or to the ends of the text; Shift: extending the selection);
// Backspace and Delete delete (Control: by words, stopping at white space,
// "/", "." and "_"); Control with A, C, X, V, Z and Shift+Z, and
// Shift+Delete, Control+Insert and Shift+Insert select all, copy, cut,
// paste, undo and redo. Copy and paste go through the system clipboard; a
// selection made by the user also becomes the primary selection, and the
// middle button pastes that at the pointer. Disallowed characters are
// refused when typed and left out when pasted; the editing keys work
// whatever is disallowed.
//
// Use it with its window locked, like every view. The caret blinks through
// a BMessageRunner while the view has the focus in the active window.

#pragma once

#include "platform/interface/View.h"

#include <set>
#include <string>
#include <vector>

class BMessageRunner;
struct text_run_array;

class BTextView : public BView {
public:
    // textRect: where the text lies in the view's coordinates; its width is
    // the wrapping width. The text starts empty, editable and selectable,
    // many lines, wrapped.
    BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
        uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BTextView() override;

    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void MouseUp(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void MakeFocus(bool focus = true) override;
    void WindowActivated(bool active) override;
    void FrameResized(float width, float height) override;
    void MessageReceived(BMessage* message) override;

    // Replaces the whole text (null: empty) and puts the caret at its end.
    // Not filtered and not undoable: it is the program's own text.
    void SetText(const char* text);
    void SetText(const char* text, int32 length);
    const char* Text() const;
    int32 TextLength() const;
    // Inserts at the caret (replacing nothing), or at an offset; the
    // selection moves with the text after it.
    void Insert(const char* text);
    void Insert(const char* text, int32 length);
    void Insert(int32 offset, const char* text, int32 length);
    // Deletes the selection, or the bytes from start to finish.
    void Delete();
    void Delete(int32 start, int32 finish);

    void Select(int32 start, int32 finish);
    void GetSelection(int32* start, int32* finish) const;
    void SelectAll();

    // Through the system clipboard.
    void Cut();
    void Copy();
    void Paste();
    // The user's edits, typing runs merged into one step. The program's own
    // changes (SetText, Insert, Delete) clear the history.
    void Undo();
    void Redo();
    bool CanUndo() const;
    bool CanRedo() const;

    // Characters (Unicode code points) refused when typed and dropped from
    // pasted text. Disallowing a code from 0x80 to 0xFF also refuses every
    // character whose UTF-8 form starts with that byte, as when characters
    // were bytes: disallowing every code to 255 leaves ASCII alone.
    void DisallowChar(uint32 character);
    void AllowChar(uint32 character);
    // The most bytes typing and pasting may make the text; below 0 or
    // INT32_MAX: no limit.
    void SetMaxBytes(int32 max);
    int32 MaxBytes() const;

    void MakeEditable(bool editable = true);
    bool IsEditable() const;
    void MakeSelectable(bool selectable = true);
    bool IsSelectable() const;
    void SetWordWrap(bool wrap);
    bool DoesWordWrap() const;
    void SetTextRect(BRect rect);
    BRect TextRect() const;

    // The offset of the character boundary nearest a point, and the point
    // of an offset's caret (its line's top) with the line's height.
    int32 OffsetAt(BPoint point) const;
    BPoint PointAt(int32 offset, float* height = nullptr) const;
    float LineHeight() const;

protected:
    // Every change of the text passes through these two; a subclass that
    // watches the text calls them on.
    virtual void InsertText(const char* text, int32 length, int32 offset, const text_run_array* runs);
    virtual void DeleteText(int32 fromOffset, int32 toOffset);

    // One line only: newlines are pasted as spaces, Enter and Tab go to
    // the parent's handling, the text scrolls sideways and sits centred
    // vertically. For fields such as the text control's.
    void SetSingleLine(bool single);
    bool IsSingleLine() const;

private:
    struct Edit;
    enum class Unit {
        Character,
        Word,
        Line,
    };

    // Changes made on the user's behalf: filtered, limited, undoable.
    void UserReplace(int32 start, int32 finish, std::string text, bool typing);
    void ApplyReplace(int32 start, int32 finish, const std::string& text);
    std::string Filter(const std::string& text) const;
    bool IsDisallowed(const char* character, int32 length) const;

    void Relayout();
    void MeasureRange(int32 from, int32 to, float startX);
    int32 LineOf(int32 offset) const;
    int32 LineEnd(int32 line) const;
    int32 DrawnEnd(int32 line) const;
    float LineRight(int32 line) const;
    int32 NextBoundary(int32 offset) const;
    int32 PreviousBoundary(int32 offset) const;
    int32 Snap(int32 offset) const;
    int32 WordBoundary(int32 offset, bool forward, bool deleting) const;
    void UnitAt(int32 offset, Unit unit, int32* start, int32* finish) const;
    float LineTop(int32 line) const;
    float TextLeft() const;

    void ExtendDrag(BPoint where);
    void MoveCaret(int32 caret, bool extend);
    void SetSelectionRange(int32 anchor, int32 caret);
    void ScrollToCaret();
    void OfferPrimary();
    void PasteText(const std::string& text, int32 at);
    uint32 CurrentModifiers() const;

    void StartBlinking();
    void StopBlinking();
    void InvalidateCaret();

    std::string mText;
    // The x of every byte offset from its line's left edge (size + 1
    // entries), and the offset at which each line starts.
    std::vector<float> mX;
    std::vector<int32> mLineStarts;
    int32 mAnchor;
    int32 mCaret;
    float mWantedX;
    BRect mTextRect;
    float mScrollX;
    float mScrollY;
    bool mEditable;
    bool mSelectable;
    bool mWrap;
    bool mSingleLine;
    int32 mMaxBytes;
    std::set<uint32> mDisallowed;

    std::vector<Edit> mUndo;
    std::vector<Edit> mRedo;

    bool mTracking;
    Unit mTrackUnit;
    int32 mTrackStart;
    int32 mTrackFinish;

    BMessageRunner* mBlinker;
    bool mCaretShown;
    BMessageRunner* mDragScroller;
    BPoint mDragPoint;
};
