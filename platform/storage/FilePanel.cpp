#include "platform/storage/FilePanel.h"

#include "platform/app/AppDefs.h"
#include "platform/app/Application.h"
#include "platform/app/Message.h"
#include "platform/app/Messenger.h"
#include "platform/interface/Alert.h"
#include "platform/interface/Button.h"
#include "platform/interface/Font.h"
#include "platform/interface/InterfaceDefs.h"
#include "platform/interface/Invoker.h"
#include "platform/interface/ListItem.h"
#include "platform/interface/ListView.h"
#include "platform/interface/Screen.h"
#include "platform/interface/ScrollView.h"
#include "platform/interface/StringView.h"
#include "platform/interface/TextControl.h"
#include "platform/interface/TextView.h"
#include "platform/interface/Window.h"
#include "platform/interface/detail/ControlLook.h"
#include "platform/kernel/Errors.h"
#include "platform/kernel/OS.h"
#include "platform/storage/EntryRef.h"
#include "platform/storage/FindDirectory.h"
#include "platform/storage/Path.h"
#include "platform/storage/detail/PanelPlaces.h"
#include "platform/storage/detail/PanelReader.h"
#include "platform/storage/detail/PanelSettings.h"
#include "platform/storage/detail/Syscalls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

namespace look = zevrin::look;
using zevrin::panel::Entry;

BRefFilter::~BRefFilter() = default;

