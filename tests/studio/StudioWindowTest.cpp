// The studio's window on the headless display, driven as the user and the
// platform drive it: keys and clicks into its fields, the messages its menus
// and file panels send. Its alerts are answered by the test (Ask is
// replaced), which also records what they said.

#include "studio/StudioWindow.h"

#include "app/FlightWindow.h"
#include "framework/TApplication.h"
#include "framework/TStatusBar.h"
#include "imaging/HSV.h"
#include "platform/app/AppDefs.h"
#include "platform/app/Message.h"
#include "platform/app/Messenger.h"
#include "platform/interface/MenuBar.h"
#include "platform/interface/MenuItem.h"
#include "platform/interface/PopUpMenu.h"
#include "platform/interface/TextControl.h"
#include "platform/interface/TextView.h"
#include "platform/interface/detail/MenuSession.h"
#include "platform/kernel/Autolock.h"
#include "platform/storage/EntryRef.h"
#include "platform/storage/File.h"
#include "platform/storage/NodeInfo.h"
#include "studio/ChoiceField.h"
#include "studio/ColorSwatch.h"
#include "studio/PreviewView.h"
#include "studio/StudioText.h"
#include "studio/engine/RecipeFile.h"
#include "studio/engine/StudioRender.h"
#include "tests/platform/interface/ControlTestSupport.h"
#include "tests/platform/storage/TempDirectory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/xattr.h>
#include <vector>

using zevrin::display::InputEvent;
using zevrin::test::WaitFor;

namespace {

// The window with its alerts answered from a list (Cancel when it runs out)
// and recorded.
class TestStudioWindow : public StudioWindow {
public:
    explicit TestStudioWindow(bigtime_t debounce = 0)
        : StudioWindow(debounce)
    {
    }

    void Answer(int32 button)
    {
        std::lock_guard<std::mutex> guard(mLock);
        mAnswers.push_back(button);
    }

    std::vector<std::string> Alerts()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mAlerts;
    }

protected:
    int32 Ask(const MString& text, alert_type, const char*, const char*, const char*) override
    {
        std::lock_guard<std::mutex> guard(mLock);
        mAlerts.push_back(text.GetBuffer());
        if (mAnswers.empty())
            return 0;
        int32 answer = mAnswers.front();
        mAnswers.pop_front();
        return answer;
    }

private:
    std::mutex mLock;
    std::deque<int32> mAnswers;
    std::vector<std::string> mAlerts;
};

// The alert buttons of the unsaved-changes question.
constexpr int32 kCancel = 0;
constexpr int32 kDiscard = 1;
constexpr int32 kSave = 2;

std::string TypeAttribute(const std::string& path)
{
    char value[B_MIME_TYPE_LENGTH];
    ssize_t size = ::getxattr(path.c_str(), "user.mime_type", value, sizeof(value));
    return size > 0 ? std::string(value, size_t(size)) : std::string();
}

// A copy of the texture's pixels (B, G, R, A per pixel, row after row).
std::vector<uint8> Pixels(MImage* image)
{
    std::vector<uint8> pixels;
    if (image == nullptr || !image->IsValid())
        return pixels;
    for (int32 y = 0; y < image->GetHeight(); y++) {
        const uint8* row = image->GetImage()->rows[y];
        pixels.insert(pixels.end(), row, row + image->GetWidth() * image->GetPixelBytes());
    }
    return pixels;
}

class StudioWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(mTemp / "config");
        std::filesystem::create_directories(mTemp / "data");
        setenv("XDG_CONFIG_HOME", (mTemp / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (mTemp / "data").c_str(), 1);
        setenv("HOME", mTemp.Path().c_str(), 1);
        // The texts of the program's strings file, copied beside the test.
        mApplication = std::make_unique<TApplication>("application/x-vnd.zevrin-studio-test", "StudioTest_settings");
        mApplication->LoadAppStrings("English");
        ASSERT_STREQ(mApplication->GetString(kLabelWidth).GetBuffer(), "Width") << "no strings file beside the test";
        mWindow = new TestStudioWindow();
        mWindow->Show();
        mMessenger = BMessenger(mWindow);
        ASSERT_TRUE(zevrin::test::WaitShown(mWindow));
        ASSERT_TRUE(WaitRendered());
    }

    void TearDown() override
    {
        if (mMessenger.IsValid() && mWindow->Lock())
            mWindow->Quit();
        mApplication.reset();
    }

    // Runs the call with the window locked, as on its thread.
    template<typename Call>
    auto Locked(Call call)
    {
        mWindow->Lock();
        auto result = call();
        mWindow->Unlock();
        return result;
    }

    // Waits until the preview shows the newest recipe asked for.
    bool WaitRendered()
    {
        return WaitFor([&] {
            return Locked([&] {
                return mWindow->ShownGeneration() == mWindow->RequestedGeneration()
                    && mWindow->Preview()->Texture() != nullptr;
            });
        });
    }

    BTextControl* Field(RecipeField field)
    {
        return Locked([&] { return mWindow->Field(field); });
    }

    std::string Text(RecipeField field)
    {
        return Locked([&] { return std::string(mWindow->Field(field)->Text()); });
    }

    void Key(InputEvent::Key key, const char* text = "", uint32 modifiers = 0)
    {
        zevrin::test::PressKey(mWindow, key, text, modifiers);
    }

    // Clicks into the field, selects its text, types over it and, when asked,
    // presses Enter; then waits until the window has handled all of it.
    void TypeInto(RecipeField field, const std::string& text, bool confirm = true)
    {
        BPoint where = Locked([&] {
            BTextView* view = mWindow->Field(field)->TextView();
            return zevrin::test::CentreInWindow(view, view->Bounds());
        });
        zevrin::test::Click(mWindow, where);
        Key(InputEvent::Key::Character, "a", B_CONTROL_KEY);
        if (text.empty())
            Key(InputEvent::Key::Backspace);
        for (char c : text)
            Key(InputEvent::Key::Character, std::string(1, c).c_str());
        if (confirm)
            Key(InputEvent::Key::Enter);
        ASSERT_TRUE(Settle());
    }

    // Waits until the window has handled what was sent to it and what it
    // posted to itself meanwhile (a control's message after a key, say).
    bool Settle()
    {
        return zevrin::display::SyncWindow(mWindow) == B_OK && zevrin::display::SyncWindow(mWindow) == B_OK;
    }

    StudioRecipe Recipe()
    {
        return Locked([&] { return mWindow->Recipe(); });
    }

    bool Dirty()
    {
        return Locked([&] { return mWindow->HasUnsavedChanges(); });
    }

    void Post(BMessage message) { mMessenger.SendMessage(&message); }

    // What a file panel sends once the user has chosen a file.
    void Open(const std::string& path)
    {
        BMessage refs(B_REFS_RECEIVED);
        entry_ref ref(path.c_str());
        refs.AddRef("refs", &ref);
        Post(refs);
        ASSERT_TRUE(Settle());
    }

    // What the save panel sends once the user has confirmed a name.
    BMessage SaveMessage(const std::string& directory, const char* name)
    {
        BMessage save(B_SAVE_REQUESTED);
        entry_ref ref(directory.c_str());
        save.AddRef("directory", &ref);
        save.AddString("name", name);
        return save;
    }

    // Saves the recipe through the save panel's message, under name.
    std::string SaveRecipe(const char* name)
    {
        Post(SaveMessage(mTemp.Path(), name));
        EXPECT_TRUE(Settle());
        return mTemp / name;
    }

    std::string Status()
    {
        return Locked([&] {
            auto* bar = dynamic_cast<TStatusBar*>(mWindow->FindView("StatusBar"));
            return std::string(bar != nullptr ? bar->Label() : "");
        });
    }

    // The first format of File > Save Image As, as the menu sends it, with
    // its translator and format.
    BMessage SaveImageItem(int32* translator, int32* type)
    {
        BMessage item = Locked([&] {
            auto* bar = dynamic_cast<BMenuBar*>(mWindow->FindView("keyBar"));
            BMenu* file = bar != nullptr ? bar->SubmenuAt(0) : nullptr;
            BMenuItem* saveAs = file != nullptr ? file->FindItem("Save Image As") : nullptr;
            BMenu* formats = saveAs != nullptr ? saveAs->Submenu() : nullptr;
            BMenuItem* first = formats != nullptr ? formats->ItemAt(0) : nullptr;
            return first != nullptr && first->Message() != nullptr ? *first->Message() : BMessage();
        });
        item.FindInt32("sys:translator", translator);
        item.FindInt32("sys:type", type);
        return item;
    }

    // What the save-image panel sends for the menu's first format.
    BMessage ImageSaveMessage(const std::string& directory, const char* name)
    {
        int32 translator = 0, type = 0;
        SaveImageItem(&translator, &type);
        BMessage save = SaveMessage(directory, name);
        save.AddInt32("sys:translator", translator);
        save.AddInt32("sys:type", type);
        return save;
    }

    bool WindowGone()
    {
        return WaitFor([&] { return !mMessenger.IsValid(); });
    }

    TempDirectory mTemp;
    std::unique_ptr<TApplication> mApplication;
    TestStudioWindow* mWindow = nullptr;
    BMessenger mMessenger;
};

} // namespace

