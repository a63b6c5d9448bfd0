// StudioWindow: the studio's one window. Along its left side the recipe's
// fields (numbers, validated when confirmed) and choices; beside them the
// preview of the texture, re-rendered on a worker thread shortly after any
// change; a menu bar (File, View, Help) and a status bar that says what is
// rendering and how long the last render took. It keeps one document: the
// recipe, its file once it has one (the title then names it), and the image
// used as the base layer, if any. Closing it with unsaved changes asks
// whether to save them; once it closes it stores its frame and ends the
// program.
//
// With ZEVRIN_STUDIO_TRACE set in the environment, the window prints
// "studio: shown W x H" on standard output each time the preview shows the
// newest recipe, for scripts that drive the program.
//
// Made on the application's thread; everything else runs on the window's
// own thread, as the platform calls its hooks. The accessors for tests need
// the window locked.

#pragma once

#include "foundation/MString.h"
#include "framework/TWindow.h"
#include "platform/interface/Alert.h"
#include "studio/RecipeFields.h"
#include "studio/StudioDefs.h"
#include "studio/engine/StudioRecipe.h"

#include <memory>
#include <utility>
#include <vector>

class BTextControl;
class ChoiceField;
class ColorSwatch;
class MImage;
class PreviewView;
class RenderWorker;

class StudioWindow : public TWindow {
public:
    // debounce: how long edits must pause before a render starts. The
    // window is made hidden: the maker shows it once it is whole (a
    // subclass's constructor included), which starts its thread.
    explicit StudioWindow(bigtime_t debounce = 150000);
    ~StudioWindow() override;

    bool QuitRequested() override;
    void MessageReceived(BMessage* message) override;
    void DispatchMessage(BMessage* message, BHandler* target) override;

    // For tests, with the window locked.
    const StudioRecipe& Recipe() const { return mRecipe; }
    bool HasUnsavedChanges() const;
    const MString& RecipePath() const { return mRecipePath; }
    BTextControl* Field(RecipeField field) const { return mFields[size_t(field)]; }
    ChoiceField* Choice(StudioChoice choice) const { return mChoices[size_t(choice)]; }
    PreviewView* Preview() const { return mPreview; }
    // The colour swatches after the rows From, To, HSV from, HSV to, Tint.
    const std::vector<ColorSwatch*>& Swatches() const { return mSwatches; }
    bool IsFlying() const { return mFlying; }
    // The generation of the last render asked for, and of the one shown.
    int64 RequestedGeneration() const { return mRequested; }
    int64 ShownGeneration() const { return mShown; }
    // The tooltip text of a view (or of the nearest parent that has one).
    MString TooltipFor(BView* view) const;

protected:
    // Shows an alert and returns the index of the button pressed (-1 when
    // it was closed otherwise). Tests replace it to answer for the user.
    virtual int32 Ask(const MString& text, alert_type type, const char* button0, const char* button1 = nullptr,
        const char* button2 = nullptr);

private:
    // What to do once a recipe has been saved through the save panel.
    enum class AfterSave { Nothing,
        Quit,
        New,
        OpenRecipe };
    enum class OpenKind { Recipe,
        Image };

    void BuildMenus();
    void BuildFields(BRect area);
    void AddTooltip(BView* view, MString text);

    void FieldConfirmed(RecipeField field);
    void FieldEdited(RecipeField field);
    void ChoicePicked(StudioChoice choice, int32 value);
    void RecipeChanged();
    void ShowRecipe();
    void UpdateControls();
    // The recipe's file name, or "Untitled" (in the user's language).
    MString RecipeName() const;
    void UpdateTitle();
    void RequestRender();
    void RenderDone();

    // True when the document may be replaced or closed: nothing unsaved,
    // the user discarded it, or it was saved now. False when the user
    // cancelled, a save failed, or a save panel was opened (then `after`
    // runs once the recipe is saved there).
    bool ConfirmDiscard(AfterSave after);
    void NewRecipe();
    void OpenRecipe(const char* path);
    void OpenImage(const char* path);
    bool SaveRecipeTo(const char* path);
    void SaveRecipeAs();
    void SaveRequested(BMessage* message);
    void SaveImageRequested(BMessage* message);
    void RefsReceived(BMessage* message);
    // The texture of the recipe the fields show: the preview's when it is
    // up to date, else one rendered now (kept until the next such call).
    // Null when it cannot be rendered.
    MImage* CurrentTexture();
    void Fly();
    void ShowAbout();
    void AlertRecipeError(RecipeError error, const char* path, const MString& badField);
    void SetView(uint32 command);

    StudioRecipe mRecipe;
    StudioRecipe mSavedRecipe;
    MString mRecipePath;
    MString mSavedImagePath;
    std::shared_ptr<MImage> mBase;

    std::vector<BTextControl*> mFields;
    std::vector<ChoiceField*> mChoices;
    std::vector<ColorSwatch*> mSwatches;
    PreviewView* mPreview = nullptr;
    std::vector<std::pair<BView*, MString>> mTooltips;

    std::unique_ptr<RenderWorker> mWorker;
    std::unique_ptr<MImage> mCurrentTexture;
    int64 mRequested = 0;
    int64 mShown = 0;

    OpenKind mOpenKind = OpenKind::Recipe;
    AfterSave mAfterSave = AfterSave::Nothing;
    // While ShowRecipe writes the fields, their edits are not the user's.
    bool mShowingRecipe = false;
    // A flight window over the texture is open.
    bool mFlying = false;
};