namespace {

enum : uint32 {
    kListInvoked = four_char_code("fpIv"),
    kListSelected = four_char_code("fpSl"),
    kConfirm = four_char_code("fpOk"),
    kCancelPressed = four_char_code("fpCn"),
    kBatchReady = four_char_code("fpBt"),
    kReplaceAnswer = four_char_code("fpRp"),
    kToggleHidden = four_char_code("fpHd"),
    kEditLocation = four_char_code("fpLc"),
    kBack = four_char_code("fpBk"),
    kForward = four_char_code("fpFw"),
    kParent = four_char_code("fpUp"),
    kHome = four_char_code("fpHm"),
    kPlaceChosen = four_char_code("fpPl"),
    kSortBy = four_char_code("fpSo"),
    kGoTo = four_char_code("fpGo"),
};

// The places list's right edge; the entries start after it.
constexpr float kPlacesRight = 128;

// A second without typing starts a new type-ahead prefix.
constexpr bigtime_t kTypeAheadPause = 1000000;

// The size the user last left a panel at in this process; no size before
// the first panel has been hidden. The settings file (PanelSettings.h)
// keeps it for the next run, and is what a new panel reads first, since
// another program may have left a panel at another size since; this copy
// stands in when the file cannot be read or written.
std::mutex sSizeLock;
float sLastWidth = -1;
float sLastHeight = -1;

std::string HomePath()
{
    BPath home;
    if (find_directory(B_USER_DIRECTORY, &home) == B_OK && home.Path() != nullptr)
        return home.Path();
    return "/";
}

bool IsDirectory(const std::string& path)
{
    struct stat status { };
    return StorageSys::Stat(path.c_str(), &status) == B_OK && S_ISDIR(status.st_mode);
}

// The absolute form of a directory, or the home folder for a path that
// names none.
std::string DirectoryOrHome(const char* path)
{
    std::string resolved;
    if (path != nullptr && path[0] != '\0' && IsDirectory(path)
        && StorageSys::RealPath(path, &resolved) == B_OK)
        return resolved;
    return HomePath();
}

std::string Join(const std::string& directory, const std::string& name)
{
    return directory == "/" ? "/" + name : directory + "/" + name;
}

std::string SizeText(const Entry& entry)
{
    if (entry.directory)
        return "";
    static const char* const kUnits[] = { "KB", "MB", "GB", "TB" };
    if (entry.size < 1000)
        return std::to_string(entry.size) + (entry.size == 1 ? " byte" : " bytes");
    double value = double(entry.size);
    int unit = -1;
    while (value >= 1000 && unit < 3) {
        value /= 1000;
        unit++;
    }
    char text[32];
    std::snprintf(text, sizeof text, value < 10 ? "%.1f %s" : "%.0f %s", value, kUnits[unit]);
    return text;
}

std::string DateText(int64 seconds)
{
    time_t when = time_t(seconds);
    struct tm local { };
    if (localtime_r(&when, &local) == nullptr)
        return "";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

std::string ReasonText(status_t error)
{
    switch (error) {
    case B_PERMISSION_DENIED:
        return "You may not read this folder.";
    case B_ENTRY_NOT_FOUND:
        return "This folder no longer exists.";
    default:
        return "This folder cannot be read.";
    }
}

// One entry of the list: its name, size and date in three columns.
class PanelItem : public BListItem {
public:
    explicit PanelItem(Entry entry)
        : mEntry(std::move(entry))
        , mShown(zevrin::panel::DisplayName(mEntry.name))
    {
        if (mEntry.directory)
            mShown += "/";
    }

    const Entry& GetEntry() const { return mEntry; }
    const std::string& Shown() const { return mShown; }

    void DrawItem(BView* owner, BRect frame, bool complete) override
    {
        if (IsSelected()) {
            owner->SetHighColor(look::SelectionColor());
            owner->FillRect(frame);
        } else if (complete) {
            owner->SetHighColor(owner->ViewColor());
            owner->FillRect(frame);
        }
        owner->SetHighColor(IsSelected() ? look::SelectionTextColor() : look::TextColor());
        float baseline = frame.top + sBaseline;
        float dateX = frame.right - 130;
        float sizeX = dateX - 90;
        owner->DrawString(mShown.c_str(), BPoint(frame.left + 4, baseline));
        if (mSizeText.empty() && !mEntry.directory)
            mSizeText = SizeText(mEntry);
        if (mDateText.empty())
            mDateText = DateText(mEntry.modified);
        // Right-aligned sizes read best; the columns are wide enough for
        // "999 bytes" and a date with minutes.
        float sizeWidth = owner->StringWidth(mSizeText.c_str());
        owner->SetHighColor(owner->ViewColor());
        owner->FillRect(BRect(sizeX - 8, frame.top, frame.right, frame.bottom));
        if (IsSelected()) {
            owner->SetHighColor(look::SelectionColor());
            owner->FillRect(BRect(sizeX - 8, frame.top, frame.right, frame.bottom));
        }
        owner->SetHighColor(IsSelected() ? look::SelectionTextColor() : look::TextColor());
        owner->DrawString(mSizeText.c_str(), BPoint(sizeX + 80 - sizeWidth, baseline));
        owner->DrawString(mDateText.c_str(), BPoint(dateX, baseline));
    }

    void Update(BView* owner, const BFont* font) override
    {
        // Every row has the same height: measure the font once per size.
        if (font->Size() != sFontSize) {
            font_height height;
            font->GetHeight(&height);
            sFontSize = font->Size();
            sHeight = std::ceil(height.ascent + height.descent + height.leading + 4);
            sBaseline = std::ceil(2 + height.ascent);
        }
        SetHeight(sHeight);
        SetWidth(owner->Bounds().Width());
    }

private:
    Entry mEntry;
    std::string mShown;
    std::string mSizeText;
    std::string mDateText;
    static inline float sFontSize = -1;
    static inline float sHeight = 16;
    static inline float sBaseline = 12;
};

// Locks the panel's window while it exists; a window the application
// closed as it quit is found gone and left alone.
class PanelLock {
public:
    explicit PanelLock(const BMessenger& window)
    {
        window.Target(&mLooper);
        mLocked = mLooper != nullptr && mLooper->Lock();
    }

    ~PanelLock()
    {
        if (mLocked)
            mLooper->Unlock();
    }

    PanelLock(const PanelLock&) = delete;
    PanelLock& operator=(const PanelLock&) = delete;

    bool IsLocked() const { return mLocked; }

    // The locked window, which the caller now unlocks (Quit does).
    BLooper* Release()
    {
        mLocked = false;
        return mLooper;
    }

private:
    BLooper* mLooper = nullptr;
    bool mLocked = false;
};

// The list's order: folders first, then by the column chosen (names as
// people compare them, sizes, dates), ascending or not; names break ties.
enum class SortColumn { Name,
    Size,
    Modified };

struct ItemOrder {
    SortColumn column = SortColumn::Name;
    bool descending = false;

    bool operator()(const PanelItem* a, const PanelItem* b) const
    {
        const Entry& x = a->GetEntry();
        const Entry& y = b->GetEntry();
        if (x.directory != y.directory)
            return x.directory;
        int order = 0;
        if (column == SortColumn::Size && !x.directory)
            order = x.size < y.size ? -1 : (x.size > y.size ? 1 : 0);
        else if (column == SortColumn::Modified)
            order = x.modified < y.modified ? -1 : (x.modified > y.modified ? 1 : 0);
        if (order == 0)
            order = zevrin::panel::CompareNames(x.name, y.name);
        return descending ? order > 0 : order < 0;
    }
};

// The current directory's ancestors, one clickable segment each, from
// the root: a click moves the panel to that directory.
class PathBar : public BView {
public:
    explicit PathBar(BRect frame)
        : BView(frame, "pathbar", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW)
    {
        SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    }

    void SetPath(const std::string& path)
    {
        mSegments.clear();
        mSegments.push_back({ "/", "/", 0, 0 });
        size_t start = 1;
        while (start < path.size()) {
            size_t slash = path.find('/', start);
            size_t end = slash == std::string::npos ? path.size() : slash;
            mSegments.push_back({ zevrin::panel::DisplayName(path.substr(start, end - start)), path.substr(0, end), 0, 0 });
            start = end + 1;
        }
        // The segments that fit, from the right: the nearest ancestors
        // matter most.
        float x = Bounds().right - 4;
        for (size_t i = mSegments.size(); i-- > 0;) {
            float width = StringWidth(mSegments[i].label.c_str()) + 12;
            mSegments[i].right = x;
            mSegments[i].left = x - width;
            x -= width;
        }
        float shift = mSegments.front().left < 4 ? 0 : mSegments.front().left - 4;
        for (Segment& each : mSegments) {
            each.left -= shift;
            each.right -= shift;
        }
        Invalidate();
    }

    void Draw(BRect) override
    {
        float baseline = Bounds().bottom - 5;
        for (size_t i = 0; i < mSegments.size(); i++) {
            const Segment& each = mSegments[i];
            if (each.left < 0)
                continue;
            SetHighColor(i + 1 == mSegments.size() ? look::TextColor() : look::SelectionColor());
            DrawString(each.label.c_str(), BPoint(each.left + 6, baseline));
        }
    }

    void MouseDown(BPoint where) override
    {
        for (const Segment& each : mSegments) {
            if (each.left >= 0 && where.x >= each.left && where.x < each.right) {
                BMessage go(kGoTo);
                go.AddString("path", each.path.c_str());
                Window()->PostMessage(&go);
                return;
            }
        }
    }

    // Where each segment is, in view coordinates: for tests and clicks.
    BRect SegmentFrame(int32 index) const
    {
        if (index < 0 || index >= int32(mSegments.size()))
            return BRect();
        return BRect(mSegments[size_t(index)].left, Bounds().top, mSegments[size_t(index)].right - 1, Bounds().bottom);
    }

private:
    struct Segment {
        std::string label;
        std::string path;
        float left;
        float right;
    };
    std::vector<Segment> mSegments;
};

// The names of the list's columns; a click on one sorts by it, a second
// click the other way round.
class ColumnHeader : public BView {
public:
    ColumnHeader(BRect frame)
        : BView(frame, "columns", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW)
    {
        SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    }

    void Draw(BRect) override
    {
        SetHighColor(look::TextColor());
        float baseline = Bounds().bottom - 4;
        DrawString("Name", BPoint(4, baseline));
        DrawString("Size", BPoint(SizeLeft(), baseline));
        DrawString("Modified", BPoint(DateLeft(), baseline));
    }

    void MouseDown(BPoint where) override
    {
        BMessage sort(kSortBy);
        SortColumn column = where.x >= DateLeft() ? SortColumn::Modified
            : where.x >= SizeLeft()               ? SortColumn::Size
                                                  : SortColumn::Name;
        sort.AddInt32("column", int32(column));
        Window()->PostMessage(&sort);
    }

    // The columns of PanelItem, measured from this view's left edge, which
    // is the list's.
    float DateLeft() const { return Bounds().right - B_V_SCROLL_BAR_WIDTH - 130; }
    float SizeLeft() const { return DateLeft() - 90; }
};

}

class BFilePanel::PanelWindow : public BWindow {
public:
    PanelWindow(BFilePanel* panel, file_panel_mode mode, BMessenger* target, const entry_ref* directory,
        uint32 flavors, bool multiple, BMessage* message, BRefFilter* filter, bool modal, bool hideWhenDone);
    ~PanelWindow() override;