TEST_F(StudioWindowTest, RefusedEntriesAreCorrectedSelectedAndUsed)
{
    struct Case {
        RecipeField field;
        const char* typed;
        const char* shown;
        int32 value;
        bool corrected;
    };
    // clang-format off
    const Case cases[] = {
        { RecipeField::Width,   "5000", "1024", 1024, true },
        { RecipeField::Height,  "3",    "16",   16,   true },
        { RecipeField::Scale,   "99",   "64",   64,   true },
        { RecipeField::Octaves, "0",    "1",    1,    true },
        { RecipeField::Seed,    "",     "0",    0,    true },
        { RecipeField::FromRed, "300",  "255",  255,  true },
        { RecipeField::Seed,    "4x2",  "42",   42,   false },   // the field takes digits only
        { RecipeField::Octaves, "07",   "07",   7,    false },   // acceptable: left as typed
    };
    // clang-format on
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(FieldName(each.field)) + " typed \"" + each.typed + "\"");
        TypeInto(each.field, each.typed);
        EXPECT_EQ(Text(each.field), each.shown);
        EXPECT_EQ(FieldValue(Recipe(), each.field), each.value);
        if (each.corrected) {
            Locked([&] {
                BTextView* view = mWindow->Field(each.field)->TextView();
                EXPECT_EQ(mWindow->CurrentFocus(), view) << "the corrected field keeps the focus";
                int32 start = -1, finish = -1;
                view->GetSelection(&start, &finish);
                EXPECT_EQ(start, 0);
                EXPECT_EQ(finish, int32(std::strlen(each.shown))) << "the correction is selected";
                return 0;
            });
        }
        ASSERT_TRUE(WaitRendered());
        EXPECT_EQ(Locked([&] { return mWindow->Preview()->Texture()->GetWidth(); }), Recipe().width);
    }
    // The decimal field: corrected with three decimals.
    TypeInto(RecipeField::TintAmount, "1.5");
    EXPECT_EQ(Text(RecipeField::TintAmount), "1.000");
    EXPECT_EQ(Recipe().tintAmount, 1.0f);
    TypeInto(RecipeField::TintAmount, ".25");
    EXPECT_EQ(Text(RecipeField::TintAmount), ".25");
    EXPECT_EQ(Recipe().tintAmount, 0.25f);
}

TEST_F(StudioWindowTest, EditsRenderANewTextureWithoutConfirming)
{
    std::vector<uint8> before = Locked([&] { return Pixels(mWindow->Preview()->Texture()); });
    int64 generation = Locked([&] { return mWindow->RequestedGeneration(); });
    // Typed but not confirmed: an acceptable value is taken at once.
    TypeInto(RecipeField::Seed, "1234", false);
    EXPECT_EQ(Recipe().seed, 1234);
    ASSERT_TRUE(WaitRendered());
    EXPECT_GT(Locked([&] { return mWindow->ShownGeneration(); }), generation);
    std::vector<uint8> after = Locked([&] { return Pixels(mWindow->Preview()->Texture()); });
    EXPECT_EQ(after.size(), before.size());
    EXPECT_NE(after, before) << "another seed, another texture";

    // A size while typing: 4 is refused silently (the texture keeps 256),
    // 48 is taken.
    TypeInto(RecipeField::Width, "4", false);
    EXPECT_EQ(Recipe().width, 256);
    TypeInto(RecipeField::Width, "48", false);
    ASSERT_TRUE(WaitRendered());
    EXPECT_EQ(Locked([&] { return mWindow->Preview()->Texture()->GetWidth(); }), 48);
    // The status bar says what was rendered and how long it took.
    std::string status = Status();
    EXPECT_EQ(status.rfind("48 \xC3\x97 256 rendered in ", 0), 0u) << status;
    EXPECT_EQ(status.substr(status.size() - 3), " ms") << status;

    // A choice: its item's message changes the recipe and renders.
    BMessage picked(kChoicePicked);
    picked.AddInt32("field", int32(StudioChoice::Blur));
    picked.AddInt32("value", int32(StudioBlur::Motion));
    Post(picked);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Recipe().blur, StudioBlur::Motion);
    Locked([&] {
        EXPECT_EQ(mWindow->Choice(StudioChoice::Blur)->Choice(), int32(StudioBlur::Motion));
        EXPECT_TRUE(mWindow->Field(RecipeField::MotionAngle)->IsEnabled());
        EXPECT_FALSE(mWindow->Field(RecipeField::BlurRadius)->IsEnabled());
        return 0;
    });
    EXPECT_TRUE(WaitRendered());
}

