// The studio's identity, its message codes and the ids of its texts in the
// strings file. Constants only; any thread.

#pragma once

#include "platform/kernel/SupportDefs.h"

// The application signature and the settings file's name.
inline constexpr char kStudioSignature[] = "application/x-vnd.qd_zevrin-studio";
inline constexpr char kStudioSettingsFile[] = "ZevrinStudio_settings";
inline constexpr char kStudioName[] = "Zevrin Studio";
// The window's name in the preferences store (its frame is "StudioWindow_pos").
inline constexpr char kStudioWindowName[] = "StudioWindow";
// The sound played when an image has been saved: data/<name> beside the
// program, made by tools/make_sound.
inline constexpr char kStudioSavedSound[] = "image-saved.wav";

// Ids of the studio's texts in data/strings. The flight's texts, in the
// same file, keep the ids below 100.
enum StudioStringId : int32 {
    kNoticeString = 100,
    kStatusReady = 101,
    kStatusRendering = 102,
    kStatusRendered = 103,
    kStatusRenderFailed = 104,
    kStatusRecipeSaved = 105,
    kStatusImageSaved = 106,

    kMenuFileText = 110,
    kMenuSaveImageText = 111,
    kMenuViewText = 112,
    kMenuHelpText = 113,

    kLabelWidth = 120,
    kLabelHeight = 121,
    kLabelSeed = 122,
    kLabelScale = 123,
    kLabelOctaves = 124,
    kLabelPattern = 125,
    kChoiceNoise = 126,
    kChoiceTurbulence = 127,
    kLabelRamp = 128,
    kChoiceTwoColors = 129,
    kChoiceHsvRange = 130,
    kLabelFrom = 131,
    kLabelTo = 132,
    kLabelHsvFrom = 133,
    kLabelHsvTo = 134,
    kLabelBlur = 135,
    kChoiceNoBlur = 136,
    kChoiceBlur = 137,
    kChoiceMotionBlur = 138,
    kLabelRadius = 139,
    kLabelAngle = 140,
    kLabelLength = 141,
    kLabelTint = 142,
    kLabelAmount = 143,
    kLabelRed = 144,
    kLabelGreen = 145,
    kLabelBlue = 146,
    kLabelHue = 147,
    kLabelSaturation = 148,
    kLabelValue = 149,

    kTipWidth = 150,
    kTipHeight = 151,
    kTipSeed = 152,
    kTipScale = 153,
    kTipOctaves = 154,
    kTipPattern = 155,
    kTipRamp = 156,
    kTipFrom = 157,
    kTipTo = 158,
    kTipHsvFrom = 159,
    kTipHsvTo = 160,
    kTipBlur = 161,
    kTipRadius = 162,
    kTipAngle = 163,
    kTipLength = 164,
    kTipTint = 165,
    kTipAmount = 166,
    kTipPreview = 167,

    kButtonOk = 170,
    kAlertUnsaved = 171,
    kButtonSave = 172,
    kButtonDiscard = 173,
    kButtonCancel = 174,
    kUntitled = 175,
    kAlertNotARecipe = 176,
    kAlertUnreadable = 177,
    kAlertDamaged = 178,
    kAlertNewer = 179,
    kAlertOutOfRange = 180,
    kAlertRecipeNotSaved = 181,
    kAlertImageUnreadable = 182,
    kAlertImageNotSaved = 183,
    kAlertBaseUnreadable = 184,
    kAlertNothingToSave = 185,
    kRecipeTypeDescription = 186,
};

// Message codes of the studio's window.
enum : uint32 {
    kMenuNew = four_char_code("mnew"),
    kMenuOpenRecipe = four_char_code("mopn"),
    kMenuSaveRecipe = four_char_code("msav"),
    kMenuSaveRecipeAs = four_char_code("msva"),
    kMenuOpenImage = four_char_code("moim"),
    kMenuRemoveImage = four_char_code("mrim"),
    kMenuShowSavedImage = four_char_code("mshw"),
    kMenuTileAlone = four_char_code("valn"),
    kMenuTiled = four_char_code("vtil"),
    kMenuActualSize = four_char_code("v1x "),
    kMenuDoubleSize = four_char_code("v2x "),
    kMenuFullColors = four_char_code("vful"),
    kMenuAsFlown = four_char_code("vfln"),
    kMenuFly = four_char_code("mfly"),
    kMenuAbout = four_char_code("mabt"),
    // A numeric field was confirmed (Enter, or leaving it changed) or
    // edited (each change of its text); int32 "field": a RecipeField.
    kFieldConfirmed = four_char_code("fcnf"),
    kFieldEdited = four_char_code("fedt"),
    // A choice field's item was picked: int32 "field" (a StudioChoice),
    // int32 "value".
    kChoicePicked = four_char_code("chpk"),
    // The render worker has a texture: int64 "generation".
    kRenderDone = four_char_code("rdon"),
    // Open the recipe file at string "path", as File > Open Recipe does
    // (the program's command line).
    kOpenRecipePath = four_char_code("orcp"),
};

// The choice fields.
enum class StudioChoice : int32 { Pattern,
    Ramp,
    Blur };