    void MessageReceived(BMessage* message) override;
    void DispatchMessage(BMessage* message, BHandler* target) override;
    bool QuitRequested() override;

    void ShowPanel();
    void HidePanel();
    void SetDirectory(const std::string& path);
    // Back and Forward move through the directories shown before.
    void SetDirectoryKeepingHistory(const std::string& path);
    void GoBack(std::vector<std::string>& from, std::vector<std::string>& to);
    const std::string& Directory() const { return mDirectory; }
    void SetPanelMessage(BMessage* message);
    void SetPanelTarget(BMessenger target) { mTarget = target; }
    void SetFilter(BRefFilter* filter);
    BRefFilter* Filter() const { return mFilter; }
    void SetSaveText(const char* text);
    void SetButtonLabel(file_panel_button button, const char* label);
    void SetHideWhenDone(bool hide) { mHideWhenDone = hide; }
    bool HideWhenDone() const { return mHideWhenDone; }
    file_panel_mode Mode() const { return mMode; }
    void Rewind() { mNextSelected = 0; }
    status_t NextSelected(entry_ref* ref);
    void Reread() { StartReading(); }

protected:
    void TearDown() override;

private:
    void RestoreSize();
    void StartReading();
    void TakeBatches();
    void Rebuild(std::vector<PanelItem*> items);
    void ClearItems();
    PanelItem* ItemAt(int32 index) const;
    std::vector<PanelItem*> Selected() const;
    bool Choosable(const Entry& entry) const;
    void Activate(bool fromButton);
    void ConfirmOpen(const std::vector<std::string>& paths);
    void ConfirmSave();
    void SendSave(const std::string& name);
    void GoToParent();
    void GoToLocation();
    void EditLocation(const char* text);
    void CompleteLocation();
    void TypeAhead(const char* bytes, bigtime_t when);
    void SetStatus(const std::string& text);
    uint32 ResultCode() const;
    // To the target, or to the application when none was given.
    void Send(BMessage* message);

    BFilePanel* mPanel;
    file_panel_mode mMode;
    uint32 mFlavors;
    bool mHideWhenDone;
    BMessenger mTarget;
    bool mHasTarget;
    BMessage* mMessage;
    BRefFilter* mFilter;
    std::string mDirectory;
    bool mShowHidden = false;
    bool mNeedsRead = true;
    bool mRebuilding = false;

    BTextControl* mLocation;
    BListView* mPlaces;
    PathBar* mPathBar;
    ItemOrder mOrder;
    std::vector<std::unique_ptr<BStringItem>> mPlaceItems;
    std::vector<std::string> mPlacePaths;
    BButton* mBackButton = nullptr;
    BButton* mForwardButton = nullptr;
    std::vector<std::string> mBack;
    std::vector<std::string> mForward;
    BListView* mList;
    BTextControl* mName = nullptr;
    BStringView* mStatus;
    BButton* mCancel;
    BButton* mDefault;

    std::vector<PanelItem*> mItems;
    std::unique_ptr<zevrin::panel::Reader> mReader;
    int32 mGeneration = 0;
    std::mutex mBatchLock;
    std::vector<std::pair<int32, zevrin::panel::ReadResult>> mPending;