TEST_F(StudioWindowTest, UnsavedChangesFollowTheSavedRecipe)
{
    EXPECT_FALSE(Dirty()) << "a new recipe has nothing to lose";
    EXPECT_STREQ(mWindow->Title(), "Zevrin Studio");
    TypeInto(RecipeField::Seed, "5");
    EXPECT_TRUE(Dirty());
    std::string path = SaveRecipe("sand.zrecipe");
    EXPECT_FALSE(Dirty());
    EXPECT_STREQ(mWindow->Title(), "Zevrin Studio \xE2\x80\x94 sand.zrecipe");
    EXPECT_EQ(TypeAttribute(path), kRecipeMimeType);
    StudioRecipe onDisk;
    ASSERT_EQ(LoadRecipeFile(path.c_str(), &onDisk), RecipeError::None);
    EXPECT_EQ(onDisk.seed, 5);

    // A change and its undoing: nothing is lost any more.
    TypeInto(RecipeField::Seed, "6");
    EXPECT_TRUE(Dirty());
    TypeInto(RecipeField::Seed, "5");
    EXPECT_FALSE(Dirty());

    // New asks first when there are changes; Cancel keeps them.
    TypeInto(RecipeField::Seed, "7");
    mWindow->Answer(kCancel);
    Post(BMessage(kMenuNew));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(mWindow->Alerts().size(), 1u);
    EXPECT_EQ(Recipe().seed, 7);
    mWindow->Answer(kDiscard);
    Post(BMessage(kMenuNew));
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Recipe() == StudioRecipe());
    EXPECT_FALSE(Dirty());
    EXPECT_STREQ(mWindow->Title(), "Zevrin Studio");
    EXPECT_EQ(Text(RecipeField::Seed), "1");
}

TEST_F(StudioWindowTest, QuittingWithUnsavedChangesAsks)
{
    std::string path = SaveRecipe("dune.zrecipe");
    TypeInto(RecipeField::Seed, "77");
    std::string name = "dune.zrecipe";

    // Cancel: the window stays, with its changes.
    mWindow->Answer(kCancel);
    Post(BMessage(B_QUIT_REQUESTED));
    ASSERT_TRUE(Settle());
    ASSERT_EQ(mWindow->Alerts().size(), 1u);
    EXPECT_NE(mWindow->Alerts()[0].find(name), std::string::npos) << mWindow->Alerts()[0];
    EXPECT_TRUE(mMessenger.IsValid());
    EXPECT_TRUE(Dirty());

    // Save: written to its file, then the window closes.
    mWindow->Answer(kSave);
    Post(BMessage(B_QUIT_REQUESTED));
    ASSERT_TRUE(WindowGone());
    StudioRecipe onDisk;
    ASSERT_EQ(LoadRecipeFile(path.c_str(), &onDisk), RecipeError::None);
    EXPECT_EQ(onDisk.seed, 77);
}

TEST_F(StudioWindowTest, DiscardingClosesWithoutWriting)
{
    std::string path = SaveRecipe("dune.zrecipe");
    TypeInto(RecipeField::Seed, "78");
    mWindow->Answer(kDiscard);
    // The window manager's close button does the same as Ctrl+Q.
    InputEvent close;
    close.kind = InputEvent::Kind::CloseRequested;
    zevrin::display::InjectInput(mWindow, close);
    ASSERT_TRUE(WindowGone());
    StudioRecipe onDisk;
    ASSERT_EQ(LoadRecipeFile(path.c_str(), &onDisk), RecipeError::None);
    EXPECT_EQ(onDisk.seed, 1);
}

TEST_F(StudioWindowTest, BadRecipeFilesAreRefusedWithAnAlertAndChangeNothing)
{
    // Files made the ways they go wrong.
    StudioRecipe good;
    BMessage archive;
    ASSERT_EQ(ArchiveRecipe(good, &archive), B_OK);
    auto writeMessage = [&](const char* leaf, BMessage message) {
        std::string path = mTemp / leaf;
        BFile file(path.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
        EXPECT_EQ(message.Flatten(&file), B_OK);
        TApplication::SetType(path.c_str(), kRecipeMimeType);
        return path;
    };
    BMessage newer = archive;
    newer.ReplaceInt32("version", kRecipeVersion + 1);
    BMessage tooWide = archive;
    tooWide.ReplaceInt32("width", kRecipeMaxSize + 1);
    std::string picture = mTemp.Write("picture.png", "\x89PNG\r\n\x1a\n not really");
    TApplication::SetType(picture.c_str(), "image/png");
    std::string damaged = mTemp.Write("damaged.zrecipe", "this is no flattened message");
    TApplication::SetType(damaged.c_str(), kRecipeMimeType);

    struct Case {
        const char* name;
        std::string path;
        const char* said;
    };
    const Case cases[] = {
        { "another type", picture, "is not a Zevrin Studio recipe (its type is \xE2\x80\x9Cimage/png\xE2\x80\x9D)" },
        { "damaged", damaged, "is damaged" },
        { "newer", writeMessage("newer.zrecipe", newer), "newer version" },
        { "out of range", writeMessage("wide.zrecipe", tooWide), "out of range (width)" },
        { "missing", mTemp / "missing.zrecipe", "cannot be read" },
    };
    TypeInto(RecipeField::Seed, "9");
    StudioRecipe before = Recipe();
    size_t alerts = 0;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        mWindow->Answer(0);
        Open(each.path);
        std::vector<std::string> said = mWindow->Alerts();
        ASSERT_EQ(said.size(), ++alerts) << "one alert";
        EXPECT_NE(said.back().find(std::filesystem::path(each.path).filename().string()), std::string::npos)
            << said.back();
        EXPECT_NE(said.back().find(each.said), std::string::npos) << said.back();
        EXPECT_NE(said.back().find("Nothing was changed"), std::string::npos) << said.back();
        EXPECT_TRUE(Recipe() == before);
        EXPECT_TRUE(Locked([&] { return mWindow->RecipePath().IsEmpty(); }));
        EXPECT_EQ(Text(RecipeField::Seed), "9");
    }

    // A good one opens: its values in the fields, its name in the title.
    good.seed = 31;
    good.width = 64;
    ASSERT_EQ(SaveRecipeFile((mTemp / "good.zrecipe").c_str(), good), RecipeError::None);
    mWindow->Answer(kDiscard);
    Open(mTemp / "good.zrecipe");
    EXPECT_TRUE(Recipe() == good);
    EXPECT_FALSE(Dirty());
    EXPECT_EQ(Text(RecipeField::Width), "64");
    EXPECT_STREQ(mWindow->Title(), "Zevrin Studio \xE2\x80\x94 good.zrecipe");
    ASSERT_TRUE(WaitRendered());
    EXPECT_EQ(Locked([&] { return mWindow->Preview()->Texture()->GetWidth(); }), 64);
}

