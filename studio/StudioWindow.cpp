#include "studio/StudioWindow.h"

#include "app/FlightWindow.h"
#include "framework/TApplication.h"
#include "framework/TPreferences.h"
#include "imaging/HSV.h"
#include "platform/app/AppDefs.h"
#include "platform/app/Application.h"
#include "platform/app/Message.h"
#include "platform/app/Messenger.h"
#include "platform/interface/InterfaceDefs.h"
#include "platform/interface/StringView.h"
#include "platform/interface/TextControl.h"
#include "platform/storage/Entry.h"
#include "platform/storage/EntryRef.h"
#include "platform/storage/Node.h"
#include "platform/storage/NodeInfo.h"
#include "platform/storage/Path.h"
#include "platform/translation/TranslationUtils.h"
#include "studio/ChoiceField.h"
#include "studio/ColorSwatch.h"
#include "studio/PreviewView.h"
#include "studio/RenderWorker.h"
#include "studio/StudioText.h"
#include "studio/engine/RecipeFile.h"
#include "studio/engine/StudioRender.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The first frame, before one is remembered, and the smallest the user may
// make: the fields need their height, the preview some room.
const BRect kDefaultFrame(80, 60, 80 + 899, 60 + 599);
constexpr float kMinWidth = 560;
constexpr float kMinHeight = 540;

// The field column: rows of one field, of three (a colour's channels) or
// of a choice, each row kRowHeight apart.
constexpr float kMargin = 8;
constexpr float kRowHeight = 28;
constexpr float kFieldHeight = 22;
constexpr float kLabelColumn = 84;
constexpr float kSingleWidth = kLabelColumn + 120;
constexpr float kChannelWidth = 64;
constexpr float kChannelGap = 4;
constexpr float kChannelDivider = 16;
constexpr float kSwatchGap = 6;
constexpr float kSwatchSide = 18;
constexpr float kPanelWidth
    = kMargin + kLabelColumn + 3 * kChannelWidth + 2 * kChannelGap + kSwatchGap + kSwatchSide + kMargin;

// The view settings, kept between runs.
constexpr char kTilingKey[] = "StudioTiling";
constexpr char kZoomKey[] = "StudioZoom";
constexpr char kColorsKey[] = "StudioColors";

// The File menu's items, in the order of the strings file's description;
// the Save Image As submenu goes in before Show Saved Image.
// clang-format off
uint32 kFileCodes[] = {
    kMenuNew, kMenuOpenRecipe, kMenuSaveRecipe, kMenuSaveRecipeAs, 0,
    kMenuOpenImage, kMenuRemoveImage, kMenuShowSavedImage, 0, B_QUIT_REQUESTED,
};
constexpr int32 kSaveImagePosition = 7;
uint32 kViewCodes[] = {
    kMenuTileAlone, kMenuTiled, 0, kMenuActualSize, kMenuDoubleSize, 0,
    kMenuFullColors, kMenuAsFlown, 0, kMenuFly,
};
uint32 kHelpCodes[] = { kMenuAbout };
// clang-format on

BMessage* FieldMessage(uint32 code, RecipeField field)
{
    auto* message = new BMessage(code);
    message->AddInt32("field", int32(field));
    return message;
}

MString LeafOf(const char* path)
{
    BPath parsed(path);
    return MString(parsed.Leaf() != nullptr ? parsed.Leaf() : path);
}

// The file's MIME type, or an empty string.
MString TypeOf(const char* path)
{
    BNode node(path);
    BNodeInfo info(&node);
    char type[B_MIME_TYPE_LENGTH] = "";
    if (info.GetType(type) != B_OK)
        return MString();
    return MString(type);
}

// The path a save panel's message names ("directory" and "name"), or an
// empty string.
MString SavePath(BMessage* message)
{
    entry_ref directory;
    const char* name = nullptr;
    if (message->FindRef("directory", &directory) != B_OK || message->FindString("name", &name) != B_OK)
        return MString();
    BEntry entry(&directory);
    BPath path;
    if (entry.GetPath(&path) != B_OK || path.Append(name) != B_OK)
        return MString();
    return MString(path.Path());
}

MString MillisecondsText(double milliseconds)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", milliseconds);
    return MString(buffer);
}

}

