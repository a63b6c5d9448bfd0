// play_sound: plays a sound file (any format SDL2_mixer reads: WAV, Ogg
// Vorbis, FLAC, MP3...) through the default audio device, mixed with the
// other sounds playing.
//
// All audio work happens on one thread of the media kit's own, started by
// the first play_sound: it opens the audio device, loads and starts each
// sound, and frees it when it has played. Callers only queue requests, so
// any thread may call these functions. Without an audio device (no driver,
// no permission) every play_sound fails with B_ERROR and nothing else
// happens.
//
// The display server owns SDL's video on its own thread; this thread owns
// SDL's audio. Each initialises only its own subsystem.

#pragma once

#include "platform/kernel/SupportDefs.h"

struct entry_ref;

// A sound that play_sound started: positive; 0 is none.
typedef int32 sound_handle;

// Loads and starts the sound file. willMix plays it alongside whatever
// plays (otherwise every other sound is stopped first); willWait is
// accepted and ignored, sounds never wait for one another. With background
// the call returns once the sound has started, else once it has played.
// The handle, or B_ENTRY_NOT_FOUND for a missing file, B_BAD_DATA for one
// that is no sound, B_ERROR when there is no audio device.
sound_handle play_sound(const entry_ref* soundRef, bool willMix, bool willWait, bool background);

// Stops a sound early. B_BAD_VALUE for a handle that is not playing.
status_t stop_sound(sound_handle handle);

// Returns when the sound has played or been stopped (at once for one that
// is not playing).
status_t wait_for_sound(sound_handle handle);