TEST_F(StudioWindowTest, AnImageBecomesTheBaseLayerAndABadOneKeepsTheTexture)
{
    std::vector<uint8> before = Locked([&] { return Pixels(mWindow->Preview()->Texture()); });
    // The File menu's Open Image... (its panel opens), then the panel's answer.
    Post(BMessage(kMenuOpenImage));
    std::string junk = mTemp.Write("junk.png", "not an image at all");
    Open(junk);
    ASSERT_EQ(mWindow->Alerts().size(), 1u);
    EXPECT_NE(mWindow->Alerts()[0].find("\xE2\x80\x9Cjunk.png\xE2\x80\x9D cannot be read"), std::string::npos)
        << mWindow->Alerts()[0];
    EXPECT_TRUE(Recipe().basePath.IsEmpty());
    EXPECT_EQ(Locked([&] { return Pixels(mWindow->Preview()->Texture()); }), before);

    std::string image
        = (std::filesystem::path(ZEVRIN_TEST_INPUTS).parent_path().parent_path() / "app/inputs/flight_texture.png")
              .string();
    Post(BMessage(kMenuOpenImage));
    Open(image);
    EXPECT_EQ(mWindow->Alerts().size(), 1u) << "no alert for a good image";
    EXPECT_STREQ(Recipe().basePath.GetBuffer(), image.c_str());
    EXPECT_TRUE(Dirty());
    ASSERT_TRUE(WaitRendered());
    EXPECT_NE(Locked([&] { return Pixels(mWindow->Preview()->Texture()); }), before);
    EXPECT_FALSE(Locked([&] { return mWindow->Field(RecipeField::Seed)->IsEnabled(); })) << "the noise rests";

    Post(BMessage(kMenuRemoveImage));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(WaitRendered());
    EXPECT_TRUE(Recipe().basePath.IsEmpty());
    EXPECT_EQ(Locked([&] { return Pixels(mWindow->Preview()->Texture()); }), before);
}

TEST_F(StudioWindowTest, SavingTheImageThroughTheMenuTypesItAndAFailureSaysSo)
{
    int32 translator = 0, type = 0;
    BMessage item = SaveImageItem(&translator, &type);
    ASSERT_TRUE(item.HasInt32("sys:translator")) << "no format in the Save Image As menu";
    Post(item);
    Post(ImageSaveMessage(mTemp.Path(), "texture.png"));
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(mWindow->Alerts().empty());
    EXPECT_EQ(TypeAttribute(mTemp / "texture.png"), "image/png");
    MImage back;
    ASSERT_TRUE(back.Initialize((mTemp / "texture.png").c_str(), 4));
    EXPECT_EQ(back.GetWidth(), 256);
    EXPECT_TRUE(Locked([&] {
        auto* bar = dynamic_cast<BMenuBar*>(mWindow->FindView("keyBar"));
        BMenuItem* show = bar->FindItem(kMenuShowSavedImage);
        return show != nullptr && show->IsEnabled();
    }));

    // Into a folder that does not exist: an alert, and the earlier file
    // stays as it was.
    Post(ImageSaveMessage(mTemp / "no-such-folder", "texture.png"));
    ASSERT_TRUE(Settle());
    ASSERT_EQ(mWindow->Alerts().size(), 1u);
    EXPECT_NE(mWindow->Alerts()[0].find("could not be saved"), std::string::npos) << mWindow->Alerts()[0];
    EXPECT_TRUE(back.Initialize((mTemp / "texture.png").c_str(), 4));
}