StudioWindow::StudioWindow(bigtime_t debounce)
    : TWindow(kStudioWindowName, true, kDefaultFrame, kStudioName, B_TITLED_WINDOW, 0, true, B_CURRENT_WORKSPACE)
    , mFields(size_t(kRecipeFieldCount), nullptr)
    , mChoices(3, nullptr)
{
    SetSizeLimits(kMinWidth, 100000, kMinHeight, 100000);
    // A frame remembered smaller than the limits (or a first frame larger
    // than a small screen) is brought within them.
    BRect frame = Frame();
    if (frame.Width() < kMinWidth || frame.Height() < kMinHeight)
        ResizeTo(frame.Width() < kMinWidth ? kMinWidth : frame.Width(), frame.Height() < kMinHeight ? kMinHeight : frame.Height());
    ConstrainSize();

    mWorker = std::make_unique<RenderWorker>(BMessenger(this), kRenderDone, debounce);
    BuildMenus();
    BRect area = GetUseableRect();
    BuildFields(BRect(area.left, area.top, area.left + kPanelWidth - 1, area.bottom));
    mPreview = new PreviewView(BRect(area.left + kPanelWidth, area.top, area.right, area.bottom), "preview",
        B_FOLLOW_ALL_SIDES);
    AddChild(mPreview);
    AddTooltip(mPreview, StudioText(kTipPreview));

    int32 stored = 0;
    if (gPrefs != nullptr && gPrefs->GetInt32(kTilingKey, &stored) == B_OK)
        mPreview->SetTiling(stored == 1 ? PreviewTiling::ThreeByThree : PreviewTiling::Alone);
    if (gPrefs != nullptr && gPrefs->GetInt32(kZoomKey, &stored) == B_OK)
        mPreview->SetZoom(stored == 1 ? PreviewZoom::Double : PreviewZoom::Actual);
    if (gPrefs != nullptr && gPrefs->GetInt32(kColorsKey, &stored) == B_OK)
        mPreview->SetColors(stored == 1 ? PreviewColors::AsFlown : PreviewColors::Full);
    SetView(0);

    mSavedRecipe = mRecipe;
    ShowRecipe();
    RecipeChanged();
}

StudioWindow::~StudioWindow()
{
    // The worker's thread ends before the window's views go; a message it
    // sends meanwhile finds the window gone and is dropped.
    mWorker.reset();
}

void StudioWindow::BuildMenus()
{
    AddMenu(int32(std::size(kFileCodes)), StudioText(kMenuFileText), kFileCodes);
    AddSaveImageMenu(0, kSaveImagePosition, StudioText(kMenuSaveImageText).GetBuffer());
    AddMenu(int32(std::size(kViewCodes)), StudioText(kMenuViewText), kViewCodes);
    AddMenu(int32(std::size(kHelpCodes)), StudioText(kMenuHelpText), kHelpCodes);
}