    std::string mPrefix;
    bigtime_t mLastTyped = 0;
    int32 mNextSelected = 0;
    std::string mReplaceName;
    BMessenger mAlert;
};

BFilePanel::PanelWindow::PanelWindow(BFilePanel* panel, file_panel_mode mode, BMessenger* target,
    const entry_ref* directory, uint32 flavors, bool multiple, BMessage* message, BRefFilter* filter, bool modal,
    bool hideWhenDone)
    : BWindow(BRect(120, 100, 679, 499), mode == B_SAVE_PANEL ? "Save" : "Open", B_TITLED_WINDOW_LOOK,
        modal ? B_MODAL_APP_WINDOW_FEEL : B_NORMAL_WINDOW_FEEL, 0)
    , mPanel(panel)
    , mMode(mode)
    , mFlavors(flavors == 0 ? uint32(B_FILE_NODE) : flavors)
    , mHideWhenDone(hideWhenDone)
    , mTarget(target != nullptr ? *target : BMessenger())
    , mHasTarget(target != nullptr)
    , mMessage(message != nullptr ? new BMessage(*message) : nullptr)
    , mFilter(filter)
{
    SetSizeLimits(360, 10000, 240, 10000);
    RestoreSize();
    BRect bounds = Bounds();
    BView* background = new BView(bounds, "background", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    background->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    AddChild(background);

    float right = bounds.right - 8;
    float bottom = bounds.bottom - 8;
    struct Navigation {
        const char* name;
        const char* label;
        uint32 code;
        float left;
        float right;
    };
    const Navigation navigation[] = {
        { "back", "<", kBack, 8, 32 },
        { "forward", ">", kForward, 36, 60 },
        { "parent", "Up", kParent, 64, 100 },
        { "home", "Home", kHome, 104, 150 },
    };
    for (const Navigation& each : navigation) {
        BButton* button = new BButton(BRect(each.left, 6, each.right, 32), each.name, each.label,
            new BMessage(each.code), B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
        background->AddChild(button);
        if (each.code == kBack)
            mBackButton = button;
        else if (each.code == kForward)
            mForwardButton = button;
    }
    mLocation = new BTextControl(BRect(158, 8, right, 30), "location", "Location:", "", nullptr,
        B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
    mLocation->SetDivider(64);
    background->AddChild(mLocation);

    float buttonTop = bottom - 26;
    float listBottom = buttonTop - 10;
    if (mode == B_SAVE_PANEL) {
        mName = new BTextControl(BRect(8, buttonTop - 32, right, buttonTop - 10), "name", "Name:", "", nullptr,
            B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM);
        mName->SetDivider(64);
        background->AddChild(mName);
        listBottom = buttonTop - 42;
    }
    mPathBar = new PathBar(BRect(8, 36, right, 56));
    background->AddChild(mPathBar);
    mPlaces = new BListView(BRect(9, 61, kPlacesRight - 1, listBottom - 1), "places", B_SINGLE_SELECTION_LIST,
        B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM);
    mPlaces->SetSelectionMessage(new BMessage(kPlaceChosen));
    background->AddChild(new BScrollView("placesScroll", mPlaces, B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM));
    for (const zevrin::panel::Place& place : zevrin::panel::FindPlaces(HomePath())) {
        mPlaceItems.push_back(std::make_unique<BStringItem>(zevrin::panel::DisplayName(place.label).c_str()));
        mPlaces->AddItem(mPlaceItems.back().get());
        mPlacePaths.push_back(place.path);
    }
    background->AddChild(new ColumnHeader(BRect(kPlacesRight + 11, 60, right - 1, 76)));
    mList = new BListView(BRect(kPlacesRight + 11, 80, right - 1 - B_V_SCROLL_BAR_WIDTH, listBottom - 1), "entries",
        multiple && mode == B_OPEN_PANEL ? B_MULTIPLE_SELECTION_LIST : B_SINGLE_SELECTION_LIST, B_FOLLOW_ALL_SIDES);
    mList->SetInvocationMessage(new BMessage(kListInvoked));
    mList->SetSelectionMessage(new BMessage(kListSelected));
    background->AddChild(new BScrollView("scroll", mList, B_FOLLOW_ALL_SIDES, 0, false, true));

    mStatus = new BStringView(BRect(8, buttonTop, right - 184, bottom), "status", "",
        B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM);
    background->AddChild(mStatus);
    mCancel = new BButton(BRect(right - 172, buttonTop, right - 92, bottom), "cancel", "Cancel",
        new BMessage(kCancelPressed), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
    background->AddChild(mCancel);
    mDefault = new BButton(BRect(right - 80, buttonTop, right, bottom), "default",
        mode == B_SAVE_PANEL ? "Save" : "Open", new BMessage(kConfirm), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
    background->AddChild(mDefault);
    mDefault->MakeDefault(true);

    AddShortcut('h', B_COMMAND_KEY, new BMessage(kToggleHidden));
    AddShortcut('l', B_COMMAND_KEY, new BMessage(kEditLocation));

    SetDirectory(DirectoryOrHome(directory != nullptr ? directory->path() : nullptr));
}

BFilePanel::PanelWindow::~PanelWindow()
{
    mReader.reset();
    ClearItems();
    delete mMessage;
}

void BFilePanel::PanelWindow::TearDown()
{
    // The reader posts to this window and calls the filter: stop it before
    // the window goes, so neither outlives the panel.
    mReader.reset();
    if (mAlert.IsValid())
        mAlert.SendMessage(B_QUIT_REQUESTED);
    BWindow::TearDown();
}

void BFilePanel::PanelWindow::ClearItems()
{
    for (PanelItem* item : mItems)
        delete item;
    mItems.clear();
}

bool BFilePanel::PanelWindow::QuitRequested()
{
    // Asked by the application as it quits: the window goes with the
    // others, and the panel, when its owner deletes it later, finds it gone.
    return true;
}

void BFilePanel::PanelWindow::ShowPanel()
{
    if (!IsHidden()) {
        BWindow::Activate(true);
        return;
    }
    if (mNeedsRead)
        StartReading();
    BWindow::Show();
    if (mMode == B_SAVE_PANEL)
        mName->MakeFocus(true);
    else
        mList->MakeFocus(true);
}

void BFilePanel::PanelWindow::RestoreSize()
{
    zevrin::panel::PanelSize size;
    if (!zevrin::panel::LoadSize(&size)) {
        std::lock_guard<std::mutex> guard(sSizeLock);
        if (sLastWidth <= 0)
            return;
        size = { sLastWidth, sLastHeight };
    }
    // A size kept from a larger screen shrinks to this one, and the panel
    // moves so that all of it is on the screen.
    BRect screen = BScreen(this).Frame();
    if (screen.IsValid()) {
        size.width = std::min(size.width, screen.Width());
        size.height = std::min(size.height, screen.Height());
    }
    ResizeTo(size.width, size.height);
    if (screen.IsValid()) {
        BRect frame = Frame();
        MoveTo(std::max(screen.left, std::min(frame.left, screen.right - frame.Width())),
            std::max(screen.top, std::min(frame.top, screen.bottom - frame.Height())));
    }
}

void BFilePanel::PanelWindow::HidePanel()
{
    if (IsHidden())
        return;
    float width = Frame().Width();
    float height = Frame().Height();
    bool changed = false;
    {
        std::lock_guard<std::mutex> guard(sSizeLock);
        changed = width != sLastWidth || height != sLastHeight;
        sLastWidth = width;
        sLastHeight = height;
    }
    // Written only when the user changed it, not at every close.
    if (changed)
        zevrin::panel::StoreSize({ width, height });
    BWindow::Hide();
    BMessage cancel(B_CANCEL);
    cancel.AddPointer("source", mPanel);
    cancel.AddInt32("old_what", int32(ResultCode()));
    // The last use of the panel: its target may delete it at once.
    Send(&cancel);
}

void BFilePanel::PanelWindow::Send(BMessage* message)
{
    (mHasTarget ? mTarget : BMessenger(be_app)).SendMessage(message);
}

uint32 BFilePanel::PanelWindow::ResultCode() const
{
    if (mMessage != nullptr)
        return mMessage->what;
    return mMode == B_SAVE_PANEL ? B_SAVE_REQUESTED : B_REFS_RECEIVED;
}

void BFilePanel::PanelWindow::SetDirectory(const std::string& path)
{
    std::string next = DirectoryOrHome(path.c_str());
    if (!mDirectory.empty() && next != mDirectory) {
        mBack.push_back(mDirectory);
        mForward.clear();
    }
    SetDirectoryKeepingHistory(next);
}

void BFilePanel::PanelWindow::SetDirectoryKeepingHistory(const std::string& path)
{
    mDirectory = DirectoryOrHome(path.c_str());
    mPathBar->SetPath(mDirectory);
    mBackButton->SetEnabled(!mBack.empty());
    mForwardButton->SetEnabled(!mForward.empty());
    mLocation->SetText(mDirectory.c_str());
    mPrefix.clear();
    if (IsHidden()) {
        // Read when shown; drop what a reader was still bringing.
        mReader.reset();
        mNeedsRead = true;
        return;
    }
    StartReading();
}

void BFilePanel::PanelWindow::StartReading()
{
    mReader.reset();
    mNeedsRead = false;
    int32 generation = ++mGeneration;
    {
        std::lock_guard<std::mutex> guard(mBatchLock);
        mPending.clear();
    }
    mRebuilding = true;
    mList->MakeEmpty();
    mRebuilding = false;
    ClearItems();
    mNextSelected = 0;
    SetStatus("");
    mReader = std::make_unique<zevrin::panel::Reader>(mDirectory, mShowHidden, mFilter, true,
        [this, generation](zevrin::panel::ReadResult&& result) {
            {
                std::lock_guard<std::mutex> guard(mBatchLock);
                mPending.emplace_back(generation, std::move(result));
            }
            PostMessage(kBatchReady);
        });
}

void BFilePanel::PanelWindow::TakeBatches()
{
    std::vector<std::pair<int32, zevrin::panel::ReadResult>> pending;
    {
        std::lock_guard<std::mutex> guard(mBatchLock);
        pending.swap(mPending);
    }
    std::vector<PanelItem*> added;
    std::vector<std::string> removed;
    bool gone = false;
    for (auto& [generation, result] : pending) {
        if (generation != mGeneration)
            continue;
        if (result.done && result.error != B_OK)
            SetStatus(ReasonText(result.error));
        gone = gone || result.gone;
        for (std::string& name : result.removed) {
            // A name changed again later in the same take: the later entry
            // stands, so drop what was added for it before.
            auto stale = std::find_if(added.begin(), added.end(),
                [&](const PanelItem* item) { return item->GetEntry().name == name; });
            if (stale != added.end()) {
                delete *stale;
                added.erase(stale);
            }
            removed.push_back(std::move(name));
        }
        for (Entry& entry : result.entries)
            added.push_back(new PanelItem(std::move(entry)));
    }
    if (gone) {
        // The directory was removed or moved away: go to the nearest
        // ancestor that still exists.
        std::string path = mDirectory;
        while (path != "/" && !IsDirectory(path)) {
            size_t slash = path.rfind('/');
            path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
        }
        for (PanelItem* item : added)
            delete item;
        SetDirectory(path);
        return;
    }
    if (added.empty() && removed.empty())
        return;
    std::vector<PanelItem*> kept;
    std::vector<PanelItem*> dropped;
    kept.reserve(mItems.size());
    if (removed.empty()) {
        kept = mItems;
    } else {
        std::sort(removed.begin(), removed.end());
        for (PanelItem* item : mItems) {
            bool drop = std::binary_search(removed.begin(), removed.end(), item->GetEntry().name);
            (drop ? dropped : kept).push_back(item);
        }
    }
    // Batches are each sorted; several taken at once are merged here.
    // (A single batch in the list's order, the usual case, is sorted already.)
    if (!std::is_sorted(added.begin(), added.end(), mOrder))
        std::stable_sort(added.begin(), added.end(), mOrder);
    std::vector<PanelItem*> merged;
    merged.reserve(kept.size() + added.size());
    std::merge(kept.begin(), kept.end(), added.begin(), added.end(), std::back_inserter(merged), mOrder);
    Rebuild(std::move(merged));
    for (PanelItem* item : dropped)
        delete item;
}

void BFilePanel::PanelWindow::Rebuild(std::vector<PanelItem*> items)
{
    std::vector<PanelItem*> selected = Selected();
    int32 anchor = -1;
    mRebuilding = true;
    mList->MakeEmpty();
    mItems = std::move(items);
    std::vector<BListItem*> listed(mItems.begin(), mItems.end());
    mList->AddItems(listed, 0);
    for (PanelItem* item : selected) {
        // By name: an entry that changed is a new item in the same place.
        auto found = std::lower_bound(mItems.begin(), mItems.end(), item, mOrder);
        if (found != mItems.end() && (*found)->GetEntry().name == item->GetEntry().name) {
            anchor = int32(found - mItems.begin());
            mList->Select(anchor, true);
        }
    }
    mRebuilding = false;
}

PanelItem* BFilePanel::PanelWindow::ItemAt(int32 index) const
{
    return index >= 0 && index < int32(mItems.size()) ? mItems[size_t(index)] : nullptr;
}

std::vector<PanelItem*> BFilePanel::PanelWindow::Selected() const
{
    std::vector<PanelItem*> selected;
    for (int32 n = 0, index; (index = mList->CurrentSelection(n)) >= 0; n++) {
        if (PanelItem* item = ItemAt(index))
            selected.push_back(item);
    }
    return selected;
}

bool BFilePanel::PanelWindow::Choosable(const Entry& entry) const
{
    if (entry.link && (mFlavors & B_SYMLINK_NODE) != 0)
        return true;
    return (mFlavors & (entry.directory ? B_DIRECTORY_NODE : B_FILE_NODE)) != 0;
}

void BFilePanel::PanelWindow::Activate(bool fromButton)
{
    std::vector<PanelItem*> selected = Selected();
    if (mMode == B_SAVE_PANEL) {
        if (selected.size() == 1 && selected[0]->GetEntry().directory && !fromButton) {
            SetDirectory(Join(mDirectory, selected[0]->GetEntry().name));
            return;
        }
        ConfirmSave();
        return;
    }
    if (selected.empty())
        return;
    // Enter and a double click open a folder; the Open button does so too
    // unless folders may be chosen.
    const Entry& first = selected[0]->GetEntry();
    if (selected.size() == 1 && first.directory && (!fromButton || !Choosable(first))) {
        SetDirectory(Join(mDirectory, first.name));
        return;
    }
    std::vector<std::string> paths;
    for (PanelItem* item : selected) {
        if (Choosable(item->GetEntry()))
            paths.push_back(Join(mDirectory, item->GetEntry().name));
    }
    ConfirmOpen(paths);
}

void BFilePanel::PanelWindow::ConfirmOpen(const std::vector<std::string>& paths)
{
    if (paths.empty())
        return;
    BMessage result(mMessage != nullptr ? *mMessage : BMessage(B_REFS_RECEIVED));
    for (const std::string& path : paths) {
        entry_ref ref(path.c_str());
        result.AddRef("refs", &ref);
    }
    SetStatus("");
    Send(&result);
    if (mHideWhenDone)
        HidePanel();
}

void BFilePanel::PanelWindow::ConfirmSave()
{
    std::string name = mName->Text();
    if (name.empty()) {
        SetStatus("Type a name to save under.");
        mName->MakeFocus(true);
        return;
    }
    if (name.find('/') != std::string::npos || name == "." || name == "..") {
        SetStatus("A name cannot contain \"/\" or be \".\" or \"..\".");
        mName->MakeFocus(true);
        return;
    }
    std::string path = Join(mDirectory, name);
    struct stat status { };
    if (StorageSys::Stat(path.c_str(), &status) == B_OK && S_ISDIR(status.st_mode)) {
        // A folder's name saves nothing: it opens the folder.
        mName->SetText("");
        SetDirectory(path);
        mName->MakeFocus(true);
        return;
    }
    if (StorageSys::LinkStat(path.c_str(), &status) == B_OK) {
        mReplaceName = name;
        std::string text = "\"";
        text.append(zevrin::panel::DisplayName(name));
        text.append("\" already exists. Replace it?");
        BAlert* alert = new BAlert("Replace", text.c_str(), "Cancel", "Replace", nullptr, B_WIDTH_AS_USUAL,
            B_WARNING_ALERT);
        alert->SetShortcut(0, B_ESCAPE);
        mAlert = BMessenger(alert);
        alert->Go(new BInvoker(new BMessage(kReplaceAnswer), this));
        return;
    }
    SendSave(name);
}

void BFilePanel::PanelWindow::SendSave(const std::string& name)
{
    BMessage result(mMessage != nullptr ? *mMessage : BMessage(B_SAVE_REQUESTED));
    entry_ref directory(mDirectory.c_str());
    result.AddRef("directory", &directory);
    result.AddString("name", name.c_str());
    SetStatus("");
    Send(&result);
    if (mHideWhenDone)
        HidePanel();
}

void BFilePanel::PanelWindow::GoBack(std::vector<std::string>& from, std::vector<std::string>& to)
{
    if (from.empty())
        return;
    std::string target = from.back();
    from.pop_back();
    to.push_back(mDirectory);
    SetDirectoryKeepingHistory(target);
}

void BFilePanel::PanelWindow::GoToParent()
{
    if (mDirectory == "/")
        return;
    size_t slash = mDirectory.rfind('/');
    std::string parent = slash == 0 || slash == std::string::npos ? "/" : mDirectory.substr(0, slash);
    SetDirectory(parent);
}

void BFilePanel::PanelWindow::GoToLocation()
{
    std::string text = mLocation->Text();
    if (!text.empty() && text[0] == '~' && (text.size() == 1 || text[1] == '/'))
        text = HomePath() + text.substr(1);
    else if (text.empty() || text[0] != '/')
        text = Join(mDirectory, text);
    std::string resolved;
    if (IsDirectory(text) && StorageSys::RealPath(text.c_str(), &resolved) == B_OK) {
        SetDirectory(resolved);
        mList->MakeFocus(true);
        return;
    }
    struct stat status { };
    if (mMode == B_OPEN_PANEL && StorageSys::Stat(text.c_str(), &status) == B_OK && (mFlavors & B_FILE_NODE) != 0) {
        ConfirmOpen({ text });
        return;
    }
    SetStatus("There is no folder at that location.");
}

void BFilePanel::PanelWindow::EditLocation(const char* text)
{
    if (text != nullptr)
        mLocation->SetText(text);
    mLocation->MakeFocus(true);
    BTextView* field = mLocation->TextView();
    int32 length = int32(std::strlen(mLocation->Text()));
    if (text != nullptr)
        field->Select(length, length);
    else
        field->SelectAll();
}

void BFilePanel::PanelWindow::CompleteLocation()
{
    // Completes the last component of the location with the names of its
    // directory that start with it (as a shell does: case matters), up to
    // where they differ; a single folder gets its "/".
    std::string text = mLocation->Text();
    size_t slash = text.rfind('/');
    std::string typedDirectory = slash == std::string::npos ? "" : text.substr(0, slash + 1);
    std::string prefix = slash == std::string::npos ? text : text.substr(slash + 1);
    std::string directory = typedDirectory;
    if (!directory.empty() && directory[0] == '~' && (directory.size() == 1 || directory[1] == '/'))
        directory = HomePath() + directory.substr(1);
    else if (directory.empty() || directory[0] != '/')
        directory = Join(mDirectory, directory);
    DIR* dir = nullptr;
    if (StorageSys::OpenDirectory(directory.c_str(), &dir) != B_OK)
        return;
    std::string common;
    int32 matches = 0;
    struct dirent* item = nullptr;
    while (StorageSys::ReadDirectory(dir, &item) == B_OK) {
        std::string name = item->d_name;
        if (name == "." || name == ".." || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        if (name[0] == '.' && !mShowHidden && (prefix.empty() || prefix[0] != '.'))
            continue;
        if (matches++ == 0) {
            common = name;
            continue;
        }
        size_t same = 0;
        while (same < common.size() && same < name.size() && common[same] == name[same])
            same++;
        common.resize(same);
    }
    StorageSys::CloseDirectory(dir);
    if (matches == 0)
        return;
    std::string completed = typedDirectory + common;
    if (matches == 1 && IsDirectory(Join(directory, common)))
        completed += "/";
    mLocation->SetText(completed.c_str());
    int32 end = int32(completed.size());
    mLocation->TextView()->Select(end, end);
}

void BFilePanel::PanelWindow::TypeAhead(const char* bytes, bigtime_t when)
{
    if (when - mLastTyped > kTypeAheadPause)
        mPrefix.clear();
    mLastTyped = when;
    mPrefix += bytes;
    auto startsWith = [this](const std::string& name) {
        if (name.size() < mPrefix.size())
            return false;
        for (size_t i = 0; i < mPrefix.size(); i++) {
            char a = name[i];
            char b = mPrefix[i];
            if (a >= 'A' && a <= 'Z')
                a = char(a - 'A' + 'a');
            if (b >= 'A' && b <= 'Z')
                b = char(b - 'A' + 'a');
            if (a != b)
                return false;
        }
        return true;
    };
    for (size_t i = 0; i < mItems.size(); i++) {
        if (startsWith(zevrin::panel::DisplayName(mItems[i]->GetEntry().name))) {
            mList->Select(int32(i));
            mList->ScrollToSelection();
            return;
        }
    }
}

void BFilePanel::PanelWindow::SetStatus(const std::string& text)
{
    mStatus->SetText(text.c_str());
}

void BFilePanel::PanelWindow::DispatchMessage(BMessage* message, BHandler* target)
{
    if (message->what == B_QUIT_REQUESTED && (target == nullptr || target == this)) {
        // The close box cancels the panel; only its owner deletes it.
        HidePanel();
        return;
    }
    if (message->what == B_KEY_DOWN) {
        int8 byte = 0;
        int32 modifiers = 0;
        const char* bytes = nullptr;
        message->FindInt8("byte", &byte);
        message->FindInt32("modifiers", &modifiers);
        if (message->FindString("bytes", &bytes) != B_OK)
            bytes = "";
        BView* focus = CurrentFocus();
        bool inList = focus == mList;
        bool inLocation = focus == mLocation->TextView();
        bool command = (uint32(modifiers) & (B_COMMAND_KEY | B_CONTROL_KEY)) != 0;
        switch (uint8(byte)) {
        case B_ESCAPE:
            HidePanel();
            return;
        case B_ENTER:
            if (inList) {
                Activate(false);
                return;
            }
            if (inLocation) {
                GoToLocation();
                return;
            }
            if (mName != nullptr && focus == mName->TextView()) {
                Activate(true);
                return;
            }
            break;
        case B_TAB:
            if (inLocation && !command && (uint32(modifiers) & B_SHIFT_KEY) == 0) {
                CompleteLocation();
                return;
            }
            break;
        case B_BACKSPACE:
            if (inList) {
                GoToParent();
                return;
            }
            break;
        case B_UP_ARROW:
            if ((uint32(modifiers) & B_OPTION_KEY) != 0) {
                GoToParent();
                return;
            }
            break;
        default:
            if (inList && !command && uint8(byte) >= 0x20 && uint8(byte) != 0x7f) {
                if (bytes[0] == '/' || bytes[0] == '~') {
                    EditLocation(bytes);
                    return;
                }
                if (bytes[0] != ' ') {
                    int64 when = system_time();
                    message->FindInt64("when", &when);
                    TypeAhead(bytes, when);
                    return;
                }
            }
            break;
        }
    }
    BWindow::DispatchMessage(message, target);
}

void BFilePanel::PanelWindow::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case kBatchReady:
        TakeBatches();
        return;
    case kListInvoked:
        Activate(false);
        return;
    case kListSelected:
        if (mMode == B_SAVE_PANEL && !mRebuilding) {
            std::vector<PanelItem*> selected = Selected();
            if (selected.size() == 1 && !selected[0]->GetEntry().directory)
                mName->SetText(selected[0]->GetEntry().name.c_str());
        }
        return;
    case kConfirm:
        Activate(true);
        return;
    case kCancelPressed:
        HidePanel();
        return;
    case kToggleHidden:
        mShowHidden = !mShowHidden;
        StartReading();
        return;
    case kEditLocation:
        EditLocation(nullptr);
        return;
    case kBack:
        GoBack(mBack, mForward);
        return;
    case kForward:
        GoBack(mForward, mBack);
        return;
    case kParent:
        GoToParent();
        return;
    case kHome:
        SetDirectory(HomePath());
        return;
    case kGoTo: {
        const char* path = nullptr;
        if (message->FindString("path", &path) == B_OK)
            SetDirectory(path);
        return;
    }
    case kSortBy: {
        int32 column = 0;
        if (message->FindInt32("column", &column) != B_OK || column < 0 || column > int32(SortColumn::Modified))
            return;
        mOrder.descending = int32(mOrder.column) == column && !mOrder.descending;
        mOrder.column = SortColumn(column);
        std::vector<PanelItem*> sorted = mItems;
        std::stable_sort(sorted.begin(), sorted.end(), mOrder);
        Rebuild(std::move(sorted));
        return;
    }
    case kPlaceChosen: {
        int32 index = mPlaces->CurrentSelection();
        if (index < 0 || index >= int32(mPlacePaths.size()))
            return;
        mPlaces->DeselectAll();
        SetDirectory(mPlacePaths[size_t(index)]);
        return;
    }
    case kReplaceAnswer: {
        int32 which = -1;
        message->FindInt32("which", &which);
        mAlert = BMessenger();
        if (which == 1 && !mReplaceName.empty())
            SendSave(mReplaceName);
        mReplaceName.clear();
        return;
    }
    default:
        BWindow::MessageReceived(message);
    }
}

void BFilePanel::PanelWindow::SetPanelMessage(BMessage* message)
{
    delete mMessage;
    mMessage = message != nullptr ? new BMessage(*message) : nullptr;
}

void BFilePanel::PanelWindow::SetFilter(BRefFilter* filter)
{
    mFilter = filter;
    if (IsHidden()) {
        mReader.reset();
        mNeedsRead = true;
    } else {
        StartReading();
    }
}

void BFilePanel::PanelWindow::SetSaveText(const char* text)
{
    if (mName == nullptr)
        return;
    mName->SetText(text);
    // Select the name up to its extension, so typing replaces just that.
    std::string name = mName->Text();
    size_t dot = name.rfind('.');
    int32 end = dot == std::string::npos || dot == 0 ? int32(name.size()) : int32(dot);
    mName->TextView()->Select(0, end);
}

void BFilePanel::PanelWindow::SetButtonLabel(file_panel_button button, const char* label)
{
    (button == B_CANCEL_BUTTON ? mCancel : mDefault)->SetLabel(label);
}

status_t BFilePanel::PanelWindow::NextSelected(entry_ref* ref)
{
    int32 index = mList->CurrentSelection(mNextSelected);
    PanelItem* item = ItemAt(index);
    if (item == nullptr)
        return B_ENTRY_NOT_FOUND;
    mNextSelected++;
    ref->set_path(Join(mDirectory, item->GetEntry().name).c_str());
    return B_OK;
}

BFilePanel::BFilePanel(file_panel_mode mode, BMessenger* target, const entry_ref* directory, uint32 nodeFlavors,
    bool allowMultipleSelection, BMessage* message, BRefFilter* filter, bool modal, bool hideWhenDone)
    : mWindow(new PanelWindow(this, mode, target, directory, nodeFlavors, allowMultipleSelection, message, filter,
        modal, hideWhenDone))
    , mMessenger(mWindow)
{
}

BFilePanel::~BFilePanel()
{
    PanelLock lock(mMessenger);
    if (lock.IsLocked())
        lock.Release()->Quit();
}

void BFilePanel::Show()
{
    PanelLock lock(mMessenger);
    if (!lock.IsLocked())
        return;
    mWindow->ShowPanel();
}

void BFilePanel::Hide()
{
    PanelLock lock(mMessenger);
    if (!lock.IsLocked())
        return;
    mWindow->HidePanel();
}

bool BFilePanel::IsShowing() const
{
    PanelLock lock(mMessenger);
    return lock.IsLocked() && !mWindow->IsHidden();
}

BWindow* BFilePanel::Window() const
{
    return mWindow;
}

file_panel_mode BFilePanel::PanelMode() const
{
    PanelLock lock(mMessenger);
    return lock.IsLocked() ? mWindow->Mode() : B_OPEN_PANEL;
}

void BFilePanel::SetPanelDirectory(const char* path)
{
    PanelLock lock(mMessenger);
    if (!lock.IsLocked())
        return;
    mWindow->SetDirectory(path != nullptr ? path : "");
}

void BFilePanel::SetPanelDirectory(const entry_ref* directory)
{
    SetPanelDirectory(directory != nullptr ? directory->path() : nullptr);
}

void BFilePanel::GetPanelDirectory(entry_ref* directory) const
{
    if (directory == nullptr)
        return;
    PanelLock lock(mMessenger);
    if (!lock.IsLocked())
        return;
    directory->set_path(mWindow->Directory().c_str());
}

void BFilePanel::SetMessage(BMessage* message)
{
    PanelLock lock(mMessenger);
    if (!lock.IsLocked())
        return;
    mWindow->SetPanelMessage(message);
}

void BFilePanel::SetTarget(BMessenger target)
{
    PanelLock lock(mMessenger);
    if (!lock.IsLocked())
        return;
    mWindow->SetPanelTarget(target);
}

void BFilePanel::SetRefFilter(BRefFilter* filter)
{
    PanelLock lock(mMessenger);
    if (!lock.IsLocked())
        return;
    mWindow->SetFilter(filter);
}

BRefFilter* BFilePanel::RefFilter() const
{
    PanelLock lock(mMessenger);
    if (!lock.IsLocked())
        return nullptr;
    return mWindow->Filter();
}

void BFilePanel::SetSaveText(const char* text)
{
    PanelLock lock(mMessenger);
    if (!lock.IsLocked())
        return;
    mWindow->SetSaveText(text);
}

void BFilePanel::SetButtonLabel(file_panel_button button, const char* label)
{
    PanelLock lock(mMessenger);
    if (!lock.IsLocked())
        return;
    mWindow->SetButtonLabel(button, label);
}

void BFilePanel::SetHideWhenDone(bool hideWhenDone)
{
    PanelLock lock(mMessenger);
    if (!lock.IsLocked())
        return;
    mWindow->SetHideWhenDone(hideWhenDone);
}

bool BFilePanel::HidesWhenDone() const
{
    PanelLock lock(mMessenger);
    if (!lock.IsLocked())
        return false;
    return mWindow->HideWhenDone();
}

void BFilePanel::Rewind()
{
    PanelLock lock(mMessenger);
    if (!lock.IsLocked())
        return;
    mWindow->Rewind();
}

status_t BFilePanel::GetNextSelectedRef(entry_ref* ref)
{
    if (ref == nullptr)
        return B_BAD_VALUE;
    PanelLock lock(mMessenger);
    if (!lock.IsLocked())
        return B_NO_INIT;
    return mWindow->NextSelected(ref);
}

void BFilePanel::Refresh()
{
    PanelLock lock(mMessenger);
    if (!lock.IsLocked())
        return;
    mWindow->Reread();
}