TEST_F(StudioWindowTest, EveryFieldAndChoiceHasATooltipWithItsRange)
{
    for (int32 index = 0; index < kRecipeFieldCount; index++) {
        auto field = RecipeField(index);
        SCOPED_TRACE(FieldName(field));
        std::string tip = Locked([&] {
            BTextControl* control = mWindow->Field(field);
            // Over the text itself the text view is under the pointer.
            return std::string(mWindow->TooltipFor(control->TextView()).GetBuffer());
        });
        std::string maximum = field == RecipeField::TintAmount ? "1.000" : NumberText(FieldLimits(field).maximum).GetBuffer();
        std::string minimum = field == RecipeField::TintAmount ? "0.000" : NumberText(FieldLimits(field).minimum).GetBuffer();
        EXPECT_NE(tip.find(maximum), std::string::npos) << tip;
        EXPECT_NE(tip.find(minimum), std::string::npos) << tip;
    }
    for (StudioChoice choice : { StudioChoice::Pattern, StudioChoice::Ramp, StudioChoice::Blur }) {
        EXPECT_FALSE(Locked([&] { return mWindow->TooltipFor(mWindow->Choice(choice)).IsEmpty(); }));
    }
    EXPECT_FALSE(Locked([&] { return mWindow->TooltipFor(mWindow->Preview()).IsEmpty(); }));
}

TEST_F(StudioWindowTest, TheViewMenuTilesZoomsAndMarksItsChoices)
{
    struct Case {
        uint32 command;
        PreviewTiling tiling;
        PreviewZoom zoom;
        PreviewColors colors;
        int32 blockWidth;
    };
    // clang-format off
    const Case cases[] = {
        { kMenuTiled,       PreviewTiling::ThreeByThree, PreviewZoom::Actual, PreviewColors::Full,    3 * 256 },
        { kMenuDoubleSize,  PreviewTiling::ThreeByThree, PreviewZoom::Double, PreviewColors::Full,    3 * 512 },
        { kMenuAsFlown,     PreviewTiling::ThreeByThree, PreviewZoom::Double, PreviewColors::AsFlown, 3 * 512 },
        { kMenuTileAlone,   PreviewTiling::Alone,        PreviewZoom::Double, PreviewColors::AsFlown, 512 },
        { kMenuActualSize,  PreviewTiling::Alone,        PreviewZoom::Actual, PreviewColors::AsFlown, 256 },
        { kMenuFullColors,  PreviewTiling::Alone,        PreviewZoom::Actual, PreviewColors::Full,    256 },
    };
    // clang-format on
    for (const Case& each : cases) {
        Post(BMessage(each.command));
        ASSERT_TRUE(Settle());
        Locked([&] {
            PreviewView* preview = mWindow->Preview();
            EXPECT_EQ(preview->Tiling(), each.tiling);
            EXPECT_EQ(preview->Zoom(), each.zoom);
            EXPECT_EQ(preview->Colors(), each.colors);
            EXPECT_EQ(int32(preview->BlockFrame().Width()) + 1, each.blockWidth);
            EXPECT_EQ(preview->Picture()->GetPixelBytes(), each.colors == PreviewColors::AsFlown ? 1 : 4);
            auto* bar = dynamic_cast<BMenuBar*>(mWindow->FindView("keyBar"));
            EXPECT_TRUE(bar->FindItem(each.command)->IsMarked());
            EXPECT_EQ(bar->FindItem(kMenuTiled)->IsMarked(), each.tiling == PreviewTiling::ThreeByThree);
            EXPECT_EQ(bar->FindItem(kMenuTileAlone)->IsMarked(), each.tiling == PreviewTiling::Alone);
            return 0;
        });
    }
}

TEST_F(StudioWindowTest, AnUntitledRecipeIsSavedThroughThePanelBeforeQuitting)
{
    TypeInto(RecipeField::Seed, "12");
    mWindow->Answer(kSave);
    Post(BMessage(B_QUIT_REQUESTED));
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(mMessenger.IsValid()) << "the window waits for a name";
    // The save panel's answer: saved, and then the window closes.
    Post(SaveMessage(mTemp.Path(), "first.zrecipe"));
    ASSERT_TRUE(WindowGone());
    StudioRecipe onDisk;
    ASSERT_EQ(LoadRecipeFile((mTemp / "first.zrecipe").c_str(), &onDisk), RecipeError::None);
    EXPECT_EQ(onDisk.seed, 12);
}