void StudioWindow::BuildFields(BRect area)
{
    auto* panel = new BView(area, "recipe", B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM, B_WILL_DRAW);
    panel->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    AddChild(panel);
    float y = kMargin;

    auto addField = [&](RecipeField field, BRect frame, const MString& label, float divider, const MString& tip) {
        auto* control = new BTextControl(frame, FieldName(field), label.GetBuffer(), "",
            FieldMessage(kFieldConfirmed, field));
        control->SetDivider(divider);
        control->SetModificationMessage(FieldMessage(kFieldEdited, field));
        panel->AddChild(control);
        if (field == RecipeField::TintAmount)
            MakeFloatCtrl(control, false);
        else
            MakeIntCtrl(control, false);
        mFields[size_t(field)] = control;
        AddTooltip(control, tip);
    };
    auto rangeTip = [](int32 tipId, RecipeField field) {
        RecipeFieldLimits limits = FieldLimits(field);
        return StudioText(tipId, { NumberText(limits.minimum), NumberText(limits.maximum) });
    };
    auto single = [&](RecipeField field, int32 labelId, int32 tipId) {
        addField(field, BRect(kMargin, y, kMargin + kSingleWidth, y + kFieldHeight), StudioText(labelId), kLabelColumn,
            rangeTip(tipId, field));
        y += kRowHeight;
    };
    auto label = [&](int32 labelId, const MString& tip) {
        auto* text = new BStringView(BRect(kMargin, y + 3, kMargin + kLabelColumn - 4, y + kFieldHeight),
            nullptr, StudioText(labelId).GetBuffer());
        panel->AddChild(text);
        AddTooltip(text, tip);
    };
    // Three channels of a colour, and a swatch of it after them.
    auto triple = [&](RecipeField first, int32 labelId, int32 tipId, int32 firstChannelLabel) {
        MString tip = rangeTip(tipId, first);
        label(labelId, tip);
        float left = kMargin + kLabelColumn;
        for (int32 channel = 0; channel < 3; channel++) {
            addField(RecipeField(int32(first) + channel), BRect(left, y, left + kChannelWidth - 1, y + kFieldHeight),
                StudioText(firstChannelLabel + channel), kChannelDivider, tip);
            left += kChannelWidth + kChannelGap;
        }
        float top = y + (kFieldHeight - kSwatchSide) / 2;
        auto* swatch = new ColorSwatch(BRect(left - kChannelGap + kSwatchGap, top,
                                           left - kChannelGap + kSwatchGap + kSwatchSide - 1, top + kSwatchSide - 1),
            FieldName(first));
        panel->AddChild(swatch);
        AddTooltip(swatch, tip);
        mSwatches.push_back(swatch);
        y += kRowHeight;
    };
    auto choice = [&](StudioChoice which, const char* name, int32 labelId, int32 tipId, std::vector<MString> labels) {
        MString tip = StudioText(tipId);
        label(labelId, tip);
        // As wide as a colour's three fields: the longest choices need it.
        float right = kMargin + kLabelColumn + 3 * kChannelWidth + 2 * kChannelGap - 1;
        auto* field = new ChoiceField(BRect(kMargin + kLabelColumn, y - 1, right, y + kFieldHeight), name,
            kChoicePicked, int32(which), std::move(labels));
        panel->AddChild(field);
        mChoices[size_t(which)] = field;
        AddTooltip(field, tip);
        y += kRowHeight;
    };

    single(RecipeField::Width, kLabelWidth, kTipWidth);
    single(RecipeField::Height, kLabelHeight, kTipHeight);
    single(RecipeField::Seed, kLabelSeed, kTipSeed);
    single(RecipeField::Scale, kLabelScale, kTipScale);
    single(RecipeField::Octaves, kLabelOctaves, kTipOctaves);
    choice(StudioChoice::Pattern, "pattern", kLabelPattern, kTipPattern,
        { StudioText(kChoiceNoise), StudioText(kChoiceTurbulence) });
    choice(StudioChoice::Ramp, "ramp", kLabelRamp, kTipRamp,
        { StudioText(kChoiceTwoColors), StudioText(kChoiceHsvRange) });
    triple(RecipeField::FromRed, kLabelFrom, kTipFrom, kLabelRed);
    triple(RecipeField::ToRed, kLabelTo, kTipTo, kLabelRed);
    triple(RecipeField::HueFrom, kLabelHsvFrom, kTipHsvFrom, kLabelHue);
    triple(RecipeField::HueTo, kLabelHsvTo, kTipHsvTo, kLabelHue);
    choice(StudioChoice::Blur, "blur", kLabelBlur, kTipBlur,
        { StudioText(kChoiceNoBlur), StudioText(kChoiceBlur), StudioText(kChoiceMotionBlur) });
    single(RecipeField::BlurRadius, kLabelRadius, kTipRadius);
    single(RecipeField::MotionAngle, kLabelAngle, kTipAngle);
    single(RecipeField::MotionLength, kLabelLength, kTipLength);
    triple(RecipeField::TintRed, kLabelTint, kTipTint, kLabelRed);
    addField(RecipeField::TintAmount, BRect(kMargin, y, kMargin + kSingleWidth, y + kFieldHeight),
        StudioText(kLabelAmount), kLabelColumn,
        StudioText(kTipAmount, { MString("0.000"), MString("1.000") }));
}

void StudioWindow::AddTooltip(BView* view, MString text)
{
    mTooltips.emplace_back(view, std::move(text));
}

MString StudioWindow::TooltipFor(BView* view) const
{
    for (; view != nullptr; view = view->Parent()) {
        for (const auto& [owner, text] : mTooltips) {
            if (owner == view)
                return text;
        }
    }
    return MString();
}

