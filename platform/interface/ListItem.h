// Items of a BListView. A list item knows its height and whether it is
// selected and enabled, and draws itself into the list; BStringItem shows
// one line of text. Items belong to whoever added them to the list (the
// list does not delete them), and are used with the list's window locked.

#pragma once

#include "platform/interface/Rect.h"
#include "platform/kernel/SupportDefs.h"

#include <string>

class BFont;
class BView;

class BListItem {
public:
    BListItem(uint32 outlineLevel = 0, bool expanded = true);
    virtual ~BListItem();

    BListItem(const BListItem&) = delete;
    BListItem& operator=(const BListItem&) = delete;

    float Height() const;
    float Width() const;
    bool IsSelected() const;
    void Select();
    void Deselect();
    virtual void SetEnabled(bool enabled);
    bool IsEnabled() const;
    void SetHeight(float height);
    void SetWidth(float width);
    uint32 OutlineLevel() const;
    bool IsExpanded() const;

    // Draws the item into owner within frame; complete asks for the
    // background too.
    virtual void DrawItem(BView* owner, BRect frame, bool complete = false) = 0;
    // Sets the width and height from the owner's font.
    virtual void Update(BView* owner, const BFont* font);

private:
    float mWidth;
    float mHeight;
    uint32 mOutlineLevel;
    bool mSelected;
    bool mEnabled;
    bool mExpanded;
};

class BStringItem : public BListItem {
public:
    BStringItem(const char* text, uint32 outlineLevel = 0, bool expanded = true);
    ~BStringItem() override;

    void DrawItem(BView* owner, BRect frame, bool complete = false) override;
    void Update(BView* owner, const BFont* font) override;

    virtual void SetText(const char* text);
    const char* Text() const;

private:
    std::string mText;
    float mBaselineOffset;
};