TEST_F(StudioWindowTest, AFailedRecipeSaveSaysSoAndKeepsTheChanges)
{
    TypeInto(RecipeField::Seed, "13");
    Post(SaveMessage(mTemp / "no-such-folder", "lost.zrecipe"));
    ASSERT_TRUE(Settle());
    ASSERT_EQ(mWindow->Alerts().size(), 1u);
    EXPECT_NE(mWindow->Alerts()[0].find("could not be saved as \xE2\x80\x9Clost.zrecipe\xE2\x80\x9D"), std::string::npos)
        << mWindow->Alerts()[0];
    EXPECT_TRUE(Dirty());
    EXPECT_TRUE(Locked([&] { return mWindow->RecipePath().IsEmpty(); }));
    EXPECT_STREQ(mWindow->Title(), "Zevrin Studio");
}

TEST_F(StudioWindowTest, ARecipeWhoseBaseImageIsGoneOpensWithNoise)
{
    StudioRecipe recipe;
    recipe.basePath = (mTemp / "gone.png").c_str();
    ASSERT_EQ(SaveRecipeFile((mTemp / "based.zrecipe").c_str(), recipe), RecipeError::None);
    Open(mTemp / "based.zrecipe");
    ASSERT_EQ(mWindow->Alerts().size(), 1u);
    EXPECT_NE(mWindow->Alerts()[0].find("gone.png"), std::string::npos) << mWindow->Alerts()[0];
    EXPECT_TRUE(Recipe().basePath.IsEmpty());
    EXPECT_TRUE(Dirty()) << "the recipe on disk still names its image";
    EXPECT_TRUE(WaitRendered());
}

TEST_F(StudioWindowTest, AboutGivesTheVersionAndTheNotice)
{
    Post(BMessage(kMenuAbout));
    ASSERT_TRUE(Settle());
    ASSERT_EQ(mWindow->Alerts().size(), 1u);
    EXPECT_EQ(mWindow->Alerts()[0], std::string("Zevrin Studio " ZEVRIN_SHORT_VERSION "\n") + StudioText(kNoticeString).GetBuffer());
}

TEST_F(StudioWindowTest, TheMouseOverAFieldAsksForItsTooltip)
{
    EXPECT_EQ(gApp->GetTooltip(), nullptr);
    BPoint where = Locked([&] {
        BTextView* view = mWindow->Field(RecipeField::Octaves)->TextView();
        return zevrin::test::CentreInWindow(view, view->Bounds());
    });
    InputEvent move;
    move.kind = InputEvent::Kind::MouseMoved;
    move.where = where;
    zevrin::display::InjectInput(mWindow, move);
    ASSERT_TRUE(Settle());
    EXPECT_NE(gApp->GetTooltip(), nullptr) << "no tooltip was asked for";
}

TEST_F(StudioWindowTest, FlyOpensTheFlightOverTheTextureUntilEscape)
{
    Post(BMessage(kMenuFly));
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Locked([&] { return mWindow->IsFlying(); }));
    FlightWindow* flight = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (int32 i = 0; i < be_app->CountWindows(); i++) {
            if (auto* window = dynamic_cast<FlightWindow*>(be_app->WindowAt(i)))
                flight = window;
        }
        return flight != nullptr && zevrin::test::WaitShown(flight);
    }));
    // A second Fly while it flies opens nothing more.
    Post(BMessage(kMenuFly));
    ASSERT_TRUE(Settle());
    int32 flights = 0;
    for (int32 i = 0; i < be_app->CountWindows(); i++)
        flights += dynamic_cast<FlightWindow*>(be_app->WindowAt(i)) != nullptr ? 1 : 0;
    EXPECT_EQ(flights, 1);
    zevrin::test::PressKey(flight, InputEvent::Key::Escape);
    EXPECT_TRUE(WaitFor([&] { return !Locked([&] { return mWindow->IsFlying(); }); }));
    EXPECT_TRUE(mMessenger.IsValid()) << "landing leaves the studio open";
}

TEST_F(StudioWindowTest, TheSwatchesShowTheColoursOfTheirRows)
{
    TypeInto(RecipeField::FromRed, "255");
    TypeInto(RecipeField::TintBlue, "0");
    Locked([&] {
        const std::vector<ColorSwatch*>& swatches = mWindow->Swatches();
        EXPECT_EQ(swatches.size(), 5u);
        EXPECT_EQ(swatches[0]->Color().red, 255);
        EXPECT_EQ(swatches[0]->Color().green, mWindow->Recipe().colorFrom.green);
        EXPECT_EQ(swatches[4]->Color().blue, 0);
        uint8 red, green, blue;
        const uint8* hsv = mWindow->Recipe().hsvTo;
        Mr_HSV_to_RGB(hsv[0], hsv[1], hsv[2], &red, &green, &blue);
        EXPECT_EQ(swatches[3]->Color().red, red);
        EXPECT_EQ(swatches[3]->Color().green, green);
        EXPECT_EQ(swatches[3]->Color().blue, blue);
        return 0;
    });
}