bool StudioWindow::HasUnsavedChanges() const
{
    return !(mRecipe == mSavedRecipe);
}

int32 StudioWindow::Ask(const MString& text, alert_type type, const char* button0, const char* button1,
    const char* button2)
{
    auto* alert = new BAlert(kStudioName, text.GetBuffer(), button0, button1, button2, B_WIDTH_AS_USUAL, type);
    // With a choice, the first button is Cancel: Escape presses it.
    if (button1 != nullptr)
        alert->SetShortcut(0, B_ESCAPE);
    return alert->Go();
}

void StudioWindow::DispatchMessage(BMessage* message, BHandler* target)
{
    // The pointer resting over a field asks for its tooltip; the tooltip
    // window decides when to show it.
    if (message->what == B_MOUSE_MOVED && gApp != nullptr && !message->HasBool("be:window_exited")) {
        int32 buttons = 0;
        message->FindInt32("buttons", &buttons);
        BPoint where;
        if (buttons == 0 && message->FindPoint("where", &where) == B_OK) {
            MString tip = TooltipFor(FindView(where));
            if (!tip.IsEmpty())
                gApp->ShowTooltip(tip.GetBuffer());
        }
    }
    TWindow::DispatchMessage(message, target);
}

void StudioWindow::MessageReceived(BMessage* message)
{
    int32 field = -1;
    switch (message->what) {
    case kFieldConfirmed:
    case kFieldEdited:
        if (message->FindInt32("field", &field) == B_OK && field >= 0 && field < kRecipeFieldCount) {
            if (message->what == kFieldConfirmed)
                FieldConfirmed(RecipeField(field));
            else
                FieldEdited(RecipeField(field));
        }
        break;
    case kChoicePicked: {
        int32 value = 0;
        if (message->FindInt32("field", &field) == B_OK && message->FindInt32("value", &value) == B_OK && field >= 0
            && field < int32(mChoices.size()))
            ChoicePicked(StudioChoice(field), value);
        break;
    }
    case kRenderDone:
        RenderDone();
        break;
    case kMenuNew:
        if (ConfirmDiscard(AfterSave::New))
            NewRecipe();
        break;
    case kMenuOpenRecipe:
        if (ConfirmDiscard(AfterSave::OpenRecipe)) {
            mOpenKind = OpenKind::Recipe;
            OpenPanel(nullptr, false);
        }
        break;
    case kMenuSaveRecipe:
        if (mRecipePath.IsEmpty())
            SaveRecipeAs();
        else
            SaveRecipeTo(mRecipePath.GetBuffer());
        break;
    case kMenuSaveRecipeAs:
        SaveRecipeAs();
        break;
    case kMenuOpenImage:
        mOpenKind = OpenKind::Image;
        OpenPanel(nullptr, false);
        break;
    case kMenuRemoveImage:
        if (!mRecipe.basePath.IsEmpty()) {
            mBase.reset();
            mRecipe.basePath = "";
            RecipeChanged();
        }
        break;
    case kMenuShowSavedImage:
        if (!mSavedImagePath.IsEmpty())
            TApplication::LaunchFile(mSavedImagePath.GetBuffer());
        break;
    case kMenuTileAlone:
    case kMenuTiled:
    case kMenuActualSize:
    case kMenuDoubleSize:
    case kMenuFullColors:
    case kMenuAsFlown:
        SetView(message->what);
        break;
    case kMenuFly:
        Fly();
        break;
    case kFlightWindowClosed:
        // The flight has landed: the texture can be flown again.
        mFlying = false;
        UpdateControls();
        break;
    case kMenuAbout:
        ShowAbout();
        break;
    case B_REFS_RECEIVED:
        RefsReceived(message);
        break;
    case kOpenRecipePath: {
        const char* path = nullptr;
        if (message->FindString("path", &path) == B_OK)
            OpenRecipe(path);
        break;
    }
    case B_SAVE_REQUESTED:
        // The image panel's message names its translator; the recipe
        // panel's does not.
        if (message->HasInt32("sys:translator"))
            SaveImageRequested(message);
        else
            SaveRequested(message);
        break;
    case B_TRANSLATION_MENU:
        ShowSaveImagePanel(message);
        break;
    case B_CANCEL:
        // A panel closed; a save it was opened for has been handled by now
        // (the panel sends its result first) or will not come.
        mAfterSave = AfterSave::Nothing;
        TWindow::MessageReceived(message);
        break;
    default:
        TWindow::MessageReceived(message);
        break;
    }
}

