// The studio's identity and the ids of its texts in the strings file.
// Constants only; any thread.

#pragma once

// The application signature and the settings file's name.
inline constexpr char kStudioSignature[] = "application/x-vnd.qd_zevrin-studio";
inline constexpr char kStudioSettingsFile[] = "ZevrinStudio_settings";
inline constexpr char kStudioName[] = "Zevrin Studio";
// The window's name in the preferences store (its frame is "StudioWindow_pos").
inline constexpr char kStudioWindowName[] = "StudioWindow";

// Ids of the studio's texts in data/strings.
enum StudioStringId : int {
    kNoticeString = 100,
    kStatusReady = 101,
};