// Saved while its render still waits, the image is the recipe the fields
// show, not the older texture of the preview.
TEST_F(StudioWindowTest, AnImageSavedBeforeItsRenderIsTheRecipeInTheFields)
{
    if (mWindow->Lock())
        mWindow->Quit();
    mWindow = new TestStudioWindow(60000000);
    mWindow->Show();
    mMessenger = BMessenger(mWindow);
    ASSERT_TRUE(zevrin::test::WaitShown(mWindow));
    TypeInto(RecipeField::Seed, "99");
    TypeInto(RecipeField::Width, "40");
    EXPECT_EQ(Locked([&] { return mWindow->ShownGeneration(); }), 0) << "nothing rendered yet";
    Post(ImageSaveMessage(mTemp.Path(), "now.png"));
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(mWindow->Alerts().empty());
    MImage saved, expected;
    ASSERT_TRUE(saved.Initialize((mTemp / "now.png").c_str(), 4));
    ASSERT_TRUE(RenderRecipe(Recipe(), nullptr, &expected));
    EXPECT_EQ(Recipe().seed, 99);
    EXPECT_EQ(saved.GetWidth(), 40);
    EXPECT_EQ(Pixels(&saved), Pixels(&expected));
}

TEST_F(StudioWindowTest, AChoiceIsMadeWithTheKeyboard)
{
    BPopUpMenu* menu = Locked([&] {
        ChoiceField* ramp = mWindow->Choice(StudioChoice::Ramp);
        ramp->MakeFocus(true);
        return ramp->Menu();
    });
    // Space presses the focused button, which opens its menu; once the menu
    // is on the screen it takes the keys.
    Key(InputEvent::Key::Character, " ");
    ASSERT_TRUE(WaitFor([&] { return zevrin::MenuSession::PopupOf(menu) != 0; }));
    Key(InputEvent::Key::Down);
    Key(InputEvent::Key::Down);
    Key(InputEvent::Key::Enter);
    ASSERT_TRUE(WaitFor([&] { return zevrin::MenuSession::PopupOf(menu) == 0; }));
    EXPECT_TRUE(WaitFor([&] { return Recipe().ramp == StudioRamp::HsvRange; }));
    EXPECT_EQ(Locked([&] { return mWindow->Choice(StudioChoice::Ramp)->Choice(); }), int32(StudioRamp::HsvRange));
    EXPECT_TRUE(Locked([&] { return mWindow->Field(RecipeField::HueFrom)->IsEnabled(); }));
}

TEST_F(StudioWindowTest, TheRecipeOfTheCommandLineOpensAsFromTheMenu)
{
    StudioRecipe given;
    given.seed = 44;
    std::string path = mTemp / "given.zrecipe";
    ASSERT_EQ(SaveRecipeFile(path.c_str(), given), RecipeError::None);
    auto openPath = [&](const std::string& file) {
        BMessage open(kOpenRecipePath);
        open.AddString("path", file.c_str());
        Post(open);
        ASSERT_TRUE(Settle());
    };
    openPath(path);
    EXPECT_TRUE(Recipe() == given);
    EXPECT_FALSE(Dirty());
    EXPECT_STREQ(mWindow->Title(), "Zevrin Studio \xE2\x80\x94 given.zrecipe");
    EXPECT_TRUE(mWindow->Alerts().empty());

    // One that cannot be read says so and leaves the recipe as it was.
    openPath(mTemp / "gone.zrecipe");
    std::vector<std::string> said = mWindow->Alerts();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said.back().find("gone.zrecipe"), std::string::npos) << said.back();
    EXPECT_TRUE(Recipe() == given);
}

TEST_F(StudioWindowTest, SaveRecipeAsOffersTheRecipesNameOrAnUntitledOne)
{
    auto offered = [&] {
        Post(BMessage(kMenuSaveRecipeAs));
        EXPECT_TRUE(Settle());
        BWindow* panel = nullptr;
        EXPECT_TRUE(WaitFor([&] {
            for (int32 i = 0; i < be_app->CountWindows() && panel == nullptr; i++) {
                BWindow* window = be_app->WindowAt(i);
                if (window != nullptr && std::string(window->Title()) == "Save")
                    panel = window;
            }
            return panel != nullptr && zevrin::test::WaitShown(panel);
        }));
        if (panel == nullptr)
            return std::string();
        BAutolock lock(panel);
        auto* name = static_cast<BTextControl*>(panel->FindView("name"));
        return std::string(name != nullptr ? name->Text() : "");
    };
    EXPECT_EQ(offered(), "Untitled.zrecipe");
    SaveRecipe("sand.zrecipe");
    EXPECT_EQ(offered(), "sand.zrecipe");
}