bool StudioWindow::QuitRequested()
{
    if (!ConfirmDiscard(AfterSave::Quit))
        return false;
    SavePrefs();
    if (be_app != nullptr)
        be_app->PostMessage(B_QUIT_REQUESTED);
    return true;
}

void StudioWindow::FieldConfirmed(RecipeField field)
{
    BTextControl* control = Field(field);
    if (field == RecipeField::TintAmount) {
        ValidateFloat(control, kTintAmountMinimum, kTintAmountMaximum);
        float value = 0;
        if (GetFloat(control, &value) == B_OK && value != mRecipe.tintAmount) {
            mRecipe.tintAmount = value;
            RecipeChanged();
        }
        return;
    }
    RecipeFieldLimits limits = FieldLimits(field);
    // A refused entry is corrected to the nearer limit and selected.
    ValidateInt(control, limits.minimum, limits.maximum);
    int32 value = 0;
    if (GetInt(control, &value) == B_OK && value != FieldValue(mRecipe, field)) {
        SetFieldValue(&mRecipe, field, value);
        RecipeChanged();
    }
}

void StudioWindow::FieldEdited(RecipeField field)
{
    if (mShowingRecipe)
        return;
    // While the user types, an acceptable value is taken at once (the
    // render waits for typing to pause); anything else waits for the
    // field to be confirmed, which corrects it.
    BTextControl* control = Field(field);
    if (field == RecipeField::TintAmount) {
        float value = 0;
        if (GetFloat(control, &value) == B_OK && value >= kTintAmountMinimum && value <= kTintAmountMaximum
            && value != mRecipe.tintAmount) {
            mRecipe.tintAmount = value;
            RecipeChanged();
        }
        return;
    }
    RecipeFieldLimits limits = FieldLimits(field);
    int32 value = 0;
    if (GetInt(control, &value) == B_OK && value >= limits.minimum && value <= limits.maximum
        && value != FieldValue(mRecipe, field)) {
        SetFieldValue(&mRecipe, field, value);
        RecipeChanged();
    }
}

void StudioWindow::ChoicePicked(StudioChoice choice, int32 value)
{
    ChoiceField* field = Choice(choice);
    if (value < 0 || value >= field->CountChoices())
        return;
    field->SetChoice(value);
    switch (choice) {
    case StudioChoice::Pattern:
        mRecipe.noise = StudioNoise(value);
        break;
    case StudioChoice::Ramp:
        mRecipe.ramp = StudioRamp(value);
        break;
    case StudioChoice::Blur:
        mRecipe.blur = StudioBlur(value);
        break;
    }
    RecipeChanged();
}

void StudioWindow::RecipeChanged()
{
    UpdateControls();
    UpdateTitle();
    RequestRender();
}

void StudioWindow::ShowRecipe()
{
    mShowingRecipe = true;
    for (int32 index = 0; index < kRecipeFieldCount; index++) {
        auto field = RecipeField(index);
        if (field == RecipeField::TintAmount)
            SetFloat(Field(field), mRecipe.tintAmount);
        else
            SetInt(Field(field), FieldValue(mRecipe, field));
    }
    Choice(StudioChoice::Pattern)->SetChoice(int32(mRecipe.noise));
    Choice(StudioChoice::Ramp)->SetChoice(int32(mRecipe.ramp));
    Choice(StudioChoice::Blur)->SetChoice(int32(mRecipe.blur));
    mShowingRecipe = false;
}

void StudioWindow::UpdateControls()
{
    // A base image stands in for the noise and its colours: their fields
    // rest until it is removed.
    bool noise = mRecipe.basePath.IsEmpty();
    bool twoColors = noise && mRecipe.ramp == StudioRamp::TwoColors;
    bool hsv = noise && mRecipe.ramp == StudioRamp::HsvRange;
    for (RecipeField field : { RecipeField::Seed, RecipeField::Scale, RecipeField::Octaves })
        Field(field)->SetEnabled(noise);
    Choice(StudioChoice::Pattern)->SetEnabled(noise);
    Choice(StudioChoice::Ramp)->SetEnabled(noise);
    for (int32 channel = 0; channel < 3; channel++) {
        Field(RecipeField(int32(RecipeField::FromRed) + channel))->SetEnabled(twoColors);
        Field(RecipeField(int32(RecipeField::ToRed) + channel))->SetEnabled(twoColors);
        Field(RecipeField(int32(RecipeField::HueFrom) + channel))->SetEnabled(hsv);
        Field(RecipeField(int32(RecipeField::HueTo) + channel))->SetEnabled(hsv);
    }
    Field(RecipeField::BlurRadius)->SetEnabled(mRecipe.blur == StudioBlur::Blur);
    Field(RecipeField::MotionAngle)->SetEnabled(mRecipe.blur == StudioBlur::Motion);
    Field(RecipeField::MotionLength)->SetEnabled(mRecipe.blur == StudioBlur::Motion);
    // The swatches: From, To, HSV from, HSV to and Tint, in the order of
    // their rows.
    if (mSwatches.size() == 5) {
        auto hsv = [](const uint8* range) {
            rgb_color color = { 0, 0, 0, 255 };
            Mr_HSV_to_RGB(range[0], range[1], range[2], &color.red, &color.green, &color.blue);
            return color;
        };
        mSwatches[0]->SetColor(mRecipe.colorFrom);
        mSwatches[1]->SetColor(mRecipe.colorTo);
        mSwatches[2]->SetColor(hsv(mRecipe.hsvFrom));
        mSwatches[3]->SetColor(hsv(mRecipe.hsvTo));
        mSwatches[4]->SetColor(mRecipe.tint);
    }
    EnableMenu(kMenuRemoveImage, !noise);
    EnableMenu(kMenuShowSavedImage, !mSavedImagePath.IsEmpty());
    EnableMenu(kMenuFly, !mFlying);
}

MString StudioWindow::RecipeName() const
{
    return mRecipePath.IsEmpty() ? StudioText(kUntitled) : LeafOf(mRecipePath.GetBuffer());
}

void StudioWindow::UpdateTitle()
{
    if (mRecipePath.IsEmpty()) {
        SetTitle(kStudioName);
        return;
    }
    MString title(kStudioName);
    title += " \xE2\x80\x94 ";
    title += LeafOf(mRecipePath.GetBuffer());
    SetTitle(title.GetBuffer());
}

void StudioWindow::RequestRender()
{
    mRequested = mWorker->Request(mRecipe, mBase);
    SetStatusBar(StudioText(kStatusRendering, { NumberText(mRecipe.width), NumberText(mRecipe.height) }).GetBuffer());
}

void StudioWindow::RenderDone()
{
    RenderWorker::Result result;
    if (!mWorker->TakeResult(&result) || result.generation < mShown)
        return;
    MString width = NumberText(result.recipe.width);
    MString height = NumberText(result.recipe.height);
    if (!result.texture) {
        SetStatusBar(StudioText(kStatusRenderFailed, { width, height }).GetBuffer());
        return;
    }
    mShown = result.generation;
    mPreview->SetImages(std::move(result.texture), std::move(result.flight));
    // A newer render is on its way: the status bar keeps saying so.
    if (mShown != mRequested)
        return;
    SetStatusBar(StudioText(kStatusRendered, { width, height, MillisecondsText(result.times.total) }).GetBuffer());
    // For scripts that drive the program (its end-to-end test): one line
    // each time the preview shows the newest recipe.
    static const bool sTrace = std::getenv("ZEVRIN_STUDIO_TRACE") != nullptr;
    if (sTrace) {
        std::printf("studio: shown %s x %s\n", width.GetBuffer(), height.GetBuffer());
        std::fflush(stdout);
    }
}

bool StudioWindow::ConfirmDiscard(AfterSave after)
{
    if (!HasUnsavedChanges())
        return true;
    MString name = RecipeName();
    int32 answer = Ask(StudioText(kAlertUnsaved, { name }), B_WARNING_ALERT, StudioText(kButtonCancel).GetBuffer(),
        StudioText(kButtonDiscard).GetBuffer(), StudioText(kButtonSave).GetBuffer());
    switch (answer) {
    case 1:
        return true;
    case 2:
        if (!mRecipePath.IsEmpty())
            return SaveRecipeTo(mRecipePath.GetBuffer());
        // Once saved through the panel, the interrupted action goes on.
        SaveRecipeAs();
        mAfterSave = after;
        return false;
    default:
        return false;
    }
}

void StudioWindow::NewRecipe()
{
    mRecipe = StudioRecipe();
    mSavedRecipe = mRecipe;
    mRecipePath = "";
    mBase.reset();
    ShowRecipe();
    RecipeChanged();
}

void StudioWindow::AlertRecipeError(RecipeError error, const char* path, const MString& badField)
{
    MString name = LeafOf(path);
    MString text;
    switch (error) {
    case RecipeError::NotARecipe:
        text = StudioText(kAlertNotARecipe, { name, TypeOf(path) });
        break;
    case RecipeError::Damaged:
        text = StudioText(kAlertDamaged, { name });
        break;
    case RecipeError::NewerVersion:
        text = StudioText(kAlertNewer, { name });
        break;
    case RecipeError::OutOfRange:
        text = StudioText(kAlertOutOfRange, { name, badField });
        break;
    default:
        text = StudioText(kAlertUnreadable, { name });
        break;
    }
    Ask(text, B_STOP_ALERT, StudioText(kButtonOk).GetBuffer());
}

void StudioWindow::OpenRecipe(const char* path)
{
    StudioRecipe loaded;
    MString badField;
    RecipeError error = LoadRecipeFile(path, &loaded, &badField);
    if (error != RecipeError::None) {
        AlertRecipeError(error, path, badField);
        return;
    }
    StudioRecipe shown = loaded;
    std::shared_ptr<MImage> base;
    if (!loaded.basePath.IsEmpty()) {
        base = std::make_shared<MImage>();
        if (!base->Initialize(loaded.basePath.GetBuffer(), 4)) {
            Ask(StudioText(kAlertBaseUnreadable, { loaded.basePath }), B_WARNING_ALERT,
                StudioText(kButtonOk).GetBuffer());
            base.reset();
            shown.basePath = "";
        }
    }
    mRecipe = shown;
    mSavedRecipe = loaded;
    mRecipePath = path;
    mBase = std::move(base);
    ShowRecipe();
    RecipeChanged();
}

void StudioWindow::OpenImage(const char* path)
{
    auto image = std::make_shared<MImage>();
    if (!image->Initialize(path, 4)) {
        Ask(StudioText(kAlertImageUnreadable, { LeafOf(path) }), B_STOP_ALERT, StudioText(kButtonOk).GetBuffer());
        return;
    }
    mBase = std::move(image);
    mRecipe.basePath = path;
    RecipeChanged();
}

bool StudioWindow::SaveRecipeTo(const char* path)
{
    if (SaveRecipeFile(path, mRecipe) != RecipeError::None) {
        Ask(StudioText(kAlertRecipeNotSaved, { LeafOf(path) }), B_STOP_ALERT, StudioText(kButtonOk).GetBuffer());
        return false;
    }
    mSavedRecipe = mRecipe;
    mRecipePath = path;
    UpdateTitle();
    SetStatusBar(StudioText(kStatusRecipeSaved, { LeafOf(path) }).GetBuffer());
    return true;
}

void StudioWindow::SaveRecipeAs()
{
    mAfterSave = AfterSave::Nothing;
    // The panel offers the name the recipe has, or the untitled one's with
    // the extension that the desktop knows recipes by.
    MString name = RecipeName();
    if (mRecipePath.IsEmpty())
        name += kRecipeExtension;
    SavePanel(nullptr, false, name.GetBuffer());
}

void StudioWindow::SaveRequested(BMessage* message)
{
    AfterSave after = mAfterSave;
    mAfterSave = AfterSave::Nothing;
    MString path = SavePath(message);
    if (path.IsEmpty() || !SaveRecipeTo(path.GetBuffer()))
        return;
    switch (after) {
    case AfterSave::Quit:
        PostMessage(B_QUIT_REQUESTED);
        break;
    case AfterSave::New:
        NewRecipe();
        break;
    case AfterSave::OpenRecipe:
        mOpenKind = OpenKind::Recipe;
        OpenPanel(nullptr, false);
        break;
    case AfterSave::Nothing:
        break;
    }
}

MImage* StudioWindow::CurrentTexture()
{
    MImage* shown = mPreview->Texture();
    if (mShown == mRequested && shown != nullptr && shown->IsValid())
        return shown;
    // The preview is behind the fields (a render is pending or under way):
    // what is saved or flown is the recipe the fields show, rendered now.
    auto texture = std::make_unique<MImage>();
    if (!RenderRecipe(mRecipe, mBase.get(), texture.get()))
        return nullptr;
    mCurrentTexture = std::move(texture);
    return mCurrentTexture.get();
}

void StudioWindow::SaveImageRequested(BMessage* message)
{
    MImage* texture = CurrentTexture();
    if (texture == nullptr || !texture->IsValid()) {
        Ask(StudioText(kAlertNothingToSave), B_STOP_ALERT, StudioText(kButtonOk).GetBuffer());
        return;
    }
    MString path = SavePath(message);
    if (!SaveImage(message, texture)) {
        Ask(StudioText(kAlertImageNotSaved, { LeafOf(path.GetBuffer()) }), B_STOP_ALERT,
            StudioText(kButtonOk).GetBuffer());
        return;
    }
    mSavedImagePath = path;
    UpdateControls();
    TApplication::PlaySound(kStudioSavedSound);
    SetStatusBar(StudioText(kStatusImageSaved, { LeafOf(path.GetBuffer()) }).GetBuffer());
}

void StudioWindow::RefsReceived(BMessage* message)
{
    entry_ref ref;
    if (message->FindRef("refs", &ref) != B_OK)
        return;
    BEntry entry(&ref);
    BPath path;
    if (entry.GetPath(&path) != B_OK)
        return;
    if (mOpenKind == OpenKind::Recipe)
        OpenRecipe(path.Path());
    else
        OpenImage(path.Path());
}

void StudioWindow::Fly()
{
    if (mFlying)
        return;
    MImage* texture = CurrentTexture();
    if (texture == nullptr || !texture->IsValid())
        return;
    // The flight copies the texture and shows itself over every window; it
    // tells this window when it has been ended (a click or Escape).
    new FlightWindow(texture, BMessenger(this));
    mFlying = true;
    UpdateControls();
}

void StudioWindow::ShowAbout()
{
    MString text(kStudioName);
    text += " " ZEVRIN_SHORT_VERSION "\n";
    text += StudioText(kNoticeString);
    Ask(text, B_INFO_ALERT, StudioText(kButtonOk).GetBuffer());
}

void StudioWindow::SetView(uint32 command)
{
    switch (command) {
    case kMenuTileAlone:
        mPreview->SetTiling(PreviewTiling::Alone);
        break;
    case kMenuTiled:
        mPreview->SetTiling(PreviewTiling::ThreeByThree);
        break;
    case kMenuActualSize:
        mPreview->SetZoom(PreviewZoom::Actual);
        break;
    case kMenuDoubleSize:
        mPreview->SetZoom(PreviewZoom::Double);
        break;
    case kMenuFullColors:
        mPreview->SetColors(PreviewColors::Full);
        break;
    case kMenuAsFlown:
        mPreview->SetColors(PreviewColors::AsFlown);
        break;
    default:
        break;
    }
    bool tiled = mPreview->Tiling() == PreviewTiling::ThreeByThree;
    bool doubled = mPreview->Zoom() == PreviewZoom::Double;
    bool flown = mPreview->Colors() == PreviewColors::AsFlown;
    CheckMenu(kMenuTileAlone, !tiled);
    CheckMenu(kMenuTiled, tiled);
    CheckMenu(kMenuActualSize, !doubled);
    CheckMenu(kMenuDoubleSize, doubled);
    CheckMenu(kMenuFullColors, !flown);
    CheckMenu(kMenuAsFlown, flown);
    if (gPrefs != nullptr && command != 0) {
        gPrefs->SetInt32(kTilingKey, tiled ? 1 : 0);
        gPrefs->SetInt32(kZoomKey, doubled ? 1 : 0);
        gPrefs->SetInt32(kColorsKey, flown ? 1 : 0);
    }
}
